// A CardKit library that lacks most of its exports: it opens and closes image files and has no
// header reader, as an older or damaged copy of the library would. Its closes are counted.
#include <cstdint>

namespace {
int32_t g_closes = 0;
}

extern "C" {

__attribute__((visibility("default"))) int32_t CardKitFileOpen(const char*, int32_t) { return 7; }

__attribute__((visibility("default"))) int32_t CardKitFileClose(int32_t handle) {
    if (handle == 7) ++g_closes;
    return 0;
}

__attribute__((visibility("default"))) int32_t ScriptedCardKit_Closes() { return g_closes; }

}  // extern "C"
