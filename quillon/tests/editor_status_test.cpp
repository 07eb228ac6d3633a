// The editor status word: 0 -> 1 -> 2 on a start, refusal of a second editor, failures that put
// it back to 0, and two editors claiming it at once.
#include "quillon/editor_status.h"

#include "quillon/strings.h"

#include "language_guard.h"

#include "tolapi/master_image.h"

#include "platform/message_box_recorder.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using platform::MessageBoxRecorder;

// Opens the master image that holds the status word inside the test's system home. The home must
// be set up before the image is opened, and the image closed before the home is torn down.
class EditorStatusTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        ASSERT_EQ(m_master.Open(), 0u);
    }
    void TearDown() override {
        m_master.Close();
        SystemHomeTest::TearDown();
    }
    quillon_test::LanguageGuard m_language{"en"};
    // Catches the message boxes, so tests can check their text and number.
    MessageBoxRecorder m_recorder;
    tolapi::CWYRMaster m_master;
};

TEST_F(EditorStatusTest, StartTakesTheWordThroughOneToTwo) {
    std::vector<platform::DWORD> seen;
    // Each callback samples the word at the moment it is called, which makes the passing state
    // visible: connect must see 1 and the second step 2.
    auto connect = [&] {
        seen.push_back(quillon::EditorStatus(m_master));
        return 0;
    };
    auto easy = [&] {
        seen.push_back(quillon::EditorStatus(m_master));
        return 0;
    };
    EXPECT_EQ(quillon::StartEditorOnStatusWord(m_master, connect, easy), 0u);
    EXPECT_EQ(seen, (std::vector<platform::DWORD>{quillon::kEditorStarting, quillon::kEditorRunning}));
    EXPECT_EQ(quillon::EditorStatus(m_master), quillon::kEditorRunning);
    EXPECT_EQ(m_master.GetImage()->programStatus[0], 0u);  // the server's word is not touched
    EXPECT_TRUE(m_recorder.shown().empty());
}

TEST_F(EditorStatusTest, ASecondEditorIsRefusedAndLeavesTheWord) {
    for (platform::DWORD status : {quillon::kEditorStarting, quillon::kEditorRunning}) {
        // Puts the word in the state another editor would have left, covering both one still
        // starting and one already running.
        quillon::SetEditorStatus(m_master, status);
        bool connected = false;
        // The second callback can be null because a refused start calls neither callback.
        EXPECT_EQ(quillon::StartEditorOnStatusWord(m_master, [&] { connected = true; return 0; }, nullptr),
                  quillon::kStringEditorRunning);
        EXPECT_FALSE(connected);
        EXPECT_EQ(quillon::EditorStatus(m_master), status);
    }
    auto shown = m_recorder.shown();
    // One message for each of the two refusals.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Quillon is currently running.");
}

TEST_F(EditorStatusTest, FailedConnectOrTolEasyPutTheWordBackToZero) {
    bool easyStarted = false;
    // The connect error comes back unchanged as the result, and the second step must not run after
    // it.
    EXPECT_EQ(quillon::StartEditorOnStatusWord(m_master, [] { return 9346; }, [&] { easyStarted = true; return 0; }),
              9346u);
    EXPECT_FALSE(easyStarted);
    EXPECT_EQ(quillon::EditorStatus(m_master), quillon::kEditorNone);

    // Here connecting succeeds, so the word has already reached 2 when the second step fails; it
    // must go back to 0 from there too.
    EXPECT_EQ(quillon::StartEditorOnStatusWord(m_master, [] { return 0; }, [] { return 9350; }), 9350u);
    EXPECT_EQ(quillon::EditorStatus(m_master), quillon::kEditorNone);
    EXPECT_EQ(m_recorder.shown().size(), 2u);

    // The next start is not refused.
    EXPECT_EQ(quillon::StartEditorOnStatusWord(m_master, [] { return 0; }, [] { return 0; }), 0u);
}

TEST_F(EditorStatusTest, OfTwoEditorsClaimingAtOnceExactlyOneRuns) {
    // A second opening of the same image plays the other editor, so both claims compete for one
    // word.
    tolapi::CWYRMaster other;
    ASSERT_EQ(other.Open(), 0u);
    for (int round = 0; round < 200; ++round) {
        // Without this reset the word would still be 1 from the round before and neither claim
        // could win.
        quillon::SetEditorStatus(m_master, quillon::kEditorNone);
        // Holds both threads at the gate until each has been created, so that the claims overlap
        // as closely as possible; the many rounds raise the chance of a real collision.
        std::atomic<bool> go{false};
        std::atomic<int> winners{0};
        auto claim = [&](tolapi::CWYRMaster& master) {
            while (!go.load()) std::this_thread::yield();
            if (quillon::ClaimEditorStatus(master)) ++winners;
        };
        // std::thread copies its arguments, so std::ref is needed to hand over the master itself.
        std::thread first(claim, std::ref(m_master));
        std::thread second(claim, std::ref(other));
        go = true;
        first.join();
        second.join();
        // Checked only after both joins: a fatal check that left the test with a joinable thread
        // would end the program. Zero winners would mean both were refused, two that both claimed
        // the word.
        ASSERT_EQ(winners.load(), 1) << round;
        ASSERT_EQ(quillon::EditorStatus(m_master), quillon::kEditorStarting);
    }
    other.Close();
}

}  // namespace
