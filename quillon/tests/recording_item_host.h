// An item host that records what items asked of the windows.
#pragma once

#include "quillon/npj_tree_item.h"

#include <string>
#include <vector>

namespace quillon_test {

class RecordingItemHost : public quillon::CNpjItemHost {
public:
    void ShowPopupMenu(uint32_t menuId) override { menus.push_back(menuId); }
    void UpdateAllViews() override { ++updates; }
    quillon::CNpjTreeItem* ListOwner() override { return listOwner; }
    void OpenDeviceMonitor(const std::string& deviceText, uint32_t samplingTime) override {
        calls.push_back("monitor:" + deviceText + ":" + std::to_string(samplingTime));
    }
    uint32_t OpenProviderInformation() override {
        calls.push_back("provider");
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
