// The helpers every action module carries: registry texts, the help path, NUL cutting, file
// attributes, the folder box and the number helpers.
#include "actions/common/action_helpers.h"

#include "platform/message_box_recorder.h"
#include "platform/registry.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace actions {
namespace {

namespace fs = std::filesystem;

// Runs the helpers in two groups: the number and text helpers as plain tests, and those that reach
// the registry, the file system or the message box on a fixture based on SystemHomeTest. The
// registry tests write a value through the platform calls and read it back through the helper, so
// the two must agree on key and value names. The single table entry supplies the sentence that
// MakeOneFolder puts after the error number in its box.
constexpr platform::StringEntry kEntries[] = {
    {kTextFolderNameIncorrect, "Folder or Drive name is incorrect.", "フォルダ名またはドライブ名が正しくありません。"},
};
constexpr platform::StringTable kTexts(kEntries, 1);

class ActionHelpersTest : public testing_support::SystemHomeTest {};

TEST(ActionHelpersNumbersTest, MaxAndMinFollowTheirTies) {
    EXPECT_EQ(Max(5, 5), 5);
    EXPECT_EQ(Min(5, 5), 5);
    // Both argument orders are tried for Min, and for Max below, so a helper that returned a fixed
    // argument would fail one of the pair.
    EXPECT_EQ(Min(3, 7), 3);
    EXPECT_EQ(Min(7, 3), 3);
    EXPECT_EQ(Max(-1, -2), -1);
    EXPECT_EQ(Max(-2, -1), -1);
}

TEST(ActionHelpersNumbersTest, TrimNullCutsAtTheFirstNul) {
    EXPECT_EQ(TrimNull("plain"), "plain");
    // The explicit length keeps the NUL inside the string; built from the literal alone, it would
    // end at the first NUL before TrimNull saw it. In the next case the cut falls at index 2, not
    // at the trailing NUL.
    EXPECT_EQ(TrimNull(std::string("\0abc", 4)), "");
    EXPECT_EQ(TrimNull(std::string("ab\0c\0", 5)), "ab");
    EXPECT_EQ(TrimNull(""), "");
}

TEST_F(ActionHelpersTest, GetRegStringReadsOnlyTextValuesAndLeavesTheOutputOtherwise) {
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CURRENT_USER, "Software\\T", "Text", "value"),
              platform::ERROR_SUCCESS);
    ASSERT_EQ(platform::regWriteDword(platform::HKEY_CURRENT_USER, "Software\\T", "Number", 7),
              platform::ERROR_SUCCESS);
    std::string text = "before";
    EXPECT_TRUE(GetRegString("Software\\T", "Text", text));
    EXPECT_EQ(text, "value");

    text = "before";
    EXPECT_FALSE(GetRegString("Software\\T", "Number", text));
    EXPECT_EQ(text, "before");
    // Neither failure may touch the output, so text still holds "before" from the number case, and
    // one comparison afterwards covers both calls.
    EXPECT_FALSE(GetRegString("Software\\T", "Missing", text));
    EXPECT_FALSE(GetRegString("Software\\Absent", "Text", text));
    EXPECT_EQ(text, "before");
}

TEST_F(ActionHelpersTest, GetRegStringCutsAStoredTextAtItsNul) {
    platform::HKEY key = 0;
    ASSERT_EQ(platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, "Software\\T", &key),
              platform::ERROR_SUCCESS);
    // sizeof raw is 4, so the terminator is stored as part of the value; GetRegString has to drop
    // it to give a size of 3.
    const char raw[] = "abc";
    ASSERT_EQ(platform::RegSetValueEx(key, "V", platform::REG_SZ,
                                      reinterpret_cast<const platform::BYTE*>(raw), sizeof raw),
              platform::ERROR_SUCCESS);
    platform::RegCloseKey(key);
    std::string text;
    ASSERT_TRUE(GetRegString("Software\\T", "V", text));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(text.size(), 3u);
}

TEST_F(ActionHelpersTest, GetHelpPathJoinsDirWithoutASeparator) {
    EXPECT_EQ(GetHelpPath("TolCsv"), "");
    ASSERT_EQ(platform::regWriteDword(platform::HKEY_CURRENT_USER, kEnvironmentKey, "Dir", 1),
              platform::ERROR_SUCCESS);
    EXPECT_EQ(GetHelpPath("TolCsv"), "");  // not a text value
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CURRENT_USER, kEnvironmentKey, "Dir", "/opt/c/"),
              platform::ERROR_SUCCESS);
    EXPECT_EQ(GetHelpPath("TolCsv"), "/opt/c/Content/TolCsv/TolCsv.hlp");
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CURRENT_USER, kEnvironmentKey, "Dir", "/opt/c"),
              platform::ERROR_SUCCESS);
    // Dir is joined exactly as stored, so whoever writes it must end it with a separator; "/opt/c"
    // runs into "Content".
    EXPECT_EQ(GetHelpPath("TolCsv"), "/opt/cContent/TolCsv/TolCsv.hlp");
}

TEST_F(ActionHelpersTest, GetFileAttribTellsFoldersWritableReadOnlyAndUnreadable) {
    const fs::path file = home() / "data.csv";
    std::ofstream(file) << "1";
    const fs::path readOnly = home() / "locked.csv";
    std::ofstream(readOnly) << "1";
    // This replaces the whole mode, leaving no write bit for owner, group or others.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    EXPECT_EQ(GetFileAttrib(home().string()), kAttribFolder);
    EXPECT_EQ(GetFileAttrib(file.string()), kAttribWritableFile);
    EXPECT_EQ(GetFileAttrib(readOnly.string()), kAttribReadOnlyFile);
    EXPECT_EQ(GetFileAttrib((home() / "missing.csv").string()), kAttribUnreadable);
    // The path runs through a plain file, a different failure from a missing name, yet the answer
    // is the same.
    EXPECT_EQ(GetFileAttrib((file / "below").string()), kAttribUnreadable);
    EXPECT_EQ(GetFileAttrib(""), kAttribUnreadable);
}

TEST_F(ActionHelpersTest, MakeOneFolderCreatesOneLevelOrShowsTheErrorBox) {
    platform::MessageBoxRecorder boxes;
    EXPECT_TRUE(MakeOneFolder((home() / "out").string(), kTexts));
    EXPECT_TRUE(fs::is_directory(home() / "out"));
    EXPECT_TRUE(boxes.shown().empty());

    // The parent "no" is missing, so the single level "such" cannot be made. Error 2 is Linux's
    // ENOENT, and the parent must not appear as a side effect.
    EXPECT_FALSE(MakeOneFolder((home() / "no" / "such").string(), kTexts));
    EXPECT_FALSE(fs::exists(home() / "no"));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Error 2\rFolder or Drive name is incorrect.");
    EXPECT_EQ(boxes.shown()[0].flags, platform::MB_OK);

    EXPECT_FALSE(MakeOneFolder((home() / "out").string(), kTexts));  // exists already
    ASSERT_EQ(boxes.shown().size(), 2u);
    // 17 is EEXIST: an existing folder counts as a failure here.
    EXPECT_EQ(boxes.shown()[1].text, "Error 17\rFolder or Drive name is incorrect.");
}

}  // namespace
}  // namespace actions
