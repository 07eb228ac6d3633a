// Rows to and from the binary records of the server's tables, checked byte by byte at the offsets
// of the published layouts: nodes (both forms), symbols, actions and the project-common record.
#include "planbase/npj_images.h"
#include "planbase/npj_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace planbase;

// Copies the bytes out instead of casting the pointer, so the offset need not be aligned for T. T
// must be trivially copyable, and the caller must keep offset plus size inside the record.
template <class T>
T valueAt(const void* base, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const BYTE*>(base) + offset, sizeof(T));
    return value;
}

// Stops at the first zero byte or at the field size, so a field filled to its end without a
// terminator is read safely within its bounds.
std::string textAt(const void* base, size_t offset, size_t size) {
    const char* text = static_cast<const char*>(base) + offset;
    return std::string(text, strnlen(text, size));
}

// Keeps zero bytes too, which lets a test check the padding that textAt() would hide.
std::vector<BYTE> bytesAt(const void* base, size_t offset, size_t size) {
    const BYTE* at = static_cast<const BYTE*>(base) + offset;
    return std::vector<BYTE>(at, at + size);
}

CNodePropertyDB sampleNode() {
    CNodePropertyDB row;
    row.ID = 44;
    // With the top bit set these values do not fit a positive 32-bit LONG, hence the casts; the
    // record must carry the same bits.
    row.IPAdr = static_cast<LONG>(0xC0A8010Au);
    row.SubnetMask = static_cast<LONG>(0xFFFFFF00u);
    row.DefaultRoute = 0x0A0B0C0D;
    row.EditAccess = 1;
    row.ReadAccess = 2;
    row.WriteAccess = 3;
    row.NowOperator = 4;
    row.Participation = 0x1FF;  // only the low byte travels
    row.EXTENDED_CHG_ASCI = 6;
    row.DownLoadFlag = 1;
    row.PLCType = 0x0203;
    // Longer than the 256-byte field, so the full record has to cut it.
    row.ScreenData = std::string(300, 'x');
    row.My = "Node_A";
    row.Password = "abc";
    row.SeparateLimit = -1;
    row.S100Date = 0x11223344;
    row.ErrorBeep = 7;
    row.ErrorDisp = 8;
    row.S1Date = 0x55667788;
    row.S10002Date = 0x0BADF00D;
    return row;
}

TEST(NodeRecordTest, FullRecordHoldsEveryFieldAtItsOffset) {
    CNodeProperty record;
    // A filler that is neither zero nor a sample value: a byte the conversion skips stays 0xAA and
    // fails the checks, including the reserved bytes expected to be zero.
    std::memset(&record, 0xAA, sizeof(record));
    const CNodePropertyDB row = sampleNode();
    // The last argument picks the form: 0 writes the full record of 356 bytes, 1 the short one of
    // 88.
    ASSERT_EQ(CDBNodePropertyDBToBin(&row, &record, 0), 1);
    const void* r = &record;
    // The record starts with its own size. The last field sits at 352 and takes 4 bytes, which
    // gives 356.
    EXPECT_EQ(valueAt<DWORD>(r, 0), 356u);
    EXPECT_EQ(valueAt<DWORD>(r, 4), 0u);
    EXPECT_EQ(valueAt<DWORD>(r, 8), 0xC0A8010Au);
    EXPECT_EQ(valueAt<DWORD>(r, 12), 0xFFFFFF00u);
    EXPECT_EQ(valueAt<DWORD>(r, 16), 0x0A0B0C0Du);
    // Six one-byte fields in a row from offset 20; the fifth shows 0x1FF reduced to 0xFF.
    EXPECT_EQ(bytesAt(r, 20, 6), (std::vector<BYTE>{1, 2, 3, 4, 0xFF, 6}));
    EXPECT_EQ(valueAt<WORD>(r, 26), 1);
    EXPECT_EQ(valueAt<DWORD>(r, 28), 0x0203u);
    // The three characters are followed by zeros up to the full eight bytes of the field.
    EXPECT_EQ(bytesAt(r, 32, 8), (std::vector<BYTE>{'a', 'b', 'c', 0, 0, 0, 0, 0}));
    EXPECT_EQ(textAt(r, 40, 32), "Node_A");
    EXPECT_EQ(bytesAt(r, 72, 10), std::vector<BYTE>(10, 0));
    EXPECT_EQ(valueAt<BYTE>(r, 82), 7);
    EXPECT_EQ(valueAt<BYTE>(r, 83), 8);
    EXPECT_EQ(valueAt<DWORD>(r, 84), 0x11223344u);
    EXPECT_EQ(textAt(r, 88, 256), std::string(255, 'x'));  // cut to 255 and terminated
    EXPECT_EQ(valueAt<DWORD>(r, 344), 0xFFFFFFFFu);
    EXPECT_EQ(valueAt<DWORD>(r, 348), 0x55667788u);
    EXPECT_EQ(valueAt<DWORD>(r, 352), 0x0BADF00Du);
}

