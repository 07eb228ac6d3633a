// The ".csv" form: UTF-8 lines ended by CR LF (LF alone read too), six key lines in the user's
// language, an empty line, "Data,Comment", then one value a line with its device as a comment.
#include "device_backup_io.h"

#include "quillon/device_backup_strings.h"
#include "quillon/message_boxes.h"
#include "quillon/strings.h"

#include "platform/message_box.h"
#include "platform/utf8.h"

#include <cctype>
#include <charconv>

namespace quillon::backup_io {
namespace {

constexpr const char* kLineEnd = "\r\n";
// Node, device, count, length, type and date, in the order writeCsvHead prints them and
// InspectCsvHeader checks them.
constexpr int kHeadKeyLines = 6;

std::string text(uint32_t id) {
    return quillonStrings().text(id);
}

// Gives the index of the first character that is not white space, or line.size() when there is
// none, so a caller must compare the result with the size before it indexes the line.
size_t skipBlanks(const std::string& line, size_t at = 0) {
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    return at;
}

// Decimal digits with an optional sign from `at`; false without a digit or beyond 2^62.
bool parseDecimal(const std::string& line, size_t at, int64_t& value) {
    bool negative = false;
    if (at < line.size() && (line[at] == '+' || line[at] == '-')) negative = line[at++] == '-';
    int64_t result = 0;
    size_t digits = 0;
    // Stops at the first character that is not a digit without calling it an error, which lets a
    // whole value line be passed in: "12,'D5'" gives 12 and the device comment is ignored.
    for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])); ++at, ++digits) {
        result = result * 10 + (line[at] - '0');
        if (result > (int64_t{1} << 62)) return false;
    }
    if (digits == 0) return false;
    value = negative ? -result : result;
    return true;
}

// Hexadecimal digits with an optional "0x"; keeps the low 64 bits of a longer text.
bool parseHex(const std::string& line, size_t at, uint64_t& value) {
    // The prefix is skipped only when a hexadecimal digit follows it. "0x1F" gives 31, while "0x,"
    // is read as the single digit 0 and stops at the x.
    if (at + 2 < line.size() && line[at] == '0' && (line[at + 1] == 'x' || line[at + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(line[at + 2])))
        at += 2;
    uint64_t result = 0;
    size_t digits = 0;
    for (; at < line.size() && std::isxdigit(static_cast<unsigned char>(line[at])); ++at, ++digits) {
        char c = line[at];
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
        result = result << 4 | static_cast<uint64_t>(digit);
    }
    if (digits == 0) return false;
    value = result;
    return true;
}

// Success means only that stdio took the text. A full disk may show up later, which is why
// WriteBackupFile flushes the file and checks that result as well.
bool printLine(std::FILE* file, const std::string& line) {
    return std::fputs(line.c_str(), file) >= 0 && std::fputs(kLineEnd, file) >= 0;
}

}  // namespace

// Returns false both at the end of the file and on a read error, and `error` tells the two apart.
// An empty line gives true with an empty `line`, and a last line without a line end is still
// delivered.
bool readLine(std::FILE* file, std::string& line, bool& error) {
    line.clear();
    error = false;
    // Keep a little more than the buffer so the cut can fall between two characters.
    constexpr size_t kKeep = kCsvLineBuffer + 4;
    int c;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        // Characters beyond the limit are read and dropped, so an overlong line uses up its whole
        // text and the next call starts at the next real line.
        if (line.size() < kKeep) line.push_back(static_cast<char>(c));
    }
    if (c == EOF && std::ferror(file)) {
        error = true;
        return false;
    }
    if (!any) return false;
    // Comes before the cut, so that the CR of a CR LF pair is not counted as part of the text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.resize(platform::utf8CutLength(line, kCsvLineBuffer - 1));
    return true;
}

// Decides for the head and the value lines alike what is passed over: blank lines, apostrophe
// comments and lines whose first character after the blanks is a comma. A line such as ",'D5'"
// therefore holds no value.
bool isSignificant(const std::string& line) {
    size_t at = skipBlanks(line);
    return at < line.size() && line[at] != '\'' && line[at] != ',';
}

std::string dataTypeText(int format, uint32_t deviceLength) {
    // Tested before the format, because bits have one type text whatever the format is.
    // InspectCsvHeader makes the same choice from the length line when it reads the type back.
    if (deviceLength == kDeviceLengthBit) return text(kBackupTypeBit);
    if (format == kBackupFormatSigned) return text(kBackupTypeSigned);
    if (format == kBackupFormatHex) return text(kBackupTypeHex);
    return text(kBackupTypeUnsigned);
}

