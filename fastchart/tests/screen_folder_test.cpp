// The screen-data folder: path without extension, folder making, the recursive copy with its
// refusals, the version flag file and the compiler's argument vector and exit code.
#include "fastchart/screen_compiler.h"
#include "fastchart/screen_folder.h"

#include "platform/message_box_recorder.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cerrno>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using fastchart::CopyScreenDataFolder;
using fastchart::MakeFolderPath;
using fastchart::PathWithoutExtension;

// A missing file reads as an empty string instead of raising an error, so comparing the result
// with non-empty text also proves that the file exists. Binary mode keeps the bytes as stored.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the parent folders first, so a test can name a deep path directly. The stream is a
// temporary that closes at the end of its statement, so the text is on disk before the next line
// of the test runs.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A dot counts as an extension separator only inside the last path component and only when it
// isn't that component's first character: "/v.d/Line" and "/v/.hidden" come back unchanged, while
// "/v/a.b.c" loses just ".c".
TEST(PathWithoutExtensionTest, DropsOnlyTheLastComponentsExtension) {
    EXPECT_EQ(PathWithoutExtension("/v/Line 1.#TS"), "/v/Line 1");
    EXPECT_EQ(PathWithoutExtension("/v.d/Line"), "/v.d/Line");
    EXPECT_EQ(PathWithoutExtension("/v/a.b.c"), "/v/a.b");
    EXPECT_EQ(PathWithoutExtension("/v/.hidden"), "/v/.hidden");
    EXPECT_EQ(PathWithoutExtension("name.ts"), "name");
}

class ScreenFolderTest : public testing_support::SystemHomeTest {
protected:
    fs::path source() const { return home() / "views" / "Line"; }
    // The last file sits two folders down, so a copy that handles only the top level or one level
    // below it can't pass.
    void makeScreens() {
        writeFile(source() / "WebPage.INI", "[HTML]\nXSIZE=640\n");
        writeFile(source() / "S0001.kxs", "screen one");
        writeFile(source() / "parts" / "deep" / "S0002.kxs", "screen two");
    }
    // A program folder holding the test compiler under the compiler's name.
    fs::path installTestCompiler() const {
        // copy_file throws if the target already exists, so call this once per home folder.
        const fs::path programs = home() / "install";
        fs::create_directories(programs);
        fs::copy_file(FASTCHART_TEST_COMPILER, programs / fastchart::kCompilerFileName);
        return programs;
    }
};

TEST_F(ScreenFolderTest, MakeFolderPathMakesEveryMissingLevel) {
    const fs::path deep = home() / "a" / "b" / "c";
    EXPECT_TRUE(MakeFolderPath(deep.string()));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(MakeFolderPath(deep.string()));  // already there
    writeFile(home() / "file", "x");
    // A regular file stands where a parent folder is needed, so the path can't be made.
    EXPECT_FALSE(MakeFolderPath((home() / "file" / "below").string()));
    EXPECT_FALSE(MakeFolderPath(""));
}

TEST_F(ScreenFolderTest, CopiesTheWholeTreeUnderANewName) {
    makeScreens();
    // "other" doesn't exist yet, so the copy must also create the target's parents.
    const fs::path target = home() / "other" / "Renamed";
    ASSERT_TRUE(CopyScreenDataFolder(source().string(), target.string(), true));
    EXPECT_EQ(readFile(target / "WebPage.INI"), "[HTML]\nXSIZE=640\n");
    EXPECT_EQ(readFile(target / "S0001.kxs"), "screen one");
    EXPECT_EQ(readFile(target / "parts" / "deep" / "S0002.kxs"), "screen two");
}

TEST_F(ScreenFolderTest, OverwriteDecidesAboutExistingFiles) {
    makeScreens();
    const fs::path target = home() / "Target";
    writeFile(target / "S0001.kxs", "old");
    EXPECT_FALSE(CopyScreenDataFolder(source().string(), target.string(), false));
    // Without overwrite, an existing file makes the call return false and keeps its old content.
    EXPECT_EQ(readFile(target / "S0001.kxs"), "old");
    EXPECT_TRUE(CopyScreenDataFolder(source().string(), target.string(), true));
    EXPECT_EQ(readFile(target / "S0001.kxs"), "screen one");
}

TEST_F(ScreenFolderTest, RefusesToCopyIntoItselfOrBelowItself) {
    makeScreens();
    // These are spellings of the source or of places below it. The last one reduces to
    // views/Line/sub, and views/x is never created, so the ".." has to be resolved without relying
    // on that folder being there.
    const std::string inside[] = {
        source().string(),
        source().string() + "/",
        (source() / "parts" / "Copy").string(),
        (home() / "views" / "x" / ".." / "Line" / "sub").string(),
    };
    for (const std::string& destination : inside) {
        EXPECT_FALSE(CopyScreenDataFolder(source().string(), destination, true)) << destination;
    }
    // The refusal has to come before any folder is made, otherwise a failed call would leave new
    // folders inside the source.
    EXPECT_FALSE(fs::exists(source() / "parts" / "Copy"));
    EXPECT_FALSE(fs::exists(source() / "sub"));
    // A link to the source is the source as well.
    fs::create_directory_symlink(source(), home() / "link");
    // By its text, link/in doesn't start with the source path; only resolving the link shows that
    // it lies inside.
    EXPECT_FALSE(CopyScreenDataFolder(source().string(), (home() / "link" / "in").string(), true));
    // A sibling whose name starts like the source is not inside it.
    EXPECT_TRUE(CopyScreenDataFolder(source().string(), (home() / "views" / "Line2").string(), true));
}

