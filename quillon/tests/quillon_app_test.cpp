// The application object's services: busy state, message-box gate, server-fault latch, dropped
// files by extension, the start-folder check and the install-folder files.
#include "quillon/quillon_app.h"

#include "language_guard.h"

#include "tolapi/environment.h"

#include "platform/message_box_recorder.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::MessageBoxRecorder;
using quillon::CQuillonApp;
using quillon::DroppedFileKind;

// The English wording is spelled out here instead of being read from the string table, so a
// changed table entry fails the test. It matches only while the fixture's guard holds the language
// at "en".
const std::string kBusyText =
    "Unable to process while Action items are being set. Retry after Action settings are finished.";

// Members are constructed in declaration order and destroyed in reverse, so the language and the
// message-box recorder are in place before the application object exists and outlive it. Keep
// m_app last.
class QuillonAppTest : public testing_support::SystemHomeTest {
protected:
    quillon_test::LanguageGuard m_language{"en"};
    MessageBoxRecorder m_recorder;
    CQuillonApp m_app;
};

TEST_F(QuillonAppTest, BusyStateRefusesASecondEntryWithTheBusyMessage) {
    EXPECT_FALSE(m_app.ReportBusyState());
    // EnterBusyState returns the state it found, not the one it set: kBusyIdle means the entry
    // succeeded.
    EXPECT_EQ(m_app.EnterBusyState(quillon::kBusyActionSettings), quillon::kBusyIdle);
    EXPECT_EQ(m_app.BusyState(), quillon::kBusyActionSettings);
    EXPECT_TRUE(m_recorder.shown().empty());

    // The second entry finds kBusyActionSettings and is refused. The refusal and the
    // ReportBusyState call after it together leave two boxes.
    EXPECT_EQ(m_app.EnterBusyState(quillon::kBusyActionSettings), quillon::kBusyActionSettings);
    EXPECT_TRUE(m_app.ReportBusyState());
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, kBusyText);
    EXPECT_EQ(shown[0].flags, platform::MB_OK | platform::MB_TOPMOST);

    m_app.LeaveBusyState();
    EXPECT_FALSE(m_app.ReportBusyState());
    EXPECT_EQ(m_recorder.shown().size(), 2u);
}

// The IDYES answer is queued before the gate closes. The call made while it is closed returns 0,
// which differs from IDYES, and records no box; the same call after reopening gets the answer.
TEST_F(QuillonAppTest, ClosedMessageBoxGateShowsNothingAndAnswersZero) {
    m_recorder.answerWith({platform::IDYES});
    m_app.SetMessageBoxes(false);
    EXPECT_EQ(m_app.DoMessageBox("registry", platform::MB_YESNO), 0);
    EXPECT_TRUE(m_recorder.shown().empty());
    m_app.SetMessageBoxes(true);
    EXPECT_EQ(m_app.DoMessageBox("registry", platform::MB_YESNO), platform::IDYES);
    EXPECT_EQ(m_recorder.shown().size(), 1u);
}

TEST_F(QuillonAppTest, ServerErrorShowsItsTextAndLatchesTheFault) {
    EXPECT_FALSE(m_app.ServerFault());
    // The code is formatted as lower-case hexadecimal with an "h" behind it, so 0xABCDEF becomes
    // "abcdefh". The same call sets the latch that ServerFault reads.
    m_app.ReportServerError(0xABCDEF);
    EXPECT_TRUE(m_app.ServerFault());
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "System Error ErrorCode=abcdefh");
}

TEST(DroppedFileKindTest, ExtensionsAreComparedUpperCased) {
    struct Case {
        const char* path;
        const char* extension;
        DroppedFileKind kind;
    };
    // Only the last dot of the file name counts, so "a.b.Lbe" gives "LBE". A name that merely
    // starts with a dot has no extension, and an empty extension maps to Illegal.
    const Case cases[] = {
        {"/p/x.npj", "NPJ", DroppedFileKind::Project},
        {"/p/X.NPJ", "NPJ", DroppedFileKind::Project},
        {"/p/a.b.Lbe", "LBE", DroppedFileKind::LbeSymbols},
        {"/p/s.lqs", "LQS", DroppedFileKind::LinquoSymbols},
        {"/p/line1.dfw", "DFW", DroppedFileKind::DrawingProject},
        {"/p/notes.txt", "TXT", DroppedFileKind::Illegal},
        {"/p/npj", "", DroppedFileKind::Illegal},
        {"/p.npj/readme", "", DroppedFileKind::Illegal},  // a dot in a folder is no extension
        {"/p/.npj", "", DroppedFileKind::Illegal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quillon::upperExtensionOf(c.path), c.extension) << c.path;
        // The kind is looked up from the upper-cased result, the same form in which
        // OpenDroppedFile is given its extension below.
        EXPECT_EQ(quillon::droppedFileKind(quillon::upperExtensionOf(c.path)), c.kind) << c.path;
    }
}

