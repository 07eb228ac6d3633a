// The image from a workbook with the real spreadsheet program: workbooks the upload action's
// writer made from images of every mode come back equal; a sheet edited by a user (numbers typed
// as numbers, the two "Send" rows put back) still decodes; display format 3 is refused with no
// image left; a 20000 x 13 sheet is read in seven parts and gives all thirteen blocks.
#include "actions/filing_download/download_texts.h"
#include "actions/filing_download/image_builder.h"

#include "actions/filing/data_mem.h"
#include "actions/filing/filing_texts.h"

#include "all_modes_image.h"
#include "card_kit_double.h"
#include "shared_office.h"
#include "tol_easy_double.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace actions::filing_download {
namespace {

namespace fs = std::filesystem;
using filing::testing::TestImage;
using spreadsheet::CellValue;

class WorkbookBuilderOfficeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CORVANE_LANGUAGE", "en", 1);
        filing::setCardKitLibraryPath(TOLFILINGW_CARDKIT_PATH);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = csv::g_shared->home->path() / "filingw" / info->name();
        fs::create_directories(m_dir);
        // Device addresses as texts that carry the code: what the upload writes, the download
        // reads back.
        easy.addressTexts = [](uint16_t code, uint16_t address, uint16_t kind) {
            return "D" + std::to_string(code) + ":" + std::to_string(address) + (kind == 6 ? "L" : "");
        };
        easy.deviceAddresses = [](const std::string& text, uint16_t kind, uint16_t& code, uint16_t& address) {
            const size_t colon = text.find(':');
            if (text.empty() || text[0] != 'D' || colon == std::string::npos) return false;
            if ((kind == 6) != (text.back() == 'L')) return false;
            code = static_cast<uint16_t>(std::stoi(text.substr(1, colon - 1)));
            address = static_cast<uint16_t>(std::stoi(text.substr(colon + 1)));
            return true;
        };
        context.easy = &easy;
        context.cardKit = &kit;
        context.log = RangeSetLog{&easy, "TolFilingW:Office:", &downloadTexts()};
        context.office = [this](std::string& error) {
            ++officesStarted;
            return filing::officeApplication()(error);
        };
    }
    void TearDown() override { unsetenv("CORVANE_LANGUAGE"); }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    // The workbook of `image`, written by the upload action's writer.
    void writeWorkbook(const TestImage& image, const std::string& name) {
        filing::testing::writeImage(path(name + ".src"), image);
        filing::FilingContext upload;
        upload.easy = &easy;
        upload.cardKit = &filing::boundCardKit();
        upload.log = RangeSetLog{&easy, "TolFiling:Office:", &filing::filingTexts()};
        upload.source = 1;
        upload.office = filing::officeApplication();
        filing::CDataMem data(upload);
        ASSERT_EQ(data.ReadBinFile(path(name + ".src")), 0);
        ASSERT_EQ(data.MakeEXCELFiling(path(name + ".xls")), 0);
    }
    std::vector<std::string> errors() const { return easy.linesAt(kLogError); }

    fs::path m_dir;
    actions::testing::TolEasyDouble easy;
    filing::testing::ScriptedCardKit kit{filing::boundCardKit()};
    BuilderContext context;
    int officesStarted = 0;
};

TEST_F(WorkbookBuilderOfficeTest, WorkbooksOfEveryModeAndEditedSheetsComeBackEqual) {
    TestImage image = filing::testing::allModesImage(3);
    writeWorkbook(image, "book");
    CImageBuilder builder(context);
    ASSERT_EQ(builder.MakeFilingFromEXCEL(path("book.xls"), path("book.bin")), 0)
        << ::testing::PrintToString(errors());
    EXPECT_EQ(officesStarted, 1);
    bool ok = false;
    filing::testing::expectSameImage(image, filing::testing::readImage(path("book.bin"), ok));
    EXPECT_TRUE(ok);

    // A user puts the two "Send" rows back into Sheet1 and types an item as a number.
    {
        auto opened = csv::g_shared->checker.openWorkbook(path("book.xls"));
        ASSERT_TRUE(opened.ok()) << opened.status().message;
        spreadsheet::Workbook& book = opened.value();
        auto sheet = book.worksheet("Sheet1").value();
        ASSERT_TRUE(sheet.range("A9:D10").value().insertShiftDown().ok());
        ASSERT_TRUE(sheet.range("A9").value().setValue(CellValue::fromText("Send Block Name")).ok());
        // Row 12 the names, rows 13-15 the items: the second item of block 1 becomes 7.
        ASSERT_TRUE(sheet.range("A14").value().setValue(CellValue::fromNumber(7)).ok());
        ASSERT_TRUE(book.save().ok());
        book.close(false);
    }
    image.files[0].blocks[0].items[1] = 7;
    ASSERT_EQ(builder.MakeFilingFromEXCEL(path("book.xls"), path("edited.bin")), 0)
        << ::testing::PrintToString(errors());
    filing::testing::expectSameImage(image, filing::testing::readImage(path("edited.bin"), ok));
    EXPECT_TRUE(ok);
}

TEST_F(WorkbookBuilderOfficeTest, DisplayFormatThreeAndAMissingWorkbookLeaveNoImage) {
    TestImage image;
    image.files = {filing::testing::file(1, 0, 0x82, 2, 1, 2), filing::testing::file(2, 3, 0x82, 2, 1, 2)};
    writeWorkbook(image, "three");
    CImageBuilder builder(context);
    EXPECT_EQ(builder.MakeFilingFromEXCEL(path("three.xls"), path("three.bin")), kResultWorkbookFailed);
    EXPECT_FALSE(fs::exists(path("three.bin")));
    EXPECT_EQ(errors(), std::vector<std::string>{"Data error in the file."});
    EXPECT_EQ(kit.endWrites, 0);
    easy.log.clear();
    const int started = officesStarted;
    EXPECT_EQ(builder.MakeFilingFromEXCEL(path("none.xls"), path("none.bin")), kResultSourceMissing);
    EXPECT_EQ(officesStarted, started) << "no office for a workbook that is not there";
    EXPECT_EQ(errors(), std::vector<std::string>{path("none.xls") + " : The file doesn't exist."});
}

TEST_F(WorkbookBuilderOfficeTest, ALargeSheetIsReadInSevenPartsOfTwoBlocks) {
    TestImage image;
    image.files = {filing::testing::file(1, 0x0008, 0x82, 20000, 13, 20000, -10000)};
    writeWorkbook(image, "large");
    CImageBuilder builder(context);
    ASSERT_EQ(builder.MakeFilingFromEXCEL(path("large.xls"), path("large.bin")), 0)
        << ::testing::PrintToString(errors());
    EXPECT_EQ(kit.blockWrites, 13);
    bool ok = false;
    filing::testing::expectSameImage(image, filing::testing::readImage(path("large.bin"), ok));
    EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace actions::filing_download