TEST(NodeRecordTest, ShortRecordWritesOnlyItsEightyEightBytes) {
    std::vector<BYTE> buffer(tolapi::kNodePropertyFullSize, 0xEE);
    // The buffer has room for the full form, so a short conversion that wrote too much would
    // change the filler instead of running past the end.
    const CNodePropertyDB row = sampleNode();
    ASSERT_EQ(CDBNodePropertyDBToBin(&row, reinterpret_cast<CNodeProperty*>(buffer.data()), 1), 1);
    EXPECT_EQ(valueAt<DWORD>(buffer.data(), 0), 88u);
    // The last field of the short form: it starts at 84 and ends exactly at byte 88.
    EXPECT_EQ(valueAt<DWORD>(buffer.data(), 84), 0x11223344u);
    EXPECT_EQ(std::vector<BYTE>(buffer.begin() + 88, buffer.end()),
              std::vector<BYTE>(356 - 88, 0xEE));
}

TEST(NodeRecordTest, TextsAreCutWithoutSplittingACharacter) {
    CNodePropertyDB row;
    row.My = "";
    // Each character takes three bytes. The 32-byte field keeps one byte for the terminator, so 31
    // are usable: ten characters take 30, and an eleventh would be split.
    for (int i = 0; i < 11; ++i) row.My += "ノ";  // 33 bytes
    row.Password = "12345678901";
    CNodeProperty record;
    ASSERT_EQ(CDBNodePropertyDBToBin(&row, &record, 0), 1);
    EXPECT_EQ(textAt(&record, 40, 32), row.My.substr(0, 30));  // ten whole characters
    // The password field has no terminator, so all eight bytes hold text and a reader has to stop
    // by length.
    EXPECT_EQ(bytesAt(&record, 32, 8), (std::vector<BYTE>{'1', '2', '3', '4', '5', '6', '7', '8'}));

    CNodePropertyDB back;
    ASSERT_EQ(CDBNodePropertyBinToDB(&back, &record), 1);
    EXPECT_EQ(back.Password, "12345678");  // eight bytes, no terminator in the record
    EXPECT_EQ(back.My, row.My.substr(0, 30));
}

TEST(NodeRecordTest, BackToARowKeepsTheIdAndNormalisesTheFlag) {
    CNodeProperty record;
    const CNodePropertyDB row = sampleNode();
    ASSERT_EQ(CDBNodePropertyDBToBin(&row, &record, 0), 1);
    // Any nonzero flag must come back as 1, the value the sample row already has.
    record.DownLoadFlag = 7;
    CNodePropertyDB back;
    // The record has no place for the ID, so the conversion must leave the value the target row
    // held before.
    back.ID = 99;
    ASSERT_EQ(CDBNodePropertyBinToDB(&back, &record), 1);
    // The sample row with the losses of the trip applied: the low byte of Participation and the
    // screen text cut to 255.
    CNodePropertyDB expected = row;
    expected.ID = 99;
    expected.Participation = 0xFF;
    expected.ScreenData = std::string(255, 'x');
    EXPECT_EQ(back, expected);
    // A null row or a null record gives 0 where a conversion gives 1.
    EXPECT_EQ(CDBNodePropertyBinToDB(nullptr, &record), 0);
    EXPECT_EQ(CDBNodePropertyDBToBin(&row, nullptr, 1), 0);
}

