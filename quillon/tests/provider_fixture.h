// Sources of the provider dialogs for tests without a server: symbols per node address, actions,
// the access level, the network time-out, and a sheet check that counts its calls.
#pragma once

#include "quillon/provider_sources.h"

#include <map>
#include <string>
#include <vector>

namespace quillon_test {

// Answers the questions of the provider dialogs from public fields that a test fills and may
// change while a dialog is open. The fields are read at each call, so a change takes effect with
// the next question. Sheet checks and symbol registrations are also recorded for the test to look
// at.
inline constexpr platform::DWORD kPcType = 255;
inline constexpr platform::DWORD kPanelType = 0x21;

class TableSources : public quillon::CProviderSources {
public:
    bool NodeSymbols(platform::DWORD address, platform::DWORD, std::vector<quillon::DeviceChoice>& out) override {
        // False means the table cannot be reached; an address without symbols gives true and adds
        // nothing. Symbols found go after what out already holds.
        if (!symbolsReachable) return false;
        auto found = symbols.find(address);
        if (found != symbols.end()) out.insert(out.end(), found->second.begin(), found->second.end());
        return true;
    }
    // Names match with case, and 0 means no such symbol. symbolsReachable has no effect here.
    platform::WORD SymbolKind(platform::DWORD address, const std::string& name) override {
        auto found = symbols.find(address);
        if (found == symbols.end()) return 0;
        for (const auto& s : found->second)
            if (s.name == name) return s.kind;
        return 0;
    }
    std::vector<quillon::ActionChoice> Actions() override { return actions; }
    bool HasAdministratorRight() override { return administrator; }
    long NetworkTimeout() override { return timeout; }
    // The low byte decides: 255 is 0xFF and matches, 0x21 does not.
    bool IsWindowsPC(platform::DWORD plcType) override { return (plcType & 0xFF) == 0xFF; }
    bool CheckSheet(planbase::CPvdSheet&, int* page) override {
        ++checks;
        // The page is written even when the sheet passes.
        if (page != nullptr) *page = failPage;
        return sheetValid;
    }

    uint32_t RegisterSymbols(const std::string& node) override {
        registered.push_back(node);
        return 0;
    }

    int NodeName(uint16_t index, std::string& name) override {
        // Past the end name stays as the caller had it.
        if (index >= serverNodeNames.size()) return -1;
        name = serverNodeNames[index];
        return 0;
    }

    std::vector<std::string> registered;
    std::vector<std::string> serverNodeNames;  // TolEasy's node table; empty when it does not answer
    std::map<platform::DWORD, std::vector<quillon::DeviceChoice>> symbols;
    std::vector<quillon::ActionChoice> actions;
    bool symbolsReachable = true;
    bool administrator = true;
    long timeout = 15000;
    bool sheetValid = true;
    int failPage = -1;
    int checks = 0;
};

}  // namespace quillon_test
