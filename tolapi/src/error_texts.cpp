// LoadErrorMessage: a result code as the text the user reads, in the user's language.
#include "tolapi/error_texts.h"

#include "tolapi/mbcs.h"

#include <climits>
#include <cstdio>

namespace tolapi {
namespace {

constexpr SystemErrorCode kPlcWriteErrorText = 9780;   // "... [Code: %02x:%04x]"
constexpr SystemErrorCode kNoBackupDataText = 9781;
constexpr SystemErrorCode kBackupDataTypeText = 9782;  // "... [Code: %0d]"
constexpr SystemErrorCode kFirstCodeText = 9300;
constexpr SystemErrorCode kLastCodeText = 9900;

// Fills a text of our own table with numbers. The table's texts are fixed at build time and a
// test checks that each language has exactly the conversions the code passes here.
template <typename... Args>
std::string fill(const char* format, Args... args) {
    if (format == nullptr) return {};
    int needed = std::snprintf(nullptr, 0, format, args...);
    if (needed < 0) return {};
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<size_t>(needed));
    return text;
}

}  // namespace

std::string LoadErrorMessage(SystemErrorCode code, int* found) {
    const platform::StringTable& table = tolapiStrings();
    std::string text;
    int result = 1;
    switch (code >> 24) {
        case kPlcWriteErrorFamily:
            text = fill(table.find(kPlcWriteErrorText), unsigned((code >> 16) & 0xFF), unsigned(code & 0xFFFF));
            break;
        case kBackupDataErrorFamily:
            if ((code & 0xFFFF) == 1) text = table.text(kNoBackupDataText);
            else text = fill(table.find(kBackupDataTypeText), int(code & 0xFFFF));
            break;
        default: {
            const char* message = (code >= kFirstCodeText && code <= kLastCodeText) ? table.find(code) : nullptr;
            if (message != nullptr) {
                text = fill("%s (%d)", message, int(code));
            } else {
                text = fill(kUnknownCodeFormat, unsigned(code));
                result = 0;
            }
        }
    }
    if (found != nullptr) *found = result;
    return text;
}

int LoadErrorMessage(SystemErrorCode code, char* out, size_t size) {
    int found = 0;
    std::string text = LoadErrorMessage(code, &found);
    if (out != nullptr && size > 0) {
        int room = static_cast<int>(std::min<size_t>(size - 1, INT_MAX));
        MbsCopyN(out, text.c_str(), room);
    }
    return found;
}

}  // namespace tolapi
