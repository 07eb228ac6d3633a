// Device command lines against the test server's tables, for every shipped controller type:
// names, "!", symbols, actions and addresses, kind and other suffixes, station types, bad texts
// with their codes; then offsets, ranges and texts built back.
#include "wyr_ctrl_test_support.h"

#include "tolapi/cmd_line.h"
#include "tolapi/wyr_ctrl.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <string>

using namespace tolapi;
using namespace wyr_test;

namespace {

// One command line and what must become of it. A refused text needs just the first three values;
// the defaults of the rest are then not compared.
struct LineCase {
    const char* text;
    // 0 leaves the kind to the text or the symbol. Another value wins over a suffix: "LINE1!D100
    // .WORD" with 7 gives kind 7.
    WORD kindArgument;
    int code;
    // Expected when code is 0.
    WORD kind = 0;
    // The device's code with the bit number added in its low bits: D is 0x1000, so bit 3 of D100
    // gives 0x1003, and DL is 0x1680, so its bit 31 gives 0x169F.
    WORD devCode = 0;
    WORD address = 0;
    // The low byte goes with the unit that count is in: 0 for bits, 1 for 16-bit words, 2 for
    // 32-bit words. A double word is therefore 0x0201 on D but 0x0202 on DL.
    KindPack pack = 0;
    // Not the number of values asked for: one .DOUBLE on D takes 4 words, and 5 characters take 3
    // words on D but 2 on DL, rounded up to whole words.
    WORD count = 0;  // in pack units
};

// Stands in the namespace of LineCase so that gtest finds it by argument-dependent lookup and
// names a failing case by its text instead of its bytes.
std::ostream& operator<<(std::ostream& out, const LineCase& c) {
    return out << "\"" << c.text << "\" kind " << c.kindArgument;
}

// Runs the test server and one control connected to it; the command lines under test resolve names
// through that control's pitcher.
class CmdLineFixture : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        ASSERT_EQ(m_server.start(), 0);
        // Made here and not as a plain member, so that the server is already running when Init is
        // called.
        m_wyrCtrl = std::make_unique<CWyrCtrl>();
        ASSERT_EQ(m_wyrCtrl->Init(0, 0x20000), 0);
    }
    void TearDown() override {
        // The control goes first, while the server object is still there and before the base class
        // clears up.
        m_wyrCtrl.reset();
        SystemHomeTest::TearDown();
    }
    // The pointer is borrowed from m_wyrCtrl. The tests keep their CCmdLine objects as locals,
    // which are gone before TearDown resets the control.
    CPitcCncSvr* pitcher() const { return m_wyrCtrl->GetPitcher(); }
    TestServer m_server;
    std::unique_ptr<CWyrCtrl> m_wyrCtrl;
};

class CmdLineTableTest : public CmdLineFixture, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CmdLineTableTest, SplitsResolvesAndMakesTheRecord) {
    const LineCase& c = GetParam();
    CCmdLine line(pitcher());
    // Split, lookup and make in one call. The null node means that the text must name it in front
    // of "!".
    EXPECT_EQ(line.CmdLineToDevSpecification(nullptr, c.text, c.kindArgument, 0, 0), c.code);
    if (c.code != 0) {
        EXPECT_EQ(line.GetDevSpecification(), nullptr);
        // Counts and ranges fail in the make; anything else in the split, which leaves nothing.
        if (c.code != 9457 && c.code != 9459) {
            // 9455 is also what a fresh CCmdLine gives, so a failed split must leave the object as
            // if nothing had been split. "LINE1!D9999 .*2" does not come here: it splits well and
            // fails with 9457 in the make.
            EXPECT_EQ(line.MakeDevSpecification(0, 1), 9455) << "a failed split leaves nothing";
        }
        return;
    }
    const CDevSpecification* spec = line.GetDevSpecification();
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(line.GetAppKind(), c.kind);
    EXPECT_EQ(spec->device.devCode, c.devCode);
    EXPECT_EQ(spec->device.address, c.address);
    EXPECT_EQ(spec->kindPack(), c.pack);
    EXPECT_EQ(spec->count, c.count);
}

