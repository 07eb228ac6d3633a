// The image from a CSV set: CSV sets written by the upload action's writer from images of every
// mode come back equal; file names by the zero-suppress word; CheckCsvSetFiles with and without
// its log; files with and without the "Send Block" rows; short files, cut lines and failed
// CardKit writes leave no image.
#include "actions/filing_download/download_texts.h"
#include "actions/filing_download/image_builder.h"

#include "actions/filing/data_mem.h"
#include "actions/filing/filing_texts.h"

#include "all_modes_image.h"
#include "card_kit_double.h"
#include "file_text.h"
#include "tol_easy_double.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace actions::filing_download {
namespace {

namespace fs = std::filesystem;
using filing::testing::TestImage;

// The sets come from the upload action's own writer, so these tests hold the two actions to the
// same format. The builder under test writes through `kit`, which can be told to fail, and logs
// into the `easy` double, whose lines the tests compare.
class CsvBuilderTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        filing::setCardKitLibraryPath(TOLFILINGW_CARDKIT_PATH);
        setTolEasyLibraryPath(TOLFILINGW_TOLEASY_PATH);
        easy.packedStrings = &boundTolEasy();
        context.easy = &easy;
        context.cardKit = &kit;
        context.log = RangeSetLog{&easy, "TolFilingW:Csv:", &downloadTexts()};
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    std::string path(const std::string& name) const { return (home() / name).string(); }

    // The CSV set "<name>.cvg" + "<name>/" of `image`, written by the upload action's writer.
    void writeCsvSet(const TestImage& image, const std::string& name, int16_t zeroSuppress) {
        // The image takes the whole upload path: written as a binary file, read by CDataMem, then
        // put out as a CSV set. The binary has "-source" in its name so that the image built later
        // from the same name does not replace it.
        filing::testing::writeImage(path(name + "-source.bin"), image);
        filing::FilingContext upload;
        upload.easy = &easy;
        upload.cardKit = &filing::boundCardKit();
        // This log goes to the bound library and not to the double, so that lines written through
        // it do not turn up in errorLines().
        upload.log = RangeSetLog{&boundTolEasy(), "TolFiling:Csv:", &filing::filingTexts()};
        upload.zeroSuppress = zeroSuppress;
        filing::CDataMem data(upload);
        // A failed assertion ends only this helper. The calling test goes on and will then fail on
        // a set that is missing or incomplete.
        ASSERT_EQ(data.ReadBinFile(path(name + "-source.bin")), 0);
        ASSERT_EQ(data.MakeCSVFiling(path(name)), 0);
    }
    std::vector<std::string> errorLines() const { return easy.linesAt(kLogError); }

    actions::testing::TolEasyDouble easy;
    filing::testing::ScriptedCardKit kit{filing::boundCardKit()};
    BuilderContext context;
};

// The counts of DLE headers include 0, the case in which writeHeaders passes an empty record with
// a count of zero.
TEST_F(CsvBuilderTest, CsvSetsOfEveryModeComeBackEqual) {
    for (int dles : {0, 1, 3}) {
        SCOPED_TRACE(dles);
        const TestImage image = filing::testing::allModesImage(dles);
        // Each count gets its own set and image, so that nothing from an earlier round can be read
        // back by mistake.
        const std::string name = "set" + std::to_string(dles);
        writeCsvSet(image, name, 1);
        CImageBuilder builder(context);
        ASSERT_EQ(builder.MakeFilingFromCSV(path(name + ".cvg"), path(name + ".bin")), 0) << ::testing::PrintToString(errorLines());
        bool ok = false;
        const TestImage back = filing::testing::readImage(path(name + ".bin"), ok);
        // The comparison means something only if the image could be read, so this has to stop the
        // test.
        ASSERT_TRUE(ok);
        filing::testing::expectSameImage(image, back);
    }
}

// The builder is given only paths, so it has to learn from the set itself whether file 1 is called
// "0001.csv" or "1.csv".
TEST_F(CsvBuilderTest, FileNamesFollowTheZeroSuppressWord) {
    TestImage image;
    image.files = {filing::testing::file(1, 0, 0, 1, 1, 1), filing::testing::file(12, 0, 0, 1, 1, 1)};
    for (int16_t zero : {int16_t{1}, int16_t{0}}) {
        const std::string name = zero != 0 ? "padded" : "plain";
        writeCsvSet(image, name, zero);
        const std::string first = path(name) + (zero != 0 ? "/0001.csv" : "/1.csv");
        ASSERT_TRUE(fs::exists(first));
        CImageBuilder builder(context);
        ASSERT_EQ(builder.MakeFilingFromCSV(path(name + ".cvg"), path(name + ".bin")), 0);
        // Without the first file the set is incomplete: 9877, the missing path named.
        fs::remove(first);
        easy.log.clear();
        // Builds under a new name, because the good image of the first build still exists and
        // would spoil the check that no image is left.
        EXPECT_EQ(builder.MakeFilingFromCSV(path(name + ".cvg"), path(name + "2.bin")), kResultSourceMissing);
        EXPECT_FALSE(fs::exists(path(name + "2.bin")));
        EXPECT_EQ(errorLines(), std::vector<std::string>{first + " : The file doesn't exist."});
    }
}

