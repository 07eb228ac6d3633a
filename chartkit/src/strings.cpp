// The texts of ChartKit in English and Japanese: the gathering settings' texts, the field
// checks' messages and the result codes the library returns.
#include "chartkit/strings.h"

#include <iterator>

namespace chartkit {
namespace {

constexpr platform::StringEntry kEntries[] = {
    {204, "Upper Edge", "立ち上がり"},
    {205, "Lower Edge", "立ち下がり"},
    {206, "Rewrite", "値の変化"},
    {207, "Status ON", "ON の間"},
    {208, "Status OFF", "OFF の間"},
    {210, "Sun.", "日"},
    {211, "Mon.", "月"},
    {212, "Tue.", "火"},
    {213, "Wed.", "水"},
    {214, "Thu.", "木"},
    {215, "Fri.", "金"},
    {216, "Sat.", "土"},
    {218, "%d/%d/%d", "%d/%d/%d"},
    {219, "%dday every month", "毎月%d日"},
    {220, "%d count", "%d回"},
    {221, "%d %s repeat %s", "%d%s間隔で%s"},
    {223, "Hour", "時間"},
    {224, "Minute", "分"},
    {225, "Second", "秒"},
    {236, "Sampling %s, %s, %s", "%s %s %s に収集"},
    {237, "Sampling %s, %s, %s", "%s %s %s で収集"},
    {238, "Sampling %s(Provide Sheet)", "%s(提供シート)受信時に収集"},
    {243, "End of the month", "毎月末日"},
    {270, "Normally, save data every %d seconds", "常時 %d 秒ごとに保存"},
    {318, "The number of data entries must be from 1 to %d.",
     "データ数は 1 から %d の範囲で入力してください。"},
    {319, "%s must be %s or greater.", "%sは%s以上にしてください。"},
    {9461, "Input value error. Please enter correct value.",
     "入力値が正しくありません。正しい値を入力してください。"},
    {9564, "A non-numeric character has been used.", "数値以外の文字が使われています。"},
    {9565, "Too many characters.", "文字数が多すぎます。"},
    {9569, "Unable to open file.", "ファイルを開けません。"},
    {9570, "Unable to read file.", "ファイルを読み込めません。"},
    {9571, "Unable to write file.", "ファイルに書き込めません。"},
    {9572, "File structure is incorrect (no tags)",
     "ファイル構造が正しくありません（タグがありません）"},
    {9573, "File structure is incorrect (no compeletion tag)",
     "ファイル構造が正しくありません（終了タグがありません）"},
    {9574, "File structure is incorrect (found unplanned end tag)",
     "ファイル構造が正しくありません（予期しない終了タグがあります）"},
    {9575, "File structure is incorrect (signature does not match)",
     "ファイル構造が正しくありません（シグネチャが一致しません）"},
    {9576, "File structure is incorrect (contains unsupported parameter)",
     "ファイル構造が正しくありません（サポートされていないパラメータがあります）"},
    {9577, "File structure is incorrect (reached file end)",
     "ファイル構造が正しくありません（ファイルの終わりに達しました）"},
    {9578, "File structure is incorrect", "ファイル構造が正しくありません"},
    {9581, "Database name is not designated.", "データベース名が指定されていません。"},
    {9582, "Unable to access database.", "データベースにアクセスできません。"},
};

constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

const platform::StringTable& chartkitStrings() {
    return kTable;
}

}  // namespace chartkit