// The station stands above the low 10 bits of the address: station 3, LS0100 is 3 · 1024 + 100 =
// 3172. The range therefore ends at LS1023, since one address more would already be station 4.
constexpr WORD kStation3 = 3 << 10;

// Similar texts stand side by side to show which rule decides. "LINE1!TEMP" takes the symbol's
// kind 3 and one word, while ".DWORD" overrides it with kind 7 and two words. ".X" without a
// number is 9463, but ".X16" is 9454 because a 16-bit word ends at bit 15. A device past its last
// address is 9457, a count that is 0 or too large 9459.
INSTANTIATE_TEST_SUITE_P(
    ShippedTypes, CmdLineTableTest,
    ::testing::Values(
        // UC16 (type 16): names, "!", kind suffixes after a blank, counts, bits
        LineCase{"LINE1!D100", 0, 0, 2, 0x1000, 100, 0x0101, 1},
        LineCase{"  line1 ! D100", 0, 0, 2, 0x1000, 100, 0x0101, 1},
        LineCase{"192.168.0.5!D100", 0, 0, 2, 0x1000, 100, 0x0101, 1},
        LineCase{"LINE1!D100 .WORD", 0, 0, 3, 0x1000, 100, 0x0101, 1},
        LineCase{"LINE1!D100 .word .*10 .L5000", 0, 0, 3, 0x1000, 100, 0x0101, 10},
        LineCase{"LINE1!D100 .WORD", 7, 0, 7, 0x1000, 100, 0x0201, 2},
        LineCase{"LINE1!D100 .BCD", 0, 0, 5, 0x1000, 100, 0x0301, 1},
        LineCase{"LINE1!D100 .DOUBLE", 0, 0, 11, 0x1000, 100, 0x0701, 4},
        LineCase{"LINE1!D100 .STRING .*5", 0, 0, 12, 0x1000, 100, 0x0501, 3},
        LineCase{"LINE1!D100 .X3", 0, 0, 1, 0x1003, 100, 0x0100, 1},
        LineCase{"LINE1!M10 .BIT", 0, 0, 1, 0x0600, 10, 0x0000, 1},
        LineCase{"LINE1!DL10 .DWORD", 0, 0, 7, 0x1680, 10, 0x0202, 1},
        LineCase{"LINE1!DL10 .X31", 0, 0, 1, 0x169F, 10, 0x0200, 1},
        LineCase{"LINE1!DL10 .STRING .*5", 0, 0, 12, 0x1680, 10, 0x0502, 2},
        // UC16 symbols: the symbol's kind unless one is given, global symbols, QMR symbols
        LineCase{"LINE1!TEMP", 0, 0, 3, 0x1000, 100, 0x0101, 1},
        LineCase{"LINE1!TEMP .DWORD", 0, 0, 7, 0x1000, 100, 0x0201, 2},
        LineCase{"LINE1!GTEMP", 0, 0, 2, 0x1000, 200, 0x0101, 1},
        // the "~QMR#" area is one of 32-bit words: a symbol's 16-bit kind is refused
        LineCase{"LINE1!Q5", 0, 9456},
        LineCase{"LINE1!Q5 .DWORD", 0, 0, 7, 0x4080, 10004, 0x0202, 1},
        LineCase{"LINE1!QBIT", 0, 0, 1, 0x4083, 10005, 0x0200, 1},
        LineCase{"LINE1!TOTAL", 0, 0, 6, 0x1680, 10, 0x0202, 1},
        LineCase{"LINE1!TOTAL .WORD", 0, 9456}, LineCase{"LINE1!BROKEN", 0, 9460},
        // bad texts
        LineCase{"", 0, 9450}, LineCase{"NOPE!D100", 0, 9451}, LineCase{"!D100", 0, 9451},
        LineCase{"LINE1 D100", 0, 9453}, LineCase{"LINE1!", 0, 9454},
        LineCase{"LINE1!D100.WORD", 0, 9454}, LineCase{"LINE1!D100 .FOO", 0, 9452},
        LineCase{"LINE1!D100 .*", 0, 9458}, LineCase{"LINE1!D100 .L", 0, 9462},
        LineCase{"LINE1!D100 .X", 0, 9463}, LineCase{"LINE1!D100 .X16", 0, 9454},
        LineCase{"LINE1!M10", 0, 9454}, LineCase{"LINE1!DL10", 0, 9456},
        LineCase{"LINE1!D100 .+DWORD .*600", 0, 9459}, LineCase{"LINE1!D100 .*0", 0, 9459},
        LineCase{"LINE1!D9999 .*2", 0, 9457}, LineCase{"LINE1!REPORT", 0, 9454},
        // SL4 (machine mode): station numbers in the address, cut off for the range
        LineCase{"STATION!03/LS0100", 0, 0, 2, 0x1200, kStation3 | 100, 0x0101, 1},
        LineCase{"STATION!SPEED", 0, 0, 3, 0x1200, kStation3 | 100, 0x0101, 1},
        LineCase{"STATION!03/LS1023 .*2", 0, 9457}, LineCase{"STATION!LS0100", 0, 9454},
        // PC (type 255): its word area, bit devices and actions as devices
        LineCase{"PCNODE!LS65535", 0, 0, 2, 0x1200, 65535, 0x0101, 1},
        LineCase{"PCNODE!LB10 .BIT", 0, 0, 1, 0x2000, 10, 0x0000, 1},
        LineCase{"PCNODE!REPORT", 0, 0, 2, 0x4000, 0xF003, 0x0101, 1},
        LineCase{"PCNODE!REPORT .X1", 0, 9463},
        // RP77 (type 77): digits alone, and bits of its words
        LineCase{"RELAY!0000", 0, 0, 2, 0x2200, 0, 0x0101, 1},
        LineCase{"RELAY!12.4 .BIT", 0, 0, 1, 0x2204, 12, 0x0100, 1},
        LineCase{"RELAY!R999 .BIT", 0, 0, 1, 0x2400, 999, 0x0000, 1},
        LineCase{"RELAY!LS0000", 0, 9454},
        // RG160 (type 160): a 32-bit area and a 16-bit one
        LineCase{"REGISTER!0000", 0, 9456},
        LineCase{"REGISTER!0000 .DWORD", 0, 0, 7, 0x2680, 0, 0x0202, 1},
        LineCase{"REGISTER!T255", 0, 0, 2, 0x2800, 255, 0x0101, 1}));

