// The install image against its script, and real installs by the staged `setup` into a fresh
// system home: files, modes, run paths, "Dir", registrations and a second install over a
// running server.
#include "setup/script_fields.h"
#include "setup/macro_table.h"
#include "setup/script_keywords.h"
#include "setup/setup_app.h"
#include "setup/version_record.h"

#include "recording_ui.h"
#include "test_files.h"

#include "automation/class_registry.h"
#include "platform/registry.h"
#include "platform/system_home.h"
#include "testing/child_process.h"
#include "testing/system_home.h"
#include "tollan/table_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace setup;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks the install on three levels. The first tests compare the staged list with the script and
// read version records directly, without installing. InstalledFilesTest then runs short scripts
// inside this process against a recording UI. RealInstallTest copies the whole image, starts its
// own `setup` as a child process and looks at the files, registry values and running programs left
// behind. The staged list and the script are matched by a file's path within the image, so that
// path has to be spelled alike in both.
constexpr char kEnvKey[] = "Software\\VANTARO\\Corvane_Net\\Environment";

// Replaces the child process with the program named by the first argument, so the process id,
// output and exit status a test sees are those of the program itself. The first argument must be a
// path, since execv does not search PATH. The return is reached only when execv fails.
CORVANE_TEST_CHILD(exec) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    return 127;
}

// One line of the staged list. The kind decides which copy keyword is asked for, whether the size
// is compared and whether the libraries are checked; the flags "image-only" and "register" change
// what the script has to do with the file.
struct StagedFile {
    std::string path;  // in the image, and in the install folder
    std::string kind;  // program, library, module, data, text
    std::set<std::string> flags;
};

// Each line holds a path, a kind and comma-separated flags, with tabs between them:
// "Content/A.so", "module", "register" gives one file with one flag, and "-" in the last place
// gives none. A list that cannot be opened gives an empty vector, over which a loop of checks
// would pass without testing anything.
std::vector<StagedFile> readStagedList() {
    std::vector<StagedFile> files;
    std::ifstream in(SETUP_STAGED_LIST);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        StagedFile file;
        std::string flags;
        std::getline(fields, file.path, '\t');
        std::getline(fields, file.kind, '\t');
        std::getline(fields, flags, '\t');
        std::istringstream flagList(flags);
        for (std::string flag; std::getline(flagList, flag, ',');)
            if (flag != "-") file.flags.insert(flag);
        files.push_back(file);
    }
    return files;
}

// What the script copies from the image ("$$FD$$/..." sources) and what it registers.
struct ScriptUse {
    // Keeps one code for a path: a later copy line for the same path overwrites the earlier code,
    // while copiedTo keeps both targets.
    std::map<std::string, int> copiedBy;  // image path -> keyword code
    std::multimap<std::string, std::string> copiedTo;  // image path -> target as written
    std::set<std::string> registered;     // install paths
};

// Takes each line on its own with the engine's keyword and field readers. Conditions, labels and
// Goto are not followed, so a line that a run would skip counts too. Macros stay as written, and a
// caller that needs real paths must substitute them.
ScriptUse readScriptUse(const fs::path& script) {
    ScriptUse use;
    std::ifstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        const KeywordLine keyword = lookupKeyword(line);
        ScriptFields fields(keyword.arguments);
        std::string first, second;
        // With false, a last field that ends with the line is accepted. With true, an unquoted
        // target at the end of a line would be refused for want of a blank behind it.
        fields.next(first, false);
        fields.next(second, false);
        const std::string image = "$$FD$$/", installed = "$$SETUPDIR$$/";
        if ((keyword.code == kBinCopy || keyword.code == kTextCopy || keyword.code == kJapanCopy ||
             keyword.code == kEnglishCopy) &&
            first.rfind(image, 0) == 0)
        {
            // The key is the source without its seven-character prefix: "$$FD$$/Content/A.so"
            // becomes "Content/A.so", the form used in the staged list.
            use.copiedBy[first.substr(image.size())] = keyword.code;
            use.copiedTo.emplace(first.substr(image.size()), second);
        }
        if (keyword.code == kRegsvr && first.rfind(installed, 0) == 0)
            use.registered.insert(first.substr(installed.size()));
    }
    return use;
}

