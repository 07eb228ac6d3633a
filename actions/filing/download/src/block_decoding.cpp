// The block decoding both image builders share (see image_builder.h): cell texts into 16-bit or
// 32-bit values by the file's data format, the block name, the item count and the sheet parts.
#include "actions/filing_download/image_builder.h"

#include "actions/filing_download/download_texts.h"
#include "actions/filing/data_mem.h"

#include "platform/utf8.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace actions::filing_download {
namespace {

constexpr int16_t kFormatDecimal = 0;
constexpr int16_t kFormatHex = 1;
constexpr int16_t kFormatBcd = 2;
constexpr int16_t kModeSigned = 0x0008;

bool onlyOf(std::string& text, const char* allowed) {
    if (text.empty()) return false;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text.find_first_not_of(allowed) == std::string::npos;
}

// A plain integer, a sign and up to 18 digits (what the upload writes): too short to overflow, so
// read here without the general parser. False for any other text.
inline bool plainInteger(std::string_view text, long long& value) {
    const char* end = text.data() + text.size();
    const char* digits = text.data() + (!text.empty() && text.front() == '-' ? 1 : 0);
    if (digits == end || end - digits > 18) return false;
    long long magnitude = 0;
    for (const char* at = digits; at != end; ++at) {
        const unsigned digit = static_cast<unsigned>(*at - '0');
        if (digit > 9) return false;
        magnitude = magnitude * 10 + digit;
    }
    value = digits == text.data() ? magnitude : -magnitude;
    return true;
}

// A decimal cell as a whole number (half-way values to even); false when it is none.
bool decimalValue(std::string_view text, double& value) {
    // Longer integers directly too; anything else as automation reads it.
    long long whole = 0;
    const char* end = text.data() + text.size();
    if (auto [at, error] = std::from_chars(text.data(), end, whole); error == std::errc() && at == end) {
        value = static_cast<double>(whole);
        return true;
    }
    double number = 0;
    if (automation::FAILED(automation::Variant(std::string(text)).toDouble(&number)) || !std::isfinite(number))
        return false;
    value = std::nearbyint(number);
    return true;
}

// One cell of a 16-bit block; false when the format does not accept it.
bool decode16(std::string_view cell, int16_t mode, int16_t& out) {
    switch (mode & kModeDisplayFormat) {
        case kFormatHex:
        case kFormatBcd: {
            std::string text(cell);  // the checks upper-case it
            const bool accepted = text.size() < 5 && ((mode & kModeDisplayFormat) == kFormatHex
                                                          ? IsHexText(text)
                                                          : IsDigitText(text));
            if (!accepted) return false;
            out = static_cast<int16_t>(static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 16)));
            return true;
        }
        case kFormatDecimal: {
            // The same checks on a plain integer, without the detour through a double.
            if (long long whole = 0; plainInteger(cell, whole)) {
                if ((mode & kModeSigned) == 0 && whole >= 32768 && whole <= 65535) whole -= 65536;
                if (whole < -32768 || whole > 32767) return false;
                out = static_cast<int16_t>(whole);
                return true;
            }
            double value = 0;
            if (!decimalValue(cell, value)) return false;
            if ((mode & kModeSigned) == 0 && value >= 32768 && value <= 65535) value -= 65536;
            if (value < -32768 || value > 32767) return false;
            out = static_cast<int16_t>(value);
            return true;
        }
        default:
            return false;
    }
}

