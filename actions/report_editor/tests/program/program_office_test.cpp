// LayoutForge.exe as the report action's settings sheet starts it: the sheet's Edit Template runs
// the installed program (its arguments as separate values) on a template made here, the program
// opens it in an office of its own; once the template is open and both have come to rest, the
// user writes the settings file as the Settings dialog does and closes the office; the program ends on its next tick and the sheet reads the settings
// file back into its parameter text. A second run ends the program as the desktop does (SIGTERM):
// the office goes without saving.
//
// Every wait is bounded and the test ends only processes it started: the program is the test's
// own child, its office is found by the office's command line (it names this test's home) and
// its parent; a program still there after its way out (SIGTERM, which runs Cancel) is killed.
#include "report_office_fixture.h"

#include "report/action_content.h"
#include "report/form_config.h"
#include "report/temporary_data.h"

#include "spreadsheet/application.h"

#include "automation/dispatch.h"
#include "platform/system_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace report_editor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using automation::Variant;
using report_office_test::readFile;

std::vector<std::string> commandLine(int pid) {
    const std::string text = readFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> args;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

int parentOf(int pid) {
    // "pid (comm) state ppid ...": the name may hold blanks and parentheses, so read after the last ')'.
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    char state = 0;
    int parent = 0;
    return std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
}

bool alive(int pid) {
    // A child that has ended but is not yet reaped is a zombie: gone for this test.
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

std::vector<int> processIds() {
    std::vector<int> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos) pids.push_back(std::stoi(name));
    }
    return pids;
}

// The LayoutForge.exe this test process started, with its "/Temp" value.
struct Editor {
    int pid = 0;
    std::string temp;
};
std::optional<Editor> ourEditor() {
    for (int pid : processIds()) {
        if (parentOf(pid) != ::getpid()) continue;
        const std::vector<std::string> args = commandLine(pid);
        if (args.empty() || fs::path(args[0]).filename() != "LayoutForge.exe") continue;
        for (size_t i = 1; i + 1 < args.size(); ++i)
            if (args[i] == "/Temp") return Editor{pid, args[i + 1]};
    }
    return std::nullopt;
}

// The offices of this home whose ancestors include `program`.
std::vector<int> officesOf(int program) {
    std::vector<int> offices;
    for (int pid : report_office_test::ReportOfficeTest::officePids()) {
        for (int p = parentOf(pid), depth = 0; p > 1 && depth < 8; p = parentOf(p), ++depth) {
            if (p == program) {
                offices.push_back(pid);
                break;
            }
        }
    }
    return offices;
}

// CPU time (clock ticks) a process has used so far; 0 once it is gone.
long cpuTicks(int pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    // After the name: state (field 3) ... utime (14) and stime (15).
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) utime = std::atol(field.c_str());
        if (n == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

template <typename Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return pred();
}

// What the user thread saw and did.
struct UserRun {
    int program = 0;
    bool officeSeen = false;
    bool templateOpen = false;
    bool settled = false;
    bool endedOnItsOwn = false;
    bool wayOutTaken = false;  // SIGTERM was sent
    bool killed = false;       // still there after the way out
};

class TemplateEditorProgram : public report_office_test::ReportOfficeTest {
protected:
    void SetUp() override {
        ReportOfficeTest::SetUp();
        const fs::path content = platform::installDir() / "Content/TolExRpt";
        fs::create_directories(content);
        if (!fs::exists(content / "LayoutForge.exe"))
            fs::create_symlink(LAYOUTFORGE_PROGRAM, content / "LayoutForge.exe");
        fs::remove(platform::installDir() / "TolPrPnl.dll");
        fs::create_symlink(REPORT_EDITOR_TOLPRPNL, platform::installDir() / "TolPrPnl.dll");
        fs::create_directories(dir() / "My Templates");
        m_book = file("My Templates/Day.xlt");
        spreadsheet::Application maker = spreadsheet::Application::create();
        spreadsheet::Workbook made = maker.addWorkbook().value();
        ASSERT_TRUE(made.saveAs(m_book).ok());
        made.close(false);
        maker.quit();
        m_bookBytes = readFile(m_book);
    }

    // The sheet with Edit Template and then OK pressed on the form; `user` plays the user from
    // another thread while the sheet waits for the program. Returns the sheet's result.
    int32_t runSheet(const std::function<void(UserRun&)>& user, UserRun& run, std::string* out) {
        std::deque<int32_t> answers = {report::kFormEditTemplate, report::kFormOk};
        report::SettingsFormRunner previous = report::setSettingsFormRunner(
            [&](report::FormConfigModel& form, const report::OutputFolderPicker&) {
                form.TextTemplate = m_book;
                form.TextFolder = dir().string();
                form.TextOutput = "Out.xls";
                const int32_t answer = answers.empty() ? report::kFormCancelled : answers.front();
                if (!answers.empty()) answers.pop_front();
                return answer;
            });
        std::thread userThread([&] { user(run); });
        automation::DispatchPtr action = [] {
            report::ActionParts parts;
            parts.settings = std::make_unique<report::c_TemporaryData>();
            return automation::makeObject<report::ActionContent>(std::move(parts));
        }();
        Variant text, result;
        const automation::HRESULT hr = automation::callMethod(
            action.get(), "ParameterSheet2",
            {Variant(std::string()), Variant::byRef(text), Variant(std::string("Daily"))}, &result);
        userThread.join();
        report::setSettingsFormRunner(previous);
        EXPECT_EQ(hr, automation::S_OK);
        *out = text.deref().asText();
        return result.asI4();
    }

