// LayoutForge's string table.
#include "report_editor/editor_texts.h"

#include "report/error_model.h"

#include "platform/string_table.h"

#include <iterator>

namespace report_editor {
namespace {

// Each entry holds the id, the English text and the Japanese text. Ids 1100 and 1101 are a font
// name and its size, stored as text because they differ by language. Text 9001 spells out the row
// limit, so a change of kAreaRowLimit has to be made there in both languages too.
const platform::StringEntry kEntries[] = {
    {104, "Unable to find designated Templatebook. Make a new Templatebook?",
     "指定されたテンプレートブックが見つかりません。新しいテンプレートブックを作成しますか?"},
    {105, "No Worksheet in this Templatebook. Create a new Templatesheet?",
     "このテンプレートブックにはワークシートがありません。新しいテンプレートシートを作成しますか?"},
    {106, "Create a new Worksheet?", "新しいワークシートを作成しますか?"},
    {201, "Worksheet Name", "ワークシート名"},
    {202, "Group Name", "グループ名"},
    {203, "Write Type", "書き込み種別"},
    {204, "Cell Name", "セル名"},
    {205, "Direction", "方向"},
    {206, "Data Type", "データ型"},
    {207, "Node Name", "ノード名"},
    {208, "Details", "詳細"},
    {400, "Edit Template", "テンプレート編集"},
    {402, "Add Area", "エリア追加"},
    {403, "Action Area Display", "アクションエリア表示"},
    {404, "OK", "OK"},
    {405, "Cancel", "キャンセル"},
    {406, "Settings", "設定"},
    {407, "&HELP", "ヘルプ(&H)"},
    {500, "To Right", "右方向"},
    {501, "To Bottom", "下方向"},
    {1100, "Arial", "ＭＳ Ｐゴシック"},
    {1101, "8", "9"},
    {9001,
     "Exceeds the allowed Action Area range of 1500 rows. This range will be automatically "
     "reduced to 1500 rows.",
     "アクションエリアの範囲が許容される1500行を超えています。範囲は自動的に1500行に縮小されます。"},
};

// The table is built over the array above, and its size is taken from it, so a new entry needs no
// other change.
const platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

std::string EditorText(uint32_t id) {
    // This table comes first: an id found here hides the same id in the report library, and ids it
    // lacks are passed on to ReportText.
    if (kTable.entry(id) != nullptr) return kTable.text(id);
    return report::ReportText(id);
}

const platform::StringTable& editorStringTableForTest() { return kTable; }

}  // namespace report_editor
