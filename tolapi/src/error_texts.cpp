// LoadErrorMessage: a result code as the text the user reads, in the user's language.
#include "tolapi/error_texts.h"

#include "tolapi/mbcs.h"

#include "platform/text_format.h"

#include <algorithm>
#include <climits>

namespace tolapi {
namespace {

// Turns a result code into readable text by looking at its top byte first. Two code families carry
// numbers in their lower bits, which are filled into a fixed message; other codes are looked up in
// the string table or reported as unknown. The buffer version calls the string version and copies
// its result.
constexpr SystemErrorCode kPlcWriteErrorText = 9780;   // "... [Code: %02x:%04x]"
constexpr SystemErrorCode kNoBackupDataText = 9781;
constexpr SystemErrorCode kBackupDataTypeText = 9782;  // "... [Code: %0d]"
constexpr SystemErrorCode kFirstCodeText = 9300;
constexpr SystemErrorCode kLastCodeText = 9900;

// A text of the table filled with numbers; a missing text fills as empty.
std::string fill(const char* format, std::initializer_list<platform::TextArg> args) {
    return format != nullptr ? platform::formatText(format, args) : std::string();
}

}  // namespace

std::string LoadErrorMessage(SystemErrorCode code, int* found) {
    const platform::StringTable& table = tolapiStrings();
    std::string text;
    int result = 1;
    switch (code >> 24) {
        case kPlcWriteErrorFamily:
            // Bits 16 to 23 fill the two-digit field and the low 16 bits the four-digit one, so
            // 0x12 and 0x34 read as "12:0034".
            text = fill(table.find(kPlcWriteErrorText), {(code >> 16) & 0xFF, code & 0xFFFF});
            break;
        case kBackupDataErrorFamily:
            if ((code & 0xFFFF) == 1) text = table.text(kNoBackupDataText);
            else text = fill(table.find(kBackupDataTypeText), {code & 0xFFFF});
            break;
        default: {
            // Ids outside 9300 to 9900 are not looked up, so other texts of the table cannot
            // appear as error messages.
            const char* message = (code >= kFirstCodeText && code <= kLastCodeText) ? table.find(code) : nullptr;
            if (message != nullptr) {
                text = fill("%s (%d)", {message, code});
            } else {
                text = fill(kUnknownCodeFormat, {code});
                // Only this path reports not found, yet the caller still gets a text to show.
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
        // One byte is kept back for the terminator, and the size is capped before the cast so that
        // it cannot turn negative.
        int room = static_cast<int>(std::min<size_t>(size - 1, INT_MAX));
        MbsCopyN(out, text.c_str(), room);
    }
    return found;
}

}  // namespace tolapi
