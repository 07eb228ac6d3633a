// The node and server behind the Device Backup and Device Restore dialogs in tests: a MemoryNode
// for the device access, a node list, symbols (some of them S1 symbols), the device address
// dialog answered from a script, and device names checked against the last word that exists.
// "LS/<n>" and a symbol's name stand for the word device they name; an S1 symbol's first device
// keeps the symbol's name, as screen-data symbols have no device text of their own.
#pragma once

#include "device_backup_fixture.h"

#include "quillon/device_dialog_devices.h"
#include "quillon/read_performance_dialog.h"

#include <strings.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace quillon_test {

class DialogNode : public quillon::BackupDialogDevices, public quillon::PerformanceReads {
public:
    struct Read {
        int selector;
        std::string device;
        uint16_t count;
    };
    std::vector<Read> measureReads;
    int failMeasureCall = 0;  // the n-th measured read (from 1) fails with MemoryNode::kFailCode

    int32_t measureRead(int selector, const std::string&, const std::string& device, void*, uint16_t count) override {
        measureReads.push_back({selector, device, count});
        return static_cast<int>(measureReads.size()) == failMeasureCall ? MemoryNode::kFailCode : 0;
    }

    struct Symbol {
        std::string name;
        uint16_t kind;
        std::string device;
        bool s1 = false;
        uint16_t s1Max = 0;  // the most values an S1 symbol gives access to
    };

    MemoryNode memory;
    std::vector<std::string> nodeList{"PANEL1", "PANEL2"};
    int32_t nodeListResult = 0;
    int32_t lsResult = 0;
    std::vector<Symbol> symbols;
    int32_t symbolLookupResult = 0;
    uint32_t lastWord = 9999;  // devices past it do not exist
    // Answers of the device address dialog (code, name), and the kinds it was opened with.
    std::deque<std::pair<int32_t, std::string>> inputAnswers;
    std::vector<uint16_t> inputKinds;

    int32_t nodeNames(std::vector<std::string>& names) override {
        names = nodeList;
        return nodeListResult;
    }
    int32_t correctLSName(const std::string&, std::string& name) override {
        name = "LS0000";
        return lsResult;
    }
    int32_t deviceInput(const std::string&, const std::string&, uint16_t kind, std::string& name) override {
        inputKinds.push_back(kind);
        if (inputAnswers.empty()) return quillon::kDeviceInputCancelled;
        auto [code, chosen] = inputAnswers.front();
        inputAnswers.pop_front();
        if (code == 0) name = chosen;
        return code;
    }
    bool isS1Symbol(const std::string&, const std::string& device) override {
        const Symbol* symbol = find(device);
        return symbol != nullptr && symbol->s1;
    }
    bool s1AccessCountCheck(const std::string&, const std::string& device, uint16_t, uint16_t count, bool) override {
        const Symbol* symbol = find(device);
        return symbol != nullptr && count <= symbol->s1Max;
    }
    int32_t symbolCount(const std::string&, uint16_t& count) override {
        count = static_cast<uint16_t>(symbols.size());
        return symbolLookupResult;
    }
    int32_t symbolName(const std::string&, uint16_t index, std::string& name) override {
        if (symbolLookupResult != 0 || index >= symbols.size()) return 9371;
        name = symbols[index].name;
        return 0;
    }
    int32_t appKind(const std::string&, const std::string& device, uint16_t& kind) override {
        const Symbol* symbol = find(device);
        if (symbol == nullptr) return 9412;
        kind = symbol->kind;
        return 0;
    }

    int32_t getAddress(const std::string& node) override { return memory.getAddress(node); }
    int32_t addDevName(const std::string& node, const std::string& start, std::string& name, int32_t offset,
                       uint16_t kind) override {
        std::string device = start;
        if (const Symbol* symbol = find(start)) {
            if (symbol->s1 && offset == 0) {
                name = symbol->name;
                return 0;
            }
            device = symbol->device;
        }
        else if (device.rfind("LS/", 0) == 0) device = "D" + device.substr(3);
        if (device.size() < 2 || (device[0] != 'D' && device[0] != 'M')) return MemoryNode::kNoSuchDevice;
        const char letter = device[0];
        device[0] = 'D';
        if (int32_t code = memory.addDevName(node, device, name, offset, kind)) return code;
        if (MemoryNode::addressOf(name) > lastWord) return MemoryNode::kNoSuchDevice;
        name[0] = letter;
        return 0;
    }
    int32_t read16(const std::string& n, const std::string& d, uint16_t* v, uint16_t c) override { return memory.read16(n, d, v, c); }
    int32_t read32(const std::string& n, const std::string& d, uint32_t* v, uint16_t c) override { return memory.read32(n, d, v, c); }
    int32_t readBits(const std::string& n, const std::string& d, uint16_t* v, uint16_t c) override { return memory.readBits(n, d, v, c); }
    int32_t write16(const std::string& n, const std::string& d, const uint16_t* v, uint16_t c) override { return memory.write16(n, d, v, c); }
    int32_t write32(const std::string& n, const std::string& d, const uint32_t* v, uint16_t c) override { return memory.write32(n, d, v, c); }
    int32_t writeBits(const std::string& n, const std::string& d, const uint16_t* v, uint16_t c) override { return memory.writeBits(n, d, v, c); }
    std::string errorText(int32_t code) override { return memory.errorText(code); }

private:
    const Symbol* find(const std::string& name) const {
        for (const Symbol& symbol : symbols)
            if (symbol.name.size() == name.size() && ::strcasecmp(symbol.name.c_str(), name.c_str()) == 0) return &symbol;
        return nullptr;
    }
};

}  // namespace quillon_test
