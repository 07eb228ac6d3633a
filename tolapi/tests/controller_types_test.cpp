// Controller types: the published controller-type table read by CLookCncPlc, device limits made
// from it, the pitcher's device-text conversions through LadderTab with the shipped tables, the
// QMR and "~DEV#" forms, and the plain exports.
#include "pitcher_catcher_support.h"

#include "tolapi/controller_types.h"
#include "tolapi/master_image.h"
#include "tolapi/pitcher_requests.h"

#include "laddertab/laddertab.h"
#include "laddertab/table_block.h"
#include "laddertab/table_file.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace tolapi;
namespace lt = outside::laddertab;

namespace {

// Packs controller tables into a memory image, publishes it through a Show and reads it back
// through CLookCncPlc, then checks lookups, device limits and text conversions on the result. The
// helper publishAndRead is the route into the Look: it builds the whole image, copies it into the
// shared block and only then lets the Look read it. FakeOwner ties the parts together for
// CPitcCncSvr by holding the master, the Look and a set of device symbols that tests fill as
// needed. Some tests go round this and call CLadderTab or the plain exports directly.
const std::string kTables = TOLAPI_LADDERTAB_TABLES_DIR;

// A file that cannot be read is reported with its error text, but the test goes on with the table
// as it then is.
lt::ControllerTable shipped(const std::string& file) {
    lt::ControllerTable table;
    std::string error;
    EXPECT_TRUE(lt::readTableFile(kTables + "/" + file, table, error)) << error;
    return table;
}

class ControllerTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_owner.master.Open(), 0u);
        // Connects the owner to the Look before its table is read; pitchers made from the owner
        // find the types through it.
        m_owner.lookPlc = &m_look;
    }
    // The environment belongs to the whole process, so a language left set would reach later
    // tests.
    void TearDown() override { unsetenv("CORVANE_LANGUAGE"); }
    const std::filesystem::path& home() const { return m_home.path(); }

    // Publishes the types (path, table) as the controller-type table and reads it.
    void publishAndRead(const std::vector<std::pair<std::string, lt::ControllerTable>>& types) {
        std::vector<BYTE> image;
        for (const auto& [path, table] : types) {
            const std::vector<uint8_t> block = lt::makeTableBlock(table);
            std::vector<BYTE> record(kPlcRecordBlockOffset, 0);
            // The size counts the head as well as the block, so adding it to the start of a record
            // gives the start of the next.
            const DWORD size = static_cast<DWORD>(kPlcRecordBlockOffset + block.size());
            std::memcpy(record.data(), &size, 4);
            // Cuts a path that is too long for its field and still ends it with a null.
            std::snprintf(reinterpret_cast<char*>(record.data() + kPlcRecordPathOffset),
                          kPlcRecordPathSize, "%s", path.c_str());
            record.insert(record.end(), block.begin(), block.end());
            image.insert(image.end(), record.begin(), record.end());
        }
        // Added once, after the loop, so the image is closed even when the list of types is empty.
        const BYTE end[8] = {8, 0, 0, 0, 0, 0, 0, 0x80};
        image.insert(image.end(), end, end + 8);
        ASSERT_EQ(m_show.Init(&m_owner.master, 0, kControllerTypeTableId, EConnector_Kind::Show),
                  0);
        ASSERT_EQ(m_show.CreateProgram(static_cast<DWORD>(image.size())), 0);
        std::memcpy(m_show.GetBlock()->MemAccess(), image.data(), image.size());
        // The Look starts after the copy, so that CreateTable finds a filled image in the block.
        ASSERT_EQ(m_look.Init(&m_owner.master, 0, 0x30000, EConnector_Kind::Look), 0);
        ASSERT_EQ(m_look.CreateTable(), 0);
    }

    // The order matters to the listing test, which expects type 0xA021 at index 1 and "Personal
    // Computer" at index 2.
    void publishShipped() {
        publishAndRead({{kTables + "/UC16.TBL", shipped("UC16.TBL")},
                        {kTables + "/SL4.TBL", shipped("SL4.TBL")},
                        {kTables + "/PC.TBL", shipped("PC.TBL")}});
    }

    // First made and last gone: the connectors below close their windows and blocks in it.
    testing_support::ScopedSystemHome m_home;
    // Members are destroyed in reverse: the Look first, then the Show, and the owner with its
    // master after both.
    pitcher_test::FakeOwner m_owner;
    CConnector m_show;
    CLookCncPlc m_look;
};

