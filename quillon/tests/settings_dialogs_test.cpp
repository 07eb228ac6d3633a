// The settings dialogs as models: TallyScope Option over the view settings, Advanced Configuration
// over the project's record (and from the Network Configuration dialog), Password over the stored
// codes (the administrator right to open and to store; mismatches; all or nothing), System
// Configuration over the environment (SystemFlag, 15205, the default sampling time of new symbols).
#include "quillon/advanced_dialog.h"
#include "quillon/message_boxes.h"
#include "quillon/network_dialog.h"
#include "quillon/network_item.h"
#include "quillon/option_dialog.h"
#include "quillon/password_dialog.h"
#include "quillon/quillon_app.h"
#include "quillon/server_control.h"
#include "quillon/settings_dialog_strings.h"
#include "quillon/strings.h"
#include "quillon/symbol_items.h"
#include "quillon/system_dialog.h"

#include "language_guard.h"
#include "level_control.h"

#include "tallyscope/settings.h"
#include "tolapi/access_level.h"
#include "tolapi/environment.h"
#include "tolapi/pro_file.h"
#include "testing/system_home.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using namespace quillon;

using quillon_test::LevelControl;

// Shared ground for the dialog tests. They work on the dialog objects directly, setting fields and
// calling OnOK as a window would, and then compare the message boxes and the stored settings.
// Where a command opens the dialog itself, a presenter function takes the place of the window.
class SettingsDialogsTest : public testing_support::SystemHomeTest {
protected:
    void TearDown() override {
        // Presenters are set through free functions and outlive the test that set them. Their
        // lambdas capture locals by reference, so one left behind would run on dead variables in a
        // later test.
        SetOptionDialogPresenter(nullptr);
        SetAdvancedDialogPresenter(nullptr);
        SetPasswordDialogPresenter(nullptr);
        SetSystemDialogPresenter(nullptr);
        // The forced write failure is a static switch as well. Zero turns it off, so a test that
        // stopped early cannot spoil the next one.
        tolapi::CWP::failWriteForTest(0);
        SystemHomeTest::TearDown();
    }
    // Reads the fixture's own recorder. Tests that open an inner MessageBoxRecorder check that one
    // instead, to count the boxes of a single step.
    std::vector<std::string> texts() const {
        std::vector<std::string> shown;
        for (const auto& box : boxes.shown()) shown.push_back(box.text);
        return shown;
    }
    // The bare string of the table. Boxes that are built with a frame or arguments are compared
    // with errorBoxText instead.
    static std::string text(uint32_t id) { return quillonStrings().text(id); }

    // The language is pinned because some expectations are literal English, such as the file
    // filter in the browse test.
    quillon_test::LanguageGuard language{"en"};
    platform::MessageBoxRecorder boxes;
};

// ---- TallyScope Option ------------------------------------------------------------------------

TEST_F(SettingsDialogsTest, OptionStartsCheckedAndStoresBothSwitchesOnlyOnOK) {
    {
        COptionDlg nothingStored;
        // With nothing stored, both switches fall back to 1.
        EXPECT_EQ(nothingStored.m_bSettingMenu, 1);
        EXPECT_EQ(nothingStored.m_bHeapButton, 1);
        nothingStored.m_bSettingMenu = 0;
        nothingStored.m_bHeapButton = 0;
        ASSERT_TRUE(nothingStored.OnOK());
    }
    tolapi::CProFile store;
    store.Init("VANTARO", "Quillon", true);
    // The default 9 is neither 0 nor 1, so a key that was never written would show up as 9 and not
    // pass for a switch that is off.
    EXPECT_EQ(store.GetInt("TallyScope", "SettingMenu", 9), 0u);
    EXPECT_EQ(store.GetInt("TallyScope", "HeapButton", 9), 0u);
    {
        COptionDlg reopened;
        EXPECT_EQ(reopened.m_bSettingMenu, 0);
        EXPECT_EQ(reopened.m_bHeapButton, 0);
        reopened.m_bHeapButton = 1;  // then Cancel: no OnOK
    }
    // A new object reads the store again, which proves that the change made before the Cancel
    // stayed in the discarded dialog.
    COptionDlg again;
    EXPECT_EQ(again.m_bHeapButton, 0);
    // Only the menu switch on: entry 0 alone.
    again.m_bSettingMenu = 1;
    ASSERT_TRUE(again.OnOK());
    std::array<int, tallyscope::kTallyScopeSettingsCount> settings{};
    ts_LoadRegistry(settings.data());
    EXPECT_EQ(settings[tallyscope::kSettingMenuEntry], 1);
    EXPECT_EQ(settings[tallyscope::kHeapButtonEntry], 0);
}

