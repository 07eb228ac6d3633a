// Message boxes by string id, and the IP-field check that shows one.
#include "tolapi/message_boxes.h"

#include "tolapi/ip_field_check.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

namespace {

using platform::MessageBoxRecorder;

// Each entry holds an id, the English text and the Japanese text. Ids 11447, 50002 and 61453 are
// formats, while 40036 and 50001 are names that get inserted into another text. The unpaired
// quotes in 40036 are completed by the quotes around %s in the system text.
constexpr platform::StringEntry kProgramEntries[] = {
    {61453, "Provider information is correct.\nDownload size is %d bytes.",
     "提供情報は正しいです。\nダウンロードサイズは %d バイトです。"},
    {11447, "<%s>Failed to create file.", "<%s>ファイルを作成できませんでした。"},
    {40036, "Device Address' Or 'Symbol Name", "デバイスアドレス' または 'シンボル名"},
    {50001, "IP Address", "IP アドレス"},
    {50002, "%s %s %d %s", "%s %s %d %s"},
};
constexpr platform::StringTable kProgramStrings(kProgramEntries, std::size(kProgramEntries));

// The expected texts depend on the language, so the fixture pins it to English for each test and
// puts the environment back afterwards. The variable belongs to the whole process, and a value
// left behind would reach later tests.
class MessageBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("CORVANE_LANGUAGE");
        // The value is copied before setenv runs, because the pointer from getenv may not stay
        // valid after the variable changes.
        if (old != nullptr) m_oldLanguage = old;
        setenv("CORVANE_LANGUAGE", "en", 1);
    }
    void TearDown() override {
        // An empty m_oldLanguage stands for "there was nothing to restore".
        if (m_oldLanguage.empty()) unsetenv("CORVANE_LANGUAGE");
        else setenv("CORVANE_LANGUAGE", m_oldLanguage.c_str(), 1);
    }
    std::string m_oldLanguage;
    // Collects the boxes shown during a test, so that the tests can read text and flags from
    // shown().
    MessageBoxRecorder m_recorder;
};

TEST_F(MessageBoxesTest, ErrorBoxFormatsTheCallersStringTopMostWithoutIcon) {
    EXPECT_EQ(tolapi::ResErrorBox(kProgramStrings, 11447, "/tmp/a.npj"), platform::IDOK);
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "</tmp/a.npj>Failed to create file.");
    // The flags are compared whole, so an added icon bit would fail here. The tests that care
    // about the icon alone mask with MB_ICONMASK.
    EXPECT_EQ(shown[0].flags, platform::MB_OK | platform::MB_TOPMOST);
}

TEST_F(MessageBoxesTest, InfoBoxHasTheInformationIcon) {
    tolapi::ResInfoBox(kProgramStrings, 61453, 1200);
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Provider information is correct.\nDownload size is 1200 bytes.");
    EXPECT_EQ(shown[0].flags & platform::MB_ICONMASK, platform::MB_ICONINFORMATION);
}

