// Access levels: the codes of the four levels and the logon mode, stored only in protected form,
// compared at logon, and set all or nothing.
#include "tolapi/access_level.h"

#include "tolapi/environment.h"

#include "platform/registry.h"
#include "platform/system_home.h"
#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using platform::DWORD;
using namespace tolapi;

// Drives the access codes through CWP and checks the result both through its own getters and in
// the raw registry values beneath them. SetCodeRegistry writes a mode and four codes,
// GetCodeRegistry opens one code by its level, and CompareCodeRegistry turns typed text into a
// level, with 0 for no match. The stored codes can be opened only with the key file in the test's
// home, so tests that remove that file or race to make it decide whether older values stay
// readable. Reading can itself create missing values, so checks for absence have to come before
// the first read.
const std::string kEnvKey = "Software\\VANTARO\\Corvane_Net\\Environment";
const char* const kCodeValues[] = {"AppLogTheme1", "AppLogTheme2", "AppLogTheme3", "AppLogTheme4"};

// Reads the raw value without going through CWP. A missing value gives nullopt and an empty one
// gives "", a difference GetCodeRegistry does not show.
std::optional<std::string> storedText(const char* name) {
    return platform::regReadString(platform::HKEY_CURRENT_USER, kEnvKey, name);
}

class AccessLevelTest : public testing_support::SystemHomeTest {
protected:
    // The environment is made in the test's home: made with the fixture, it would read and write
    // the user's own settings.
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_environment.emplace();
    }
    // The write failure is armed through a static call, so it belongs to no object and could reach
    // the next test unless it is disarmed here. The environment goes before the base class takes
    // down the home it was made in, the reverse of SetUp.
    void TearDown() override {
        CWP::failWriteForTest(0);
        m_environment.reset();
        SystemHomeTest::TearDown();
    }
    CEnvironment* env() { return &*m_environment; }

private:
    // Optional so that construction waits for SetUp. env() dereferences it unchecked and is valid
    // only between SetUp and TearDown.
    std::optional<CEnvironment> m_environment;
};

TEST_F(AccessLevelTest, FreshSystemCreatesProtectedEmptyCodes) {
    CWP wp(env());
    EXPECT_FALSE(storedText("AppLogTheme2").has_value());
    EXPECT_EQ(wp.GetCodeRegistry(AccessLevelReadWrite), "");
    const std::optional<std::string> stored = storedText("AppLogTheme2");
    ASSERT_TRUE(stored.has_value()) << "the missing value is created";
    EXPECT_FALSE(stored->empty()) << "the empty code is stored in protected form too";

    EXPECT_EQ(wp.GetCodeRegistryMode(), 0u);
    EXPECT_TRUE(
        platform::regReadDword(platform::HKEY_CURRENT_USER, kEnvKey, "AppLogDef").has_value());
    EXPECT_EQ(wp.GetCodeRegistryMode(), 0u) << "the created value reads back as 0";
    // The levels are 15, 7, 3 and 1. A number between them, such as 2, gives an empty text and is
    // not rounded to a neighbour.
    EXPECT_EQ(wp.GetCodeRegistry(2), "") << "not a level";
}

TEST_F(AccessLevelTest, EmptyTextLogsOnAsAdministratorOnlyWhileNoCodeIsSet) {
    CWP wp(env());
    EXPECT_EQ(wp.CompareCodeRegistry(""), 15u);
    EXPECT_EQ(wp.CompareCodeRegistry(nullptr), 15u);
    EXPECT_EQ(wp.CompareCodeRegistry("anything"), 0u);
    ASSERT_EQ(wp.SetCodeRegistry("", "", "", "", 0), 1);
    EXPECT_EQ(wp.CompareCodeRegistry(""), 15u) << "all codes empty is still no code set";
}

TEST_F(AccessLevelTest, ComparesExactlyAndOnlySetCodes) {
    CWP wp(env());
    // The codes are passed from the highest level down: 15, 7, 3, 1, then the mode. Here "Viewer7"
    // belongs to level 3, while levels 7 and 1 stay empty.
    ASSERT_EQ(wp.SetCodeRegistry("Chief#1", "", "Viewer7", "", 1), 1);
    const struct {
        const char* typed;
        DWORD level;
    } cases[] = {
        {"Viewer7", 3},
        {"VIEWER7", 0},
        {"viewer7", 0},
        {"Chief#1", 15},
        {"Chief#", 0},
        {"Chief#1 ", 0},
        {"Viewer", 0},
        // Regression: once any code is set, an empty stored code matches nothing.
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wp.CompareCodeRegistry(c.typed), c.level) << "'" << c.typed << "'";
}

TEST_F(AccessLevelTest, SharedCodeGivesTheHigherLevel) {
    CWP wp(env());
    // "same" is set for levels 7 and 1, and the comparison must answer 7, not 1.
    ASSERT_EQ(wp.SetCodeRegistry("", "same", "other", "same", 0), 1);
    EXPECT_EQ(wp.CompareCodeRegistry("same"), 7u);
    EXPECT_EQ(wp.CompareCodeRegistry("other"), 3u);
}