// Compares in both directions: staged files must have their copy and Regsvr lines, and copied
// paths must be staged. The failure texts spell out the missing script line so that it can be
// pasted.
TEST(SetupScriptTest, CopiesEveryStagedFileAndRegistersWhatAsksForIt) {
    const std::vector<StagedFile> staged = readStagedList();
    ASSERT_FALSE(staged.empty()) << SETUP_STAGED_LIST;
    const ScriptUse use = readScriptUse(SETUP_SCRIPT);
    for (const StagedFile& file : staged) {
        if (file.flags.count("image-only")) continue;
        const auto copied = use.copiedBy.find(file.path);
        const char* keyword = file.kind == "text" ? "TextCopy" : "BinCopy";
        EXPECT_NE(copied, use.copiedBy.end())
            << "setup/Setup.Inf does not install " << file.path << "; add the line\n    " << keyword
            << " \"$$FD$$/" << file.path << "\" " << (file.kind == "text" ? "" : "\"")
            << "$$SETUPDIR$$/" << file.path << (file.kind == "text" ? "" : "\"");
        // A failed lookup above does not end the test, so the iterator is checked again before it
        // is read. Only BinCopy is refused, so JapanCopy and EnglishCopy pass for text files.
        if (copied != use.copiedBy.end() && file.kind == "text") {
            EXPECT_NE(copied->second, kBinCopy) << file.path << " is a text file: copy it with TextCopy";
        }
        if (file.flags.count("register")) {
            EXPECT_TRUE(use.registered.count(file.path))
                << "setup/Setup.Inf does not register " << file.path << "; add the line\n    Regsvr \"$$SETUPDIR$$/"
                << file.path << "\"";
        }
    }
    // And nothing is copied that the build does not stage: such a line fails every install.
    std::set<std::string> stagedPaths;
    // Image-only files belong to this set too: they need no copy line, but the script may have
    // one.
    for (const StagedFile& file : staged) stagedPaths.insert(file.path);
    for (const auto& [path, code] : use.copiedBy)
        EXPECT_TRUE(stagedPaths.count(path)) << "Setup.Inf copies " << path << ", which no build stages";
}

// Versions are compared with the values the build passes in, not with literals. A file without a
// record and a path that does not exist both give an empty result.
TEST(VersionRecordTest, StagedFilesCarryTheirVersionAndOthersNone) {
    const auto record = readVersionRecord(std::string(SETUP_INSTALL_IMAGE) + "/TOLLAN.EXE");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->fileVersion, SETUP_FILE_VERSION);
    EXPECT_EQ(record->productVersion, SETUP_PRODUCT_VERSION);
    EXPECT_EQ(record->language, 0x0411);
    EXPECT_TRUE(readVersionRecord(std::string(SETUP_INSTALL_IMAGE) + "/libplatform.so").has_value());
    EXPECT_FALSE(readVersionRecord(std::string(SETUP_INSTALL_IMAGE) + "/Setup.Inf").has_value());
    EXPECT_FALSE(readVersionRecord(SETUP_REGSERVER_PROGRAM).has_value());  // built, never staged
    EXPECT_FALSE(readVersionRecord("/nonexistent").has_value());
}

TEST(VersionRecordTest, AHandMadeFileIsReadAndEveryCutOfItIsRefused) {
    const std::string bytes = setup_test::readFile(std::string(CORVANE_SOURCE_DIR) + "/setup/fuzz/corpus/version-record.elf");
    const std::vector<char> file(bytes.begin(), bytes.end());
    const auto record = parseVersionRecord(file);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->fileVersion, "1.2.10.0");
    EXPECT_EQ(record->codePage, 0x04B0);
    // The section headers lie at the end: any shorter file loses them or the record.
    for (size_t size = 0; size < file.size(); ++size)
        EXPECT_FALSE(parseVersionRecord(std::vector<char>(file.begin(), file.begin() + size)).has_value()) << size;
    std::vector<char> badMagic = file;
    // The offset, 92, fits the layout of this one corpus file. If the file is made anew with a
    // longer or shorter name table, the offset must move with it, or the test damages some other
    // byte.
    badMagic[64 + 28] = 'X';  // first byte of the record, behind the name table
    EXPECT_FALSE(parseVersionRecord(badMagic).has_value());
}

TEST(VersionRecordTest, VersionTextsCompareAsFourHexadecimalNumbers) {
    EXPECT_GT(compareVersionTexts("1.2.10.0", "1.2.9.0"), 0);
    EXPECT_EQ(compareVersionTexts("1.2", "1.2.0.0"), 0);
    EXPECT_EQ(compareVersionTexts("1.A.0.0", "1.a"), 0);
    EXPECT_LT(compareVersionTexts("1.2.3.4", "1.2.3.5"), 0);
    EXPECT_GT(compareVersionTexts("2", "1.FFFF.FFFF.FFFF"), 0);
    EXPECT_EQ(compareVersionTexts("x", "0.0.0.0"), 0);
}

class InstalledFilesTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        fs::create_directories(home() / "image");
    }

    // Returns the result of the run, or -1 when start refuses the image and no script line has
    // run. Each call has its own CSetupApp, but ui is shared between calls.
    int runScript(const std::string& script) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before start can read it.
        std::ofstream(home() / "image" / "Setup.Inf") << script;
        CSetupApp app(ui);
        if (!app.start((home() / "image").string())) return -1;
        return app.run((home() / "dest").string(), "", 1);
    }

    // Boxes pile up over several runs in one test; assign a fresh value before a run whose boxes
    // are counted.
    setup_test::RecordingUi ui;
};

// Each case puts a condition before "Message ran", so one box means that the rest of the line was
// run. "-" runs it when the condition holds and "E" when it does not, as the program without a
// record shows with both. A condition that fails is no error: the script still finishes.
TEST_F(InstalledFilesTest, VersionTestsReadTheRecordOfTheFile) {
    const std::string file = std::string(SETUP_INSTALL_IMAGE) + "/TOLLAN.EXE";
    const std::string version = SETUP_FILE_VERSION;
    struct Case {
        std::string test;
        bool runs;
    };
    const Case cases[] = {
        {"IfFileVersion \"" + file + "\" \"9.9\" - ", true},  // no operator: a record is there
        {"IfFileVersion \"" + file + "\" = \"" + version + "\" - ", true},
        {"IfFileVersion \"" + file + "\" = \"" + version + ".0\" - ", false},  // "=" compares texts
        {"IfFileVersion \"" + file + "\" > \"0.9.0.0\" - ", true},
        {"IfFileVersion \"" + file + "\" >= \"" + version + "\" - ", true},
        {"IfFileVersion \"" + file + "\" < \"99.0\" - ", true},
        {"IfFileVersion \"" + file + "\" <= \"0.1\" - ", false},
        {"IfProductVersion \"" + file + "\" = \"" + std::string(SETUP_PRODUCT_VERSION) + "\" - ", true},
        {"IfFileVersion \"" SETUP_REGSERVER_PROGRAM "\" \"1.0\" - ", false},  // no record
        {"IfFileVersion \"" SETUP_REGSERVER_PROGRAM "\" = \"1.0\" E ", true},
        {"IfFileVersion \"/nonexistent\" > \"0.0\" - ", false},
    };
    for (const Case& c : cases) {
        ui = {};
        EXPECT_EQ(runScript(c.test + "Message ran\n"), kRunFinished) << c.test;
        EXPECT_EQ(ui.boxes.size(), c.runs ? 1u : 0u) << c.test;
    }
}

// Both files are put into the install folder by hand, since Regsvr does not copy. The module
// counts as registered once an object of its class can be created, the program once the registry
// names the folder it ran in. A non-zero exit status or a missing file must stop the script.
TEST_F(InstalledFilesTest, RegsvrRegistersModulesAndProgramsThatAnswerWithZero) {
    fs::create_directories(home() / "dest");
    fs::copy_file(SETUP_TEST_ACTION_MODULE, home() / "dest" / "WyrTest.so");
    fs::copy_file(SETUP_REGSERVER_PROGRAM, home() / "dest" / "selfreg", fs::copy_options::copy_symlinks);
    EXPECT_EQ(runScript("Regsvr \"$$SETUPDIR$$/WyrTest.so\"\n"
                        "Regsvr \"$$SETUPDIR$$/selfreg\"\n"),
              kRunFinished)
        << (ui.boxes.empty() ? "" : ui.boxes[0]);
    automation::DispatchPtr object;
    EXPECT_EQ(automation::createObject("WyrTest.ActionContent", &object), 0);
    EXPECT_TRUE(object);
    EXPECT_EQ(platform::regReadString(platform::HKEY_CURRENT_USER, "Software\\SetupTest", "RanIn"),
              (home() / "dest").string());

    // The program inherits this variable from the test process. It is unset after the run so that
    // nothing started later fails because of it.
    setenv("SETUP_TEST_REGSERVER_EXIT", "1", 1);
    ui = {};
    // If the script went on after the failed line, "not reached" would be a second box and the
    // comparison of boxes below would fail.
    EXPECT_EQ(runScript("Regsvr \"$$SETUPDIR$$/selfreg\"\nMessage not reached\n"), kRunStopped);
    unsetenv("SETUP_TEST_REGSERVER_EXIT");
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{" '" + (home() / "dest/selfreg").string() +
                                                  "' registration can't be done"}));
    EXPECT_EQ(ui.kinds.at(0), BoxKind::Topmost);

    ui = {};
    EXPECT_EQ(runScript("Regsvr \"$$SETUPDIR$$/nothing-here\"\n"), kRunStopped);
    EXPECT_EQ(ui.boxes.size(), 1u);
}

