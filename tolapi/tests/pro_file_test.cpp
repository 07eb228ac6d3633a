// CProFile in both modes: defaults written back on read, deletes, and the fixed name limits.
#include "tolapi/pro_file.h"

#include "platform/profile.h"
#include "platform/registry.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using platform::DWORD;
using tolapi::CProFile;

// Runs the same store once on the registry and once on an INI file, each fixture calling Init with
// the matching flag before a test starts. Tests write or read through the store, then look at the
// result with the platform's own registry or profile functions, so a value that was merely
// remembered by the object would not pass. SystemHomeTest supplies the home that the stored data
// live in. The last group calls Init itself to try names at and beyond the accepted lengths.
const std::string kSectionPath = "Software\\Acme\\Tool\\Times";

// Opened in binary so that line endings count too when the file is compared before and after a
// read.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ProFileRegistryTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        ASSERT_TRUE(m_store.Init("Acme", "Tool", true));
    }
    CProFile m_store;
};

TEST_F(ProFileRegistryTest, MissingNumberIsStoredWithItsDefaultAndThenKept) {
    EXPECT_EQ(m_store.GetInt("Times", "Sampling", 1000), 1000u);
    EXPECT_EQ(platform::regReadDword(platform::HKEY_CURRENT_USER, kSectionPath, "Sampling"), 1000u);
    // Another default is passed on purpose: getting 1000 and not 5 shows that the first read
    // stored its default.
    EXPECT_EQ(m_store.GetInt("Times", "Sampling", 5), 1000u);
}

// A stored value of up to 4 bytes is taken as a number whatever its type, and a longer one makes
// the read return the default.
TEST_F(ProFileRegistryTest, NumberWrittenIsReadBackAndTakenWhateverItsType) {
    EXPECT_TRUE(m_store.WriteInt("Times", "Flag", 0xFFFFFFFFu));
    EXPECT_EQ(m_store.GetInt("Times", "Flag", 2), 0xFFFFFFFFu);
    // A short value of another type: its bytes, the rest zero.
    EXPECT_TRUE(m_store.WriteString("Times", "Short", "A"));
    // The text "A" is the single byte 0x41, and with the remaining bytes zero the number is 0x41.
    EXPECT_EQ(m_store.GetInt("Times", "Short", 2), 0x41u);
    // A value longer than 4 bytes is not overwritten by the default.
    EXPECT_TRUE(m_store.WriteString("Times", "Long", "long text"));
    // The nine characters do not fit a number, so the default 2 comes back. Unlike with a missing
    // value, it is not stored, or the text would be lost.
    EXPECT_EQ(m_store.GetInt("Times", "Long", 2), 2u);
    EXPECT_EQ(platform::regReadString(platform::HKEY_CURRENT_USER, kSectionPath, "Long"), "long text");
}

TEST_F(ProFileRegistryTest, MissingTextGetsItsDefaultUnlessNull) {
    // Starts with old text to show that a missing value with a null default clears the output
    // instead of leaving it alone.
    std::string out = "old";
    m_store.GetString(out, "Times", "Name", nullptr);
    EXPECT_EQ(out, "");
    EXPECT_EQ(platform::regReadString(platform::HKEY_CURRENT_USER, kSectionPath, "Name"), std::nullopt);

    m_store.GetString(out, "Times", "Name", "first");
    EXPECT_EQ(out, "first");
    m_store.GetString(out, "Times", "Name", "second");
    EXPECT_EQ(out, "first");
    // A character of three UTF-8 bytes has to survive the way into the registry and back.
    EXPECT_TRUE(m_store.WriteString("Times", "Name", "\xE6\x97\xA5 text"));
    m_store.GetString(out, "Times", "Name", nullptr);
    EXPECT_EQ(out, "\xE6\x97\xA5 text");
}

// Null has two meanings: a null text removes one value and leaves its neighbours, a null key
// removes the whole section, whatever text is passed with it.
TEST_F(ProFileRegistryTest, NullKeyDeletesTheSectionAndNullTextTheValue) {
    ASSERT_TRUE(m_store.WriteString("Times", "A", "1"));
    ASSERT_TRUE(m_store.WriteInt("Times", "B", 2));
    EXPECT_TRUE(m_store.WriteString("Times", "A", nullptr));
    EXPECT_EQ(platform::regReadString(platform::HKEY_CURRENT_USER, kSectionPath, "A"), std::nullopt);
    EXPECT_EQ(platform::regReadDword(platform::HKEY_CURRENT_USER, kSectionPath, "B"), 2u);

    EXPECT_TRUE(m_store.WriteString("Times", nullptr, "ignored"));
    platform::HKEY key = 0;
    EXPECT_EQ(platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, kSectionPath, &key), platform::ERROR_FILE_NOT_FOUND);
    // The application key stays.
    EXPECT_EQ(platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, "Software\\Acme\\Tool", &key), platform::ERROR_SUCCESS);
    platform::RegCloseKey(key);
}

// The caller owns the keys returned here and has to close them. A value set directly through the
// section key is seen by GetInt, so both use the same place; the bytes 7, 0, 0, 0 are the number 7
// with its low byte first.
TEST_F(ProFileRegistryTest, OpensAppAndSectionKeys) {
    platform::HKEY section = m_store.OpenSectionKey("Times");
    ASSERT_NE(section, 0u);
    const platform::BYTE seven[4] = {7, 0, 0, 0};
    EXPECT_EQ(platform::RegSetValueEx(section, "Direct", platform::REG_DWORD, seven, 4), platform::ERROR_SUCCESS);
    platform::RegCloseKey(section);
    EXPECT_EQ(m_store.GetInt("Times", "Direct", 1), 7u);
    platform::HKEY app = m_store.OpenAppKey();
    EXPECT_NE(app, 0u);
    platform::RegCloseKey(app);
}

class ProFileIniTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        ASSERT_TRUE(m_store.Init("Acme", "Tool", false));
    }
    CProFile m_store;
};

// The file is named after the application, with .INI added. As in the registry, the first default
// is stored and later ones are ignored.
TEST_F(ProFileIniTest, LivesInTheInstallFolderAndStoresDefaultsOnRead) {
    EXPECT_EQ(m_store.iniPath(), home() / "install" / "Tool.INI");
    EXPECT_EQ(m_store.GetInt("Times", "Sampling", 1000), 1000u);
    EXPECT_EQ(m_store.GetInt("Times", "Sampling", 5), 1000u);
    std::string out;
    m_store.GetString(out, "Names", "First", "alpha");
    m_store.GetString(out, "Names", "First", "beta");
    EXPECT_EQ(out, "alpha");
    m_store.GetString(out, "Names", "None", nullptr);
    EXPECT_EQ(out, "");
    // Asks with a default of its own: getting "missing" back proves that a null default left no
    // entry, not even an empty one.
    EXPECT_EQ(platform::GetPrivateProfileString("Names", "None", "missing", m_store.iniPath()), "missing");
}

// Reading with a default equal to the stored value must leave the file the same byte for byte, so
// a read does not reorder or reformat it.
TEST_F(ProFileIniTest, ValueEqualToTheDefaultIsRewrittenWithoutChangingTheFile) {
    ASSERT_TRUE(m_store.WriteInt("Times", "Sampling", 1000));
    ASSERT_TRUE(m_store.WriteString("Names", "First", "alpha"));
    std::string before = fileText(m_store.iniPath());
    EXPECT_EQ(m_store.GetInt("Times", "Sampling", 1000), 1000u);
    std::string out;
    m_store.GetString(out, "Names", "First", "alpha");
    EXPECT_EQ(fileText(m_store.iniPath()), before);
}

// 0xFFFFFFFF is written as "-1", and reading must turn the sign back into the same 32 bits.
TEST_F(ProFileIniTest, NumbersAreSignedDecimalText) {
    ASSERT_TRUE(m_store.WriteInt("Times", "Minus", 0xFFFFFFFFu));
    EXPECT_EQ(platform::GetPrivateProfileString("Times", "Minus", "", m_store.iniPath()), "-1");
    EXPECT_EQ(m_store.GetInt("Times", "Minus", 0), 0xFFFFFFFFu);
}

TEST_F(ProFileIniTest, LongTextsAreCutWithoutSplittingACharacter) {
    // The three-byte character takes bytes 511 to 513, so a cut after 511 or 512 bytes falls
    // inside it. The whole character has to go, which leaves the 510 letters.
    std::string longText = std::string(510, 'x') + "\xE6\x97\xA5" + "tail";
    ASSERT_TRUE(m_store.WriteString("Names", "Long", longText.c_str()));
    std::string out;
    m_store.GetString(out, "Names", "Long", nullptr);
    EXPECT_EQ(out, std::string(510, 'x'));
}

TEST_F(ProFileIniTest, NullKeyDeletesTheSectionAndNullTextTheValue) {
    ASSERT_TRUE(m_store.WriteString("Names", "A", "1"));
    ASSERT_TRUE(m_store.WriteString("Names", "B", "2"));
    EXPECT_TRUE(m_store.WriteString("Names", "A", nullptr));
    EXPECT_EQ(platform::GetPrivateProfileKeys("Names", m_store.iniPath()), std::vector<std::string>{"B"});
    // With a null key the section goes even though B is still in it, and the file then has no
    // section left.
    EXPECT_TRUE(m_store.WriteString("Names", nullptr, nullptr));
    EXPECT_TRUE(platform::GetPrivateProfileSectionNames(m_store.iniPath()).empty());
}

class ProFileNamesTest : public testing_support::SystemHomeTest {};

TEST_F(ProFileNamesTest, RefusesNamesBeyondTheFieldsAndThenStoresNothing) {
    struct Case { std::string company, application; bool registry, accepted; };
    // The longest names accepted are 31 characters for the company and 63 for the application. In
    // INI mode the application gets 59, since ".INI" takes four more: 59 + 4 = 63. Empty names are
    // refused in both modes.
    const Case cases[] = {
        {std::string(31, 'c'), std::string(63, 'a'), true, true},
        {std::string(32, 'c'), "App", true, false},
        {"Co", std::string(64, 'a'), true, false},
        {"Co", std::string(59, 'a'), false, true},
        {"Co", std::string(60, 'a'), false, false},
        {"", "App", true, false},
        {"Co", "", false, false},
    };
    for (const Case& c : cases) {
        CProFile store;
        EXPECT_EQ(store.Init(c.company.c_str(), c.application.c_str(), c.registry), c.accepted) << c.application.size();
        // After a refused Init the store must stay harmless to use: reads give the default, writes
        // report failure and no key is opened.
        if (!c.accepted) {
            EXPECT_EQ(store.GetInt("S", "K", 42), 42u);
            EXPECT_FALSE(store.WriteInt("S", "K", 1));
            EXPECT_EQ(store.OpenAppKey(), 0u);
        }
    }
    CProFile unset;
    // A null company is refused like an empty one, and the store stays unusable afterwards.
    EXPECT_FALSE(unset.Init(nullptr, "App", true));
    EXPECT_FALSE(unset.WriteString("S", "K", "v"));
}

}  // namespace
