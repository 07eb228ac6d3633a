// Message boxes through the presenter: button sets and default buttons, a recorder that sees what
// was shown, thread-safe replacement, and the fatal path both observed and for real in a child.
#include "platform/message_box.h"
#include "platform/message_box_recorder.h"

#include "platform/log.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

using namespace platform;
using testing_support::SystemHomeTest;

namespace {

// The newline stays in the box's text but becomes a space in the log, so the checks on the two
// differ.
const char kDeadlocked[] = "System Resources are deadlocked.\nProgram will be terminated.";
const char kInsufficient[] = "Insufficient Resources.\nProgram will be terminated.";

// Gives an empty string when the file cannot be opened, so a search in the result fails with a
// plain message.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MessageBoxButtons, DefaultButtonFollowsTheSetAndTheDefaultFlag) {
    struct Case {
        UINT flags;
        int expected;
    };
    // The default flag picks by position within the set: MB_YESNOCANCEL holds Yes, No, Cancel, so
    // MB_DEFBUTTON2 gives IDNO and MB_DEFBUTTON3 gives IDCANCEL.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
        // A default beyond the set falls back to the first button.
        {MB_OK | MB_DEFBUTTON3, IDOK},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},
        // Icons and modality do not change the buttons.
        {MB_OK | MB_ICONSTOP | MB_TOPMOST | MB_SYSTEMMODAL, IDOK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageBoxDefaultButton(c.flags), c.expected) << "flags 0x" << std::hex << c.flags;
    }
}

class MessageBoxTest : public SystemHomeTest {};

TEST_F(MessageBoxTest, RecorderSeesEveryBoxAndAnswersAsScripted) {
    MessageBoxRecorder recorder;
    // Differs on purpose from the default of the first box, which would be IDYES, so the answer
    // can only have come from the script.
    recorder.answerWith({IDNO});
    EXPECT_EQ(MessageBox(7, "Save changes?", "Quillon", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    // Nothing scripted is left: the default button answers.
    EXPECT_EQ(MessageBox(0, "Retry?", "Quillon", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);

    auto shown = recorder.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, 7u);
    EXPECT_EQ(shown[0].text, "Save changes?");
    EXPECT_EQ(shown[0].caption, "Quillon");
    EXPECT_EQ(shown[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
    // Masked so that only the default-button bits are compared, not the button set.
    EXPECT_EQ(shown[1].flags & MB_DEFMASK, MB_DEFBUTTON2);
}

TEST_F(MessageBoxTest, RecorderPutsBackThePresenterItReplaced) {
    MessageBoxRecorder outer;
    {
        // Recorders nest like a stack: the inner one takes over the boxes while it lives, and its
        // end puts the outer one back. They have to end in the reverse order of their making,
        // which the block ensures.
        MessageBoxRecorder inner;
        MessageBox(0, "inner", "c", MB_OK);
        EXPECT_EQ(inner.shown().size(), 1u);
    }
    MessageBox(0, "outer", "c", MB_OK);
    // Exactly one box: the inner recorder did not pass its own on to the outer one.
    ASSERT_EQ(outer.shown().size(), 1u);
    EXPECT_EQ(outer.shown()[0].text, "outer");
}

TEST_F(MessageBoxTest, DefaultPresenterWritesTheLogAndTakesTheDefaultButton) {
    // No recorder is in place here, so nothing is scripted and the second button of Yes and No
    // answers.
    EXPECT_EQ(MessageBox(0, "Overwrite the file?", "Quillon", MB_YESNO | MB_DEFBUTTON2), IDNO);
    std::string log = readFile(logFilePath());
    EXPECT_NE(log.find("[Quillon] Overwrite the file?"), std::string::npos) << log;
}

TEST_F(MessageBoxTest, PresenterCanBeReplacedWhileOtherThreadsShowBoxes) {
    // The presenters hold these counters by reference, so the counters must outlive every call;
    // the old presenter is put back before they go out of scope.
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    std::atomic<bool> stop{false};
    auto previous = setMessageBoxPresenter([&](const MessageBoxRequest&) {
        ++first;
        return IDOK;
    });
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop) {
                int answer = MessageBox(0, "x", "y", MB_OK);
                // A box may meet either presenter, depending on timing, so both answers are right.
                // Any other value would mean the call reached neither of them.
                if (answer != IDOK && answer != IDYES) ++wrong;
            }
        });
    }
    // The last swap is number 199, an odd one, so the loop ends with the presenter that counts in
    // `first`; the one set after it counts in `second`.
    for (int swap = 0; swap < 200; ++swap) {
        if (swap % 2 == 0) {
            setMessageBoxPresenter([&](const MessageBoxRequest&) {
                ++second;
                return IDYES;
            });
        } else {
            setMessageBoxPresenter([&](const MessageBoxRequest&) {
                ++first;
                return IDOK;
            });
        }
    }
    // Keep the boxes coming until both presenters have been used.
    setMessageBoxPresenter([&](const MessageBoxRequest&) {
        ++second;
        return IDYES;
    });
    // Bounded, so that threads which get no time cannot hang the test. `second` may therefore
    // still be 0 afterwards, and the last check uses the sum of both counters.
    for (int i = 0; i < 10000 && second.load() == 0; ++i) std::this_thread::yield();
    stop = true;
    // The threads are joined before the old presenter returns, so none of their boxes can reach
    // it.
    for (auto& thread : threads) thread.join();
    setMessageBoxPresenter(std::move(previous));
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(first.load() + second.load(), 0);
}

