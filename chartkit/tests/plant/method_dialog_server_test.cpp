// The engine's Property command in TOLLAN.EXE (started as for a user, the real engine, the node
// program): the status window of the server lists a client's database, its Property command
// opens the sampling-method dialog in the engine's own help-pane host, and what is typed there
// reaches the database's settings file. The server's windows are worked by a Qt plug-in that
// plays a script on them, as a user at the screen would.
#include "engine_plant_fixture.h"

#include "chartkit/gathering_property.h"

#include <cstdlib>
#include <fstream>
#include <atomic>
#include <sstream>
#include <thread>

namespace {

using namespace tollan_test;
namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MethodDialogServerTest : public EnginePlantTest {
protected:
    void SetUp() override {
        // The plug-in goes into the server only: the test program has no Qt application yet
        // when it starts, and none is made with these set.
        fs::create_directories(CORVANE_SCREENSHOT_DIR);
        const fs::path script = scriptPath();
        std::ofstream(script) << m_script;
        setenv("QT_PLUGIN_PATH", CHARTKIT_UI_DRIVER_DIR, 1);
        setenv("QT_QPA_GENERIC_PLUGINS", "corvaneuidriver", 1);
        setenv("CORVANE_UI_SCRIPT", script.c_str(), 1);
        if (!m_language.empty()) setenv("CORVANE_LANGUAGE", m_language.c_str(), 1);
        EnginePlantTest::SetUp();
        unsetenv("CORVANE_LANGUAGE");
        unsetenv("CORVANE_UI_SCRIPT");
        unsetenv("QT_QPA_GENERIC_PLUGINS");
        unsetenv("QT_PLUGIN_PATH");
    }
    static fs::path scriptPath() { return fs::temp_directory_path() / ("ui-" + std::to_string(::getpid()) + ".txt"); }
    void TearDown() override {
        EnginePlantTest::TearDown();
        // The driver's files, also when a check ended the test early.
        const std::string pid = std::to_string(::getpid());
        for (const std::string& name :
             {"ui-" + pid + ".txt", "ui-go-" + pid, "ui-report-" + pid + ".txt",
              "ui-report-ja-" + pid + ".txt"})
            fs::remove(fs::temp_directory_path() / name);
    }
    uint32_t interval() {
        chartkit::CGatheringProperty saved;
        if (saved.LoadPermancenc(settingsPath().c_str(), nullptr, false) != 0) return 0;
        return saved.GetAlwaysGatheringInterval()->GetGatheringInterval();
    }
    std::string m_script;
    std::string m_language;  // the server's, when not the default
};

class PropertyThroughServerTest : public MethodDialogServerTest {
protected:
    PropertyThroughServerTest() {
        const std::string report = (fs::temp_directory_path() / reportName()).string();
        m_script = "report-file " + report +
                   "\n"
                   // The status window, once it lists the database: its row, then Property.
                   "window 25001\nrows 4001 1\nselect 4001 0\nclick 4017\n"
                   // The method dialog in the engine's host: the interval typed, OK.
                   "window 25035\nreport\nwait-file " + goPath().string() +
                   "\nset 3175 9\nshot " + screenshot() +
                   "\nclick 1\n";
    }
    // Made by the test once it has seen the dialog open and asked the server meanwhile.
    static fs::path goPath() {
        return fs::temp_directory_path() / ("ui-go-" + std::to_string(::getpid()));
    }
    static std::string reportName() { return "ui-report-" + std::to_string(::getpid()) + ".txt"; }
    static std::string screenshot() {
        return std::string(CORVANE_SCREENSHOT_DIR) + "/chartkit-method-through-server-en.png";
    }
};

TEST_F(PropertyThroughServerTest, ThePropertyCommandEditsTheDatabasesSettingsInTheServersDialog) {
    const fs::path report = fs::temp_directory_path() / reportName();
    fs::remove(report);
    fs::remove(goPath());
    ASSERT_EQ(interval(), 1u);
    // A client opens the database and asks for the server's status window (264).
    const uint32_t db = open();
    ASSERT_EQ(throwBall(BallBytes(264, 24 + 8, 8)).answerCode, 0u);
    // The dialog opens in the engine's host.
    ASSERT_TRUE(pumpUntil([&] { return !fileText(report).empty(); }, 30s)) << m_server.output();
    EXPECT_EQ(fileText(report), "25035|Sampling method\n");
    // While it is open the server answers its clients (as a dialog's loop dispatches the
    // server's messages): a status request is answered before the dialog goes.
    // (Should it not answer, a watchdog lets the dialog end after 10 s, which frees the server.)
    std::atomic<bool> answered{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !answered.load(); ++i) std::this_thread::sleep_for(50ms);
        if (!answered.load()) std::ofstream(goPath()) << "go";
    });
    const Answer status = control(db, 9);
    const bool inTime = !fs::exists(goPath());
    answered.store(true);
    watchdog.join();
    EXPECT_TRUE(inTime) << "the server stood still while the dialog was open";
    ASSERT_EQ(status.throwResult, 0) << "no answer at all: " << m_server.output();
    EXPECT_EQ(status.answerCode, 0u);
    EXPECT_EQ(status.u32(48), 0u) << "the database is not polling yet";
    std::ofstream(goPath()) << "go";
    // Typed into and ended with OK: the settings file holds the new interval.
    EXPECT_TRUE(pumpUntil([&] { return interval() == 9u; }, 30s)) << m_server.output();
    EXPECT_TRUE(fs::exists(screenshot()));
    // The server goes on serving: the database polls with its new settings.
    ASSERT_EQ(control(db, 1).answerCode, 0u);
    const uint32_t polling = stateOf(db);
    EXPECT_TRUE(polling == 1 || polling == 2) << polling;
    ASSERT_EQ(control(db, 2).answerCode, 0u);
    fs::remove(report);
    fs::remove(goPath());
}