TEST_F(CmdLineFixture, NodeMayBeGivenApartFromTheText) {
    CCmdLine line(pitcher());
    // The same object is split again several times below; each split replaces the node, device and
    // times of the one before.
    ASSERT_EQ(line.SplitCmdLine("line1", "D100 .WORD", 0, 0), 0);
    std::string text;
    ASSERT_EQ(line.MakeCmdLine(text), 0);
    // A node given apart comes back as it was written, and the kind suffix is not part of the text
    // built back. The node split out of "line1!TEMP" below comes back as "LINE1".
    EXPECT_EQ(text, "line1!D100");
    ASSERT_EQ(line.SplitCmdLine(nullptr, "line1!TEMP .2000", 0, 0), 0);
    EXPECT_EQ(line.GetSamplingTime(), 2000u) << "a sampling suffix wins over the symbol's";
    ASSERT_EQ(line.MakeCmdLine(text), 0);
    EXPECT_EQ(text, "LINE1!TEMP");
    // The text built back keeps the symbol's name; the device behind it is asked for separately.
    EXPECT_EQ(line.GetResolvedDeviceText(), "D100");
    ASSERT_EQ(line.SplitCmdLine(nullptr, "LINE1!TEMP", 0, 0), 0);
    EXPECT_EQ(line.GetSamplingTime(), 500u) << "the symbol's sampling time";

    // Nothing has been split yet, so both calls must refuse with 9455 and not hand out an empty
    // name.
    CCmdLine fresh(pitcher());
    EXPECT_EQ(fresh.MakeCmdLine(text), 9455);
    EXPECT_EQ(fresh.GetNodeName(text), 9455);
}

