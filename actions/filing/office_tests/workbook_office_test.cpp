// The filing workbook written by the real spreadsheet program and read back by a checking office:
// the hidden, protected "Header" sheet of 35 rows, one sheet per filing file without the two
// "Send" rows, texts kept as texts.
#include "actions/filing/data_mem.h"
#include "actions/filing/filing_texts.h"

#include "failing_office.h"
#include "image_builder.h"
#include "shared_office.h"
#include "tol_easy_double.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace actions::filing {
namespace {

namespace fs = std::filesystem;
using spreadsheet::CellValue;
using testing::file;

class FilingWorkbookOfficeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CORVANE_LANGUAGE", "en", 1);
        setCardKitLibraryPath(TOLFILING_CARDKIT_PATH);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = csv::g_shared->home->path() / "filing" / info->name();
        fs::create_directories(m_dir);
        easy.addressTexts = [](uint16_t, uint16_t address, uint16_t kind) {
            return "DM" + std::to_string(address) + (kind == 6 ? "L" : "");
        };
        context.easy = &easy;
        context.cardKit = &boundCardKit();
        context.log = RangeSetLog{&easy, "TolFiling:Office:", &filingTexts()};
        context.source = 2;
        context.office = [this](std::string& error) {
            ++officesStarted;
            return officeApplication()(error);
        };
    }
    void TearDown() override { unsetenv("CORVANE_LANGUAGE"); }

    std::string path(const char* name) const { return (m_dir / name).string(); }

    fs::path m_dir;
    actions::testing::TolEasyDouble easy;
    FilingContext context;
    int officesStarted = 0;
    automation::DispatchPtr m_application;
};

TEST_F(FilingWorkbookOfficeTest, TheWorkbookReopensWithItsHeaderSheetAndOneSheetPerFile) {
    testing::TestImage image;
    image.dles = {testing::dle(1, "first"), testing::dle(2, "second"), testing::dle(3, "third")};
    image.files = {file(1, 1, 0, 2, 2, 2, 0x1E5),  // display format 1: hexadecimal texts
                   file(2, 2, 0, 1, 1, 1, 0x1E5),  // display format 2: not formatted as text
                   file(3, kModeCode, 0, 1, 3, 1, -5),
                   file(4, kModeLongItems, 0x80, 1, 1, 1, 70000),
                   file(5, 0, 0, 1, 0, 1)};
    image.files[0].blocks[1].name = "0012";
    testing::writeImage(path("image.bin"), image);

    CDataMem data(context);
    ASSERT_EQ(data.ReadBinFile(path("image.bin")), 0);
    ASSERT_EQ(data.MakeEXCELFiling(path("book.xls")), 0) << (easy.log.empty() ? "" : easy.log.back().text);
    EXPECT_EQ(officesStarted, 1);
    EXPECT_EQ(easy.linesAt(kLogInformation).back(), path("book.xls") + " : NEW");
    for (const auto& line : easy.log) EXPECT_EQ(line.text.find(context.sheetPassword), std::string::npos);

    auto opened = csv::g_shared->checker.openWorkbook(path("book.xls"));
    ASSERT_TRUE(opened.ok()) << opened.status().message;
    spreadsheet::Workbook& book = opened.value();
    ASSERT_EQ(book.worksheetCount().value(), 6);
    EXPECT_TRUE(book.isProtected().value());
    auto header = book.worksheet(1).value();
    EXPECT_EQ(header.name().value(), "Header");
    EXPECT_FALSE(header.visible().value());
    EXPECT_TRUE(header.isProtected().value());
    const spreadsheet::CellBlock headerCells = header.range("A1:G36").value().value().value();
    // 35 rows by the larger of 3 + 1 and 5 + 1 columns.
    EXPECT_EQ(headerCells.at(0, 0), CellValue::fromText("File Status"));
    EXPECT_EQ(headerCells.at(0, 1).kind == CellValue::Kind::Empty, false);
    EXPECT_EQ(headerCells.at(34, 0), CellValue::fromText("Address"));
    EXPECT_EQ(headerCells.at(34, 5), CellValue::fromText("DM200")) << "file 5's address, as text";
    EXPECT_EQ(headerCells.at(34, 4), CellValue::fromText("DM200L"));
    EXPECT_EQ(headerCells.at(20, 3), CellValue::fromText("third")) << "DLE comments as text";
    EXPECT_EQ(headerCells.at(35, 0).kind, CellValue::Kind::Empty) << "no row 36";
    EXPECT_EQ(headerCells.at(34, 6).kind, CellValue::Kind::Empty) << "no column 7";

    for (int32_t i = 1; i <= 5; ++i) {
        auto sheet = book.worksheet(i + 1).value();
        EXPECT_EQ(sheet.name().value(), "Sheet" + std::to_string(i));
        const spreadsheet::CellBlock cells = sheet.range("A1:C12").value().value().value();
        EXPECT_EQ(cells.at(0, 0), CellValue::fromText("FILING DATA"));
        EXPECT_EQ(cells.at(7, 0), CellValue::fromText("Code"));
        // The "Send" rows are not in the sheet: the block row follows "Code".
        if (i != 5) {
            EXPECT_EQ(cells.at(8, 0), CellValue::fromText("Block0")) << i;
        }
    }
    auto first = book.worksheet(2).value();
    const spreadsheet::CellBlock cells = first.range("A10:B12").value().value().value();
    EXPECT_EQ(cells.at(0, 1), CellValue::fromText("0012")) << "a block name stays text";
    EXPECT_EQ(cells.at(1, 0), CellValue::fromText("1E5")) << "hexadecimal items of format 1 stay text";
    auto second = book.worksheet(3).value();
    EXPECT_NE(second.range("A11").value().numberFormat().value(), "@")
        << "display format 2 is not formatted as text";
    EXPECT_EQ(first.range("A11").value().numberFormat().value(), "@");
    // Items outside text-formatted cells are typed by the office as it reads them, as the
    // spreadsheet program types a text put into a cell: numbers, not texts.
    for (auto [sheet, number] : {std::pair{4, -5.0}, std::pair{5, 70000.0}})
        EXPECT_EQ(book.worksheet(sheet).value().range("A11").value().value().value().at(0, 0),
                  CellValue::fromNumber(number))
            << "Sheet" << sheet - 1;
    book.close(false);
}

// The header sheet cannot be made (its protection is refused): 9874, the step's error logged, no
// workbook saved, and the office quit.
TEST_F(FilingWorkbookOfficeTest, AHeaderSheetThatFailsSavesNothing) {
    testing::TestImage image;
    image.files = {file(1, 0, 0, 1, 2, 1, 5)};
    testing::writeImage(path("image.bin"), image);
    context.office = [this](std::string& error) {
        ++officesStarted;
        m_application = officeApplication()(error);
        return testing::FailingMember::wrap(m_application, "Protect");
    };
    CDataMem data(context);
    ASSERT_EQ(data.ReadBinFile(path("image.bin")), 0);
    EXPECT_EQ(data.MakeEXCELFiling(path("book.xls")), kResultWriteExcel);
    EXPECT_EQ(officesStarted, 1);
    EXPECT_FALSE(fs::exists(path("book.xls")));
    const std::vector<std::string> errors = easy.linesAt(kLogError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Protect refused for the test"), std::string::npos) << errors[0];
    EXPECT_TRUE(easy.linesAt(kLogInformation).empty());
    // The application was quit: it holds no books and answers no more.
    automation::Variant books;
    EXPECT_NE(automation::getProperty(m_application.get(), "Workbooks", &books), automation::S_OK);
}

}  // namespace
}  // namespace actions::filing
