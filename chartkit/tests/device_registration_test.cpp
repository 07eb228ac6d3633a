// The device registration pages' models over a fake server: the method page's type change, the
// device page's count and node checks and the fields it makes (string one field, words one per
// device, symbols as names), the table page's rows, cell edits, "Sample%d", delete and move,
// Finish through the table and the OK checks.
#include "chartkit/device_registration.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace chartkit {
namespace {

// The property list of a new field, closed by the entry with id 0. kPropValueString is not among
// them, which the table page test relies on when it changes a type to String.
const SPropertyFoundation kProperties[] = {
    {kPropItemName, ""}, {kPropNodeName, ""}, {kPropDeviceName, ""}, {kPropDeviceDataType, "16 Bit(Signed)"},
    {kPropDeviceCount, "1"}, {kPropValue, "0"}, {0, nullptr}};

// A data source that does nothing of its own on a type change except count the notification, so a
// test can tell a real change from a choice of the type already set.
class RegistrationSource : public CDataSource {
public:
    explicit RegistrationSource(DWORD type) { StoreSourceType(type); }
    DWORD OnInputWizard() override { return 0; }
    void OnSourceTypeChanged() override { ++changes; }
    void SetSourceType(DWORD type) override { StoreSourceType(type); }
    DWORD InitFieldProperties(CGDBField* field) override { return field->AddFieldPropretys(kProperties); }
    // Must agree with the id list in GetPropertyID. The table page takes its columns from the two,
    // so cells[0] is the item name, [2] the device, [3] the data type, [4] the count and [5] the
    // value.
    DWORD GetPropertyCount() override { return 6; }
    DWORD GetPropertyID(DWORD index) override {
        static const DWORD kIds[] = {kPropItemName, kPropNodeName, kPropDeviceName,
                                     kPropDeviceDataType, kPropDeviceCount, kPropValue};
        return index < 6 ? kIds[index] : 0;
    }
    int changes = 0;
};

// Node "Line1" with devices D0 .. D999; D100 has the symbol "Temp", D101 "Press".
class FakeServer : public IRegistrationCalls {
public:
    bool NodeKnown(const std::string& node) override { return node == "Line1" || node == "line1"; }
    bool IsSymbol(const std::string&, const std::string& device) override {
        return device == "Temp" || device == "Press";
    }
    // The answer depends on the count alone. The maximum is filled in even when the count is
    // accepted.
    bool AccessCountOk(const std::string&, const std::string&, WORD, WORD count, WORD& maximum) override {
        maximum = 300;  // cut to 255 in the message
        return count <= symbolMaximum;
    }
    // Turns a start device and an offset into an address. A symbol is replaced by its address
    // first, so "Temp" with offset 1 gives D101. "D995" with offset 4 gives D999, while offset 5
    // would give 1000 and fails with 9408. The name is written just on success.
    int32_t AddDevName(const std::string& node, const std::string& start, std::string& name,
                       int32_t offset, WORD) override {
        if (!NodeKnown(node)) return 9353;
        std::string base = start == "Temp" ? "D100" : start == "Press" ? "D101" : start;
        if (base.size() < 2 || base[0] != 'D') return 9408;
        const int number = std::atoi(base.c_str() + 1) + offset;
        if (number > 999) return 9408;
        name = "D" + std::to_string(number);
        return 0;
    }
    // The way back from an address to a symbol. The symbol is left untouched when there is none.
    bool DevNameToSymbol(const std::string&, const std::string& device, WORD, std::string& symbol) override {
        static const std::map<std::string, std::string> kSymbols = {{"D100", "Temp"}, {"D101", "Press"}};
        auto it = kSymbols.find(device);
        if (it == kSymbols.end()) return false;
        symbol = it->second;
        return true;
    }
    // Tests lower this to make the server refuse a count; 0 refuses every count from 1 up.
    WORD symbolMaximum = 255;
};

class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CORVANE_LANGUAGE", "en", 1);
        // The pages remember their last input in this shared record. Without the reset, a node or
        // type from an earlier test would be the starting value of the next.
        RegistrationMemory() = SRegistrationMemory{};
    }
    void TearDown() override { unsetenv("CORVANE_LANGUAGE"); }
    FakeServer m_server;
};