// The server started in Japanese: the dialog's host carries the page's Japanese title; Cancel
// leaves the settings file as it was.
class JapanesePropertyThroughServerTest : public MethodDialogServerTest {
protected:
    JapanesePropertyThroughServerTest() {
        m_language = "ja";
        m_script = "report-file " + report().string() +
                   "\nwindow 25001\nrows 4001 1\nselect 4001 0\nclick 4017\n"
                   "window 25035\nreport\nset 3175 5\nshot " + screenshot() +
                   "\nclick 2\nwindow 25001\nreport\n";
    }
    static fs::path report() {
        return fs::temp_directory_path() / ("ui-report-ja-" + std::to_string(::getpid()) + ".txt");
    }
    static std::string screenshot() {
        return std::string(CORVANE_SCREENSHOT_DIR) + "/chartkit-method-through-server-ja.png";
    }
};

TEST_F(JapanesePropertyThroughServerTest, TheDialogIsTitledInJapaneseAndCancelKeepsTheSettings) {
    fs::remove(report());
    const std::string before = fileText(settingsPath());
    const uint32_t db = open();
    ASSERT_EQ(throwBall(BallBytes(264, 24 + 8, 8)).answerCode, 0u);
    ASSERT_TRUE(pumpUntil([&] { return fileText(report()).find("25001|") != std::string::npos; },
                          30s))
        << fileText(report()) << m_server.output();
    EXPECT_EQ(fileText(report()).substr(0, fileText(report()).find('\n') + 1),
              "25035|収集方法\n");
    EXPECT_TRUE(fs::exists(screenshot()));
    EXPECT_EQ(fileText(settingsPath()), before);
    EXPECT_EQ(stateOf(db), 0u) << "the server answers after the dialog";
    fs::remove(report());
}

// Asked to end while the Property dialog is open (nobody ends the dialog): the server closes the
// dialog and ends as usual, its clients told.
class StopWithPropertyOpenTest : public MethodDialogServerTest {
protected:
    StopWithPropertyOpenTest() {
        m_script = "report-file " + report().string() +
                   "\nwindow 25001\nrows 4001 1\nselect 4001 0\nclick 4017\n"
                   "window 25035\nreport\nwait-file " + never().string() + "\n";
    }
    static fs::path report() {
        return fs::temp_directory_path() / ("ui-report-stop-" + std::to_string(::getpid()) + ".txt");
    }
    static fs::path never() {
        return fs::temp_directory_path() / ("ui-never-" + std::to_string(::getpid()));
    }
};

TEST_F(StopWithPropertyOpenTest, SigtermClosesTheOpenDialogAndEndsTheServer) {
    fs::remove(report());
    fs::remove(never());
    open();
    ASSERT_EQ(throwBall(BallBytes(264, 24 + 8, 8)).answerCode, 0u);
    ASSERT_TRUE(pumpUntil([&] { return !fileText(report()).empty(); }, 30s)) << m_server.output();
    EXPECT_EQ(fileText(report()), "25035|Sampling method\n");
    EXPECT_EQ(stopServer(), 0) << "the server went on with the dialog open\n" << m_server.output();
    fs::remove(report());
}

}  // namespace