// Files 1 and 3 are removed and file 2 stays. The logging check therefore has to go past both a
// missing and a present file to report the second gap.
TEST_F(CsvBuilderTest, CheckCsvSetFilesStopsAtTheFirstMissingFileUnlessItLogs) {
    TestImage image;
    image.files = {filing::testing::file(1, 0, 0, 1, 1, 1), filing::testing::file(2, 0, 0, 1, 1, 1),
                   filing::testing::file(3, 0, 0, 1, 1, 1)};
    writeCsvSet(image, "set", 0);
    fs::remove(path("set/1.csv"));
    fs::remove(path("set/3.csv"));
    filing::CCsvHeader holder(context.log);
    ASSERT_EQ(holder.GetFlash(path("set.cvg")), 0);
    // Starts at a value that is none of the expected ones, so the check has to set it.
    int32_t result = -1;
    easy.log.clear();
    const std::string quiet = CheckCsvSetFiles(&holder, path("set"), result, false, context.log);
    EXPECT_EQ(result, kCsvFileMissing);
    EXPECT_EQ(quiet, path("set/1.csv") + " : The file doesn't exist.");
    EXPECT_TRUE(easy.log.empty());
    // With logging on, the texts are joined by CRLF with none after the last, while the log gets a
    // line of its own for each file.
    const std::string loud = CheckCsvSetFiles(&holder, path("set"), result, true, context.log);
    EXPECT_EQ(result, kCsvFileMissing);
    EXPECT_EQ(loud, path("set/1.csv") + " : The file doesn't exist.\r\n" + path("set/3.csv") +
                        " : The file doesn't exist.");
    EXPECT_EQ(errorLines(), (std::vector<std::string>{path("set/1.csv") + " : The file doesn't exist.",
                                                      path("set/3.csv") + " : The file doesn't exist."}));
    // No header read, no folder.
    filing::CCsvHeader unread(context.log);
    // A header object that was never filled and a null pointer are both reported as having no
    // header. The folder exists here, so it cannot be the cause.
    EXPECT_EQ(CheckCsvSetFiles(&unread, path("set"), result, false, context.log), "System error");
    EXPECT_EQ(result, kCsvNoHeader);
    EXPECT_EQ(CheckCsvSetFiles(nullptr, path("set"), result, false, context.log), "System error");
    EXPECT_EQ(CheckCsvSetFiles(&holder, path("gone"), result, false, context.log),
              path("gone") + " : The folder does not exist.");
    EXPECT_EQ(result, kCsvFolderMissing);
}

// The lines of a file, and the file rewritten from lines (CRLF as the writer ends them).
std::vector<std::string> lines(const std::string& file) {
    // getline splits at the line feed and leaves the carriage return in the text. That is why
    // writeLines adds only "\n" and the lines still end in CRLF.
    std::vector<std::string> out;
    std::istringstream in(actions::testing::fileText(file));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}
void writeLines(const std::string& file, const std::vector<std::string>& out) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    for (const std::string& line : out) stream << line << "\n";
}

// Removing the two rows moves the "Block0" row from 11 to 9. The builder has to find the block
// names two rows higher and still produce the same image.
TEST_F(CsvBuilderTest, FilesWithOrWithoutTheSendBlockRowsDecode) {
    const TestImage image = filing::testing::allModesImage(1);
    writeCsvSet(image, "set", 0);
    // Rows 9 and 10 removed from every file: read once, from row 10.
    for (const auto& entry : fs::directory_iterator(path("set"))) {
        std::vector<std::string> rows = lines(entry.path().string());
        ASSERT_GT(rows.size(), 11u);
        // Makes sure that the rows about to be erased are the send rows, so that a change in the
        // writer's layout shows up here and not as a puzzling decoding error.
        ASSERT_EQ(rows[8].rfind("Send Block Name", 0), 0u);
        rows.erase(rows.begin() + 8, rows.begin() + 10);
        ASSERT_EQ(rows[8].rfind("Block0", 0), 0u);
        // One file gets its label in mixed case to show that the label is recognised without
        // regard to case.
        if (entry.path().filename() == "1.csv") rows[8] = "bLOCK0" + rows[8].substr(6);
        writeLines(entry.path().string(), rows);
    }
    CImageBuilder builder(context);
    ASSERT_EQ(builder.MakeFilingFromCSV(path("set.cvg"), path("set.bin")), 0) << ::testing::PrintToString(errorLines());
    bool ok = false;
    // `ok` is set by the readImage call inside this line, so it can be checked only afterwards.
    filing::testing::expectSameImage(image, filing::testing::readImage(path("set.bin"), ok));
    EXPECT_TRUE(ok);
}

