// The script engine on a temporary program folder and the registry stand-in.
#include "setup/setup_app.h"
#include "setup/setup_texts.h"
#include "setup/text_filter.h"

#include "recording_ui.h"
#include "test_files.h"

#include "platform/registry.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {

using namespace setup;
namespace fs = std::filesystem;
using setup_test::readFile;
using setup_test::writeFile;

// Runs whole setup scripts through CSetupApp and checks what they leave behind: files under the
// test's home folder, registry values, and the texts that RecordingUi collected. The fixture
// writes each script to Setup.Inf, builds a new engine, starts it and runs it. Files, registry
// values and `ui` carry over from one script to the next within a test. Tests therefore reset `ui`
// wherever earlier records would spoil the next comparison.
constexpr char kEnvKey[] = "Software\\VANTARO\\Corvane_Net\\Environment";

// `program` plays the installer's folder and home()/dest the usual target. The target is not
// created here, so a script that copies into it needs MakeDir first or a folder made by the test.
class EngineTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        program = home() / "image";
        fs::create_directories(program);
    }

    // Writes the script, starts the engine and runs it with the first folder `folder1`.
    int runScript(const std::string& script, int language = kLanguageJapanese,
                  const std::string& folder1 = "") {
        // The unnamed stream closes at the end of this statement, so the script is complete on
        // disk before start() reads it.
        std::ofstream(program / "Setup.Inf", std::ios::binary) << script;
        // A new engine per script means that macros, folders and line count start afresh. It stays
        // in `app` after the run so that tests can query it.
        app = std::make_unique<CSetupApp>(ui);
        // A failed start gives -1 instead of a run result.
        if (!app->start(program.string())) return -1;
        return app->run(folder1.empty() ? (home() / "dest").string() : folder1, "", language);
    }

    std::string scriptPath() const { return (program / "Setup.Inf").string(); }

    fs::path program;
    // Declared before `app`, so the engine is destroyed before the ui it was built with.
    setup_test::RecordingUi ui;
    std::unique_ptr<CSetupApp> app;
};

TEST_F(EngineTest, PrePassTakesFoldersCaptionsAndTitle) {
    // A script with nothing but a comment line shows the defaults that hold when no folder or
    // title command is given.
    ASSERT_EQ(runScript("' nothing\n"), kRunFinished);
    EXPECT_EQ(app->folder1(), "C:\\");
    EXPECT_EQ(app->caption1(), "Setup Directory");
    EXPECT_FALSE(app->secondFolderEnabled());
    EXPECT_EQ(app->windowTitle(), "Setup");

    // The registry value wins over the folder in the command's next field. Its trailing slash lets
    // the check below see that the value is normalised.
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CURRENT_USER, kEnvKey, "Dir", "/srv/corvane/"), 0);
    ASSERT_EQ(runScript("WindowTitle  My  Setup\n"
                        "SetupDir Registry \"HKEY_CURRENT_USER\\" + std::string(kEnvKey) +
                        "\\Dir\" \"$$WINDOWS$$/install\" \"Install folder\"\n"
                        "SetupDir2 \"$$WINDOWS$$/second\"\n"),
              kRunFinished);
    // Blanks before the title are dropped, but the two inside it stay.
    EXPECT_EQ(app->windowTitle(), "My  Setup");
    EXPECT_EQ(app->folder1(), "/srv/corvane");  // the registry's value, normalised
    EXPECT_EQ(app->caption1(), "Install folder");
    EXPECT_TRUE(app->secondFolderEnabled());
    EXPECT_EQ(app->folder2(), (home() / "second").string());
    // SetupDir2 was given no caption, so the default remains even though the first folder got its
    // own.
    EXPECT_EQ(app->caption2(), "Setup Directory");

    ASSERT_EQ(platform::regWriteString(platform::HKEY_CURRENT_USER, kEnvKey, "Dir", ""), 0);
    ASSERT_EQ(runScript("SetupDir Registry \"HKEY_CURRENT_USER\\" + std::string(kEnvKey) +
                        "\\Dir\" \"$$WINDOWS$$/install\"\n"),
              kRunFinished);
    // An empty registry value counts like a missing one, so the folder written in the script is
    // taken.
    EXPECT_EQ(app->folder1(), (home() / "install").string());
}