TEST_F(SettingsDialogsTest, OptionCommandShowsTheStoredSwitches) {
    EXPECT_EQ(RunOptionDialog(), platform::IDCANCEL);  // no presenter: nothing opens
    // The two entries get different values, so a dialog that mixed them up would fail below.
    std::array<int, tallyscope::kTallyScopeSettingsCount> settings{};
    settings[tallyscope::kSettingMenuEntry] = 0;
    settings[tallyscope::kHeapButtonEntry] = 1;
    ASSERT_TRUE(ts_SaveRegistry(settings.data()));
    // Minus one is no switch value. It would remain if the presenter did not run.
    int menu = -1;
    int button = -1;
    // The presenter gets a dialog that is already filled from the store, and what it returns
    // becomes the result of RunOptionDialog.
    SetOptionDialogPresenter([&](COptionDlg& dialog) {
        menu = dialog.m_bSettingMenu;
        button = dialog.m_bHeapButton;
        return platform::IDOK;
    });
    EXPECT_EQ(RunOptionDialog(), platform::IDOK);
    EXPECT_EQ(menu, 0);
    EXPECT_EQ(button, 1);
}

// ---- Advanced Configuration -------------------------------------------------------------------

tolapi::CProjectCommon sampleRecord() {
    // Six different values, so a field shown from or written to the wrong member is noticed. None
    // of them equals its default either, so the tests can tell a kept record from one overwritten
    // with defaults.
    tolapi::CProjectCommon record{};
    record.CharTime = 600;
    record.KeepAliveTime = 21000;
    record.ProtoclTime = 22000;
    record.FrameTime = 11000;
    record.TCPIPTime = 2500;
    record.ProtoclTime2 = 3500;
    return record;
}

TEST_F(SettingsDialogsTest, AdvancedShowsTheRecordAndWritesEachFieldToItsOwnMember) {
    CQuillonApp app;
    LevelControl control(app);
    tolapi::CProjectCommon record = sampleRecord();
    CAdvancedDlg dialog(&record, &control);
    dialog.OnInitDialog();
    // Dialog order: character, connection, device R/W, action, frame, TCP/IP.
    EXPECT_EQ(dialog.texts, (std::array<std::string, 6>{"600", "21000", "3500", "22000", "11000", "2500"}));
    // Again all different, because the dialog order is not the record's order: "502" at index 2
    // must reach ProtoclTime2 and "2002" at index 3 ProtoclTime. The last text also shows that
    // surrounding blanks are accepted and that 2147483647 is still in range.
    dialog.texts = {"501", "2001", "502", "2002", "2003", " 2147483647 "};
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(record.CharTime, 501u);
    EXPECT_EQ(record.KeepAliveTime, 2001u);
    EXPECT_EQ(record.ProtoclTime2, 502u);
    EXPECT_EQ(record.ProtoclTime, 2002u);
    EXPECT_EQ(record.FrameTime, 2003u);
    EXPECT_EQ(record.TCPIPTime, 2147483647u);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(SettingsDialogsTest, AdvancedRefusesValuesOutOfRangeAndKeepsTheRecord) {
    // One refused entry: the index into texts, what is typed there, the expected message with its
    // limits, and the control that must get the focus.
    struct Case {
        int field;
        const char* typed;
        uint32_t message;
        std::vector<std::string> args;
        int control;
    };
    const std::string longest = "2147483647";
    // Two kinds of refusal. A number that can be read but lies outside the limits names them: 499
    // and 32768 just miss 500 to 32767, and 2147483648 is one above the longest time. A text that
    // is not an unsigned 32-bit number gets the plain message: a sign, an inner blank, nothing at
    // all, or 4294967296, which is 2 to the 32nd.
    const Case cases[] = {
        {0, "499", kStringIntegerRange, {"500", "32767"}, IDC_CHARACTER_TIMEOUT},
        {0, "32768", kStringIntegerRange, {"500", "32767"}, IDC_CHARACTER_TIMEOUT},
        {4, "1999", kStringIntegerRange, {"2000", longest}, IDC_FRAME_TIMEOUT},
        {1, "1999", kStringIntegerRange, {"2000", longest}, IDC_CONNECTION_TIMEOUT},
        {2, "499", kStringIntegerRange, {"500", longest}, IDC_DEVICE_RW_TIMEOUT},
        {3, "2147483648", kStringIntegerRange, {"2000", longest}, IDC_ACTION_TIMEOUT},
        {5, "-2000", kStringEnterPositiveInteger, {}, IDC_TCPIP_TIMEOUT},
        {5, "", kStringEnterPositiveInteger, {}, IDC_TCPIP_TIMEOUT},
        {3, "20 00", kStringEnterPositiveInteger, {}, IDC_ACTION_TIMEOUT},
        {1, "4294967296", kStringEnterPositiveInteger, {}, IDC_CONNECTION_TIMEOUT},
    };
    CQuillonApp app;
    LevelControl control(app);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in field " + std::to_string(c.field));
        tolapi::CProjectCommon record = sampleRecord();
        CAdvancedDlg dialog(&record, &control);
        dialog.OnUseDefaults();  // every other field valid
        dialog.texts[static_cast<size_t>(c.field)] = c.typed;
        // A recorder for each case, so the count of one box below belongs to this case alone.
        platform::MessageBoxRecorder recorder;
        EXPECT_FALSE(dialog.OnOK());
        EXPECT_EQ(dialog.focusControl, c.control);
        ASSERT_EQ(recorder.shown().size(), 1u);
        std::vector<platform::TextArg> args;
        // The limits are passed as int arguments, as the box formats them. The largest,
        // 2147483647, just fits.
        for (const std::string& a : c.args) args.emplace_back(static_cast<int>(std::stol(a)));
        EXPECT_EQ(recorder.shown()[0].text, errorBoxText(c.message, args));
        const tolapi::CProjectCommon unchanged = sampleRecord();
        // The whole record is compared, not only the bad field. When field 5 is refused, the five
        // valid defaults before it must not have been written either.
        EXPECT_EQ(std::memcmp(&record, &unchanged, sizeof record), 0);
    }
}

