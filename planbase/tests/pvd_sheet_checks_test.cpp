// The checks of provider sheets against fake server lookups (nodes, devices resolved per node,
// device symbols): every message 9301 to 9314 with the provider dialog page it names, the codes a
// passing check stores, and a table of sheets checked to the end after a failure.
#include "npj_test_support.h"

#include "planbase/strings.h"
#include "planbase/sync_schedule_tbl.h"
#include "tolapi/error_texts.h"
#include "tolapi/message_boxes.h"

#include <map>
#include <set>

using namespace planbase;
using namespace planbase_test;

namespace {

// Two different addresses, so a test can tell from a stored address which node a device was
// resolved on.
constexpr DWORD kProviderIp = 0x0A000001;
constexpr DWORD kConsumerIp = 0x0A000002;

// Builds the result of a lookup without its node and count: add() fills in nodeAddress, and
// parseDevice() sets the count for each request. Plain devices share code 0x10, so only the
// address tells them apart; action devices get kActionDevCode instead.
ParsedDevice device(WORD kind, BYTE pack, BYTE deviceClass, WORD address, bool action = false) {
    ParsedDevice d;
    d.device = {static_cast<WORD>(action ? tolapi::kActionDevCode : 0x10), address};
    d.appKind = kind;
    d.packUnit = pack;
    d.deviceClass = deviceClass;
    d.action = action;
    return d;
}

// Nodes "PROV" and "CONS"; devices by (node, text); symbol devices by address.
class FakeLookups : public SheetLookups {
public:
    // The nodes must be filled in before the first add(), which reads the address with nodes.at()
    // and would throw for an unknown name. Both nodes get the same device texts, so a case can use
    // one text on the provider and the consumer side.
    FakeLookups() {
        nodes = {{"PROV", kProviderIp}, {"CONS", kConsumerIp}};
        for (const char* node : {"PROV", "CONS"}) {
            // The arguments are kind, pack unit, class and address. The checks compare and store
            // these numbers: the passing sheet expects pack 2 from DW and class 4 from BCD32.
            add(node, "W", device(2, 1, 1, 100));
            add(node, "DW", device(6, 2, 2, 200));
            add(node, "BCD32", device(9, 2, 4, 210));
            add(node, "X", device(1, 0, 0, 300));
            add(node, "F", device(10, 2, 6, 400));
            add(node, "STR", device(12, 1, 5, 500));
            add(node, "ACT", device(2, 1, 1, 0xF001, true));
            add(node, "SYMW", device(2, 1, 1, 600));
            add(node, "SYMX", device(1, 0, 0, 700));
            add(node, "SYMD", device(11, 1, 7, 800));
        }
        // These are the addresses of SYMW, SYMX and SYMD above. A device added later with one of
        // these addresses would count as a symbol device too.
        symbolAddresses = {600, 700, 800};
    }
    void add(const std::string& node, const std::string& text, ParsedDevice d) {
        d.nodeAddress = nodes.at(node);
        devices[{node, text}] = d;
    }
    // The order decides the code: an unknown node gives 9451 whatever the text is, then a forced
    // error from the table applies, and only then does a missing text give 9454. On failure the
    // output is left untouched.
    int parseDevice(const char* node, const char* text, WORD count, WORD actionKind,
                    WORD actionCount, ParsedDevice& out) override {
        if (nodes.count(node) == 0) return 9451;
        if (errors.count(text) != 0) return errors.at(text);
        auto found = devices.find({node, text});
        if (found == devices.end()) return 9454;
        out = found->second;
        // A requested count of 0 becomes 1, so a successful lookup of a plain device never reports
        // an empty range.
        out.count = count != 0 ? count : 1;
        // An action has no data kind of its own, so a caller that passes a kind gets it back with
        // its own count. ACT asked for with kind 12 and count 5 returns 12 and 5; with kind 0 it
        // keeps kind 2 and the count set above.
        if (out.action && actionKind != 0) {
            out.appKind = actionKind;
            out.count = actionCount;
        }
        return 0;
    }
    // Writes the address only on success, and uses the same code for an unknown node as
    // parseDevice().
    int nodeAddress(const char* node, DWORD* ip) override {
        auto found = nodes.find(node);
        if (found == nodes.end()) return 9451;
        *ip = found->second;
        return 0;
    }
    // Decides by the address alone; the node and the device code play no part.
    bool isSymbolDevice(DWORD, tolapi::DEVADRSTR d) override {
        return symbolAddresses.count(d.address) != 0;
    }