TEST_F(CmdLineFixture, ResolverNamesDevicesThatAreNeitherSymbolsNorAddresses) {
    // The resolver returns the device's address and sets its kind by reference; 0 means that it
    // does not know the name.
    CCmdLine line(pitcher(), [](const char* name, WORD& kind) -> DWORD {
        if (std::string(name) != "PUMP") return 0;
        kind = 6;
        return 0xF010;
    });
    ASSERT_EQ(line.CmdLineToDevSpecification("PCNODE", "PUMP", 0, 0, 1), 0);
    EXPECT_EQ(line.GetAppKind(), 6);
    EXPECT_EQ(line.GetDevSpecification()->device.address, 0xF010);
    // Without a resolver this name is found as an action at 0xF003, as in the table above. Here
    // the resolver returns 0 for it, and the text is refused.
    EXPECT_EQ(line.CmdLineToDevSpecification("PCNODE", "REPORT", 0, 0, 1), 9454)
        << "with a resolver, actions are not looked up";
}

TEST_F(CmdLineFixture, OffsetsAdvanceWithinTheDevicesRangeOnly) {
    // Offset and count are in units of the line's kind, such as bits, characters or double words,
    // while the last field is the record's count in pack units.
    struct Case {
        const char* text;
        int offset;
        WORD count;
        int code;
        WORD devCode;
        WORD address;
        WORD units;
    };
    // Bit 3 of D10 plus 17 is bit 20, which is bit 4 of D11. Double word 4 from D9990 starts at
    // D9998 and just fits; number 5 would start at 10000. Characters 1 and 2 of a text at D100 lie
    // in two words, so 2 units are read from D100. Q5 stands for address 10004, and 10004 + 19995
    // = 29999 is the last one.
    const Case cases[] = {
        // bits of a word device carry into the next word
        {"LINE1!D10 .X3", 17, 1, 0, 0x1004, 11, 1},
        {"LINE1!D10 .X3", -1, 1, 9457, 0, 0, 0},
        {"LINE1!D9999 .X0", 15, 1, 0, 0x100F, 9999, 1},
        {"LINE1!D9999 .X0", 16, 1, 9457, 0, 0, 0},
        {"LINE1!DL4999 .X0", 31, 1, 0, 0x169F, 4999, 1},
        {"LINE1!DL4999 .X0", 31, 2, 9457, 0, 0, 0},
        // words up to the last address, from the device only
        {"LINE1!D9990", 9, 1, 0, 0x1000, 9999, 1},
        {"LINE1!D9990", 9, 2, 9457, 0, 0, 0},
        {"LINE1!D9990 .DWORD", 4, 1, 0, 0x1000, 9998, 2},
        {"LINE1!D9990 .DWORD", 5, 1, 9457, 0, 0, 0},
        // texts: an odd character offset starts in the word that holds it
        {"LINE1!D100 .STRING", 1, 2, 0, 0x1000, 100, 2},
        {"LINE1!D100 .STRING", 3, 1, 0, 0x1000, 101, 1},
        {"LINE1!DL10 .STRING", 3, 2, 0, 0x1680, 10, 2},
        // an area whose first address is not 0 counts from its first address
        {"LINE1!Q5 .DWORD", 19995, 1, 0, 0x4080, 29999, 1},
        {"LINE1!Q5 .DWORD", 19996, 1, 9457, 0, 0, 0},
        {"LINE1!Q5 .REAL", 9997, 1, 0, 0x4080, 29998, 2},
        {"LINE1!Q5 .REAL", 9998, 1, 9457, 0, 0, 0},
        // the count is judged before the offset; a count of 0 is never made up by the offset
        {"LINE1!D10 .*0", -1, 0, 9459, 0, 0, 0},
        {"LINE1!D10 .*0", 0, 0, 9459, 0, 0, 0},
        {"LINE1!D10", -1, 1100, 9459, 0, 0, 0},
        {"LINE1!D10 .STRING .*0", 1, 0, 9459, 0, 0, 0},
        {"LINE1!D10 .STRING", -1, 1, 9457, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CCmdLine line(pitcher());
        // Each text must split without error, so the code compared next comes from the offset and
        // count alone.
        ASSERT_EQ(line.SplitCmdLine(nullptr, c.text, 0, 0), 0) << c.text;
        EXPECT_EQ(line.MakeDevSpecification(c.offset, c.count), c.code)
            << c.text << " " << c.offset;
        // A refused case has no record to compare; the zeros in its row are fillers.
        if (c.code != 0) continue;
        const CDevSpecification* spec = line.GetDevSpecification();
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->device.devCode, c.devCode) << c.text << " " << c.offset;
        EXPECT_EQ(spec->device.address, c.address) << c.text << " " << c.offset;
        EXPECT_EQ(spec->count, c.units) << c.text << " " << c.offset;
    }
}

