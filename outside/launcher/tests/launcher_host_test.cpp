// "TallyScopeLuncher.EXE" started as the editor starts it, offscreen, on the test view program:
// each command-line form, a view closing itself, a busy view destroyed on the retry, the
// input-master right disabling the other view, and activation raising the master's window.
#include "test_view_control.h"

#include "platform/process.h"
#include "platform/system_home.h"
#include "platform/system_time.h"
#include "platform/window.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::HWND;

namespace {

// Starts the launcher as a child process and drives its views from outside. The fixture fills the
// install folder with the program, the view library and two settings files, and start() runs it
// with one test's arguments. What happens inside is read back from two polled files: the log, and
// the frames file, which gives each view's window handle, key and node. The tests send commands to
// those handles and then wait for the exit code, so a test must get its views closed before it
// returns.
constexpr platform::UINT kMessageClose = 0x0010;
// The upper limit of each wait, 20 seconds; the polls return as soon as their condition holds, so
// only a failing run takes this long.
constexpr platform::DWORD kWaitMs = 20000;

// One line of the frames file: handle, key, then the node name, which may be empty or hold spaces.
struct Frame {
    HWND hwnd = 0;
    platform::DWORD key = 0;
    std::string node;
};

// Holds one launcher process at a time; a test that starts it again must first have waited for the
// previous run to end.
class LauncherHostTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_install = platform::installDir();
        fs::create_directories(m_install / "TallyScope");
        fs::copy_file(LAUNCHER_PROGRAM, m_install / "TallyScopeLuncher.EXE");
        fs::create_symlink(TALLYSCOPE_TEST_VIEW, m_install / "TestView.so");
        // Both settings files name the same library and differ in title and ClassName, so one
        // library serves as two installed programs. Each stream is a temporary that closes at the
        // end of its statement, which puts the text on disk before a launcher can read it.
        std::ofstream(m_install / "TallyScope" / "plain.INI")
            << "DLLName=TestView.so\nEnglishTitle=Plain\nGroupNo=1\nSortNo=1\n";
        std::ofstream(m_install / "TallyScope" / "alt.INI")
            << "DLLName=TestView.so\nClassName=Alt\nEnglishTitle=Alt view\nGroupNo=1\nSortNo=2\n";
    }

    // A launcher left running fails the test, even if its other checks passed, and is ended before
    // the base class tears down, so that it does not run on into the next test.
    void TearDown() override {
        if (m_launcher.isRunning()) {
            ADD_FAILURE() << "the launcher was still running";
            m_launcher.terminate(99);
            m_launcher.wait(kWaitMs);
        }
        SystemHomeTest::TearDown();
    }

    void start(const std::vector<std::string>& arguments) {
        std::vector<std::string> line = {(m_install / "TallyScopeLuncher.EXE").string()};
        line.insert(line.end(), arguments.begin(), arguments.end());
        platform::ProcessOptions options;
        // The offscreen platform lets Qt run without a display. TESTVIEW_DIR has to be the folder
        // in which waitForFrames looks for the frames file.
        options.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                               {"TESTVIEW_DIR", home().string()},
                               {"CORVANE_LANGUAGE", "en"}};
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // to its own waits and checks.
        ASSERT_TRUE(m_launcher.start(line, options)) << m_launcher.errorText();
    }

    // A time-out gives an empty optional, which equals no exit code, so a hanging launcher fails
    // the same comparison as a wrong code.
    std::optional<platform::DWORD> waitForEnd() {
        if (m_launcher.wait(kWaitMs) != platform::WaitResult::Ended) return std::nullopt;
        return m_launcher.exitCode();
    }

    // A file that does not exist yet reads as empty text, which lets the waits poll before the
    // launcher has written anything.
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string log() const { return readFile(platform::runDir() / "corvane.log"); }

    // Waits until the log holds `text` (or the launcher ended); true when it does.
    bool waitForLog(const std::string& text) {
        const uint64_t end = platform::GetTickCount64() + kWaitMs;
        while (platform::GetTickCount64() < end) {
            if (log().find(text) != std::string::npos) return true;
            // The log is read once more after the end is seen, because the launcher may have
            // written the text between the search above and its exit.
            if (!m_launcher.isRunning()) return log().find(text) != std::string::npos;
            platform::Sleep(20);
        }
        return false;
    }

    // Waits until `count` view frames have reported themselves.
    std::vector<Frame> waitForFrames(size_t count) {
        const uint64_t end = platform::GetTickCount64() + kWaitMs;
        std::vector<Frame> frames;
        while (platform::GetTickCount64() < end) {
            // Each pass reads the whole file from its start, so frames kept from the last pass
            // would be counted twice.
            frames.clear();
            std::istringstream lines(readFile(home() / testview::kFramesFile));
            for (std::string line; std::getline(lines, line);) {
                std::istringstream fields(line);
                Frame frame;
                fields >> frame.hwnd >> frame.key;
                fields.get();
                std::getline(fields, frame.node);
                frames.push_back(frame);
            }
            // Fewer frames than asked for can come back, after a time-out or when the launcher has
            // ended, so callers check the size before they index.
            if (frames.size() >= count || !m_launcher.isRunning()) break;
            platform::Sleep(20);
        }
        return frames;
    }

    fs::path m_install;
    platform::Process m_launcher;
};