// A start without a script fails with exactly one box, and run() is not called after it.
TEST_F(EngineTest, AMissingScriptEndsTheStart) {
    app = std::make_unique<CSetupApp>(ui);
    EXPECT_FALSE(app->start((home() / "nowhere").string()));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "Can't Open " + (home() / "nowhere").string() + "/Setup.Inf file.");
}

TEST_F(EngineTest, LongLinesContinueAsTheNextLine) {
    // 1023 characters of comment, then the rest of the line is a line of its own.
    const std::string script = "'" + std::string(1022, 'x') + "ErrorExit too long\n";
    // The quote and 1022 letters make 1023 characters, so the cut falls right before ErrorExit. It
    // is then run as a command, and its text in the box proves the split.
    EXPECT_EQ(runScript(script), kRunStopped);
    // Two lines are counted although the file has a single line end.
    EXPECT_EQ(app->lineCount(), 2);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"too long"}));
}

TEST_F(EngineTest, DefinesMacrosForLaterLinesAndTheRunsFolders) {
    // The second #define of $X replaces the first for the lines after it, so the same BinCopy text
    // makes two different files. The IfString lines use E, which runs ErrorExit when the texts
    // differ; kRunFinished therefore shows that both comparisons held.
    ASSERT_EQ(runScript("#define $X one\n"
                        "MakeDir \"$$SETUPDIR$$\"\n"
                        "BinCopy \"$$FD$$/Setup.Inf\" \"$$SETUPDIR$$/$X\"\n"
                        "#define $X two words\n"
                        "BinCopy \"$$FD$$/Setup.Inf\" \"$$SETUPDIR$$/$X\"\n"
                        "IfString \"$$SETUPROOT$$\" = \"" + home().string() + "\" E ErrorExit root\n"
                        "IfString \"$$WINDOWS$$|$$SYSTEM$$\" = \"" + home().string() + "|" +
                        (home() / "system").string() + "\" E ErrorExit windows\n"),
              kRunFinished)
        << (ui.boxes.empty() ? "" : ui.boxes[0]);
    EXPECT_TRUE(fs::is_regular_file(home() / "dest" / "one"));
    EXPECT_TRUE(fs::is_regular_file(home() / "dest" / "two words"));
    EXPECT_EQ(ui.completions, (std::vector<std::string>{"Setup"}));
    // A finished run leaves the progress at its maximum, which is the number of script lines.
    EXPECT_EQ(ui.progress, app->lineCount());
    EXPECT_EQ(ui.progressMaximum, app->lineCount());
}

TEST_F(EngineTest, TheFiftyFirstMacroStopsTheRun) {
    std::string script;
    // Seven names are the engine's own; 43 more fill the table.
    for (int i = 0; i < 44; ++i) script += "#define <M" + std::to_string(i) + "> x\n";
    // 7 + 44 = 51, so the last define, <M43>, is the one refused.
    EXPECT_EQ(runScript(script), kRunStopped);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"置換語句が多すぎます 50以下にして下さい"}));
    // The refused macro is not stored; the table stays at 50.
    EXPECT_EQ(app->macros().size(), 50u);
}

TEST_F(EngineTest, FieldErrorsNameTheScriptAndLine) {
    struct Case {
        std::string line;
        // Empty stands for the missing copy target, whose full text is spelled out in the loop.
        std::string message;
    };
    const Case cases[] = {
        {"SetRegistry \"HKEY_CURRENT_USER\\A\\B\" value", "TABが有りません"},
        {"SetRegistry \"HKEY_CURRENT_USER\\A\\B\" \"value", "\"が有りません"},
        {"BinCopy \"a\"", ""},
        {"MakeDir", "ディレクトリー名が有りません"},
    };
    for (const Case& c : cases) {
        ui.boxes.clear();
        // The comment line in front puts the faulty line second, so the line number in the message
        // is really tested and not just a constant 1.
        EXPECT_EQ(runScript("' first\n" + c.line + "\n"), kRunStopped) << c.line;
        ASSERT_EQ(ui.boxes.size(), 1u) << c.line;
        if (c.message.empty())
            EXPECT_EQ(ui.boxes[0], scriptPath() + "の2行目にコピー先の指定が有りません");
        else
            EXPECT_EQ(ui.boxes[0], scriptPath() + "の2行目に" + c.message) << c.line;
    }
    // A quoted value or a blank behind the last field works.
    ui.boxes.clear();
    // An unquoted last field needs a blank or tab behind it: "v2 " passes here, while "value"
    // straight before the line end failed above.
    EXPECT_EQ(runScript("SetRegistry \"HKEY_CURRENT_USER\\A\\B\" \"v 1\"\n"
                        "SetRegistry \"HKEY_CURRENT_USER\\A\\C\" v2 \n"),
              kRunFinished);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(platform::regReadString(platform::HKEY_CURRENT_USER, "A", "B"), "v 1");
    EXPECT_EQ(platform::regReadString(platform::HKEY_CURRENT_USER, "A", "C"), "v2");
}

