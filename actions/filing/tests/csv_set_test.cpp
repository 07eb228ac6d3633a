// The CSV set of a decoded image: one file per filing file named by its number (four digits with
// the zero-suppress word), all rows of its work range, the header file beside the folder with the
// same word; a file of more than 256 blocks refuses the workbook before any office starts and
// still gets its CSV file.
#include "actions/filing/data_mem.h"
#include "actions/filing/filing_texts.h"

#include "file_text.h"
#include "image_builder.h"
#include "tol_easy_double.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace actions::filing {
namespace {

namespace fs = std::filesystem;
using testing::file;

class CsvSetTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        setCardKitLibraryPath(TOLFILING_CARDKIT_PATH);
        setTolEasyLibraryPath(TOLFILING_TOLEASY_PATH);
        context.easy = &addresses;  // the real packed strings write the lines, through the log
        context.cardKit = &boundCardKit();
        context.log = RangeSetLog{&boundTolEasy(), "TolFiling:Csv:", &filingTexts()};
        context.office = [this](std::string&) {
            ++officesStarted;
            return automation::DispatchPtr();
        };
        testing::TestImage image;
        image.files = {file(7, kModeSendBlockName, 0, 2, 1, 2, 5), file(12, 0, 0, 1, 300, 1)};
        testing::writeImage(path("image.bin"), image);
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    std::string path(const char* name) const { return (home() / name).string(); }

    actions::testing::TolEasyDouble addresses;
    FilingContext context;
    int officesStarted = 0;
};

TEST_F(CsvSetTest, FilesAreNamedByNumberAndTheHeaderFileHoldsTheSameWord) {
    for (int16_t zero : {int16_t{1}, int16_t{0}}) {
        context.zeroSuppress = zero;
        const std::string folder = path(zero != 0 ? "padded" : "plain");
        CDataMem data(context);
        ASSERT_EQ(data.ReadBinFile(path("image.bin")), 0);
        ASSERT_EQ(data.MakeCSVFiling(folder), 0) << zero;
        const std::string seven = folder + (zero != 0 ? "/0007.csv" : "/7.csv");
        const std::string twelve = folder + (zero != 0 ? "/0012.csv" : "/12.csv");
        EXPECT_TRUE(fs::exists(seven)) << seven;
        EXPECT_TRUE(fs::exists(twelve)) << twelve;
        CCsvHeader header(context.log);
        ASSERT_EQ(header.GetFlash(folder + ".cvg"), 0);
        EXPECT_EQ(header.GetZeroSupress(), zero);
        EXPECT_EQ(header.GetFILEHDRCounts(), 2);
        // All rows of the work range, the two "Send" rows included; the library's dialect quotes
        // an empty last field.
        const std::string lines = actions::testing::fileText(seven);
        EXPECT_EQ(lines,
                  "FILING DATA,\"\"\r\nDescription,File no. 7\r\nNo of Data Blocks,1\r\n"
                  "No of Data Items,2\r\nAddress,\"\"\r\nData Format,0\r\nDisplay Format,0\r\n"
                  "Code,0\r\nSend Block Name,1\r\nSend Block Number,0\r\nBlock0,\"\"\r\n"
                  "name0,\"\"\r\n5,\"\"\r\n6,\"\"\r\n");
    }
}

TEST_F(CsvSetTest, ThreeHundredBlocksRefuseTheWorkbookButNotTheCsvSet) {
    CDataMem data(context);
    ASSERT_EQ(data.ReadBinFile(path("image.bin")), 0);
    EXPECT_EQ(data.MakeEXCELFiling(path("image.xls")), kResultAnalyseBinary);
    EXPECT_EQ(officesStarted, 0);
    EXPECT_FALSE(fs::exists(path("image.xls")));
    EXPECT_EQ(data.MakeCSVFiling(path("image")), 0);
    EXPECT_TRUE(fs::exists(path("image.cvg")));
}

TEST_F(CsvSetTest, AFolderThatCannotBeMadeOrAReadOnlyHeaderFileGives9875) {
    CDataMem data(context);
    ASSERT_EQ(data.ReadBinFile(path("image.bin")), 0);
    std::ofstream(path("blocked")) << "a file where the folder goes";
    EXPECT_EQ(data.MakeCSVFiling(path("blocked")), kResultWriteCsv);
    std::ofstream(path("ro.cvg")) << "kept";
    fs::permissions(path("ro.cvg"), fs::perms::owner_read);
    EXPECT_EQ(data.MakeCSVFiling(path("ro")), kResultWriteCsv);
    EXPECT_EQ(actions::testing::fileText(path("ro.cvg")), "kept");
    EXPECT_TRUE(fs::exists(path("ro") + "/7.csv")) << "the files before the header file stay";
}

}  // namespace
}  // namespace actions::filing