TEST(SymbolRecordTest, HoldsItsFieldsAtTheirOffsetsAndComesBack) {
    CSymbolDB row;
    row.ID = 3;
    row.Property = 0x10;
    row.IPAdr = -1;
    row.Symbol = std::string(40, 'S');
    row.Device = "D0100";
    row.SamplingTime = 250;
    CSymbol record;
    std::memset(&record, 0xAA, sizeof(record));
    ASSERT_EQ(CDBSymbolDBToBin(&row, &record), 1);
    EXPECT_EQ(valueAt<DWORD>(&record, 0), 0x10u);
    EXPECT_EQ(valueAt<DWORD>(&record, 4), 0xFFFFFFFFu);
    // The field runs from 8 to 39, so 31 characters fit and byte 39 is the terminator.
    EXPECT_EQ(textAt(&record, 8, 32), std::string(31, 'S'));
    EXPECT_EQ(valueAt<BYTE>(&record, 39), 0);
    EXPECT_EQ(textAt(&record, 40, 32), "D0100");
    // The five characters of the device end at 45; the other 27 bytes of its 32 must be zeros and
    // not the filler.
    EXPECT_EQ(bytesAt(&record, 45, 27), std::vector<BYTE>(27, 0));
    EXPECT_EQ(valueAt<DWORD>(&record, 72), 250u);

    CSymbolDB back;
    ASSERT_EQ(CDBSymbolBinToDB(&back, &record), 1);
    row.Symbol.resize(31);
    // The ID does not travel, so it is cleared to match the freshly made row.
    row.ID = 0;
    EXPECT_EQ(back, row);
}

TEST(ActionRecordTest, CarriesTheWholeParameterBehindTheFixedPart) {
    CActionDB row;
    row.ActionName = "Csv";
    row.ActionNo = 0xF001;
    row.AttachmentObject = std::string(200, 'P');
    row.Parameter = std::string(1000, 'q') + "end";
    row.AttachmentNo = 5;
    row.ExtraWord = 6;
    const int size = GetCActionSize(&row);
    // The 183 fixed bytes and one terminator make 184; the text adds 1000 and 3. The buffer must
    // be sized from this result because the record's length depends on the row.
    ASSERT_EQ(size, 184 + 1003);
    // Four extra bytes act as a fence behind the record.
    std::vector<BYTE> buffer(static_cast<size_t>(size) + 4, 0xEE);
    ASSERT_EQ(CDBActionDBToBin(&row, reinterpret_cast<CAction*>(buffer.data())), 1);
    const BYTE* r = buffer.data();
    EXPECT_EQ(valueAt<DWORD>(r, 0), static_cast<DWORD>(size));
    EXPECT_EQ(valueAt<DWORD>(r, 4), 0u);
    EXPECT_EQ(textAt(r, 8, 32), "Csv");
    EXPECT_EQ(valueAt<DWORD>(r, 40), 0xF001u);
    // The field has 129 bytes, from 44 to 172, so 128 of the 200 characters stay in front of the
    // terminator.
    EXPECT_EQ(textAt(r, 44, 129), std::string(128, 'P'));
    // The row holds 5 and 6 for the number and the word, but the record goes out with zeros in
    // their place.
    EXPECT_EQ(bytesAt(r, 173, 10), std::vector<BYTE>(10, 0));  // module number, reserved, word
    EXPECT_EQ(textAt(r, 183, 2000), row.Parameter);
    // The text starts at 183 and is 1003 long, so its terminator is byte 1186, the last one of the
    // record.
    EXPECT_EQ(valueAt<BYTE>(r, size - 1), 0);
    EXPECT_EQ(valueAt<BYTE>(r, size), 0xEE);  // nothing beyond the record

    // The server fills the module number in; it comes back into the row.
    auto* record = reinterpret_cast<CAction*>(buffer.data());
    record->AttachmentNo = 9;
    // This word is written as zero but read back into ExtraWord.
    record->Reserved181 = 0x1234;
    CActionDB back;
    ASSERT_EQ(CDBActionBinToDB(&back, record), 1);
    EXPECT_EQ(back.ActionName, "Csv");
    EXPECT_EQ(back.ActionNo, 0xF001);
    EXPECT_EQ(back.AttachmentObject, std::string(128, 'P'));
    EXPECT_EQ(back.Parameter, row.Parameter);
    EXPECT_EQ(back.AttachmentNo, 9u);
    EXPECT_EQ(back.ExtraWord, 0x1234);
}