TEST_F(ControllerTypesTest, PublishedTypesAreListedInTableOrder) {
    publishShipped();
    ASSERT_EQ(m_look.GetLadderTabCount(), 3);
    EXPECT_STREQ(m_look.GetPLCComment(16), "Unit Controller UC-16");
    EXPECT_STREQ(m_look.GetPLCComment(0xA021), "Station Link SL-4");
    EXPECT_STREQ(m_look.GetPLCComment(99), "");
    CComboBox box;
    // An entry left from before must not survive; if the box were not cleared, the count would be
    // 4.
    box.AddString("stale");
    m_look.InitComboBox(box);
    ASSERT_EQ(box.GetCount(), 3);
    EXPECT_EQ(box.GetLBText(2), "Personal Computer");
    // Filling the box selects nothing, so there is no current type until SetCurSel.
    EXPECT_EQ(m_look.GetCurrentLadderTab(&box), nullptr);
    box.SetCurSel(1);
    ASSERT_NE(m_look.GetCurrentLadderTab(&box), nullptr);
    EXPECT_EQ(m_look.GetCurrentLadderTab(&box)->GetPLCType(), 0xA021);
    // A first argument of 0 asks for the type's own default, which is 2 for 0xA021 and falls back
    // to 1 for the unknown type 99. The nonzero 3 is returned as given.
    EXPECT_EQ(m_look.GetRealEXTENDED_CHG_ASCII(0, 99), 1);
    EXPECT_EQ(m_look.GetRealEXTENDED_CHG_ASCII(3, 0xA021), 3);
    EXPECT_EQ(m_look.GetRealEXTENDED_CHG_ASCII(0, 0xA021), 2);
}

TEST_F(ControllerTypesTest, JapaneseUsersSeeTheLocalizedCommentWhenThereIsOne) {
    // Set before anything is published, so the language is in place whenever the comments are
    // chosen.
    setenv("CORVANE_LANGUAGE", "ja", 1);
    lt::ControllerTable plain = shipped("UC16.TBL");
    // The copy gets its own type number so that both can be looked up side by side; with its
    // localized comment emptied it has to fall back to the plain one.
    plain.type = 17;
    plain.localizedComment.clear();
    publishAndRead({{kTables + "/UC16.TBL", shipped("UC16.TBL")}, {kTables + "/UC16.TBL", plain}});
    EXPECT_STREQ(m_look.GetPLCComment(16), "汎用機 UC-16");
    EXPECT_STREQ(m_look.GetPLCComment(17), "Unit Controller UC-16");
}

TEST_F(ControllerTypesTest, TypeByLowByteFindsTheFirstMatch) {
    lt::ControllerTable a = shipped("UC16.TBL");
    // Shares the low byte 0x05 with the second type. A low-byte search for 0x0105 therefore stops
    // here, at 0x0205, although an exact match follows, while PLCTypeToTbl compares the full
    // value.
    a.type = 0x0205;
    lt::ControllerTable b = shipped("UC16.TBL");
    b.type = 0x0105;
    publishAndRead({{"a", a}, {"b", b}});
    ASSERT_NE(m_look.PLCTypeByteToTbl(0x0105), nullptr);
    EXPECT_EQ(m_look.PLCTypeByteToTbl(0x0105)->GetPLCType(), 0x0205);
    EXPECT_EQ(m_look.PLCTypeToTbl(0x0105)->GetPLCType(), 0x0105);
    EXPECT_EQ(m_look.PLCTypeByteToTbl(0x0006), nullptr);
}

