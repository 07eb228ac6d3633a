// The texts of PlanBase in English and Japanese. The Japanese file-access text shows the engine's
// description as a third argument; the English one leaves it out.
#include "planbase/strings.h"

#include <iterator>

namespace planbase {
namespace {

constexpr platform::StringEntry kEntries[] = {
    {9290, "File access error  (%d : %s)\n\nWould you like to see help?",
     "ファイルアクセスエラー  (%d : %s)\n%s\n\nヘルプを表示しますか?"},
    {9300, "This is not the Network Project File.",
     "ネットワークプロジェクトファイルではありません。"},
};

constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

const platform::StringTable& planbaseStrings() {
    return kTable;
}

}  // namespace planbase
