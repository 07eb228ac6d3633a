// An item host that records what items asked of the windows.
#pragma once

#include "quillon/npj_tree_item.h"

#include <string>
#include <vector>

namespace quillon_test {

// Takes the place of the windows behind a tree item and keeps what the item asked for, in call
// order, so that a test can compare whole lists. Menus and clipboard texts have lists of their
// own, while the other window requests share calls as short strings.
class RecordingItemHost : public quillon::CNpjItemHost {
public:
    void ShowPopupMenu(uint32_t menuId) override { menus.push_back(menuId); }
    void UpdateAllViews() override { ++updates; }
    quillon::CNpjTreeItem* ListOwner() override { return listOwner; }
    void OpenDeviceMonitor(const std::string& node, const std::string& symbol, uint16_t kind, uint32_t pollingTime,
                           int symbolType) override {
        // The arguments are joined with colons in parameter order, for example
        // "monitor:PRESS1:D10:1:500:2".
        calls.push_back("monitor:" + node + ":" + symbol + ":" + std::to_string(kind) + ":" +
                        std::to_string(pollingTime) + ":" + std::to_string(symbolType));
    }
    uint32_t OpenProviderInformation() override {
        calls.push_back("provider");
        // The test sets this answer beforehand; it is 0 unless changed.
        return providerBits;
    }
    void OpenSramBackup() override { calls.push_back("sram"); }
    void StartViewProgram(int programIndex) override { calls.push_back("view:" + std::to_string(programIndex)); }
    void CopyToClipboard(const std::string& text) override { clipboard.push_back(text); }

    std::vector<uint32_t> menus;
    int updates = 0;
    std::vector<std::string> calls;
    std::vector<std::string> clipboard;
    quillon::CNpjTreeItem* listOwner = nullptr;
    uint32_t providerBits = 0;
};

}  // namespace quillon_test