TEST_F(ControllerTypesTest, DeviceEntriesAndLimitsFollowTheSections) {
    lt::ControllerTable table;
    table.type = 40;
    table.comment = "Test type";
    // The second entry has a negative sub-code, a nonzero lowest address and its own device type,
    // so the limit checks below can tell its fields apart.
    table.bitDevices = {{"X", 0x02, 1, 0, 0, 0x3FF, 0}, {"LB", 0x0A, 5, -3, 5, 50, 8}};
    table.wordDevices = {{"D", 0x10, 0, 1, 0, 9999, 1}};
    table.systemDevices = {{"SD", 0x30, 0, 1, 0, 511, 1}};
    publishAndRead({{"t", table}});
    EXPECT_STREQ(m_look.GetDevTbl(40, 1, tolapi::DEVADRSTR{0x0B00, 0})->Name,
                 "LB");  // class 0x0B matches 0x0A
    EXPECT_EQ(m_look.GetDevTbl(40, 0, tolapi::DEVADRSTR{0x0200, 0}),
              nullptr);  // X is a bit device only
    EXPECT_STREQ(m_look.GetDevTbl(40, 0, tolapi::DEVADRSTR{0x1000, 0})->Name, "D");
    EXPECT_EQ(m_look.GetDevTbl(40, 0, tolapi::DEVADRSTR{0x3000, 0}),
              nullptr);  // system devices are not searched
    // Type 41 was not published; the device exists only under type 40.
    EXPECT_EQ(m_look.GetDevTbl(41, 0, tolapi::DEVADRSTR{0x1000, 0}), nullptr);

    CDevLimitTbl* limits = m_look.PLCTypeToTbl(40)->CreateDevLimitTbl();
    EXPECT_EQ(limits->BitCount, 2u);
    EXPECT_EQ(limits->WordCount, 1u) << "the system device after ENDWD is not counted";
    // A head of 52 bytes and three entries of 18 give 106: two bit devices and one word device.
    EXPECT_EQ(limits->Size, 52u + 3 * 18);
    EXPECT_EQ(limits->KeyLow, 40);
    EXPECT_STREQ(limits->Comment, "Test type");
    // The code is made from class and sub-code: (0x02 * 8 | 0) * 32 is 0x0200.
    const CDevLimit* first = FindDevLimitEntry(limits, 1, 0x0200);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Highest, 0x3FFu);
    // The entries lie directly behind the head, bit devices before word devices, so index 1 is
    // "LB".
    const auto* entries = reinterpret_cast<const CDevLimit*>(limits + 1);
    // 0x50 | -3 is still -3 because the sign bits cover the class; times 32 that is -96, stored as
    // 0xFFA0.
    EXPECT_EQ(entries[1].Code, static_cast<WORD>(((0x0A * 8) | -3) * 32));  // sub-code taken signed
    EXPECT_EQ(entries[1].DevType, 8);
    EXPECT_EQ(entries[1].Attribute, 5);
    // The caller owns the table that CreateDevLimitTbl made and gives it back through this
    // function.
    CLadderTab::DeleteDevLImitTbl(limits);
}

