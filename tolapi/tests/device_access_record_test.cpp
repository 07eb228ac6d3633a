// Device access records and data kinds: suffix texts, limits, QMR addresses, pack sizes, the
// cache life time and action devices.
#include "tolapi/device_access_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using platform::DWORD;
using platform::WORD;
using namespace tolapi;

// Kinds outside 1 to 12 give a single blank, not an empty text. The return value is the length
// without the terminator.
TEST(AppKindStrTest, WritesBlankAndFirstSuffix) {
    const struct {
        WORD kind;
        const char* text;
    } cases[] = {{0, " "},          {1, " .BIT"},      {2, " .+WORD"},  {3, " .WORD"},
                 {4, " .HEXWORD"},  {5, " .BCDWORD"},  {6, " .+DWORD"}, {7, " .DWORD"},
                 {8, " .HEXDWORD"}, {9, " .BCDDWORD"}, {10, " .FLOAT"}, {11, " .REAL"},
                 {12, " .STRING"},  {13, " "},         {0xFFFF, " "}};
    for (const auto& c : cases) {
        char out[kAppKindStrSize];
        // The buffer is filled with a visible character first, so a missing terminator would show
        // up as trailing x characters in the comparison.
        std::memset(out, 'x', sizeof(out));
        EXPECT_EQ(GetAppKindStr(c.kind, out, sizeof(out)), static_cast<int>(std::strlen(c.text)))
            << c.kind;
        EXPECT_STREQ(out, c.text) << c.kind;
    }
}

TEST(AppKindStrTest, NeverWritesPastTheBuffer) {
    char out[8];
    std::memset(out, 'x', sizeof(out));
    // The size includes the terminator: with 5, four characters and the zero byte fit. The return
    // value is the length actually written, not the length the full text would need.
    EXPECT_EQ(GetAppKindStr(AppKindHex32, out, 5), 4);
    EXPECT_STREQ(out, " .HE");
    EXPECT_EQ(out[5], 'x');
    EXPECT_EQ(GetAppKindStr(AppKindHex32, out, 0), 0);
    EXPECT_EQ(GetAppKindStr(AppKindHex32, nullptr, 8), 0);
}

