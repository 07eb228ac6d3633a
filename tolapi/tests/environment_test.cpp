// CEnvironment on a fresh system home: defaults recorded on first use, switches packed into
// "SystemFlag", the log parameters and the paths derived from the install folder.
#include "tolapi/environment.h"

#include "platform/registry.h"
#include "platform/system_home.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

namespace {

using platform::DWORD;
using tolapi::CEnvironment;

// The helpers below go straight to this key, so a test can check what is stored apart from the
// copy a CEnvironment holds, and can prepare values before an object is built.
const std::string kKey = "Software\\VANTARO\\Corvane_Net\\Environment";

// An absent value comes back as nullopt, which lets a test tell a value that was never written
// from a stored 0.
std::optional<DWORD> number(const std::string& name) {
    return platform::regReadDword(platform::HKEY_CURRENT_USER, kKey, name);
}
std::optional<std::string> text(const std::string& name) {
    return platform::regReadString(platform::HKEY_CURRENT_USER, kKey, name);
}

class EnvironmentTest : public testing_support::SystemHomeTest {
protected:
    // The trailing slash matters: the class puts file names directly behind the folder, so the
    // expected paths are built as installFolder() + "TOLLAN.EXE".
    std::string installFolder() const { return (home() / "install").string() + "/"; }
};

// Building one object on an empty key is enough to write these values; no setter is called.
TEST_F(EnvironmentTest, FirstUseRecordsTheInstallFolderAndTheDefaults) {
    CEnvironment environment;
    EXPECT_EQ(environment.GetCorvaneDir(), installFolder());
    EXPECT_EQ(text("Dir"), installFolder());
    EXPECT_EQ(text("DraftwellDir"), installFolder());
    // 2 is binary 10: only the popup bit is set. Auto-load (bit 0), logon (bit 2) and the logon
    // mode (bits 3 to 6) are zero, which the four switch getters below confirm.
    EXPECT_EQ(number("SystemFlag"), 2u);
    EXPECT_EQ(number("DefaultSamplingTime"), 1000u);
    EXPECT_EQ(number("DivisionTime"), 100u);
    EXPECT_EQ(number("NetworkSamplingTime"), 5000u);
    EXPECT_EQ(number("PopupInterval"), 10000u);
    EXPECT_EQ(environment.GetDefaultSamplingTime(), 1000u);
    EXPECT_EQ(environment.GetDivisionTime(), 100u);
    EXPECT_EQ(environment.GetNetworkSampling(), 5000u);
    EXPECT_EQ(environment.GetPopupInterval(), 10000u);
    EXPECT_EQ(environment.GetPopupCheck(), 1);
    EXPECT_EQ(environment.GetAutoLoadPjctCheck(), 0);
    EXPECT_EQ(environment.GetLogonCheck(), 0);
    EXPECT_EQ(environment.GetLogonMode(), 0u);
    EXPECT_EQ(environment.GetLSSize(), 10000u);
}

// The first object is gone before the second is built, so the folder can only have come from the
// store. The argument of the constructor counts only while no folder is recorded.
TEST_F(EnvironmentTest, StoredFolderWinsOverTheOneGivenLater) {
    { CEnvironment first("/opt/first/"); }
    CEnvironment second("/opt/second/");
    EXPECT_EQ(second.GetCorvaneDir(), "/opt/first/");
    EXPECT_EQ(second.BaseNPJ(), "/opt/first/BaseNPJ.CVB");
}

// With no folder given and none stored, construction stops before the defaults are recorded. That
// is why the sampling time is 0 here and not 1000, and why no flag exists.
TEST_F(EnvironmentTest, NoFolderAndNoStoredFolderReadsNothingMore) {
    CEnvironment environment(nullptr);
    EXPECT_EQ(environment.GetCorvaneDir(), "");
    EXPECT_EQ(number("SystemFlag"), std::nullopt);
    EXPECT_EQ(environment.GetDefaultSamplingTime(), 0u);
    EXPECT_EQ(text("Dir"), std::nullopt) << "a null folder records no install folder";
}

// An object built with a null folder must leave no trace; an empty "Dir" left behind would count
// as the stored folder and keep the next object from recording the real one.
TEST_F(EnvironmentTest, NullFolderLeavesTheInstallFolderToTheNextObject) {
    { CEnvironment nothing(nullptr); }
    CEnvironment environment;
    EXPECT_EQ(environment.GetCorvaneDir(), installFolder());
    EXPECT_EQ(environment.CorvaneServer(), installFolder() + "TOLLAN.EXE");
    EXPECT_EQ(text("Dir"), installFolder());
    // The same null argument as above, but now a folder is stored, so the object reads the folder
    // and the times like any other.
    CEnvironment again(nullptr);
    EXPECT_EQ(again.GetCorvaneDir(), installFolder()) << "a stored folder is read as usual";
    EXPECT_EQ(again.GetDefaultSamplingTime(), 1000u);
}

// A stored flag and the values the getters must split it into. The switches are 0 or 1, the mode
// is 0 to 15.
struct FlagCase {
    DWORD flag;
    int autoLoad, popup, logon;
    DWORD mode;
};

// gtest finds this by argument-dependent lookup and uses it to describe a failing parameter;
// without it the report would show the raw bytes of the struct.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << "SystemFlag 0x" << std::hex << c.flag; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one the fixture already has.
class SystemFlagTest : public EnvironmentTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(SystemFlagTest, SplitsIntoTheFourSwitches) {
    // The flag has to be in place before the object is built, because the switches are read at
    // construction. No folder is stored yet, so this also shows that recording the defaults keeps
    // a flag that is already there.
    ASSERT_EQ(platform::regWriteDword(platform::HKEY_CURRENT_USER, kKey, "SystemFlag", GetParam().flag), 0);
    CEnvironment environment;
    EXPECT_EQ(environment.GetAutoLoadPjctCheck(), GetParam().autoLoad);
    EXPECT_EQ(environment.GetPopupCheck(), GetParam().popup);
    EXPECT_EQ(environment.GetLogonCheck(), GetParam().logon);
    EXPECT_EQ(environment.GetLogonMode(), GetParam().mode);
}

// 0x2D is binary 0101101: bit 0 gives auto-load 1, bit 1 popup 0, bit 2 logon 1, and 0x2D >> 3
// gives mode 5. 0x7F sets all seven bits, so the mode is 15. 0xFFFFFF80 sets only bits above them,
// which must not leak into the mode.
INSTANTIATE_TEST_SUITE_P(Flags, SystemFlagTest,
                         ::testing::Values(FlagCase{0x2D, 1, 0, 1, 5}, FlagCase{2, 0, 1, 0, 0},
                                           FlagCase{0x7F, 1, 1, 1, 15}, FlagCase{0xFFFFFF80, 0, 0, 0, 0}));

// Each setter changes its own bits and writes the flag back with the others kept, so the numbers
// below build on one another and the order of the calls matters.
TEST_F(EnvironmentTest, SwitchSettersWriteTheWholeFlag) {
    CEnvironment environment;  // popup on, auto-load off
    environment.SetLogonMode(3, 1);
    // Mode 3 in bits 3 to 6 is 24, logon adds 4 and the popup default 2, which makes 30.
    EXPECT_EQ(number("SystemFlag"), 30u);
    environment.SetAutoLoadPjctName("/work/plant.npj", 1);
    EXPECT_EQ(number("SystemFlag"), 31u);
    EXPECT_EQ(environment.GetAutoLoadPjctName(), "/work/plant.npj");
    environment.SetPopupInterval(2500, 0);
    // Clearing the popup bit takes 2 from 31; mode, logon and auto-load stay.
    EXPECT_EQ(number("SystemFlag"), 29u);
    EXPECT_EQ(number("PopupInterval"), 2500u);
    environment.SetLogonMode(17, 5);  // the mode keeps its four bits, a switch is on or off
    // 17 is binary 10001 and its low four bits are 1, stored as 8. The switch value 5 counts as on
    // and gives 4, not 5 shifted into the mode bits. Auto-load still gives 1.
    EXPECT_EQ(number("SystemFlag"), 8u | 4u | 1u);

    CEnvironment later;
    EXPECT_EQ(later.GetLogonMode(), 1u);
    EXPECT_EQ(later.GetLogonCheck(), 1);
    EXPECT_EQ(later.GetPopupInterval(), 2500u);
}

TEST_F(EnvironmentTest, TimesAreReadOnceAndWrittenBySetters) {
    CEnvironment environment;
    // Built before any setter runs, so both objects start from the same defaults and differ later
    // only through the setters called on this one.
    CEnvironment other;
    other.SetDefaultSamplingTime(250);
    other.SetDivisionTime(50);
    other.SetNetworkSampling(7000);
    // A time setter changes the held copy as well as the store, unlike the folder setters tested
    // further down.
    EXPECT_EQ(other.GetDefaultSamplingTime(), 250u);
    EXPECT_EQ(environment.GetDefaultSamplingTime(), 1000u) << "read once, at construction";
    CEnvironment later;
    EXPECT_EQ(later.GetDefaultSamplingTime(), 250u);
    EXPECT_EQ(later.GetDivisionTime(), 50u);
    EXPECT_EQ(later.GetNetworkSampling(), 7000u);
}

TEST_F(EnvironmentTest, LogParametersHaveDefaultsAndAreStored) {
    CEnvironment environment;
    int lines = 0, characters = 0;
    // The variables start with values other than the defaults, so the first check passes only if
    // the call really fills them.
    bool save = true;
    platform::BYTE level = 0;
    std::string file;
    environment.GetLogParameter(lines, characters, save, level, file);
    EXPECT_EQ(lines, 500);
    EXPECT_EQ(characters, 200);
    EXPECT_FALSE(save);
    EXPECT_EQ(level, 63);
    EXPECT_EQ(file, installFolder() + "System.log");

    environment.SetLogParameter(1000, 120, true, 7);
    // SetLogParameter takes no file name, so the test writes it to the key itself. The same object
    // then returns it, which shows that the name is read on each call and not held from
    // construction.
    platform::regWriteString(platform::HKEY_CURRENT_USER, kKey, "LogFileName", "logs/plant.log");
    environment.GetLogParameter(lines, characters, save, level, file);
    EXPECT_EQ(lines, 1000);
    EXPECT_EQ(characters, 120);
    EXPECT_TRUE(save);
    EXPECT_EQ(level, 7);
    // A relative name, subfolder included, is put behind the install folder.
    EXPECT_EQ(file, installFolder() + "logs/plant.log");
}

TEST_F(EnvironmentTest, SetupHandOverAndSystemVariables) {
    CEnvironment environment;
    // The "x" and -1 values are markers: with nothing stored the getter must overwrite them with
    // an empty program and zeros, not leave its arguments alone.
    std::string program = "x", options = "x", folder = "x";
    int step = -1, message = -1;
    environment.GetSetupApps(program, options, folder, step, message);
    EXPECT_EQ(program, "");
    EXPECT_EQ(step, 0);
    EXPECT_EQ(message, 0);
    environment.SetSetupApps("setup", "/quiet", "/tmp/setup/");
    environment.SetSetupStep(3);
    // 0x8001 is 32769, above the signed 16-bit range, so a value narrowed on its way through the
    // store would come back changed.
    environment.SetSetupWM(0x8001);
    environment.GetSetupApps(program, options, folder, step, message);
    EXPECT_EQ(program, "setup");
    EXPECT_EQ(options, "/quiet");
    EXPECT_EQ(folder, "/tmp/setup/");
    EXPECT_EQ(step, 3);
    EXPECT_EQ(message, 0x8001);

    EXPECT_EQ(environment.GetShowSystemVar(), 0u);
    environment.SetShowSystemVar(1);
    EXPECT_EQ(environment.GetShowSystemVar(), 1u);
}

// The folder setters write the store only. The held folders change when GetDraftwellDir reads its
// value again, or when a new object is built.
TEST_F(EnvironmentTest, FolderSettersWriteButKeepTheHeldCopy) {
    CEnvironment environment("/opt/tol/");
    environment.SetCorvaneDir("/srv/tol/");
    environment.SetDraftwellDir("/opt/draft/");
    EXPECT_EQ(environment.GetCorvaneDir(), "/opt/tol/");
    // Still under /opt/tol/: the Draftwell folder was recorded as the install folder at
    // construction, and the setter above has not touched the held copy.
    EXPECT_EQ(environment.GetDraftwellDatabaseDir(), "/opt/tol/Database");
    EXPECT_EQ(environment.GetDraftwellDir(), "/opt/draft/");  // read again and kept
    EXPECT_EQ(environment.GetDraftwellDatabaseDir(), "/opt/draft/Database");
    CEnvironment later;
    EXPECT_EQ(later.GetCorvaneDir(), "/srv/tol/");
}

TEST_F(EnvironmentTest, DerivesTheInstallationPaths) {
    CEnvironment environment("/opt/tol/");
    environment.SetDraftwellDir("/opt/draft/");
    // Called for its effect, not its result: it refreshes the held Draftwell folder. Without it
    // the database and ladder paths below would still begin with /opt/tol/.
    environment.GetDraftwellDir();
    struct Case { std::string path, expected; };
    const Case cases[] = {
        {environment.GetCorvaneDir(), "/opt/tol/"},
        {environment.GetDraftwellDatabaseDir(), "/opt/draft/Database"},
        {environment.GetNpjDatabaseDir(), "/opt/tol/NpjDatabase"},
        {environment.GetDraftwellLadderTabDir(), "/opt/draft/LadderTab/*.TBL"},
        {environment.GetTolLadderTabDir(), "/opt/tol/LadderTab/*.TBL"},
        {environment.BaseNPJ(), "/opt/tol/BaseNPJ.CVB"},
        {environment.CorvaneServer(), "/opt/tol/TOLLAN.EXE"},
        {environment.CorvaneStudio(), "/opt/tol/Quillon.EXE"},
        {environment.GetCoreIDFile(), "/opt/tol/CORE.ID"},
        {environment.GetTempNpjFile(), "/opt/tol/TEMPNPJ.$PJ"},
        {environment.GetAttachmentDir(), "/opt/tol/Content"},
        {environment.GetTolEasyH(), "/opt/tol/Tol-SDK/VC/Public/TolEasy.h"},
        {environment.GetTolEasyTXT(), "/opt/tol/Tol-SDK/VB/Api/TolEasy.TXT"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.path, c.expected);
}

TEST_F(EnvironmentTest, ProFileIsTheEnvironmentKeyInRegistryMode) {
    CEnvironment environment;
    tolapi::CProFile* store = environment.GetProFile();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->usesRegistry());
    // The section "Environment" lands in the same key the helpers read, which the direct read on
    // the next line proves.
    EXPECT_TRUE(store->WriteInt("Environment", "Probe", 9));
    EXPECT_EQ(number("Probe"), 9u);
}

// Every setter says whether the settings store took it: true in a sound home, false (and nothing
// stored) once the registry folder cannot be written.
TEST_F(EnvironmentTest, SettersReportWhetherTheSettingWasStored) {
    // The setters take different arguments, so each is wrapped in a lambda without captures, which
    // converts to this one pointer type and lets a single loop run them all.
    struct Setter {
        const char* name;
        bool (*set)(CEnvironment&);
    };
    const Setter setters[] = {
        {"SetCorvaneDir", [](CEnvironment& e) { return e.SetCorvaneDir("/elsewhere/"); }},
        {"SetDraftwellDir", [](CEnvironment& e) { return e.SetDraftwellDir("/elsewhere/"); }},
        {"SetDefaultSamplingTime", [](CEnvironment& e) { return e.SetDefaultSamplingTime(5); }},
        {"SetDivisionTime", [](CEnvironment& e) { return e.SetDivisionTime(5); }},
        {"SetNetworkSampling", [](CEnvironment& e) { return e.SetNetworkSampling(5); }},
        {"SetPopupInterval", [](CEnvironment& e) { return e.SetPopupInterval(5, 1); }},
        {"SetAutoLoadPjctName", [](CEnvironment& e) { return e.SetAutoLoadPjctName("/p.npj", 1); }},
        {"SetLogonMode", [](CEnvironment& e) { return e.SetLogonMode(2, 1); }},
        {"SetLogParameter", [](CEnvironment& e) { return e.SetLogParameter(5, 5, true, 1); }},
        {"SetSetupApps", [](CEnvironment& e) { return e.SetSetupApps("a", "b", "c"); }},
        {"SetSetupStep", [](CEnvironment& e) { return e.SetSetupStep(5); }},
        {"SetSetupWM", [](CEnvironment& e) { return e.SetSetupWM(5); }},
        {"SetShowSystemVar", [](CEnvironment& e) { return e.SetShowSystemVar(5); }},
    };
    CEnvironment environment;
    // This round also fills the store, so the hive file read next has something to compare with.
    for (const Setter& s : setters) EXPECT_TRUE(s.set(environment)) << s.name;
    // Reading inside a lambda closes the stream before the folder is renamed.
    const std::string hive = [&] {
        std::ifstream in(platform::registryDir() / "HKEY_CURRENT_USER.hive");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The registry folder becomes a file: no write can reach the store, for root as for anyone.
    const auto saved = home() / "registry-saved";
    std::filesystem::rename(platform::registryDir(), saved);
    // The temporary stream is closed at the end of this statement, so the blocking file is
    // complete before the setters run.
    std::ofstream(platform::registryDir()) << "not a folder";
    for (const Setter& s : setters) EXPECT_FALSE(s.set(environment)) << s.name;
    // The blocking file has to go first: a folder cannot be renamed onto an existing plain file.
    std::filesystem::remove(platform::registryDir());
    std::filesystem::rename(saved, platform::registryDir());
    std::ifstream in(platform::registryDir() / "HKEY_CURRENT_USER.hive");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), hive) << "nothing was stored";
}

}  // namespace