TEST_F(EngineTest, GotoFindsLabelsBelowAndStopsWhenTheLabelIsMissing) {
    // The jump passes over :Other and both ErrorExit lines; one of them being run would stop the
    // script and add a box.
    EXPECT_EQ(runScript("Goto :Later\n"
                        "ErrorExit skipped\n"
                        ":Other\n"
                        "ErrorExit skipped too\n"
                        ":Later\n"
                        "Message reached\n"),
              kRunFinished);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"reached"}));

    // A label above the Goto is not found: the run stops with the message instead of finishing.
    ui = {};
    EXPECT_EQ(runScript(":Top\n"
                        "Goto Top\n"),
              kRunStopped);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Setup script Error. Nothing (Top) label"}));
    EXPECT_TRUE(ui.completions.empty());

    ui = {};
    EXPECT_EQ(runScript("Goto\n"), kRunStopped);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"GOTO にラベルが有りません"}));

    ui = {};
    EXPECT_EQ(runScript("Goto X\n:  \n:X\n"), kRunStopped);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{scriptPath() + "の2行目に:があるのにラベルが有りません"}));
}

TEST_F(EngineTest, UnknownLinesAndErrorExitStop) {
    // The message quotes the whole line, not just its first word.
    EXPECT_EQ(runScript("Registry x\n"), kRunStopped);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Setup script Error (Registry x)"}));
    ui = {};
    // The third line must leave no box, as ErrorExit ends the run. The kinds checked below tell
    // its error box from the plain Message.
    EXPECT_EQ(runScript("Message first\nErrorExit it broke\nMessage never\n"), kRunStopped);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"first", "it broke"}));
    EXPECT_EQ(ui.kinds[0], BoxKind::Information);
    EXPECT_EQ(ui.kinds[1], BoxKind::Error);
}

// Each row is a test with its flag, and a Message is added as its command. "-" runs the command
// when the test is true; "E" or "e" runs it when false. A box therefore shows the outcome, while
// the run finishes either way.
TEST_F(EngineTest, TestsRunTheirCommandWhenTrueAndTheEFlagNegates) {
    writeFile(program / "present", "x");
    struct Case {
        std::string test;
        bool runs;
    };
    // Rows on missing files rest on time 0: a present file is newer than a missing one, and two
    // missing files are equal. Byte 0xE6 is 230 unsigned and so sorts above "z" at 122; as a
    // signed char it would be negative and sort below.
    const Case cases[] = {
        {"IfFileFind \"$$FD$$/present\" - ", true},
        {"IfFileFind \"$$FD$$/missing\" - ", false},
        {"IfFileFind \"$$FD$$/missing\" E ", true},
        {"IfFileFind \"$$FD$$/missing\" e ", true},
        {"IfString \"abc\" = \"abc\" - ", true},
        {"IfString \"abc\" < \"abd\" - ", true},
        {"IfString \"b\" <= \"a\" - ", false},
        {"IfString \"\xE6\x97\xA5\" > \"z\" - ", true},  // bytes compare unsigned
        {"IfString \"abc\" \"abc\" - ", false},         // no operator: false
        {"IfString \"abc\" \"abc\" E ", true},
        {"IfFileDate \"$$FD$$/present\" > \"$$FD$$/missing\" - ", true},  // missing is time 0
        {"IfFileDate \"$$FD$$/missing\" = \"$$FD$$/missing2\" - ", true},
        {"IfFileDate \"$$FD$$/missing\" >= \"$$FD$$/present\" - ", false},
        {"IfRegistryFind \"HKEY_CURRENT_USER\\Software\\Found\" - ", true},
        {"IfRegistryFind \"HKEY_CURRENT_USER\\Software\\Lost\" - ", false},
        {"IfRegistryFind \"HKEY_USERS\\Software\\Found\" - ", false},
    };
    // Writing a value creates the key that the IfRegistryFind rows look for. The HKEY_USERS row is
    // false although the same path exists under the current user.
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CURRENT_USER, "Software\\Found", "v", "1"), 0);
    for (const Case& c : cases) {
        ui = {};
        EXPECT_EQ(runScript(c.test + "Message ran\n"), kRunFinished) << c.test;
        EXPECT_EQ(ui.boxes.size(), c.runs ? 1u : 0u) << c.test;
    }
}

