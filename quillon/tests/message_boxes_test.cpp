// The editor's boxes: its own texts first, TolApi's next, and a readable fallback for codes
// that have no text anywhere.
#include "quillon/message_boxes.h"

#include "quillon/strings.h"

#include "language_guard.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using platform::MessageBoxRecorder;

// Opens the editor's boxes under a recorder, which keeps their text and flags and answers in the
// user's place, and compares both with the expected ones. The fixture's tests build their texts in
// English unless they set another language themselves. The last test needs no box and walks the
// string table that the editor's own texts are taken from.
class MessageBoxesTest : public ::testing::Test {
protected:
    quillon_test::LanguageGuard m_language{"en"};
    MessageBoxRecorder m_recorder;
};

TEST_F(MessageBoxesTest, ErrorBoxFormatsTheEditorsTextTopMostWithExclamation) {
    // No answer was queued, so IDOK is the recorder's own reply.
    EXPECT_EQ(quillon::ErrorBox(quillon::kStringIllegalFile, "/tmp/a.txt"), platform::IDOK);
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "File Name:</tmp/a.txt>\nIllegal File");
    EXPECT_EQ(shown[0].flags, platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
}

TEST_F(MessageBoxesTest, ErrorBoxTakesServerCodesFromTolApiWithoutArguments) {
    // 9346 is a TolApi text; the editor passes server results as the id with no arguments.
    const std::string text = quillon::errorBoxText(9346, {});
    EXPECT_FALSE(text.empty());
    // The fallback is marked by "ErrorCode=", so its absence shows that a real text was found,
    // without fixing that text's wording here.
    EXPECT_EQ(text.find("ErrorCode="), std::string::npos) << text;
}

TEST_F(MessageBoxesTest, ErrorBoxOfAnUnknownCodeShowsSystemErrorAndTheCodeInHex) {
    quillon::ErrorBox(0x1234ABu);
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "System Error ErrorCode=1234abh");
    // Takes over from the fixture's English for the rest of the test. The code is written in
    // lower-case hex without leading zeros, then h: 0x77 gives 77h.
    quillon_test::LanguageGuard japanese("ja");
    EXPECT_EQ(quillon::errorBoxText(0x77, {}), "システムエラー ErrorCode=77h");
}

TEST_F(MessageBoxesTest, YesNoBoxIsTrueOnlyOnYes) {
    // Answers are used in order: the first box gets yes, the second no.
    m_recorder.answerWith({platform::IDYES, platform::IDNO});
    EXPECT_TRUE(quillon::YesNoBox(quillon::kStringStartFolderChanged, "/a", "/b", "/b"));
    EXPECT_FALSE(quillon::YesNoBox(quillon::kStringStartFolderChanged, "/a", "/b", "/b"));
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].flags, platform::MB_YESNO | platform::MB_TOPMOST);
    EXPECT_NE(shown[0].text.find("currently \"/a\" , from now on the name of the Quillon start up folder is \"/b\""),
              std::string::npos)
        << shown[0].text;
}

TEST_F(MessageBoxesTest, InfoBoxHasTheInformationIcon) {
    quillon::ResInfoBox(quillon::kStringFileCreateFailed, "/x/p.npj");
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "</x/p.npj>Failed to create file.");
    EXPECT_EQ(shown[0].flags, platform::MB_OK | platform::MB_ICONINFORMATION | platform::MB_TOPMOST);
}

TEST(StringTableTest, EveryTextHasBothLanguagesAndIdsAreUnique) {
    std::set<uint32_t> ids;
    for (const auto& entry : quillon::quillonStrings()) {
        // For an id already present, insert gives false in second; the id is printed so that the
        // entry can be found.
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        EXPECT_NE(entry.english[0], '\0') << entry.id;
        EXPECT_NE(entry.japanese[0], '\0') << entry.id;
    }
    quillon_test::LanguageGuard japanese("ja");
    // The text follows the current language, so it is read only after the guard is set.
    EXPECT_EQ(quillon::quillonStrings().text(quillon::kStringHelpFile), "QuillonJ.hlp");
}

}  // namespace
