// A program whose office is killed during a call: run as its own process, as a user would run it,
// so that a signal that kills it shows as its exit status.
#include "office_fixture.h"

#include "spreadsheet/area_carrier.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Checks what a program sees once the office process behind its handles is gone. One test spawns a
// separate probe program, waits for it within a time limit and judges it by exit status, printed
// lines and leftover pipe sockets. Another kills an office from within this process, waits until
// the kernel reports it ended, and then makes a call through each kind of handle taken beforehand.
// The last reads this process's signal mask from /proc, since a write to a broken pipe would
// otherwise raise SIGPIPE and end the program before it could return a status.
extern char** environ;

namespace spreadsheet_test {
namespace {

class OfficeGone : public OfficeTest {};

TEST_F(OfficeGone, AProgramWhoseOfficeIsKilledDuringACallGetsTheStatusAndGoesOn) {
    const std::string output = file("probe.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 goes to the file, so the probe's error output stays with the test's own.
    // The file is opened in the child and cut to zero length first.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The program starts as from a shell: SIGPIPE with its default action, which ends a program.
    posix_spawnattr_t attr;
    // Ignored signals stay ignored across exec, and a process with an office ignores SIGPIPE, so
    // the child would inherit that from the test. The set of signals to reset takes effect only
    // together with the POSIX_SPAWN_SETSIGDEF flag.
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(OFFICE_GONE_PROBE), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself instead of setting errno, so 0 is the one good
    // result.
    ASSERT_EQ(posix_spawn(&pid, OFFICE_GONE_PROBE, &actions, &attr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);

    // Bounded: a program that hangs is ended and fails the test.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    // With WNOHANG the call returns 0 while the child still runs; the call that reaps it fills in
    // the status.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            // Waits without a limit this time: after SIGKILL the child must still be reaped, or it
            // would stay a zombie of the test process.
            waitpid(pid, &status, 0);
            FAIL() << "the program did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string printed = readFile(output);
    // The exit code means something only for a normal exit, so this stops the test before
    // WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << printed;
    EXPECT_EQ(WEXITSTATUS(status), 0) << printed;
    // The probe prints the code as a number. The newline in the searched text ends that number:
    // without it, "gone 1" would also be found in "gone 12".
    const std::string gone = std::to_string(static_cast<int>(spreadsheet::ErrorCode::OfficeGone));
    EXPECT_NE(printed.find("gone " + gone + "\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("after " + gone + "\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("again alive\n"), std::string::npos) << printed;
    // The killed offices' pipe sockets are gone with the program's sessions.
    const std::string mark = "_office-" + std::to_string(pid) + "-";
    // The mark holds the probe's pid between fixed text and a dash: for pid 432 it is
    // "_office-432-", which does not match a socket of pid 4321. Sockets of other programs running
    // at the same time are thereby passed over.
    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.rfind("OSL_PIPE_", 0) == 0 && name.find(mark) != std::string::npos)
            << "left behind: " << entry.path();
    }
}

// Whether `pid` has ended (gone, or a zombie not yet reaped).
bool processEnded(int pid) {
    // A killed process keeps its /proc entry until its parent reaps it, so waiting for the entry
    // to vanish could take longer than the process lives. State 0 counts as ended too.
    const char state = procState("/proc/" + std::to_string(pid) + "/stat");
    return state == 0 || state == 'Z' || state == 'X';
}

TEST_F(OfficeGone, EveryCallOnTheHandlesOfAKilledOfficeIsAnError) {
    using spreadsheet::CellBlock;
    using spreadsheet::CellValue;
    using spreadsheet::ErrorCode;
    using spreadsheet::Range;
    using spreadsheet::Shape;
    using spreadsheet::Status;
    using spreadsheet::Workbook;
    using spreadsheet::Worksheet;

    // An application of the test's own is killed, not the one app() returns.
    spreadsheet::Application own = spreadsheet::Application::create();
    Workbook book = VALUE(own.addWorkbook());
    ASSERT_TRUE(book.applicationAlive());
    Worksheet first = VALUE(book.worksheet(1));
    Worksheet second = VALUE(book.addWorksheetAfter(first));
    Range cells = VALUE(first.range("B2:D9"));
    // Two areas, so that area(2) below asks for one that existed while the office ran.
    Range areas = VALUE(first.range("A1:B2,D4:E5"));
    Shape area =
        VALUE(spreadsheet::addActionArea(second, VALUE(second.range("F2:G4")), "Area1", ""));
    // Removed while the office still runs: its handle is stale before the kill, unlike that of
    // "Area1".
    Shape removed =
        VALUE(spreadsheet::addActionArea(second, VALUE(second.range("A1:B2")), "Area2", ""));
    const std::string picturePath = file("picture.jpg");
    writeJpeg(picturePath);
    Shape picture = VALUE(first.insertPicture(picturePath));
    ASSERT_OK(cells.select());
    ASSERT_OK(area.select());
    ASSERT_OK(removed.remove());
    ASSERT_OK(cells.copy());

    const int pid = own.officePidForTest();
    // The check must come before the kill: kill with pid 0 signals the caller's whole process
    // group, and with -1 every process it may signal.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // SIGKILL takes effect after kill has returned. Without this wait a call could still reach a
    // living office and succeed.
    while (!processEnded(pid)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the office did not end";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling the process table
    }

    CellBlock block(2, 2);
    block.at(0, 0) = CellValue::fromText("lost");
    // The lambdas hold references to the handles above and run only in the loop below. They run in
    // this order on the same handles, so the calls after book.close also follow a failed close.
    const std::vector<std::pair<const char*, std::function<Status()>>> calls = {
        {"book.close", [&] { return book.close(false); }},
        {"book.name", [&] { return book.name().status(); }},
        {"book.saveAs", [&] { return book.saveAs(file("lost.ods")); }},
        {"book.worksheetCount", [&] { return book.worksheetCount().status(); }},
        {"book.worksheet", [&] { return book.worksheet(1).status(); }},
        {"book.addWorksheet", [&] { return book.addWorksheet().status(); }},
        {"book.activeSheet", [&] { return book.activeSheet().status(); }},
        {"sheet.name", [&] { return first.name().status(); }},
        {"sheet.setName", [&] { return first.setName("Lost"); }},
        {"sheet.copyAfter", [&] { return first.copyAfter(second).status(); }},
        {"sheet.next", [&] { return first.next().status(); }},
        {"sheet.usedRange", [&] { return first.usedRange().status(); }},
        {"sheet.shapeCount", [&] { return second.shapeCount().status(); }},
        {"sheet.shape", [&] { return second.shape(1).status(); }},
        {"sheet.remove", [&] { return second.remove(); }},
        {"range.value", [&] { return cells.value().status(); }},
        {"range.setValue", [&] { return cells.setValue(block); }},
        {"range.address", [&] { return cells.address().status(); }},
        {"range.select", [&] { return cells.select(); }},
        {"range.copy", [&] { return cells.copy(); }},
        {"range.insertShiftDown", [&] { return cells.insertShiftDown(); }},
        {"range.currentRegion", [&] { return cells.currentRegion().status(); }},
        {"range.area", [&] { return areas.area(2).status(); }},
        {"area.name", [&] { return area.name().status(); }},
        {"area.topLeftCell", [&] { return area.topLeftCell().status(); }},
        {"area.setText", [&] { return area.setText("lost"); }},
        {"area.progId", [&] { return area.progId().status(); }},
        {"area.select", [&] { return area.select(); }},
        {"area.remove", [&] { return area.remove(); }},
        {"removed.select", [&] { return removed.select(); }},
        {"removed.name", [&] { return removed.name().status(); }},
        {"picture.width", [&] { return picture.width().status(); }},
        {"picture.setLeft", [&] { return picture.setLeft(10); }},
        {"app.selection", [&] { return own.selection().status(); }},
        {"app.activeSheet", [&] { return own.activeSheet().status(); }},
        {"app.addWorkbook", [&] { return own.addWorkbook().status(); }},
    };
    for (const auto& [label, call] : calls) {
        const Status status = call();
        EXPECT_FALSE(status.ok()) << label;
        // Either code passes: the office is gone for all handles, and some objects may be known as
        // gone themselves.
        EXPECT_TRUE(status.code == ErrorCode::OfficeGone || status.code == ErrorCode::ObjectGone)
            << label << ": " << static_cast<int>(status.code) << " " << status.message;
    }
    EXPECT_FALSE(own.running());
    // Quitting an application whose office is already dead counts as success.
    ASSERT_OK(own.quit());
}

// The SIGPIPE bit of a process's ignored signals, from /proc.
bool ignoresSigpipe(pid_t pid) {
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("SigIgn:");
    EXPECT_NE(at, std::string::npos);
    // The mask is hexadecimal, and signal n has bit n - 1. SIGPIPE is 13 on Linux, so a mask of
    // 1000 (hex) has just its bit 12 set and gives true. The 7 skips "SigIgn:"; stoull passes over
    // the blank after it and stops at the line's end.
    const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
    return (mask >> (SIGPIPE - 1)) & 1;
}

// The office is started explicitly, so that the mask is read after the start.
TEST_F(OfficeGone, AProgramWithAnOfficeIgnoresBrokenPipes) {
    ASSERT_OK(app().start());
    EXPECT_TRUE(ignoresSigpipe(getpid()));
}

}  // namespace
}  // namespace spreadsheet_test