    std::map<std::string, DWORD> nodes;
    std::map<std::pair<std::string, std::string>, ParsedDevice> devices;
    // Texts that fail on any known node. OUTSIDE exists to give a code other than the 9454 that an
    // unlisted text gets.
    std::map<std::string, int> errors = {{"OUTSIDE", 9457}, {"BROKEN", 9454}};
    std::set<WORD> symbolAddresses;
};

// A valid sheet of PROV: one word item W*4 with one consumer CONS!W.
void fillValidSheet(CPvdSheet& sheet, const char* name) {
    // ProvidAppKind is not set here. The passing test expects 2 after the check, which is the kind
    // of device W.
    sheet.SheetName = name;
    sheet.PorivdNodeName = "PROV";
    CProvidResourceDB item;
    item.ProvidDev = "W";
    item.ProcidAppCount = 4;
    CConsumerDB consumer;
    consumer.ConsumerNodeName = "CONS";
    consumer.ConsumerDev = "W";
    // Adding an item returns the stored item, so its consumer can be attached in the same
    // statement.
    sheet.AddProvidResourceData(&item)->AddConsumerData(&consumer);
}

// Builds the expected text from the same string table and formatter that the message boxes use, so
// a case names only the id and its arguments.
std::string message(platform::UINT id, const std::vector<platform::TextArg>& args = {}) {
    return tolapi::formatBoxText(planbaseStrings(), id, args);
}

// The text for a device that failed to resolve: node, device text and the wording of the lookup
// code.
std::string deviceError(const char* node, const char* text, int code) {
    return message(kMsgSheetDeviceError, {node, text, tolapi::LoadErrorMessage(code)});
}

struct CheckCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*edit)(CPvdSheet&);
    std::string expected;  // the message after "'S' Error:"
    int page;              // -1: left alone
};

// Both helpers follow the first pointers without a test, so the sheet must have been through
// fillValidSheet() first.
CProvidResourceData& item0(CPvdSheet& s) { return *s.firstItem; }
CConsumerData& consumer0(CPvdSheet& s) { return *s.firstItem->firstConsumer; }

