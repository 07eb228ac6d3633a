// The device registration pages against TOLLAN.EXE with a loaded project whose node PRESS1 has
// the symbols "Speed" (D100) and "Force" (D101): the device page's node and count checks and the
// fields it makes through TolEasy's questions to the server (a string one field, words one per
// device, devices with symbols named by them), and the table page's rows, type change, delete and
// move, Finish and OK checks.
#include "server_fixture.h"

#include "chartkit/device_registration.h"

#include "platform/message_box_recorder.h"
#include "toleasy/toleasy.h"

#include <cstdlib>

namespace tollan_test {
namespace {

using namespace chartkit;

const SPropertyFoundation kProperties[] = {
    {kPropItemName, ""},     {kPropNodeName, ""}, {kPropDeviceName, ""},
    {kPropDeviceDataType, "16 Bit(Signed)"}, {kPropDeviceCount, "1"}, {kPropValue, "0"},
    {0, nullptr}};

class RegistrationSource : public CDataSource {
public:
    explicit RegistrationSource(DWORD type) { StoreSourceType(type); }
    DWORD OnInputWizard() override { return 0; }
    void OnSourceTypeChanged() override {}
    void SetSourceType(DWORD type) override { StoreSourceType(type); }
    DWORD InitFieldProperties(CGDBField* field) override {
        return field->AddFieldPropretys(kProperties);
    }
    DWORD GetPropertyCount() override { return 6; }
    DWORD GetPropertyID(DWORD index) override {
        static const DWORD kIds[] = {kPropItemName,       kPropNodeName,    kPropDeviceName,
                                     kPropDeviceDataType, kPropDeviceCount, kPropValue};
        return index < 6 ? kIds[index] : 0;
    }
};

class RegistrationWholePathTest : public TollanServerTest {
protected:
    void SetUp() override {
        setenv("CORVANE_LANGUAGE", "en", 1);
        // An earlier test's TolEasy client would still name that test's server; it ends before
        // this test's system comes up, so its end touches nothing of this one.
        EasyTerm();
        TollanServerTest::SetUp();
        if (HasFatalFailure()) return;
        RegistrationMemory() = SRegistrationMemory{};
        const Answer load = loadProject(makeProject());
        ASSERT_EQ(load.answerCode, 0u) << m_server.output();
        m_calls = EasyRegistrationCalls();
    }
    void TearDown() override {
        m_calls.reset();
        EasyTerm();  // TolEasy's client is the process's: it would stay on this test's server
        TollanServerTest::TearDown();
        unsetenv("CORVANE_LANGUAGE");
    }

    std::string makeProject() {
        return makeTwoNodeProject({.pressSymbols = {{"Speed", "D100"}, {"Force", "D101"}}});
    }