TEST_F(LauncherHostTest, StartsTheTitledProgramForANodeAndEndsWhenTheViewClosesItself) {
    start({"/ViewType=Plain", "/Node=Line 1"});
    const auto frames = waitForFrames(1);
    ASSERT_EQ(frames.size(), 1u) << log();
    EXPECT_EQ(frames[0].node, "Line 1");
    EXPECT_NE(log().find("ts_WizardStart(\"Plain\", \"Line 1\") = 0"), std::string::npos) << log();

    // The command makes the view ask its host for the close. The log must then show the request,
    // the destroy answered with 1 for the same key, and the end after the last window.
    EXPECT_EQ(platform::SendMessage(frames[0].hwnd, testview::kCommandClose, 0, 0), 1);
    EXPECT_EQ(waitForEnd(), 0u) << log();
    const std::string key = std::to_string(frames[0].key);
    EXPECT_NE(log().find("close request for view " + key), std::string::npos) << log();
    EXPECT_NE(log().find("ts_DestroyTallyScope(" + key + ") = 1"), std::string::npos) << log();
    EXPECT_NE(log().find("last window closed"), std::string::npos) << log();
}

TEST_F(LauncherHostTest, OpensAViewFile) {
    const fs::path file = home() / "trend.#TS";
    std::ofstream(file, std::ios::binary)
        << "  <FILE:SIGN>Tollan_TallyScope</FILE:SIGN>\r\n<TallyScopeProgramHead>\r\n"
           "\t<ProgramName>TestView.so</ProgramName>\r\n\t<ProgramTitle>Plain</ProgramTitle>\r\n"
           "</TallyScopeProgramHead>\r\n<TestFrame>\r\n\t<Value>5</Value>\r\n</TestFrame>\r\n";
    start({file.string()});
    const auto frames = waitForFrames(1);
    ASSERT_EQ(frames.size(), 1u) << log();
    EXPECT_EQ(frames[0].node, "");
    EXPECT_NE(log().find("ts_LoadStart(\"" + file.string() + "\") = 0"), std::string::npos)
        << log();
    platform::SendMessage(frames[0].hwnd, testview::kCommandClose, 0, 0);
    EXPECT_EQ(waitForEnd(), 0u) << log();
}

TEST_F(LauncherHostTest, NothingToStartEndsWithoutAWindow) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/ViewType=Unknown"}, std::vector<std::string>{"/nowhere/x.#TS"},
          std::vector<std::string>{}}) {
        // The three runs follow one another on the same process object, each ended before the next
        // starts. The log is searched only after the loop, so it has to keep the lines of earlier
        // runs.
        start(arguments);
        EXPECT_EQ(waitForEnd(), 1u) << log();
    }
    EXPECT_NE(log().find("no installed program titled \"Unknown\""), std::string::npos) << log();
    EXPECT_NE(log().find("ts_LoadStart(\"/nowhere/x.#TS\") = 9569"), std::string::npos) << log();
}