// With the last row gone, the file has one item row fewer than its header calls for. The build has
// to fail and name that file, not fill the gap.
TEST_F(CsvBuilderTest, AShortFileIsRefusedAndLeavesNoImage) {
    const TestImage image = filing::testing::allModesImage(0);
    writeCsvSet(image, "set", 0);
    std::vector<std::string> rows = lines(path("set/3.csv"));
    rows.pop_back();  // the last item of every block
    writeLines(path("set/3.csv"), rows);
    CImageBuilder builder(context);
    EXPECT_EQ(builder.MakeFilingFromCSV(path("set.cvg"), path("set.bin")), kResultCsvSetFailed);
    EXPECT_FALSE(fs::exists(path("set.bin")));
    EXPECT_EQ(errorLines(), std::vector<std::string>{path("set/3.csv") + " : Read data error."});
}

TEST_F(CsvBuilderTest, ALineCutShortOfItsBlocksIsRefusedAndLeavesNoImage) {
    const TestImage image = filing::testing::allModesImage(0);
    writeCsvSet(image, "set", 0);
    std::vector<std::string> rows = lines(path("set/1.csv"));
    ASSERT_GT(rows.size(), 13u);
    const size_t comma = rows[12].rfind(',');  // an item row
    ASSERT_NE(comma, std::string::npos);
    // Cuts from the last comma to the end of the line, which takes the carriage return along. The
    // row keeps its earlier fields, so only the last block lacks an item.
    rows[12].erase(comma);  // the last block's item of that row
    writeLines(path("set/1.csv"), rows);
    CImageBuilder builder(context);
    EXPECT_EQ(builder.MakeFilingFromCSV(path("set.cvg"), path("set.bin")), kResultCsvSetFailed);
    EXPECT_FALSE(fs::exists(path("set.bin")));
    // The work range's own line: the field past the row's end, with the library's text.
    EXPECT_EQ(errorLines(), std::vector<std::string>{"Read data error." + easy.EasyLoadErrorMessage(9371)});
}

TEST_F(CsvBuilderTest, ACellThatDoesNotDecodeIsADataError) {
    const TestImage image = filing::testing::allModesImage(0);
    writeCsvSet(image, "set", 0);
    std::vector<std::string> rows = lines(path("set/4.csv"));  // BCD
    // Row 13 is the first item row when the send rows are present. "9A" is good hexadecimal but
    // not BCD, so the format of file 4 decides that it is refused.
    rows[12] = "9A,\"\"";
    writeLines(path("set/4.csv"), rows);
    CImageBuilder builder(context);
    EXPECT_EQ(builder.MakeFilingFromCSV(path("set.cvg"), path("set.bin")), kResultCsvSetFailed);
    EXPECT_FALSE(fs::exists(path("set.bin")));
    // Two lines in this order: first the decoder's own, then the one that names the file.
    EXPECT_EQ(errorLines(), (std::vector<std::string>{"Data error in the file.",
                                                      path("set/4.csv") + " : Read data error."}));
}

TEST_F(CsvBuilderTest, FailedCardKitWritesLeaveNoImage) {
    const TestImage image = filing::testing::allModesImage(0);
    writeCsvSet(image, "set", 0);
    CImageBuilder builder(context);
    // The second file header write fails with a code the library never gives.
    kit.fileHdrWrite = [this](const FILEHDR&) { return kit.writtenFiles.size() == 2 ? 77 : 0; };
    EXPECT_EQ(builder.MakeFilingFromCSV(path("set.cvg"), path("set.bin")), kResultCsvSetFailed);
    EXPECT_FALSE(fs::exists(path("set.bin")));
    // 77 is none of the codes that codeText knows, so it is shown in hexadecimal: 4 * 16 + 13 is
    // 0x4D.
    EXPECT_EQ(errorLines(), std::vector<std::string>{" UNKNOW ERROR No = (0x4D)"});
    // After a failed write the end header must not be written, since that would finish an
    // incomplete image.
    EXPECT_EQ(kit.endWrites, 0);
    // The headers' write fails with 14: the library's text.
    kit.fileHdrWrite = nullptr;
    kit.grafWrite = [] { return 14; };
    easy.log.clear();
    EXPECT_EQ(builder.MakeFilingFromCSV(path("set.cvg"), path("set.bin")), kResultCsvSetFailed);
    EXPECT_FALSE(fs::exists(path("set.bin")));
    EXPECT_EQ(errorLines(), std::vector<std::string>{"CardKit.dll/Memory request cannot be made."});
}

// The two results differ: a header file that is not there is a missing source, while one that is
// there but too short is a failed set.
TEST_F(CsvBuilderTest, AMissingOrBrokenHeaderFile) {
    CImageBuilder builder(context);
    EXPECT_EQ(builder.MakeFilingFromCSV(path("none.cvg"), path("x.bin")), kResultSourceMissing);
    EXPECT_EQ(errorLines(), std::vector<std::string>{path("none.cvg") + " : The file doesn't exist."});
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the builder reads it.
    std::ofstream(path("bad.cvg")) << "short";
    EXPECT_EQ(builder.MakeFilingFromCSV(path("bad.cvg"), path("x.bin")), kResultCsvSetFailed);
    EXPECT_FALSE(fs::exists(path("x.bin")));
}

}  // namespace
}  // namespace actions::filing_download