TEST_F(RegistrationTest, MethodPageChangesTheSourceTypeAndEmptiesTheTable) {
    RegistrationSource source(1);
    // The field is there to show when the table is emptied and when it is kept.
    CGDBField* field = nullptr;
    source.GetTable().AddField(kFieldTypeItem, field);
    CDlgSelectInputMethod page(&source);
    EXPECT_EQ(page.GetMethod(), 2);
    page.chosen = 2;
    EXPECT_EQ(page.OnWizardNext(), static_cast<int>(kDlgInputDevice));
    EXPECT_EQ(source.changes, 0);  // already type 1
    EXPECT_EQ(source.GetTable().GetFieldCount(), 1u);
    // Choice 1 stands for source type 0 and choice 2 for type 1. Here the type really changes, so
    // the source is notified once and the table loses its field.
    page.chosen = 1;
    EXPECT_EQ(page.OnWizardNext(), static_cast<int>(kDlgManualInput));
    EXPECT_EQ(page.GetMethod(), 1);
    EXPECT_EQ(source.GetLgcType(), 0);
    EXPECT_EQ(source.changes, 1);
    EXPECT_EQ(source.GetTable().GetFieldCount(), 0u);
    // With nothing chosen the page returns -1 and the wizard stays where it is.
    page.chosen = 0;
    EXPECT_EQ(page.OnWizardNext(), -1);
}

