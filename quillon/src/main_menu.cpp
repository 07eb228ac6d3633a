// The menu bar of resource 2003 and the rules of its item-dependent popups.
#include "quillon/main_frame.h"

#include "quillon/context_menus.h"
#include "quillon/strings.h"

#include "platform/language.h"

#include <algorithm>
#include <iterator>

namespace quillon {

namespace {

// Holds the menu bar as a static table in two languages and turns it into MenuItem trees.
// mainMenuBar builds a fresh bar in the current language; ApplyItemMenuRules later sets a popup's
// entries back to the table's state and enables those that the focused item's context menu also
// offers. The table is looked up by popup position and entry index, so its order has to match the
// popups passed in. ApplyPortwickEntry adds or enables one more entry in the tools popup.
struct BarEntry {
    uint32_t command;  // kMenuSeparator for a separator
    const char* english;
    const char* japanese;
    bool enabled;
};

// One top-level menu. Its place in the table is the position that ApplyItemMenuRules receives, so
// moving a popup means changing the positions callers pass.
struct BarPopup {
    const char* english;
    const char* japanese;
    std::vector<BarEntry> entries;
};

constexpr BarEntry kSeparator{kMenuSeparator, "", "", true};

// The item-dependent entries are greyed in the resource; the frame's rules enable them by focus.
const std::vector<BarPopup>& resource2003() {
    // Built once, on the first call, and never changed afterwards, so references into it stay
    // valid while the program runs.
    static const std::vector<BarPopup> popups = {
        {"File(&F)", "ファイル(&F)",
         {{kCommandNew, "New(&N)\tCtrl+N", "新規作成(&N)\tCtrl+N", true},
          {kCommandOpen, "Open(&O)...\tCtrl+O", "開く(&O)...\tCtrl+O", true},
          {kCommandSave, "Save(&S)\tCtrl+S", "上書き保存(&S)\tCtrl+S", true},
          {kCommandSaveAs, "Save as(&A)...", "名前を付けて保存(&A)...", true},
          kSeparator,
          {kCommandPrint, "Print(&P)\tCtrl+P", "印刷(&P)\tCtrl+P", true},
          kSeparator,
          {kCommandFirstRecentFile, "Recent File", "最近使ったファイル", false},
          kSeparator,
          {kCommandExit, "Exit(&X)", "終了(&X)", true}}},
        {"Edit(&E)", "編集(&E)",
         {{32789, "Register Node", "ノード登録", true},
          {32790, "Edit Node", "ノード編集", false},
          {32791, "Delete Node", "ノード削除", false},
          kSeparator,
          {32792, "Register Symbol", "シンボル登録", false},
          {32793, "Edit Symbol", "シンボル編集", false},
          {32794, "Delete Symbol", "シンボル削除", false},
          kSeparator,
          {32799, "Register Provider Information", "提供情報登録", false},
          {32800, "Edit Provider Information", "提供情報編集", false},
          {32801, "Delete Provider Information", "提供情報削除", false},
          kSeparator,
          {33100, "Register Action", "アクション登録", false},
          {33101, "Edit Action", "アクション編集", false},
          {33102, "Delete Action", "アクション削除", false}}},
        {"Tools(&T)", "ツール(&T)",
         {{kCommandCheckProviders, "Check Provider Information", "提供情報チェック", true},
          {kCommandSearchActiveNode, "Search Active Node", "稼働ノード検索", true},
          {32807, "Save SRAM Backup Data", "SRAM バックアップデータ保存", true},
          {32808, "Transfer Network Project", "ネットワークプロジェクト転送", false},
          kSeparator,
          {3151, "Import Symbol", "シンボル取り込み", false},
          {3152, "Export Symbol", "シンボル書き出し", false},
          {32832, "Import Q-Bundle Symbol", "Q-Bundle シンボル取り込み", false},
          {32846, "Check Q-Bundle Symbol", "Q-Bundle シンボルチェック", false},
          kSeparator,
          {32804, "Status Monitor", "ステータスモニタ", false},
          {32795, "Device Monitor", "デバイスモニタ", false},
          kSeparator,
          {33103, "Remote Logon", "リモートログオン", false},
          {33104, "Remote Logoff", "リモートログオフ", false},
          kSeparator,
          {32836, "Device Backup", "デバイスバックアップ", false},
          {32837, "Device Restore", "デバイスリストア", false},
          {32841, "Save KX Capture Data", "KX キャプチャデータ保存", false},
          {32842, "Data Read Performance Measurement", "データ読み出し性能測定", false}}},
        {"Programming Support(&P)", "プログラミング支援(&P)",
         {{32811, "VBA:Declare Function", "VBA:関数宣言", true},
          {32812, "VBA:Write function", "VBA:書き込み関数", false},
          {32813, "VBA:Read function", "VBA:読み出し関数", false},
          kSeparator,
          {32814, "VC :Declare Function", "VC :関数宣言", true},
          {32815, "VC :Write function", "VC :書き込み関数", false},
          {32816, "VC :Read function", "VC :読み出し関数", false},
          kSeparator,
          {32819, "DDE:String Copy", "DDE:文字列コピー", false}}},
        {"TallyScope(&D)", "TallyScope(&D)",
         {{kViewProgramPlaceholder, "(View programs)", "(ビュープログラム)", true},
          kSeparator,
          {kCommandOpenTallyScope, "Open TallyScope(&O)", "TallyScope を開く(&O)", true},
          {32839, "Data Sampling Status", "データ収集状態", true},
          {kCommandSystemTimeBar, "System time bar", "システムタイムバー", true},
          kSeparator,
          {32845, "Option", "オプション", true}}},
        {"Configure(&S)", "設定(&S)",
         {{32803, "System", "システム", true},
          {32805, "Password", "パスワード", true},
          {32788, "Network", "ネットワーク", true},
          {32833, "KX View", "KX View", true}}},
        {"View(&V)", "表示(&V)",
         {{kCommandToolBar, "Tool Bar(&T)", "ツールバー(&T)", true},
          {kCommandStatusBar, "Status Bar(&S)", "ステータスバー(&S)", true},
          {kCommandSystemVariables, "System Variables(&V)", "システム変数(&V)", true}}},
        {"Help(&H)", "ヘルプ(&H)",
         {{kCommandHelpTopics, "Help Topic(&H)", "トピックの検索(&H)", true},
          kSeparator,
          {kCommandAbout, "About Quillon(&A)...", "バージョン情報(&A)...", true}}},
    };
    return popups;
}

// Copies one table entry into a MenuItem in the chosen language. Separators take the same path and
// keep kMenuSeparator as their command, which is how they are recognised later.
MenuItem toItem(const BarEntry& entry, bool japanese) {
    MenuItem item;
    item.command = entry.command;
    item.text = japanese ? entry.japanese : entry.english;
    item.enabled = entry.enabled;
    return item;
}

// The resource's state of the entry at `index` of popup `position`, when it is the same command.
bool resourceState(int position, size_t index, uint32_t command, bool present) {
    const auto& popups = resource2003();
    // A position outside the table has no resource state to go back to, so the entry keeps the
    // state it has.
    if (position < 0 || static_cast<size_t>(position) >= popups.size()) return present;
    const auto& entries = popups[static_cast<size_t>(position)].entries;
    // Index and command must both agree. In the Edit popup (position 1), index 1 with command
    // 32790 finds the greyed entry and gives false; any other command at that index keeps its
    // present state. Entries appended behind the table's last one are left alone in the same way.
    if (index >= entries.size() || entries[index].command != command) return present;
    return entries[index].enabled;
}

}  // namespace

std::vector<MenuItem> mainMenuBar() {
    // Read on each call, so a bar built after a language change comes out in the new language,
    // while bars built earlier keep their texts.
    const bool japanese = platform::currentLanguage() == platform::Language::Japanese;
    std::vector<MenuItem> bar;
    for (const BarPopup& popup : resource2003()) {
        MenuItem title;
        title.text = japanese ? popup.japanese : popup.english;
        for (const BarEntry& entry : popup.entries) title.submenu.push_back(toItem(entry, japanese));
        bar.push_back(std::move(title));
    }
    return bar;
}

// Works in two steps for each entry: back to the resource's state, then enabled if the context
// menu holds the same command. The second step only enables, so an entry the resource already
// enables, such as 32789, stays enabled whatever the context menu holds.
void ApplyItemMenuRules(std::vector<MenuItem>& popup, int position, uint32_t contextMenuId) {
    // Id 0 leaves the popup exactly as it is. An id for which no menu is found still resets the
    // entries but enables none.
    if (contextMenuId == 0) return;
    const ContextMenu* menu = FindContextMenu(contextMenuId);
    for (size_t i = 0; i < popup.size(); ++i) {
        MenuItem& item = popup[i];
        // Separators share one command value, so without this skip they would match a separator in
        // the context menu.
        if (item.command == kMenuSeparator) continue;
        // Without this reset an entry enabled for the previous item would stay enabled. For
        // example, 32790 turns on for a menu that lists it and goes back to greyed for the next
        // menu that does not.
        item.enabled = resourceState(position, i, item.command, item.enabled);
        if (menu != nullptr &&
            std::any_of(menu->entries.begin(), menu->entries.end(),
                        [&](const MenuEntry& entry) { return entry.command == item.command; }))
            item.enabled = true;
    }
}

// May be called repeatedly on the same popup: once the entry is there, a later call only enables
// it and adds no second one.
void ApplyPortwickEntry(std::vector<MenuItem>& toolsPopup) {
    for (MenuItem& item : toolsPopup) {
        if (item.command == kCommandSetupPortwick) {
            item.enabled = true;
            return;
        }
    }
    MenuItem entry;
    entry.command = kCommandSetupPortwick;
    entry.text = quillonStrings().text(kStringSetupPortwick);
    // Added at the end so that the entries before it keep the indexes resourceState compares with
    // the table. The new entry keeps MenuItem's default enabled state.
    toolsPopup.push_back(std::move(entry));
}

}  // namespace quillon
