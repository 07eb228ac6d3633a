// The text-copy filter: exact output bytes for each language, its two syntax errors, and the file
// form that never leaves a half-written target.
#include "setup/text_filter.h"

#include "test_files.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace setup;
namespace fs = std::filesystem;

// The filter is tested in two layers: filterText on strings in memory, then SetupTextFilter on
// real files in the fixture's home folder. A FilterCase pairs one input with the exact bytes
// expected for each language. The fixture writes sources, reads targets back in binary and
// collects the reported messages. The steps of the file test build on each other, since the target
// that failed copies must leave alone is the one a good copy then replaces.
struct FilterCase {
    const char* name;
    std::string input;
    std::string japanese;  // output with language 1
    std::string english;   // output with language 0
};

const std::string kJa = "\xE6\x97\xA5\xE6\x9C\xAC";  // two Japanese characters

TEST(TextFilterTest, RewritesCommentsByLanguageAndEndsLinesWithCrLf) {
    // With two split points, "a$#b$#c" gives Japanese "a$#b" and English "c". An empty Japanese
    // half removes the comment, and its line too when nothing but blanks is left. The literal
    // after \x1A is split in two because "b" is a hex digit and would otherwise join the escape.
    const FilterCase cases[] = {
        {"split comment", "/* " + kJa + " $# English */\n", "/* " + kJa + " */\r\n",
         "/* English */\r\n"},
        {"English-only comment alone on its line", "  /*$# only English */\nx\n", "x\r\n",
         "  /* only English */\r\nx\r\n"},
        {"English text kept by both", "/* plain */\n", "/* plain */\r\n", "/* plain */\r\n"},
        {"Japanese comment dropped for English", "/* " + kJa + " */\nx\n", "/* " + kJa + " */\r\nx\r\n",
         "x\r\n"},
        {"dropped comment keeps the code of its line", "int a; /* " + kJa + " */\n",
         "int a; /* " + kJa + " */\r\n", "int a; \r\n"},
        {"marker outside comments copied", "a $# b $$ c */\n", "a $# b $$ c */\r\n",
         "a $# b $$ c */\r\n"},
        {"LF becomes CR LF", "x\ny\n", "x\r\ny\r\n", "x\r\ny\r\n"},
        {"CR LF stays CR LF", "x\r\ny\r\n", "x\r\ny\r\n", "x\r\ny\r\n"},
        {"line ends inside a kept comment stay LF", "/* a\nb */\n", "/* a\nb */\r\n",
         "/* a\nb */\r\n"},
        {"dropped comment over two lines goes with its lines", "/* " + kJa + "\nmore */\nx\n",
         "/* " + kJa + "\nmore */\r\nx\r\n", "x\r\n"},
        {"raw passage", "/*$$#define X 1*/\n", "$$#define X 1\r\n", "$$#define X 1\r\n"},
        {"last split point counts", "/*a$#b$#c*/\n", "/*a$#b*/\r\n", "/*c*/\r\n"},
        {"end-of-text byte ends the input", "a\n\x1A" "b\n", "a\r\n", "a\r\n"},
        {"last line without its end", "abc", "abc", "abc"},
        {"empty input", "", "", ""},
        {"macros substituted", "dir=$$SETUPDIR$$\n", "dir=/opt/app\r\n", "dir=/opt/app\r\n"},
    };
    SetupMacroTable macros;
    // The name is defined with both its $$ pairs. The row with a lone "$$" runs against the same
    // table and must come out unchanged.
    macros.define("$$SETUPDIR$$", "/opt/app");
    for (const FilterCase& c : cases) {
        for (int language : {kLanguageJapanese, kLanguageEnglish}) {
            std::string output, error;
            // A nonzero result ends the test here, as the output would then mean nothing.
            ASSERT_EQ(filterText(c.input, "src.h", language, macros, output, error), 0) << c.name;
            EXPECT_EQ(output, language == kLanguageJapanese ? c.japanese : c.english)
                << c.name << " language " << language;
        }
    }
}

TEST(TextFilterTest, UnclosedAndOverlongCommentsAreSyntaxErrors) {
    const SetupMacroTable macros;
    struct Case {
        std::string input;
        int result;
        std::string error;
    };
    const Case cases[] = {
        {"a\n/* never closed\nb\n", 1, "src.h:(3) /* */ Syntax Error"},
        {"/*" + std::string(kMaxCommentBytes + 1, 'a') + "*/\n", 1, "src.h:(1) /* */ Syntax Error"},
        {"/*" + std::string(kMaxCommentBytes, 'a') + "*/\n", 0, ""},
    };
    for (const Case& c : cases) {
        std::string output, error;
        EXPECT_EQ(filterText(c.input, "src.h", kLanguageJapanese, macros, output, error), c.result);
        // Also checks that the accepted comment leaves the error text empty.
        EXPECT_EQ(error, c.error);
    }
}

class TextFilterFileTest : public testing_support::SystemHomeTest {
protected:
    fs::path write(const std::string& name, const std::string& text) {
        return setup_test::writeFile(home() / name, text);
    }
    static std::string read(const fs::path& path) { return setup_test::readFile(path); }
    int copy(const fs::path& source, const fs::path& target) {
        return SetupTextFilter(source.string(), target.string(), kLanguageEnglish, m_macros,
                               [this](const std::string& text) { messages.push_back(text); });
    }
    SetupMacroTable m_macros;
    // Grows over all copies of a test, so later checks look at the last entry.
    std::vector<std::string> messages;
};

TEST_F(TextFilterFileTest, AFailedCopyLeavesTheOldTargetWholeAndNothingBeside) {
    const fs::path target = write("target.h", "old contents\r\n");
    // Set before any copy, so that the check after the good copy shows the replaced file keeps the
    // old one's permissions.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path broken = write("broken.h", "x\n/* unclosed\n");
    EXPECT_EQ(copy(broken, target), 1);
    EXPECT_EQ(read(target), "old contents\r\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], broken.string() + ":(2) /* */ Syntax Error");

    EXPECT_EQ(copy(home() / "missing.h", target), 1);
    EXPECT_EQ(messages.back(), "Can't open " + (home() / "missing.h").string() + " file");
    EXPECT_EQ(read(target), "old contents\r\n");

    EXPECT_EQ(copy(write("good.h", "new\n"), target), 0);
    EXPECT_EQ(read(target), "new\r\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // The source exists here, so the failure can only come from the target's folder.
    EXPECT_EQ(copy(write("good2.h", "x\n"), home() / "no-such-folder" / "t.h"), 1);
    EXPECT_EQ(messages.back(), "Can't Create " + (home() / "no-such-folder" / "t.h").string() + " file");

    // Only the files the test made: no temporary file was left beside the target.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home())) names.push_back(entry.path().filename());
    // Directory iteration has no set order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"broken.h", "good.h", "good2.h", "target.h"}));
}

}  // namespace