TEST_F(SettingsDialogsTest, AdvancedDefaultsAreStoredOnlyByOKAndOnlyByTheAdministrator) {
    CQuillonApp app;
    LevelControl control(app);
    tolapi::CProjectCommon record = sampleRecord();
    {
        CAdvancedDlg cancelled(&record, &control);
        cancelled.OnInitDialog();
        // Fills the edit texts and nothing more. The record keeps its 600 and 2500 until an OK.
        cancelled.OnUseDefaults();
        EXPECT_EQ(cancelled.texts, (std::array<std::string, 6>{"5000", "20000", "3000", "20000", "10000", "2000"}));
    }  // Cancel
    EXPECT_EQ(record.CharTime, 600u);
    EXPECT_EQ(record.TCPIPTime, 2500u);
    // The three levels below the administrator's 15. Each must be refused although the values
    // themselves are valid.
    for (platform::DWORD level : {7u, 3u, 1u}) {
        control.level = level;
        CAdvancedDlg dialog(&record, &control);
        dialog.OnUseDefaults();
        platform::MessageBoxRecorder recorder;
        EXPECT_FALSE(dialog.OnOK()) << level;
        ASSERT_EQ(recorder.shown().size(), 1u);
        EXPECT_EQ(recorder.shown()[0].text, errorBoxText(kStringNotAdministrator, {}));
        EXPECT_EQ(record.CharTime, 600u);
    }
    control.level = 15;
    // The same steps as the refused ones, now at level 15, so the level alone makes the
    // difference.
    CAdvancedDlg dialog(&record, &control);
    dialog.OnUseDefaults();
    ASSERT_TRUE(dialog.OnOK());
    // The defaults are those of a new project.
    const tolapi::CProjectCommon defaults = CNetworkItem(app).common;
    EXPECT_EQ(record.CharTime, defaults.CharTime);
    EXPECT_EQ(record.KeepAliveTime, defaults.KeepAliveTime);
    EXPECT_EQ(record.ProtoclTime, defaults.ProtoclTime);
    EXPECT_EQ(record.FrameTime, defaults.FrameTime);
    EXPECT_EQ(record.TCPIPTime, defaults.TCPIPTime);
    EXPECT_EQ(record.ProtoclTime2, defaults.ProtoclTime2);
}

TEST_F(SettingsDialogsTest, NetworkConfigurationsAdvancedButtonEditsTheDialogsCopy) {
    CQuillonApp app;
    LevelControl control(app);
    // Stands for the copy that the Network Configuration dialog edits. The Advanced dialog must
    // write into this object through the pointer passed on.
    tolapi::CProjectCommon copy = sampleRecord();
    std::vector<platform::DWORD> shownCharTimes;
    // Notes the character time the dialog opens with, then types 700 and confirms. The noted value
    // shows that the dialog was filled from the copy before the presenter ran.
    SetAdvancedDialogPresenter([&](CAdvancedDlg& dialog) {
        shownCharTimes.push_back(static_cast<platform::DWORD>(std::stoul(dialog.texts[0])));
        dialog.texts[0] = "700";
        return dialog.OnOK() ? platform::IDOK : platform::IDCANCEL;
    });
    CNetworkConfigDlg network(&copy, &control);
    network.OnInitDialog();
    boxes.answerWith({platform::IDCANCEL});  // 15203 refused: no dialog
    network.OnAdvanced();
    EXPECT_TRUE(shownCharTimes.empty());
    boxes.answerWith({platform::IDOK});
    network.OnAdvanced();
    ASSERT_EQ(shownCharTimes, std::vector<platform::DWORD>{600});
    EXPECT_EQ(copy.CharTime, 700u);
    // The question is asked on each press of the button, so the refused one counts too.
    EXPECT_EQ(texts(), (std::vector<std::string>{text(kStringAdvancedQuestion), text(kStringAdvancedQuestion)}));
}