// Neither 9370 nor 9364 is in kProgramStrings. In ResErrorBox2 the first id selects the format and
// the second selects the text put into it, and the two may come from different tables: 9364 from
// the system texts, 40036 from the caller's.
TEST_F(MessageBoxesTest, IdsTheCallerLacksComeFromTheSystemTexts) {
    tolapi::ResErrorBox(kProgramStrings, 9370);
    tolapi::ResErrorBox2(kProgramStrings, 9364, 40036);
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Cannot execute because current mode is not administrator mode.\nPlease log on again.");
    EXPECT_EQ(shown[1].text, "'Device Address' Or 'Symbol Name' has an illegal character.");
    EXPECT_EQ(shown[1].flags, platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
}

TEST_F(MessageBoxesTest, MissingArgumentsAndLongTextsAreSafe) {
    // Fewer arguments than the format asks for: nothing is read that was not passed.
    tolapi::ResErrorBox(kProgramStrings, 50002, "one");
    // With "<" in front and the rest of the message behind, this is more than 5000 bytes, and the
    // text must be cut to exactly kMaxBoxText.
    std::string huge(5000, 'x');
    tolapi::ResErrorBox(kProgramStrings, 11447, huge);
    std::string wide;
    for (int i = 0; i < 1000; ++i) wide += "\xE6\x97\xA5";
    tolapi::ResErrorBox(kProgramStrings, 11447, wide);
    // An id found in neither table still shows a box, with empty text.
    tolapi::ResErrorBox(kProgramStrings, 12345);
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 4u);
    // Missing %s arguments become empty and a missing %d becomes 0, which leaves "one", two
    // spaces, "0" and one space.
    EXPECT_EQ(shown[0].text, "one  0 ");
    EXPECT_EQ(shown[1].text.size(), tolapi::kMaxBoxText);
    EXPECT_EQ(shown[1].text.substr(0, 3), "<xx");
    EXPECT_LE(shown[2].text.size(), tolapi::kMaxBoxText);
    // The leading "<" is one byte and each character after it is three, so a cut between
    // characters leaves 1 + 3k bytes.
    EXPECT_EQ((shown[2].text.size() - 1) % 3, 0u) << "cut between characters";
    EXPECT_EQ(shown[3].text, "");
}

TEST_F(MessageBoxesTest, JapaneseUserGetsJapaneseTexts) {
    // Replaces the "en" from SetUp before the box is made; TearDown restores the outer value as
    // usual.
    setenv("CORVANE_LANGUAGE", "ja", 1);
    tolapi::ResErrorBox2(kProgramStrings, 9360, 50001);
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "'IP アドレス' のデータが入力されていません。");
}

// One accepted address and four refusals, each with its own message. The string id 50001 supplies
// the field name inside the quotes, so the same check can serve other fields.
TEST_F(MessageBoxesTest, IpFieldCheckShowsTheCodeWithTheFieldName) {
    struct Case { std::string text; platform::DWORD flags; bool ok; std::string shown; };
    const Case cases[] = {
        {"192.168.0.1", 0, true, ""},
        {"", 0, false, "'IP Address' data has not been entered."},
        {"10.0.0.1x", 0, false,
         "'IP Address' contains illegal data.\nEnter this data as follows \"xxx.xxx.xxx.xxx\".\n(xxx is from 0 to 255)"},
        {"192.168.0.255", 0, false, "'IP Address' is illegal data."},
        {"0", 2, false, "'IP Address' 0 is illegal data."},
    };
    for (const Case& c : cases) {
        // A new recorder for each case keeps the boxes of earlier cases out of the count.
        MessageBoxRecorder recorder;
        platform::DWORD address = 0;
        EXPECT_EQ(tolapi::DDV_IPAdr(true, c.text, c.flags, kProgramStrings, 50001, &address), c.ok) << c.text;
        auto shown = recorder.shown();
        if (c.ok) {
            EXPECT_TRUE(shown.empty());
            // The first part of the address lands in the highest byte: 192 is C0, 168 is A8, then
            // 00 and 01. The address is checked on success only.
            EXPECT_EQ(address, 0xC0A80001u);
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.text;
            EXPECT_EQ(shown[0].text, c.shown);
            EXPECT_EQ(shown[0].flags & platform::MB_TOPMOST, platform::MB_TOPMOST);
            EXPECT_EQ(shown[0].flags & platform::MB_ICONMASK, platform::MB_ICONWARNING);
        }
    }
    // When the dialog only shows its fields nothing is checked.
    MessageBoxRecorder recorder;
    // The text would fail the check, so a true result without a box shows that the first argument
    // switched it off. The address pointer can be left out.
    EXPECT_TRUE(tolapi::DDV_IPAdr(false, "nonsense", 0, kProgramStrings, 50001));
    EXPECT_TRUE(recorder.shown().empty());
}

}  // namespace
