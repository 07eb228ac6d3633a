// A tiny plug-in for the dynamic-library tests: two exported functions and a counter that shows
// whether the library was really unloaded and loaded again.
#include <cstdint>

namespace {
int32_t g_calls = 0;
}

extern "C" __attribute__((visibility("default"))) int32_t testModuleAdd(int32_t a, int32_t b) {
    ++g_calls;
    return a + b;
}

extern "C" __attribute__((visibility("default"))) int32_t testModuleCalls() { return g_calls; }
