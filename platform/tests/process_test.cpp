// Starting programs: Windows command-line splitting, arguments that reach the program unchanged
// (no shell), working folder and environment, exit codes, time-outs, waiting while pumping,
// termination, and clear errors for programs that do not exist.
#include "platform/process.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

using namespace platform;
using testing_support::SystemHomeTest;

namespace {

// One row of the splitting table. `name` ends up in the test's own name, so it must be unique and
// hold just letters, digits or underscores; `expected` has the program at index 0 and the
// arguments after it.
struct SplitCase {
    const char* name;
    std::string commandLine;
    std::vector<std::string> expected;
};

// A function-local static is built on first use, so the table is ready even when test registration
// asks for it during start-up.
const std::vector<SplitCase>& splitCases() {
    // The first word follows simpler rules than the rest: in `"C:\dir\" a` the quote after the
    // backslash still closes the program name. In arguments, backslashes before a quote count in
    // pairs: two give one backslash and the quote keeps its grouping role, so `"a\\"` is `a\`;
    // three give one backslash and a literal quote, so `a\\\"b` is `a\"b`.
    static const std::vector<SplitCase> table = {
        {"Empty", "", {}},
        {"Blank", "  \t ", {}},
        {"ProgramOnly", "TOLLAN.EXE", {"TOLLAN.EXE"}},
        {"QuotedProgramWithSpaces", R"("/opt/Corvane Net/TOLLAN.EXE" /regserver)", {"/opt/Corvane Net/TOLLAN.EXE", "/regserver"}},
        {"ProgramBackslashesAreLiteral", R"(C:\dir\prog.exe a)", {R"(C:\dir\prog.exe)", "a"}},
        {"QuotedProgramBackslashBeforeQuote", R"("C:\dir\" a)", {R"(C:\dir\)", "a"}},
        {"SpacesAndTabsSeparate", "p a\tb   c", {"p", "a", "b", "c"}},
        {"QuotedArgument", R"(p "two words" x)", {"p", "two words", "x"}},
        {"QuotesInsideAWord", R"(p ab"c d"e)", {"p", "abc de"}},
        {"EscapedQuote", R"(p a\"b)", {"p", R"(a"b)"}},
        {"TwoBackslashesThenQuote", R"(p "a\\" b)", {"p", R"(a\)", "b"}},
        {"ThreeBackslashesThenQuote", R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {"BackslashesNotBeforeAQuoteAreLiteral", R"(p a\\b\c)", {"p", R"(a\\b\c)"}},
        {"DoubledQuoteInsideQuotes", R"(p "a""b")", {"p", R"(a"b)"}},
        {"EmptyQuotedArgument", R"(p "" x)", {"p", "", "x"}},
        {"UnclosedQuoteRunsToTheEnd", R"(p "a b)", {"p", "a b"}},
        {"ShellCharactersAreText", "p a;b |c $(d)", {"p", "a;b", "|c", "$(d)"}},
        {"JapaneseArgument", "p \"\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E\"", {"p", "\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E"}},
    };
    return table;
}

class CommandLineSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplitTest, SplitsAsCommandLineToArgvDoes) {
    EXPECT_EQ(CommandLineToArgv(GetParam().commandLine), GetParam().expected) << GetParam().commandLine;
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLineSplitTest, ::testing::ValuesIn(splitCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The link leads to the running test binary. Tests start that binary again with
// --corvane-test-child=NAME, which makes it run the named child function instead of the tests.
std::string selfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// A file that is missing gives empty text, so the searches on the result fail and report it rather
// than throwing here.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes its arguments (one per line), its working folder and PROCESS_TEST_VALUE to the file named
// by PROCESS_TEST_OUT, then exits with the number of arguments.
CORVANE_TEST_CHILD(record_arguments) {
    // PROCESS_TEST_OUT has to be set by the starting test; recordingOptions() does that.
    std::ofstream out(std::getenv("PROCESS_TEST_OUT"));
    // The prefix keeps an empty argument visible, as a line with nothing after "arg:".
    for (const auto& arg : args) out << "arg:" << arg << "\n";
    out << "cwd:" << std::filesystem::current_path().string() << "\n";
    // A variable that is absent is written differently from one that is set but empty.
    const char* value = std::getenv("PROCESS_TEST_VALUE");
    out << "value:" << (value ? value : "(unset)") << "\n";
    // The count leaves out the program path and the option that chose this child. It also shows up
    // an argument that was split or dropped.
    return static_cast<int>(args.size());
}

// Linux hands the parent just the low 8 bits of an exit status, so callers stay within 0 to 255.
CORVANE_TEST_CHILD(exit_with) { return std::stoi(args.at(0)); }

CORVANE_TEST_CHILD(run_until_killed) {
    // pause() returns after a handled signal, hence the loop: the child never ends by itself.
    for (;;) ::pause();
}

// Exits once the file named by its argument exists (at most 60 s).
CORVANE_TEST_CHILD(exit_when_file_appears) {
    // The limit keeps the child from staying behind if the test fails before it makes the file;
    // exit code 2 then differs from the normal 0.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(args.at(0))) {
        if (std::chrono::steady_clock::now() > deadline) return 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

class ProcessTest : public SystemHomeTest {
protected:
    std::filesystem::path outFile() const { return home() / "arguments.txt"; }
    // Tests extend the returned copy with a working folder or more variables, so the output path
    // has to stay among them for record_arguments to work.
    ProcessOptions recordingOptions() const {
        ProcessOptions options;
        options.environment = {{"PROCESS_TEST_OUT", outFile().string()}};
        return options;
    }
};

TEST_F(ProcessTest, QuotedCommandLineArgumentsArriveUnchangedAndNeverReachAShell) {
    const std::string marker = (home() / "injected").string();
    // Built from raw pieces so that the splitter sees the quotes and backslashes as typed. The
    // quoted "; touch ..." stays one argument, while the unquoted $(touch ...) splits at its blank
    // into two; the expected count therefore needs a marker path without blanks.
    const std::string commandLine = "\"" + selfPath() + "\" --corvane-test-child=record_arguments" +
                                    R"( "two words" quote\"inside back\slash "trailing\\" "" )" +
                                    "\"; touch " + marker + "\" $(touch " + marker + ")";
    Process process;
    ASSERT_TRUE(process.startCommandLine(commandLine, recordingOptions())) << process.errorText();
    ASSERT_EQ(process.wait(60000), WaitResult::Ended);
    // Eight: five from the raw string, with the empty one counted, then the quoted touch text and
    // the two halves of $(touch ...).
    EXPECT_EQ(process.exitCode(), std::optional<DWORD>(8));
    std::string recorded = readFile(outFile());
    // Searching for one text across several lines checks the order of the arguments as well as
    // their content.
    EXPECT_NE(recorded.find("arg:two words\narg:quote\"inside\narg:back\\slash\narg:trailing\\\narg:\n"),
              std::string::npos)
        << recorded;
    EXPECT_NE(recorded.find("arg:; touch " + marker + "\narg:$(touch\narg:" + marker + ")\n"), std::string::npos)
        << recorded;
    // A shell given this line would have run $(touch ...) and made the marker.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ProcessTest, ArgumentListWorkingFolderAndEnvironmentReachTheProgram) {
    // The blank in the folder name and the blank and second `=` in the value below would show up
    // splitting or wrong parsing on the way to the child.
    std::filesystem::path folder = home() / "work folder";
    std::filesystem::create_directories(folder);
    ProcessOptions options = recordingOptions();
    options.workingDirectory = folder.string();
    options.environment.emplace_back("PROCESS_TEST_VALUE", "a b=c");
    Process process;
    ASSERT_TRUE(process.start({selfPath(), "--corvane-test-child=record_arguments", "x y"}, options))
        << process.errorText();
    ASSERT_EQ(process.wait(60000), WaitResult::Ended);
    EXPECT_EQ(process.exitCode(), std::optional<DWORD>(1));
    std::string recorded = readFile(outFile());
    // The child reports its folder with symbolic links resolved, so this match needs a home() path
    // without links.
    EXPECT_NE(recorded.find("arg:x y\ncwd:" + folder.string() + "\nvalue:a b=c\n"), std::string::npos) << recorded;
}

TEST_F(ProcessTest, ExitCodesArriveAsTheProgramGaveThem) {
    // 255 is the largest code that fits into an exit status. A fresh Process per code keeps an
    // earlier result from passing for the new one.
    for (int code : {0, 1, 3, 42, 255}) {
        Process process;
        ASSERT_TRUE(process.start({selfPath(), "--corvane-test-child=exit_with", std::to_string(code)}));
        ASSERT_EQ(process.wait(INFINITE_WAIT), WaitResult::Ended);
        EXPECT_EQ(process.exitCode(), std::optional<DWORD>(code));
        EXPECT_FALSE(process.isRunning());
        // Waiting again on an ended program returns at once.
        EXPECT_EQ(process.wait(0), WaitResult::Ended);
    }
}

TEST_F(ProcessTest, ProgramsThatCannotStartGiveAClearError) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        ProcessOptions options;
        // Compared as a prefix, since the row for the missing working folder leaves out the path
        // at the end.
        std::string expectedError;
    };
    const std::string missing = (home() / "install" / "TOLLAN.EXE").string();
    std::filesystem::path notExecutable = home() / "data.txt";
    // The temporary stream closes at the end of the statement. A file made this way has no execute
    // permission, which is what the NotExecutable row needs.
    std::ofstream(notExecutable) << "x";
    // The options are filled by position, working folder first and environment second, so
    // reordering the fields of ProcessOptions would change what these rows test.
    const std::vector<Case> cases = {
        {"MissingPath", {missing, "a"}, {}, "program not found: " + missing},
        {"MissingInPath", {"corvane-no-such-program"}, {}, "program not found: corvane-no-such-program"},
        {"NotExecutable", {notExecutable.string()}, {}, "program cannot be run: " + notExecutable.string()},
        {"Folder", {home().string()}, {}, "program cannot be run: " + home().string()},
        {"EmptyList", {}, {}, "no program given"},
        {"MissingWorkingFolder", {selfPath()}, {(home() / "nowhere").string(), {}}, "working folder not found: "},
        {"BadEnvironmentName", {selfPath()}, {"", {{"A=B", "c"}}}, "invalid environment variable name: A=B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Process process;
        EXPECT_FALSE(process.start(c.arguments, c.options));
        // rfind with position 0 can match at the start alone, which makes this a "begins with"
        // check.
        EXPECT_EQ(process.errorText().rfind(c.expectedError, 0), 0u) << process.errorText();
        EXPECT_FALSE(process.isRunning());
        // Without a program the wait reports Failed, not TimedOut, even with a time of 0.
        EXPECT_EQ(process.wait(0), WaitResult::Failed);
        EXPECT_EQ(process.exitCode(), std::nullopt);
    }
    // One object takes both failing starts, so the second check also shows that the new error text
    // replaces the old one.
    Process process;
    EXPECT_FALSE(process.startCommandLine("\"" + missing + "\" /regserver"));
    EXPECT_EQ(process.errorText(), "program not found: " + missing);
    EXPECT_FALSE(process.startCommandLine("   "));
    EXPECT_EQ(process.errorText(), "empty command line");
}

TEST_F(ProcessTest, WaitTimesOutOnARunningProgramWhichCanThenBeTerminated) {
    Process process;
    ASSERT_TRUE(process.start({selfPath(), "--corvane-test-child=run_until_killed"}));
    // Read before the wait begins, so the measured time can't come out shorter than the wait
    // itself.
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(process.wait(100), WaitResult::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
    EXPECT_TRUE(process.isRunning());
    EXPECT_EQ(process.exitCode(), std::nullopt);
    EXPECT_EQ(process.wait(0), WaitResult::TimedOut);

    // The child never exits on its own, so 77 can come from this call alone. The program must
    // count as ended by the time terminate() returns, because the state is checked without another
    // wait.
    EXPECT_TRUE(process.terminate(77));
    EXPECT_FALSE(process.isRunning());
    EXPECT_EQ(process.exitCode(), std::optional<DWORD>(77));
    // Terminating an ended program fails and leaves the first exit code in place.
    EXPECT_FALSE(process.terminate(78));
    EXPECT_EQ(process.exitCode(), std::optional<DWORD>(77));
}

TEST_F(ProcessTest, WaitPumpingCallsThePumpUntilTheProgramEnds) {
    const std::filesystem::path flag = home() / "go";
    Process process;
    ASSERT_TRUE(process.start({selfPath(), "--corvane-test-child=exit_when_file_appears", flag.string()}));
    int pumps = 0;
    // The program only ends after the third pump: the waits in between must have been short.
    auto result = process.waitPumping(60000, [&] {
        // Made on the third pump exactly. The child looks for the file's existence and not its
        // content, so it doesn't matter if it sees the file before the text is in it.
        if (++pumps == 3) std::ofstream(flag) << "go";
    }, 10);
    EXPECT_EQ(result, WaitResult::Ended);
    // More than three is fine: pumping goes on until the child has polled, seen the file and
    // exited.
    EXPECT_GE(pumps, 3);
    EXPECT_EQ(process.exitCode(), std::optional<DWORD>(0));
}

TEST_F(ProcessTest, WaitPumpingTimesOutAndKeepsPumping) {
    Process process;
    ASSERT_TRUE(process.start({selfPath(), "--corvane-test-child=run_until_killed"}));
    int pumps = 0;
    EXPECT_EQ(process.waitPumping(120, [&] { ++pumps; }, 10), WaitResult::TimedOut);
    // 120 ms in steps of 10 leaves room for about twelve pumps; asking for two allows for a slow
    // machine.
    EXPECT_GE(pumps, 2);
    // Ends the child, which would otherwise run on after the test.
    EXPECT_TRUE(process.terminate(1));
}

TEST_F(ProcessTest, MovedProcessKeepsWatchingTheProgram) {
    Process first;
    ASSERT_TRUE(first.start({selfPath(), "--corvane-test-child=exit_with", "9"}));
    Process second = std::move(first);
    // The moved-from object acts like one that never started a program, while the new owner can
    // still collect exit code 9.
    EXPECT_EQ(first.wait(0), WaitResult::Failed);
    ASSERT_EQ(second.wait(60000), WaitResult::Ended);
    EXPECT_EQ(second.exitCode(), std::optional<DWORD>(9));
}

}  // namespace
