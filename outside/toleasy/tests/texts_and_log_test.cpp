// Texts, the log and the install folder: codes of TolApi's catalogue and of CardKit in both
// languages, unknown codes, cut buffers, a log line with its level, the folder with its "/".
#include "toleasy/toleasy.h"

#include "tolapi/system_log.h"

#include "platform/system_home.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Checks the text, log and folder calls without a plant or server, each test in a system home of
// its own. Tests that compare texts set CORVANE_LANGUAGE before asking for one, and tear-down
// clears it so that the next test does not inherit it. The system log is closed before the base
// class takes the home away.
class TextsTest : public testing_support::SystemHomeTest {
protected:
    void TearDown() override {
        ::unsetenv("CORVANE_LANGUAGE");
        tolapi::LogSystemTem();
        SystemHomeTest::TearDown();
    }
    static std::string message(int32_t code) {
        char text[512];
        EXPECT_EQ(EasyLoadErrorMessage(code, text, sizeof text), 0);
        return text;
    }
};

TEST_F(TextsTest, GivesTheTextOfEveryKindOfCode) {
    ::setenv("CORVANE_LANGUAGE", "en", 1);
    // The cases cover distinct forms: catalogue texts that end in their code, texts without a
    // code, and the fallback for an unknown code, which shows it in hexadecimal (12345 is 3039h).
    struct Case {
        int32_t code;
        const char* expected;
    } cases[] = {
        {9353, "Node name is not registered. (9353)"},
        {9369,
         "Cannot execute because current mode is not data write mode.\nPlease log on again. "
         "(9369)"},
        {14, "Memory request cannot be made."},
        {101, "File read error"},
        {12345, "System Error Code = 3039h "},
    };
    for (const Case& c : cases) EXPECT_EQ(message(c.code), c.expected) << c.code;
}

TEST_F(TextsTest, GivesJapaneseTextsToJapaneseUsers) {
    ::setenv("CORVANE_LANGUAGE", "ja", 1);
    EXPECT_EQ(message(100), "ファイルを開けません");
    EXPECT_NE(message(9353).find("(9353)"), std::string::npos);
    // The code in brackets is kept in both languages, so the missing English words are what show
    // that the text was translated.
    EXPECT_EQ(message(9353).find("Node name"), std::string::npos);
}

TEST_F(TextsTest, CutsTheTextToTheBuffer) {
    ::setenv("CORVANE_LANGUAGE", "en", 1);
    // Five bytes hold four characters and the terminating zero, so the text is cut to "Node" and
    // still ends properly, although the call reports it as too long.
    char text[5];
    EXPECT_EQ(EasyLoadErrorMessage(9353, text, sizeof text), kTolEasyTextTooLong);
    EXPECT_STREQ(text, "Node");
    EXPECT_EQ(EasyLoadErrorMessage(9353, nullptr, 10), kTolEasyIllegalParameter);
}

TEST_F(TextsTest, WritesOneLogLineWithItsLevel) {
    ASSERT_EQ(EasyOutputLog(4, "Excel Report:Daily:", "Template missing"), 0);
    tolapi::CLog* log = tolapi::GetLogSystemCtrl();
    ASSERT_NE(log, nullptr);
    log->Lock();
    const int count = log->GetHaveCount();
    // Entries count from 1, so the count itself selects the newest; an empty log gives null.
    const tolapi::CLogRecord* last = count > 0 ? log->GetOldLog(count) : nullptr;
    ASSERT_NE(last, nullptr);
    // Text and level are copied while the log is locked, because the record pointer refers to the
    // log's own storage.
    const std::string text = last->Text();
    const int kind = last->kind;
    log->Unlock();
    EXPECT_NE(text.find("Excel Report:Daily:Template missing"), std::string::npos) << text;
    EXPECT_EQ(kind, 4);
}

TEST_F(TextsTest, InstallFolderEndsInSlash) {
    char folder[512];
    ASSERT_EQ(EasyGetCorvaneDir(folder, sizeof folder), 0);
    EXPECT_EQ(std::string(folder), platform::installDir().string() + "/");
    // Three characters and a terminator cannot hold the folder's path.
    char small[4];
    EXPECT_EQ(EasyGetCorvaneDir(small, sizeof small), kTolEasyTextTooLong);
}

}  // namespace