TEST_F(ScreenFolderTest, RefusesShortPathsAndAMissingSource) {
    makeScreens();
    EXPECT_FALSE(CopyScreenDataFolder("/", (home() / "t").string(), true));
    EXPECT_FALSE(CopyScreenDataFolder(source().string(), "/", true));
    EXPECT_FALSE(CopyScreenDataFolder((home() / "absent").string(), (home() / "t").string(), true));
    EXPECT_FALSE(fs::exists(home() / "t"));
}

TEST_F(ScreenFolderTest, AnUnwritableDestinationFailsTheCopy) {
    makeScreens();
    writeFile(home() / "blocked", "a file where the folder should go");
    EXPECT_FALSE(CopyScreenDataFolder(source().string(), (home() / "blocked").string(), true));
    const fs::path target = home() / "Partial";
    // The source has a folder called "parts" where the target has a file. Overwrite replaces files
    // with files, but doesn't turn a file into a folder, so the clash fails the whole call.
    writeFile(target / "parts", "a file where a folder should go");
    EXPECT_FALSE(CopyScreenDataFolder(source().string(), target.string(), true));
}

// The index is zero-based and the file must hold at least 128 bytes: at 127 bytes the flag is 1
// even though byte 97 is '1'. Each size is above 97, so the write to bytes[97] stays in range.
TEST_F(ScreenFolderTest, VersionFlagIsZeroOnlyForTheDigitOneAtByte97) {
    struct Case {
        const char* name;
        size_t size;
        char at97;
        int expected;
    };
    const Case cases[] = {{"128 bytes, '1'", 128, '1', 0}, {"128 bytes, '0'", 128, '0', 1},
                          {"200 bytes, '1'", 200, '1', 0}, {"127 bytes, '1'", 127, '1', 1}};
    for (const Case& c : cases) {
        std::string bytes(c.size, 'x');
        bytes[97] = c.at97;
        writeFile(home() / "KVVer.cvn", bytes);
        EXPECT_EQ(fastchart::ReadViewerVersionFlag(home().string()), c.expected) << c.name;
    }
    fs::remove(home() / "KVVer.cvn");
    // A missing file gives the same answer as one without the '1'.
    EXPECT_EQ(fastchart::ReadViewerVersionFlag(home().string()), 1);
}

TEST_F(ScreenFolderTest, CompilerGetsEachValueAsOneArgument) {
    const fs::path programs = installTestCompiler();
    const fs::path argsFile = home() / "args.txt";
    ::setenv("FASTCHART_TEST_ARGS_FILE", argsFile.c_str(), 1);
    ::setenv("FASTCHART_TEST_EXIT", "0", 1);
    // The quotes and spaces would be split or stripped if the arguments passed through a shell
    // command line unescaped; the folder name below has a space for the same reason.
    const std::string node = "Press \"A\" 1";
    const std::string folder = (home() / "views" / "My Line").string();
    EXPECT_EQ(fastchart::ScreenCompilerArguments(programs.string(), node, folder),
              (std::vector<std::string>{(programs / "KXViewerCompiler.exe").string(),
                                        "/node" + node, "/temp" + folder}));
    EXPECT_TRUE(fastchart::RunScreenCompiler(programs.string(), node, folder, "cannot start"));
    // The test compiler's record has one argument per line, starting with the program path, so a
    // value split in two would show up as an extra line.
    EXPECT_EQ(readFile(argsFile),
              (programs / "KXViewerCompiler.exe").string() + "\n/node" + node + "\n/temp" + folder + "\n");

    platform::MessageBoxRecorder boxes;
    ::setenv("FASTCHART_TEST_EXIT", "3", 1);
    // A non-zero exit code yields false without a message box; the caller's text is kept for a
    // compiler that can't be started, as in the next call.
    EXPECT_FALSE(fastchart::RunScreenCompiler(programs.string(), node, folder, "cannot start"));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(fastchart::RunScreenCompiler((home() / "nowhere").string(), node, folder,
                                              "cannot start"));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "cannot start");
    ::unsetenv("FASTCHART_TEST_ARGS_FILE");
    ::unsetenv("FASTCHART_TEST_EXIT");
}

TEST_F(ScreenFolderTest, ACompilerThatDoesNotEndIsStoppedAtItsLimit) {
    const fs::path programs = installTestCompiler();
    const fs::path pidFile = home() / "pid.txt";
    ::setenv("FASTCHART_TEST_PID_FILE", pidFile.c_str(), 1);
    ::setenv("FASTCHART_TEST_SLEEP_MS", "60000", 1);
    platform::MessageBoxRecorder boxes;
    // The limit is in milliseconds: the compiler is told to sleep 60000, the limit of 1000 expires
    // first, and the message reports it as 1 second. The caller's start-failure text isn't used
    // here.
    EXPECT_FALSE(fastchart::RunScreenCompiler(programs.string(), "PRESS1",
                                              (home() / "views" / "Slow").string(), "cannot start",
                                              1000));
    ::unsetenv("FASTCHART_TEST_PID_FILE");
    ::unsetenv("FASTCHART_TEST_SLEEP_MS");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "KXViewerCompiler.exe did not finish within 1 seconds and was stopped. The screen "
              "data was not updated.");
    // The compiler is gone, not left running behind the refresh.
    const pid_t pid = static_cast<pid_t>(std::stol(readFile(pidFile)));
    // kill treats zero and negative ids as process groups, so the id must be positive before it is
    // probed.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only checks that the process exists. An ended child that
    // hasn't been waited for still counts as existing, so ESRCH shows it was both stopped and
    // reaped.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