    std::unique_ptr<IRegistrationCalls> m_calls;
};

TEST_F(RegistrationWholePathTest, DevicePageChecksAndMakesFieldsThroughTheServer) {
    RegistrationSource source(1);
    struct Case {
        const char* node;
        const char* device;
        WORD type;
        const char* count;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {"LINE9", "D0", 2, "1",
         "Designated node is not set up yet, or has not been registered in a network"},
        {"PRESS1", "D0", 2, "0", "Set the count value from 1 to 255"},
        {"PRESS1", "D0", 2, "256", "Set the count value from 1 to 255"},
        {"PRESS1", "Speed", 2, "256", "Set the count value from 1 to 255"},
        {"PRESS1", "D0", 2, "255", nullptr},
        {"PRESS1", "Speed", 2, "2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + c.device + " " + c.count);
        platform::MessageBoxRecorder boxes;
        CDlgInputDevice page(&source, 1, *m_calls);
        page.node = c.node;
        page.device = c.device;
        page.type = c.type;
        page.countText = c.count;
        EXPECT_EQ(page.ParameterCheck(), c.message == nullptr);
        if (c.message == nullptr) {
            EXPECT_TRUE(boxes.shown().empty());
        } else {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text.rfind(c.message, 0), 0u) << boxes.shown()[0].text;
        }
    }

    // Type 12, count 10: one field of ten devices.
    CDlgInputDevice strings(&source, 1, *m_calls);
    strings.node = "PRESS1", strings.device = "D200", strings.type = 12, strings.countText = "10";
    ASSERT_EQ(strings.OnWizardNext(), static_cast<int>(kDlgManualInput));
    ASSERT_EQ(strings.GetAddedItemCount(), 1u);
    EXPECT_EQ(strings.GetAddedDBField(0)->GetDeviceCount(), 10);
    EXPECT_EQ(strings.GetAddedDBField(0)->GetPropertyDeviceDataType(), 12);

    // Type 2, count 10 from D99: ten fields, the devices the server places after D99; D100 and
    // D101 are named by their symbols.
    CDlgInputDevice words(&source, 1, *m_calls);
    EXPECT_EQ(words.node, "PRESS1");  // remembered
    words.device = "D99", words.type = 2, words.countText = "10";
    ASSERT_EQ(words.OnWizardNext(), static_cast<int>(kDlgManualInput));
    ASSERT_EQ(words.GetAddedItemCount(), 10u);
    EXPECT_EQ(source.GetTable().GetFieldCount(kFieldTypeItem), 10u);
    EXPECT_EQ(words.GetAddedDBField(0)->GetPropertyItemName(), "D99");
    EXPECT_EQ(words.GetAddedDBField(1)->GetPropertyItemName(), "Speed");
    EXPECT_EQ(words.GetAddedDBField(1)->GetPropertyDeviceName(), "D100");
    EXPECT_EQ(words.GetAddedDBField(2)->GetPropertyItemName(), "Force");
    EXPECT_EQ(words.GetAddedDBField(3)->GetPropertyItemName(), "D102");
    EXPECT_EQ(words.GetAddedDBField(9)->GetPropertyDeviceName(), "D108");

    // From the symbol "Speed": the next device's symbol is its device name too.
    CDlgInputDevice bySymbol(&source, 0, *m_calls);
    bySymbol.device = "Speed", bySymbol.countText = "2";
    ASSERT_TRUE(bySymbol.OnOK2());
    ASSERT_EQ(bySymbol.GetAddedItemCount(), 2u);
    EXPECT_EQ(bySymbol.GetAddedDBField(0)->GetPropertyDeviceName(), "Speed");
    EXPECT_EQ(bySymbol.GetAddedDBField(1)->GetPropertyDeviceName(), "Force");
}

TEST_F(RegistrationWholePathTest, TablePageEditsFinishesAndChecksNodesAndDevicesAtOk) {
    RegistrationSource source(1);
    CDlgInputDevice device(&source, 1, *m_calls);
    device.node = "PRESS1", device.device = "D10", device.countText = "3";
    ASSERT_NE(device.OnWizardNext(), -1);
    CDlgManualInput page(&source, *m_calls);
    page.LoadColumns();
    page.LoadData();
    ASSERT_EQ(page.Rows().size(), 3u);
    // Data type 2 -> 12 adds the string value property.
    CGDBField* second = page.Rows()[1].field;
    EXPECT_TRUE(page.SetCell(1, 3, "String"));
    DWORD at = 0;
    EXPECT_NE(second->FindFieldProperty(kPropValueString, at), nullptr);
    // Delete the first row, move the last up, Finish: the table follows the rows.
    page.Delete({0});
    page.MoveUp({1});
    ASSERT_TRUE(page.OnWizardFinish());
    CGDBTable& table = source.GetTable();
    ASSERT_EQ(table.GetFieldCount(kFieldTypeItem), 2u);
    EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{0})->GetPropertyDeviceName(), "D12");
    EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{1})->GetPropertyDeviceName(), "D11");
    {
        platform::MessageBoxRecorder boxes;
        EXPECT_TRUE(page.OnOK2());
        EXPECT_TRUE(boxes.shown().empty());
        table.FindField(kFieldTypeItem, DWORD{1})->AddFieldProprety(kPropDeviceName, "X1");
        EXPECT_FALSE(page.OnOK2());
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "PRESS1 X1 is illegal device");
        table.FindField(kFieldTypeItem, DWORD{0})->AddFieldProprety(kPropNodeName, "LINE7");
        EXPECT_FALSE(page.OnOK2());
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_EQ(boxes.shown()[1].text, "LINE7 is illegal node name");
    }

    // A source without the server: "Sample0", "Sample1", ...
    RegistrationSource manual(0);
    CDlgManualInput samples(&manual, *m_calls);
    samples.LoadColumns();
    samples.LoadData();
    for (int i = 0; i < 3; ++i) samples.Append(nullptr);
    ASSERT_EQ(samples.Rows().size(), 3u);
    EXPECT_EQ(samples.Rows()[0].cells[0], "Sample0");
    EXPECT_EQ(samples.Rows()[2].cells[0], "Sample2");
}

}  // namespace
}  // namespace tollan_test
