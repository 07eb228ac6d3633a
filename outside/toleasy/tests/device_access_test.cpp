// Device reads and writes through TolEasy against TOLLAN.EXE and the node program: every form on
// two controller types, bits packed 16 to a word, BCD, texts and VARIANTs, rights, address texts,
// names past a device's range, and server handles on two threads.
#include "plant_fixture.h"

#include "toleasy/toleasy.h"

#include "automation/safe_array.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace toleasy_test {
namespace {

using automation::Variant;

// Gives a test one handle of its own for the calls ending in M, which take it as first argument.
// The calls without it are used side by side, so a test can write one way and read back the other.
class DeviceAccessTest : public PlantTest {
protected:
    void SetUp() override {
        PlantTest::SetUp();
        // Made on the thread that also runs the test body and TearDown; a handle used from another
        // thread is refused with kTolEasyIllegalHandle.
        m_handle = CreateTollanHandle();
        ASSERT_NE(m_handle, 0u);
    }
    // The deletion is itself checked, so a test that loses or deletes m_handle fails here even
    // when its body passed.
    void TearDown() override { EXPECT_EQ(DeleteTollanHandle(m_handle), 0); }
    uint32_t m_handle = 0;
};

// The devices of one controller type that the shared tests write to. The tests run on from the
// named device: three words from `word`, two double words from `doubleWord`, twenty bits from
// `bit`, so those ranges must exist on the node.
struct WordDevice {
    const char* node;
    const char* word;        // a 16-bit device
    const char* doubleWord;  // where a 32-bit value goes
    const char* bit;         // a bit device
};

class EachControllerType : public DeviceAccessTest,
                           public ::testing::WithParamInterface<WordDevice> {};

// The values sit on both sides of the sign bit: 0x7FFF is the largest positive 16-bit value, and
// 0xFFFF must come back as 65535 through the unsigned forms and as -1 through the signed one.
TEST_P(EachControllerType, SixteenBitFormsReadWhatWasWritten) {
    const WordDevice& d = GetParam();
    const uint16_t written[3] = {1, 0x7FFF, 0xFFFF};
    ASSERT_EQ(WriteDevice16(d.node, d.word, written, 3), 0);
    uint16_t direct[3] = {};
    ASSERT_EQ(ReadDevice16D(d.node, d.word, direct, 3), 0);
    EXPECT_EQ(std::vector<uint16_t>(direct, direct + 3),
              std::vector<uint16_t>(written, written + 3));
    uint16_t cached[3] = {};
    ASSERT_EQ(ReadDevice16(d.node, d.word, cached, 3), 0);
    // The last element is the telling one: the buffer starts at zero, so 0xFFFF here shows that
    // the read filled all the way to the third word.
    EXPECT_EQ(cached[2], 0xFFFF);
    int16_t signedValues[3] = {};
    ASSERT_EQ(ReadDevice16DM(m_handle, d.node, d.word, signedValues, 3), 0);
    EXPECT_EQ(signedValues[2], -1);
}

TEST_P(EachControllerType, ThirtyTwoBitFormsReadWhatWasWritten) {
    const WordDevice& d = GetParam();
    // The halves of 0x12345678 differ, so swapped words would read 0x56781234 and fail. 0xFFFFFFFE
    // shows the sign: the signed form must give -2.
    const uint32_t written[2] = {0x12345678, 0xFFFFFFFE};
    ASSERT_EQ(WriteDevice32(d.node, d.doubleWord, written, 2), 0);
    uint32_t back[2] = {};
    ASSERT_EQ(ReadDevice32D(d.node, d.doubleWord, back, 2), 0);
    EXPECT_EQ(back[0], 0x12345678u);
    EXPECT_EQ(back[1], 0xFFFFFFFEu);
    int32_t signedBack[2] = {};
    ASSERT_EQ(ReadDevice32DM(m_handle, d.node, d.doubleWord, signedBack, 2), 0);
    EXPECT_EQ(signedBack[1], -2);
}

TEST_P(EachControllerType, BitKTravelsInBitKMod16OfWordKDiv16) {
    const WordDevice& d = GetParam();
    // 20 bits: 0, 3 and 17 on.
    const uint16_t written[2] = {0x0009, 0x0002};
    // Bits 0 and 3 make 1 + 8 = 0x0009 in word 0. Bit 17 goes to word 17 / 16 = 1, bit 17 mod 16 =
    // 1, hence 0x0002 there.
    ASSERT_EQ(WriteDeviceBit(d.node, d.bit, written, 20), 0);
    // Starts with every bit on, so the read has to clear the off bits as well as set the on ones.
    uint16_t back[2] = {0xFFFF, 0xFFFF};
    ASSERT_EQ(ReadDeviceBitD(d.node, d.bit, back, 20), 0);
    EXPECT_EQ(back[0], 0x0009);
    // Of the 20 bits, 16 fill the first word, which leaves the low four of the second to compare.
    EXPECT_EQ(back[1] & 0x000F, 0x0002) << "bits past the count are not the caller's";
    Variant bits;
    // With 513 as the last argument the bits arrive unpacked, one array element per bit: the first
    // four of 0x0009 are 1, 0, 0, 1.
    ASSERT_EQ(ReadDeviceVariantDM(m_handle, d.node, d.bit, &bits, 4, 513), 0);
    ASSERT_TRUE(bits.isArray());
    std::vector<int16_t> seen;
    for (const Variant& v : bits.asArray()->elements()) seen.push_back(v.asI2());
    EXPECT_EQ(seen, (std::vector<int16_t>{1, 0, 0, 1}));
}

// Runs the tests above once per node, with the node's name as suffix. GoogleTest needs these
// suffixes to be unique and made of letters, digits or underscores, which a new entry must
// respect.
INSTANTIATE_TEST_SUITE_P(Types, EachControllerType,
                         ::testing::Values(WordDevice{"PRESS1", "D200", "DL10", "M100"},
                                           WordDevice{"RELAY2", "0200", "0300", "R100"}),
                         [](const auto& param) { return std::string(param.param.node); });

TEST_F(DeviceAccessTest, DoublesFloatsAndBcdConvert) {
    // Both values have an exact binary form, so they can be compared for equality without a
    // tolerance. Two doubles take eight 16-bit words, D400 to D407, clear of the float at D420.
    const double written[2] = {3.25, -1e10};
    ASSERT_EQ(WriteDevice("PRESS1", "D400", written, 2, 11), 0);
    double back[2] = {};
    ASSERT_EQ(ReadDeviceDoubleD("PRESS1", "D400", back, 2), 0);
    EXPECT_EQ(back[1], -1e10);
    ASSERT_EQ(ReadDeviceDoubleDM(m_handle, "PRESS1", "D400", back, 2), 0);
    EXPECT_EQ(back[0], 3.25);

    const float f = 1.5f;
    ASSERT_EQ(WriteDeviceM(m_handle, "PRESS1", "D420", &f, 1, 10), 0);
    float fb = 0;
    ASSERT_EQ(ReadDeviceFloatDM(m_handle, "PRESS1", "D420", &fb, 1), 0);
    EXPECT_EQ(fb, 1.5f);

    const uint16_t decimal = 1234;
    // Kind 5 converts on the way out: the number 1234 (0x04D2) is stored as the digits 0x1234. The
    // plain 16-bit read shows the stored word, and the BCD read turns it back into 1234.
    ASSERT_EQ(WriteDeviceM(m_handle, "PRESS1", "D430", &decimal, 1, 5), 0);
    uint16_t raw = 0;
    ASSERT_EQ(ReadDevice16D("PRESS1", "D430", &raw, 1), 0);
    EXPECT_EQ(raw, 0x1234) << "the device holds BCD";
    int16_t bcd = 0;
    ASSERT_EQ(ReadDeviceBCD16DM(m_handle, "PRESS1", "D430", &bcd, 1), 0);
    EXPECT_EQ(bcd, 1234);
    const uint32_t decimal32 = 87654321;
    // Eight digits fill all eight nibbles of D432 and D433. The stored 0x87654321 has its top bit
    // set, so a read that skipped the conversion would give a negative number.
    ASSERT_EQ(WriteDeviceM(m_handle, "PRESS1", "D432", &decimal32, 1, 9), 0);
    int32_t bcd32 = 0;
    ASSERT_EQ(ReadDeviceBCD32DM(m_handle, "PRESS1", "D432", &bcd32, 1), 0);
    EXPECT_EQ(bcd32, 87654321);
    // The nibbles A and B are no decimal digits, so the BCD read must report a type mismatch
    // instead of making up a number. The plain write puts the word there unconverted.
    const uint16_t notBcd = 0x12AB;
    ASSERT_EQ(WriteDevice16("PRESS1", "D434", &notBcd, 1), 0);
    EXPECT_EQ(ReadDeviceBCD16DM(m_handle, "PRESS1", "D434", &bcd, 1), kTolEasyTypeMismatch);
}

TEST_F(DeviceAccessTest, TextsAndVariantsRoundTrip) {
    const std::string text = "Lot 7 温度";
    Variant value(text);
    // The text has eight characters, the last two outside ASCII, so the count is 17. text.size()
    // would count encoded bytes, not characters.
    const auto count = static_cast<uint16_t>(2 * 8 + 1);  // 2 x characters + 1
    ASSERT_EQ(WriteDeviceVariantM(m_handle, "PRESS1", "D500", &value, count, 12), 0);
    char back[64];
    ASSERT_EQ(ReadDeviceStrDM(m_handle, "PRESS1", "D500", back, sizeof back, 32), 0);
    EXPECT_EQ(std::string(back), text);
    Variant read;
    // The limit of 32 is longer than the text, so equality also requires the result to end where
    // the text ends, without padding.
    ASSERT_EQ(ReadDeviceVariantDM(m_handle, "PRESS1", "D500", &read, 32, 12), 0);
    EXPECT_EQ(read.asText(), text);

    automation::SafeArray array;
    ASSERT_EQ(automation::SafeArray::create(automation::VarType::Variant, {{0, 3}}, &array), 0);
    *array.at(0) = Variant(int32_t{-2});
    *array.at(1) = Variant(65535.0);
    *array.at(2) = Variant(std::string("12"));
    // The array moves into the VARIANT here; `array` must not be used afterwards.
    Variant values(std::move(array));
    // The elements have three types and are each converted to a 16-bit word: -2 stays -2, 65535.0
    // becomes 0xFFFF and reads back as -1, and the text "12" is parsed to 12.
    ASSERT_EQ(WriteDeviceVariantM(m_handle, "PRESS1", "D510", &values, 3, 3), 0);
    Variant words;
    ASSERT_EQ(ReadDeviceVariantDM(m_handle, "PRESS1", "D510", &words, 3, 3), 0);
    std::vector<int16_t> seen;
    for (const Variant& v : words.asArray()->elements()) seen.push_back(v.asI2());
    EXPECT_EQ(seen, (std::vector<int16_t>{-2, -1, 12}));
    // Texts are accepted when they hold a number, as "12" did above; this one does not and gives a
    // type mismatch.
    Variant wrong(std::string("not a number"));
    EXPECT_EQ(WriteDeviceVariantM(m_handle, "PRESS1", "D510", &wrong, 1, 3), kTolEasyTypeMismatch);
}

// Level 3 allows reads but refuses writes with 9369, with or without a handle; level 1 refuses
// reads too, with the separate code 9368.
TEST_F(DeviceAccessTest, ReadOnlyUserIsRefusedAWrite) {
    setAccessLevel(3);
    const uint16_t value = 5;
    EXPECT_EQ(WriteDevice16("PRESS1", "D600", &value, 1), 9369);
    Variant v(int32_t{5});
    EXPECT_EQ(WriteDeviceVariantM(m_handle, "PRESS1", "D600", &v, 1, 2), 9369);
    uint16_t read = 0;
    EXPECT_EQ(ReadDevice16D("PRESS1", "D600", &read, 1), 0) << "reading stays allowed";
    setAccessLevel(1);
    EXPECT_EQ(ReadDevice16D("PRESS1", "D600", &read, 1), 9368);
}

TEST_F(DeviceAccessTest, UnknownNodesAndDevicesGiveTheirCodes) {
    uint16_t v = 0;
    EXPECT_NE(ReadDevice16D("NOPE", "D0", &v, 1), 0);
    EXPECT_NE(ReadDevice16D("PRESS1", "Q0", &v, 1), 0);
    EXPECT_EQ(ReadDevice16D("PRESS1", "D0", nullptr, 1), kTolEasyIllegalParameter);
    // The cast lets the signed form share `v`; the call is expected to stop at the unknown handle.
    EXPECT_EQ(ReadDevice16DM(0xBAD, "PRESS1", "D0", reinterpret_cast<int16_t*>(&v), 1),
              kTolEasyIllegalHandle);
}

// `start` is the last device but one of its range, so an offset of 1 still names a device and an
// offset of 2 falls outside.
struct RangeEnd {
    const char* node;
    const char* start;
    uint16_t kind;
    const char* next;  // the device one unit further on
};

class AddDevNameTest : public PlantTest, public ::testing::WithParamInterface<RangeEnd> {};

// For D9998 an offset of 0 gives the same text back, 1 gives D9999, and 2 would be D10000, which
// must be refused.
TEST_P(AddDevNameTest, NamesDevicesUpToTheRangeEndAndRefusesPastIt) {
    const RangeEnd& r = GetParam();
    char name[32];
    ASSERT_EQ(AddDevName(r.node, r.start, name, sizeof name, 0, r.kind), 0);
    EXPECT_STREQ(name, r.start);
    ASSERT_EQ(AddDevName(r.node, r.start, name, sizeof name, 1, r.kind), 0);
    EXPECT_STREQ(name, r.next);
    EXPECT_NE(AddDevName(r.node, r.start, name, sizeof name, 2, r.kind), 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, AddDevNameTest,
                         ::testing::Values(RangeEnd{"PRESS1", "D9998", 3, "D9999"},
                                           RangeEnd{"PRESS1", "M8190", 1, "M8191"},
                                           RangeEnd{"RELAY2", "9998", 3, "9999"},
                                           RangeEnd{"RELAY2", "R998", 1, "R999"}),
                         [](const auto& param) {
                             // The nodes occur twice in the list, so the start device is needed to
                             // make the test names unique, as in PRESS1_D9998.
                             return std::string(param.param.node) + "_" + param.param.start;
                         });

TEST_F(DeviceAccessTest, AddressTextsRoundTrip) {
    struct Case {
        int32_t type;
        const char* text;
        uint16_t kind;
        const char* written;  // as the controller type writes it
    } cases[] = {{16, "D100", 2, "D100"},
                 {16, "DL20", 6, "DL20"},
                 {16, "M7", 1, "M7"},
                 {77, "0042", 2, "42"},
                 {77, "R5", 1, "R5"}};
    // Goes from text to address, back to text and to an address again. The text may change on the
    // way ("0042" returns as "42"), so the two addresses are compared to show that both spellings
    // mean the same device.
    for (const Case& c : cases) {
        tolapi::DEVADRSTR address{};
        // The two address conversions return nonzero on success and 0 on failure, the reverse of
        // the read and write calls, which return 0 on success.
        ASSERT_NE(EasyStrToDevAdrM(m_handle, c.text, &address, c.type, c.kind), 0) << c.text;
        char back[50];
        ASSERT_NE(EasyDevAdrToStrM(m_handle, back, sizeof back, &address, c.type, c.kind), 0);
        EXPECT_STREQ(back, c.written);
        tolapi::DEVADRSTR again{};
        ASSERT_NE(EasyStrToDevAdrM(m_handle, back, &again, c.type, c.kind), 0) << back;
        EXPECT_EQ(again.devCode, address.devCode) << c.text;
        EXPECT_EQ(again.address, address.address) << c.text;
    }
    tolapi::DEVADRSTR address{};
    EXPECT_EQ(EasyStrToDevAdrM(m_handle, "NOTADEVICE", &address, 16, 2), 0);
}

TEST_F(DeviceAccessTest, NodesAreFoundByNameOrAddress) {
    char ip[50];
    int32_t type = 0;
    ASSERT_EQ(EasyGetIPAdr("PRESS1", ip, sizeof ip, &type), 0);
    EXPECT_STREQ(ip, kPressIp);
    EXPECT_EQ(type, 16);
    // The node's address text stands in for its name; the type 77 shows that RELAY2 was found.
    ASSERT_EQ(EasyGetIPAdr(kRelayIp, ip, sizeof ip, &type), 0);
    EXPECT_EQ(type, 77);
    ASSERT_EQ(EasyGetIPAdr("PC3", ip, sizeof ip, &type), 0);
    EXPECT_EQ(type, kPcNodeType) << "every PC type reads 255";
    EXPECT_EQ(EasyGetIPAdr("NOPE", ip, sizeof ip, &type), kTolEasyNodeNotRegistered);
    int32_t nodeValue = 0;
    ASSERT_EQ(EasyGetIPAdrM(m_handle, "PC3", ip, sizeof ip, &nodeValue), 0);
    EXPECT_EQ(nodeValue, 255);
    ASSERT_EQ(EasyGetMyIPAdr(ip, sizeof ip), 0);
    EXPECT_STREQ(ip, kPcIp) << "the plant's PC node";
    // Starting from -1 makes a port that was not filled in fail the check for 0 or more.
    int32_t port = -1;
    int32_t flags = -1;
    EXPECT_EQ(EasyGetPortNo(&port, &flags), 0);
    EXPECT_GE(port, 0);
}

TEST_F(DeviceAccessTest, ListsFollowTheServersTables) {
    tolapi::CComboBox nodes;
    ASSERT_EQ(GetAllNodesNameToCmb(&nodes), 0);
    ASSERT_EQ(nodes.GetCount(), 3);
    EXPECT_EQ(nodes.GetLBText(0), "PRESS1");
    EXPECT_EQ(nodes.GetLBText(2), "PC3");
    char name[32];
    uint32_t ip = 0;
    int32_t type = 0;
    // Indexes count from 0 in the order of the node list: 1 is RELAY2, and 3 is one past the last
    // of the three nodes.
    ASSERT_EQ(GetSpecifiedNodeName(1, name, sizeof name, &ip, &type), 0);
    EXPECT_STREQ(name, "RELAY2");
    EXPECT_EQ(type, 77);
    EXPECT_EQ(GetSpecifiedNodeName(3, name, sizeof name, nullptr, nullptr), kTolEasyNotRegistered);

    tolapi::CComboBox symbols;
    ASSERT_EQ(GetAllSymbolsNameToCmb("PRESS1", &symbols), 0);
    EXPECT_EQ(symbols.GetCount(), 2);
    // The box still holds the two symbols of PRESS1; a failed call must also empty it, so that no
    // stale list remains.
    EXPECT_EQ(GetAllSymbolsNameToCmb("NOPE", &symbols), kTolEasyNodeNotRegistered);
    EXPECT_EQ(symbols.GetCount(), 0);
    uint16_t count = 0;
    ASSERT_EQ(GetAllSymbolsCount("PRESS1", &count), 0);
    EXPECT_EQ(count, 2);
    tolapi::CSymbol record{};
    ASSERT_EQ(GetSpecifiedSymbolInformation("PRESS1", 0, &record), 0);
    // The symbol's name is read straight from the record's bytes, as zero-terminated text at
    // offset 8, so this check depends on the layout of CSymbol.
    EXPECT_STREQ(reinterpret_cast<const char*>(&record) + 8, "Speed");
    EXPECT_EQ(GetSpecifiedSymbolInformation("PRESS1", 2, &record), kTolEasyNotRegistered);
}

// Symbol names match regardless of case and belong to one node: "speed" is found on PRESS1, while
// RELAY2 has no "Speed". D100 is the device behind that symbol, not a symbol name itself.
TEST_F(DeviceAccessTest, SymbolsAreRecognisedAndLimited) {
    EXPECT_EQ(EasyIsS1Symbol("PRESS1", "speed"), 1);
    EXPECT_EQ(EasyIsS1Symbol("PRESS1", "D100"), 0);
    EXPECT_EQ(EasyIsS1Symbol("RELAY2", "Speed"), 0);
    char symbol[32];
    ASSERT_EQ(DevNameToSymbol("PRESS1", "D100", 3, symbol, sizeof symbol), 0);
    EXPECT_STREQ(symbol, "Speed");
    EXPECT_EQ(DevNameToSymbol("PRESS1", "D101", 3, symbol, sizeof symbol), 9408);
    uint16_t maximum = 0;
    // Returns 1 when the count is allowed and 0 when not, instead of an error code. The fifth
    // argument selects the read limit (1) or the write limit (0).
    EXPECT_EQ(EasyS1AccessCountCheck("PRESS1", "Speed", 3, 1, 1, &maximum), 1);
    EXPECT_EQ(maximum, 255) << "a read of 16-bit values";
    EXPECT_EQ(EasyS1AccessCountCheck("PRESS1", "Speed", 3, 1, 0, &maximum), 1);
    EXPECT_EQ(maximum, 40) << "a restore writes";
    // The limit is inclusive: 40 passes and 41 fails, and a count of 0 is refused as well. The
    // maximum may be left out with a null pointer.
    EXPECT_EQ(EasyS1AccessCountCheck("PRESS1", "Speed", 3, 40, 0, nullptr), 1);
    EXPECT_EQ(EasyS1AccessCountCheck("PRESS1", "Speed", 3, 41, 0, nullptr), 0);
    EXPECT_EQ(EasyS1AccessCountCheck("PRESS1", "Speed", 3, 0, 1, nullptr), 0);
    uint16_t kind = 0;
    ASSERT_EQ(EasyGetAppKind("PRESS1", "M10", &kind), 0);
    EXPECT_EQ(kind, 1);
    // A plain word device answers 2, while the word symbol Speed answers its own kind 3, so
    // callers must not assume one kind for all words.
    ASSERT_EQ(EasyGetAppKind("PRESS1", "D10", &kind), 0);
    EXPECT_EQ(kind, 2) << "a plain word device";
    ASSERT_EQ(EasyGetAppKind("PRESS1", "Lamp", &kind), 0);
    EXPECT_EQ(kind, 1) << "the bit symbol's kind";
    ASSERT_EQ(EasyGetAppKind("PRESS1", "Speed", &kind), 0);
    EXPECT_EQ(kind, 3) << "the word symbol's kind";
    ASSERT_EQ(EasyGetAppKindM(m_handle, "PRESS1", "D10 .DWORD", &kind), 0);
    EXPECT_EQ(kind, 7) << "a suffix names the kind";
    EXPECT_NE(EasyGetAppKind("PRESS1", "NOSUCH", &kind), 0);
}

TEST_F(DeviceAccessTest, QueuedWriteArrivesFromTheMessageLoop) {
    ASSERT_EQ(EasySetWaitTypeM(m_handle, 0), 0);
    EXPECT_EQ(EasyGetWaitTypeM(m_handle), 0);
    const uint16_t value = 4321;
    // With wait type 0 a result of 0 does not yet show that the device holds the value, so the
    // test goes on to pump messages and read it back.
    ASSERT_EQ(WriteDeviceM(m_handle, "PRESS1", "D700", &value, 1, 3), 0);
    uint16_t back = 0;
    // A failed read counts as "not yet" and is tried again, so the check ends when 4321 is really
    // in the device.
    EXPECT_TRUE(
        pumpUntil([&] { return ReadDevice16D("PRESS1", "D700", &back, 1) == 0 && back == 4321; }));
    EXPECT_EQ(EasySetWaitTypeM(m_handle, 5), kTolEasyIllegalParameter);
}

TEST_F(DeviceAccessTest, HandlesBelongToTheThreadThatMadeThem) {
    const uint16_t value = 77;
    ASSERT_EQ(WriteDevice16("PRESS1", "D800", &value, 1), 0);
    int16_t fromOther = 0;
    // The results start at -1, which none of the checks expects, so a call that did not run cannot
    // pass. The -2 below marks a handle that could not be created.
    int32_t otherResult = -1;
    int32_t foreignResult = -1;
    int32_t defaultResult = -1;
    uint16_t fromDefault = 0;
    std::thread other([&] {
        const uint32_t own = CreateTollanHandle();
        otherResult = own != 0 ? ReadDevice16DM(own, "PRESS1", "D800", &fromOther, 1) : -2;
        // Uses the same buffer as the successful read before it; the later check for 77 therefore
        // also shows that the refused call left it alone.
        foreignResult = ReadDevice16DM(m_handle, "PRESS1", "D800", &fromOther, 1);
        defaultResult = ReadDevice16D("PRESS1", "D800", &fromDefault, 1);
        // The refusal must leave m_handle valid, since TearDown deletes it on its own thread and
        // expects success.
        EXPECT_EQ(DeleteTollanHandle(m_handle), kTolEasyIllegalHandle);
        EXPECT_EQ(DeleteTollanHandle(own), 0);
    });
    // The lambda writes to locals by reference, so they may be read only after the join.
    other.join();
    EXPECT_EQ(otherResult, 0);
    EXPECT_EQ(fromOther, 77);
    EXPECT_EQ(foreignResult, kTolEasyIllegalHandle);
    EXPECT_EQ(defaultResult, 0);
    EXPECT_EQ(fromDefault, 77);
}

}  // namespace
}  // namespace toleasy_test

