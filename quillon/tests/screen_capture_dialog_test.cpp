// Screen capture: the target's name and writability, the capture's requests over a TolNet double
// (busy node tried three times, the node's response texts, Cancel), the settings kept in the
// registry; and a capture from the node program copied into a folder.
#include "quillon/node_symbol_date.h"
#include "quillon/screen_capture_dialog.h"

#include "quillon/device_backup_strings.h"
#include "quillon/node_link_strings.h"
#include "quillon/strings.h"

#include "language_guard.h"
#include "server_fixture.h"
#include "tolnet_double.h"

#include "tolapi/message_boxes.h"
#include "tolapi/pro_file.h"

#include "platform/message_box_recorder.h"
#include "platform/profile.h"
#include "platform/system_home.h"
#include "testing/system_home.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace quillon;
namespace fs = std::filesystem;

// Checks the screen capture dialog first against a scripted TolNet and then against the node
// program. In the scripted tests the fixture replaces node lookup and clock, a test sets the
// dialog's fields, and PrepareTarget or OnSave is run; the outcome is read from return codes,
// recorded message boxes and the double's call list. The capture settings are shared by the whole
// process, so the fixtures reset them around each test. Expected box texts are built here from the
// same string table and formatting, so a test compares complete messages.
std::string textOf(uint32_t id, const std::vector<platform::TextArg>& args = {}) {
    return tolapi::formatBoxText(quillonStrings(), id, args);
}

// The fields of tm count years from 1900 and months from 0, so April 2001 becomes 101 and 3.
std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies, so the hour
    // reads back as given in either season.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The members are public because the case table in CaptureOutcomes reaches them through a
// ScreenCaptureTest reference, which C++ does not allow for protected members from a derived test
// class.
class ScreenCaptureTest : public testing_support::SystemHomeTest {
public:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // Done before the dialog is built, so that it does not start from a pattern left by
        // another test.
        CaptureSettingsOfProcess() = {};
        dialog = std::make_unique<CScreenCaptureDlg>(home().string() + "/", "KX1");
        dialog->nodeNames = [](std::vector<std::string>& names) {
            names = {"KX1", "PC9"};
            return 0;
        };
        // KX1 has type 16 and can be captured, PC9 has type 255 and is refused as a PC. Any other
        // name returns 9353, whatever was written to ip and type.
        dialog->nodeAddress = [](const std::string& node, std::string& ip, int32_t& type) {
            ip = node == "KX1" ? "10.1.0.1" : "10.1.0.9";
            type = node == "KX1" ? 16 : 255;
            return node == "KX1" || node == "PC9" ? 0 : 9353;
        };
        // A fixed time makes the date and time parts of a file name predictable.
        dialog->clock = [] { return localTime(2001, 4, 3, 2, 5, 9); };
        ASSERT_TRUE(dialog->OnInitDialog());
        dialog->m_strFolder = home().string();
    }
    void TearDown() override {
        CaptureSettingsOfProcess() = {};
        SystemHomeTest::TearDown();
    }
    std::vector<std::string> boxes() const {
        std::vector<std::string> texts;
        for (const auto& box : recorder.shown()) texts.push_back(box.text);
        return texts;
    }

    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder recorder;
    quillon_test::TolNetDouble tolnet;
    std::unique_ptr<CScreenCaptureDlg> dialog;
};