TEST_F(EngineTest, IfLanguageSeesTheUsersLanguage) {
    struct Case {
        const char* lang;
        const char* number;
        bool runs;
    };
    // 0x11 and 17 are the same number, as are 0x09 and 9, so both notations and both cases of the
    // x are covered. The "C" locale is expected to answer like English.
    const Case cases[] = {
        {"ja_JP.UTF-8", "0x11", true}, {"ja_JP.UTF-8", "17", true},  {"ja_JP.UTF-8", "0X11", true},
        {"ja_JP.UTF-8", "9", false},   {"en_US.UTF-8", "0x11", false}, {"en_US.UTF-8", "0x09", true},
        {"C", "9", true},
    };
    const char* saved = std::getenv("CORVANE_LANGUAGE");
    // Removed for the loop so that LC_ALL alone sets the language.
    unsetenv("CORVANE_LANGUAGE");
    for (const Case& c : cases) {
        setenv("LC_ALL", c.lang, 1);
        ui = {};
        // The run's own language is left at Japanese for every row. The English rows can only come
        // out differently because the command asks for the user's language, not the run's.
        EXPECT_EQ(runScript(std::string("IfLanguage ") + c.number + " - Message ran\n"), kRunFinished);
        EXPECT_EQ(ui.boxes.size(), c.runs ? 1u : 0u) << c.lang << " " << c.number;
    }
    unsetenv("LC_ALL");
    if (saved != nullptr) setenv("CORVANE_LANGUAGE", saved, 1);
}

TEST_F(EngineTest, DefineRegistryTakesTheValueAndRunsItsCommandWhenEmpty) {
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CURRENT_USER, "Software\\V", "Dir", "/srv/x/"), 0);
    // With "-" the command runs when no value was found, with "E" when one was. The first line
    // therefore stays silent, the second reports, and the third shows $D as set by the first. The
    // slash at the end of the value is kept, unlike in SetupDir.
    EXPECT_EQ(runScript("#define_registry $D \"HKEY_CURRENT_USER\\Software\\V\\Dir\" - Message empty\n"
                        "#define_registry $E \"HKEY_CURRENT_USER\\Software\\V\\None\" - Message none [$E]\n"
                        "#define_registry $F \"HKEY_CURRENT_USER\\Software\\V\\Dir\" E Message found $D\n"),
              kRunFinished);
    // "$E" had no value yet when its own line was substituted.
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"none [$E]", "found /srv/x/"}));
}

