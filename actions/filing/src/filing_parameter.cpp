// The filing upload settings' record, packing and save-name expansion (see filing_parameter.h).
#include "actions/filing/filing_parameter.h"

#include "actions/common/packed_fields.h"

#include <cstdio>
#include <ctime>

namespace actions::filing {
namespace {

// The fields in the order of the parameter text.
constexpr PackedField<FilingUploadParameter> kFields[] = {
    &FilingUploadParameter::source,   &FilingUploadParameter::drive,
    &FilingUploadParameter::folder,   &FilingUploadParameter::saveName,
    &FilingUploadParameter::excel,    &FilingUploadParameter::binary,
    &FilingUploadParameter::zeroSuppress, &FilingUploadParameter::csv,
};

// With twoDigits 7 becomes "07", without it "7".
std::string number(int value, bool twoDigits) {
    char text[16];
    std::snprintf(text, sizeof text, twoDigits ? "%02d" : "%d", value);
    return text;
}

}  // namespace

void ParseParameter(TolEasyApi& easy, const std::string& text, FilingUploadParameter& record) {
    // Empty text leaves the record as it was, so its present values serve as the defaults.
    if (text.empty()) return;
    readPackedFields(easy, text, record, kFields);
}

std::string MakeParameter(TolEasyApi& easy, const FilingUploadParameter& record) {
    // Reading and writing share kFields, so a change to its order changes the meaning of texts
    // already stored.
    return writePackedFields(easy, record, kFields);
}

LocalTime systemLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, hence the two corrections.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
            local.tm_sec};
}

std::string ExpandFileName(const std::string& pattern, int16_t zeroSuppress, const Clock& clock) {
    // Read once, so all parts of a name come from the same moment.
    const LocalTime now = clock();
    const bool two = zeroSuppress != 0;
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A "%" at the very end has no letter after it and is copied like any other character.
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        std::string part;
        bool separated = true;
        switch (pattern[i + 1]) {
            case 'Y': part = std::to_string(now.year); break;
            case 'M': part = number(now.month, two); break;
            case 'D': part = number(now.day, two); break;
            case 'h': part = number(now.hour, two); break;
            case 'm': part = number(now.minute, two); separated = false; break;
            case 's': part = number(now.second, two); separated = false; break;
            default:
                // Not an escape: the "%" stays and the next character is read as usual.
                out += '%';
                continue;
        }
        // Minutes and seconds join directly, the other parts get "_" unless they open the name:
        // "%Y%M%D%h%m" on 5 March 2024 at 14:07 with padding gives "2024_03_05_1407".
        if (separated && !out.empty()) out += '_';
        out += part;
        ++i;
    }
    return out;
}

}  // namespace actions::filing