    // Finds the program and its office (bounded), lets `act` play the user, then waits for the
    // program to end; a program that does not is sent SIGTERM, then killed.
    static void playUser(UserRun& run, const std::function<void(const Editor&, const std::vector<int>&)>& act,
                         int signal, const fs::path& lockFile = {}) {
        std::optional<Editor> editor;
        if (!waitFor([&] { return (editor = ourEditor()).has_value(); }, 180s)) return;
        run.program = editor->pid;
        std::vector<int> offices;
        run.officeSeen = waitFor([&] { return !(offices = officesOf(editor->pid)).empty(); }, 180s);
        if (run.officeSeen && signal == 0) {
            // The user works once the template is open in it (the office's lock file beside the
            // book); an office lost while the program still starts is answered with a message.
            run.templateOpen = waitFor([&] { return fs::exists(lockFile); }, 180s);
            // ... and the program has finished starting: it and its office are quiet (only the
            // check timer's few calls) for two seconds.
            run.settled = waitFor(
                [&] {
                    auto total = [&] {
                        long ticks = cpuTicks(editor->pid);
                        for (int pid : offices) ticks += cpuTicks(pid);
                        return ticks;
                    };
                    const long before = total();
                    std::this_thread::sleep_for(2s);
                    return total() - before < 20;  // under 0.2 s of CPU in 2 s
                },
                120s);
        }
        if (run.officeSeen) {
            if (signal != 0) {
                // Served once the window runs, even when it comes while the book opens.
                ::kill(editor->pid, signal);
            } else {
                act(*editor, offices);
            }
            run.endedOnItsOwn = waitFor([&] { return !alive(editor->pid); }, 60s);
        }
        if (!run.endedOnItsOwn && alive(editor->pid)) {
            run.wayOutTaken = true;
            ::kill(editor->pid, SIGTERM);
            if (!waitFor([&] { return !alive(editor->pid); }, 30s)) {
                run.killed = true;
                ::kill(editor->pid, SIGKILL);
            }
        }
    }

    std::string m_book;
    std::string m_bookBytes;
};

TEST_F(TemplateEditorProgram, EditTemplateRunsLayoutForgeWhichEndsWithItsOfficeAndTheSettingsAreRead) {
    UserRun run;
    std::string text;
    const fs::path lockFile = dir() / "My Templates" / ".~lock.Day.xlt#";
    const int32_t result = runSheet(
        [&](UserRun& r) {
            playUser(
                r,
                [](const Editor& editor, const std::vector<int>& offices) {
                    // The settings file as the Settings dialog's OK writes it.
                    report::c_TemporaryData record;
                    record.LoadFromFile(editor.temp);
                    record.SetGroupNames({"FromEditor"}, 1);
                    record.SaveToFile(editor.temp);
                    // The user closes the office.
                    for (int pid : offices) ::kill(pid, SIGKILL);
                },
                0, lockFile);
        },
        run, &text);

    ASSERT_NE(run.program, 0) << "LayoutForge.exe was never started";
    EXPECT_TRUE(run.officeSeen) << "LayoutForge.exe never had its office";
    EXPECT_TRUE(run.templateOpen) << "the office never opened the template";
    EXPECT_TRUE(run.settled) << "LayoutForge.exe and its office never came to rest";
    EXPECT_TRUE(run.endedOnItsOwn) << "LayoutForge.exe did not end with its office";
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(result, report::kFormOk);
    // The parameter text holds the book and the settings file's groups, read back.
    EXPECT_NE(text.find("Day.xlt"), std::string::npos) << text;
    EXPECT_NE(text.find("FromEditor"), std::string::npos) << text;
    // Nothing saved by LayoutForge: the template is as it was made.
    EXPECT_EQ(readFile(m_book), m_bookBytes);
}

TEST_F(TemplateEditorProgram, TheDesktopEndingLayoutForgeEndsItsOfficeWithoutSaving) {
    UserRun run;
    std::string text;
    const int32_t result =
        runSheet([](UserRun& r) { playUser(r, {}, SIGTERM); }, run, &text);

    ASSERT_NE(run.program, 0) << "LayoutForge.exe was never started";
    ASSERT_TRUE(run.officeSeen) << "LayoutForge.exe never had its office";
    EXPECT_TRUE(run.endedOnItsOwn) << "LayoutForge.exe did not end on SIGTERM";
    EXPECT_FALSE(run.killed);
    // Its office went with it (the program quits it; nothing is left to the test's tear-down).
    EXPECT_TRUE(waitFor([] { return officePids().empty(); }, 10s));
    EXPECT_EQ(result, report::kFormOk);
    EXPECT_NE(text.find("Day.xlt"), std::string::npos) << text;
    EXPECT_EQ(readFile(m_book), m_bookBytes);
}

}  // namespace
}  // namespace report_editor