// A real install: the staged image copied with one more module, run by its own `setup`.
class RealInstallTest : public testing_support::SystemHomeTest {
protected:
    // Works on a copy of the image because the tests add a module and append to Setup.Inf, which
    // must not change the staged image.
    void SetUp() override {
        SystemHomeTest::SetUp();
        image = home() / "image";
        fs::copy(SETUP_INSTALL_IMAGE, image, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // One action module joins this image as any module joins the real one.
        fs::copy_file(SETUP_TEST_ACTION_MODULE, image / "WyrTest.so");
        // Appending keeps the staged script and runs these lines after it. The copy comes first
        // because Regsvr names the installed file.
        std::ofstream(image / "Setup.Inf", std::ios::app)
            << "BinCopy \"$$FD$$/WyrTest.so\" \"$$SETUPDIR$$/Content/WyrTest.so\"\n"
            << "Regsvr \"$$SETUPDIR$$/Content/WyrTest.so\"\n";
    }

    // Waits up to two minutes. A `setup` that has not ended by then fails the test and gives -1,
    // which differs from both 0 for success and 1 for a stopped script.
    int install(std::string* output = nullptr) {
        auto child = testing_support::ChildProcess::start("exec", {(image / "setup").string(), "--unattended"});
        const auto code = child.wait(120s);
        if (output) *output = child.output();
        EXPECT_TRUE(code.has_value()) << child.output();
        return code.value_or(-1);
    }

    fs::path image;
};

// Gives ldd's output together with its error text. The quotes keep a path with blanks in one
// piece, but the path must not hold a single quote itself.
std::string lddOf(const fs::path& file) {
    std::string command = "ldd '" + file.string() + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

TEST_F(RealInstallTest, InstallsEveryStagedFileRegistersAndWritesDir) {
    std::string output;
    ASSERT_EQ(install(&output), 0) << output;
    EXPECT_NE(output.find("Setup completed."), std::string::npos) << output;
    const fs::path installed = home() / "install";
    EXPECT_EQ(platform::regReadString(platform::HKEY_CURRENT_USER, kEnvKey, "Dir"), installed.string() + "/");
    // "Dir" is stored with a trailing slash and installDir() gives the folder without it. As
    // fs::path values the two forms are unequal, so each is checked in its own form.
    EXPECT_EQ(platform::installDir(), installed);

    const std::vector<StagedFile> staged = readStagedList();
    const ScriptUse script = readScriptUse(image / "Setup.Inf");
    std::vector<std::string> stagedLibraries;
    for (const StagedFile& file : staged)
        if (file.kind == "library") stagedLibraries.push_back(file.path);
    int oursResolved = 0;
    for (const StagedFile& file : staged) {
        if (file.flags.count("image-only")) continue;
        // One image file may be copied to several targets, and each of them is checked.
        const auto [first, last] = script.copiedTo.equal_range(file.path);
        ASSERT_NE(first, last) << file.path;
        for (auto copy = first; copy != last; ++copy) {
            // Turns the target as written into a real path: "$$WINDOWS$$/x" becomes x in the home
            // folder. A target with some other macro keeps its name and fails the file check
            // below.
            SetupMacroTable macros;
            macros.define("$$SETUPDIR$$", installed.string());
            macros.define("$$WINDOWS$$", home().string());
            const fs::path copied = macros.substitute(copy->second);
            ASSERT_TRUE(fs::is_regular_file(copied)) << file.path << " as " << copied;
            EXPECT_EQ(fs::status(copied).permissions(), fs::status(image / file.path).permissions()) << copied;
            if (file.kind != "text") {
                EXPECT_EQ(fs::file_size(copied), fs::file_size(image / file.path)) << copied;
            }
        }
        const fs::path target = installed / file.path;
        if (file.kind == "data" || file.kind == "text") continue;
        // Every library resolves, none from the build, and ours from the install folder.
        const std::string ldd = lddOf(target);
        EXPECT_EQ(ldd.find("not found"), std::string::npos) << file.path << "\n" << ldd;
        EXPECT_EQ(ldd.find(SETUP_BUILD_DIR), std::string::npos) << file.path << "\n" << ldd;
        for (const std::string& library : stagedLibraries) {
            // ldd prints a tab, the name, " => ", the path and an address in brackets. Searching
            // with the tab and the arrow matches whole names, so "libui.so" is not found inside
            // "libgui.so".
            const size_t at = ldd.find("\t" + library + " => ");
            if (at == std::string::npos) continue;
            const std::string resolved = ldd.substr(at, ldd.find('\n', at) - at);
            // A module in a subfolder finds ours through "<folder>/..": compare normalised paths.
            const size_t from = resolved.find(" => ") + 4;
            // Cuts the path out from between the arrow and the bracket. "/i/Content/../libx.so"
            // then normalises to "/i/libx.so".
            const fs::path found = resolved.substr(from, resolved.find(" (", from) - from);
            EXPECT_EQ(found.lexically_normal(), (installed / library).lexically_normal())
                << file.path << ": " << resolved;
            ++oursResolved;
        }
    }

    // Without this, a change in ldd's format or empty output would let the loop pass with no
    // library compared.
    EXPECT_GT(oursResolved, 0);

    // A launcher for people runs the installed program of its name.
    auto info = testing_support::ChildProcess::start("exec", {(home() / "bin" / "corvane-info").string()});
    EXPECT_EQ(info.wait(20s), 0) << info.output();
    EXPECT_NE(info.output().find(installed.string()), std::string::npos) << info.output();

    // The in-process servers are registered at their installed files.
    automation::ClassEntry entry;
    ASSERT_EQ(automation::lookupClass("Excel.Application", &entry), 0);
    EXPECT_EQ(entry.path, (installed / "libspreadsheet.so").string());
    const outside::tollan::Image modules = outside::tollan::makeAttachmentImage((installed / "Content").string());
    // The count fills the first four bytes, so they must exist before memcpy reads them.
    ASSERT_GE(modules.size(), 4u);
    uint32_t count = 0;
    std::memcpy(&count, modules.data(), 4);
    // The test module's three action classes, and the one ActionContent of each staged module.
    uint32_t stagedContentModules = 0;
    for (const StagedFile& file : staged)
        if (file.kind == "module" && file.path.rfind("Content/", 0) == 0) ++stagedContentModules;
    // WyrTest.so is not in the staged list, so its three classes are added by hand: four staged
    // Content modules would make seven.
    EXPECT_EQ(count, 3u + stagedContentModules);
}

TEST_F(RealInstallTest, ASecondInstallReplacesARunningServerThatKeepsServing) {
    ASSERT_EQ(install(), 0);
    const fs::path server = home() / "install" / "TOLLAN.EXE";
    auto running = testing_support::ChildProcess::start("exec", {server.string()});
    // The install must not start before the server is up, or it would not be replacing a file in
    // use.
    ASSERT_TRUE(running.waitForLine("READY", 20s)) << running.output();

    std::string output;
    EXPECT_EQ(install(&output), 0) << output;
    // The old server still runs from its replaced file and still holds the system's server.
    EXPECT_FALSE(running.wait(0ms).has_value()) << running.output();
    // This starts the newly installed file at the same path. That it has to give up shows that the
    // old server still holds its place, not merely that its process is alive.
    auto second = testing_support::ChildProcess::start("exec", {server.string()});
    const auto secondCode = second.wait(20s);
    EXPECT_EQ(secondCode, 1) << second.output();
    EXPECT_NE(second.output().find("9358"), std::string::npos) << second.output();
    ::kill(running.pid(), SIGTERM);
    // The signal reaches the server itself because exec kept the process id. Status 0 means it
    // ended by its own exit, not by the signal.
    EXPECT_EQ(running.wait(20s), 0) << running.output();
}

// "Dir" is written before `setup` runs and so chooses the target of an unattended install. Only
// the parent folder is made here; the install has to create the last one. The default folder must
// not appear beside it.
TEST_F(RealInstallTest, AnotherFolderThanTheDefaultWorksThroughDir) {
    const fs::path elsewhere = home() / "opt" / "corvane";
    fs::create_directories(elsewhere.parent_path());
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CURRENT_USER, kEnvKey, "Dir", elsewhere.string() + "/"), 0);
    std::string output;
    ASSERT_EQ(install(&output), 0) << output;
    EXPECT_TRUE(fs::is_regular_file(elsewhere / "TOLLAN.EXE"));
    EXPECT_FALSE(fs::exists(home() / "install"));
    EXPECT_EQ(platform::installDir(), elsewhere);
}

TEST_F(RealInstallTest, AScriptThatStopsExitsWithOne) {
    // Stands at the very end, so the whole script runs before it stops.
    std::ofstream(image / "Setup.Inf", std::ios::app) << "ErrorExit stopped here\n";
    std::string output;
    EXPECT_EQ(install(&output), 1);
    EXPECT_NE(output.find("stopped here"), std::string::npos) << output;
}

}  // namespace