// ---- Password ---------------------------------------------------------------------------------

struct StoredCodes {
    // Codes in level order 15, 7, 3, 1, the same order as the dialog's codes array, so the two can
    // be compared directly. An index therefore means a level: codes[2] belongs to level 3.
    std::array<std::string, 4> codes;
    platform::DWORD mode;
};

StoredCodes storedCodes(tolapi::CEnvironment& environment) {
    // Goes through a new CWP object and not through a dialog, so a test compares what was stored
    // and not what a dialog still holds.
    tolapi::CWP store(&environment);
    return {{store.GetCodeRegistry(15), store.GetCodeRegistry(7), store.GetCodeRegistry(3), store.GetCodeRegistry(1)},
            store.GetCodeRegistryMode()};
}

class PasswordDialogTest : public SettingsDialogsTest {
protected:
    void SetUp() override {
        SettingsDialogsTest::SetUp();
        // Built after the base SetUp so that its environment is created inside the test's home,
        // and released in TearDown before that home is given up.
        control = std::make_unique<LevelControl>(app);
        tolapi::CWP store(&control->GetEnvironment());
        // The starting point for every test of this class: four different codes with mode 1. The
        // refusal tests check that exactly these are still there afterwards.
        ASSERT_EQ(store.SetCodeRegistry("admin", "write", "read", "none", 1), 1);
    }
    void TearDown() override {
        control.reset();
        SettingsDialogsTest::TearDown();
    }

    CQuillonApp app;
    std::unique_ptr<LevelControl> control;
};

TEST_F(PasswordDialogTest, BelowTheAdministratorNothingOpensAndNoCodeIsShown) {
    int opened = 0;
    SetPasswordDialogPresenter([&](CPasswordDlg&) {
        ++opened;
        return platform::IDOK;
    });
    // Each level below 15 gets the refusal box. The presenter must not run, because the dialog
    // would show the codes in plain text.
    for (platform::DWORD level : {7u, 3u, 1u}) {
        control->level = level;
        platform::MessageBoxRecorder recorder;
        EXPECT_EQ(RunPasswordCommand(control.get()), platform::IDCANCEL);
        ASSERT_EQ(recorder.shown().size(), 1u) << level;
        EXPECT_EQ(recorder.shown()[0].text, errorBoxText(kStringNotAdministrator, {}));
    }
    EXPECT_EQ(opened, 0);
    // A refused command must not leave a bracket open, or later reloads would stay deferred.
    EXPECT_EQ(control->CommandDepth(), 0u);
}

TEST_F(PasswordDialogTest, TheAdministratorSeesEveryCodeTwiceAndTheModeInsideTheCommand) {
    // Compared with null only. The dialog is gone once the command has returned, so the pointer
    // must not be followed.
    CPasswordDlg* seen = nullptr;
    platform::DWORD depth = 0;
    SetPasswordDialogPresenter([&](CPasswordDlg& dialog) {
        seen = &dialog;
        depth = control->CommandDepth();
        EXPECT_EQ(dialog.codes, (std::array<std::string, 4>{"admin", "write", "read", "none"}));
        // The confirm edits start out filled like the codes, so an OK without a change is not a
        // mismatch.
        EXPECT_EQ(dialog.confirms, dialog.codes);
        EXPECT_EQ(dialog.mode, 1);
        EXPECT_TRUE(dialog.EditsEnabled());
        // Switches the mode in the dialog alone. After the Cancel the store must still hold mode
        // 1.
        dialog.OnMode(0);
        EXPECT_FALSE(dialog.EditsEnabled());
        return platform::IDCANCEL;
    });
    EXPECT_EQ(RunPasswordCommand(control.get()), platform::IDCANCEL);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(depth, 1u);
    EXPECT_EQ(control->CommandDepth(), 0u);
    // Cancel stored nothing.
    const StoredCodes stored = storedCodes(control->GetEnvironment());
    EXPECT_EQ(stored.mode, 1u);
    EXPECT_EQ(stored.codes[0], "admin");
}

