// The filing image reader: images written by CardKit decoded into work ranges (item forms by
// display format and code bit, 32-bit items and their swapped halves, item counts of 32-bit
// files, block columns, descriptions from DLE headers, the too-many-blocks flag) and the codes of
// images it cannot read.
#include "actions/filing/data_mem.h"
#include "actions/filing/filing_texts.h"

#include "image_builder.h"
#include "tol_easy_double.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace actions::filing {
namespace {

using testing::file;
using testing::TestImage;

// Checks the decoding of image files end to end: a test describes an image, read writes it with
// the image builder and decodes it through the bound CardKit, and the cells of the resulting
// ranges are compared as text. Address texts come from a scripted double, which also collects the
// log lines. A range has 12 rows of labels and values before the items, which start at row 13 with
// one column per block. Ranges, rows and columns are counted from 1.
class DataMemReaderTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // The log checks below compare English wording, so the language is fixed here and released
        // in TearDown.
        setenv("CORVANE_LANGUAGE", "en", 1);
        setCardKitLibraryPath(TOLFILING_CARDKIT_PATH);
        easy.addressTexts = [](uint16_t code, uint16_t address, uint16_t kind) {
            return "DM" + std::to_string(address) + "/" + std::to_string(code) + "/" +
                   std::to_string(kind) + "   ";  // the library's buffer leaves blanks behind
        };
        context.easy = &easy;
        context.cardKit = &boundCardKit();
        context.log = RangeSetLog{&easy, "TolFiling:Reader:", &filingTexts()};
        context.serverHandle = 7;
        context.nodeValue = 16;
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    std::string path() const { return (home() / "image.bin").string(); }

    // The image decoded: its reader (asserting success).
    std::unique_ptr<CDataMem> read(const TestImage& image) {
        testing::writeImage(path(), image);
        auto data = std::make_unique<CDataMem>(context);
        // GoogleTest's ASSERT macros need a void function, so a failed read is only noted here and
        // the test goes on with the reader.
        EXPECT_EQ(data->ReadBinFile(path()), 0);
        return data;
    }
    static std::string at(CRangeSet& range, int32_t row, int32_t column) {
        std::string text;
        EXPECT_EQ(range.GetValue(row, column, text), 0);
        return text;
    }

    // Declared before context, which holds its address, so it is destroyed after it.
    actions::testing::TolEasyDouble easy;
    FilingContext context;
};

TEST_F(DataMemReaderTest, ItemsShowByDisplayFormatAndCodeBit) {
    struct Case {
        const char* what;
        int16_t mode;
        int16_t deviceCode;
        int32_t stored;
        const char* shown;
    };
    // Negative values show the width: -2 in 16 bits is 65536 - 2 = 65534, or FFFE, and -1 in 32
    // bits is 4294967295. Swapping the halves turns 1234 5678 into 5678 1234. The 32-bit rows
    // carry bit 7 (0x80) because their image has one device word, and half of that would round to
    // 0 items.
    const Case cases[] = {
        {"16-bit hexadecimal", 1, 0, -2, "FFFE"},
        {"16-bit signed", kModeCode, 0, -2, "-2"},
        {"16-bit unsigned", 0, 0, -2, "65534"},
        {"16-bit display format 3", 3, 0, 255, "FF"},
        {"32-bit unsigned", kModeLongItems, 0x80, -1, "4294967295"},
        {"32-bit signed", kModeLongItems | kModeCode, 0x80, -1, "-1"},
        {"32-bit hexadecimal", kModeLongItems | 2, 0x80, 0x1E5, "1E5"},
        {"32-bit halves swapped", kModeLongItems | 1, 0x80 | kDeviceCodeSwappedHalves, 0x12345678, "56781234"},
    };
    for (const Case& c : cases) {
        TestImage image;
        image.files = {file(9, c.mode, c.deviceCode, 1, 1, 1, c.stored)};
        auto data = read(image);
        ASSERT_NE(data->range(1), nullptr) << c.what;
        EXPECT_EQ(at(*data->range(1), 13, 1), c.shown) << c.what;
    }
}