// Each case spoils one aspect of the valid sheet, so exactly one message is due. A bad trigger
// device names page 0, the provider's finish, result and error devices name page 1, and a
// consumer's finish device names page 2. Failures of the provider node, an item or a consumer's
// data device name no page.
std::vector<CheckCase> checkCases() {
    return {
        {"UnknownProvider", [](CPvdSheet& s) { s.PorivdNodeName = "GHOST"; },
         message(9303, {"GHOST"}), -1},
        {"TriggerDeviceBroken",
         [](CPvdSheet& s) {
             s.SecondTrigger = 103;
             s.T2Dev = "BROKEN";
         },
         deviceError("PROV", "BROKEN", 9454), 0},
        {"FinishDeviceBroken", [](CPvdSheet& s) { s.FinishDev = "BROKEN"; },
         deviceError("PROV", "BROKEN", 9454), 1},
        {"FinishDeviceFloat", [](CPvdSheet& s) { s.FinishDev = "F"; },
         message(9312, {"PROV", "F"}), 1},
        {"FinishDeviceAction", [](CPvdSheet& s) { s.FinishDev = "ACT"; },
         message(9312, {"PROV", "ACT"}), 1},
        {"ResultDeviceWord", [](CPvdSheet& s) { s.ResultDev = "W"; },
         message(9309, {"PROV", "W"}), 1},
        {"ErrCodeDeviceBit", [](CPvdSheet& s) { s.ErrCodeDev = "X"; },
         message(9310, {"PROV", "X"}), 1},
        {"ErrCodeDeviceString", [](CPvdSheet& s) { s.ErrCodeDev = "STR"; },
         message(9310, {"PROV", "STR"}), 1},
        {"ErrIPAdrDevice16Bit", [](CPvdSheet& s) { s.ErrIPAdrDev = "W"; },
         message(9311, {"PROV", "W"}), 1},
        {"ItemDeviceUnknown", [](CPvdSheet& s) { item0(s).ProvidDev = "NOSUCH"; },
         message(9304, {"PROV", "NOSUCH"}), -1},
        {"ItemDeviceOutOfRange", [](CPvdSheet& s) { item0(s).ProvidDev = "OUTSIDE"; },
         deviceError("PROV", "OUTSIDE", 9457), -1},
        {"ConsumerKindMismatch", [](CPvdSheet& s) { consumer0(s).ConsumerDev = "DW"; },
         message(9302, {"CONS", "DW"}), -1},
        {"ConsumerDeviceBroken", [](CPvdSheet& s) { consumer0(s).ConsumerDev = "BROKEN"; },
         deviceError("CONS", "BROKEN", 9454), -1},
        {"ConsumerFinishDeviceBroken", [](CPvdSheet& s) { consumer0(s).ConsumerFinDev = "BROKEN"; },
         deviceError("CONS", "BROKEN", 9454), 2},
        {"WordItemOf256", [](CPvdSheet& s) { item0(s).ProcidAppCount = 256; }, message(9306), -1},
        {"WordItemOf0", [](CPvdSheet& s) { item0(s).ProcidAppCount = 0; }, message(9306), -1},
        {"BitItemOf17",
         [](CPvdSheet& s) {
             // Both sides become bit devices. With the consumer left on W the kinds would differ
             // as well, and the count would not be the only fault.
             item0(s).ProvidDev = "X";
             item0(s).ProcidAppCount = 17;
             consumer0(s).ConsumerDev = "X";
         },
         message(9308), -1},
        {"ProviderSymbolAboveReadLimit",
         [](CPvdSheet& s) {
             // The consumer stays on W, whose kind 2 differs from the kind 11 of SYMD. The read
             // limit must still be the one failure reported. 64 is the first count above it.
             item0(s).ProvidDev = "SYMD";
             item0(s).ProcidAppCount = 64;  // double in 16-bit units: 63 per read
         },
         message(9313, {63}), -1},
        {"ConsumerSymbolAboveWriteLimit",
         [](CPvdSheet& s) {
             // One above the limit of 40. The provider device W is at address 100 and so is no
             // symbol, which leaves the consumer side as the only source of a limit.
             item0(s).ProcidAppCount = 41;  // words: 40 per write
             consumer0(s).ConsumerDev = "SYMW";
         },
         message(9313, {40}), -1},
        {"ConsumerBitSymbolTakesOne",
         [](CPvdSheet& s) {
             // Two is the smallest count above the single bit such a consumer takes; X and SYMX
             // share kind 1, so the kinds agree.
             item0(s).ProvidDev = "X";
             item0(s).ProcidAppCount = 2;
             consumer0(s).ConsumerDev = "SYMX";
         },
         message(9314), -1},
        {"ConstantThatDoesNotConvert",
         [](CPvdSheet& s) {
             // A constant item: bit 0x100 is combined with the data kind, here 2 as for a word,
             // and the values come from ConstData. The count of 2 matches the two values, so only
             // the text zz is wrong.
             item0(s).ProvidAppKind = 0x100 | 2;
             item0(s).ConstData = "1,zz";
             item0(s).ProcidAppCount = 2;
         },
         tolapi::loadBoxString(planbaseStrings(), 9461), -1},
    };
}

