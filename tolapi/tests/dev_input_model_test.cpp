// The device address input dialogs without a display: controls per mode and controller type, the
// data exchange both ways, the kind radio buttons, the refusals and the device-text check, for
// every shipped controller type.
#include "shipped_types_support.h"

#include "tolapi/dev_input_model.h"
#include "tolapi/dev_input_texts.h"

#include "platform/message_box_recorder.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace tolapi;
using pitcher_test::ShippedTypesServer;
using platform::UINT;

namespace {

// Every test gets a fresh server loaded from the ladder tables. m_boxes is a plain member, so it
// exists before SetUp runs and records the message boxes that the tests then inspect. The server
// starts after the system home is set up and is destroyed before that home is torn down, so it
// lives entirely inside it.
class DevInputModelTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_server = std::make_unique<ShippedTypesServer>(TOLAPI_LADDERTAB_TABLES_DIR);
        // A fatal failure in SetUp keeps the test body from running, so no test meets a server
        // that is not ready.
        ASSERT_TRUE(m_server->ready());
    }
    void TearDown() override {
        m_server.reset();
        // The warning test switches the language through this variable. It is process-wide, so
        // without the removal later tests would inherit the last language.
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // The pointer belongs to m_server and is valid only until TearDown resets it, so dialogs using
    // it must stay local to a test.
    CPitcCncSvr* pitcher() { return &m_server->pitcher(); }

    // Opens dialog 9801 on a text as a caller does.
    void open(CDevIWithKind& dlg, const char* device, bool freeText, DWORD type, WORD kind,
              DWORD polling = kDevInputDefaultPolling) {
        dlg.InitDevInputDlg(pitcher(), device, freeText, type, kind, polling);
        // A failed ASSERT here leaves only this helper. The calling test goes on, with the failure
        // already recorded.
        ASSERT_TRUE(dlg.OnInitDialog());
    }
    std::string selectedName(const CDevInputDlg& dlg) {
        const CComboBox& box = dlg.Controls().deviceNames;
        return box.GetCurSel() >= 0 ? box.GetLBText(box.GetCurSel()) : std::string("<none>");
    }

    platform::MessageBoxRecorder m_boxes;
    std::unique_ptr<ShippedTypesServer> m_server;
};

// A device text of each shipped type, how the dialog splits it, and an address the type refuses.
struct TypeCase {
    DWORD type;
    WORD kind;
    const char* device;
    bool machineMode;
    const char* name;
    const char* address;
    const char* machine;
    const char* refusedAddress;
};
// Addresses stay text: "1F" has a hexadecimal digit and "0010" keeps its leading zeros. The
// machine number is shown as a plain number, so "05/" becomes "5".
const TypeCase kTypeCases[] = {
    {16, 3, "D100", false, "D", "100", "0", "10000"},
    {16, 1, "X1F", false, "X", "1F", "0", "400"},
    {0xA021, 3, "05/LS0010", true, "LS", "0010", "5", "1024"},
    {255, 3, "LS100", false, "LS", "100", "0", "65536"},
    {77, 3, "0100", false, "", "0100", "0", "10000"},
    {77, 1, "R10", false, "R", "10", "0", "1000"},
    {160, 6, "0100", false, "", "0100", "0", "5000"},
};