TEST_F(MessageBoxTest, FatalPathShowsATopmostOkBoxAndAsksForTheExitCode) {
    MessageBoxRecorder recorder;
    // With a recorder in place this call returns and the code is only noted; without one it would
    // end the test program.
    fatalExit(9331, kDeadlocked, "TolApi");
    ASSERT_EQ(recorder.shown().size(), 1u);
    const MessageBoxRequest box = recorder.shown()[0];
    EXPECT_EQ(box.text, kDeadlocked);
    // Only the button set is compared, so an icon in the flags does not matter.
    EXPECT_EQ(box.flags & MB_TYPEMASK, MB_OK);
    EXPECT_EQ(box.flags & MB_TOPMOST, MB_TOPMOST);
    // The recorder keeps the whole code, 9331; the cut to 8 bits happens only when a real process
    // ends.
    EXPECT_EQ(recorder.exitCodes(), std::vector<int>{9331});
    EXPECT_NE(readFile(logFilePath()).find("fatal 9331: System Resources are deadlocked. Program will be terminated."),
              std::string::npos);
}

CORVANE_TEST_CHILD(fatal_exit) {
    int code = std::stoi(args.at(0));
    platform::fatalExit(code, code == 9330 ? kInsufficient : kDeadlocked, "TolApi");
    return 0;  // never reached: the default handler ends the process
}

TEST_F(MessageBoxTest, FatalPathEndsTheRealProcessWithTheCodesLowByte) {
    for (int code : {9330, 9331}) {
        // The child has no recorder, so the default handler really ends it. 9330 is 36 * 256 +
        // 114, so the parent sees 114, and 115 for 9331. The 0 returned after fatalExit in the
        // child would fail this check.
        auto [exitCode, output] = testing_support::runChild("fatal_exit", {std::to_string(code)});
        // Linux passes only the low 8 bits of an exit code to the parent.
        EXPECT_EQ(exitCode, code & 0xFF) << output;
        EXPECT_NE(output.find("Program will be terminated."), std::string::npos) << output;
    }
    // Read once after both children have ended: they write to the same log file as this process,
    // and the second one must not have erased the first one's line.
    std::string log = readFile(logFilePath());
    EXPECT_NE(log.find("fatal 9330: Insufficient Resources."), std::string::npos) << log;
    EXPECT_NE(log.find("fatal 9331: System Resources are deadlocked."), std::string::npos) << log;
}

}  // namespace
