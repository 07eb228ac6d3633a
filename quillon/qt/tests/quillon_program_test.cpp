// "Quillon.EXE" started as a user starts it (installed in the install folder, offscreen) against
// TOLLAN.EXE and the node program: the editor status word 0 -> 2 and back, a second editor refused
// with 61457, two started at once, a project named on the command line, the server ending.
#include "quillon/editor_status.h"

#include "server_fixture.h"

#include "tolapi/master_image.h"
#include "tolapi/published_tables.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/system_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kRunning = "Quillon is currently running.";

CORVANE_TEST_CHILD(quillon_editor) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("CORVANE_LANGUAGE", "en", 1);
    return testing_support::execProgram((platform::installDir() / "Quillon.EXE").string(), args);
}

// The editor installed where the install folder is, so its start-folder check finds them equal.
void installEditor() {
    const fs::path target = platform::installDir() / "Quillon.EXE";
    if (!fs::exists(target)) fs::copy_file(QUILLON_PROGRAM, target);
}

class QuillonProgramTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        installEditor();
        ASSERT_EQ(m_master.Open(), 0u);
    }
    void TearDown() override {
        for (auto* editor : {&m_first, &m_second}) {
            if (editor->pid() > 0 && !editor->wait(0ms)) {
                editor->kill(SIGTERM);
            }
        }
        m_master.Close();
    }
    platform::DWORD word() { return quillon::EditorStatus(m_master); }
    bool waitForWord(platform::DWORD value, std::chrono::milliseconds timeout = 30s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (word() == value) return true;
            std::this_thread::sleep_for(20ms);
        }
        return word() == value;
    }
    // Ends an editor as the desktop does (SIGTERM closes its window) and returns its exit code.
    std::optional<int> endEditor(testing_support::ChildProcess& editor) {
        ::kill(editor.pid(), SIGTERM);
        return editor.wait(30s);
    }

    tolapi::CWYRMaster m_master;
    testing_support::ChildProcess m_first;
    testing_support::ChildProcess m_second;
};

TEST_F(QuillonProgramTest, AStartTakesTheWordAndASecondEditorIsRefused) {
    ASSERT_EQ(word(), quillon::kEditorNone);
    m_first = testing_support::ChildProcess::start("quillon_editor", {});
    ASSERT_TRUE(waitForWord(quillon::kEditorRunning)) << m_first.output();

    m_second = testing_support::ChildProcess::start("quillon_editor", {"N"});
    const auto refused = m_second.wait(30s);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, 1);
    EXPECT_NE(m_second.output().find(kRunning), std::string::npos) << m_second.output();
    EXPECT_EQ(word(), quillon::kEditorRunning) << "the refused editor leaves the word";

    EXPECT_EQ(endEditor(m_first), std::optional<int>(0)) << m_first.output();
    EXPECT_EQ(word(), quillon::kEditorNone);
    EXPECT_EQ(m_first.output().find(kRunning), std::string::npos);
}

TEST_F(QuillonProgramTest, OfTwoEditorsStartedTogetherOneRuns) {
    m_first = testing_support::ChildProcess::start("quillon_editor", {});
    m_second = testing_support::ChildProcess::start("quillon_editor", {});
    ASSERT_TRUE(waitForWord(quillon::kEditorRunning));
    // One of them ends refused; the other keeps running.
    std::optional<int> firstEnd, secondEnd;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!firstEnd && !secondEnd && std::chrono::steady_clock::now() < end) {
        firstEnd = m_first.wait(50ms);
        if (!firstEnd) secondEnd = m_second.wait(50ms);
    }
    ASSERT_TRUE(firstEnd || secondEnd) << "one of them must be refused";
    testing_support::ChildProcess& refused = firstEnd ? m_first : m_second;
    testing_support::ChildProcess& running = firstEnd ? m_second : m_first;
    EXPECT_EQ(firstEnd ? *firstEnd : *secondEnd, 1);
    EXPECT_NE(refused.output().find(kRunning), std::string::npos) << refused.output();
    EXPECT_FALSE(running.wait(500ms).has_value()) << running.output();
    EXPECT_EQ(word(), quillon::kEditorRunning);
    EXPECT_EQ(endEditor(running), std::optional<int>(0)) << running.output();
    EXPECT_EQ(word(), quillon::kEditorNone);
}