TEST_F(PasswordDialogTest, TheFirstMismatchInLevelOrderIsShownAloneAndNothingIsStored) {
    CPasswordDlg dialog(control->GetEnvironment(), control.get());
    dialog.OnInitDialog();
    // Two levels differ at once. The check goes 15, 7, 3, 1, so level 7 is reported and level 3 is
    // not reached.
    dialog.codes[1] = "write2";  // level 7
    dialog.confirms[2] = "reed";  // level 3
    EXPECT_FALSE(dialog.OnOK());
    EXPECT_EQ(texts(), std::vector<std::string>{text(kStringReadWriteMismatch)});
    EXPECT_EQ(dialog.focusControl, 4010);
    // Only the reported confirm edit is emptied for retyping. The wrong "reed" of level 3 stays
    // until its own turn.
    EXPECT_EQ(dialog.confirms[1], "");
    EXPECT_EQ(dialog.confirms[2], "reed");
    EXPECT_EQ(dialog.confirms[0], "admin");
    EXPECT_EQ(storedCodes(control->GetEnvironment()).codes[1], "write");
    // Each level's own message, confirm edit and control.
    const std::array<std::pair<uint32_t, int>, 4> expected = {{{12600, 4006}, {12601, 4010}, {12602, 4012}, {12603, 4021}}};
    // A new dialog for each level, with one mismatch in it. For i = 2 the confirm becomes "readx"
    // against "read", which must give string 12602 and put the focus on control 4012.
    for (size_t i = 0; i < 4; ++i) {
        CPasswordDlg one(control->GetEnvironment(), control.get());
        one.OnInitDialog();
        one.confirms[i] += "x";
        platform::MessageBoxRecorder recorder;
        EXPECT_FALSE(one.OnOK());
        ASSERT_EQ(recorder.shown().size(), 1u);
        EXPECT_EQ(recorder.shown()[0].text, text(expected[i].first));
        EXPECT_EQ(one.focusControl, expected[i].second);
        EXPECT_EQ(one.confirms[i], "");
    }
    // A difference in case is a mismatch (exact comparison).
    CPasswordDlg caseOnly(control->GetEnvironment(), control.get());
    caseOnly.OnInitDialog();
    caseOnly.confirms[3] = "NONE";
    EXPECT_FALSE(caseOnly.OnOK());
}

TEST_F(PasswordDialogTest, DisableAndOKStoresTheCodesWithModeZero) {
    CPasswordDlg dialog(control->GetEnvironment(), control.get());
    dialog.OnInitDialog();
    dialog.OnMode(0);
    // Borderline codes that must pass: twelve characters, which is the limit, and an empty one.
    // With the mode at 0 they are stored all the same.
    dialog.codes = {"root12345678", "rw", "", "dc"};
    dialog.confirms = dialog.codes;
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_TRUE(boxes.shown().empty());
    const StoredCodes stored = storedCodes(control->GetEnvironment());
    EXPECT_EQ(stored.codes, dialog.codes);
    EXPECT_EQ(stored.mode, 0u);
    // A new dialog shows what was stored.
    CPasswordDlg reopened(control->GetEnvironment(), control.get());
    reopened.OnInitDialog();
    EXPECT_EQ(reopened.codes, dialog.codes);
    EXPECT_EQ(reopened.mode, 0);
}

TEST_F(PasswordDialogTest, AFailedStoreShows61455AndChangesNothing) {
    // The store takes four codes and a mode. Each round lets a different write fail, and after a
    // late failure the earlier writes must have been taken back as well, so the old codes and mode
    // 1 are expected every time.
    for (int failing = 1; failing <= 5; ++failing) {
        SCOPED_TRACE(failing);
        CPasswordDlg dialog(control->GetEnvironment(), control.get());
        dialog.OnInitDialog();
        dialog.codes = {"a1", "b2", "c3", "d4"};
        dialog.confirms = dialog.codes;
        dialog.OnMode(0);
        tolapi::CWP::failWriteForTest(failing);
        platform::MessageBoxRecorder recorder;
        EXPECT_FALSE(dialog.OnOK());
        // Switched off right after the OK, so that the failure hits nothing but the dialog's own
        // writes.
        tolapi::CWP::failWriteForTest(0);
        ASSERT_EQ(recorder.shown().size(), 1u);
        EXPECT_EQ(recorder.shown()[0].text, text(kStringChangeCanceled));
        const StoredCodes stored = storedCodes(control->GetEnvironment());
        EXPECT_EQ(stored.codes, (std::array<std::string, 4>{"admin", "write", "read", "none"}));
        EXPECT_EQ(stored.mode, 1u);
    }
}

