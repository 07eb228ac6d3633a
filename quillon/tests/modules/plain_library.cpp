// A library that is no module: it exports nothing a registration could call.
extern "C" __attribute__((visibility("default"))) int QTestPlainValue() {
    return 7;
}
