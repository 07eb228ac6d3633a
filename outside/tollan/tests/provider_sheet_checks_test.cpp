// Provider sheets checked through the editor's client handle against the tables TOLLAN.EXE
// publishes: devices parsed against each node's controller type and device limits, node
// addresses, and a node's device symbols with their read and write limits.
#include "server_fixture.h"

#include "planbase/pvd_sheet.h"
#include "planbase/strings.h"
#include "tolapi/error_texts.h"
#include "tolapi/message_boxes.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/message_box_recorder.h"

#include <cstdio>

namespace tollan_test {
namespace {

using platform::DWORD;

// The client handle of the editor: both plant nodes, and device symbols on RELAY2 for its word
// "0020" and its bit "R7".
class ProviderSheetChecksTest : public TollanServerTest {
protected:
    void TearDown() override {
        // The client goes first, in the reverse order of SetUp, because it holds the master image
        // of this test's system home, which belongs to the base fixture.
        m_client.reset();
        TollanServerTest::TearDown();
    }
    void SetUp() override {
        TollanServerTest::SetUp();
        // A fatal failure in the base SetUp ends only that function, so it has to be asked for
        // here before the client is built on a server that may not be there.
        if (HasFatalFailure()) return;
        // Made now: the handle opens the master image of the test's own system home.
        m_client = std::make_unique<tolapi::CWyrCtrl>();
        ASSERT_EQ(m_client->Init(0, 0x20000), 0);
        // The nodes are added through the client, without loading a project. Types 16 and 77 must
        // agree with those passed to `device` throughout this file, or the expected device codes
        // would be parsed by other rules than the sheet's.
        for (auto [name, ip, type] :
             {std::tuple{"PRESS1", kPressIp, 16u}, std::tuple{"RELAY2", kRelayIp, 77u}}) {
            tolapi::CNodeProperty node{};
            node.Size = tolapi::kNodePropertyFullSize;
            node.IPAdr = ip;
            node.PLCType = type;
            std::snprintf(node.NodeName, sizeof(node.NodeName), "%s", name);
            ASSERT_EQ(m_client->AddNodeProperty(&node), 0) << name;
        }
        // The last two arguments are the unit and the count: unit 1 is a word here, and unit 0 is
        // a bit, as for "R7" below.
        const tolapi::CDevSpecification symbolWord = device(kRelayIp, 77, "0020", 1, 1);
        tolapi::CSymbol symbol{};
        symbol.IPAdr = kRelayIp;
        std::snprintf(symbol.Name, sizeof(symbol.Name), "Target");
        // A symbol keeps its device as text: the mark, then the device code and the address as
        // four hex digits each. Code 0x12 with address 0x14, for example, would give
        // "~DEV#00120014".
        std::snprintf(symbol.Device, sizeof(symbol.Device), "~DEV#%04x%04x",
                      symbolWord.device.devCode, symbolWord.device.address);
        ASSERT_EQ(m_client->AddSymbol(&symbol), 0);
        const tolapi::CDevSpecification symbolBit = device(kRelayIp, 77, "R7", 0, 1);
        // The same record is used again with a new name and device; its node address stays that of
        // RELAY2.
        std::snprintf(symbol.Name, sizeof(symbol.Name), "Lamp");
        std::snprintf(symbol.Device, sizeof(symbol.Device), "~DEV#%04x%04x",
                      symbolBit.device.devCode, symbolBit.device.address);
        ASSERT_EQ(m_client->AddSymbol(&symbol), 0);
    }

    // A sheet of PRESS1 providing D100*4 to RELAY2's word "0010".
    static void fillSheet(planbase::CPvdSheet& sheet) {
        sheet.SheetName = "S";
        sheet.PorivdNodeName = "PRESS1";
        planbase::CProvidResourceDB item;
        item.ProvidDev = "D100";
        item.ProcidAppCount = 4;
        planbase::CConsumerDB consumer;
        consumer.ConsumerNodeName = "RELAY2";
        consumer.ConsumerDev = "0010";
        // AddProvidResourceData returns the item within the sheet, and the consumer must be added
        // to that one. The tests reach both later as `firstItem` and its `firstConsumer`.
        sheet.AddProvidResourceData(&item)->AddConsumerData(&consumer);
    }

    bool check(planbase::CPvdSheet& sheet) {
        // The check works through the client's pitcher. It returns false on a failure and reports
        // the reason in a message box, which the recorder collects.
        return sheet.CheckedProperly(m_client->GetPitcher(), nullptr, 1, nullptr);
    }

    static std::string message(platform::UINT id, const std::vector<platform::TextArg>& args) {
        // 'S' is the sheet name set by fillSheet; renaming the sheet there would break every
        // expected text built here.
        return "'S' Error:" + tolapi::formatBoxText(planbase::planbaseStrings(), id, args);
    }

    // The message of a device text the node's controller type refuses with `code`.
    static std::string deviceError(const char* node, const char* text, int code) {
        // The text for `code` is put in as the third argument of the general device message, so
        // these cases check both the wrapping message and the reason inside it.
        return message(planbase::kMsgSheetDeviceError,
                       {node, text, tolapi::LoadErrorMessage(code)});
    }

