// Fuzz entry point for the reader of the log file "System.log": the input is a whole file. The
// image takes the sizes the file's head claims when they are small (else 8 lines of 16 bytes),
// so the loader's checks of count and positions are reached; a loaded image must be consistent,
// every text terminated inside its record, and writing and a viewer's copy must stay in bounds.
#include "tolapi/log_image.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tolapi::CLogImage;
    platform::DWORD lines = 8, characters = 16;
    if (size >= 8) {
        platform::DWORD head[2];
        std::memcpy(head, data, sizeof head);
        if (head[0] >= 1 && head[0] <= 256 && CLogImage::SizesAllowed(head[0], head[1]) &&
            head[1] <= 256) {
            lines = head[0];
            characters = head[1];
        }
    }
    const size_t imageSize = (characters + 6) * lines + 32;
    std::vector<uint8_t> memory(imageSize + 64, 0xA5);  // guard bytes after the image
    auto* image = reinterpret_cast<CLogImage*>(memory.data());
    image->CommonImageInit(static_cast<int>(lines), static_cast<int>(characters), true, 63);
    image->Clear();
    if (!tolapi::LoadLogFileBytes(image, imageSize, data, size)) {
        check(image->m_count == 0 && image->m_oldest == 0 && image->m_next == 0);
    }
    check(image->IsConsistent(imageSize));
    for (int n = 1; n <= static_cast<int>(image->m_count); ++n) {
        int index = -1;
        const tolapi::CLogRecord* record = image->GetOldLog(n, index);
        check(record != nullptr && index >= 0 && static_cast<platform::DWORD>(index) < lines);
        check(std::memchr(record->Text(), 0, characters) != nullptr);
    }
    std::vector<uint8_t> copyMemory(imageSize, 0);
    auto* copy = reinterpret_cast<CLogImage*>(copyMemory.data());
    copy->CommonImageInit(static_cast<int>(lines), static_cast<int>(characters), false, 63);
    copy->Clear();
    image->SynchronizesViewLog(copy);
    const char* text = "appended after loading, long enough for several records";
    while (*text != '\0') image->RegistLog(1, false, 0, text);
    image->SynchronizesViewLog(copy);
    check(image->IsConsistent(imageSize) && copy->IsConsistent(imageSize));
    for (size_t i = imageSize; i < memory.size(); ++i) check(memory[i] == 0xA5);
    return 0;
}