TEST_F(QuillonProgramTest, AProjectOnTheCommandLineIsLoadedByTheServer) {
    const std::string path = (testFolder() / "plant.npj").string();
    quillon_test::writeProject(path, {{"PRESS1", 0x0A010001, 16}, {"RELAY2", 0x0A010002, 77}});
    m_first = testing_support::ChildProcess::start("quillon_editor", {path, "-N"});
    ASSERT_TRUE(waitForWord(quillon::kEditorRunning)) << m_first.output();
    tolapi::CWyrCtrl& reader = otherClient();
    std::string held;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (held != path && std::chrono::steady_clock::now() < end) {
        if (reader.AttachNodeProperty() == 0) {
            auto* image = static_cast<const tolapi::CProgramNPJImage*>(reader.GetLookNpj()->GetBlock()->MemAccess());
            held.assign(image->ProjectPath, strnlen(image->ProjectPath, sizeof(image->ProjectPath)));
            reader.DetachNodeProperty();
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(held, path) << m_first.output();
    EXPECT_EQ(endEditor(m_first), std::optional<int>(0)) << m_first.output();
}

CORVANE_TEST_CHILD(quillon_built_editor) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("CORVANE_LANGUAGE", "en", 1);
    return testing_support::execProgram(QUILLON_PROGRAM, args);
}

// A suite of its own: the editor of the build folder, whose folder is not the install folder,
// records its folder as the install folder when the question is answered Yes.
class QuillonAutomationStartTest : public QuillonProgramTest {};

TEST_F(QuillonAutomationStartTest, AnAutomationStartShowsNoWindowButStillAsksTheFolderQuestion) {
    m_first = testing_support::ChildProcess::start("quillon_built_editor", {"/Automation"});
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (m_first.output().find("start up folder") == std::string::npos && std::chrono::steady_clock::now() < end) {
        ASSERT_FALSE(m_first.wait(50ms).has_value()) << m_first.output();
    }
    EXPECT_NE(m_first.output().find("Even though Quillon's start up folder is currently"), std::string::npos)
        << m_first.output();
    // No frame: the editor status word is never taken.
    EXPECT_FALSE(m_first.wait(300ms).has_value());
    EXPECT_EQ(word(), quillon::kEditorNone);
    m_first.kill(SIGKILL);
}

// A suite of its own: its server is ended under the running editor.
class QuillonServerEndTest : public QuillonProgramTest {};

// The Looks of TolEasy clients that have entered a server table. A client enters all of its
// tables in one hold of the master lock, which this count takes too: more of them than before an
// editor started means that its TolEasy start is through.
constexpr platform::DWORD kTolEasyLookId = 0x00E50000;

int enteredTolEasyLooks(tolapi::CWYRMaster& master) {
    const tolapi::CWYRMemImage* image = master.GetImage();
    if (image == nullptr) return 0;
    master.ComLock();
    int entered = 0;
    for (platform::DWORD slot = 0; slot < master.SlotCount(); ++slot) {
        const tolapi::CConnectorContents& c = image->slots[slot];
        if (c.window != 0 && (c.connectorId & 0xFFFF0000u) == kTolEasyLookId && (c.flags & tolapi::kSlotEntered) != 0)
            ++entered;
    }
    master.ComUnlock();
    return entered;
}

TEST_F(QuillonServerEndTest, AKilledServerShowsTheMessageAndTheEditorClosesWithoutSaving) {
    const int enteredBefore = enteredTolEasyLooks(m_master);
    m_first = testing_support::ChildProcess::start("quillon_editor", {});
    ASSERT_TRUE(waitForWord(quillon::kEditorRunning)) << m_first.output();
    // The editor takes its status word before it starts TolEasy; a server killed before that start
    // is through is one that cannot start, not one that ended under a running editor.
    ASSERT_TRUE(quillon_test::pumpUntil([&] { return enteredTolEasyLooks(m_master) > enteredBefore; }, 30s))
        << m_first.output();
    killServer(SIGKILL);
    std::optional<int> ended;
    quillon_test::pumpUntil([&] { return (ended = m_first.wait(0ms)).has_value(); }, 30s);
    ASSERT_TRUE(ended.has_value()) << m_first.output();
    EXPECT_EQ(*ended, 0);
    EXPECT_NE(m_first.output().find("Tollan was terminated."), std::string::npos) << m_first.output();
    EXPECT_EQ(m_first.output().find("Save changes"), std::string::npos) << m_first.output();
}

}  // namespace