bool writeCsvHead(std::FILE* file, const std::string& node, const std::string& device, uint16_t count,
                  uint32_t deviceLength, int format, std::time_t time) {
    char stamp[32] = {};
    std::tm local{};
    localtime_r(&time, &local);
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
    // The chain stops at the first line that fails. The order of the six keys is part of the
    // format, since InspectCsvHeader matches them by position; the empty line after them is passed
    // over by both readers.
    return printLine(file, text(kBackupKeyNode) + "," + node) &&
           printLine(file, text(kBackupKeyDevice) + "," + device) &&
           printLine(file, text(kBackupKeyCount) + "," + std::to_string(count)) &&
           printLine(file, text(kBackupKeyLength) + "," + std::to_string(deviceLength)) &&
           printLine(file, text(kBackupKeyType) + "," + dataTypeText(format, deviceLength)) &&
           printLine(file, text(kBackupKeyDate) + "," + stamp) && printLine(file, "") &&
           printLine(file, text(kBackupDataComment));
}

uint32_t skipCsvHead(std::FILE* file) {
    std::string line;
    bool error = false;
    // Six key lines and the "Data,Comment" heading make seven significant lines; the empty line
    // between them is not counted. Afterwards the file stands at the first value line, where
    // readValues goes on.
    for (int seen = 0; seen < kHeadKeyLines + 1;) {
        // A file that ends inside the head is reported as a bad header, a failing read as a read
        // error.
        if (!readLine(file, line, error)) return error ? kBackupReadFailed : kBackupHeaderIncorrect;
        if (isSignificant(line)) ++seen;
    }
    return 0;
}

void appendValueText(std::string& out, uint32_t value, int format, uint32_t deviceLength) {
    // Ample for the longest text, the 11 characters of "-2147483648"; to_chars adds no terminator,
    // so `end` marks the length.
    char buffer[24];
    char* end = buffer;
    bool wide = deviceLength == kDeviceLength32;
    if (deviceLength == kDeviceLengthBit) {
        *end++ = value ? '1' : '0';
    } else if (format == kBackupFormatSigned) {
        // The cast to the device's width brings the sign back: a 16-bit value of 65535 is written
        // as -1, a 32-bit one of 65535 stays 65535.
        end = wide ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<int32_t>(value)).ptr
                   : std::to_chars(buffer, buffer + sizeof buffer, static_cast<int16_t>(value)).ptr;
    } else if (format == kBackupFormatHex) {
        // Upper-case digits, zero-padded to the width ("%04X", "%08lX").
        static constexpr char kDigits[] = "0123456789ABCDEF";
        // Starts at the top digit of the width, bit 28 or bit 12, and goes down four bits a step,
        // so a 16-bit 0x1F becomes "001F".
        for (int shift = wide ? 28 : 12; shift >= 0; shift -= 4) *end++ = kDigits[(value >> shift) & 0xF];
    } else {
        end = std::to_chars(buffer, buffer + sizeof buffer, wide ? value : (value & 0xFFFF)).ptr;
    }
    out.append(buffer, end);
}

std::string valueText(uint32_t value, int format, uint32_t deviceLength) {
    std::string text;
    appendValueText(text, value, format, deviceLength);
    return text;
}

// Reads back what appendValueText wrote for the same format and length. `value` is set only on
// success and holds the raw bits of the device, with the upper half zero for 16-bit data.
bool parseValue(const std::string& line, int format, uint32_t deviceLength, uint32_t& value) {
    size_t at = skipBlanks(line);
    bool wide = deviceLength == kDeviceLength32;
    if (format == kBackupFormatHex) {
        uint64_t hex = 0;
        if (!parseHex(line, at, hex)) return false;
        // Hexadecimal text is cut to the width instead of being refused: "12345" gives 0x2345 for
        // a 16-bit device. Decimal text outside the range fails below.
        value = static_cast<uint32_t>(wide ? hex & 0xFFFFFFFFu : hex & 0xFFFFu);
        return true;
    }
    int64_t number = 0;
    if (!parseDecimal(line, at, number)) return false;
    // The limits follow format and width, for example -32768 to 32767 for signed and 0 to 65535
    // for unsigned 16-bit values.
    int64_t low = format == kBackupFormatSigned ? (wide ? INT32_MIN : INT16_MIN) : 0;
    int64_t high = format == kBackupFormatSigned ? (wide ? INT32_MAX : INT16_MAX) : (wide ? UINT32_MAX : UINT16_MAX);
    if (number < low || number > high) return false;
    // Negative numbers become their two's complement pattern in the device's width: -1 is stored
    // as 0xFFFF for 16 bits.
    value = static_cast<uint32_t>(number) & (wide ? 0xFFFFFFFFu : 0xFFFFu);
    return true;
}

