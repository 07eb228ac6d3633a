// A shared library that is not an automation module: it exports a function of the same shape as
// the factory but no module version, so the loader must refuse it.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t DllCreateObject(const char*, void** out) {
    *out = nullptr;
    return 0;
}