TEST_F(ScreenCaptureTest, NamesOfTheTarget) {
    struct Case {
        const char* pattern;
        const char* file;
        const char* name;  // kept without the extension
    };
    // In the first pattern %NODE gives KX1 and the following marks give 2001, 04, 03, 02, 05 and
    // 09, each padded with zeros. The other rows show that .jpg and .JPG count as an extension
    // already present, while the mixed spelling .Jpg is taken as part of the name and gets .jpg
    // added.
    const Case cases[] = {
        {"%NODE%Y%M%D%h%m%s", "KX120010403020509.jpg", "KX120010403020509"},
        {"plain", "plain.jpg", "plain"},
        {"shot.JPG", "shot.JPG", "shot"},
        {"shot.jpg", "shot.jpg", "shot"},
        {"shot.Jpg", "shot.Jpg.jpg", "shot.Jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        dialog->m_strNamePattern = c.pattern;
        std::string ip;
        ASSERT_EQ(dialog->PrepareTarget("KX1", ip), 0u);
        EXPECT_EQ(ip, "10.1.0.1");
        EXPECT_EQ(dialog->m_strPath, (home() / c.file).string());
        EXPECT_EQ(dialog->m_strName, c.name);
        EXPECT_FALSE(fs::exists(dialog->m_strPath));  // made and removed again
    }
    std::string ip;
    // Each refusal below comes back as a string id and shows no box, which the last check of this
    // test confirms. The caller has to show the text.
    EXPECT_EQ(dialog->PrepareTarget("", ip), kBackupEnterNode);
    EXPECT_EQ(dialog->PrepareTarget("NONE", ip), kBackupNoAddress);
    EXPECT_EQ(dialog->PrepareTarget("PC9", ip), kCapturePcNode);
    // A slash would lead into another folder, so it is refused as a file name.
    dialog->m_strNamePattern = "a/b";
    EXPECT_EQ(dialog->PrepareTarget("KX1", ip), kBackupBadFileName);
    // The pattern is made valid again, so that the missing folder is the sole reason left for a
    // refusal.
    dialog->m_strNamePattern = "x";
    dialog->m_strFolder = (home() / "missing").string();
    EXPECT_EQ(dialog->PrepareTarget("KX1", ip), kBackupBadFolder);
    EXPECT_TRUE(recorder.shown().empty());
}

TEST_F(ScreenCaptureTest, ExistingAndReadOnlyTargets) {
    dialog->m_strNamePattern = "shot";
    const fs::path target = home() / "shot.jpg";
    std::ofstream(target) << "old";
    std::string ip;
    // The target exists and is writable, so the question is whether to replace it; No stops the
    // capture.
    recorder.answerWith({platform::IDNO});
    EXPECT_EQ(dialog->PrepareTarget("KX1", ip), kBackupStopped);
    EXPECT_EQ(boxes(), std::vector<std::string>{textOf(kBackupAskReplace)});
    ::chmod(target.c_str(), 0444);
    // With the write permission gone the same file leads to another question, which names the
    // path.
    recorder.answerWith({platform::IDNO});
    EXPECT_EQ(dialog->PrepareTarget("KX1", ip), kBackupStopped);
    EXPECT_EQ(boxes().back(), textOf(kCaptureAccessDenied, {target.string()}));
    // Yes: another name through the save dialog.
    std::string filter;
    // Plays the save dialog: it keeps the filter for checking and returns a name without an
    // extension.
    dialog->chooseFile = [&](const std::string&, const std::string& f, std::string& chosen) {
        filter = f;
        chosen = (home() / "other").string();
        return true;
    };
    recorder.answerWith({platform::IDYES});
    EXPECT_EQ(dialog->PrepareTarget("KX1", ip), 0u);
    // A name chosen without an extension gets .JPG in capitals, unlike the small .jpg added to a
    // pattern.
    EXPECT_EQ(dialog->m_strPath, (home() / "other.JPG").string());
    EXPECT_EQ(dialog->m_strName, "other");
    EXPECT_EQ(filter, quillonStrings().text(kCaptureFilter));
    // The chosen file name, with its extension, becomes the pattern kept for the process.
    EXPECT_EQ(CaptureSettingsOfProcess().pattern, "other.JPG");
    ::chmod(target.c_str(), 0644);
}

TEST_F(ScreenCaptureTest, CaptureOutcomes) {
    dialog->m_strNamePattern = "cap";
    struct Case {
        const char* what;
        // Receives the fixture, so a case can script results and error codes of the double by
        // function name, or hook into the dialog.
        std::function<void(ScreenCaptureTest&)> prepare;
        std::string box;
        // How often the save request must be sent: 3 when the node stays busy, 1 for other answers
        // to it, 0 when the capture stops earlier.
        size_t saves;
    };
    const Case cases[] = {
        {"done", [](auto&) {}, textOf(kCaptureDone, {"PATH"}), 1},
        // Busy is 98, the character 'b': after the third try its text is the semaphore one.
        {"busy three times", [](auto& t) {
             t.tolnet.results["MtoMDLE_CF_JPEGSave"] = kMtoMResultNode;
             t.tolnet.lastErrors["MtoMDLE_CF_JPEGSave"] = kCaptureBusy;
         }, textOf(kCaptureResponseB), 3},
        {"another failure", [](auto& t) {
             t.tolnet.results["MtoMDLE_CF_JPEGSave"] = kMtoMResultNode;
             // 0x20 has no response text of its own, so the general message shows both the result
             // and the code, and the save is not repeated.
             t.tolnet.lastErrors["MtoMDLE_CF_JPEGSave"] = 0x20;
         }, textOf(kCaptureSaveFailed, {kMtoMResultNode, 0x20u}), 1},
        {"no CF card", [](auto& t) {
             t.tolnet.results["MtoMDLE_CF_JPEGSave"] = kMtoMResultNode;
             // The code is a character: '4' lies three after '1', so its text is the third one
             // after kCaptureResponse1.
             t.tolnet.lastErrors["MtoMDLE_CF_JPEGSave"] = '4';
         }, textOf(kCaptureResponse1 + 3), 1},
        {"permission flag", [](auto& t) {
             t.tolnet.results["MtoMDLE_CF_JPEGSave"] = kMtoMResultNode;
             t.tolnet.lastErrors["MtoMDLE_CF_JPEGSave"] = 'c';
         }, textOf(kCaptureResponseC), 1},
        {"no online upload", [](auto& t) {
             // The support check comes before the save, so its failure leaves the save count at 0.
             t.tolnet.results["MtoMDLE_Support"] = kMtoMResultNode;
             t.tolnet.lastErrors["MtoMDLE_Support"] = 16;
         }, textOf(kCaptureNoUpload, {"KX1", kMtoMResultNode, 16u}), 0},
        {"no link", [](auto& t) {
             t.tolnet.results["OpenDorERID"] = kMtoMResultLink;
             t.tolnet.lastErrors["OpenDorERID"] = 101;
         }, textOf(kCaptureNoConnection, {"KX1", kMtoMResultLink, 101u}), 0},
        {"card read fails", [](auto& t) { t.tolnet.results["MtoMDLE_FileReadCard"] = kMtoMResultLocalFile; },
         textOf(kCaptureReadFailed, {kMtoMResultLocalFile, 0u}), 1},
        {"cancel", [](auto& t) {
             // Cancels from inside the running capture, at the point where it lets messages
             // through. The capture must notice this before it sends a save.
             t.dialog->pumpMessages = [&t] { t.dialog->OnCancel(); };
         }, textOf(kCaptureInterrupted), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new recorder for each case keeps boxes of earlier cases out of the count below.
        platform::MessageBoxRecorder shown;
        tolnet.results.clear();
        tolnet.lastErrors.clear();
        tolnet.calls.clear();
        // The hook and the double's results are cleared before prepare, so that a case starts
        // without the previous one's script.
        dialog->pumpMessages = nullptr;
        c.prepare(*this);
        dialog->OnSave();
        ASSERT_EQ(shown.shown().size(), 1u);
        std::string expected = c.box;
        // Just the success text carries the PATH mark; it is replaced by the full name of the
        // target.
        if (const size_t at = expected.find("PATH"); at != std::string::npos)
            expected.replace(at, 4, (home() / "cap.jpg").string());
        EXPECT_EQ(shown.shown()[0].text, expected);
        EXPECT_EQ(static_cast<size_t>(std::count(tolnet.calls.begin(), tolnet.calls.end(), "MtoMDLE_CF_JPEGSave")),
                  c.saves);
        // The running flag must fall on failure and Cancel as well, or the dialog could not be
        // closed afterwards.
        EXPECT_FALSE(dialog->m_bRunning);
        EXPECT_TRUE(dialog->OnCancel());  // no capture runs: the dialog closes
    }
}

TEST_F(ScreenCaptureTest, ShowOpensTheFileAndSettingsReachTheRegistry) {
    dialog->m_strNamePattern = "cap";
    dialog->m_bShow = true;
    std::vector<std::string> opened;
    // Returning false plays a file that cannot be opened, which leads to the box checked below.
    dialog->openFile = [&](const std::string& path) {
        opened.push_back(path);
        return false;
    };
    dialog->OnSave();
    EXPECT_EQ(opened, std::vector<std::string>{(home() / "cap.jpg").string()});
    // The list holds this one box alone: with m_bShow set, a finished capture opens the file in
    // place of the success message.
    EXPECT_EQ(boxes(), std::vector<std::string>{textOf(kCaptureCannotOpen)});
    tolapi::CProFile store;
    // The values are read through a separate store object, so they must really have been written
    // and not just kept in the dialog.
    store.Init("VANTARO", "Quillon", true);
    std::string pattern;
    store.GetString(pattern, "JPEG Save", "FileName", "");
    EXPECT_EQ(pattern, "cap");
    // The default 7 tells a missing entry apart from the stored 1 that stands for m_bShow.
    EXPECT_EQ(store.GetInt("JPEG Save", "Browse", 7), 1u);
    dialog->OnDefault();
    EXPECT_EQ(dialog->m_strNamePattern, kCaptureDefaultPattern);
}

// A capture from the node program's PRESS1 through TolNet, copied into a folder.
class ScreenCaptureNodeTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // Written in SetUp, so the port map is named before a test starts its capture.
        platform::WritePrivateProfileString("Plant", "PortMap", (home() / "ports.map").c_str(),
                                            platform::installDir() / "Tollan.INI");
        CaptureSettingsOfProcess() = {};
    }
    void TearDown() override { CaptureSettingsOfProcess() = {}; }

    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder recorder;
};