// Each kind has a long form and shorter spellings, and 0 means unknown. Neighbours are easy to
// confuse: ".DW" is the 32-bit kind 7, but ".D" is kind 11 together with ".DOUBLE".
TEST(AppKindCodeTest, MatchesEverySuffixExactly) {
    const struct {
        const char* text;
        WORD kind;
    } cases[] = {
        {".BIT", 1},
        {".B", 1},
        {".+WORD", 2},
        {".+W", 2},
        {".WORD", 3},
        {".W", 3},
        {".HEXWORD", 4},
        {".HW", 4},
        {".HWORD", 4},
        {".HEXW", 4},
        {".BCDWORD", 5},
        {".BCD", 5},
        {".BCDW", 5},
        {".+DWORD", 6},
        {".+DW", 6},
        {".+DOUBLEW", 6},
        {".+DOUBLEWORD", 6},
        {".DWORD", 7},
        {".DW", 7},
        {".DOUBLEW", 7},
        {".DOUBLEWORD", 7},
        {".HEXDWORD", 8},
        {".HEXDW", 8},
        {".HEXDOUBLEW", 8},
        {".HEXDOUBLEWORD", 8},
        {".HDWORD", 8},
        {".HDW", 8},
        {".HDOUBLEW", 8},
        {".HDOUBLEWORD", 8},
        {".BCDDWORD", 9},
        {".BCDDW", 9},
        {".BCDDOUBLEW", 9},
        {".BCDDOUBLEWORD", 9},
        {".FLOAT", 10},
        {".F", 10},
        {".REAL", 11},
        {".R", 11},
        {".D", 11},
        {".DOUBLE", 11},
        {".STRING", 12},
        {".STR", 12},
        {".S", 12},
        {".BIN", 12},
        // Exact on upper case: other cases, missing dots and extra text are unknown.
        {".w", 0},
        {".Word", 0},
        {"WORD", 0},
        {".WORD ", 0},
        {"", 0},
        {".", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GetAppKindCode(c.text), c.kind) << c.text;
    EXPECT_EQ(GetAppKindCode(nullptr), 0);
}

TEST(AppKindCodeTest, TextFormOfEveryKindReadsBack) {
    for (WORD kind = 1; kind <= 12; ++kind) {
        char out[kAppKindStrSize];
        GetAppKindStr(kind, out, sizeof(out));
        // The written text starts with a blank, while the lookup expects the dot first, so the
        // blank is skipped.
        EXPECT_EQ(GetAppKindCode(out + 1), kind);
    }
}

TEST(DeviceAccessMaxTest, FollowsThePackUnitOfTheKind) {
    // The index is the kind. Kinds 2 to 5 allow 1020 and kinds 6 to 10 allow 510, which at 2 and 4
    // bytes each come to the same 2040 bytes. Kind 11 has the lower limit of 255, as do the bit,
    // string and unknown kinds.
    const WORD expected[] = {255, 255, 1020, 1020, 1020, 1020, 510,
                             510, 510, 510,  510,  255,  255,  255};
    for (WORD kind = 0; kind < 14; ++kind)
        EXPECT_EQ(GetDeviceAccessMaxFormAppkind(kind), expected[kind]) << kind;
    EXPECT_EQ(GetDeviceAccessMaxFormAppkind(0xFFFF), 255);
}

// fields is the expected return value: 0 for no match, 1 for the number alone, 2 for number and
// bit. Where a part was not read, the expected value is the one the output held before the call.
struct QmrCase {
    const char* text;
    int fields;
    WORD address;
    WORD bit;
};

// The address is the number plus 9999, so 12 gives 10011 and 55536 gives 65535. The next number,
// 55537, would reach 65536 and wrap to 0 in a WORD.
TEST(QMRDevCheckTest, ReadsNumberAndBit) {
    const QmrCase cases[] = {
        {"~QMR#12.X3", 2, 10011, 3},
        {"~QMR#12", 1, 10011, 0xEEEE},
        {"~QMR#0", 1, 9999, 0xEEEE},
        {"~QMR#12.3", 1, 10011, 0xEEEE},  // no "X": the bit part is not read
        {"~QMR#12.X", 1, 10011, 0xEEEE},
        {"~QMR#55536", 1, 65535, 0xEEEE},  // the last number whose address fits a WORD
        {"~QMR#", 0, 0xDDDD, 0xEEEE},
        {"~QMR#X", 0, 0xDDDD, 0xEEEE},
        {"~QMR12", 0, 0xDDDD, 0xEEEE},
        {"~qmr#12", 0, 0xDDDD, 0xEEEE},
        {"", 0, 0xDDDD, 0xEEEE},
        {"~QMR#-1", 0, 0xDDDD, 0xEEEE},
        // Regression: numbers whose address would wrap in a WORD are refused.
        {"~QMR#55537", 0, 0xDDDD, 0xEEEE},
        {"~QMR#4294967296", 0, 0xDDDD, 0xEEEE},
        {"~QMR#99999999999999999999.X1", 0, 0xDDDD, 0xEEEE},
    };
    for (const QmrCase& c : cases) {
        // The outputs start with marker values, so any write on a refused text is noticed. Callers
        // can therefore keep a default in them across a failed call.
        DEVADRSTR adr{0xCCCC, 0xDDDD};
        WORD bit = 0xEEEE;
        EXPECT_EQ(QMRDevCheck(c.text, &adr, &bit), c.fields) << c.text;
        EXPECT_EQ(adr.address, c.address) << c.text;
        EXPECT_EQ(adr.devCode, c.fields == 0 ? 0xCCCC : kQmrDevCode) << c.text;
        EXPECT_EQ(bit, c.bit) << c.text;
    }
    EXPECT_EQ(QMRDevCheck(nullptr, nullptr, nullptr), 0);
}

// Unit 0 counts bits packed into 16-bit words and rounds up: 17 bits need two words, or 4 bytes,
// and 255 bits need 16 words, or 32 bytes. Unit 1 takes 2 bytes per item and unit 2 takes 4. The
// other units tried, 3 and 0xFF, count as 2 bytes.
TEST(DataPackSizeTest, CountsBytesPerUnit) {
    const struct {
        platform::BYTE unit;
        DWORD count;
        DWORD bytes;
    } cases[] = {{0, 0, 0},       {0, 1, 2},  {0, 16, 2},     {0, 17, 4}, {0, 255, 32}, {1, 3, 6},
                 {1, 1020, 2040}, {2, 3, 12}, {2, 510, 2040}, {3, 5, 10}, {0xFF, 7, 14}};
    for (const auto& c : cases)
        EXPECT_EQ(wd_GetDataPackSize(c.unit, c.count), c.bytes) << int(c.unit) << "/" << c.count;
}

TEST(DevSpecificationTest, ClearZeroesAllBytes) {
    CDevSpecification record;
    // The record is filled with a nonzero pattern so that the loop also catches bytes between
    // fields that clearing field by field would miss.
    std::memset(&record, 0xA5, sizeof(record));
    EXPECT_EQ(CDevSpecificationClear(&record), 0);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (size_t i = 0; i < sizeof(record); ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(DevSpecificationTest, KindPackSplitsIntoClassAndUnit) {
    CDevSpecification record{};
    // The class goes into the high byte and the unit into the low byte: 4 * 256 + 2 is 0x0402.
    record.setKindPack(makeKindPack(DeviceClassBcd32, PackUnitWord32));
    EXPECT_EQ(record.packUnit, 2);
    EXPECT_EQ(record.deviceClass, 4);
    EXPECT_EQ(record.kindPack(), 0x0402);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    // The offsets are part of the contract: the unit lies at byte 8 and the class at byte 9, so
    // moving a field in the record breaks this check.
    EXPECT_EQ(bytes[8], 2);
    EXPECT_EQ(bytes[9], 4);
}

// A life time already set is kept. Otherwise sampling below 10000 gives 60000, up to 120000 it
// gives 180000, and above that the sampling time plus 60000, so 120001 gives 180001. The last case
// would overflow a DWORD and stops at its largest value.
TEST(DevSpecificationTest, DefaultLifeTimeFollowsSamplingTime) {
    const struct {
        DWORD sampling;
        DWORD life;
        DWORD expected;
    } cases[] = {{1, 0, 60000},       {9999, 0, 60000},
                 {10000, 0, 180000},  {119999, 0, 180000},
                 {120000, 0, 180000}, {120001, 0, 180001},
                 {500000, 0, 560000}, {9999, 7, 7},
                 {500000, 42, 42},    {0xFFFFFFF0u, 0, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        CDevSpecification record{};
        record.samplingTime = c.sampling;
        record.lifeTime = c.life;
        SetDefaultLifeTimeDirect(&record);
        EXPECT_EQ(record.lifeTime, c.expected) << c.sampling;
    }
}

// A record counts as cached when its sampling time or its life time is nonzero. SetDefaultLifeTime
// must test this first, because a default given to a read-once record would turn it into a cached
// one.
TEST(DevSpecificationTest, DefaultLifeTimeOnlyForCacheRecords) {
    CDevSpecification once{};
    EXPECT_FALSE(IsCacheType(&once));
    SetDefaultLifeTime(&once);
    EXPECT_EQ(once.lifeTime, 0u) << "a read-once record stays read-once";
    CDevSpecification sampled{};
    sampled.samplingTime = 500;
    EXPECT_TRUE(IsCacheType(&sampled));
    SetDefaultLifeTime(&sampled);
    EXPECT_EQ(sampled.lifeTime, 60000u);
    CDevSpecification lifeOnly{};
    lifeOnly.lifeTime = 5;
    EXPECT_TRUE(IsCacheType(&lifeOnly));
}

// Codes 0x4000 to 0x41FF with addresses 0xF000 to 0xFEFF are action devices, and the cases sit on
// both sides of each limit. Code 0xC000 has the 0x4000 bit set as well, so testing that bit alone
// would not be enough.
TEST(ActionDeviceTest, CodeAndAddressRange) {
    const struct {
        WORD code;
        WORD address;
        bool action;
    } cases[] = {{0x4000, 0xF000, true},  {0x4000, 0xFEFF, true},  {0x4100, 0xF500, true},
                 {0x41FF, 0xF000, true},  {0x4080, 0xF000, true},  {0x4000, 0xEFFF, false},
                 {0x4000, 0xFF00, false}, {0x4200, 0xF000, false}, {0x3F00, 0xF000, false},
                 {0x0000, 0xF000, false}, {0xC000, 0xF000, false}};
    for (const auto& c : cases) {
        CDevSpecification record{};
        record.device = DEVADRSTR{c.code, c.address};
        EXPECT_EQ(IsActionDev(&record), c.action) << std::hex << c.code << " " << c.address;
        EXPECT_EQ(IsActionDevice(devAddressAsDword(record.device)), c.action);
        DWORD packed;
        // Copying the bytes reads the record as a DWORD without an invalid pointer cast. It has to
        // agree with devAddressAsDword, so the order of code and address in the structure cannot
        // change on its own.
        std::memcpy(&packed, &record.device, sizeof(packed));
        EXPECT_EQ(IsActionDevice(packed), c.action) << "the DWORD is the record's bytes";
    }
}

}  // namespace
