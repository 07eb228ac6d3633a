// Fuzz entry point of the registry hive reader: any bytes must parse or be refused without a crash,
// and whatever parses must write out and parse back to the same text.
#include "registry_hive.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::hive;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Key root;
    std::string error;
    if (!parse(text, &root, &error)) {
        if (error.empty()) abort();  // a refusal always says why
        return 0;
    }
    std::string written = serialize(root);
    Key again;
    if (!parse(written, &again, &error) || serialize(again) != written) abort();
    return 0;
}