TEST_F(ScreenCaptureNodeTest, TheNodesJpegIsCopied) {
    // No TolNet double exists in this fixture, so the capture's requests go to the node program.
    CScreenCaptureDlg dialog(platform::installDir().string() + "/", "PRESS1");
    dialog.nodeNames = [](std::vector<std::string>& names) {
        names = {"PRESS1"};
        return 0;
    };
    dialog.nodeAddress = [](const std::string&, std::string& ip, int32_t& type) {
        ip = "10.1.0.1";
        type = 16;
        return 0;
    };
    ASSERT_TRUE(dialog.OnInitDialog());
    const fs::path folder = testFolder() / "captures";
    fs::create_directories(folder);
    dialog.m_strFolder = folder.string();
    // %NODE needs no closing percent sign: the pattern gives PRESS1_shot, to which .jpg is added.
    dialog.m_strNamePattern = "%NODE_shot";
    dialog.OnSave();
    ASSERT_EQ(recorder.shown().size(), 1u);
    const fs::path saved = folder / "PRESS1_shot.jpg";
    EXPECT_EQ(recorder.shown()[0].text, textOf(kCaptureDone, {saved.string()}));
    // The card file is copied to exactly the file named in the message.
    ASSERT_TRUE(fs::exists(saved)) << recorder.shown()[0].text;
    std::ifstream in(saved, std::ios::binary);
    // Starts as zeros, so a failed or short read cannot pass the checks below.
    unsigned char magic[2] = {};
    in.read(reinterpret_cast<char*>(magic), 2);
    // A JPEG stream begins with the bytes FF D8, so the copy holds image data and not merely a
    // file of the right name.
    EXPECT_EQ(magic[0], 0xFF);
    EXPECT_EQ(magic[1], 0xD8);
}

