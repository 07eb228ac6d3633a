// The context menus' entries with their English and Japanese texts.
#include "quillon/context_menus.h"

#include "platform/language.h"

#include <iterator>

namespace quillon {
namespace {

// Each entry carries its command number, then the English and the Japanese text. The entries are
// defined once and copied into the menus below, so a text changed here changes in each menu that
// lists it.
constexpr MenuEntry kRegisterNode{32789, "Register Node", "ノード登録"};
constexpr MenuEntry kEditNode{32790, "Edit Node", "ノード編集"};
constexpr MenuEntry kDeleteNode{32791, "Delete Node", "ノード削除"};
// Same texts as kRegisterNodeSymbol but another number, 32792 against 32810: this one is for the
// symbol list, the other for a node's menu.
constexpr MenuEntry kRegisterSymbolInList{32792, "Register Symbol", "シンボル登録"};
constexpr MenuEntry kEditSymbol{32793, "Edit Symbol", "シンボル編集"};
constexpr MenuEntry kDeleteSymbol{32794, "Delete Symbol", "シンボル削除"};
constexpr MenuEntry kDeviceMonitor{32795, "Device Monitor", "デバイスモニタ"};
constexpr MenuEntry kRegisterProvider{32799, "Register Provider Information", "提供情報登録"};
constexpr MenuEntry kEditProvider{32800, "Edit Provider Information", "提供情報編集"};
constexpr MenuEntry kDeleteProvider{32801, "Delete Provider Information", "提供情報削除"};
constexpr MenuEntry kStatusMonitor{32804, "Status Monitor", "ステータスモニタ"};
constexpr MenuEntry kSaveSram{32807, "Save SRAM Backup Data", "SRAM バックアップデータ保存"};
constexpr MenuEntry kTransfer{32808, "Transfer Network Project", "ネットワークプロジェクト転送"};
constexpr MenuEntry kRegisterNodeSymbol{32810, "Register Symbol", "シンボル登録"};
constexpr MenuEntry kVbaWrite{32812, "VBA:Write function", "VBA:書き込み関数"};
constexpr MenuEntry kVbaRead{32813, "VBA:Read function", "VBA:読み出し関数"};
constexpr MenuEntry kVcWrite{32815, "VC :Write function", "VC :書き込み関数"};
constexpr MenuEntry kVcRead{32816, "VC :Read function", "VC :読み出し関数"};
constexpr MenuEntry kDdeCopy{32819, "DDE:String Copy", "DDE:文字列コピー"};
// Shares number 32819 with kDdeCopy and differs only in the spacing of its text. Code that goes by
// the number cannot tell the two apart.
constexpr MenuEntry kDdeCopyMany{32819, "DDE: String Copy", "DDE: 文字列コピー"};
constexpr MenuEntry kImportQBundle{32832, "Import Q-Bundle Symbol", "Q-Bundle シンボル取り込み"};
constexpr MenuEntry kDeviceBackup{32836, "Device Backup", "デバイスバックアップ"};
constexpr MenuEntry kDeviceRestore{32837, "Device Restore", "デバイスリストア"};
constexpr MenuEntry kSaveCapture{32841, "Save KX's Capture Data", "KX のキャプチャデータ保存"};
constexpr MenuEntry kReadPerformance{32842, "Data Read Performance Measurement", "データ読み出し性能測定"};
constexpr MenuEntry kCheckQBundle{32846, "Check Q-Bundle Symbol", "Q-Bundle シンボルチェック"};
constexpr MenuEntry kRegisterAction{33100, "Register Action", "アクション登録"};
constexpr MenuEntry kEditAction{33101, "Edit Action", "アクション編集"};
constexpr MenuEntry kDeleteAction{33102, "Delete Action", "アクション削除"};
constexpr MenuEntry kRemoteLogon{33103, "Remote Logon", "リモートログオン"};
constexpr MenuEntry kRemoteLogoff{33104, "Remote Logoff", "リモートログオフ"};
constexpr MenuEntry kImportSymbol{3151, "Import Symbol", "シンボル取り込み"};
constexpr MenuEntry kExportSymbol{3152, "Export Symbol", "シンボル書き出し"};
constexpr MenuEntry kViewPrograms{kViewProgramPlaceholder, "TallyScope", "TallyScope"};
// Has no text of its own and is recognised by its number; the same entry may appear several times
// in one menu.
constexpr MenuEntry kSeparator{kMenuSeparator, "", ""};

constexpr MenuEntry kRoot[] = {kRegisterNode, kRegisterProvider, kRegisterAction, kImportSymbol, kExportSymbol};
constexpr MenuEntry kNodeListTree[] = {kRegisterNode, kImportSymbol, kExportSymbol};
constexpr MenuEntry kNodeListNone[] = {kRegisterNode};
// Serves a node in the tree as well as a single node in the list, so an entry added here appears
// in both.
constexpr MenuEntry kNode[] = {kEditNode,      kDeleteNode,     kRegisterProvider, kSaveSram,     kTransfer,
                               kStatusMonitor, kRegisterNodeSymbol, kImportSymbol, kExportSymbol, kImportQBundle,
                               kCheckQBundle,  kRemoteLogon,    kRemoteLogoff,     kDeviceBackup, kDeviceRestore,
                               kViewPrograms,  kSaveCapture,    kReadPerformance};
// For several selected nodes: a subset of kNode, without editing, device backup and the other
// entries offered for one node.
constexpr MenuEntry kNodeListMany[] = {kDeleteNode, kTransfer, kStatusMonitor, kExportSymbol, kRemoteLogon, kRemoteLogoff};
constexpr MenuEntry kSymbolOne[] = {kEditSymbol, kDeleteSymbol, kDeviceMonitor, kSeparator, kVbaWrite, kVbaRead,
                                    kSeparator,  kVcWrite,      kVcRead,        kSeparator, kDdeCopy};
// Equals kSymbolOne except that editing is left out. The two are written separately, so an entry
// meant for both must be added twice.
constexpr MenuEntry kSymbolOtherOne[] = {kDeleteSymbol, kDeviceMonitor, kSeparator, kVbaWrite, kVbaRead,
                                         kSeparator,    kVcWrite,       kVcRead,    kSeparator, kDdeCopy};
constexpr MenuEntry kSymbolNone[] = {kRegisterSymbolInList};
// For several symbols the copy entry comes first, in its own wording, and the function entries are
// dropped.
constexpr MenuEntry kSymbolMany[] = {kDdeCopyMany, kDeleteSymbol, kDeviceMonitor};
// Used for the tree item and for the empty part of the provider list alike.
constexpr MenuEntry kProviderNone[] = {kRegisterProvider};
constexpr MenuEntry kProviderOne[] = {kEditProvider, kDeleteProvider};
constexpr MenuEntry kProviderMany[] = {kDeleteProvider};
// As with the providers, one array serves both the tree item and the empty part of the list.
constexpr MenuEntry kActionNone[] = {kRegisterAction};
constexpr MenuEntry kActionOne[] = {kEditAction, kDeleteAction};
constexpr MenuEntry kActionMany[] = {kDeleteAction};

// Joins each menu number to its entries. Several numbers may point to one array, but each number
// should appear once, since the search stops at the first hit. An array that is not listed here
// cannot be found by number.
constexpr ContextMenu kMenus[] = {
    {kMenuNodeTree, kNode},           {kMenuNodeListNone, kNodeListNone}, {kMenuNodeListOne, kNode},
    {kMenuNodeListMany, kNodeListMany}, {kMenuSymbolOne, kSymbolOne},    {kMenuSymbolNone, kSymbolNone},
    {kMenuSymbolMany, kSymbolMany},   {kMenuProviderTree, kProviderNone}, {kMenuProviderOne, kProviderOne},
    {kMenuProviderNone, kProviderNone}, {kMenuProviderMany, kProviderMany}, {kMenuActionTree, kActionNone},
    {kMenuActionOne, kActionOne},     {kMenuActionNone, kActionNone},   {kMenuActionMany, kActionMany},
    {kMenuRoot, kRoot},               {kMenuNodeListTree, kNodeListTree}, {kMenuSymbolOtherOne, kSymbolOtherOne},
};

}  // namespace

// Searches from the start and returns null for an unknown number, so callers have to check. The
// result points into the constant table and stays valid for the whole run.
const ContextMenu* FindContextMenu(uint32_t id) {
    for (const auto& menu : kMenus) {
        if (menu.id == id) return &menu;
    }
    return nullptr;
}

// A view of the table itself, not a copy; it includes menus that share their entries, once for
// each number.
std::span<const ContextMenu> AllContextMenus() {
    return kMenus;
}

// Any language other than Japanese gets the English text. The language is asked for on each call,
// so texts fetched earlier do not follow a later switch.
const char* menuEntryText(const MenuEntry& entry) {
    return platform::currentLanguage() == platform::Language::Japanese ? entry.japanese : entry.english;
}

}  // namespace quillon
