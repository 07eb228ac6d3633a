// "WebPage.INI" into SnapViewerConfig: the panel type's reading, every key's default, the
// folder and file checks with their messages.
#include "fastchart/strings.h"
#include "fastchart/viewer_config.h"

#include "platform/message_box_recorder.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using fastchart::ParsePlcType;
using fastchart::ReadSnapViewerConfig;
using fastchart::SnapViewerConfig;

// One input text and the number it must read as; a text that is refused expects 77.
struct PlcTypeCase {
    const char* text;
    int32_t expected;
};

// Runs the one check below once per row, so each text passes or fails on its own.
class PlcTypeTest : public ::testing::TestWithParam<PlcTypeCase> {};

// The text is printed in quotes on failure, so that leading and trailing blanks stay visible.
TEST_P(PlcTypeTest, ReadsHexadecimalWithTheFallback) {
    EXPECT_EQ(ParsePlcType(GetParam().text), GetParam().expected) << "text: '" << GetParam().text << "'";
}

// Digits are hexadecimal with or without the 0x prefix, so "10" gives 16, and blanks or tabs
// around them are ignored. A bad digit, a sign, an inner blank, a bare "0x" or nine digits give
// the fallback 77. Since 77 is also 0x4D, it is the rows giving 16, 255 and 0x7FFFFFFF that tell a
// real reading from the fallback.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlcTypeTest,
    ::testing::Values(PlcTypeCase{"0x4D", 77}, PlcTypeCase{"4d", 77}, PlcTypeCase{" 4D ", 77},
                      PlcTypeCase{"\t0X4d  ", 77}, PlcTypeCase{"4G", 77}, PlcTypeCase{"10", 16},
                      PlcTypeCase{"0x10", 16}, PlcTypeCase{"FF", 255}, PlcTypeCase{"", 77},
                      PlcTypeCase{"0x", 77}, PlcTypeCase{"-10", 77}, PlcTypeCase{"1 0", 77},
                      PlcTypeCase{"7FFFFFFF", 0x7FFFFFFF}, PlcTypeCase{"123456789", 77}));

// Each test gets a fresh fixture, so the recorded message boxes can be counted from zero.
class ViewerConfigTest : public testing_support::SystemHomeTest {
protected:
    // The blank in the folder name makes each read also cover a path with a space.
    fs::path folder() const { return home() / "Line 1"; }
    // Creates the folder when needed and replaces any earlier ini. The stream is a temporary that
    // closes at the end of its statement, so the text is on disk before the config is read.
    void writeIni(const std::string& text) {
        fs::create_directories(folder());
        std::ofstream(folder() / "WebPage.INI") << text;
    }
    platform::MessageBoxRecorder boxes;
};

TEST_F(ViewerConfigTest, MissingKeysReadAsTheirDefaults) {
    writeIni("[HTML]\n");
    SnapViewerConfig config;
    // A value other than the default shows that a missing key is overwritten with its default and
    // not left as it was.
    config.defNode = "changed";
    ASSERT_TRUE(ReadSnapViewerConfig(folder().c_str(), config));
    const SnapViewerConfig defaults;
    EXPECT_EQ(config.encode, "Shift_JIS");
    EXPECT_EQ(config.defNode, "KX1");
    EXPECT_EQ(config.tableNoSymbol, "null");
    EXPECT_EQ(config.extChar, "null");
    EXPECT_EQ(config.multMachine, "null");
    EXPECT_EQ(config.sync, "ASYNCHRONOUS");
    EXPECT_EQ(config.globalWin, "OFF");
    EXPECT_EQ(config.globalWinAsync, "ON");
    EXPECT_EQ(config.winSetupMode, "0");
    EXPECT_EQ(config.winDispType, "0");
    EXPECT_EQ(config.screenTreeChange, "0");
    EXPECT_EQ(config.errorRecovery, "ON");
    EXPECT_EQ(config.indexStrAttrib, "0");
    EXPECT_EQ(config.screenDispType, "Dec");
    EXPECT_EQ(config.qTagMode, "OFF");
    EXPECT_EQ(config.trendMode, "OFF");
    EXPECT_EQ(config.baseScr, 1);
    EXPECT_EQ(config.quality, 10);
    EXPECT_EQ(config.winPosX, 0);
    EXPECT_EQ(config.winPosY, 0);
    EXPECT_EQ(config.windowNo, 0);
    EXPECT_EQ(config.colorSetting, 64);
    EXPECT_EQ(config.scanTime, 1);
    EXPECT_EQ(config.defTableNo, 1);
    // The same 77 that ParsePlcType gives for an empty text.
    EXPECT_EQ(config.plcType, 77);
    EXPECT_EQ(config.xSize, 0);
    EXPECT_EQ(config.ySize, 0);
    // The default "null" in tableNoSymbol counts as having no string table; the next test sets
    // "TBL" and gets true.
    EXPECT_FALSE(config.HasStringTable());
    EXPECT_TRUE(boxes.shown().empty());
}

