// The launcher's texts in English and Japanese.
#include "tallyscope/strings.h"

#include <iterator>

namespace tallyscope {
namespace {

// Holds a compile-time table of id, English text and Japanese text, returned by reference; both
// texts of a row need the same %s placeholders, because one argument list fills either.
constexpr platform::StringEntry kEntries[] = {
    {kStringCantOpenProgramFile, "Can't open TallyScope file (%s).",
     "TallyScope ファイル (%s) を開けません。"},
    {kStringProgramFileSyntax, "TallyScope file (%s:%s) syntax error.",
     "TallyScope ファイル (%s:%s) の書式に誤りがあります。"},
    {kStringCaption, "TallyScope", "TallyScope"},
};

constexpr platform::StringTable kTable(kEntries, std::size(kEntries));

}  // namespace

const platform::StringTable& tallyscopeStrings() {
    return kTable;
}

}  // namespace tallyscope
