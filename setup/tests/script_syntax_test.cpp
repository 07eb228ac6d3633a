// Keyword lookup, fields and macros of script lines.
#include "setup/macro_table.h"
#include "setup/script_fields.h"
#include "setup/script_keywords.h"

#include <gtest/gtest.h>

namespace {

using namespace setup;

// Checks the steps that take a script line apart, without running a script. lookupKeyword splits a
// line into a code and its arguments, ScriptFields takes fields and operators off such arguments
// from left to right, and SetupMacroTable replaces names within a text. ScriptFields remembers its
// place, so the order of calls on it matters, and the outcome of a substitution depends on the
// order in which names were defined.
TEST(KeywordLookupTest, FindsTheFirstWordOfTheTableThatEndsWhereTheWordEnds) {
    struct Case {
        const char* line;
        int code;
        const char* arguments;
    };
    const Case cases[] = {
        {"", kEmptyLine, ""},
        {" \t ", kEmptyLine, ""},
        {"\r", kEmptyLine, ""},
        {"' a comment", kCommentLine, " a comment"},
        {"  :Label rest", kLabelLine, "Label rest"},
        {"#define X 1", kDefine, "X 1"},
        {"#define_registry X \"HKEY_CURRENT_USER\\A\\B\" - Goto L", kDefineRegistry,
         "X \"HKEY_CURRENT_USER\\A\\B\" - Goto L"},
        {"bincopy a b", kBinCopy, "a b"},
        {"BINCOPY\ta b", kBinCopy, "a b"},
        {"BinCopyx a b", kNoKeyword, ""},    // a word run on into letters is no keyword
        {"BinCopy", kBinCopy, ""},
        {"SetupDir2 x", kSetupDir2, "x"},
        {"SetupDir x", kSetupDir, "x"},
        {"SetupDir3 x", kNoKeyword, ""},
        {"MessageBox hi", kMessageBox, "hi"},
        {"Message hi there", kMessage, "hi there"},
        {"<= x", kOperatorLessEqual, "x"},
        {"<", kOperatorLess, ""},
        {">=", kOperatorGreaterEqual, ""},
        {"=x", kNoKeyword, ""},
        {"  \tDeleteRegistry  \t k", kDeleteRegistry, "k"},
        {"Registry x", kRegistry, "x"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", kNoKeyword, ""},
    };
    for (const Case& c : cases) {
        const KeywordLine line = lookupKeyword(c.line);
        EXPECT_EQ(line.code, c.code) << c.line;
        // For kNoKeyword the arguments are left open, so the empty strings in those rows are not
        // compared.
        if (c.code != kNoKeyword) {
            EXPECT_EQ(line.arguments, c.arguments) << c.line;
        }
    }
}

// The words stand in the order of their codes, which must follow one another without gaps: kDefine
// + 1 has to be TextCopy. A keyword added between the two ends needs its word at the same place
// here, or the index picks the wrong word or runs past the array.
TEST(KeywordLookupTest, EveryWordHasItsCode) {
    const char* words[] = {"#define", "TextCopy", "BinCopy", "MakeDir", "JapanCopy", "EnglishCopy",
                           "DiskCheck", "SetupDir", "SetupDir2", "WindowTitle", "IfFileVersion",
                           "IfProductVersion", "MessageBox", "Message", "Goto", "=", "<=", "<", ">=",
                           ">", "IfFileDate", "ErrorExit", "IfFileFind", "#define_registry",
                           "Registry", "Regsvr", "IfString", "IfRegistryFind", "IfLanguage",
                           "SetRegistry", "DeleteRegistry"};
    for (int code = kDefine; code <= kDeleteRegistry; ++code)
        EXPECT_EQ(lookupKeyword(std::string(words[code - kDefine]) + " x").code, code) << code;
}

// One call of next: report is passed to it, and rest is what must remain behind the field and its
// blanks. field and rest are compared only when ok is true.
struct FieldCase {
    const char* text;
    bool report;
    bool ok;
    const char* field;
    const char* rest;
    FieldError error;
};

// report decides what happens when the text ends before the field is closed. "abc" fails with
// MissingTab when it is true, but gives the field "abc" without an error when it is false; an open
// quote behaves alike.
TEST(ScriptFieldsTest, QuotedUnquotedAndTheEndOfTheText) {
    const FieldCase cases[] = {
        {"\"a b\" c", true, true, "a b", "c", FieldError::None},
        {"\"a b\"", true, true, "a b", "", FieldError::None},
        {"\"\xE6\x97\xA5 x\"\t rest", true, true, "\xE6\x97\xA5 x", "rest", FieldError::None},
        {"\"a b", true, false, "", "", FieldError::MissingQuote},
        {"\"a b", false, true, "a b", "", FieldError::None},
        {"abc", true, false, "", "", FieldError::MissingTab},
        {"abc", false, true, "abc", "", FieldError::None},
        {"abc ", true, true, "abc", "", FieldError::None},  // a trailing blank ends the field
        {"abc\tdef ghi", true, true, "abc", "def ghi", FieldError::None},
        {"", true, false, "", "", FieldError::MissingTab},
        {"", false, true, "", "", FieldError::None},
        {"\"\" x", true, true, "", "x", FieldError::None},
    };
    for (const FieldCase& c : cases) {
        ScriptFields fields(c.text);
        std::string field;
        EXPECT_EQ(fields.next(field, c.report), c.ok) << c.text;
        EXPECT_EQ(fields.error(), c.error) << c.text;
        if (c.ok) {
            EXPECT_EQ(field, c.field) << c.text;
            EXPECT_EQ(fields.rest(), c.rest) << c.text;
        }
    }
}

// takeOperator moves on only if it finds an operator and otherwise gives 0, so "b" is the next
// field in both texts.
TEST(ScriptFieldsTest, AnOperatorIsTakenOnlyWhenTheFieldIsOne) {
    ScriptFields withOperator("\"a\" <= \"b\" - Goto x");
    std::string field;
    ASSERT_TRUE(withOperator.next(field, true));
    EXPECT_EQ(withOperator.takeOperator(), kOperatorLessEqual);
    ASSERT_TRUE(withOperator.next(field, true));
    EXPECT_EQ(field, "b");

    ScriptFields without("\"a\" \"b\" - Goto x");
    ASSERT_TRUE(without.next(field, true));
    EXPECT_EQ(without.takeOperator(), 0);
    ASSERT_TRUE(without.next(field, true));
    EXPECT_EQ(field, "b");
}

TEST(MacroTableTest, RedefinesInPlaceAndRefusesTheFiftyFirstName) {
    SetupMacroTable table;
    ASSERT_TRUE(table.define("$A", "1"));
    ASSERT_TRUE(table.define("$B", "2"));
    ASSERT_TRUE(table.define("$A", "3"));
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.substitute("$A$B"), "32");
    // $A and $B already hold two places, so 2 to 49 adds 48 names and fills the table at 50.
    for (int i = 2; i < 50; ++i) ASSERT_TRUE(table.define("N" + std::to_string(i), "")) << i;
    EXPECT_EQ(table.size(), 50u);
    EXPECT_FALSE(table.define("N51", "x"));
    EXPECT_TRUE(table.define("$A", "redefining still works when full"));
}

TEST(MacroTableTest, SubstitutesInOnePassInTableOrder) {
    SetupMacroTable table;
    // The value holds the second name on purpose: scanning it again would give "/opt/second/f"
    // below.
    table.define("$$SETUPDIR$$", "/opt/$$SETUPDIR2$$");
    table.define("$$SETUPDIR2$$", "second");
    table.define("AB", "x");
    table.define("A", "y");
    // An empty name would match at every position, so it must have no effect on any result.
    table.define("", "never");
    // A value is not scanned again; the first name in table order wins at a position.
    EXPECT_EQ(table.substitute("$$SETUPDIR$$/f"), "/opt/$$SETUPDIR2$$/f");
    EXPECT_EQ(table.substitute("$$SETUPDIR2$$"), "second");
    // AB stands before A in the table and gives x, the next A gives y, "-" is kept and the last A
    // gives y.
    EXPECT_EQ(table.substitute("ABA-A"), "xy-y");
    EXPECT_EQ(table.substitute(""), "");
    // Values and names are never cut, however long.
    const std::string longValue(1000, 'v');
    table.define("LONG", longValue);
    EXPECT_EQ(table.substitute("LONG"), longValue);
}

}  // namespace
