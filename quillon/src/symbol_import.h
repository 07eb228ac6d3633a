// What every symbol import does with one symbol: the file read whole, the name and device texts
// checked as the server keeps them, the target's address, and the symbol handed to the server.
#pragma once

#include "quillon/node_item.h"
#include "quillon/server_control.h"
#include "quillon/symbol_files.h"

#include "tolapi/mbcs.h"
#include "tolapi/name_helpers.h"

#include <fstream>
#include <sstream>
#include <string>

namespace quillon::symbol_import {

inline bool readWhole(const std::string& path, std::string& content) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    content = text.str();
    return true;
}

// The symbol name the text makes (empty when it makes none).
inline std::string checkedName(const std::string& text) {
    char name[tolapi::kMaxNameBytes + 1] = {};
    tolapi::wd_GetNameAndChange(name, sizeof name, text.c_str());
    return name;
}

// The device name the text makes (empty when it names no device).
inline std::string checkedDevice(const std::string& text) {
    char device[32] = {};
    tolapi::wd_GetDevName(device, sizeof device, text.c_str());
    return device;
}

// The node's address, or the global symbols' one without a node.
inline platform::DWORD targetIp(const SymbolImportTarget& target) {
    return target.node != nullptr ? static_cast<platform::DWORD>(target.node->row.IPAdr) : tolapi::kGlobalSymbolIPAdr;
}

inline tolapi::CSymbol makeSymbol(platform::DWORD ip, const std::string& name, const std::string& device,
                                  platform::WORD kind, platform::DWORD samplingTime) {
    tolapi::CSymbol symbol{};
    symbol.Property = kind;
    symbol.IPAdr = ip;
    tolapi::MbsCopyN(symbol.Name, name.c_str(), static_cast<int>(sizeof symbol.Name) - 1);
    tolapi::MbsCopyN(symbol.Device, device.c_str(), static_cast<int>(sizeof symbol.Device) - 1);
    symbol.SamplingTime = samplingTime;
    return symbol;
}

// Adds the symbol (or replaces the node's symbol of that name): true when the server took it.
inline bool registerSymbol(const SymbolImportTarget& target, const tolapi::CSymbol& symbol) {
    return target.server != nullptr && target.server->AdjustmentSymbol(&symbol, nullptr) == 0;
}

}  // namespace quillon::symbol_import
