// The texts of PlanBase in English and Japanese. The Japanese file-access text shows the engine's
// description as a third argument; the English one leaves it out.
#include "planbase/strings.h"

#include <iterator>

namespace planbase {
namespace {

// Holds the message texts in one constant table, each entry pairing a number with its English and
// Japanese wording. The table object below wraps the entries, and the accessor at the end hands
// out a reference to it. The texts are printf-style formats, so a caller must supply arguments
// matching the placeholders in type and order; the shared placeholders come in the same order in
// both languages. The numbers ascend with gaps, for example at 9305 and 9307.
constexpr platform::StringEntry kEntries[] = {
    {9290, "File access error  (%d : %s)\n\nWould you like to see help?",
     "ファイルアクセスエラー  (%d : %s)\n%s\n\nヘルプを表示しますか?"},
    {9300, "This is not the Network Project File.",
     "ネットワークプロジェクトファイルではありません。"},
    {9301, "Node:%s  Symbol:%s  %s.", "ノード:%s  シンボル:%s  %s。"},
    {9302, "Node:%s  Symbol:%s  Data type does not match provider data.",
     "ノード:%s  シンボル:%s  データ型がプロバイダのデータと一致しません。"},
    {9303, "Node:%s  is not registered.", "ノード:%s  は登録されていません。"},
    {9304, "Node:%s  Symbol:%s  is not registered.",
     "ノード:%s  シンボル:%s  は登録されていません。"},
    {9306, "Please select the length of the provider data, from 1 to 255",
     "プロバイダデータの長さを1から255の範囲で選択してください"},
    {9308, "Please select the length of the provider bit data, from 1 to 16",
     "プロバイダのビットデータの長さを1から16の範囲で選択してください"},
    {9309,
     "Node Name: %s  Symbol Name: %s Designate Bit Device for Provider Result Storage Bit Device",
     "ノード名: %s  シンボル名: %s プロバイダ結果格納ビットデバイスにはビットデバイスを指定して"
     "ください"},
    {9310,
     "Node Name: %s  Symbol Name: %s Designate 16 Bit Device or 32 Bit Device for Provider Error "
     "Code Storage Device",
     "ノード名: %s  シンボル名: %s プロバイダエラーコード格納デバイスには16ビットデバイスまたは"
     "32ビットデバイスを指定してください"},
    {9311,
     "Node Name: %s  Symbol Name: %s Designate 16 Bit Device or 32 Bit Device for Alarm Provider "
     "IP Address Storage Device.",
     "ノード名: %s  シンボル名: %s アラームプロバイダIPアドレス格納デバイスには16ビットデバイス"
     "または32ビットデバイスを指定してください。"},
    {9312,
     "Node Name: %s  Symbol Name: %s Designate 16 Bit Device or 32 Bit Device for Provider "
     "Complete Device.",
     "ノード名: %s  シンボル名: %s プロバイダ完了デバイスには16ビットデバイスまたは32ビット"
     "デバイスを指定してください。"},
    {9313, "Set the number of Providers from 1 to %d", "プロバイダの数を1から%dの範囲で設定してください"},
    {9314, "Set the number of Providers to 1", "プロバイダの数を1に設定してください"},
};

// The count is taken from the array itself, so adding an entry needs no second edit. Being
// constexpr, the table is ready before any run-time initialization.
constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

// The reference stays valid for the whole run, since the table has static storage.
const platform::StringTable& planbaseStrings() {
    return kTable;
}

}  // namespace planbase