TEST_F(AccessLevelTest, RestoresCodesAndModeExactlyInAnotherObject) {
    const std::string japanese =
        "\xE3\x83\x91\xE3\x82\xB9\xE3\x83\xAF\xE3\x83\xBC\xE3\x83\x89";  // 5 kana
    {
        CWP wp(env());
        ASSERT_EQ(wp.SetCodeRegistry("ABCDEFGHIJKL", japanese.c_str(), "a b", "z", 1), 1);
    }
    // A second environment and a second CWP hold nothing from the first pair, so the values below
    // can come only from what was stored.
    CEnvironment otherEnv;
    CWP wp(&otherEnv);
    EXPECT_EQ(wp.GetCodeRegistry(15), "ABCDEFGHIJKL");
    EXPECT_EQ(wp.GetCodeRegistry(7), japanese);
    EXPECT_EQ(wp.GetCodeRegistry(3), "a b");
    EXPECT_EQ(wp.GetCodeRegistry(1), "z");
    EXPECT_EQ(wp.GetCodeRegistryMode(), 1u);
    EXPECT_EQ(wp.CompareCodeRegistry(japanese.c_str()), 7u);
}

TEST_F(AccessLevelTest, StoredValuesNeverShowTheCode) {
    CWP wp(env());
    // Long enough that a chance match inside the base64 text is out of the question.
    const char* codes[] = {"Secret15", "Secret7", "abcdef", "Zq9xY2w8"};
    ASSERT_EQ(wp.SetCodeRegistry(codes[0], codes[1], codes[2], codes[3], 0), 1);
    std::string first[4];
    for (int i = 0; i < 4; ++i) {
        const std::optional<std::string> stored = storedText(kCodeValues[i]);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->find(codes[i]), std::string::npos) << *stored;
        first[i] = *stored;
    }
    // The pair is "abcdef" and "Zq9xY2w8", 6 and 8 characters long. Equal stored sizes mean the
    // length of a short code cannot be read off its value.
    EXPECT_EQ(first[2].size(), first[3].size())
        << "codes of different lengths in one block look alike";
    // The same codes stored again look different (a fresh nonce per value).
    ASSERT_EQ(wp.SetCodeRegistry(codes[0], codes[1], codes[2], codes[3], 0), 1);
    for (int i = 0; i < 4; ++i) EXPECT_NE(*storedText(kCodeValues[i]), first[i]);
}