TEST_F(EngineTest, RegistryCommandsWriteDeleteAndReportUnknownRoots) {
    // A path ending in a backslash has an empty value name, which means the key's default value. A
    // failed write shows a box but does not stop the script, so the last Message must still
    // appear. Deleting from the absent Drop key shows no box.
    EXPECT_EQ(runScript("SetRegistry \"HKEY_CURRENT_USER\\Software\\A\\B\\Name\" \"text value\"\n"
                        "SetRegistry \"HKEY_LOCAL_MACHINE\\Software\\K\\\" \"default\"\n"
                        "SetRegistry \"HKEY_CURRENT_USER\\Software\\Gone\\Value\" \"x\"\n"
                        "SetRegistry \"HKEY_CURRENT_USER\\Software\\Gone\\Other\" \"y\"\n"
                        "DeleteRegistry \"HKEY_CURRENT_USER\\Software\\Gone\\Value\"\n"
                        "SetRegistry \"HKEY_USERS\\S-1\\Name\" \"x\"\n"
                        "SetRegistry \"HKEY_CURRENT_CONFIG\\A\\Name\" \"x\"\n"
                        "SetRegistry \"HKEY_NOWHERE\\A\\Name\" \"x\"\n"
                        "SetRegistry \"HKEY_CURRENT_USER\\Software\\Empty\\\" \"\"\n"
                        "DeleteRegistry \"HKEY_CURRENT_USER\\Software\\Drop\\\"\n"
                        "Message went on\n"),
              kRunFinished);
    using platform::HKEY_CURRENT_USER;
    EXPECT_EQ(platform::regReadString(HKEY_CURRENT_USER, "Software\\A\\B", "Name"), "text value");
    EXPECT_EQ(platform::regReadString(platform::HKEY_LOCAL_MACHINE, "Software\\K", ""), "default");
    EXPECT_EQ(platform::regReadString(HKEY_CURRENT_USER, "Software\\Gone", "Value"), std::nullopt);
    // The neighbour value shows that DeleteRegistry removed just the named value and not the key.
    EXPECT_EQ(platform::regReadString(HKEY_CURRENT_USER, "Software\\Gone", "Other"), "y");
    platform::HKEY key = 0;
    // An empty text for an empty value name must not even create the key.
    EXPECT_NE(platform::RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Empty", &key), 0);  // nothing written
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{
                            "Registry write error : (HKEY_USERS\\S-1\\Name , x)",
                            "Registry write error : (HKEY_CURRENT_CONFIG\\A\\Name , x)",
                            "Registry write error : (HKEY_NOWHERE\\A\\Name , x)",
                            "went on",
                        }));

    // A key without subkeys goes with an empty value name.
    ASSERT_EQ(platform::regWriteString(HKEY_CURRENT_USER, "Software\\Drop", "v", "1"), 0);
    ui = {};
    // The key goes although it still holds the value "v".
    EXPECT_EQ(runScript("DeleteRegistry \"HKEY_CURRENT_USER\\Software\\Drop\\\"\n"), kRunFinished);
    EXPECT_NE(platform::RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Drop", &key), 0);
}

TEST_F(EngineTest, SetRegistryReplacesASubkeyOfTheValuesName) {
    // This makes "Name" a key below Software\S, so the script's value of the same name meets a
    // subkey.
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CURRENT_USER, "Software\\S\\Name", "x", "1"), 0);
    EXPECT_EQ(runScript("SetRegistry \"HKEY_CURRENT_USER\\Software\\S\\Name\" \"value\"\n"), kRunFinished);
    platform::HKEY key = 0;
    // Both halves matter: the old key can no longer be opened, and the text is now readable as a
    // value of the parent key.
    EXPECT_NE(platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, "Software\\S\\Name", &key), 0);
    EXPECT_EQ(platform::regReadString(platform::HKEY_CURRENT_USER, "Software\\S", "Name"), "value");
}

TEST_F(EngineTest, BinCopyReplacesAReadOnlyTargetWithTheSourcesMode) {
    const fs::path source = writeFile(program / "tool", "new program");
    // This is mode 0750, unlike the 0400 set on the target below, so the check can tell whose mode
    // the copy ended up with.
    fs::permissions(source, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    fs::create_directories(home() / "dest");
    const fs::path target = writeFile(home() / "dest" / "tool", "old");
    fs::permissions(target, fs::perms::owner_read);
    EXPECT_EQ(runScript("BinCopy \"$$FD$$/tool\" \"$$SETUPDIR$$/tool\"\n"), kRunFinished);
    EXPECT_EQ(readFile(target), "new program");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // A single entry in the folder means that no helper file was left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(home() / "dest"), fs::directory_iterator()), 1);

    ui = {};
    EXPECT_EQ(runScript("BinCopy \"$$FD$$/missing\" \"$$SETUPDIR$$/tool\"\n"), kRunStopped);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"It failed in the copy form " + (program / "missing").string() +
                                                  " to " + target.string()}));
    // The failed copy must leave the file from the first run as it was.
    EXPECT_EQ(readFile(target), "new program");
}