TEST_F(DevInputModelTest, EveryShippedTypeSplitsChecksAndMergesItsDeviceTexts) {
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(std::string(c.device) + " type " + std::to_string(c.type));
        CDevIWithKind dlg;
        open(dlg, c.device, false, c.type, c.kind);
        const DevInputControls& controls = dlg.Controls();
        EXPECT_EQ(controls.machineVisible, c.machineMode);
        EXPECT_TRUE(controls.deviceVisible);
        EXPECT_FALSE(controls.freeTextVisible);
        if (*c.name != 0) {
            EXPECT_GT(controls.deviceNames.GetCount(), 0);
            EXPECT_EQ(selectedName(dlg), c.name);
        } else {
            // The nameless internal area has no entry of its own: nothing is selected, and the
            // address alone makes the device text.
            EXPECT_EQ(controls.deviceNames.GetCurSel(), -1);
        }
        EXPECT_EQ(controls.address, c.address);
        EXPECT_EQ(controls.machineNumber, c.machine);

        // OK without a change gives the same text back, and the type knows it.
        ASSERT_TRUE(dlg.CheckDialogData());
        // For "05/LS0010" the controls hold "5", "LS" and "0010". The merge has to pad the machine
        // number to two digits again and leave the zeros of the address alone, or the text would
        // change without any edit.
        EXPECT_EQ(dlg.GetDevice(), c.device);
        EXPECT_EQ(dlg.GetDataKind(), c.kind);

        // An address beyond the device's range is refused, in device mode only.
        dlg.Controls().address = c.refusedAddress;
        EXPECT_FALSE(dlg.CheckDialogData());
        // The same dialog is switched to free text while the refused address is still in its
        // control, which shows that the range check belongs to the device mode.
        dlg.SetDevType(true, c.type, c.kind);
        EXPECT_TRUE(dlg.Controls().freeTextVisible);
        EXPECT_TRUE(dlg.CheckDialogData()) << "any free text is accepted";
    }
    // CheckDialogData refuses silently. A message box would mean that a mere check had disturbed
    // the user.
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(DevInputModelTest, UnknownDevicesAndTypesAreRefusedAndFreeTextIsNot) {
    const struct {
        DWORD type;
        // Most of these texts are well formed and fail only for their type: D100 is accepted for
        // type 16 but refused for 0xA021, 255 and 99.
        const char* device;
    } cases[] = {{16, "NOPE1"}, {16, "Q100"}, {0xA021, "05/D100"}, {255, "D100"}, {99, "D100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        CDevIWithKind device;
        open(device, c.device, false, c.type, 3);
        EXPECT_FALSE(device.CheckDialogData());

        // The same text and type are opened again in a second dialog, so only the mode differs
        // between the refusal above and the acceptance here.
        CDevIWithKind free;
        open(free, c.device, true, c.type, 3);
        EXPECT_TRUE(free.Controls().freeTextVisible);
        EXPECT_FALSE(free.Controls().deviceVisible);
        EXPECT_FALSE(free.Controls().machineVisible);
        EXPECT_EQ(free.Controls().freeText, c.device);
        free.Controls().freeText = "any text at all, even ～記号";
        EXPECT_TRUE(free.CheckDialogData());
        EXPECT_EQ(free.GetDevice(), "any text at all, even ～記号");
    }
    // An unknown type offers no device names and no machine number.
    CDevIWithKind unknown;
    open(unknown, "D100", false, 99, 3);
    EXPECT_EQ(unknown.Controls().deviceNames.GetCount(), 0);
    EXPECT_FALSE(unknown.Controls().machineVisible);
}

TEST_F(DevInputModelTest, TypedValuesAreMergedIntoTheDeviceText) {
    CDevIWithKind dlg;
    open(dlg, "01/LS0010", false, 0xA021, 3);
    DevInputControls& controls = dlg.Controls();
    // The lower-case "r" selects the entry "R". The merged text below takes the entry's spelling,
    // not the typed one.
    ASSERT_GE(SelectCombItem(&controls.deviceNames, "r"), 0);
    controls.address = "3FF";
    // Blanks around the number are dropped when it is read, so " 31 " gives the prefix "31/".
    controls.machineNumber = " 31 ";
    ASSERT_TRUE(dlg.CheckDialogData());
    EXPECT_EQ(dlg.GetDevice(), "31/R3FF");
    EXPECT_EQ(dlg.GetMachineNo(), "31");

    // The address part keeps at most 10 bytes.
    CDevIWithKind plain;
    open(plain, "D100", false, 16, 3);
    // The first ten of the fifteen typed bytes are all zeros, so the digits 12345 are cut off and
    // the result is "D" followed by ten zeros.
    plain.Controls().address = "000000000012345";
    ASSERT_TRUE(plain.OnOK());
    EXPECT_EQ(plain.GetDevice(), "D0000000000");
}

TEST_F(DevInputModelTest, MachineNumberIsShownOnlyForMachineTypesAndRaisedToTheSmallest) {
    const struct {
        DWORD type;
        const char* device;
        bool visible;
        const char* shown;
    } cases[] = {
        {0xA021, "00/LS0010", true, "1"},  // station 0, below the smallest (1)
        {0xA021, "LS0010", true, "1"},     // no station at all
        {0xA021, "07/LS0010", true, "7"}, {0xA021, "31/LS0010", true, "31"},
        {16, "D100", false, "0"},         {255, "LS5", false, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        // The base dialog is used here, so the machine number rules are shown to hold without the
        // kind buttons.
        CDevInputDlg dlg;
        dlg.InitDevInputDlg(pitcher(), c.device, false, c.type, 3);
        ASSERT_TRUE(dlg.OnInitDialog());
        EXPECT_EQ(dlg.Controls().machineVisible, c.visible);
        EXPECT_EQ(dlg.IsMachineMode(), c.visible);
        EXPECT_EQ(dlg.Controls().machineNumber, c.shown);
    }
    // The raised number is not only displayed: OK writes it into the device text, so opening
    // "00/LS0010" and accepting it changes station 0 to 1.
    CDevInputDlg raised;
    raised.InitDevInputDlg(pitcher(), "00/LS0010", false, 0xA021, 3);
    raised.OnInitDialog();
    ASSERT_TRUE(raised.OnOK());
    EXPECT_EQ(raised.GetDevice(), "01/LS0010");
}

// For sizes 1 and 2 the kind is 2 + 4 * (size - 1) + format, so size 2 with format 3 gives 9.
// Sizes 3 to 5 have no format and give size + 7, and size 0 gives 1.
TEST_F(DevInputModelTest, DataKindsShowTheirRadioButtonsAndOkGivesTheKindBack) {
    const struct {
        WORD kind;
        int size;
        int format;
        bool formatVisible;
        WORD afterOk;
    } cases[] = {
        {0, 1, 0, true, 2},  // kind 0 is taken as 2: 16 Bit, Signed
        {1, 0, 0, false, 1},      {2, 1, 0, true, 2},    {3, 1, 1, true, 3},
        {4, 1, 2, true, 4},       {5, 1, 3, true, 5},    {6, 2, 0, true, 6},
        {7, 2, 1, true, 7},       {8, 2, 2, true, 8},    {9, 2, 3, true, 9},
        {10, 3, 0, false, 10},    {11, 4, 0, false, 11}, {12, 5, 0, false, 12},
        {13, 0, 0, false, 1},  // any other kind shows Bit and Signed
        {0xFFFF, 0, 0, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CDevIWithKind dlg;
        // Free text accepts whatever device is given, so the outcome depends on the kind alone.
        open(dlg, "D100", true, 16, c.kind);
        EXPECT_EQ(dlg.Controls().sizeIndex, c.size);
        EXPECT_EQ(dlg.Controls().formatIndex, c.format);
        EXPECT_EQ(dlg.Controls().formatVisible, c.formatVisible);
        ASSERT_TRUE(dlg.OnOK());
        // OK reads the kind back from the buttons. A kind without buttons of its own is therefore
        // replaced: 0 comes back as 2, and 13 as 1.
        EXPECT_EQ(dlg.GetDataKind(), c.afterOk);
    }
    // Every pair of radio buttons gives a kind that shows the same pair again.
    for (int size = 0; size < 6; ++size) {
        for (int format = 0; format < 4; ++format) {
            const WORD kind = RadiosToDataKind(size, format);
            // Both start at -1, which no button has, so an output that was never written fails the
            // comparison.
            int shownSize = -1;
            int shownFormat = -1;
            DataKindToRadios(kind, &shownSize, &shownFormat);
            EXPECT_EQ(shownSize, size) << size << "/" << format;
            // Only 16 Bit and 32 Bit carry a format. Size 3 with format 2 gives kind 10, which
            // shows size 3 with format 0, so the format is lost on the way.
            EXPECT_EQ(shownFormat, (size == 1 || size == 2) ? format : 0) << size << "/" << format;
        }
    }
    EXPECT_EQ(RadiosToDataKind(7, 0), 1) << "a size out of range counts as Bit";
    EXPECT_EQ(RadiosToDataKind(1, 9), 2) << "a format out of range counts as Signed";
}

TEST_F(DevInputModelTest, ClickingTheKindButtonsRearrangesTheDialog) {
    CDevIWithKind dlg;
    open(dlg, "D100", false, 16, 2);
    // This reference is used through every rearrangement below. The dialog updates this one set of
    // controls in place, so the checks always see its current state.
    DevInputControls& controls = dlg.Controls();
    ASSERT_EQ(controls.deviceNames.GetLBText(0), "D") << "word devices for a word kind";

    // A click is imitated in two steps: the index is set first, then the handler reads it. Without
    // the call the kind and the visible controls would stay as they were.
    controls.sizeIndex = 3;  // Float
    dlg.OnKindClicked();
    EXPECT_EQ(dlg.GetDataKind(), 10);
    EXPECT_FALSE(controls.formatVisible);

    controls.sizeIndex = 2;  // 32 Bit, Hex
    controls.formatIndex = 2;
    dlg.OnKindClicked();
    EXPECT_EQ(dlg.GetDataKind(), 8);
    EXPECT_TRUE(controls.formatVisible);
    // The device list is filled for the new kind, yet the selected name and the address must
    // survive, or a click on a kind would lose the user's input.
    EXPECT_EQ(selectedName(dlg), "D");
    EXPECT_EQ(controls.address, "100");

    controls.sizeIndex = 0;  // Bit: the list offers the bit devices
    dlg.OnKindClicked();
    EXPECT_EQ(dlg.GetDataKind(), 1);
    EXPECT_FALSE(controls.formatVisible);
    // The lists are told apart by their first entry, since D remains selectable for a bit kind
    // too. Only its position in the list has changed.
    EXPECT_EQ(controls.deviceNames.GetLBText(0), "X");
    EXPECT_EQ(selectedName(dlg), "D");
    EXPECT_EQ(dlg.GetDevice(), "D100");

    // Switching to free text carries the device text over, and back again.
    dlg.SetDevType(true, 16, 0);
    EXPECT_TRUE(controls.freeTextVisible);
    EXPECT_EQ(controls.freeText, "D100");
    EXPECT_EQ(dlg.GetDataKind(), 2);
    EXPECT_TRUE(controls.formatVisible);
    // No OK comes in between, so SetDevType itself must read the typed text before it changes the
    // mode. It then splits "02/M12" by the rules of the new type into 2, M and 12.
    controls.freeText = "02/M12";
    dlg.SetDevType(false, 0xA021, 1);
    EXPECT_TRUE(controls.machineVisible);
    EXPECT_EQ(controls.machineNumber, "2");
    EXPECT_EQ(selectedName(dlg), "M");
    EXPECT_EQ(controls.address, "12");
    EXPECT_FALSE(controls.formatVisible);
    EXPECT_TRUE(dlg.CheckDialogData());
}

TEST_F(DevInputModelTest, FreeTextKeepsAtMost31BytesWithoutSplittingACharacter) {
    const std::string ascii40(40, 'A');
    // Each of the twelve characters takes three bytes in UTF-8, so the text has 2 + 36 + 2 = 40
    // bytes. Character ends fall at 2 + 3n bytes: nine characters end at 29, and a tenth would end
    // at 32, past the limit of 31.
    const std::string mixed40 = "AB" + [] {
        std::string s;
        for (int i = 0; i < 12; ++i) s += "あ";
        return s;
    }() + "CC";
    ASSERT_EQ(mixed40.size(), 40u);
    const struct {
        std::string typed;
        std::string kept;
    } cases[] = {
        {ascii40, ascii40.substr(0, 31)},
        {mixed40, mixed40.substr(0, 29)},  // the character at bytes 29-31 would not fit whole
        {ascii40.substr(0, 31), ascii40.substr(0, 31)},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CDevInputDlg dlg;
        dlg.InitDevInputDlg(pitcher(), "", true, 16, 3);
        dlg.OnInitDialog();
        dlg.Controls().freeText = c.typed;
        ASSERT_TRUE(dlg.OnOK());
        EXPECT_EQ(dlg.GetDevice(), c.kept);

        CDevInputDlg opened;  // a caller's text longer than the field is cut the same way
        opened.InitDevInputDlg(pitcher(), c.typed.c_str(), true, 16, 3);
        opened.OnInitDialog();
        EXPECT_EQ(opened.Controls().freeText, c.kept);
    }
}

// OK takes the polling time before the machine number and stops at the first refusal. A bad
// machine number therefore leaves the new polling time stored, while a bad polling time leaves the
// 1000 the dialog was opened with.
TEST_F(DevInputModelTest, RefusedNumbersShowTheirWarningAndKeepTheData) {
    const struct {
        const char* machine;
        const char* polling;
        UINT message;  // 0: accepted
        DWORD pollingAfter;
    } cases[] = {
        {"3", "250", 0, 250},
        {"3", " 4294967295 ", 0, 4294967295u},
        {"x3", "250", kTextEnterInteger, 250},  // the polling time is taken first
        {"", "250", kTextEnterInteger, 250},
        {"99999999999", "250", kTextEnterInteger, 250},
        {"3", "-5", kTextEnterPositiveInteger, 1000},
        {"3", "4294967296", kTextEnterPositiveInteger, 1000},
        {"3", "1e3", kTextEnterPositiveInteger, 1000},
        {"3", "", kTextEnterPositiveInteger, 1000},
    };
    for (const char* language : {"en", "ja"}) {
        // The language is switched between dialogs in a running process, so a text looked up once
        // and kept would fail in the second round.
        setenv("CORVANE_LANGUAGE", language, 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language) + " machine '" + c.machine + "' polling '" +
                         c.polling + "'");
            // The recorder collects boxes over all rounds, so each case compares with the count
            // before it, not with zero.
            const size_t before = m_boxes.shown().size();
            CDevIWithKind dlg;
            open(dlg, "01/LS0010", false, 0xA021, 3);
            dlg.Controls().machineNumber = c.machine;
            dlg.Controls().pollingTime = c.polling;
            EXPECT_EQ(dlg.OnOK(), c.message == 0);
            EXPECT_EQ(dlg.GetPollingTime(), c.pollingAfter);
            const auto shown = m_boxes.shown();
            if (c.message == 0) {
                EXPECT_EQ(shown.size(), before);
                EXPECT_EQ(dlg.GetDevice(), "03/LS0010");
                continue;
            }
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_EQ(shown.back().text, tolapiDialogTexts().text(c.message));
            EXPECT_EQ(shown.back().caption, tolapiDialogTexts().text(IDD_DEVINPUT_KIND));
            EXPECT_EQ(shown.back().flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);
            EXPECT_EQ(dlg.GetDevice(), "01/LS0010") << "the device text is not taken";
            // The refused text is still in its control, so checking again fails in the same way.
            EXPECT_FALSE(dlg.CheckDialogData());
        }
    }
    setenv("CORVANE_LANGUAGE", "ja", 1);
    // The last box comes from the empty polling time in the Japanese round. The literal ties the
    // result to a real text, since the loop compares only against the same table the dialog reads.
    EXPECT_EQ(m_boxes.shown().back().text, "正の整数を入力してください。");
}

// The whole entry has to match, not its beginning: "d" finds "D" at index 1 although "DL" comes
// first, and "L" finds nothing. An empty text is a normal search and finds the empty entry.
TEST(SelectCombItemTest, SelectsTheWholeEntryWithoutRegardToCase) {
    CComboBox box;
    for (const char* item : {"DL", "D", "LS", "", "ls2"}) box.AddString(item);
    const struct {
        const char* text;
        int index;
    } cases[] = {{"d", 1}, {"dl", 0}, {"LS", 2}, {"LS2", 4}, {"", 3}, {"L", -1}, {"DLX", -1}};
    for (const auto& c : cases) {
        // Starting from a selected entry shows that a failed search also clears the selection and
        // does not leave the old one standing.
        box.SetCurSel(0);
        EXPECT_EQ(SelectCombItem(&box, c.text), c.index) << c.text;
        EXPECT_EQ(box.GetCurSel(), c.index) << c.text;
    }
    EXPECT_EQ(SelectCombItem(nullptr, "D"), -1);
}

TEST(DevInputTextsTest, EveryDialogTextHasBothLanguages) {
    const UINT ids[] = {1,
                        2,
                        9800,
                        9801,
                        9844,
                        9845,
                        9846,
                        9847,
                        9848,
                        9849,
                        9850,
                        9851,
                        9852,
                        9853,
                        9940,
                        9941,
                        9942,
                        9943,
                        9946,
                        9950,
                        9954,
                        kTextEnterInteger,
                        kTextEnterPositiveInteger};
    for (UINT id : ids) {
        // The entry is fetched directly, so both languages are checked whatever language is
        // currently set.
        const platform::StringEntry* entry = tolapiDialogTexts().entry(id);
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_NE(std::string(entry->english), "") << id;
        EXPECT_NE(std::string(entry->japanese), "") << id;
    }
    EXPECT_STREQ(tolapiDialogTexts().find(9800, platform::Language::English), "Input Address");
    EXPECT_STREQ(tolapiDialogTexts().find(9846, platform::Language::English), "Bit");
}

}  // namespace