TEST(LadderTabRecordTest, CountsBeyondTheBlockAreCut) {
    // Room for a head of 60 bytes and two entries of 38, 136 bytes in all.
    std::vector<BYTE> block(60 + 38 * 2, 0);
    const WORD type = 7;
    // Taken at its word, this count would need 60 + 500 * 38 = 19060 bytes, far beyond the block.
    const WORD count = 500;
    std::memcpy(block.data() + 3, &type, 2);
    std::memcpy(block.data() + 58, &count, 2);
    block[50] = 200;  // localized comments that are not there
    CLadderTab table;
    EXPECT_TRUE(table.Init("x", block.data(), block.size()));
    EXPECT_EQ(table.GetPLCType(), 7);
    // No entry within the block has class 0x04, so the search must end there and not run on to
    // entry 500. The zero-filled entries that do exist match class 0, as the next check shows.
    EXPECT_EQ(table.GetDevTbl(1, tolapi::DEVADRSTR{0x0400, 0}), nullptr);
    EXPECT_NE(table.GetDevTbl(1, tolapi::DEVADRSTR{0x0000, 0}), nullptr)
        << "the two entries the block holds";
    EXPECT_EQ(table.GetDefaultExtendedChgAscii(), 1);
    CDevLimitTbl* limits = table.CreateDevLimitTbl();
    EXPECT_LE(limits->BitCount + limits->WordCount, 2u);
    CLadderTab::DeleteDevLImitTbl(limits);
    // A null block of size 0 is accepted and replaces what the earlier Init had loaded, which
    // leaves an empty comment.
    EXPECT_TRUE(table.Init(nullptr, nullptr, 0));
    EXPECT_STREQ(table.GetPLCComment(), "");
}

TEST_F(ControllerTypesTest, PitcherConvertsDeviceTextsThroughTheTypesTable) {
    publishShipped();
    CPitcCncSvr pitcher(&m_owner);
    tolapi::DEVADRSTR address{};
    ASSERT_TRUE(pitcher.StrToDevAdr("D100", &address, 16, 3));
    // The device class is in the high byte of the code; only that byte is compared here.
    EXPECT_EQ(address.devCode >> 8, 0x10);
    EXPECT_EQ(address.address, 100);
    char text[32];
    ASSERT_TRUE(pitcher.DevAdrToStr(text, sizeof(text), &address, 16, 3));
    EXPECT_STREQ(text, "D100");
    EXPECT_FALSE(pitcher.StrToDevAdr("D100", &address, 99, 3)) << "no such type";
    EXPECT_FALSE(pitcher.StrToDevAdr("NOPE1", &address, 16, 3));
    EXPECT_EQ(pitcher.PLCTypeToTblDLL(16), pitcher.PLCTypeToTblDLL(16)) << "loaded once per type";

    struct Case {
        const char* text;
        WORD kind;
        bool ok;
        WORD code;
        WORD address;
    };
    // QMR number n is stored as address 9999 + n, so 5 becomes 10004. A bit suffix goes into the
    // low part of the code, .X3 making 0x4083, and is accepted only with kind 1, while the plain
    // form needs kind 3. The "~DEV#" form takes eight hex digits, four of code and then four of
    // address.
    const Case cases[] = {
        {"~QMR#5", 3, true, 0x4080, 10004},         {"~QMR#5", 1, false, 0, 0},
        {"~QMR#5.X3", 1, true, 0x4083, 10004},      {"~QMR#5.X3", 3, false, 0, 0},
        {"~DEV#0c800010", 3, true, 0x0C80, 0x0010},
    };
    for (const Case& c : cases) {
        tolapi::DEVADRSTR out{};
        EXPECT_EQ(pitcher.StrToDevAdr(c.text, &out, 16, c.kind), c.ok)
            << c.text << " kind " << c.kind;
        if (c.ok) {
            EXPECT_EQ(out.devCode, c.code) << c.text;
            EXPECT_EQ(out.address, c.address) << c.text;
        }
    }
    // The reverse at the upper end: 29999 - 9999 gives number 20000.
    tolapi::DEVADRSTR qmr{0x4080, 29999};
    ASSERT_TRUE(pitcher.DevAdrToStr(text, sizeof(text), &qmr, 16, 3));
    EXPECT_STREQ(text, "~QMR#20000");
    tolapi::DEVADRSTR qmrBit{0x4083, 10004};
    // Type 99 does not exist, yet the conversion works, since the QMR form needs no controller
    // table.
    ASSERT_TRUE(pitcher.DevAdrToStr(text, sizeof(text), &qmrBit, 99, 1));
    EXPECT_STREQ(text, "~QMR#5.X3");

    // An address LadderTab has no text for, used by a device symbol, gets the symbol's text.
    tolapi::DEVADRSTR unknown{0x7E00, 3};
    EXPECT_FALSE(pitcher.DevAdrToStr(text, sizeof(text), &unknown, 16, 3));
    // The same address was refused just before, so the symbol entry alone makes the difference.
    m_owner.deviceSymbols.insert(devAddressAsDword(unknown));
    ASSERT_TRUE(pitcher.DevAdrToStr(text, sizeof(text), &unknown, 16, 3));
    EXPECT_STREQ(text, "~DEV#7e000003");
}

