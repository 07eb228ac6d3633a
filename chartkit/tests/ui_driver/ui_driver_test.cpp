// The test-only UI driver plug-in loaded into a Qt program as the server tests load it: a script
// of known steps is played on the program's window, and a script with a step the driver does not
// know, or without the words a step needs, is not played at all but named in its report, so a
// typo in a test's script fails that test.
#include "testing/child_process.h"
#include "testing/file_text.h"
#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::fileText;

// A program whose window "driven" holds an edit box "name" and a list "items" of three rows,
// with the driver loaded from the build's plug-in folder; it prints the edit box's text and the
// list's row 300 ms after its report (args[0]) has something in it (time for a driver that went on
// to play a step), or after 10 s.
CORVANE_TEST_CHILD(ui_driver_program) {
    setenv("QT_PLUGIN_PATH", CHARTKIT_UI_DRIVER_DIR, 1);
    setenv("QT_QPA_GENERIC_PLUGINS", "corvaneuidriver", 1);
    QApplication& app = testing_support::offscreenApplication();
    QWidget window;
    window.setObjectName("driven");
    window.setWindowTitle("Driven");
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit;
    edit->setObjectName("name");
    layout->addWidget(edit);
    auto* items = new QListWidget;
    items->setObjectName("items");
    items->addItems({"one", "two", "three"});
    layout->addWidget(items);
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (fileText(args.at(0)).empty() && clock.elapsed() < 10000) {
        app.processEvents();
        QThread::msleep(10);
    }
    clock.restart();
    while (clock.elapsed() < 300) {
        app.processEvents();
        QThread::msleep(10);
    }
    std::printf("edit: %s\nrow: %d\n", edit->text().toStdString().c_str(), items->currentRow());
    return 0;
}

struct Script {
    const char* name;
    const char* steps;   // after the report-file line
    const char* report;  // what the report holds
    const char* shown;   // what the program printed
};

void PrintTo(const Script& script, std::ostream* os) {
    *os << script.name;
}

class UiDriverTest : public ::testing::TestWithParam<Script> {};

TEST_P(UiDriverTest, PlaysAWellFormedScriptAndRefusesAnyOtherWithItsBadStepsInTheReport) {
    const std::string id = std::to_string(::getpid());
    const fs::path script = fs::temp_directory_path() / ("ui-driver-test-" + id + ".txt");
    const fs::path report = fs::temp_directory_path() / ("ui-driver-test-report-" + id + ".txt");
    fs::remove(report);
    std::ofstream(script) << "report-file " << report.string() << "\n" << GetParam().steps;
    setenv("CORVANE_UI_SCRIPT", script.c_str(), 1);
    const auto [code, output] = testing_support::runChild("ui_driver_program", {report.string()});
    unsetenv("CORVANE_UI_SCRIPT");
    const std::string reported = fileText(report);
    fs::remove(script);
    fs::remove(report);
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(reported, GetParam().report) << output;
    EXPECT_NE(output.find(GetParam().shown), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, UiDriverTest,
    ::testing::Values(
        Script{"WellFormed", "window driven\nset name typed text\nselect items 2\nreport\n",
               "driven|Driven\n", "edit: typed text\nrow: 2\n"},
        // A step before the bad one is not played either: the edit box stays empty.
        Script{"UnknownStep", "window driven\nset name typed\nselcet items 2\nreport\n",
               "bad step 4: selcet items 2\n", "edit: \n"},
        Script{"StepWithoutItsWords", "window driven\nset name typed\nrows items\nreport\n",
               "bad step 4: rows items\n", "edit: \n"},
        Script{"RowThatIsNoNumber", "window driven\nset name typed\nselect items two\nreport\n",
               "bad step 4: select items two\n", "edit: \n"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