namespace toleasy_test {
namespace {

TEST_F(DeviceAccessTest, BackupMemoryRoundTripsThroughAFile) {
    const std::filesystem::path image = home() / "sram.bin";
    std::string bytes(5000, '\0');
    // The pattern i * 7, cut to a byte, repeats after 256 bytes and not sooner, so data shifted by
    // a few bytes would not compare equal.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the next call opens it.
    std::ofstream(image, std::ios::binary) << bytes;
    ASSERT_EQ(EasyBackupDataWriteM(m_handle, image.c_str(), "PRESS1", 1), 0);
    const std::filesystem::path back = home() / "sram-back.bin";
    ASSERT_EQ(EasyBackupDataReadM(m_handle, back.c_str(), "PRESS1", 1, 0), 0);
    std::ifstream in(back, std::ios::binary);
    const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The read returns 6000 bytes although 5000 were written; the comparison below covers the
    // written part and leaves the other 1000 open.
    ASSERT_EQ(read.size(), 6000u) << "the node's whole backup memory";
    EXPECT_EQ(read.substr(0, bytes.size()), bytes);
    EXPECT_NE(EasyBackupDataReadM(m_handle, back.c_str(), "NOPE", 1, 0), 0);
    setAccessLevel(3);
    EXPECT_EQ(EasyBackupDataWriteM(m_handle, image.c_str(), "PRESS1", 1), 9369);
}

}  // namespace
}  // namespace toleasy_test