TEST_F(CmdLineFixture, BitRangeOfAWordAreaIsScaledFromItsFirstAddress) {
    CCmdLine line(pitcher());
    ASSERT_EQ(line.SplitCmdLine(nullptr, "LINE1!QBIT", 0, 0), 0);
    // Bits from bit 3 of address 10005 to bit 31 of address 29999, both included: 959999 - 320163
    // + 1 = 639837. Counting from address 0 or with 16 bits per word would give another figure.
    const DWORD left = (29999u * 32 + 31) - (10005u * 32 + 3) + 1;
    EXPECT_EQ(line.GetUnitsLeft(), left);
    // The last offset within the range must land exactly on the area's last bit, code 0x4080 + 31
    // = 0x409F; one further is refused.
    EXPECT_EQ(line.MakeDevSpecification(static_cast<int>(left) - 1, 1), 0);
    EXPECT_EQ(line.GetDevSpecification()->device.address, 29999);
    EXPECT_EQ(line.GetDevSpecification()->device.devCode, 0x409F);
    EXPECT_EQ(line.MakeDevSpecification(static_cast<int>(left), 1), 9457);
}

// The "~QMR#" internal area on every shipped controller type: 32-bit words, so word kinds are
// refused, double words, floats and texts packed as on any 32-bit device, and its bits 0 to 31.
TEST_F(CmdLineFixture, QmrAreaIsOneOf32BitWordsOnEveryType) {
    struct KindCase {
        const char* device;
        // 0 where the bit number in the text makes it a bit access; the other rows pass the kind
        // as an argument.
        WORD kind;
        int code;
        KindPack pack;
        // Three doubles take 6 words of 32 bits, while three characters fit into one.
        WORD units;  // for 3 devices (texts: 3 characters)
        // Three bits still take 2 bytes, as bits are packed into whole 16-bit words.
        DWORD bytes;
        WORD devCode;
    };
    const KindCase kinds[] = {
        {"~QMR#5", 1, 9454, 0, 0, 0, 0},  // bits only with a bit number
        {"~QMR#5", 2, 9456, 0, 0, 0, 0},
        {"~QMR#5", 3, 9456, 0, 0, 0, 0},
        {"~QMR#5", 4, 9456, 0, 0, 0, 0},
        {"~QMR#5", 5, 9456, 0, 0, 0, 0},
        {"~QMR#5", 6, 0, 0x0202, 3, 12, 0x4080},
        {"~QMR#5", 7, 0, 0x0202, 3, 12, 0x4080},
        {"~QMR#5", 8, 0, 0x0202, 3, 12, 0x4080},
        {"~QMR#5", 9, 0, 0x0402, 3, 12, 0x4080},
        {"~QMR#5", 10, 0, 0x0602, 3, 12, 0x4080},
        {"~QMR#5", 11, 0, 0x0702, 6, 24, 0x4080},
        {"~QMR#5", 12, 0, 0x0502, 1, 4, 0x4080},
        {"~QMR#5.X20", 0, 0, 0x0200, 3, 2, 0x4094},
        {"~QMR#5 .X31", 0, 0, 0x0200, 3, 2, 0x409F},
        {"~QMR#5 .X32", 0, 9454, 0, 0, 0, 0},
        {"~QMR#5.X32", 0, 9454, 0, 0, 0, 0},
    };
    // Each kind is tried on each node of the test tables, so that the area cannot behave
    // differently on one controller type.
    for (const TestNode& node : kNodes) {
        for (const KindCase& c : kinds) {
            const std::string text = std::string(node.name) + "!" + c.device;
            SCOPED_TRACE(text + " kind " + std::to_string(c.kind));
            CCmdLine line(pitcher());
            // The refusals are already expected from the split, before any offset or count is
            // known.
            ASSERT_EQ(line.SplitCmdLine(nullptr, text.c_str(), c.kind, 0), c.code);
            if (c.code != 0) continue;
            ASSERT_EQ(line.MakeDevSpecification(0, 3), 0);
            const CDevSpecification* spec = line.GetDevSpecification();
            EXPECT_EQ(spec->device.devCode, c.devCode);
            // The number in the text is not the address: "~QMR#5" is 10004 on each node.
            EXPECT_EQ(spec->device.address, 10004);
            EXPECT_EQ(spec->kindPack(), c.pack);
            EXPECT_EQ(spec->count, c.units);
            EXPECT_EQ(wd_GetDataPackSize(spec->packUnit, spec->count), c.bytes);
            // The line's own size calculation must agree with the size taken from the record, or a
            // caller's buffer would not match the data.
            EXPECT_EQ(line.GetAppKindDeviceByteSize(3), c.bytes);
        }
    }
}