TEST_F(ControllerTypesTest, StationTypesSplitAndMergeDeviceTexts) {
    publishShipped();
    CPitcCncSvr pitcher(&m_owner);
    int lowest = 0;
    int highest = 0;
    // The station range is given only for a type that has stations; type 16 has none and type 99
    // is unknown.
    ASSERT_TRUE(pitcher.IsMachineMode(0xA021, &lowest, &highest));
    EXPECT_EQ(lowest, 1);
    EXPECT_EQ(highest, 31);
    EXPECT_FALSE(pitcher.IsMachineMode(16, &lowest, &highest));
    EXPECT_FALSE(pitcher.IsMachineMode(99, &lowest, &highest));

    std::string name, address, station;
    // The station keeps its leading zero and loses the slash, and the address stays text, so
    // "0010" is not shortened to 10.
    ASSERT_TRUE(pitcher.SplitDevAddr("01/LS0010", name, address, station, 0xA021, 3));
    EXPECT_EQ(station, "01");
    EXPECT_EQ(name, "LS");
    EXPECT_EQ(address, "0010");
    // Each text is too short to hold a device after the station prefix. The three outputs still
    // hold the parts from the call above, so finding them empty shows that a failed split clears
    // them.
    for (const char* shortText : {"", "0", "01"}) {
        EXPECT_FALSE(pitcher.SplitDevAddr(shortText, name, address, station, 0xA021, 3))
            << shortText;
        EXPECT_TRUE(name.empty() && address.empty() && station.empty()) << shortText;
    }
    ASSERT_TRUE(pitcher.SplitDevAddr("D100", name, address, station, 16, 3));
    EXPECT_EQ(name, "D");
    EXPECT_EQ(address, "100");
    EXPECT_TRUE(station.empty());

    std::string merged;
    // The station is padded to two digits, so "1" comes out as "01".
    ASSERT_TRUE(pitcher.MergeDevAddr("LS", "0010", "1", merged, 0xA021));
    EXPECT_EQ(merged, "01/LS0010");
    ASSERT_TRUE(pitcher.MergeDevAddr("D", "100", "", merged, 16));
    EXPECT_EQ(merged, "D100");
    EXPECT_FALSE(pitcher.MergeDevAddr("D", "100", "", merged, 99));

    CComboBox box;
    ASSERT_TRUE(pitcher.GetDevNameList(box, 16, 3));
    ASSERT_GT(box.GetCount(), 0);
    EXPECT_EQ(box.GetLBText(0), "D");
}