TEST(ActionRecordTest, ParameterIsReadOnlyWithinTheRecordSize) {
    std::vector<BYTE> buffer(184 + 8, 'z');  // no terminator anywhere in the text
    auto* record = reinterpret_cast<CAction*>(buffer.data());
    // Clears only the fixed part. It has to come before Size is set, since Size lies in the first
    // bytes.
    std::memset(buffer.data(), 0, 183);
    record->Size = 184 + 4;
    CActionDB back;
    ASSERT_EQ(CDBActionBinToDB(&back, record), 1);
    // 188 minus 183 leaves five bytes; the last four of the buffer lie beyond Size and must not be
    // read.
    EXPECT_EQ(back.Parameter, "zzzzz");  // the 5 bytes from 183 to the record's end
}

TEST(ProjectCommonRecordTest, HoldsTheSettingsAtTheirOffsetsAndOnlyEightPasswordBytes) {
    CProjectCommonDB row;
    row.ID = 1;
    // The eight values 101 to 108 are given in the order of the record, so the loop below can
    // check them as one run of 4-byte fields from offset 8 to 39.
    row.ProjectID = 101;
    row.CharTime = 102;
    row.KeepAliveTime = 103;
    row.ProtoclTime = 104;
    row.FrameTime = 105;
    row.TCPIPTime = 106;
    row.RSNetID = 107;
    row.RSSubnetMask = 108;
    row.BaudRate = 109;
    row.PortNo = -3;
    row.NpjRemotePassword = "remote-pass";
    row.ProjectFlags = 110;
    row.ProtoclTime2 = 111;
    CProjectCommon record;
    std::memset(&record, 0xAA, sizeof(record));
    ASSERT_EQ(CDBProjectCommonDBToBin(&row, &record), 1);
    EXPECT_EQ(valueAt<DWORD>(&record, 0), 68u);
    EXPECT_EQ(valueAt<DWORD>(&record, 4), 0u);
    for (DWORD i = 0; i < 8; ++i) EXPECT_EQ(valueAt<DWORD>(&record, 8 + 4 * i), 101u + i) << i;
    // The port is a signed 16-bit field; the two bytes after it are zero padding that brings the
    // next field to 44.
    EXPECT_EQ(valueAt<int16_t>(&record, 40), -3);
    EXPECT_EQ(valueAt<WORD>(&record, 42), 0);
    EXPECT_EQ(valueAt<DWORD>(&record, 44), 109u);
    EXPECT_EQ(bytesAt(&record, 48, 8), (std::vector<BYTE>{'r', 'e', 'm', 'o', 't', 'e', '-', 'p'}));
    EXPECT_EQ(valueAt<DWORD>(&record, 56), 110u);
    EXPECT_EQ(valueAt<DWORD>(&record, 60), 0u);
    EXPECT_EQ(valueAt<DWORD>(&record, 64), 111u);

    CProjectCommonDB back;
    // Set by hand because the record carries no ID.
    back.ID = 1;
    ASSERT_EQ(CDBProjectCommonBinToDB(&back, &record), 1);
    row.NpjRemotePassword = "remote-p";
    EXPECT_EQ(back, row);
}

TEST(ProviderRecordTest, ProviderRowsHaveNoSingleRecordForm) {
    CProvidResourceDB item;
    CSyncScheduleDB sheet;
    BYTE untouched[4] = {1, 2, 3, 4};
    // The two conversions return different values, yet the first byte of the buffer is the same
    // after both. A result of 1 for an item therefore does not mean that a record was written.
    EXPECT_EQ(CDBProvidResourceDBToBin(&item, untouched), 1);
    EXPECT_EQ(CDBSyncScheduleDBToBin(&sheet, untouched), 0);
    EXPECT_EQ(untouched[0], 1);
}

}  // namespace