// A symbol's device text may carry its bit as ".X" and a number: it names that bit, as the same
// text with a ".X" suffix does.
TEST_F(CmdLineFixture, SymbolWithABitFormNamesThatBit) {
    // Symbols are added under a node's address; this is the node that the texts below call LINE1.
    const DWORD line1 = kNodes[0].ip;
    // The last argument is the symbol's own kind, 3 or 6 in three of them, and the bit in the
    // device text must win over it. The ".x" may be in small letters.
    const CSymbol added[] = {
        makeSymbol(line1, "WBIT", "D10.X3", 3),
        makeSymbol(line1, "LBIT", "DL10.x31", 6),
        makeSymbol(line1, "QBIT20", "~QMR#5.X20", 1),
        makeSymbol(line1, "WBIT16", "D10.X16", 3),
    };
    // All four are accepted here, even the one with bit 16 of a 16-bit word; that one is refused
    // with 9454 when a command line uses it.
    for (const CSymbol& symbol : added) ASSERT_EQ(m_wyrCtrl->AddSymbol(&symbol), 0) << symbol.Name;
    struct Case {
        const char* symbol;
        const char* same;  // the same device written with a suffix; null: refused with `code`
        int code;
    };
    const Case cases[] = {
        {"LINE1!WBIT", "LINE1!D10 .X3", 0},
        {"LINE1!LBIT", "LINE1!DL10 .X31", 0},
        {"LINE1!QBIT20", "LINE1!~QMR#5 .X20", 0},
        {"LINE1!WBIT16", nullptr, 9454},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        CCmdLine bySymbol(pitcher());
        ASSERT_EQ(bySymbol.CmdLineToDevSpecification(nullptr, c.symbol, 0, 0, 1), c.code);
        if (c.same == nullptr) continue;
        // The suffix form is resolved by a second object, and the two records are compared, so no
        // device codes need to be written out here.
        CCmdLine bySuffix(pitcher());
        ASSERT_EQ(bySuffix.CmdLineToDevSpecification(nullptr, c.same, 0, 0, 1), 0);
        EXPECT_TRUE(bySymbol.IsBitAccess());
        // Kind 1 is the bit kind, although WBIT was added with 3 and LBIT with 6.
        EXPECT_EQ(bySymbol.GetAppKind(), 1);
        EXPECT_EQ(bySymbol.GetDevSpecification()->device.devCode,
                  bySuffix.GetDevSpecification()->device.devCode);
        EXPECT_EQ(bySymbol.GetDevSpecification()->device.address,
                  bySuffix.GetDevSpecification()->device.address);
        EXPECT_EQ(bySymbol.GetDevSpecification()->kindPack(),
                  bySuffix.GetDevSpecification()->kindPack());
    }
}

