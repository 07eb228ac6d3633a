// The filing header file ".cvg": hand-typed bytes, the 114-byte file of no DLE headers and two
// files, writing before the tables exist, a read-only file, and counts the file cannot hold.
#include "actions/filing/csv_header.h"
#include "actions/filing/filing_texts.h"

#include "file_text.h"
#include "tol_easy_double.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace actions::filing {
namespace {

namespace fs = std::filesystem;

// Zero-suppress 1, one DLE header, two files.
const std::vector<uint8_t> kGolden = {
    0x01, 0x00,                                      // zero-suppress word
    0x12, 0x38, 0x00, 0x01, 0x00, 0x00,              // Hdr_code, Hdr_size, Data_size 0x100
    0x02, 0x00, 0x03, 0x00, 0x10, 0x00,              // File_attr 2, File_number 3, KX_Type 16
    0x44, 0x33, 0x22, 0x11, 0x05, 0x00,              // File_data, dummy 5
    'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0,                                            // Comment "AB"
    1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,  // ESC 1, 2, 3, 4, -1
    0x01, 0x00, 0x00, 0x00,                          // DLE count 1
    0x01, 0x00, 0x07, 0x00, 0x20, 0x00, 0x64, 0x00,  // DLE 1, file 7, code 0x20, start 100
    'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0,                                            // its comment "C"
    0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // folder 1, size 0x200, 2 files
    0x07, 0x00, 0x14, 0x00, 0x01, 0x00, 0x02, 0x00, 0x08, 0x00, 0x20, 0x00, 0x64, 0x00,  // file 7
    0x0C, 0x00, 0x1E, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x40, 0x00, 0xFF, 0xFF,  // file 12
};

// Turns the text into unsigned bytes, so that 0xFF compares as 255 and not as a negative char.
std::vector<uint8_t> bytesOf(const fs::path& path) {
    const std::string text = actions::testing::fileText(path);
    return {text.begin(), text.end()};
}
// Truncates first: the damaged files share one name, and a shorter one must not keep the tail of
// the longer file before it.
void put(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The log holds a pointer to easy, so easy is declared first and outlives it.
class HeaderFileTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    std::string path(const char* name) const { return (home() / name).string(); }

    // The records of the golden file.
    void fill(CCsvHeader& header) {
        // Fills a header in the order its tables need: the DLE count before the DLE record, and
        // the folder header with its file count before the file records. Record positions count
        // from 1.
        header.SetZeroSupress(1);
        GRAFHDR g{};
        g.Hdr_code = 0x12;
        g.Hdr_size = 0x38;
        g.Data_size = 0x100;
        g.File_attr = 2;
        g.File_number = 3;
        g.KX_Type = 0x10;
        // Four different bytes make the byte order visible: the file must hold 44 33 22 11.
        g.File_data = 0x11223344;
        g.dummy = 5;
        std::memcpy(g.Comment, "AB", 2);
        std::memset(g.hole1, 0xEE, 2);  // holes are never written
        header.SetGraphHeader(g);
        // The -1 checks that the value is stored as a signed 32-bit number, four bytes of 0xFF.
        header.SetESCHeader({1, 2, 3, 4, -1});
        header.SetDLECounts(1);
        DLEHDR d{1, 7, 0x20, 100, {}};
        d.Comment[0] = 'C';
        header.SetDLEHeader(d, 1);
        FOLDHDR f{};
        f.Fold_number = 1;
        f.Fold_size = 0x200;
        f.File_counts = 2;
        // Another hole filled with junk; it has to read back as 0.
        f.hole[0] = 0xEE;
        header.SetFolderHeader(f);
        header.SetFileHeader({7, 20, 1, 2, 8, 0x20, 100}, 1);
        header.SetFileHeader({12, 30, 3, 4, 5, 0x40, -1}, 2);
    }

    actions::testing::TolEasyDouble easy;
    RangeSetLog log{&easy, "TolFiling:Test:", &filingTexts()};
};

TEST_F(HeaderFileTest, WritesTheHandTypedBytesAndReadsEveryFieldBackWithTheHolesZero) {
    // Checks the typed table itself: 86 fixed bytes, 40 for each DLE header and 14 for each file
    // record, 154 in all.
    ASSERT_EQ(kGolden.size(), 86u + 40u + 2u * 14u);
    CCsvHeader header(log);
    fill(header);
    ASSERT_EQ(header.Flash(path("h.cvg")), 0);
    EXPECT_TRUE(header.IsWrite());
    EXPECT_EQ(bytesOf(path("h.cvg")), kGolden);
    ASSERT_EQ(easy.log.size(), 1u);
    // The file did not exist before, which the log marks as NEW.
    EXPECT_EQ(easy.log[0].text, path("h.cvg") + " : NEW");

    CCsvHeader back(log);
    ASSERT_EQ(back.GetFlash(path("h.cvg")), 0);
    EXPECT_TRUE(back.IsRead());
    EXPECT_EQ(back.GetZeroSupress(), 1);
    // The header in memory may still hold the junk put in the hole, while the one read back has
    // zeros there. Clearing it lets memcmp compare the whole record, comment included.
    GRAFHDR expected = header.GetGraphHeader();
    std::memset(expected.hole1, 0, 2);
    const GRAFHDR g = back.GetGraphHeader();
    EXPECT_EQ(std::memcmp(&g, &expected, sizeof g), 0);
    const ESCHDR e = back.GetESCHeader();
    EXPECT_EQ(std::tuple(e.Char_adr, e.End_adr), std::tuple(1, -1));
    ASSERT_EQ(back.GetDLECounts(), 1);
    DLEHDR d{};
    back.GetDLEHeader(1, d);
    EXPECT_EQ(std::tuple(d.DLE_Type, d.File_number, d.Device_code, d.Start_adr, d.Comment[0]),
              std::tuple(1, 7, 0x20, 100, 'C'));
    const FOLDHDR f = back.GetFolderHeader();
    EXPECT_EQ(std::tuple(f.Fold_number, f.hole[0], f.Fold_size, f.File_counts), std::tuple(1, 0, 0x200, 2));
    const FILEHDR second = back.GetFileHeader(2);
    EXPECT_EQ(std::tuple(second.File_number, second.mode, second.Device_code, second.Start_adr),
              std::tuple(12, 5, 0x40, -1));
    // With two files the valid positions are 1 and 2; the ones just outside give a zeroed record
    // instead of reading past the table.
    for (int32_t outside : {0, 3}) {
        const FILEHDR none = back.GetFileHeader(outside);
        EXPECT_EQ(std::tuple(none.File_number, none.Block_counts, none.Start_adr), std::tuple(0, 0, 0));
    }
}

TEST_F(HeaderFileTest, NoDleHeadersAndTwoFilesMakeA114ByteFile) {
    CCsvHeader header(log);
    header.SetDLECounts(0);
    FOLDHDR f{};
    f.File_counts = 2;
    header.SetFolderHeader(f);
    header.SetFileHeader({5, 0, 0, 0, 0, 0, 0}, 1);
    header.SetFileHeader({6, 0, 0, 0, 0, 0, 0}, 2);
    ASSERT_EQ(header.Flash(path("small.cvg")), 0);
    // 86 fixed bytes, no DLE headers and 2 x 14 for the files make 114.
    EXPECT_EQ(fs::file_size(path("small.cvg")), 114u);
    CCsvHeader back(log);
    ASSERT_EQ(back.GetFlash(path("small.cvg")), 0);
    EXPECT_EQ(back.GetDLECounts(), 0);
    EXPECT_EQ(back.GetFILEHDRCounts(), 2);
    EXPECT_EQ(back.GetFileHeader(1).File_number, 5);
    EXPECT_EQ(back.GetFileHeader(2).File_number, 6);
}

TEST_F(HeaderFileTest, FlashBeforeTheTablesExistMakesNoFile) {
    CCsvHeader header(log);
    // Only the DLE count is set. Without a folder header there is no table of file records, so
    // Flash has to give up before it creates the file; an empty one left behind would look like a
    // header.
    header.SetDLECounts(1);
    EXPECT_EQ(header.Flash(path("early.cvg")), kHeaderSystemError);
    EXPECT_FALSE(fs::exists(path("early.cvg")));
    EXPECT_TRUE(easy.log.empty()) << "154 is not logged";
    EXPECT_FALSE(header.IsWrite());
}

TEST_F(HeaderFileTest, AReadOnlyHeaderFileIsNeverOverwritten) {
    put(path("ro.cvg"), {1, 2, 3});
    // No write bit for anyone: read-only even for root, who could still write it.
    fs::permissions(path("ro.cvg"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    CCsvHeader header(log);
    // A complete header, so the refusal can only come from the file and not from missing tables.
    fill(header);
    EXPECT_EQ(header.Flash(path("ro.cvg")), kHeaderCantOpen);
    EXPECT_EQ(bytesOf(path("ro.cvg")), std::vector<uint8_t>({1, 2, 3}));
    ASSERT_EQ(easy.log.size(), 1u);
    EXPECT_EQ(easy.log[0].text, "CSV Write :" + path("ro.cvg") + " Can't open the file.");
    EXPECT_EQ(easy.log[0].level, kLogError);
}

TEST_F(HeaderFileTest, CountsTheFileCannotHoldGive151BeforeAnyTable) {
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        size_t cut;  // 0: the whole file
    };
    // Offset 72 is the DLE count, after 2 + 50 + 20 bytes; 122 is the file count, after the one
    // 40-byte DLE header and the first 6 bytes of the folder header. A DLE count of 0x10000 would
    // need 65536 x 40 bytes, and three files need 42 bytes where 28 are left. The cuts end the
    // file at byte 30, inside the graph header, and one byte short of the last record.
    const Case cases[] = {
        {"negative DLE count", 72, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"DLE count beyond the file", 72, {0x00, 0x00, 0x01, 0x00}, 0},
        {"negative file count", 122, {0xFF, 0xFF}, 0},
        {"file count beyond the file", 122, {0x03, 0x00}, 0},
        {"cut inside the graph header", 0, {}, 30},
        {"cut inside a file record", 0, {}, kGolden.size() - 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = kGolden;
        // Overwrites the count in place, so the rest of the file stays valid; the cut cases have
        // no bytes and copy nothing.
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + long(c.offset));
        if (c.cut != 0) bytes.resize(c.cut);
        put(path("bad.cvg"), bytes);
        CCsvHeader header(log);
        EXPECT_EQ(header.GetFlash(path("bad.cvg")), kHeaderReadError) << c.what;
        EXPECT_FALSE(header.IsRead()) << c.what;
        // Checked only where the DLE count itself is wrong; in the file count cases that table
        // comes earlier in the file and is valid.
        if (c.offset == 72) {
            EXPECT_EQ(header.GetDLECounts(), 0) << c.what << ": no table was made";
        }
    }
    CCsvHeader header(log);
    // Drops whatever the damaged files logged, so the missing file's line can be counted alone.
    easy.log.clear();
    EXPECT_EQ(header.GetFlash(path("missing.cvg")), kHeaderMissing);
    ASSERT_EQ(easy.log.size(), 1u);
    EXPECT_EQ(easy.log[0].text, path("missing.cvg") + " : The file doesn't exist.");
    // Logging switched off writes nothing.
    header.SetLog(false);
    // The result is the same with logging off; only the line is left out, so the log still has one
    // entry.
    EXPECT_EQ(header.GetFlash(path("missing.cvg")), kHeaderMissing);
    EXPECT_EQ(easy.log.size(), 1u);
}

}  // namespace
}  // namespace actions::filing
