// The string table and LoadErrorMessage.
#include "tolapi/error_texts.h"

#include "tolapi/mbcs.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cstdlib>
#include <regex>
#include <set>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::Language;

// Selects a language for one test and puts the old choice back.
class ScopedLanguage {
public:
    // The old value is copied into a string before setenv, because the pointer getenv returned may
    // no longer be valid once the variable changes.
    explicit ScopedLanguage(const char* language) {
        const char* old = std::getenv("CORVANE_LANGUAGE");
        m_had = old != nullptr;
        if (m_had) m_old = old;
        setenv("CORVANE_LANGUAGE", language, 1);
    }
    ~ScopedLanguage() {
        // A variable that was not set is removed, not set to an empty text: the two are different
        // states for whoever reads it next.
        if (m_had) setenv("CORVANE_LANGUAGE", m_old.c_str(), 1);
        else unsetenv("CORVANE_LANGUAGE");
    }

private:
    bool m_had = false;
    std::string m_old;
};

// Lists the printf conversions of a text in order, each with flags, width, precision and length.
// "[Code: %x:%04x]" gives "%x" and "%04x". "%%" is listed as well, so a percent sign lost in one
// language also shows as a difference.
std::vector<std::string> conversions(const char* text) {
    static const std::regex conversion("%[-+ #0]*[0-9]*(\\.[0-9]+)?(hh|h|ll|l)?[diouxXcsfeEgG%]");
    std::vector<std::string> found;
    // The regex iterators point into this string, so it has to be a named object that outlives the
    // loop.
    std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), conversion); it != std::sregex_iterator(); ++it) {
        found.push_back(it->str());
    }
    return found;
}

TEST(StringCatalogueTest, EveryIdHasBothTextsWithTheSameConversions) {
    const platform::StringTable& table = tolapi::tolapiStrings();
    // Pins the number of texts: adding or removing an entry means changing this number too.
    EXPECT_EQ(table.size(), 236u);
    std::set<uint32_t> ids;
    for (const platform::StringEntry& e : table) {
        // insert reports false in .second when the id is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(ids.insert(e.id).second) << "id " << e.id << " twice";
        EXPECT_TRUE((e.id >= 7000 && e.id <= 7005) || (e.id >= 9300 && e.id <= 9880)) << e.id;
        // ASSERT and not EXPECT, because the checks below read through both pointers.
        ASSERT_NE(e.english, nullptr) << e.id;
        ASSERT_NE(e.japanese, nullptr) << e.id;
        EXPECT_STRNE(e.english, "") << e.id;
        EXPECT_STRNE(e.japanese, "") << e.id;
        EXPECT_STRNE(e.english, e.japanese) << e.id << " is not translated";
        // A translation must take the same arguments in the same order, or formatting it reads
        // what was never passed.
        EXPECT_EQ(conversions(e.english), conversions(e.japanese)) << e.id;
        // Valid UTF-8: every byte belongs to a whole character.
        for (const char* p = e.japanese; *p != '\0'; p += tolapi::MbsCharLength(p)) {
            // The loop steps by whole characters, so p should always stand on a first byte. A byte
            // of 0x80 or more whose length is only 1 is a stray or broken one.
            ASSERT_TRUE(static_cast<unsigned char>(*p) < 0x80 || tolapi::MbsCharLength(p) > 1) << e.id;
        }
    }
    EXPECT_STREQ(table.find(9362, Language::English),
                 "'%s' contains illegal data.\nEnter this data as follows \"xxx.xxx.xxx.xxx\".\n(xxx is from 0 to 255)");
    EXPECT_STREQ(table.find(7000, Language::English), "Administrator Mode");
    EXPECT_STREQ(table.find(9880, Language::English), "The provided data is out of range.");
}

// found is what both overloads report: 1 when the code has a text of its own, 0 when the general
// "System Error Code" line is used.
struct MessageCase {
    tolapi::SystemErrorCode code;
    std::string english;
    int found;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << "code 0x" << std::hex << c.code; }

class LoadErrorMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(LoadErrorMessageTest, GivesTheTextOfTheCode) {
    // Pinned, or the language setting of the machine running the tests would decide the result.
    ScopedLanguage english("en");
    const MessageCase& c = GetParam();
    // -1 is neither of the expected values, so the check shows that the call really writes it.
    int found = -1;
    EXPECT_EQ(tolapi::LoadErrorMessage(c.code, &found), c.english);
    EXPECT_EQ(found, c.found);
    char out[512];
    EXPECT_EQ(tolapi::LoadErrorMessage(c.code, out, sizeof out), c.found);
    EXPECT_EQ(std::string(out), c.english);
}

// In 0x01120034 the top byte picks the PLC write text, 0x12 is printed as "12" and the low word as
// four digits, "0034". With top byte 2, number 1 has its own sentence while 7 is printed inside a
// general one. Codes without a text are shown in hex: 9999 is 270f.
INSTANTIATE_TEST_SUITE_P(
    Codes, LoadErrorMessageTest,
    ::testing::Values(
        MessageCase{0x01120034, "Communication Error with PLC during write [Code: 12:0034]", 1},
        MessageCase{0x01FFFFFF, "Communication Error with PLC during write [Code: ff:ffff]", 1},
        MessageCase{0x02000001, "This type SRAM data is not in this node(KX).", 1},
        MessageCase{0x02000007, "SRAM Data is illegal type.[Code: 7]", 1},
        MessageCase{9461, "Input value error. Please enter correct value. (9461)", 1},
        MessageCase{9300, "This is not the Network Project File. (9300)", 1},
        MessageCase{9999, "System Error Code = 270fh ", 0},
        MessageCase{9372, "System Error Code = 249ch ", 0},  // inside the range, no text
        MessageCase{7000, "System Error Code = 1b58h ", 0},  // a text, but not an error code
        MessageCase{0, "System Error Code = 0h ", 0},
        MessageCase{0xFFFFFFFF, "System Error Code = ffffffffh ", 0}));

TEST(LoadErrorMessageTest, UsesTheUsersLanguage) {
    ScopedLanguage japanese("ja");
    EXPECT_EQ(tolapi::LoadErrorMessage(9461), "入力値エラーです。正しい値を入力してください。 (9461)");
    EXPECT_EQ(tolapi::LoadErrorMessage(0x01120034), "書き込み中に PLC との通信エラーが発生しました [コード: 12:0034]");
}

TEST(LoadErrorMessageTest, CutsToTheBufferWithoutSplittingACharacter) {
    ScopedLanguage japanese("ja");
    // "入力値" is three 3-byte characters: 8 bytes of room hold two of them.
    char out[12];
    std::memset(out, 'X', sizeof out);
    // Eight bytes are left beside the terminator. Two characters take six; the third would need
    // nine, so the cut falls at six. The result is still 1: it tells whether a text was found, not
    // whether it fitted.
    EXPECT_EQ(tolapi::LoadErrorMessage(9461, out, 9), 1);
    EXPECT_STREQ(out, "入力");
    // The first byte behind the size that was passed; it must keep its fill value.
    EXPECT_EQ(out[9], 'X');
    char one[1] = {'X'};
    // Room for the terminator alone gives an empty string.
    tolapi::LoadErrorMessage(9461, one, 1);
    EXPECT_EQ(one[0], '\0');
    // A null buffer of size 0 is accepted, and the result still tells whether the code has a text.
    EXPECT_EQ(tolapi::LoadErrorMessage(9999, nullptr, 0), 0);
}

}  // namespace