TEST_F(PasswordDialogTest, StoringNeedsTheAdministratorAndAtMostTwelveCharacters) {
    CPasswordDlg dialog(control->GetEnvironment(), control.get());
    dialog.OnInitDialog();
    // Eight letters, four digits and an x make 13, one over the limit. Code and confirm are equal,
    // so the length is the sole reason for the refusal.
    dialog.codes[2] = dialog.confirms[2] = "thirteen1234x";
    {
        platform::MessageBoxRecorder recorder;
        EXPECT_FALSE(dialog.OnOK());
        ASSERT_EQ(recorder.shown().size(), 1u);
        EXPECT_EQ(recorder.shown()[0].text, errorBoxText(kStringTooManyCharacters, {12}));
        // The focus goes to the code edit itself. A mismatch at the same level goes to its confirm
        // edit, 4012.
        EXPECT_EQ(dialog.focusControl, 4011);
    }
    // The limit counts characters, not UTF-8 bytes. The literal is split because the digits would
    // otherwise be read as part of the last hex escape.
    dialog.codes[2] = dialog.confirms[2] = "\xe3\x81\x82\xe3\x81\x84" "0123456789";  // 12 characters, 16 bytes
    control->level = 7;  // the level dropped while the dialog was open
    {
        platform::MessageBoxRecorder recorder;
        EXPECT_FALSE(dialog.OnOK());
        ASSERT_EQ(recorder.shown().size(), 1u);
        EXPECT_EQ(recorder.shown()[0].text, errorBoxText(kStringNotAdministrator, {}));
    }
    EXPECT_EQ(storedCodes(control->GetEnvironment()).codes[2], "read");
    // The same dialog object succeeds now, so the level is read at each OK and not kept from the
    // opening.
    control->level = 15;
    EXPECT_TRUE(dialog.OnOK());
    EXPECT_EQ(storedCodes(control->GetEnvironment()).codes[2], dialog.codes[2]);
}

// ---- System Configuration ---------------------------------------------------------------------

class SystemDialogTest : public SettingsDialogsTest {
protected:
    void SetUp() override {
        SettingsDialogsTest::SetUp();
        // Made after the base SetUp for the same reason as in PasswordDialogTest: its environment
        // has to belong to this test's home.
        control = std::make_unique<LevelControl>(app);
    }
    void TearDown() override {
        control.reset();
        SettingsDialogsTest::TearDown();
    }
    // The environment that the editor holds in memory. The tests also create a new CEnvironment,
    // which reads the store, to see that both were updated.
    tolapi::CEnvironment& environment() { return control->GetEnvironment(); }

    CQuillonApp app;
    std::unique_ptr<LevelControl> control;
};

TEST_F(SystemDialogTest, AutoLoadAndAutoLogonOnReadOnlyStoreSystemFlag29) {
    CSystemDlg dialog(environment(), control.get());
    dialog.OnInitDialog();
    dialog.autoLoad = true;
    dialog.projectName = "/plant/line 1.npj";
    dialog.displayMessage = false;
    dialog.popupInterval = "1500";
    dialog.autoLogon = true;
    dialog.logonLevel = SystemLevelOfRadio(IDC_SYSTEM_LEVEL_READ_ONLY);
    dialog.statusPolling = "2500";
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_TRUE(boxes.shown().empty());
    tolapi::CEnvironment stored;  // read from the store again
    // Auto load gives 1, the message switch is off and gives 0, auto logon gives 4, and level 3
    // shifted left by three bits gives 24: 29 in all.
    EXPECT_EQ(stored.GetSystemFlag(), 29u);
    EXPECT_EQ(stored.GetAutoLoadPjctName(), "/plant/line 1.npj");
    EXPECT_EQ(stored.GetPopupInterval(), 1500u);
    EXPECT_EQ(stored.GetNetworkSampling(), 2500u);
    EXPECT_EQ(stored.GetLogonMode(), 3u);
    // Shown again as stored.
    CSystemDlg reopened(stored, control.get());
    reopened.OnInitDialog();
    EXPECT_TRUE(reopened.autoLoad);
    EXPECT_FALSE(reopened.displayMessage);
    EXPECT_TRUE(reopened.autoLogon);
    EXPECT_EQ(SystemRadioOfLevel(reopened.logonLevel), IDC_SYSTEM_LEVEL_READ_ONLY);
    // Which controls are usable follows from the switches just read back: the popup controls are
    // off because the message display is.
    EXPECT_TRUE(reopened.AutoLoadControlsEnabled());
    EXPECT_FALSE(reopened.PopupControlsEnabled());
    EXPECT_TRUE(reopened.LevelRadiosEnabled());
}

