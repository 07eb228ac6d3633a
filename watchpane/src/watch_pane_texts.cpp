// The device monitor's string table.
#include "watchpane/watch_pane_texts.h"

#include "watchpane/watch_pane.h"

#include <iterator>

namespace watchpane {
namespace {

// Holds the texts of the monitor and its two dialogs, each row an id with its English and Japanese
// wording, and hands them out through one table. Rows with a plain id serve code that asks for
// that text; rows keyed by controlTextId join a dialog id with a control id, so control 1 can have
// its own text in both dialogs. Rows with %s or %d are format strings, so both languages must take
// the same arguments in the same order.
constexpr platform::StringEntry kEntries[] = {
    {IDS_BIT, "Bit", "ビット"},
    {IDS_SIGNED, "Signed", "符号付き"},
    {IDS_UNSIGNED, "Unsigned", "符号なし"},
    {IDS_HEX, "HEX", "16進"},
    {IDS_FLOAT, "Float", "実数"},
    {IDS_DOUBLE, "Double", "倍精度実数"},
    {IDS_16BIT, "16 Bit", "16ビット"},
    {IDS_32BIT, "32 Bit", "32ビット"},
    {IDS_STRING, "String", "文字列"},
    {IDS_BCD, "BCD", "BCD"},
    {IDS_ON, "1", "1"},
    {IDS_OFF, "0", "0"},
    {IDD_WATCHPANE, "Device Monitor", "デバイスモニタ"},
    {IDS_ERROR_FORMAT, "Error : %s", "エラー : %s"},
    {IDS_READ_ERROR, "####", "####"},
    {IDS_POLLING_FORMAT, "Polling Time / %dms", "ポーリング時間 / %dms"},
    {IDS_INVALID_DATA, "Invalid Data", "データが正しくありません"},
    {IDS_ENTER_RANGE, "Please enter an integer between %d and %d.",
     "%d から %d までの整数を入力してください。"},
    {IDS_ENTER_UNSIGNED, "Please enter an integer between 0 and 4294967295.",
     "0 から 4294967295 までの整数を入力してください。"},
    {IDD_POLLING_TIME, "Polling Time", "ポーリング時間"},
    {IDD_INPUT_DATA, "Input Data", "データ入力"},
    {controlTextId(IDD_WATCHPANE, kIdPollingButton), "Polling Time", "ポーリング時間"},
    {controlTextId(IDD_WATCHPANE, kIdExitButton), "Exit", "終了"},
    {controlTextId(IDD_WATCHPANE, kIdHelpButton), "Help(&H)", "ヘルプ(&H)"},
    {controlTextId(IDD_POLLING_TIME, 1), "OK", "OK"},
    {controlTextId(IDD_POLLING_TIME, 2), "Cancel", "キャンセル"},
    {controlTextId(IDD_POLLING_TIME, 1016), "Polling Time(ms)", "ポーリング時間(ms)"},
    {controlTextId(IDD_POLLING_TIME, 1018), "Integer places", "整数部の桁数"},
    {controlTextId(IDD_POLLING_TIME, 1021), "Decimal places", "小数部の桁数"},
    {controlTextId(IDD_POLLING_TIME, 1020), "OK", "OK"},
    {controlTextId(IDD_INPUT_DATA, 1), "OK", "OK"},
    {controlTextId(IDD_INPUT_DATA, 2), "Cancel", "キャンセル"},
    {controlTextId(IDD_INPUT_DATA, 1022), "1", "1"},
    {controlTextId(IDD_INPUT_DATA, 1023), "0", "0"},
    {controlTextId(IDD_INPUT_DATA, 1025), "Address Hold", "アドレス保持"},
};

// The row count comes from std::size, so a row added above is found without a number to update
// here.
constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

// Gives the table by reference so that a caller can walk its rows, as the check for missing
// translations does.
const platform::StringTable& watchpaneStrings() {
    return kTable;
}

// Looks in the same table, so a text read by id and a row walked through watchpaneStrings cannot
// differ.
std::string watchpaneText(platform::UINT id) {
    return kTable.text(id);
}

}  // namespace watchpane