TEST_F(LauncherHostTest, ABusyViewIsAskedAgainUntilItsMajorFunctionEnds) {
    start({"/ViewType=Plain", "/Node="});
    const auto frames = waitForFrames(1);
    ASSERT_EQ(frames.size(), 1u) << log();
    const std::string key = std::to_string(frames[0].key);
    // Busy is set before the close is asked for, so that the first destroy meets a busy view and
    // is answered with 2.
    ASSERT_EQ(platform::SendMessage(frames[0].hwnd, testview::kCommandSetBusy, 1, 0), 1);
    ASSERT_EQ(platform::SendMessage(frames[0].hwnd, testview::kCommandClose, 0, 0), 1);
    ASSERT_TRUE(waitForLog("ts_DestroyTallyScope(" + key + ") = 2")) << log();
    EXPECT_TRUE(m_launcher.isRunning());
    EXPECT_TRUE(platform::IsWindow(frames[0].hwnd)) << "a busy view stays";

    // No second close is sent: once the view is no longer busy, the launcher's own retry has to
    // destroy it and end the program.
    ASSERT_EQ(platform::SendMessage(frames[0].hwnd, testview::kCommandSetBusy, 0, 0), 1);
    EXPECT_EQ(waitForEnd(), 0u) << log();
    const std::string text = log();
    EXPECT_LT(text.find("ts_DestroyTallyScope(" + key + ") = 2"),
              text.find("ts_DestroyTallyScope(" + key + ") = 1"));
}

TEST_F(LauncherHostTest, TheInputMasterRightDisablesTheOtherViewAndRaisesItsHolder) {
    start({"/ViewType=Plain", "/Node=Line 1"});
    auto frames = waitForFrames(1);
    ASSERT_EQ(frames.size(), 1u) << log();
    const HWND first = frames[0].hwnd;
    EXPECT_EQ(platform::SendMessage(first, testview::kCommandFork, 1, 0), 1) << log();
    frames = waitForFrames(2);
    ASSERT_EQ(frames.size(), 2u) << log();
    const HWND second = frames[1].hwnd;
    EXPECT_NE(log().find("ForkTallyScope(1)"), std::string::npos);
    EXPECT_NE(log().find("ts_WizardStart(\"Alt view\", \"\") = 0"), std::string::npos) << log();

    // Minimized first, so that the view is known to be inactive and the later 1 can be put down to
    // the right being bestowed.
    ASSERT_EQ(platform::SendMessage(first, testview::kCommandMinimize, 0, 0), 1);
    EXPECT_EQ(platform::SendMessage(first, testview::kCommandIsActive, 0, 0), 0);
    EXPECT_EQ(platform::SendMessage(first, testview::kCommandBestow, 0, 0), 1);
    EXPECT_EQ(platform::SendMessage(first, testview::kCommandIsActive, 0, 0), 1)
        << "the holder of the right is brought to the front";
    EXPECT_EQ(platform::SendMessage(second, testview::kCommandIsEnabled, 0, 0), 0);
    EXPECT_EQ(platform::SendMessage(first, testview::kCommandIsEnabled, 0, 0), 1);
    EXPECT_EQ(platform::SendMessage(second, testview::kCommandBestow, 0, 0), 0)
        << "one view holds the right at a time";

    EXPECT_EQ(platform::SendMessage(first, testview::kCommandRelease, 0, 0), 1);
    EXPECT_EQ(platform::SendMessage(second, testview::kCommandIsEnabled, 0, 0), 1);

    platform::SendMessage(first, testview::kCommandClose, 0, 0);
    // Waits until the first view is really destroyed; without this the check below could pass
    // merely because the launcher had not handled the close yet.
    ASSERT_TRUE(waitForLog("ts_DestroyTallyScope(" + std::to_string(frames[0].key) + ") = 1"));
    EXPECT_TRUE(m_launcher.isRunning()) << "one view is still open";
    platform::SendMessage(second, testview::kCommandClose, 0, 0);
    EXPECT_EQ(waitForEnd(), 0u) << log();
}

TEST_F(LauncherHostTest, TheSystemTimeBarShowsAHostWindowUntilItCloses) {
    start({"/SystemTimeBar="});
    ASSERT_TRUE(waitForLog("time bar window ")) << log();
    const std::string text = log();
    // The log gives the handle in decimal right after the marker text; stoul stops at the first
    // character that is no digit, so what follows in the log does no harm.
    const HWND window = static_cast<HWND>(
        std::stoul(text.substr(text.find("time bar window ") + std::strlen("time bar window "))));
    EXPECT_TRUE(m_launcher.isRunning());
    ASSERT_TRUE(platform::PostMessage(window, kMessageClose, 0, 0));
    EXPECT_EQ(waitForEnd(), 0u) << log();
}

}  // namespace