TEST_F(CmdLineFixture, NextDeviceNamesAndSizesFollowTheKind) {
    CCmdLine line(pitcher());
    std::string name;
    ASSERT_EQ(line.SplitCmdLine(nullptr, "LINE1!D100", 0, 0), 0);
    ASSERT_EQ(line.MakeNextDeviceName(name, 5, 1), 0);
    EXPECT_EQ(name, "D105");
    // Three 16-bit words of 2 bytes each.
    EXPECT_EQ(line.GetDeviceByteSize(3), 6u);
    // D ends at 9999, so 9900 words are left from D100, itself included.
    EXPECT_EQ(line.GetDeviceMaxOfffset(), 9900u);
    ASSERT_EQ(line.SplitCmdLine(nullptr, "LINE1!D10 .X3", 0, 0), 0);
    ASSERT_EQ(line.MakeNextDeviceName(name, 17, 1), 0);
    // The carry is the same as for records: bit 3 plus 17 is bit 20, that is bit 4 of the next
    // word.
    EXPECT_EQ(name, "D11.4");
    // 17 bits need two 16-bit words, hence 4 bytes.
    EXPECT_EQ(line.GetAppKindDeviceByteSize(17), 4u);
    ASSERT_EQ(line.SplitCmdLine(nullptr, "LINE1!D100 .STRING", 0, 0), 0);
    EXPECT_EQ(line.GetAppKindDeviceByteSize(5), 6u);
    // Counted in characters here, two to each of the 9900 words.
    EXPECT_EQ(line.GetDeviceMaxOfffset(), 9900u * 2);
    ASSERT_EQ(line.SplitCmdLine(nullptr, "LINE1!DL10 .STRING", 0, 0), 0);
    // The same 5 characters that took 6 bytes on D take two 32-bit words on DL.
    EXPECT_EQ(line.GetAppKindDeviceByteSize(5), 8u);
    ASSERT_EQ(line.SplitCmdLine(nullptr, "LINE1!D100 .+DWORD", 0, 0), 0);
    // Counted in double words, which take two D words each: 4950.
    EXPECT_EQ(line.GetDeviceMaxOfffset(), 9900u / 2);
    // GetDeviceByteSize counts devices and not values of the kind: two double words would be 8
    // bytes.
    EXPECT_EQ(line.GetDeviceByteSize(2), 4u) << "two 16-bit words";
    char kind[16];
    line.GetAppKindStr(kind, sizeof(kind));
    // The text starts with the blank that a suffix needs in front of it, since "D100.WORD" without
    // one is refused.
    EXPECT_STREQ(kind, " .+DWORD");

    ASSERT_EQ(line.SplitCmdLine(nullptr, "LINE1!D100 .1000", 0, 0), 0);
    // The default is filled in only when the text gave no ".L" suffix: 60000 here, while the 5 in
    // the next text is kept.
    line.SetDefaultCacheLifeTime();
    EXPECT_EQ(line.GetLifeTime(), 60000u);
    ASSERT_EQ(line.SplitCmdLine(nullptr, "LINE1!D100 .1000 .L5", 0, 0), 0);
    line.SetDefaultCacheLifeTime();
    EXPECT_EQ(line.GetLifeTime(), 5u) << "a given life time stays";
}

}  // namespace
