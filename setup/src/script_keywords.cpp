// The keyword table of the script, in the order in which the words are tried: "#define" before
// "#define_registry", "SetupDir2" before "SetupDir", "MessageBox" before "Message".
#include "setup/script_keywords.h"

#include <cstring>
#include <iterator>

namespace setup {
namespace {

struct Word {
    const char* text;
    int code;
};

constexpr Word kWords[] = {
    {"#define", kDefine},
    {"TextCopy", kTextCopy},
    {"BinCopy", kBinCopy},
    {"MakeDir", kMakeDir},
    {"JapanCopy", kJapanCopy},
    {"EnglishCopy", kEnglishCopy},
    {"DiskCheck", kDiskCheck},
    {"SetupDir2", kSetupDir2},
    {"SetupDir", kSetupDir},
    {"WindowTitle", kWindowTitle},
    {"IfFileVersion", kIfFileVersion},
    {"IfProductVersion", kIfProductVersion},
    {"MessageBox", kMessageBox},
    {"Message", kMessage},
    {"Goto", kGoto},
    {"=", kOperatorEqual},
    {"<=", kOperatorLessEqual},
    {"<", kOperatorLess},
    {">=", kOperatorGreaterEqual},
    {">", kOperatorGreater},
    {"IfFileDate", kIfFileDate},
    {"ErrorExit", kErrorExit},
    {"IfFileFind", kIfFileFind},
    {"#define_registry", kDefineRegistry},
    {"Registry", kRegistry},
    {"Regsvr", kRegsvr},
    {"IfString", kIfString},
    {"IfRegistryFind", kIfRegistryFind},
    {"IfLanguage", kIfLanguage},
    {"SetRegistry", kSetRegistry},
    {"DeleteRegistry", kDeleteRegistry},
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// The terminating zero counts as an end, so a keyword without arguments is recognized at the end
// of a line.
bool endsWord(char c) { return c == '\0' || c == '\t' || c == '\r' || c == '\n' || c == ' '; }
// Changes ASCII letters only and ignores the locale, so bytes of multi-byte characters stay as
// they are.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Classifies a line by its first word, ignoring case, and returns the text behind it as arguments.
// When no word fits, the result keeps its initial code. Single fields are passed in too, which is
// how operators between two operands are recognized.
KeywordLine lookupKeyword(const std::string& line) {
    KeywordLine result;
    size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    const char* text = line.c_str() + start;
    if (*text == '\0' || *text == '\r' || *text == '\n') {
        result.code = kEmptyLine;
        return result;
    }
    if (*text == '\'') {
        result.code = kCommentLine;
        // The arguments start directly behind the mark, with no blanks skipped; the same holds for
        // labels.
        result.arguments = text + 1;
        return result;
    }
    if (*text == ':') {
        result.code = kLabelLine;
        result.arguments = text + 1;
        return result;
    }
    for (const Word& word : kWords) {
        const size_t length = std::strlen(word.text);
        size_t i = 0;
        while (i < length && text[i] != '\0' && lower(text[i]) == lower(word.text[i])) ++i;
        // The order of the two tests matters: text[length] is known to lie within the string only
        // once all letters have matched. The second test demands a whole word: "MessageBox"
        // matches all seven letters of "Message", but the "B" that follows does not end a word.
        if (i != length || !endsWord(text[length])) continue;
        const char* rest = text + length;
        while (isBlank(*rest)) ++rest;
        result.code = word.code;
        result.arguments = rest;
        return result;
    }
    return result;
}

}  // namespace setup