class SheetCheckTest : public ProjectFileTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(SheetCheckTest, ShowsTheMessageAndNamesThePage) {
    FakeLookups lookups;
    CPvdSheet sheet;
    fillValidSheet(sheet, "S");
    GetParam().edit(sheet);
    // Starts at -1 so that a check which names no page leaves a value that can be recognised.
    int page = -1;
    EXPECT_FALSE(sheet.CheckedProperly(lookups, 3, &page));
    EXPECT_EQ(sheet.Validity, 0);
    EXPECT_EQ(page, GetParam().page);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "'S' Error:" + GetParam().expected);
    EXPECT_NE(boxes()[0].flags & platform::MB_ICONEXCLAMATION, 0u);
    // Guards the text comparison: if a message came out empty, both sides could agree and the case
    // would prove nothing.
    EXPECT_FALSE(GetParam().expected.empty());
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Messages, SheetCheckTest, testing::ValuesIn(checkCases()),
                         [](const auto& suite) { return std::string(suite.param.name); });

class SheetChecksTest : public ProjectFileTest {};

TEST_F(SheetChecksTest, MessagesHaveTheirEnglishAndJapaneseTexts) {
    const platform::UINT ids[] = {9301, 9302, 9303, 9304, 9306, 9308, 9309,
                                  9310, 9311, 9312, 9313, 9314};
    for (platform::UINT id : ids) {
        const char* english = planbaseStrings().find(id, platform::Language::English);
        const char* japanese = planbaseStrings().find(id, platform::Language::Japanese);
        ASSERT_NE(english, nullptr) << id;
        ASSERT_NE(japanese, nullptr) << id;
        // Equal texts would mean that one language was filled in with the other's wording.
        EXPECT_STRNE(english, japanese) << id;
    }
    // The two spaces after the placeholder belong to the text.
    EXPECT_STREQ(planbaseStrings().find(9303, platform::Language::English),
                 "Node:%s  is not registered.");
    EXPECT_STREQ(planbaseStrings().find(9313, platform::Language::Japanese),
                 "プロバイダの数を1から%dの範囲で設定してください");
}

TEST_F(SheetChecksTest, PassingSheetStoresCodesAndNumbers) {
    FakeLookups lookups;
    CPvdSheet sheet;
    fillValidSheet(sheet, "S");
    // Every optional device field gets a device its check accepts: a word for the trigger, a
    // double word for finish, a bit for the result, a word for the error code and a 32-bit device
    // for the address.
    sheet.SecondTrigger = 100;
    sheet.T2Dev = "W";
    sheet.FinishDev = "DW";
    sheet.ResultDev = "X";
    sheet.ErrCodeDev = "W";
    sheet.ErrIPAdrDev = "BCD32";
    // An action is accepted as a consumer's finish device, while the same device as the sheet's
    // own FinishDev is refused with 9312.
    consumer0(sheet).ConsumerFinDev = "ACT";
    CProvidResourceDB constant;
    // A constant string: kind 12 is the kind of device STR, so the consumer added below matches
    // it.
    constant.ProvidAppKind = 0x100 | 12;
    constant.ConstData = "ABC";
    constant.ProcidAppCount = 3;
    CConsumerDB stringConsumer;
    stringConsumer.ConsumerNodeName = "CONS";
    stringConsumer.ConsumerDev = "STR";
    sheet.AddProvidResourceData(&constant)->AddConsumerData(&stringConsumer);

    int page = -1;
    ASSERT_TRUE(sheet.CheckedProperly(lookups, 7, &page)) << boxes().at(0).text;
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(page, -1);
    EXPECT_EQ(sheet.Validity, 1);
    EXPECT_EQ(sheet.SyncScheduleID, 7);
    EXPECT_EQ(static_cast<DWORD>(sheet.ProvidIPAdr), kProviderIp);
    EXPECT_EQ(static_cast<DWORD>(sheet.T2DevDevCode), tolapi::devAddressAsDword({0x10, 100}));
    // Pack 2 comes from DW, and the 4 on the next line is the class of BCD32.
    EXPECT_EQ(sheet.FinishDataPack, 2);
    EXPECT_EQ(sheet.ErrIPAdrDataKind, 4);
    const CProvidResourceData& word = item0(sheet);
    // Items are numbered from 0 by their position in the sheet; the constant added second gets 1.
    // Both the sheet and its item carry the id 7 passed to the check.
    EXPECT_EQ(word.ProvidRecordNo, 0);
    EXPECT_EQ(word.SyncScheduleID, 7);
    EXPECT_EQ(word.ProvidAppKind, 2);
    EXPECT_EQ(word.ProvidCount, 4);
    const CConsumerData& consumer = consumer0(sheet);
    EXPECT_EQ(static_cast<DWORD>(consumer.ConsumerIPAdr), kConsumerIp);
    EXPECT_EQ(static_cast<DWORD>(consumer.ConsumerFinDevCode),
              tolapi::devAddressAsDword({tolapi::kActionDevCode, 0xF001}));
    const CProvidResourceData* text = word.next;
    EXPECT_EQ(text->ProvidRecordNo, 1);
    // A constant names no device to resolve, yet it ends up with the same pack 1 and class 5 as
    // the device STR.
    EXPECT_EQ(text->ProvidDataPack, 1);
    EXPECT_EQ(text->ProvidDataKind, 5);
    EXPECT_EQ(text->ProvidCount, 2);  // three bytes in two words
}

