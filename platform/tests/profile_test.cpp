// Private-profile files: Windows read, write and delete semantics, comments and order kept,
// awkward text, and writers in several processes at once.
#include "platform/profile.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace platform;
using namespace std::chrono_literals;

// Gives the bytes as they are, so tests can compare line ends and a byte-order mark exactly. A
// missing file reads as empty text.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces any earlier content and makes the parent folders first, because opening a stream
// doesn't. The stream closes within the statement, so the text is in the file before the next call
// reads it.
void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

class ProfileTest : public testing_support::SystemHomeTest {
protected:
    // Just forms the path. A test that needs the file writes it first, and one test relies on it
    // not being there.
    std::filesystem::path file() const { return home() / "install" / "TolDB.INI"; }
};

TEST_F(ProfileTest, ReadsFollowWindowsRules) {
    // Holds one awkward line per rule: an entry before any section, blanks around name and value,
    // paired and unpaired quotes, a line without `=`, a repeated key and a repeated section that
    // differs in case.
    writeText(file(),
              "; settings\r\n"
              "orphan=before any section\r\n"
              "[Main]\r\n"
              "  Name = Line 1  \r\n"
              "Quoted=\"  spaced  \"\r\n"
              "Single='x'\r\n"
              "Half=\"x\r\n"
              "Empty=\r\n"
              "NoEquals\r\n"
              "name=second spelling\r\n"
              "[main]\r\n"
              "Later=hidden by the first section\r\n");
    // "dflt" is the fallback passed to the reads, so expecting it means "not found". That covers
    // the line without `=`, the entry above the first header, and `Later`, which stands in the
    // second copy of the section. An unpaired quote is kept as text.
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Main", "Name", "Line 1"},
        {"MAIN", "name", "Line 1"},            // names ignore case; the first entry wins
        {" Main ", " Name ", "Line 1"},        // names are trimmed
        {"Main", "Quoted", "  spaced  "},      // one pair of quotes comes off
        {"Main", "Single", "x"},
        {"Main", "Half", "\"x"},
        {"Main", "Empty", ""},                 // present but empty is not the default
        {"Main", "NoEquals", "dflt"},
        {"Main", "Later", "dflt"},
        {"Main", "Missing", "dflt"},
        {"Other", "Name", "dflt"},
        {"", "orphan", "dflt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "dflt", file()), c.expected) << c.section << "/" << c.key;
    }
    EXPECT_EQ(GetPrivateProfileString("Main", "Name", "dflt", home() / "none.ini"), "dflt");
}

TEST_F(ProfileTest, IntegersParseTheLeadingNumber) {
    writeText(file(),
              "[N]\nplain=1000\nspaced=  42  \nsuffix=12ab\nwords=abc\nnegative=-5\nplus=+7\nhex=0x1F\n"
              "octal=0o17\nbinary=0b101\nempty=\nquoted=\"33\"\nhuge=4294967297\n");
    // An empty value gives the default 77, but text without a leading number gives 0. Prefixes
    // choose the base: 0x1F is 31, 0o17 is 15 and 0b101 is 5. Results wrap to 32 bits, so
    // 4294967297, which is 2^32 + 1, becomes 1 and -5 becomes 4294967291.
    struct Case {
        const char* key;
        UINT expected;
    } cases[] = {
        {"plain", 1000}, {"spaced", 42}, {"suffix", 12}, {"words", 0}, {"negative", static_cast<UINT>(-5)},
        {"plus", 7},     {"hex", 31},    {"octal", 15},  {"binary", 5}, {"empty", 77},
        {"quoted", 33},  {"huge", 1},    {"missing", 77},
    };
    for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileInt("N", c.key, 77, file()), c.expected) << c.key;
    // A negative default goes through the same conversion to unsigned.
    EXPECT_EQ(GetPrivateProfileInt("N", "missing", -1, file()), 0xFFFFFFFFu);
}

TEST_F(ProfileTest, FirstWriteMakesTheFileAndItsFolder) {
    auto deep = home() / "a" / "b" / "new.ini";
    ASSERT_EQ(WritePrivateProfileString("Main", "Key", "Value", deep), TRUE_VALUE);
    // In a new file the section starts on the first line; the blank line before an added section
    // appears just when there is text above it.
    EXPECT_EQ(readText(deep), "[Main]\nKey=Value\n");
    EXPECT_EQ(GetPrivateProfileString("main", "KEY", "", deep), "Value");
    // Deleting from a missing file succeeds and makes nothing.
    auto absent = home() / "absent.ini";
    // A null key asks for the whole section to go, a null value for one key.
    EXPECT_EQ(WritePrivateProfileString("Main", nullptr, nullptr, absent), TRUE_VALUE);
    EXPECT_EQ(WritePrivateProfileString("Main", "Key", nullptr, absent), TRUE_VALUE);
    EXPECT_FALSE(std::filesystem::exists(absent));
}

