// The texts of the device address input dialogs, in English and Japanese.
#include "tolapi/dev_input_texts.h"

#include <iterator>

namespace tolapi {
namespace {

// Keeps the wording of the dialogs as rows of id, English text and Japanese text, and gives
// callers one constant string table built over them.
constexpr platform::StringEntry kEntries[] = {
    {1, "OK", "OK"},
    {2, "Cancel", "キャンセル"},
    {9800, "Input Address", "アドレス入力"},
    {9801, "Dialog", "ダイアログ"},
    {9844, "16 Bit", "16ビット"},
    {9845, "32 Bit", "32ビット"},
    {9846, "Bit", "ビット"},
    {9847, "Double", "倍精度実数"},
    {9848, "String", "文字列"},
    {9849, "Float", "実数"},
    {9850, "Signed", "符号付き"},
    {9851, "Unsigned", "符号なし"},
    {9852, "Hex", "16進"},
    {9853, "BCD", "BCD"},
    {9940, "Machine No.", "機番"},
    {9941, "Device", "デバイス"},
    {9942, "Address", "アドレス"},
    {9943, "Device or symbol", "デバイスまたはシンボル"},
    {9946, "Size", "サイズ"},
    {9950, "Format", "形式"},
    {9954, "Polling time (ms)", "ポーリング時間 (ms)"},
    {kTextEnterInteger, "Please enter an integer.", "整数を入力してください。"},
    {kTextEnterPositiveInteger, "Please enter a positive integer.", "正の整数を入力してください。"},
};

// The row count is taken from the array itself, so a row can be added or removed without changing
// a number here.
constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

// The reference is to a constant with static storage, so a caller may keep it and must not free
// it.
const platform::StringTable& tolapiDialogTexts() {
    return kTable;
}

}  // namespace tolapi
