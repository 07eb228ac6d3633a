// Fuzz entry point: loads arbitrary bytes as a text archive with a signature and a record of every
// field kind with nested groups. Any input must end in a result code, never an overrun.
#include "../tests/sample_record.h"
#include "chartkit/text_permancence.h"

#include <cstddef>
#include <cstdint>

namespace {

// Loads the data as signed archive or, with a null signature, as bare groups.
void loadSample(const uint8_t* data, size_t size, const char* signature) {
    chartkit::CPermancenceMemory stream(false, static_cast<chartkit::DWORD>(size), data);
    chartkit::CTextPermancence archive(&stream);
    if (archive.FileSign(signature) != 0) return;
    chartkit_test::SampleRecord record;
    record.OnPermancence(&archive);
    // A second top-level group behind the first, which skips whatever stands before it.
    chartkit_test::SampleRecord second;
    second.OnPermancence(&archive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    loadSample(data, size, "Tollan_Sample");
    loadSample(data, size, nullptr);
    return 0;
}