// The node program's plant gives the outcomes the double scripts: PROT3 is busy for three saves
// (the semaphore text after the third try, no file), PRESS1's file 1 carries a symbol date, PC9
// has no online upload, PROT3 no file 1.
TEST_F(ScreenCaptureNodeTest, PlantOutcomesOfTheCaptureAndTheSymbolDate) {
    CScreenCaptureDlg dialog(platform::installDir().string() + "/", "PROT3");
    dialog.nodeNames = [](std::vector<std::string>& names) {
        names = {"PROT3"};
        return 0;
    };
    dialog.nodeAddress = [](const std::string&, std::string& ip, int32_t& type) {
        ip = "10.1.0.3";
        type = 16;
        return 0;
    };
    ASSERT_TRUE(dialog.OnInitDialog());
    const fs::path folder = testFolder() / "captures";
    fs::create_directories(folder);
    dialog.m_strFolder = folder.string();
    dialog.m_strNamePattern = "busy";
    dialog.OnSave();
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_EQ(recorder.shown()[0].text, textOf(kCaptureResponseB));
    // A capture that failed must not leave an empty target behind from the check for writability.
    EXPECT_FALSE(fs::exists(folder / "busy.jpg"));

    struct Case {
        const char* address;
        int outcome;
        platform::DWORD date;
    };
    const Case cases[] = {
        {"10.1.0.1", kSymbolDateRead, 0x12345678},
        {"10.1.0.9", kSymbolDateNoUpload, 0},
        {"10.1.0.3", kSymbolDateNoFile, 0},
    };
    for (const Case& c : cases) {
        // Reset for each address: the two failing outcomes must come with a date of 0, so an old
        // value would spoil the check.
        platform::DWORD date = 0;
        EXPECT_EQ(GetNodeSymbolDate(c.address, 0, &date), c.outcome) << c.address;
        EXPECT_EQ(date, c.date) << c.address;
    }
}

}  // namespace