TEST_F(DataMemReaderTest, TheWorkRangeCarriesLabelsModeRowsAndBlocks) {
    TestImage image;
    image.dles = {testing::dle(3, "first"), testing::dle(4, "other"), testing::dle(3, "second")};
    // The arguments run: number, mode, device code, device words, blocks, items and the first
    // item's value, from which the items count up.
    image.files = {file(3, kModeCode | kModeSendBlockName, 0x21, 2, 3, 2, 10),
                   file(4, 3 | kModeSendBlockNumber, 0, 1, 1, 1),
                   file(5, 0, 0, 1, 0, 1)};
    auto data = read(image);
    ASSERT_EQ(data->fileCount(), 3);
    CRangeSet& first = *data->range(1);
    EXPECT_EQ(std::pair(first.rows(), first.columns()), std::pair(14, 3));
    const std::vector<std::string> column1 = {"FILING DATA", "Description", "No of Data Blocks",
                                              "No of Data Items", "Address", "Data Format",
                                              "Display Format", "Code", "Send Block Name",
                                              "Send Block Number"};
    for (int32_t row = 1; row <= 10; ++row) EXPECT_EQ(at(first, row, 1), column1[row - 1]);
    EXPECT_EQ(at(first, 2, 2), "first") << "the first of two DLE headers of the file";
    EXPECT_EQ(at(first, 3, 2), "3");
    EXPECT_EQ(at(first, 4, 2), "2");
    EXPECT_EQ(at(first, 5, 2), "DM200/33/2") << "cut at the buffer's blanks";
    EXPECT_EQ(std::tuple(at(first, 6, 2), at(first, 7, 2), at(first, 8, 2), at(first, 9, 2), at(first, 10, 2)),
              std::tuple("0", "0", "1", "1", "0"));
    EXPECT_EQ(std::tuple(at(first, 11, 1), at(first, 11, 3), at(first, 12, 2)),
              std::tuple("Block0", "Block2", "name1"));
    EXPECT_EQ(std::tuple(at(first, 13, 1), at(first, 14, 1)), std::tuple("10", "11"));
    EXPECT_EQ(easy.addressTextCalls.at(0).handle, 7u);
    EXPECT_EQ(easy.addressTextCalls.at(0).nodeValue, 16);

    CRangeSet& second = *data->range(2);
    EXPECT_EQ(at(second, 2, 2), "other");
    // The labels stand in column 1 and their values in column 2, so fewer blocks cannot narrow the
    // range.
    EXPECT_EQ(std::pair(second.columns(), at(second, 12, 2)), std::pair(2, std::string()))
        << "one block still has two columns";
    EXPECT_EQ(std::tuple(at(second, 7, 2), at(second, 8, 2), at(second, 10, 2)), std::tuple("", "", "1"))
        << "display format 3 leaves rows 7 and 8 empty";

    CRangeSet& third = *data->range(3);
    EXPECT_EQ(at(third, 2, 2), "File no. 5") << "no DLE header of its number";
    EXPECT_EQ(std::pair(third.rows(), third.columns()), std::pair(13, 2)) << "no blocks: two columns";
    EXPECT_EQ(at(third, 11, 1), "");
}