// The ini holds a decoy DEFNODE in another section, a lower-case section name and a lower-case
// key, so the lookup must keep to its section and ignore case. Every value differs from its
// default, so a key that is not read shows up.
TEST_F(ViewerConfigTest, ReadsEveryKeyOfSectionHtml) {
    writeIni("[Other]\nDEFNODE=Wrong\n[html]\nencode=UTF-8\nDEFNODE=Press \"A\"\nTABLENOSYMBOL=TBL\n"
             "EXTCHAR=x\nMULTMACHINE=m\nSYNC=SYNCHRONOUS\nGLOBALWIN=ON\nGLOBALWINASYNC=OFF\n"
             "WINSETUPMODE=1\nWINDISPTYPE=2\nSCREENTREECHANGE=3\nERRORRECOVERY=OFF\n"
             "INDEXSTRATTRIB=4\nSCREENDISPTYPE=Hex\nQTAGMODE=ON\nTRENDMODE=ON\nBASESCR=7\n"
             "QUALITY=5\nWINPOSX=-3\nWINPOSY=9\nWINDOWNO=2\nCOLORSETTING=256\nSCANTIME=3\n"
             "DEFTABLENO=4\nPLCTYPE= 0x10 \nXSIZE=640\nYSIZE=480\n");
    SnapViewerConfig config;
    // The folder is passed with a trailing slash here and without one in the test above; both must
    // find the ini.
    ASSERT_TRUE(ReadSnapViewerConfig((folder().string() + "/").c_str(), config));
    EXPECT_EQ(config.encode, "UTF-8");
    // Quotes inside a value are kept as part of it.
    EXPECT_EQ(config.defNode, "Press \"A\"");
    EXPECT_EQ(config.tableNoSymbol, "TBL");
    EXPECT_TRUE(config.HasStringTable());
    EXPECT_EQ(config.extChar, "x");
    EXPECT_EQ(config.multMachine, "m");
    EXPECT_EQ(config.sync, "SYNCHRONOUS");
    EXPECT_EQ(config.globalWin, "ON");
    EXPECT_EQ(config.globalWinAsync, "OFF");
    EXPECT_EQ(config.winSetupMode, "1");
    EXPECT_EQ(config.winDispType, "2");
    EXPECT_EQ(config.screenTreeChange, "3");
    EXPECT_EQ(config.errorRecovery, "OFF");
    EXPECT_EQ(config.indexStrAttrib, "4");
    EXPECT_EQ(config.screenDispType, "Hex");
    EXPECT_EQ(config.qTagMode, "ON");
    EXPECT_EQ(config.trendMode, "ON");
    EXPECT_EQ(config.baseScr, 7);
    EXPECT_EQ(config.quality, 5);
    EXPECT_EQ(config.winPosX, -3);
    EXPECT_EQ(config.winPosY, 9);
    EXPECT_EQ(config.windowNo, 2);
    EXPECT_EQ(config.colorSetting, 256);
    EXPECT_EQ(config.scanTime, 3);
    EXPECT_EQ(config.defTableNo, 4);
    // PLCTYPE is read as hexadecimal with its blanks dropped, so " 0x10 " gives 16, while the
    // other numbers are decimal, as XSIZE=640 shows.
    EXPECT_EQ(config.plcType, 16);
    EXPECT_EQ(config.xSize, 640);
    EXPECT_EQ(config.ySize, 480);
}

TEST_F(ViewerConfigTest, MissingFolderOrFileShowsItsMessageAndKeepsTheConfig) {
    struct Case {
        const char* name;
        // Sets up the files of the case and returns the path to read; it runs inside the loop,
        // just before the read.
        std::function<std::string()> prepare;
        unsigned message;
    };
    const std::string englishFolderText =
        "Cannnot Find Folder of Data, or Data Configurate File.";
    ::setenv("CORVANE_LANGUAGE", "en", 1);
    // The first row must be one that gives the missing-folder message, because the check after the
    // loop compares the first box with that text.
    const Case cases[] = {
        {"empty", [] { return std::string(); }, fastchart::kMessageNoDataFolder},
        {"no folder", [&] { return (home() / "absent").string(); }, fastchart::kMessageNoDataFolder},
        {"a file", [&] {
             // The path exists but is a file, which counts as a missing folder.
             std::ofstream(home() / "plain") << "x";
             return (home() / "plain").string();
         }, fastchart::kMessageNoDataFolder},
        {"no ini", [&] {
             // Here the folder exists and only the ini is missing, which has its own message.
             fs::create_directories(home() / "empty");
             return (home() / "empty").string();
         }, fastchart::kMessageIniReadFailed},
    };
    size_t shownBefore = 0;
    for (const Case& c : cases) {
        SnapViewerConfig config;
        // Differs from the default 0, so a failed read that reset the config would be noticed.
        config.xSize = 123;
        const std::string path = c.prepare();
        EXPECT_FALSE(ReadSnapViewerConfig(path.c_str(), config)) << c.name;
        EXPECT_EQ(config.xSize, 123) << c.name;
        const auto shown = boxes.shown();
        // The recorder keeps the boxes of all cases, so each failed read must add exactly one.
        // Stopping here also keeps back() from being called on an empty list.
        ASSERT_EQ(shown.size(), shownBefore + 1) << c.name;
        EXPECT_EQ(shown.back().text, fastchart::fastchartStrings().text(c.message)) << c.name;
        shownBefore = shown.size();
    }
    // Compares with the literal English text, since the loop takes its expected texts from the
    // same string table as the code under test.
    EXPECT_EQ(boxes.shown().front().text, englishFolderText);
    SnapViewerConfig config;
    EXPECT_FALSE(ReadSnapViewerConfig(nullptr, config));
    ::unsetenv("CORVANE_LANGUAGE");
}

}  // namespace