TEST_F(SheetChecksTest, EverySheetIsCheckedAfterAFailure) {
    FakeLookups lookups;
    CSyncScheduleTbl table;
    fillValidSheet(*table.NewPvdSheet(), "BAD");
    fillValidSheet(*table.NewPvdSheet(), "GOOD1");
    fillValidSheet(*table.NewPvdSheet(), "GOOD2");
    // The failing sheet is the first one, so the results of the other two show that the check went
    // on.
    table.sheets.front().PorivdNodeName = "GHOST";
    // The same wrong id everywhere, so the ids 1, 2 and 3 expected below can only come from the
    // check, which numbers sheets by position.
    for (CPvdSheet& sheet : table.sheets) sheet.SyncScheduleID = 40;
    int page = -1;
    EXPECT_FALSE(table.CheckedProperly(lookups, &page));
    ASSERT_EQ(boxes().size(), 1u);
    // A search limited to position 0 tests that the text starts with this prefix.
    EXPECT_EQ(boxes()[0].text.rfind("'BAD' Error:", 0), 0u);
    std::vector<std::pair<LONG, BOOL>> result;
    for (const CPvdSheet& sheet : table.sheets)
        result.emplace_back(sheet.SyncScheduleID, sheet.Validity);
    EXPECT_EQ(result, (std::vector<std::pair<LONG, BOOL>>{{1, 0}, {2, 1}, {3, 1}}));
    ASSERT_TRUE(table.SaveDB(path().c_str()));
    // Saving succeeds with an invalid sheet in the table; CheckDB then answers 0 because BAD was
    // stored with Validity 0.
    EXPECT_EQ(table.CheckDB(path().c_str()), 0);
}

TEST_F(SheetChecksTest, EveryConsumerIsCheckedAndTheFirstFailureReported) {
    FakeLookups lookups;
    CPvdSheet sheet;
    fillValidSheet(sheet, "S");
    CConsumerDB second;
    second.ConsumerNodeName = "CONS";
    second.ConsumerDev = "DW";  // kind mismatch
    CConsumerDB third;
    third.ConsumerNodeName = "CONS";
    third.ConsumerDev = "W";
    // The list is now BROKEN, DW, W once the first consumer is changed below: two different
    // failures followed by a good one. Only the first may open a box.
    item0(sheet).AddConsumerData(&second);
    item0(sheet).AddConsumerData(&third);
    consumer0(sheet).ConsumerDev = "BROKEN";
    // The page pointer may be null when the caller has no use for the page.
    EXPECT_FALSE(sheet.CheckedProperly(lookups, 1, nullptr));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "'S' Error:" + deviceError("CONS", "BROKEN", 9454));
    // The consumer after the failures was still resolved.
    EXPECT_EQ(static_cast<DWORD>(consumer0(sheet).next->next->ConsumerIPAdr), kConsumerIp);
}

}  // namespace