TEST_F(ControllerTypesTest, LimitsOfQmrAndDeviceSymbolAddressesAreFixed) {
    publishShipped();
    CPitcCncSvr pitcher(&m_owner);
    // The bounds 10000 and 29999 are the stored addresses of QMR numbers 1 and 20000.
    const CDevLimit* qmrWord = pitcher.GetDevLimit(16, 3, tolapi::DEVADRSTR{0x4080, 10000});
    ASSERT_NE(qmrWord, nullptr);
    EXPECT_STREQ(qmrWord->Name, "~QMR#");
    EXPECT_EQ(qmrWord->Lowest, 10000u);
    EXPECT_EQ(qmrWord->Highest, 29999u);
    EXPECT_EQ(qmrWord->DevType, 0);
    EXPECT_EQ(qmrWord->Attribute, 0x44);
    // Asking for kind 1 with a bit code changes DevType from 0 to 1.
    EXPECT_EQ(pitcher.GetDevLimit(16, 1, tolapi::DEVADRSTR{0x4081, 10000})->DevType, 1);

    // This address gets its fixed limits only because it is in the owner's set; the last address
    // in this test is not, and gets null.
    m_owner.deviceSymbols.insert(devAddressAsDword(tolapi::DEVADRSTR{0x1200, 7}));
    const CDevLimit* symbol = pitcher.GetDevLimit(16, 1, tolapi::DEVADRSTR{0x1200, 7});
    ASSERT_NE(symbol, nullptr);
    EXPECT_STREQ(symbol->Name, "~DEV#");
    EXPECT_EQ(symbol->Code, 0x1200);
    EXPECT_EQ(symbol->Highest, 0xFFFFu);
    EXPECT_EQ(symbol->DevType, 1);
    EXPECT_EQ(pitcher.GetDevLimit(16, 3, tolapi::DEVADRSTR{0x1000, 7}), nullptr)
        << "no device-limit Look";

    std::string name;
    // A device symbol is named by its symbol, here "Sym0007". An address that is no symbol gets
    // its device text, "D100", and one with neither gives 9455.
    EXPECT_EQ(pitcher.MakeDeviceName(name, 1, tolapi::DEVADRSTR{0x1200, 7}, 3, 16), 0);
    EXPECT_EQ(name, "Sym0007");
    EXPECT_EQ(pitcher.MakeDeviceName(name, 1, tolapi::DEVADRSTR{0x1000, 100}, 3, 16), 0);
    EXPECT_EQ(name, "D100");
    EXPECT_EQ(pitcher.MakeDeviceName(name, 1, tolapi::DEVADRSTR{0x7E00, 1}, 3, 16), 9455);
}

TEST_F(ControllerTypesTest, ProjectFileProbeReadsTheTypeAtByte85) {
    const std::string path = (home() / "draw.dfw").string();
    std::vector<char> bytes(128, 0);
    // The type is stored low byte first, so 0x34 and 0x12 read as 0x1234.
    bytes[85] = 0x34;
    bytes[86] = 0x12;
    // The stream is a temporary, so the file is written out and closed before the probe opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), 128);
    WORD type = 0;
    ASSERT_TRUE(GetDFWFileToPLCType(path.c_str(), &type));
    EXPECT_EQ(type, 0x1234);
    // At 100 bytes the file still holds bytes 85 and 86, but it is refused: having the type
    // present is not enough.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), 100);
    EXPECT_FALSE(GetDFWFileToPLCType(path.c_str(), &type));
    EXPECT_FALSE(GetDFWFileToPLCType((home() / "missing.dfw").string().c_str(), &type));
    EXPECT_EQ(GetDefaultSeparateLimit(), 32u);
}

TEST(LadderTabExportsTest, ExportsPassTheirArgumentsToLadderTab) {
    BYTE address[4] = {0x03, 0x06, 0x10, 0x00};
    EXPECT_EQ(GetBitContinuity(&address, 16, 0, 0, 1),
              _LTAB_GetBitContinuity(&address, 16, 0, 0, 1));
    // Guards the comparison above, which would also hold if both calls returned 0.
    EXPECT_NE(GetBitContinuity(&address, 16, 0, 0, 1), 0u);
    // The upper word holds station 5 above the address 0x10, and the lower word holds the device
    // code 0x1200.
    const DWORD code = (DWORD{(5u << LTAB_STATION_SHIFT) | 0x10} << 16) | 0x1200;
    // The library function takes the code by pointer, so it gets a copy and the constant stays as
    // the input of the export.
    uint32_t copy = code;
    EXPECT_EQ(ToCutMachineNo(code, (5u << LTAB_STATION_SHIFT) | 0x10),
              _LTAB_CutMachineNoInAddrCode(&copy, (5u << LTAB_STATION_SHIFT) | 0x10) & 0xFFFF);
    // With the station bits cut from the upper word, only the address 0x10 is left.
    EXPECT_EQ(ToCutMachineNo(code, (5u << LTAB_STATION_SHIFT) | 0x10), 0x10);
}

}  // namespace
