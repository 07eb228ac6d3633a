// The words of the installer's script: each line's code, found from the word it begins with.
#pragma once

#include <string>

namespace setup {

// A script line's code. 0 to 3 have no word; 19 to 23 are the comparison operators of the tests.
enum SetupScriptKeyword : int {
    kNoKeyword = 0,
    kEmptyLine = 1,
    kLabelLine = 2,
    kCommentLine = 3,
    kDefine = 4,
    kTextCopy = 5,
    kBinCopy = 6,
    kMakeDir = 7,
    kJapanCopy = 8,
    kEnglishCopy = 9,
    kDiskCheck = 10,
    kSetupDir = 11,
    kSetupDir2 = 12,
    kWindowTitle = 13,
    kIfFileVersion = 14,
    kIfProductVersion = 15,
    kMessageBox = 16,
    kMessage = 17,
    kGoto = 18,
    kOperatorEqual = 19,
    kOperatorLessEqual = 20,
    kOperatorLess = 21,
    kOperatorGreaterEqual = 22,
    kOperatorGreater = 23,
    kIfFileDate = 24,
    kErrorExit = 25,
    kIfFileFind = 26,
    kDefineRegistry = 27,
    kRegistry = 28,
    kRegsvr = 29,
    kIfString = 30,
    kIfRegistryFind = 31,
    kIfLanguage = 32,
    kSetRegistry = 33,
    kDeleteRegistry = 34,
};

struct KeywordLine {
    int code = kNoKeyword;
    // The command's argument text: what follows the word and the blanks and tabs behind it (for a
    // label, the text behind the colon).
    std::string arguments;
};

// Looks up the code of `line` after its leading blanks and tabs: an empty line is 1, an apostrophe
// first 3, a colon first 2; otherwise the first word of the table (in its lookup order) that equals
// the line's start without regard to the case of ASCII letters and is followed by the end, a tab,
// a line end or a blank; 0 when none is.
KeywordLine lookupKeyword(const std::string& line);

// True for the codes of the comparison operators ("=", "<=", "<", ">=", ">").
inline bool isOperator(int code) { return code >= kOperatorEqual && code <= kOperatorGreater; }

}  // namespace setup