TEST_F(ProfileTest, WritesKeepCommentsBlankLinesAndOrder) {
    // The blanks around the first `=` matter: they show whether a line was rewritten (`a=10`) or
    // left alone (`a = 1`).
    const std::string original =
        "; head comment\n"
        "\n"
        "[First]\n"
        "# about a\n"
        "a = 1\n"
        "b=2\n"
        "\n"
        "; about Second\n"
        "[Second]\n"
        "c=3\n";
    // A new key lands after `b=2` and before the blank line, so "; about Second" stays next to its
    // header. Deleting First takes that comment along, because a section runs to the next header,
    // whereas the head comment above it survives. With a null key the value plays no part, as the
    // "ignored" row shows.
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    } cases[] = {
        {"replace keeps the key's spelling and place", "first", "A", "10",
         "; head comment\n\n[First]\n# about a\na=10\nb=2\n\n; about Second\n[Second]\nc=3\n"},
        {"equal value leaves the line alone", "First", "a", "1", original},
        {"new key goes after the section's last entry", "First", "New", "x",
         "; head comment\n\n[First]\n# about a\na = 1\nb=2\nNew=x\n\n; about Second\n[Second]\nc=3\n"},
        {"new section goes at the end after a blank line", "Third", "d", "4", original + "\n[Third]\nd=4\n"},
        {"null value deletes the key", "FIRST", "B", nullptr,
         "; head comment\n\n[First]\n# about a\na = 1\n\n; about Second\n[Second]\nc=3\n"},
        {"null key deletes the section and its lines", "first", nullptr, nullptr,
         "; head comment\n\n[Second]\nc=3\n"},
        {"deleting a missing key changes nothing", "First", "zz", nullptr, original},
        {"deleting a missing section changes nothing", "None", nullptr, "ignored", original},
    };
    for (const auto& c : cases) {
        // Starting from the original text again keeps the rows independent of each other.
        writeText(file(), original);
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, file()), TRUE_VALUE) << c.what;
        EXPECT_EQ(readText(file()), c.expected) << c.what;
    }
}

TEST_F(ProfileTest, CrLfFilesAreReadAndRewrittenWithLf) {
    // The three bytes in front are the UTF-8 byte-order mark. It must not hide the [S] header from
    // the read, and it has to survive the rewrite.
    writeText(file(), "\xEF\xBB\xBF[S]\r\nk=v\r\n; note\r\n");
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", file()), "v");
    ASSERT_EQ(WritePrivateProfileString("S", "k", "w", file()), TRUE_VALUE);
    // Changing one key turns the line ends of the whole file into LF, the untouched note included.
    EXPECT_EQ(readText(file()), "\xEF\xBB\xBF[S]\nk=w\n; note\n");
}

TEST_F(ProfileTest, TextThatWouldNotReadBackIsRefused) {
    // Each row would read back as something else: a line break starts a new line, `]` closes the
    // header early, `=` ends the key early, and a leading `[`, `;` or `#` turns the entry into a
    // header or comment. A blank section name is refused even for a delete.
    struct Case {
        std::string section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "k", "two\nlines"}, {"S", "k", "cr\r"},    {"S", "k\n", "v"},     {"S\nT", "k", "v"},
        {"S]", "k", "v"},         {"", "k", "v"},        {"S", "", "v"},        {"S", "a=b", "v"},
        {"S", "[k", "v"},         {"S", ";k", "v"},      {"S", "#k", "v"},      {"  ", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, file()), FALSE_VALUE)
            << c.section << "/" << (c.key ? c.key : "(null)");
    }
    // Refusal comes before the file is touched, so none of the rows may have made it.
    EXPECT_FALSE(std::filesystem::exists(file()));
    // Unicode text is plain bytes to the file.
    ASSERT_EQ(WritePrivateProfileString("設定", "名前", "値 = ok", file()), TRUE_VALUE);
    // The value holds an `=` of its own; the first one on the line is the separator.
    EXPECT_EQ(GetPrivateProfileString("設定", "名前", "", file()), "値 = ok");
}

TEST_F(ProfileTest, ListsSectionsKeysAndWholeSections) {
    // [a] repeats [A] in another case, k1 occurs twice, and x stands before any section, so the
    // lists below have duplicates and strays to leave out.
    writeText(file(), "x=0\n[A]\nk1=v1\n; c\nK2=\"v 2\"\nk1=dup\n[b]\n[a]\nk3=v3\n[C]\nk=v\n");
    // A repeated section is listed once, in its first spelling and in file order.
    EXPECT_EQ(GetPrivateProfileSectionNames(file()), (std::vector<std::string>{"A", "b", "C"}));
    // k3 is missing because it belongs to the second copy of the section, which the reads don't
    // see either.
    EXPECT_EQ(GetPrivateProfileKeys("a", file()), (std::vector<std::string>{"k1", "K2"}));
    // An empty section and one that doesn't exist both give an empty list, so the result can't
    // tell them apart.
    EXPECT_EQ(GetPrivateProfileKeys("b", file()), std::vector<std::string>{});
    EXPECT_EQ(GetPrivateProfileKeys("none", file()), std::vector<std::string>{});
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Values come without their quotes, and the repeated k1 keeps its first value, as in a single
    // read.
    EXPECT_EQ(GetPrivateProfileSection("A", file()), (Pairs{{"k1", "v1"}, {"K2", "v 2"}}));
    EXPECT_EQ(GetPrivateProfileSectionNames(home() / "none.ini"), std::vector<std::string>{});
}