TEST_F(AccessLevelTest, KeyFileIsPrivate) {
    CWP wp(env());
    ASSERT_EQ(wp.SetCodeRegistry("k", "", "", "", 0), 1);
    struct stat st {};
    ASSERT_EQ(::stat((home() / "keys" / "access-codes.key").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode, leaving the permissions: the owner alone may
    // read and write the key, and enter its folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(::stat((home() / "keys").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Regression: a write that fails half-way used to leave old and new codes mixed.
TEST_F(AccessLevelTest, FailedSetLeavesEveryOldValue) {
    // A set makes five writes: the mode, then levels 15, 7, 3 and 1. Each round fails another of
    // them, so the rollback is tried with nothing written yet, with four values written, and with
    // each step between.
    for (int failingWrite = 1; failingWrite <= 5; ++failingWrite) {
        CWP wp(env());
        // Puts the old values back for this round. It has to succeed although the last round armed
        // a failure, so an armed failure is used up by the set it hits. Old mode 1 and new mode 0
        // differ, so a mode left behind would show.
        ASSERT_EQ(wp.SetCodeRegistry("old15", "old7", "old3", "old1", 1), 1);
        CWP::failWriteForTest(failingWrite);
        EXPECT_EQ(wp.SetCodeRegistry("new15", "new7", "new3", "new1", 0), 0) << failingWrite;
        EXPECT_EQ(wp.GetCodeRegistry(15), "old15") << failingWrite;
        EXPECT_EQ(wp.GetCodeRegistry(7), "old7") << failingWrite;
        EXPECT_EQ(wp.GetCodeRegistry(3), "old3") << failingWrite;
        EXPECT_EQ(wp.GetCodeRegistry(1), "old1") << failingWrite;
        EXPECT_EQ(wp.GetCodeRegistryMode(), 1u) << failingWrite;
        EXPECT_EQ(wp.CompareCodeRegistry("new15"), 0u) << failingWrite;
    }
}

TEST_F(AccessLevelTest, FailedFirstSetRemovesTheValuesItWrote) {
    CWP wp(env());
    CWP::failWriteForTest(4);  // mode, level 15 and level 7 written, level 3 fails
    EXPECT_EQ(wp.SetCodeRegistry("a", "b", "c", "d", 1), 0);
    for (const char* name : kCodeValues) EXPECT_FALSE(storedText(name).has_value()) << name;
    EXPECT_FALSE(
        platform::regReadDword(platform::HKEY_CURRENT_USER, kEnvKey, "AppLogDef").has_value());
    // Comes after the absence checks because a read may create the values again. Level 15 for an
    // empty text shows that the system is back to having no code set.
    EXPECT_EQ(wp.CompareCodeRegistry(""), 15u);
}

TEST_F(AccessLevelTest, UnreadableStoredCodeMatchesNothing) {
    CWP wp(env());
    const std::string stored[] = {"", "plain-text", "AAAA", std::string(5000, 'A')};
    for (const std::string& value : stored) {
        // Each round starts from four readable empty codes, so the value written next is the only
        // damaged one. If damage counted as an empty code, the empty text would log on with level
        // 15.
        ASSERT_EQ(wp.SetCodeRegistry("", "", "", "", 0), 1);
        ASSERT_EQ(
            platform::regWriteString(platform::HKEY_CURRENT_USER, kEnvKey, "AppLogTheme1", value),
            0);
        // An unreadable code and an empty one both read as "", so only the comparison below tells
        // them apart.
        EXPECT_EQ(wp.GetCodeRegistry(15), "") << value.substr(0, 20);
        EXPECT_EQ(wp.CompareCodeRegistry(""), 0u) << "a damaged code never opens the door";
        EXPECT_EQ(wp.CompareCodeRegistry(value.c_str()), 0u);
    }
}

TEST_F(AccessLevelTest, CodesSealedUnderAnotherKeyAreUnreadable) {
    CWP wp(env());
    ASSERT_EQ(wp.SetCodeRegistry("", "", "", "", 0), 1);
    std::filesystem::remove(home() / "keys" / "access-codes.key");  // a new key is made on next use
    EXPECT_EQ(wp.GetCodeRegistry(15), "");
    EXPECT_EQ(wp.CompareCodeRegistry(""), 0u);
    // The set seals all four codes again under the new key, so no value of the old key is left to
    // block the logon.
    ASSERT_EQ(wp.SetCodeRegistry("fresh", "", "", "", 0), 1) << "setting the codes again recovers";
    EXPECT_EQ(wp.CompareCodeRegistry("fresh"), 15u);
}

// Reads a code (making the key on first use) and prints the key file it ended up with.
CORVANE_TEST_CHILD(access_key_user) {
    CEnvironment env;
    CWP wp(&env);
    if (wp.CompareCodeRegistry("") != 15) return 1;
    std::ifstream in(platform::systemHome() / "keys" / "access-codes.key", std::ios::binary);
    const std::string key((std::istreambuf_iterator<char>(in)), {});
    // Two hex digits for each byte: the 32-byte key becomes the 64 characters that the parent cuts
    // from the output.
    for (unsigned char c : key) std::printf("%02x", c);
    std::printf("\n");
    return 0;
}

TEST_F(AccessLevelTest, ProcessesMakingTheKeyAtOnceAgreeOnOne) {
    std::vector<testing_support::ChildProcess> children;
    // All eight are started before any is waited for, so that their first uses of the key can
    // overlap.
    for (int i = 0; i < 8; ++i)
        children.push_back(testing_support::ChildProcess::start("access_key_user"));
    std::string first;
    for (auto& child : children) {
        ASSERT_EQ(child.wait(std::chrono::seconds(60)), 0) << child.output();
        const std::string key = child.output().substr(0, 64);
        EXPECT_EQ(key.size(), 64u) << child.output();
        if (first.empty()) first = key;
        EXPECT_EQ(key, first);
    }
    // The parent opens the values with the key file that is left. A value sealed with some other
    // key would be unreadable and turn the expected 15 into 0.
    CWP wp(env());
    EXPECT_EQ(wp.CompareCodeRegistry(""), 15u) << "every value sealed by the children opens";
    EXPECT_EQ(wp.GetCodeRegistryMode(), 0u);
}

TEST(AccessLevelRightsTest, LevelsGrantTheirRights) {
    // Reading starts at level 3, writing at 7 and administration at 15. Level 1 is a real level
    // with a name but grants none of the three, while 0 has no name either.
    const struct {
        DWORD level;
        bool read, write, admin;
        platform::UINT nameId;
    } cases[] = {{15, true, true, true, 7000},
                 {7, true, true, false, 7001},
                 {3, true, false, false, 7002},
                 {1, false, false, false, 7003},
                 {0, false, false, false, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(hasAccessRight(c.level, kAccessRightRead), c.read) << c.level;
        EXPECT_EQ(hasAccessRight(c.level, kAccessRightWrite), c.write) << c.level;
        EXPECT_EQ(hasAccessRight(c.level, kAccessRightAdministrator), c.admin) << c.level;
        EXPECT_EQ(accessLevelNameId(c.level), c.nameId) << c.level;
    }
}

}  // namespace
