// The texts of the device table, its windows and its settings sheet.
#include "unitchart/strings.h"

#include <iterator>

namespace unitchart {
namespace {

// Keeps the texts of the device table as rows of id, English text and Japanese text, and gives
// callers one read-only table from which they fetch a text by its id. The rows are grouped by
// where they are shown and are not sorted by id: 23003 follows 25203, and 1005 follows 23005. An
// id has to stay unique, while texts may repeat, as the three "Other..." entries do.
constexpr platform::StringEntry kEntries[] = {
    {101, "   Graph   ", "   グラフ   "},
    {102, "Font setting is incorrect. Please correct font setting.",
     "フォントの設定が正しくありません。フォントを設定し直してください。"},
    {103, "The Line Width value can be from 1 to 10.", "線の太さは 1 から 10 の範囲で指定してください。"},
    {104, "The Row hight value can be from 1 to 100.", "行間は 1 から 100 の範囲で指定してください。"},
    {105, "The Line count per page can be from 1 to 100.",
     "1 ページの行数は 1 から 100 の範囲で指定してください。"},
    {106, "Designate the display parameter", "表示するパラメータを指定してください。"},
    {107, "Display Parameter", "表示パラメータ"},
    {108, "regular", "標準"},
    {109, "italic", "斜体"},
    {110, "bold", "太字"},
    {120, "Option", "オプション"},
    {121, "This function is not available in this display.", "この表示ではこの機能は使用できません。"},
    // The table window and its paging buttons.
    {23001, "Device Table", "デバイス一覧"},
    {23025, "Back", "前データ"},
    {23026, "Next", "次データ"},
    // The settings pages and their controls.
    {25200, "Display Setting", "表示設定"},
    {25201, "Character Setting", "文字設定"},
    {25202, "Graph Setting", "グラフ設定"},
    {25203, "Line Setting", "罫線設定"},
    {23003, "Title", "タイトル"},
    {23005, "Data", "データ"},
    {1005, "Other...", "その他..."},
    {1006, "Other...", "その他..."},
    {1067, "Other...", "その他..."},
    {1080, "Font...", "フォント..."},
    {23023, "Preview", "プレビュー"},
    {23027, "Row hight", "行間"},
    {23032, "Line count per page", "1 ページの行数"},
    {25210, "Line style", "線の種類"},
    {25211, "Line width", "線の太さ"},
    {25212, "Line color", "線の色"},
    {25213, "Text color", "文字色"},
    {25214, "Background color", "背景色"},
    {25215, "Normal color", "正常時の色"},
    {25216, "Warning color", "警告時の色"},
    {25217, "Font", "フォント"},
    {25218, "Drag an entry onto another to move it there.",
     "項目をドラッグして別の項目の上に置くと、その位置へ移動します。"},
    {1051, "None", "なし"},
};

// std::size takes the row count from the array, so adding or removing a row needs no change here.
constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

// The reference stays valid for the whole run, since kTable is a constant at namespace scope.
const platform::StringTable& unitchartStrings() {
    return kTable;
}

}  // namespace unitchart
