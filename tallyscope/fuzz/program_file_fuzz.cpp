// Fuzz entry point: arbitrary bytes as the lines of a view program file, in both languages. Every
// text field must stay terminated and every head field within its 144 bytes.
#include "tallyscope/program_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (platform::Language language :
         {platform::Language::English, platform::Language::Japanese}) {
        tallyscope::STallyScopeProgramHead head;
        std::memset(&head, 0, sizeof head);
        size_t start = 0;
        while (start <= text.size()) {
            const size_t end = std::min(text.find('\n', start), text.size());
            tallyscope::parseProgramLine(text.substr(start, end - start), head, language);
            start = end + 1;
        }
        for (const char* field : {head.DLLName, head.GroupTitle, head.Title, head.ClassName}) {
            if (memchr(field, '\0', tallyscope::kHeadTextSize) == nullptr) std::abort();
        }
    }
    return 0;
}