TEST_F(SystemDialogTest, EverySwitchAndLevelGoesIntoItsBits) {
    struct Case {
        bool autoLoad, display, logon;
        int radio;
        platform::DWORD flag;
    };
    // The low three bits are auto load (1), display (2) and logon (4), and the level sits above
    // them, shifted by three: 15 gives 120, 7 gives 56, 3 gives 24 and 1 gives 8. The first and
    // last two rows show that the level is stored even with auto logon off.
    const Case cases[] = {
        {false, false, false, IDC_SYSTEM_LEVEL_ADMINISTRATOR, 120},
        {true, true, true, IDC_SYSTEM_LEVEL_READ_WRITE, 1 + 2 + 4 + 56},
        {false, true, false, IDC_SYSTEM_LEVEL_DISCONNECT, 2 + 8},
        {true, false, false, IDC_SYSTEM_LEVEL_READ_ONLY, 1 + 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        CSystemDlg dialog(environment(), control.get());
        dialog.OnInitDialog();
        dialog.autoLoad = c.autoLoad;
        dialog.displayMessage = c.display;
        dialog.autoLogon = c.logon;
        dialog.logonLevel = SystemLevelOfRadio(c.radio);
        ASSERT_TRUE(dialog.OnOK());
        EXPECT_EQ(tolapi::CEnvironment().GetSystemFlag(), c.flag);
    }
}

TEST_F(SystemDialogTest, AnUnknownStoredLevelIsShownAsAdministrator) {
    // 5 is none of the levels 15, 7, 3 and 1 that have a radio button.
    ASSERT_TRUE(environment().SetLogonMode(5, 1));
    CSystemDlg dialog(environment(), control.get());
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.logonLevel, 15u);
    EXPECT_EQ(SystemRadioOfLevel(5), IDC_SYSTEM_LEVEL_ADMINISTRATOR);
    // The way back has the same fallback: an id that is no radio button gives 15.
    EXPECT_EQ(SystemLevelOfRadio(0), 15u);
}

TEST_F(SystemDialogTest, OnlyAChangedFolderAsksForARestart) {
    {
        CSystemDlg unchanged(environment(), control.get());
        unchanged.OnInitDialog();
        // A changed time goes into the store without a box. The restart question depends on the
        // folders.
        unchanged.ddePolling = "700";
        ASSERT_TRUE(unchanged.OnOK());
        EXPECT_TRUE(boxes.shown().empty());
    }
    const std::string drawing = (home() / "draw").string() + "/";
    CSystemDlg changed(environment(), control.get());
    changed.OnInitDialog();
    changed.draftwellDir = drawing;
    ASSERT_TRUE(changed.OnOK());
    // The box comes with a successful OK, not in place of it: the new folder is already stored at
    // the next line.
    EXPECT_EQ(texts(), std::vector<std::string>{text(kStringRestartTollan)});
    EXPECT_EQ(tolapi::CEnvironment().GetDraftwellDir(), drawing);
    // The install folder too.
    CSystemDlg install(environment(), control.get());
    install.OnInitDialog();
    // This dialog starts from the folder stored above and leaves it alone, so the second box can
    // come only from corvaneDir.
    EXPECT_EQ(install.draftwellDir, drawing);
    install.corvaneDir = (home() / "other").string() + "/";
    ASSERT_TRUE(install.OnOK());
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(tolapi::CEnvironment().GetCorvaneDir(), install.corvaneDir);
}

TEST_F(SystemDialogTest, ANewDdePollingTimeIsTheSamplingTimeOfTheNextNewSymbol) {
    // The template for new symbols is shared by the whole program, so it is first brought in line
    // with this environment, whatever earlier tests left in it.
    ResetDefaultSymbol(environment().GetDefaultSamplingTime());
    const platform::DWORD before = DefaultSymbol().SamplingTime;
    CSystemDlg dialog(environment(), control.get());
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.ddePolling, std::to_string(before));
    // Adding to the value found keeps the new time different from the old one, whatever the
    // default is.
    dialog.ddePolling = std::to_string(before + 250);
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(DefaultSymbol().SamplingTime, before + 250);
    // The editor's environment and the store follow: a symbol file read now takes it too.
    EXPECT_EQ(environment().GetDefaultSamplingTime(), before + 250);
    EXPECT_EQ(tolapi::CEnvironment().GetDefaultSamplingTime(), before + 250);
    // An unchanged time leaves a template that moved on alone.
    DefaultSymbol().SamplingTime = 42;
    // The dialog shows the environment's time, before + 250, and not the template's 42. As that
    // text is unchanged at the OK, the template must not be set back to it.
    CSystemDlg again(environment(), control.get());
    again.OnInitDialog();
    ASSERT_TRUE(again.OnOK());
    EXPECT_EQ(DefaultSymbol().SamplingTime, 42u);
}

