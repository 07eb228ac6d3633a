// The client handle's fills of combo boxes given by window handle: node names, and the symbol
// names of one node (or the global ones), each keeping the box's text.
#include "tolapi/combo_window.h"
#include "tolapi/wyr_ctrl.h"

#include "wyr_ctrl_tables.h"

namespace tolapi {

namespace {
constexpr int kIllegalParameter = 9406;
}  // namespace

int CWyrCtrl::GetAllNodesPropertyToCmb(platform::HWND combo) {
    std::unique_ptr<ComboWindow> box = findComboWindow(combo);
    if (!box) return kIllegalParameter;
    CComboBox names;
    if (int code = FindALLNodesProperty(names)) return code;
    std::vector<std::string> items;
    for (int i = 0; i < names.GetCount(); ++i) items.push_back(names.GetLBText(i));
    FillComboKeepingText(*box, items);
    return 0;
}

int CWyrCtrl::GetAllSymbolsPropertyToCmb(const char* node, platform::HWND combo) {
    std::unique_ptr<ComboWindow> box = findComboWindow(combo);
    if (!box) return kIllegalParameter;
    DWORD ip = 0;
    if (int code = symbolsOfNode(node, &ip)) return code;
    if (int code = AttachSymbol()) return code;
    std::vector<std::string> items;
    DWORD index = 0;
    while (const CSymbol* symbol = FindSymbol(ip, index, false, 0))
        items.push_back(wyr_tables::fieldText(symbol->Name, sizeof(symbol->Name)));
    DetachSymbol();
    FillComboKeepingText(*box, items);
    return 0;
}

}  // namespace tolapi
