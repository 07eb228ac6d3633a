// The control's string table.
#include "rangeselect/texts.h"

#include <iterator>

namespace outside::rangeselect {
namespace {

// A base plus a kind number is the id of that kind's row in the table below, so the bases, the row
// ids and the limits at the end of the file have to change together. Device kind 3 becomes 100 + 3
// = 103, "16-bit (.WORD)"; 100 has no row, because these kinds start at 1.
constexpr uint32_t kDeviceTypeBase = 100;     // + 1 to 12
constexpr uint32_t kWriteDataTypeBase = 200;  // + 0 to 12
constexpr uint32_t kWriteMethodBase = 300;    // + 0, 1

// Each row is an id with its English and its Japanese text. A new kind needs a row here and a
// wider limit in its function below, since a kind past the limit is answered before the table is
// asked.
constexpr platform::StringEntry kEntries[] = {
    {101, "Bit (.BIT)", "ビット (.BIT)"},
    {102, "Signed 16-bit (.+WORD)", "符号付き16ビット (.+WORD)"},
    {103, "16-bit (.WORD)", "16ビット (.WORD)"},
    {104, "Hexadecimal 16-bit (.HEXWORD)", "16進16ビット (.HEXWORD)"},
    {105, "BCD 16-bit (.BCDWORD)", "BCD16ビット (.BCDWORD)"},
    {106, "Signed 32-bit (.+DWORD)", "符号付き32ビット (.+DWORD)"},
    {107, "32-bit (.DWORD)", "32ビット (.DWORD)"},
    {108, "Hexadecimal 32-bit (.HEXDWORD)", "16進32ビット (.HEXDWORD)"},
    {109, "BCD 32-bit (.BCDDWORD)", "BCD32ビット (.BCDDWORD)"},
    {110, "Single float (.FLOAT)", "単精度実数 (.FLOAT)"},
    {111, "Double float (.REAL)", "倍精度実数 (.REAL)"},
    {112, "String (.STRING)", "文字列 (.STRING)"},
    {200, "Device values", "デバイス値"},
    {201, "PC time", "パソコン時刻"},
    {202, "Node time", "ノード時刻"},
    {203, "Node name", "ノード名"},
    {204, "Logging file (CSV)", "ロギングファイル (CSV)"},
    {205, "Trend file (CSV)", "トレンドファイル (CSV)"},
    {206, "Trend sampling file (CSV)", "トレンドサンプリングファイル (CSV)"},
    {207, "Alarm file (CSV)", "アラームファイル (CSV)"},
    {208, "Alarm history file (CSV)", "アラーム履歴ファイル (CSV)"},
    {209, "Alarm log file (CSV)", "アラームログファイル (CSV)"},
    {210, "Filing data (CSV)", "ファイリングデータ (CSV)"},
    {211, "Screen capture (JPEG)", "画面キャプチャ (JPEG)"},
    {212, "Command parameter", "コマンドパラメータ"},
    {300, "Overwrite", "上書き"},
    {301, "Append", "追加"},
    {500, "To Right", "右方向"},
    {501, "To Bottom", "下方向"},
    {2000, "Action Area Properties", "アクションエリアのプロパティ"},
    {2001, "Group name:", "グループ名:"},
    {2002, "Group order:", "グループ順序:"},
    {2003, "Node name:", "ノード名:"},
    {2004, "Data type:", "データ種類:"},
    {2005, "Device:", "デバイス:"},
    {2006, "Device type:", "デバイス種類:"},
    {2007, "Device count:", "デバイス数:"},
    {2008, "Direction:", "書き込み方向:"},
    {2009, "Write method:", "書き込み方法:"},
    {2010, "Row space:", "行間隔:"},
    {2011, "Column space:", "列間隔:"},
    {2012, "Time stamp before values", "値の前に時刻を書く"},
    {2013, "Time stamp after values", "値の後に時刻を書く"},
    {2014, "Clear cells when starting", "開始時にセルをクリア"},
    {2015, "Use item names", "項目名を使う"},
    {2016, "File number mode:", "ファイル番号の指定:"},
    {2017, "File number:", "ファイル番号:"},
    {2018, "Pictures side by side:", "横に並べる画像数:"},
    {2019, "Color index:", "色番号:"},
    {2020, "OK", "OK"},
    {2021, "Cancel", "キャンセル"},
    {2101, "Enter a group name.", "グループ名を入力してください。"},
    {2102, "A group name cannot hold \",\" or begin with \"#\".",
     "グループ名に「,」は使えず、「#」で始めることもできません。"},
};

const platform::StringTable kTable(kEntries, std::size(kEntries));

// Gives an empty string for a kind outside `low` to `high`, both included. The check must come
// before the cast: a negative kind would wrap round, so that base 200 with kind -99 would land on
// 101, a device type's text.
std::string rangedText(uint32_t base, int32_t kind, int32_t low, int32_t high) {
    if (kind < low || kind > high) return {};
    return kTable.text(base + static_cast<uint32_t>(kind));
}

}  // namespace

std::string deviceTypeText(int32_t kind) { return rangedText(kDeviceTypeBase, kind, 1, 12); }
std::string writeDataTypeText(int32_t kind) { return rangedText(kWriteDataTypeBase, kind, 0, 12); }
std::string writeMethodText(int32_t kind) { return rangedText(kWriteMethodBase, kind, 0, 1); }
// The base is the id of the first direction's text itself, so kind 0 gives that text and kind 1
// the next id.
std::string writePatternText(int32_t kind) {
    return rangedText(kTextPatternToRight, kind, 0, 1);
}
// Takes a full id, not a kind, and applies no range check of its own.
std::string rangeSelectText(uint32_t id) { return kTable.text(id); }
const platform::StringTable& rangeSelectStringTable() { return kTable; }

}  // namespace outside::rangeselect
