// The screen compiler stand-in.
#include "snapframe/screen_compiler.h"

#include "snapframe/screen_file.h"

#include "laddertab/device_text.h"
#include "laddertab/table_file.h"
#include "platform/profile.h"
#include "toleasy/toleasy.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace outside::snapframe {
namespace {

// Turns a node name and a folder into two screens and a WebPage.INI. ParseCompilerArguments fills
// the arguments, then RunScreenCompiler resolves the node to a controller type, takes that type's
// first word device from the tables, names the devices after it and reads them once as a test.
// Files are written only after the node has answered. Each step that fails ends the run with its
// own code and a text in error.
constexpr uint16_t kWordKind = 2;

// Setting bit 0x20 folds ASCII letters to lower case, so 'N' (0x4E) and 'n' (0x6E) compare equal;
// '/' (0x2F) has the bit already.
bool startsWithSwitch(const std::string& text, const char* name) {
    const size_t n = std::char_traits<char>::length(name);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if ((text[i] | 0x20) != (name[i] | 0x20)) return false;
    }
    return true;
}

// The first 16-bit word device of the controller type, as the text of its lowest address.
std::optional<std::string> firstWordDevice(int32_t type) {
    // With an error code, a table folder that cannot be opened gives an empty walk, and the caller
    // gets nullopt instead of an exception.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(outside::laddertab::tableFolder(), error)) {
        outside::laddertab::ControllerTable table;
        std::string why;
        if (!outside::laddertab::readTableFile(entry.path(), table, why)) continue;
        if (table.type != static_cast<uint16_t>(type)) continue;
        for (const auto& device : table.wordDevices) {
            if (device.is32Bit()) continue;
            DEVADRSTR address{device.code(), static_cast<uint16_t>(device.lowest)};
            // A device that has no text form does not end the search; the next word device is
            // tried.
            if (auto text = outside::laddertab::formatDeviceText(table, address, 0)) return text;
        }
    }
    return std::nullopt;
}

}  // namespace

// The value follows its switch without a space: "/nodeLINE1" gives "LINE1", 5 being the length of
// both switches. A repeated switch replaces the earlier value, and out is written only on success.
bool ParseCompilerArguments(const std::vector<std::string>& arguments, CompilerArguments& out,
                            std::string& error) {
    CompilerArguments read;
    for (const std::string& argument : arguments) {
        if (startsWithSwitch(argument, "/node"))
            read.node = argument.substr(5);
        else if (startsWithSwitch(argument, "/temp"))
            read.folder = argument.substr(5);
        else {
            error = "unknown argument: " + argument;
            return false;
        }
    }
    if (read.node.empty() || read.folder.empty()) {
        error = "usage: KXViewerCompiler.exe /node<name> /temp<folder>";
        return false;
    }
    out = read;
    return true;
}

int RunScreenCompiler(const CompilerArguments& arguments, std::string& error) {
    char address[64] = {};
    int32_t type = 0;
    if (EasyGetIPAdr(arguments.node.c_str(), address, sizeof address, &type) != 0) {
        error = "unknown node: " + arguments.node;
        return kCompileUnknownNode;
    }
    const auto start = firstWordDevice(type);
    if (!start) {
        error = "no 16-bit word device for controller type " + std::to_string(type);
        return kCompileNoDevices;
    }
    std::vector<std::string> devices;
    // Names are built by offset from the start device and stop at the first offset that is
    // refused, so devices holds an unbroken run that may be shorter than two screens.
    for (int i = 0; i < 2 * kItemsPerScreen; ++i) {
        char name[64] = {};
        if (AddDevName(arguments.node.c_str(), start->c_str(), name, sizeof name, i, kWordKind) != 0)
            break;
        devices.emplace_back(name);
    }
    uint16_t values[2 * kItemsPerScreen] = {};
    // One read covers the whole run from devices[0]. The values are dropped; only the answer
    // matters here.
    if (devices.empty() ||
        ReadDevice16(arguments.node.c_str(), devices[0].c_str(), values,
                     static_cast<uint16_t>(devices.size())) != 0) {
        error = "the node does not answer: " + arguments.node;
        return kCompileNodeUnreachable;
    }

    const std::filesystem::path folder(arguments.folder);
    for (int number = 1; number <= 2; ++number) {
        CompiledScreen screen;
        screen.number = number;
        screen.title = arguments.node + " " + std::to_string(number);
        for (int i = 0; i < kItemsPerScreen; ++i) {
            // Screen 1 takes the first kItemsPerScreen devices and screen 2 the next. With a short
            // run screen 2 may have no items, yet it is still written with its title.
            const size_t index = static_cast<size_t>((number - 1) * kItemsPerScreen + i);
            if (index >= devices.size()) break;
            // Row 0 lies at y 48 and row 3 at 48 + 66 = 114; label and value share the row.
            const int y = 48 + i * 22;
            screen.items.push_back({ScreenItem::Kind::Text, 16, y, devices[index], {}});
            screen.items.push_back({ScreenItem::Kind::Value, 160, y, {}, devices[index]});
        }
        if (!WriteScreenFile(folder, screen)) {
            error = "cannot write the screens into " + arguments.folder;
            return kCompileWriteFailed;
        }
    }
    char plcType[16];
    // Upper-case hexadecimal without a prefix: type 518 is written as "206".
    std::snprintf(plcType, sizeof plcType, "%X", static_cast<unsigned>(type));
    const std::filesystem::path ini = folder / "WebPage.INI";
    const std::pair<const char*, std::string> keys[] = {
        {"DEFNODE", arguments.node},
        {"PLCTYPE", plcType},
        {"XSIZE", std::to_string(kCompiledWidth)},
        {"YSIZE", std::to_string(kCompiledHeight)},
        {"BASESCR", "1"}};
    for (const auto& [key, value] : keys) {
        if (!platform::WritePrivateProfileString("HTML", key, value.c_str(), ini)) {
            error = "cannot write " + ini.string();
            return kCompileWriteFailed;
        }
    }
    return kCompileOk;
}

}  // namespace outside::snapframe