// One cell of a 32-bit block. Hexadecimal and BCD texts are unsigned 32-bit patterns, however
// few their digits ("FFFF" is 65535).
bool decode32(std::string_view cell, int16_t mode, int32_t& out) {
    switch (mode & kModeDisplayFormat) {
        case kFormatHex:
        case kFormatBcd: {
            std::string text(cell);  // the checks upper-case it
            const bool accepted = text.size() < 9 && ((mode & kModeDisplayFormat) == kFormatHex
                                                          ? IsHexText(text)
                                                          : IsDigitText(text));
            if (!accepted) return false;
            out = static_cast<int32_t>(static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16)));
            return true;
        }
        case kFormatDecimal: {
            if (long long whole = 0; plainInteger(cell, whole)) {
                if ((mode & kModeSigned) == 0 && whole >= 2147483648LL && whole <= 4294967295LL)
                    whole -= 4294967296LL;
                if (whole < -2147483648LL || whole > 2147483647LL) return false;
                out = static_cast<int32_t>(whole);
                return true;
            }
            double value = 0;
            if (!decimalValue(cell, value)) return false;
            if ((mode & kModeSigned) == 0 && value >= 2147483648.0 && value <= 4294967295.0)
                value -= 4294967296.0;
            if (value < -2147483648.0 || value > 2147483647.0) return false;
            out = static_cast<int32_t>(value);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

bool IsHexText(std::string& text) {
    return onlyOf(text, "0123456789ABCDEF");
}

bool IsDigitText(std::string& text) {
    return onlyOf(text, "0123456789");
}

int32_t itemCount(const FILEHDR& file) {
    if ((file.mode & kModeLongItems) != 0 && (file.Device_code & kDeviceCodeItemPerWord) == 0) {
        // Half the words, half-way counts to even.
        const int32_t words = file.Device_counts;
        const int32_t half = words / 2;
        return (words % 2 != 0 && half % 2 != 0) ? half + 1 : half;
    }
    return file.Device_counts;
}

SheetParts sheetParts(int32_t lastRow, int32_t firstRow, int32_t blocks) {
    SheetParts plan;
    if (blocks <= 0) return plan;
    const int64_t cells = int64_t{lastRow - firstRow} * blocks;
    if (cells <= kSheetPartCells) {
        plan.width = blocks;
    } else {
        plan.width = static_cast<int32_t>(cells / kSheetPartCells);
        if (plan.width < 1) plan.width = 1;
    }
    plan.parts = (blocks + plan.width - 1) / plan.width;
    return plan;
}

std::string csvFilePath(const std::string& folder, int16_t fileNumber, int16_t zeroSuppress) {
    return folder + "/" + filing::csvFileName(fileNumber, zeroSuppress);
}

void CImageBuilder::dataError() {
    m_context->logLine(kLogError, downloadTexts().text(kTextDataError));
}

void CImageBuilder::setBlockName(const std::string& text) {
    // At most 32 bytes, never half a character, then blanks; the last byte stays the NUL.
    const std::string cut = platform::utf8Truncate(text, sizeof m_blockName.text - 1);
    std::memset(m_blockName.text, ' ', sizeof m_blockName.text - 1);
    std::memcpy(m_blockName.text, cut.data(), cut.size());
    m_blockName.text[sizeof m_blockName.text - 1] = '\0';
}

int16_t CImageBuilder::ReadBlock16(CRangeSet& range, int32_t b, int32_t n, int16_t mode, int32_t r0) {
    m_words.assign(n > 0 ? n : 0, 0);
    std::string holder;
    std::string_view text;
    for (int32_t i = 1; i <= n; ++i) {
        if (range.GetValueIntStr(r0 + i, b, holder, text) != 0 || !decode16(text, mode, m_words[i - 1])) {
            dataError();
            return kDecodeDataError;
        }
    }
    std::string name;
    if (range.GetValue(r0, b, name) != 0) {
        dataError();
        return kDecodeDataError;
    }
    setBlockName(name);
    return kDecodeOk;
}

int16_t CImageBuilder::ReadBlock32(CRangeSet& range, int32_t b, int32_t n, int16_t mode, int32_t r0) {
    m_longs.assign(n > 0 ? n : 0, 0);
    std::string holder;
    std::string_view text;
    for (int32_t i = 1; i <= n; ++i) {
        if (range.GetValueIntStr(r0 + i, b, holder, text) != 0 || !decode32(text, mode, m_longs[i - 1])) {
            dataError();
            return kDecodeDataError;
        }
    }
    std::string name;
    if (range.GetValueIntStr(r0, b, name) != 0) {
        dataError();
        return kDecodeDataError;
    }
    setBlockName(name);
    return kDecodeOk;
}

}  // namespace actions::filing_download