TEST_F(SystemDialogTest, RefusalsStoreNothing) {
    // Taken before the attempts, so the check at the end does not depend on what the default flag
    // is.
    const platform::DWORD flag = environment().GetSystemFlag();
    for (platform::DWORD level : {7u, 3u, 1u}) {
        control->level = level;
        CSystemDlg dialog(environment(), control.get());
        dialog.OnInitDialog();
        // Flipping the switch guarantees a flag that differs from the stored one, so a partial
        // store would be seen.
        dialog.autoLoad = !dialog.autoLoad;
        dialog.ddePolling = "123";
        platform::MessageBoxRecorder recorder;
        EXPECT_FALSE(dialog.OnOK());
        ASSERT_EQ(recorder.shown().size(), 1u);
        EXPECT_EQ(recorder.shown()[0].text, errorBoxText(kStringNotAdministrator, {}));
    }
    control->level = 15;
    // Pointers to members let one loop type into each of the three time fields in turn, paired
    // with the control that must get the focus.
    const std::array<std::pair<std::string CSystemDlg::*, int>, 3> fields = {{
        {&CSystemDlg::ddePolling, IDC_SYSTEM_DDE_POLLING},
        {&CSystemDlg::statusPolling, IDC_SYSTEM_STATUS_POLLING},
        {&CSystemDlg::popupInterval, IDC_SYSTEM_POPUP_INTERVAL},
    }};
    for (const auto& [field, id] : fields) {
        CSystemDlg dialog(environment(), control.get());
        dialog.OnInitDialog();
        dialog.autoLoad = !dialog.autoLoad;
        // Begins with a digit but is not a number as a whole, so reading just the leading 5 would
        // wrongly accept it.
        dialog.*field = "5s";
        platform::MessageBoxRecorder recorder;
        EXPECT_FALSE(dialog.OnOK());
        EXPECT_EQ(dialog.focusControl, id);
        ASSERT_EQ(recorder.shown().size(), 1u);
        EXPECT_EQ(recorder.shown()[0].text, text(kStringEnterPositiveInteger));
    }
    // Checked once after all six refusals, against a fresh read of the store.
    EXPECT_EQ(tolapi::CEnvironment().GetSystemFlag(), flag);
    EXPECT_NE(tolapi::CEnvironment().GetDefaultSamplingTime(), 123u);
    // Times go in as typed, without a range: 0 is taken.
    CSystemDlg zero(environment(), control.get());
    zero.OnInitDialog();
    // The time fields here have no lower limit, unlike those of the Advanced dialog, which refuse
    // anything below 500 or 2000.
    zero.popupInterval = "0";
    EXPECT_TRUE(zero.OnOK());
    EXPECT_EQ(tolapi::CEnvironment().GetPopupInterval(), 0u);
}

TEST_F(SystemDialogTest, BrowseOffersProjectFilesAndTheCommandRunsInsideTheBracket) {
    std::vector<std::string> asked;
    // Captured by reference below, so resetting it between the two browses turns the second one
    // into a cancelled file choice.
    std::optional<std::string> answer = "/plant/chosen.npj";
    platform::DWORD depth = 0;
    SetSystemDialogPresenter([&](CSystemDlg& dialog) {
        depth = control->CommandDepth();
        // Takes the place of the file chooser and notes the filter and extension it is offered. An
        // empty optional means that nothing was chosen.
        dialog.chooseProjectFile = [&](const std::string& filter, const std::string& extension, const std::string&) {
            asked = {filter, extension};
            return answer;
        };
        dialog.OnBrowse();
        EXPECT_EQ(dialog.projectName, "/plant/chosen.npj");
        answer.reset();  // cancelled: the name stays
        dialog.OnBrowse();
        EXPECT_EQ(dialog.projectName, "/plant/chosen.npj");
        return platform::IDCANCEL;
    });
    control->level = 1;  // the dialog opens at any level; only OK needs the right
    EXPECT_EQ(RunSystemCommand(control.get()), platform::IDCANCEL);
    // The presenter ran inside exactly one command bracket, and the next line shows that the
    // bracket was closed although the dialog was cancelled.
    EXPECT_EQ(depth, 1u);
    EXPECT_EQ(control->CommandDepth(), 0u);
    EXPECT_EQ(asked, (std::vector<std::string>{"Network Project File(*.npj)|*.npj||", "NPJ"}));
    EXPECT_EQ(tolapi::CEnvironment().GetAutoLoadPjctName(), "");  // Cancel stored nothing
}

}  // namespace