TEST_F(ProfileTest, DeletingASectionRemovesEveryCopyOfIt) {
    writeText(file(), "[A]\nk=1\n[B]\nk=2\n[a]\nk=3\n");
    // If just the first copy went, the hidden [a] would become the first match and k would read as
    // 3.
    ASSERT_EQ(WritePrivateProfileString("A", nullptr, nullptr, file()), TRUE_VALUE);
    EXPECT_EQ(readText(file()), "[B]\nk=2\n");
    EXPECT_EQ(GetPrivateProfileString("A", "k", "gone", file()), "gone");
}

TEST_F(ProfileTest, WritesThroughASymbolicLinkKeepTheLink) {
    auto real = home() / "real.ini";
    writeText(real, "[S]\nk=1\n");
    auto link = home() / "link.ini";
    std::filesystem::create_symlink(real, link);
    ASSERT_EQ(WritePrivateProfileString("S", "k", "2", link), TRUE_VALUE);
    // Replacing the file under the link's own name would leave a plain file here and the old text
    // in the real one.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readText(real), "[S]\nk=2\n");
}

// Waits for the start file, then writes its own keys into the shared profile.
CORVANE_TEST_CHILD(profileWriter) {
    const std::filesystem::path file = args.at(0);
    const std::filesystem::path start = args.at(1);
    const std::string id = args.at(2);
    printf("READY\n");
    // Output to a pipe is buffered, so without the flush the parent could wait for READY until its
    // time ran out.
    fflush(stdout);
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!std::filesystem::exists(start)) {
        if (std::chrono::steady_clock::now() > deadline) return 2;
        std::this_thread::sleep_for(1ms);  // polling for the start file, not waiting on time
    }
    // Two writes per round: one into the section shared by all writers, one into a section of its
    // own. Writer 3 in round 2 stores w3_2=3 in [Shared] and w3_2=x in [Own3]. A writer saving a
    // stale copy of the file would wipe out keys of the others.
    for (int round = 0; round < 5; ++round) {
        std::string key = "w" + id + "_" + std::to_string(round);
        if (WritePrivateProfileString("Shared", key.c_str(), id.c_str(), file) != TRUE_VALUE) return 1;
        std::string section = "Own" + id;
        if (WritePrivateProfileString(section, key.c_str(), "x", file) != TRUE_VALUE) return 1;
    }
    return 0;
}

TEST_F(ProfileTest, EightProcessesWritingAtOnceLoseNothing) {
    ASSERT_EQ(WritePrivateProfileString("Shared", "before", "kept", file()), TRUE_VALUE);
    auto start = home() / "start";
    std::vector<testing_support::ChildProcess> children;
    for (int i = 0; i < 8; ++i) {
        children.push_back(
            testing_support::ChildProcess::start("profileWriter", {file().string(), start.string(), std::to_string(i)}));
    }
    // The start file may appear only after all children are running, or the early ones could
    // finish before the others begin and nothing would overlap.
    for (auto& child : children) ASSERT_TRUE(child.waitForLine("READY", 30s)) << child.output();
    writeText(start, "go");
    for (auto& child : children) {
        // No value means there is no exit code to compare, so this has to be checked before the
        // code is read.
        auto code = child.wait(60s);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 0) << child.output();
    }
    EXPECT_EQ(GetPrivateProfileString("Shared", "before", "", file()), "kept");
    // 41 keys: "before" plus five from each of the eight writers.
    EXPECT_EQ(GetPrivateProfileKeys("Shared", file()).size(), 1u + 8 * 5);
    for (int i = 0; i < 8; ++i) {
        for (int round = 0; round < 5; ++round) {
            std::string key = "w" + std::to_string(i) + "_" + std::to_string(round);
            // The value is the writer's number, so this also catches a key that ended up with
            // another writer's text.
            EXPECT_EQ(GetPrivateProfileString("Shared", key, "", file()), std::to_string(i)) << key;
            EXPECT_EQ(GetPrivateProfileString("Own" + std::to_string(i), key, "", file()), "x") << key;
        }
    }
    // Shared and Own0 to Own7. Names are listed once even when a section is repeated, so this
    // count shows that none is missing or extra.
    EXPECT_EQ(GetPrivateProfileSectionNames(file()).size(), 9u);
}

}  // namespace