    // Collects the boxes the check shows, so that a test can compare their number and text.
    platform::MessageBoxRecorder m_boxes;
    std::unique_ptr<tolapi::CWyrCtrl> m_client;
};

TEST_F(ProviderSheetChecksTest, SheetOfTwoPlantNodesPassesWithTheirAddressesAndDevices) {
    planbase::CPvdSheet sheet;
    fillSheet(sheet);
    sheet.FinishDev = "D200";
    ASSERT_TRUE(check(sheet)) << (m_boxes.shown().empty() ? "" : m_boxes.shown()[0].text);
    EXPECT_TRUE(m_boxes.shown().empty());
    EXPECT_EQ(sheet.Validity, 1);
    EXPECT_EQ(static_cast<DWORD>(sheet.ProvidIPAdr), kPressIp);
    // The check also fills in the sheet: addresses, device codes and counts are its results, since
    // fillSheet sets only names, device texts and the wanted count.
    const planbase::CProvidResourceData& item = *sheet.firstItem;
    EXPECT_EQ(static_cast<DWORD>(item.ProvidDevCode),
              tolapi::devAddressAsDword(device(kPressIp, 16, "D100", 1, 4).device));
    EXPECT_EQ(item.ProvidCount, 4);
    const planbase::CConsumerData& consumer = *item.firstConsumer;
    EXPECT_EQ(static_cast<DWORD>(consumer.ConsumerIPAdr), kRelayIp);
    // The consumer names no count of its own; its device is parsed with the item's 4 words.
    EXPECT_EQ(static_cast<DWORD>(consumer.ConsumerDevCode),
              tolapi::devAddressAsDword(device(kRelayIp, 77, "0010", 1, 4).device));
}

TEST_F(ProviderSheetChecksTest, FailuresNameTheNodeAndDeviceFromTheServersTables) {
    struct Case {
        const char* name;
        void (*edit)(planbase::CPvdSheet&);
        std::string expected;
    };
    // Each case starts from the sheet that passes above and spoils one thing, so the message can
    // only come from that edit. The limits are tried one step beyond: 41 words where 40 are
    // allowed, 256 for a word item, 17 for a bit item.
    const Case cases[] = {
        {"NodeOfNoProject", [](planbase::CPvdSheet& s) { s.PorivdNodeName = "PRESS9"; },
         message(9303, {"PRESS9"})},
        {"ConsumerBitForAWordItem",
         [](planbase::CPvdSheet& s) { s.firstItem->firstConsumer->ConsumerDev = "R5 .BIT"; },
         message(9302, {"RELAY2", "R5 .BIT"})},
        {"ConsumerSymbolAboveTheWriteLimit",
         [](planbase::CPvdSheet& s) {
             s.firstItem->ProcidAppCount = 41;  // words: 40 per write to a device symbol
             s.firstItem->firstConsumer->ConsumerDev = "0020";
         },
         message(9313, {40})},
        {"ConsumerDeviceOfAnotherControllerType",
         [](planbase::CPvdSheet& s) { s.firstItem->firstConsumer->ConsumerDev = "D100"; },
         deviceError("RELAY2", "D100", 9454)},
        {"ItemDeviceUnknown", [](planbase::CPvdSheet& s) { s.firstItem->ProvidDev = "NOSUCH"; },
         message(9304, {"PRESS1", "NOSUCH"})},
        {"WordItemOf256", [](planbase::CPvdSheet& s) { s.firstItem->ProcidAppCount = 256; },
         message(9306, {})},
        {"BitItemOf17",
         [](planbase::CPvdSheet& s) {
             // Item and consumer are both turned into bits; with a word on one side the unit
             // mismatch of case 9302 could be reported in place of the count.
             s.firstItem->ProvidDev = "M5 .BIT";
             s.firstItem->ProcidAppCount = 17;
             s.firstItem->firstConsumer->ConsumerDev = "R5 .BIT";
         },
         message(9308, {})},
        {"ResultDeviceWord", [](planbase::CPvdSheet& s) { s.ResultDev = "D300"; },
         message(9309, {"PRESS1", "D300"})},
        {"ErrCodeDeviceBit", [](planbase::CPvdSheet& s) { s.ErrCodeDev = "M6 .BIT"; },
         message(9310, {"PRESS1", "M6 .BIT"})},
        {"ErrIPAdrDevice16Bit", [](planbase::CPvdSheet& s) { s.ErrIPAdrDev = "D301"; },
         message(9311, {"PRESS1", "D301"})},
        {"FinishDeviceFloat", [](planbase::CPvdSheet& s) { s.FinishDev = "D302 .FLOAT"; },
         message(9312, {"PRESS1", "D302 .FLOAT"})},
        {"ConsumerBitSymbolTakesOne",
         [](planbase::CPvdSheet& s) {
             // Again both sides are bits, and 2 is far below the general bit limit, so what
             // refuses the sheet is the symbol "Lamp" on R7, which takes a single bit.
             s.firstItem->ProvidDev = "M5 .BIT";
             s.firstItem->ProcidAppCount = 2;
             s.firstItem->firstConsumer->ConsumerDev = "R7 .BIT";
         },
         message(9314, {})},
        {"ItemBeyondTheDeviceLimit",  // D9999*4 runs past D9999
         [](planbase::CPvdSheet& s) { s.firstItem->ProvidDev = "D9999"; },
         deviceError("PRESS1", "D9999", 9457)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all cases and keeps the earlier boxes, so each case counts
        // from here and must add exactly one.
        const size_t before = m_boxes.shown().size();
        planbase::CPvdSheet sheet;
        fillSheet(sheet);
        c.edit(sheet);
        EXPECT_FALSE(check(sheet));
        // A refused sheet must be marked as not valid as well, not merely reported.
        EXPECT_EQ(sheet.Validity, 0);
        ASSERT_EQ(m_boxes.shown().size(), before + 1);
        EXPECT_EQ(m_boxes.shown().back().text, c.expected);
    }
}

}  // namespace
}  // namespace tollan_test
