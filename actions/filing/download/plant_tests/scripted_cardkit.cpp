// A CardKit library for the download's plant test, installed as "CardKit.DLL" in place of the
// real one: its three write calls answer the code written in "scripted-cardkit-code" beside the
// library (0 when there is none), so the codes a node or a card cannot be made to give on demand
// reach the module inside TOLLAN.EXE. It has no other export.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <dlfcn.h>

namespace {

int32_t scriptedCode() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&scriptedCode), &info) == 0 || info.dli_fname == nullptr) return 0;
    std::string path = info.dli_fname;
    path = path.substr(0, path.rfind('/') + 1) + "scripted-cardkit-code";
    std::ifstream in(path);
    int32_t code = 0;
    in >> code;
    return code;
}

}  // namespace

#define SCRIPTED_EXPORT extern "C" __attribute__((visibility("default")))

SCRIPTED_EXPORT int32_t CardKitSRAMBinaryChange(const char*, const char*) { return scriptedCode(); }
SCRIPTED_EXPORT int32_t CardKitFilingWriteCard(int16_t, const char*, const char*, const char*, const char*,
                                               int32_t) {
    return scriptedCode();
}
SCRIPTED_EXPORT int32_t CardKitFilingWriteFROM(int16_t, const char*, const char*, int32_t) {
    return scriptedCode();
}
