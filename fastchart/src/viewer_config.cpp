// Reading "WebPage.INI" through the platform's profile calls.
#include "fastchart/viewer_config.h"

#include "fastchart/strings.h"

#include "platform/profile.h"
#include "tolapi/mbcs.h"
#include "tolapi/message_boxes.h"

#include <filesystem>
#include <system_error>

namespace fastchart {
namespace {

// Checks that the data folder and its INI file exist, reads the keys of one section into a fresh
// configuration and hands it over at the end. A failed check shows a message and returns false
// with the caller's configuration untouched. A field's value before the read serves as its
// fallback, so missing keys leave the defaults in place. The PLC type goes its own way: it is read
// as text and parsed as a hexadecimal number.
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string trimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

// Blanks and a leading 0x are dropped, so "0x10" gives 16. Empty text, a character that is not a
// hex digit or too many digits give kDefaultPlcType.
int32_t ParsePlcType(const std::string& text) {
    std::string digits = trimBlanks(text);
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.erase(0, 2);
    // Eight hex digits fill 32 bits exactly; a ninth would overflow value.
    if (digits.empty() || digits.size() > 8) return kDefaultPlcType;
    uint32_t value = 0;
    for (char c : digits) {
        if (!isHexDigit(c)) return kDefaultPlcType;
        // Setting bit 0x20 turns an upper-case letter into lower case, so D and d both give 13 and
        // "4D" becomes 4 * 16 + 13 = 77.
        const uint32_t digit = c <= '9' ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10);
        value = value * 16 + digit;
    }
    return static_cast<int32_t>(value);
}

bool ReadSnapViewerConfig(const char* folder, SnapViewerConfig& config) {
    if (folder == nullptr || *folder == '\0') {
        tolapi::ResErrorBox(fastchartStrings(), kMessageNoDataFolder);
        return false;
    }
    std::string path = folder;
    tolapi::RemovePathSeparator(path);
    // The error_code overloads report a path that cannot be examined as a failed check instead of
    // throwing.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_directory(path, error)) {
        tolapi::ResErrorBox(fastchartStrings(), kMessageNoDataFolder);
        return false;
    }
    const std::filesystem::path file = std::filesystem::path(path) / kConfigFileName;
    if (!std::filesystem::is_regular_file(file, error)) {
        tolapi::ResErrorBox(fastchartStrings(), kMessageIniReadFailed);
        return false;
    }

    SnapViewerConfig read;
    auto text = [&](const char* key, std::string& value) {
        // The current value is passed as the fallback, so the defaults are kept in
        // SnapViewerConfig alone.
        value = platform::GetPrivateProfileString(kConfigSection, key, value, file);
    };
    auto number = [&](const char* key, int32_t& value) {
        value = static_cast<int32_t>(platform::GetPrivateProfileInt(kConfigSection, key, value, file));
    };
    text("ENCODE", read.encode);
    text("DEFNODE", read.defNode);
    text("TABLENOSYMBOL", read.tableNoSymbol);
    text("EXTCHAR", read.extChar);
    text("MULTMACHINE", read.multMachine);
    text("SYNC", read.sync);
    text("GLOBALWIN", read.globalWin);
    text("GLOBALWINASYNC", read.globalWinAsync);
    text("WINSETUPMODE", read.winSetupMode);
    text("WINDISPTYPE", read.winDispType);
    text("SCREENTREECHANGE", read.screenTreeChange);
    text("ERRORRECOVERY", read.errorRecovery);
    text("INDEXSTRATTRIB", read.indexStrAttrib);
    text("SCREENDISPTYPE", read.screenDispType);
    text("QTAGMODE", read.qTagMode);
    text("TRENDMODE", read.trendMode);
    number("BASESCR", read.baseScr);
    number("QUALITY", read.quality);
    number("WINPOSX", read.winPosX);
    number("WINPOSY", read.winPosY);
    number("WINDOWNO", read.windowNo);
    number("COLORSETTING", read.colorSetting);
    number("SCANTIME", read.scanTime);
    number("DEFTABLENO", read.defTableNo);
    // The fallback is text here because it passes through the same hex parser as a value from the
    // file.
    read.plcType = ParsePlcType(platform::GetPrivateProfileString(kConfigSection, "PLCTYPE", "4d", file));
    number("XSIZE", read.xSize);
    number("YSIZE", read.ySize);
    config = read;
    return true;
}

}  // namespace fastchart