namespace toleasy_test {
namespace {

// The action "Nested" of the project: its module reads D900 of PRESS1 through TolEasy inside
// WriteAction, while TOLLAN.EXE answers the write on its one thread.
TEST_F(DeviceAccessTest, ActionModuleReadsADeviceInsideWriteAction) {
    const uint16_t device = 25;
    // D900 must hold 25 before the action runs, because the module derives both its result and
    // D901 from it.
    ASSERT_EQ(WriteDevice16("PRESS1", "D900", &device, 1), 0);
    const uint16_t written = 17;
    // The nonzero return is the expected outcome here: the module's own result, 25 + 1000, passes
    // through the write call.
    EXPECT_EQ(WriteDevice16("PC3", "Nested", &written, 1), 1025)
        << "the module's result: D900 + 1000";
    uint16_t sum = 0;
    // 25 from D900 plus the written 17 gives 42.
    ASSERT_EQ(ReadDevice16D("PRESS1", "D901", &sum, 1), 0);
    EXPECT_EQ(sum, 42) << "the module wrote D900 + the written value";
    // Gives 1025 again because D900 still holds 25; the node is named by its address this time.
    EXPECT_EQ(WriteDeviceStrDM(m_handle, kPcIp, "Nested", "go", 2), 1025)
        << "a text to the action named on the PC's node reaches its module";
}

}  // namespace
}  // namespace toleasy_test

namespace toleasy_test {
namespace {

// A thread's pitcher and handles end with it: threads started one after the other (a later one may
// get the id of an ended one) each read through a pitcher of their own.
TEST_F(DeviceAccessTest, ThreadsThatEndLeaveNoPitcherBehind) {
    const uint16_t value = 91;
    ASSERT_EQ(WriteDevice16("PRESS1", "D950", &value, 1), 0);
    for (int round = 0; round < 4; ++round) {
        // Declared inside the loop so that a value from an earlier round cannot make a later one
        // pass.
        int32_t result = -1;
        uint16_t read = 0;
        std::thread reader([&] {
            result = ReadDevice16D("PRESS1", "D950", &read, 1);
            CreateTollanHandle();  // left for the thread's end to release
        });
        // Joining before the next round starts means one reader has ended completely before
        // another begins, which is what makes reuse of its thread id possible.
        reader.join();
        EXPECT_EQ(result, 0) << "round " << round;
        EXPECT_EQ(read, 91) << "round " << round;
    }
}

}  // namespace
}  // namespace toleasy_test
