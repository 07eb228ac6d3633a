// Button labels and font, the message-box icon rule, and the send of a panel's command through a
// recorded server link.
#include "report_panel/panel_button_label.h"
#include "report_panel/panel_send.h"
#include "report_panel/panel_texts.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace report_panel;

namespace {

// Valid UTF-8 is copied character by character with each ampersand doubled, and the first byte
// that does not begin a complete, valid sequence ends the copy. What was copied before it is kept,
// so the row with 0xff in the middle yields "ab" and the "cd" after it is lost.
TEST(EscapeButtonLabelTest, AmpersandsDoubleAndAnInvalidByteEndsTheCopy) {
    // The literal "ab\xff" "cd" is split because c and d are hex digits: written as one literal,
    // they would be read as part of the escape.
    const struct {
        std::string source, want;
    } cases[] = {
        {"Start", "Start"},
        {"A&B", "A&&B"},
        {"&&", "&&&&"},
        {"日報&印刷", "日報&&印刷"},                 // Japanese copied whole
        {"ab\xff" "cd", "ab"},                     // invalid byte
        {"x\xe6\x97", "x"},                        // cut sequence at the end
        {"\xc0\xaf" "z", ""},                      // overlong form
        {"\xed\xa0\x80", ""},                      // surrogate
        {"😀&", "😀&&"},                           // four-byte character
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeButtonLabel(c.source), c.want) << c.source;
    // The reverse direction turns each pair into one ampersand: "&&" gives "&", and the final
    // "&&&&" gives "&&".
    EXPECT_EQ(DisplayedButtonLabel("A&&B&&&&"), "A&B&&");
}

// The limit is in bytes of the string passed in, not in characters, so escaping has to come first:
// ten raw bytes can already cross it.
TEST(EscapeButtonLabelTest, EighteenBytesAreCentredAndNineteenTopAligned) {
    EXPECT_FALSE(IsTopAlignedLabel(std::string(18, 'x')));
    EXPECT_TRUE(IsTopAlignedLabel(std::string(19, 'x')));
    // Counted after escaping: nine ampersands and one letter make 19 bytes.
    EXPECT_TRUE(IsTopAlignedLabel(EscapeButtonLabel(std::string(9, '&') + "x")));
    // Six characters of three UTF-8 bytes each, with nothing to escape, stay exactly on the
    // centred side.
    EXPECT_FALSE(IsTopAlignedLabel(EscapeButtonLabel("日報日報日報")));  // 18 bytes
}

class LanguageTest : public ::testing::Test {
protected:
    // Runs even after a fatal assertion, so a language set by one test cannot leak into the next
    // one in the same process.
    void TearDown() override { unsetenv("CORVANE_LANGUAGE"); }
};

// The language changes between two calls in one process, so a font or language cached at the first
// call would fail the second half.
TEST_F(LanguageTest, ButtonFontIsArialEightInEnglishAndNinePointsInJapanese) {
    setenv("CORVANE_LANGUAGE", "en", 1);
    ButtonFont font = CreateButtonFont();
    EXPECT_EQ(font.face, "Arial");
    EXPECT_EQ(font.pointSize, 8.0);
    setenv("CORVANE_LANGUAGE", "ja", 1);
    font = CreateButtonFont();
    EXPECT_EQ(font.face, "ＭＳ Ｐゴシック");
    EXPECT_EQ(font.pointSize, 9.0);
}

TEST_F(LanguageTest, EveryTextHasBothLanguages) {
    // Walks the whole table, so a newly added text is covered without touching this test. Both
    // pointers must be non-null, because strlen is called on them directly.
    for (const platform::StringEntry& entry : panelStrings()) {
        EXPECT_NE(std::strlen(entry.english), 0u) << entry.id;
        EXPECT_NE(std::strlen(entry.japanese), 0u) << entry.id;
    }
}

// The button kind and the icon are separate bit fields of the style. MB_OK is zero, so MB_TOPMOST
// alone is still an OK box and gets the icon, while a style that already has an icon stays as it
// is.
TEST(PanelMessageBoxTest, ExclamationIsAddedOnlyToIconlessOkYesNoKinds) {
    using namespace platform;
    const struct {
        UINT style, want;
    } cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNO, MB_YESNO | MB_ICONEXCLAMATION},
        {MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE},
        {MB_RETRYCANCEL, MB_RETRYCANCEL},
        {MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONINFORMATION},
        {MB_TOPMOST, MB_TOPMOST | MB_ICONEXCLAMATION},
    };
    for (const auto& c : cases) EXPECT_EQ(PanelBoxStyle(c.style), c.want) << c.style;
    MessageBoxRecorder recorder;
    // Queues the reply for the one box shown below; PanelMessageBox has to return that reply
    // unchanged.
    recorder.answerWith({IDNO});
    EXPECT_EQ(PanelMessageBox("Sure?", MB_YESNO | MB_TOPMOST), IDNO);
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_EQ(recorder.shown()[0].caption, "Excel Report Action");
    EXPECT_EQ(recorder.shown()[0].owner, 0u);
    EXPECT_EQ(recorder.shown()[0].flags, MB_YESNO | MB_TOPMOST | MB_ICONEXCLAMATION);
}