TEST_F(RegistrationTest, DevicePageChecksAndMakesOneFieldPerDeviceOrOneForAString) {
    RegistrationSource source(1);
    struct Case {
        const char* node;
        const char* device;
        WORD type;
        const char* count;
        const char* message;  // nullptr: accepted
    };
    // Ten words from D995 would reach D1004, beyond the last device D999, so that row fails on the
    // device. The rows with 0, 256 and "x" lie outside the count's range, and 255 is its upper
    // end.
    const Case cases[] = {
        {"Line9", "D0", 2, "1", "Designated node is not set up yet, or has not been registered in a network"},
        {"Line1", "D0", 2, "0", "Set the count value from 1 to 255"},
        {"Line1", "D0", 2, "256", "Set the count value from 1 to 255"},
        {"Line1", "D0", 2, "x", "Set the count value from 1 to 255"},
        {"Line1", "D995", 2, "10", "Device designation error"},
        {"Line1", "D995", 12, "10", nullptr},  // a string checks its first device only
        {"Line1", "Temp", 2, "256", "Set the count value from 1 to 255"},
        {"Line1", "D0", 2, "255", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.count);
        platform::MessageBoxRecorder boxes;
        CDlgInputDevice page(&source, 1, m_server);
        page.node = c.node;
        page.device = c.device;
        page.type = c.type;
        page.countText = c.count;
        EXPECT_EQ(page.ParameterCheck(), c.message == nullptr);
        if (c.message != nullptr) {
            ASSERT_EQ(boxes.shown().size(), 1u);
            // Compares the start of the text, as the box may say more than the message listed
            // here.
            EXPECT_EQ(boxes.shown()[0].text.rfind(c.message, 0), 0u) << boxes.shown()[0].text;
            EXPECT_TRUE(boxes.shown()[0].flags & platform::MB_TOPMOST);
        }
    }
    // A symbol whose access the server limits: its maximum, cut to 255.
    {
        platform::MessageBoxRecorder boxes;
        // A count of 5 is within 1 to 255, so the refusal comes from the server. It reports a
        // maximum of 300, which the message must show as 255.
        m_server.symbolMaximum = 4;
        CDlgInputDevice page(&source, 1, m_server);
        page.node = "Line1", page.device = "Temp", page.countText = "5";
        EXPECT_FALSE(page.ParameterCheck());
        EXPECT_EQ(boxes.shown().at(0).text, "Set the count value from 1 to 255");
        // The later pages use the same server, so the limit is put back.
        m_server.symbolMaximum = 255;
    }

    // Type 12, count 10: one field of ten devices.
    CDlgInputDevice strings(&source, 1, m_server);
    strings.node = "Line1", strings.device = "D200", strings.type = 12, strings.countText = "10";
    EXPECT_EQ(strings.OnWizardNext(), static_cast<int>(kDlgManualInput));
    ASSERT_EQ(strings.GetAddedItemCount(), 1u);
    EXPECT_EQ(source.GetTable().GetFieldCount(kFieldTypeItem), 1u);
    EXPECT_EQ(strings.GetAddedDBField(0)->GetDeviceCount(), 10);
    EXPECT_EQ(strings.GetAddedDBField(0)->GetPropertyDeviceDataType(), 12);
    // An index behind the last added field gives null.
    EXPECT_EQ(strings.GetAddedDBField(1), nullptr);

    // Type 2, count 10 from an address: ten fields; devices with symbols get them as item names.
    CDlgInputDevice words(&source, 1, m_server);
    EXPECT_EQ(words.node, "Line1");  // remembered from the last page
    EXPECT_EQ(words.type, 12);
    // Ten devices from D99 run to D108 and pass both D100 and D101, the two with symbols.
    words.device = "D99", words.type = 2, words.countText = "10";
    ASSERT_EQ(words.OnWizardNext(), static_cast<int>(kDlgManualInput));
    ASSERT_EQ(words.GetAddedItemCount(), 10u);
    EXPECT_EQ(source.GetTable().GetFieldCount(kFieldTypeItem), 10u);  // the table was emptied first
    EXPECT_EQ(words.GetAddedDBField(0)->GetPropertyItemName(), "D99");
    EXPECT_EQ(words.GetAddedDBField(1)->GetPropertyItemName(), "Temp");
    // The start was an address, so the symbol becomes the item name while the device name stays an
    // address.
    EXPECT_EQ(words.GetAddedDBField(1)->GetPropertyDeviceName(), "D100");
    EXPECT_EQ(words.GetAddedDBField(9)->GetPropertyDeviceName(), "D108");
    EXPECT_EQ(words.GetAddedDBField(9)->GetDeviceCount(), 1);

    // From a symbol: symbols as device names too.
    CDlgInputDevice bySymbol(&source, 0, m_server);
    EXPECT_EQ(bySymbol.GetMode(), 2);
    bySymbol.device = "Temp", bySymbol.countText = "2";
    ASSERT_TRUE(bySymbol.OnOK2());
    ASSERT_EQ(bySymbol.GetAddedItemCount(), 2u);
    EXPECT_EQ(bySymbol.GetAddedDBField(0)->GetPropertyDeviceName(), "Temp");
    // The second field is Temp plus one, D101, which is turned back into its symbol.
    EXPECT_EQ(bySymbol.GetAddedDBField(1)->GetPropertyDeviceName(), "Press");
    EXPECT_EQ(bySymbol.GetAddedDBField(1)->GetPropertyItemName(), "Press");
    EXPECT_EQ(source.GetTable().GetFieldCount(kFieldTypeItem), 12u);  // added, not replaced

    // Remembered names are cut to 31 bytes without splitting a character.
    CDlgInputDevice longNames(&source, 0, m_server);
    // A cut at 31 bytes would keep the first byte of the three-byte character, so the cut has to
    // fall back to 30.
    longNames.node = std::string(30, 'n') + "\xE3\x81\x82";  // 33 bytes
    // Called directly, because the server does not know this node and ParameterCheck would refuse
    // it.
    longNames.MakeFields();
    EXPECT_EQ(RegistrationMemory().node, std::string(30, 'n'));
}