bool parseBit(const std::string& line, bool& on) {
    int64_t number = 0;
    if (!parseDecimal(line, skipBlanks(line), number)) return false;
    // Only the low byte decides: 2 and -1 read as on, 256 as off.
    on = (static_cast<uint64_t>(number) & 0xFF) != 0;
    return true;
}

}  // namespace quillon::backup_io

namespace quillon {
namespace {

// "Read lines until six are kept": blank lines, apostrophe comments and lines starting with a
// comma are passed over.
uint32_t readHeadLines(const std::string& path, std::vector<std::string>& lines) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return kBackupOpenFailed;
    std::string line;
    bool error = false;
    while (lines.size() < 6 && backup_io::readLine(file, line, error)) {
        if (backup_io::isSignificant(line)) lines.push_back(line);
    }
    // Closed before either result is chosen, so no way out leaves the file open. Too few lines,
    // also after a read error, count before a failed close.
    bool closed = std::fclose(file) == 0;
    if (lines.size() < 6) return kBackupWrongFileType;
    return closed ? 0 : kBackupCloseFailed;
}

// Digits alone up to the line end, 1 to 65535.
bool parseCount(const std::string& rest, uint16_t& count) {
    // Five digits at most keep the value below 100000, so the sum cannot overflow before the range
    // check.
    if (rest.empty() || rest.size() > 5) return false;
    uint32_t value = 0;
    for (char c : rest) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value < 1 || value > 65535) return false;
    count = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

// Strips the key and its comma from `line`, leaving the value. Only the first comma separates, so
// the value may hold others. A key that differs, as in a file of another language, is put to the
// user, and a No ends with kBackupStopped.
uint32_t TakeHeaderKey(std::string& line, const std::string& key) {
    size_t comma = line.find(',');
    if (comma == std::string::npos) return kBackupHeaderIncorrect;
    if (line.compare(0, comma, key) != 0 && !YesNoBox(kBackupAskWrongKey)) return kBackupStopped;
    line.erase(0, comma + 1);
    return 0;
}

// Collects the values in a local head and copies it out at the end, so `head` is unchanged
// whenever a result other than 0 is returned.
uint32_t InspectCsvHeader(const std::string& path, BackupFileHead& head) {
    std::vector<std::string> lines;
    if (uint32_t result = readHeadLines(path, lines)) return result;
    const platform::StringTable& strings = quillonStrings();
    const uint32_t keys[] = {kBackupKeyNode, kBackupKeyDevice, kBackupKeyCount,
                             kBackupKeyLength, kBackupKeyType, kBackupKeyDate};
    BackupFileHead read;
    for (int i = 0; i < 6; ++i) {
        std::string& line = lines[i];
        if (uint32_t result = TakeHeaderKey(line, strings.text(keys[i]))) return result;
        switch (i) {
        case 0: read.node = line; break;
        case 1: read.device = line; break;
        case 2:
            if (!parseCount(line, read.count)) return kBackupHeaderIncorrect;
            break;
        case 3: {
            size_t at = 0;
            while (at < line.size() && line[at] == ' ') ++at;
            // Takes up to ten digits after leading spaces and ignores what follows them; at least
            // one digit is required.
            size_t digits = at;
            while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])) && digits - at < 10)
                ++digits;
            if (digits == at) return kBackupHeaderIncorrect;
            uint32_t length = static_cast<uint32_t>(std::stoul(line.substr(at, digits - at)));
            if (length != kDeviceLength16 && length != kDeviceLength32 && length != kDeviceLengthBit)
                return kBackupWrongFileType;
            read.deviceLength = length;
            break;
        }
        case 4:
            // Relies on the length read in the step before. The type text must match the current
            // language exactly: unlike a wrong key, a wrong type cannot be accepted by the user.
            if (read.deviceLength == kDeviceLengthBit) {
                if (line != strings.text(kBackupTypeBit)) return kBackupHeaderIncorrect;
                read.format = kBackupFormatUnsigned;
                // Bits are limited to one chunk, as restoreValues hands them over in a single
                // writeBits call and not chunk by chunk.
                if (read.count > kBackupChunk) read.count = kBackupChunk;
            } else if (line == strings.text(kBackupTypeUnsigned) || line == strings.text(kBackupTypeUnsignedOld)) {
                read.format = kBackupFormatUnsigned;
            } else if (line == strings.text(kBackupTypeSigned)) {
                read.format = kBackupFormatSigned;
            } else if (line == strings.text(kBackupTypeHex)) {
                read.format = kBackupFormatHex;
            } else {
                return kBackupHeaderIncorrect;
            }
            break;
        default: break;  // the time stamp is not checked
        }
    }
    head = read;
    return 0;
}

}  // namespace quillon