TEST_F(EngineTest, MakeDirMakesOneLevel) {
    // Making a folder that already exists is no error, so the same line may appear twice.
    EXPECT_EQ(runScript("MakeDir \"$$SETUPDIR$$\"\nMakeDir \"$$SETUPDIR$$\"\n"), kRunFinished);
    EXPECT_TRUE(fs::is_directory(home() / "dest"));
    ui = {};
    // The parent "a" is missing, and the command does not create it on the way.
    EXPECT_EQ(runScript("MakeDir \"$$SETUPDIR$$/a/b\"\n"), kRunStopped);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"The '" + (home() / "dest/a/b").string() +
                                                  "' directroy can not be make"}));
}

TEST_F(EngineTest, CopiesTextByTheRunsLanguage) {
    // One comment with both languages, split by "$#", so the text that arrives tells which half
    // was chosen.
    writeFile(program / "h.txt", "/* 日本 $# English */\n");
    const std::string script = "MakeDir \"$$SETUPDIR$$\"\n"
                               "TextCopy \"$$FD$$/h.txt\" $$SETUPDIR$$/text.h\n"
                               "JapanCopy \"$$FD$$/h.txt\" $$SETUPDIR$$/ja.h\n"
                               "EnglishCopy \"$$FD$$/h.txt\" $$SETUPDIR$$/en.h\n";
    // TextCopy always copies and follows the run's language. JapanCopy and EnglishCopy copy only
    // in a run of their own language, so one of the two targets must be missing each time.
    EXPECT_EQ(runScript(script, kLanguageJapanese), kRunFinished);
    EXPECT_EQ(readFile(home() / "dest/text.h"), "/* 日本 */\r\n");
    EXPECT_EQ(readFile(home() / "dest/ja.h"), "/* 日本 */\r\n");
    EXPECT_FALSE(fs::exists(home() / "dest/en.h"));
    // Without this, ja.h from the first run would still be there and fail the last check.
    fs::remove_all(home() / "dest");
    EXPECT_EQ(runScript(script, kLanguageEnglish), kRunFinished);
    EXPECT_EQ(readFile(home() / "dest/text.h"), "/* English */\r\n");
    EXPECT_EQ(readFile(home() / "dest/en.h"), "/* English */\r\n");
    EXPECT_FALSE(fs::exists(home() / "dest/ja.h"));
}

TEST_F(EngineTest, DialogsOfTheScriptDecideWhetherItGoesOn) {
    ui.messageTextAnswer = true;
    // The text ends at the closing quote and the word behind it is ignored. Byte 1 reaches the ui
    // unchanged; turning it into a line break is left to whoever displays the text.
    EXPECT_EQ(runScript("MessageBox \"line1\x01line2\" ignored\nMessage after\n"), kRunFinished);
    EXPECT_EQ(ui.messageTexts, (std::vector<std::string>{"line1\x01line2"}));
    ui = {};
    // Set after the reset, which would otherwise overwrite the answer.
    ui.messageTextAnswer = false;
    EXPECT_EQ(runScript("MessageBox stop\nMessage after\n"), kRunStopped);
    EXPECT_TRUE(ui.boxes.empty());

    // DiskCheck asks until the file is there or the prompt is cancelled.
    ui = {};
    // The reset ui cancels the prompt, so it is asked once and the run stops with its own message.
    // The disk's name is the rest of the line, blank included.
    EXPECT_EQ(runScript("DiskCheck disk2.id Disk 2\n"), kRunStopped);
    EXPECT_EQ(ui.prompts, (std::vector<std::string>{"Cheng at 'Disk 2'"}));
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Making a setup was stopped."}));
    ui = {};
    // An empty file is enough, since only its presence in the program folder counts.
    writeFile(program / "disk2.id", "");
    EXPECT_EQ(runScript("DiskCheck disk2.id Disk 2\n"), kRunFinished);
    EXPECT_TRUE(ui.prompts.empty());
}

}  // namespace