TEST_F(RegistrationTest, TablePageRowsEditsAndFinishThroughTheTable) {
    RegistrationSource source(0);
    CDlgManualInput page(&source, m_server);
    page.LoadColumns();
    page.LoadData();
    EXPECT_EQ(page.Columns().size(), 6u);
    EXPECT_TRUE(page.IsImportShown());
    EXPECT_EQ(page.GetHelpURL(), "./TallyScope/UnitScope/IDD_DLG_MANUAL_INPUT_1.htm");
    // Without a callback each call appends one row, numbered from Sample0.
    for (int i = 0; i < 4; ++i) page.Append(nullptr);
    ASSERT_EQ(page.Rows().size(), 4u);
    EXPECT_EQ(page.Rows()[0].cells[0], "Sample0");
    EXPECT_EQ(page.Rows()[3].cells[0], "Sample3");
    EXPECT_EQ(page.Rows()[0].cells[5], "0       ") << "value aligned";
    // Trailing zeros are dropped and blanks added until seven characters follow the units digit:
    // ".5" and five blanks here, seven blanks for a plain "0". This keeps the decimal points in
    // one column.
    EXPECT_EQ(CDlgManualInput::AlignedValue("12.500"), "12.5     ");

    // Data type 2 -> 12 adds the string property with an empty text.
    CGDBField* second = page.Rows()[1].field;
    // Column 3 is the data type. The field gets its string property through this edit, as it was
    // created without one.
    EXPECT_TRUE(page.SetCell(1, 3, "String"));
    DWORD at = 0;
    ASSERT_NE(second->FindFieldProperty(kPropValueString, at), nullptr);
    EXPECT_EQ(second->GetPropertyValueString(), "");
    {
        platform::MessageBoxRecorder boxes;
        EXPECT_FALSE(page.SetCell(1, 4, "0")) << "a count of 0 is refused";
        // A refused edit leaves the old text in the cell.
        EXPECT_EQ(page.Rows()[1].cells[4], "1");
    }

    // Delete the first row, move the last up, then Finish: the table follows the rows.
    page.Delete({0});
    page.MoveUp({2});
    page.MoveDown({5});  // out of range: nothing
    ASSERT_TRUE(page.OnWizardFinish());
    CGDBTable& table = source.GetTable();
    ASSERT_EQ(table.GetFieldCount(kFieldTypeItem), 3u);
    EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{0})->GetPropertyItemName(), "Sample1");
    EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{1})->GetPropertyItemName(), "Sample3");
    EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{2})->GetPropertyItemName(), "Sample2");
}

TEST_F(RegistrationTest, FinishChecksSymbolCountsAndOkChecksNodesAndDevices) {
    RegistrationSource source(1);
    CDlgInputDevice device(&source, 1, m_server);
    device.node = "Line1", device.device = "Temp", device.countText = "1";
    // Leaves one field in the table, with the symbol Temp as its device, for the table page to
    // load.
    ASSERT_NE(device.OnWizardNext(), -1);
    CDlgManualInput page(&source, m_server);
    page.LoadColumns();
    page.LoadData();
    EXPECT_FALSE(page.IsImportShown());
    ASSERT_EQ(page.Rows().size(), 1u);
    // Append through the device page alone.
    page.Append([](CDlgInputDevice& alone) {
        EXPECT_EQ(alone.GetMode(), 2);
        alone.device = "D500";
        alone.countText = "2";
        return alone.OnOK2();
    });
    ASSERT_EQ(page.Rows().size(), 3u);
    EXPECT_EQ(page.Rows()[2].cells[2], "D501");
    {
        platform::MessageBoxRecorder boxes;
        // Now any count is refused for a symbol. The first row is the one with a symbol, and the
        // message counts rows from 1.
        m_server.symbolMaximum = 0;
        EXPECT_FALSE(page.OnWizardFinish());
        EXPECT_EQ(boxes.shown().at(0).text, "Set Number 1's data count from 1 to 255.");
        m_server.symbolMaximum = 255;
    }
    ASSERT_TRUE(page.OnWizardFinish());
    {
        platform::MessageBoxRecorder boxes;
        EXPECT_TRUE(page.OnOK2());
        EXPECT_TRUE(boxes.shown().empty());
        // The new value replaces the field's device name. The server refuses X1 because it does
        // not start with D.
        source.GetTable().FindField(kFieldTypeItem, DWORD{2})->AddFieldProprety(kPropDeviceName, "X1");
        EXPECT_FALSE(page.OnOK2());
        EXPECT_EQ(boxes.shown().at(0).text, "Line1 X1 is illegal device");
        // The second field now has a bad node while the third keeps its bad device. The check goes
        // through the fields in order and stops at the first fault, so the node is reported.
        source.GetTable().FindField(kFieldTypeItem, DWORD{1})->AddFieldProprety(kPropNodeName, "Line7");
        EXPECT_FALSE(page.OnOK2());
        // The recorder keeps both boxes of this block, so the second message is at index 1.
        EXPECT_EQ(boxes.shown().at(1).text, "Line7 is illegal node name");
    }
}

}  // namespace
}  // namespace chartkit