// A server link whose answers the test sets and whose calls it records.
class RecordingLink : public PanelServerLink {
public:
    // Zero means success. A non-zero code makes that one call fail, but the call is still recorded
    // first.
    int32_t myAddressCode = 0, nodeCode = 0, writeCode = 0;
    std::string errorText = "Write refused (%s) by the server";
    std::vector<std::string> calls;
    // Starts at a value other than the 4 that the send sets, so a missing restore shows.
    int32_t waitType = 1;

    int32_t GetMyIPAdr(char* address, uint32_t size) override {
        calls.push_back("myip");
        std::snprintf(address, size, "10.1.0.3");
        return myAddressCode;
    }
    int32_t GetIPAdr(const char* node, char* address, uint32_t size) override {
        calls.push_back(std::string("ip ") + node);
        std::snprintf(address, size, "%s", node);
        return nodeCode;
    }
    // Reading the wait type leaves no entry in calls, and neither does loading an error text;
    // expected call lists must not name them.
    int32_t GetWaitType() override { return waitType; }
    int32_t SetWaitType(int32_t type) override {
        calls.push_back("wait " + std::to_string(type));
        waitType = type;
        return 0;
    }
    // Builds the logged text from the pointer and the length, so a wrong length shows up in the
    // text as well as in the number.
    int32_t WriteStr(const char* node, const char* device, const char* text,
                     uint32_t length) override {
        calls.push_back(std::string("write ") + node + " " + device + " " +
                        std::string(text, length) + " " + std::to_string(length));
        return writeCode;
    }
    int32_t LoadErrorMessage(int32_t code, char* text, uint32_t size) override {
        // The text goes in as an argument, not as the format, so its own "%s" is copied literally.
        std::snprintf(text, size, "%s", errorText.c_str());
        return 0;
    }
};

// The address from the first call is the node of the second, and the address that returns is the
// node of the write. The comparison fixes the order too: the wait type changes only after both
// lookups and goes back after the write. "#Print Book" is 11 bytes.
TEST_F(LanguageTest, SendWritesTheTextToTheActionUnderWaitTypeFourAndRestoresTheOldOne) {
    platform::MessageBoxRecorder recorder;
    RecordingLink link;
    EXPECT_EQ(SendPanelCommand(link, "Daily", "#Print Book"), 0);
    EXPECT_EQ(link.calls, (std::vector<std::string>{"myip", "ip 10.1.0.3", "wait 4",
                                                    "write 10.1.0.3 Daily #Print Book 11",
                                                    "wait 1"}));
    EXPECT_TRUE(recorder.shown().empty());
}

TEST_F(LanguageTest, SendFailuresShowMessages34To36AndTheErrorTextLosesItsPlaceholder) {
    // Must come before the table, whose second row calls panelText while it is being initialised.
    setenv("CORVANE_LANGUAGE", "en", 1);
    using platform::MB_ICONEXCLAMATION;
    using platform::MB_TOPMOST;
    // Each row fails at a single step. The removed placeholder is "(%s)" with its parentheses,
    // which is why two spaces remain in "refused  by".
    const struct {
        int32_t myAddressCode, nodeCode, writeCode;
        std::string want;
    } cases[] = {
        {9353, 0, 0, "Failed to aquire IP Address."},
        {0, 9353, 0, panelText(kTextNodeNotRegistered)},
        {0, 0, 9425,
         "Command cannot be executed because of the following error.\n\n(Write refused  by the "
         "server)"},
    };
    for (const auto& c : cases) {
        // A fresh recorder and link for each row keep the count of one box independent of the rows
        // before.
        platform::MessageBoxRecorder recorder;
        RecordingLink link;
        link.myAddressCode = c.myAddressCode;
        link.nodeCode = c.nodeCode;
        link.writeCode = c.writeCode;
        EXPECT_NE(SendPanelCommand(link, "Daily", "#Show"), 0);
        ASSERT_EQ(recorder.shown().size(), 1u) << c.want;
        EXPECT_EQ(recorder.shown()[0].text, c.want);
        EXPECT_EQ(recorder.shown()[0].flags, MB_TOPMOST | MB_ICONEXCLAMATION);
        EXPECT_EQ(link.waitType, 1);  // put back, or never changed
    }
    // Only the first placeholder goes; a text without one stays whole.
    EXPECT_EQ(SendFailureText("a(%s)b(%s)"),
              "Command cannot be executed because of the following error.\n\n(ab(%s))");
}

}  // namespace
