// The texts of ChartKit: the archive's result codes, in English and Japanese.
#include "chartkit/strings.h"

#include <iterator>

namespace chartkit {
namespace {

constexpr platform::StringEntry kEntries[] = {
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
};

constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

const platform::StringTable& chartkitStrings() {
    return kTable;
}

}  // namespace chartkit
