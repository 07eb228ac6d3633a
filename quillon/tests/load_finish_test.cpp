// The load report: server errors, load errors with the requested path, the document following the
// server's project, and the status window closed in every case.
#include "quillon/load_finish.h"

#include "quillon/quillon_app.h"
#include "quillon/server_image_users.h"
#include "quillon/status_window.h"
#include "quillon/strings.h"

#include "language_guard.h"

#include "tolapi/published_tables.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds load reports to OnLoadNetworkProjectFinish and checks what they leave behind in the
// application, the document and the server image. The document only notes its calls, and the
// counted image hands out m_image while counting attaches and detaches. SetUp opens the status
// window before each test, and finish passes the fixture's members on with the three codes of a
// report. A server result or a load error ends the work before the image is attached; otherwise
// ProjectPath decides between loading and a new document.
class RecordingDocument : public quillon::CLoadFinishDocument {
public:
    bool IsModified() const override { return modified; }
    void SetModifiedFlag(bool value) override { modified = value; }
    int LoadFromServer(const std::string& path, platform::DWORD flags) override {
        calls.push_back("load:" + path + ":" + std::to_string(flags));
        return 1;
    }
    void NewDocument() override { calls.push_back("new"); }

    bool modified = false;
    std::vector<std::string> calls;
};

class LoadFinishTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Leaves ProjectPath empty; a test that wants a load copies a path in first.
        std::memset(&m_image, 0, sizeof(m_image));
        m_app.m_strRequestedProject = "/p/line.npj";
        // A fatal failure here keeps the test body from running without a window. The callback is
        // expected to have run once when a report is over.
        ASSERT_NE(quillon::CStatusWindow::Open(m_app, quillon::kStringLoadingProject, [this] { ++m_saveEnabled; }),
                  nullptr);
    }
    void finish(platform::DWORD result, platform::DWORD loadError, platform::DWORD flags) {
        quillon::OnLoadNetworkProjectFinish(m_app, m_nodeImage, m_document, m_loading, result, loadError, flags);
    }

    quillon_test::LanguageGuard m_language{"en"};
    platform::MessageBoxRecorder m_recorder;
    quillon::CQuillonApp m_app;
    tolapi::CProgramNPJImage m_image;
    int m_attaches = 0;
    int m_detaches = 0;
    // The three functions attach, give the data and detach. Both counters must end equal, or the
    // image would stay attached.
    quillon::CCountedImage m_nodeImage{{[this] { ++m_attaches; return 0; }, [this]() -> void* { return &m_image; },
                                        [this] { ++m_detaches; }}};
    RecordingDocument m_document;
    bool m_loading = true;
    int m_saveEnabled = 0;
};

TEST_F(LoadFinishTest, TheDocumentFollowsTheServersProjectAndKeepsItsModifiedFlag) {
    std::strcpy(m_image.ProjectPath, "/p/line.npj");
    // Set beforehand, since with flags 1 the flag must come through the load unchanged.
    m_document.modified = true;
    finish(0, 0, 1);
    EXPECT_EQ(m_document.calls, std::vector<std::string>{"load:/p/line.npj:1"});
    EXPECT_TRUE(m_document.modified);
    EXPECT_FALSE(m_loading);
    EXPECT_EQ(m_attaches, 1);
    EXPECT_EQ(m_detaches, 1);
    EXPECT_EQ(m_app.m_pStatusWindow, nullptr);
    EXPECT_EQ(m_saveEnabled, 1);
    EXPECT_TRUE(m_recorder.shown().empty());
}

TEST_F(LoadFinishTest, AnEmptyProjectPathGivesANewDocumentAndFlagsZeroMarkItModified) {
    finish(0, 0, 1);
    EXPECT_EQ(m_document.calls, std::vector<std::string>{"new"});
    EXPECT_FALSE(m_document.modified);
    m_document.calls.clear();
    // The window is already closed and m_loading already false, so this also runs a report that
    // finds neither.
    finish(0, 0, 0);
    EXPECT_EQ(m_document.calls, std::vector<std::string>{"new"});
    EXPECT_TRUE(m_document.modified);
}

TEST_F(LoadFinishTest, ALoadErrorIsShownWithTheRequestedPathAndTheDocumentStays) {
    finish(0, quillon::kStringIllegalFile, 1);
    auto shown = m_recorder.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "File Name:</p/line.npj>\nIllegal File");
    EXPECT_TRUE(m_document.calls.empty());
    EXPECT_EQ(m_attaches, 0);
    EXPECT_EQ(m_app.m_pStatusWindow, nullptr);
}

TEST_F(LoadFinishTest, AServerResultLatchesTheFaultAndLaterReportsAttachNothing) {
    finish(9346, 0, 1);
    EXPECT_TRUE(m_app.ServerFault());
    EXPECT_EQ(m_app.m_pStatusWindow, nullptr);
    // These codes alone would give a new document; the fault kept in m_app since 9346 prevents it.
    finish(0, 0, 1);
    EXPECT_TRUE(m_document.calls.empty());
    EXPECT_EQ(m_attaches, 0);
}

}  // namespace