TEST_F(DataMemReaderTest, ThirtyTwoBitFilesCountTheirItemsFromTheDeviceWords) {
    struct Case {
        int16_t devices;
        int16_t deviceCode;
        int32_t items;
    };
    // Half of the device words, a half going to the even count, unless bit 7 says one per word.
    const Case cases[] = {{7, 0, 4}, {5, 0, 2}, {6, 0, 3}, {7, 0x80, 7}, {0, 0, 0}};
    // The halves 3.5 and 2.5 go to 4 and 2; rounding up would give 3 for the second, cutting off
    // would give 3 for the first.
    for (const Case& c : cases) {
        TestImage image;
        image.files = {file(1, kModeLongItems, c.deviceCode, c.devices, 1, c.items)};
        auto data = read(image);
        EXPECT_EQ(data->range(1)->rows(), c.items + 12) << c.devices;
        EXPECT_TRUE(data->longFile(1));
        // 32-bit files ask for the address text with kind 6, where the 16-bit file above got 2.
        EXPECT_EQ(easy.addressTextCalls.back().kind, 6);
    }
}

TEST_F(DataMemReaderTest, AFileOfMoreThan256BlocksIsFlaggedWithItsNumberAndDecodingGoesOn) {
    TestImage image;
    // 257 is the smallest count over the limit, and as the last file it also shows that a later
    // one does not replace number 17.
    image.files = {file(1, 0, 0, 1, 2, 1), file(17, 0, 0, 1, 300, 1), file(18, 0, 0, 1, 257, 1)};
    auto data = read(image);
    EXPECT_TRUE(data->isRead());
    EXPECT_TRUE(data->tooManyBlocks());
    EXPECT_EQ(data->tooManyBlocksFile(), 17) << "the first such file";
    // All 300 columns are there: the flag does not shorten the range.
    EXPECT_EQ(data->range(2)->columns(), 300);
}

TEST_F(DataMemReaderTest, ImagesThatCannotBeReadGiveTheirCodesAndLogLines) {
    CDataMem data(context);
    // A missing file and a foreign one give the same code; only the log text tells them apart, and
    // only the first has a separator after the path.
    EXPECT_EQ(data.ReadBinFile((home() / "none.bin").string()), kResultOpenBinary);
    ASSERT_EQ(easy.log.size(), 1u);
    EXPECT_EQ(easy.log[0].level, kLogInformation);
    EXPECT_EQ(easy.log[0].text, (home() / "none.bin").string() + " : Can't open the file.");

    easy.log.clear();
    {
        // The block closes the stream, so the text is on disk before the reader opens the file.
        std::ofstream foreign(path());
        foreign << "not an image";
    }
    EXPECT_EQ(data.ReadBinFile(path()), kResultOpenBinary);
    ASSERT_EQ(easy.log.size(), 1u);
    EXPECT_EQ(easy.log[0].text, path() + "File open error");

    // An image cut inside its first file: the read error's text after the path.
    TestImage image;
    image.files = {file(1, 0, 0, 4, 2, 4)};
    testing::writeImage(path(), image);
    // The file still opens, so the failure comes while decoding and has the other code.
    std::filesystem::resize_file(path(), std::filesystem::file_size(path()) - 3);
    easy.log.clear();
    EXPECT_EQ(data.ReadBinFile(path()), kResultAnalyseBinary);
    EXPECT_FALSE(data.isRead());
    ASSERT_FALSE(easy.log.empty());
    EXPECT_EQ(easy.log.back().text, path() + "File read error");
}

TEST_F(DataMemReaderTest, ASecondReadStartsFromNothing) {
    TestImage many;
    many.files = {file(1, 0, 0, 1, 300, 1), file(2, 0, 0, 1, 1, 1)};
    TestImage one;
    // Another number and few blocks: a file count, flag or header left from the first read would
    // show.
    one.files = {file(9, 0, 0, 1, 1, 1)};
    CDataMem data(context);
    testing::writeImage(path(), many);
    ASSERT_EQ(data.ReadBinFile(path()), 0);
    testing::writeImage(path(), one);
    ASSERT_EQ(data.ReadBinFile(path()), 0);
    EXPECT_EQ(data.fileCount(), 1);
    EXPECT_FALSE(data.tooManyBlocks());
    EXPECT_EQ(data.header()->GetFileHeader(1).File_number, 9);
}

}  // namespace
}  // namespace actions::filing