TEST_F(QuillonAppTest, DroppedFilesGoToTheHandlerOfTheirKind) {
    std::vector<std::string> opened;
    std::vector<std::string> symbols;
    // Projects go to the document-open handler, while symbol files need a handler registered for
    // their kind. Both lambdas refer to locals of this test, so files must be dropped before the
    // body ends.
    m_app.SetDocumentOpenHandler([&](const std::string& path) { opened.push_back(path); });
    m_app.SetDroppedFileHandler(DroppedFileKind::LinquoSymbols, [&](const std::string& path) { symbols.push_back(path); });

    EXPECT_TRUE(m_app.OpenDroppedFile("/p/x.npj", "NPJ"));
    EXPECT_TRUE(m_app.m_bOpenedByUser);
    EXPECT_TRUE(m_app.OpenDroppedFile("/p/s.lqs", "LQS"));
    EXPECT_EQ(opened, std::vector<std::string>{"/p/x.npj"});
    EXPECT_EQ(symbols, std::vector<std::string>{"/p/s.lqs"});
    EXPECT_TRUE(m_recorder.shown().empty());

    // An illegal file returns false and shows one box with its full path. The unchanged sizes
    // below prove that neither handler ran.
    EXPECT_FALSE(m_app.OpenDroppedFile("/p/notes.txt", "TXT"));
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "File Name:</p/notes.txt>\nIllegal File");
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(symbols.size(), 1u);
}

TEST_F(QuillonAppTest, StartFolderComparesRealPaths) {
    const fs::path install = home() / "install";
    const fs::path other = home() / "other";
    // The folders must exist on disk, because a symbolic link can be resolved only there.
    fs::create_directories(install);
    fs::create_directories(other);
    fs::create_directory_symlink(install, home() / "link");

    EXPECT_FALSE(quillon::StartFolderDiffers(install.string(), install.string() + "/"));
    EXPECT_FALSE(quillon::StartFolderDiffers((home() / "link").string(), install.string() + "/"));
    // "sub" is never created, so the comparison must also cope with a path that has a missing part
    // in the middle.
    EXPECT_FALSE(quillon::StartFolderDiffers((install / "sub" / "..").string(), install.string()));
    EXPECT_TRUE(quillon::StartFolderDiffers(other.string(), install.string()));
    // Letter case counts in Linux paths.
    EXPECT_TRUE(quillon::StartFolderDiffers((home() / "INSTALL").string(), install.string()));
}

TEST_F(QuillonAppTest, StartFolderQuestionRecordsTheProgramsFolderOnlyOnYes) {
    const fs::path install = home() / "install";
    const fs::path moved = home() / "moved";
    fs::create_directories(install);
    fs::create_directories(moved);
    {
        // This inner scope destroys the environment before another one is constructed below, so
        // the final check reads the stored folder and not a value kept in this object.
        tolapi::CEnvironment environment((install.string() + "/").c_str());
        EXPECT_FALSE(quillon::CheckStartFolder(install.string(), environment));
        EXPECT_TRUE(m_recorder.shown().empty());

        // The answers are used in order. No returns false and records nothing, so the next call
        // asks again; Yes returns true and records the folder.
        m_recorder.answerWith({platform::IDNO, platform::IDYES});
        EXPECT_FALSE(quillon::CheckStartFolder(moved.string(), environment));
        EXPECT_TRUE(quillon::CheckStartFolder(moved.string(), environment));
    }
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].text.find("currently \"" + install.string() + "/\" , from now on the name of the Quillon "
                                 "start up folder is \"" + moved.string() + "\""),
              std::string::npos)
        << shown[0].text;
    tolapi::CEnvironment reread((install.string() + "/").c_str());
    // The folder was passed in without a trailing slash and is read back with one.
    EXPECT_EQ(reread.GetCorvaneDir(), moved.string() + "/");
}

TEST_F(QuillonAppTest, GatewayConfiguratorAndHelpFileLiveInTheInstallFolder) {
    // The trailing slash is required, since file names are appended directly to this string.
    const std::string install = (home() / "install").string() + "/";
    fs::create_directories(install);
    EXPECT_FALSE(quillon::HasPortwickConfig(install));
    // The temporary stream is closed at the end of the statement, so the file exists when the next
    // line looks for it.
    std::ofstream(install + "PWKConfig.exe") << "x";
    EXPECT_TRUE(quillon::HasPortwickConfig(install));
    EXPECT_EQ(quillon::HelpFilePath(install), install + "QuillonE.hlp");
    // The help file's name changes from E to J between two calls with the same folder, so the
    // language is looked up at each call.
    quillon_test::LanguageGuard japanese("ja");
    EXPECT_EQ(quillon::HelpFilePath(install), install + "QuillonJ.hlp");
}

}  // namespace
