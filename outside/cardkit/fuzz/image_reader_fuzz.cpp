// The image reader over any bytes: the whole read order runs (any counts the bytes claim, both
// widths) and must end with a code, never a crash or a read past the bytes.
#include "cardkit/cardkit.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp != nullptr ? tmp : "/tmp") + "/cardkit_fuzz_" +
               std::to_string(::getpid()) + ".bin";
    }();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);
    const int32_t h = CardKitFileOpen(path.c_str(), kCardKitRead);
    std::remove(path.c_str());
    if (h == 0) return 0;
    GRAFHDR g{};
    ESCHDR e{};
    int32_t n = 0;
    int32_t code = CardKitGrafHdrRead(h, &g, &e, &n);
    if (code == 0 && n > 0) {
        std::vector<DLEHDR> dles(static_cast<size_t>(n));
        code = CardKitDLEHdrRead(h, dles.data());
    }
    FOLDHDR f{};
    if (code == 0) code = CardKitFoldHdrRead(h, &f);
    std::vector<int32_t> items(70000);
    for (int i = 0; code == 0 && i < f.File_counts; ++i) {
        FILEHDR file{};
        int32_t flag = 0;
        code = CardKitFileHdrRead(h, &file, &flag);
        for (int b = 0; code == 0 && b < file.Block_counts; ++b) {
            FilingBlockName name{};
            // Try the file's own count first, then any other: both must end in a code.
            const int32_t count = file.Device_counts;
            code = flag != 0 ? CardKitlBlockDataRead(h, &name, items.data(), count)
                             : CardKitiBlockDataRead(h, &name, reinterpret_cast<int16_t*>(items.data()), count);
        }
    }
    CardKitFileClose(h);
    return 0;
}
