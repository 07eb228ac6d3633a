// Many sheet copies in one office, as the report action makes them all day: templates in .xls and
// .ods with cells, an action-area carrier and a picture, copied into new books and into books
// saved and opened again, at the first place and after the last sheet. The office must live
// through all of them, and every copy must hold what its template holds.
#include "office_fixture.h"

#include "spreadsheet/area_carrier.h"

namespace spreadsheet_test {
namespace {

using spreadsheet::CellBlock;
using spreadsheet::CellValue;
using spreadsheet::Workbook;
using spreadsheet::Worksheet;

constexpr int kBooksPerTemplate = 6;  // half new, half saved and opened again
constexpr int kCopiesPerBook = 25;    // alternately at the first place and after the last
constexpr int kFullCheckEvery = 5;    // the carrier's text and the picture of every fifth copy

CellBlock templateValues() {
    CellBlock block(6, 4);
    for (int r = 0; r < block.rows; ++r)
        for (int c = 0; c < block.columns; ++c)
            block.at(r, c) = (c % 2) ? CellValue::fromText("r" + std::to_string(r) + "c" +
                                                           std::to_string(c))
                                     : CellValue::fromNumber(r * 10 + c + 0.5);
    return block;
}

class CopyStress : public OfficeTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string makeTemplate() {
        Workbook book = newBook();
        Worksheet data = VALUE(book.worksheet(1));
        EXPECT_OK(data.setName("Data"));
        EXPECT_OK(VALUE(VALUE(data.cells(1, 1)).resize(6, 4)).setValue(templateValues()));
        EXPECT_OK(spreadsheet::addActionArea(data, VALUE(data.range("B9:E14")),
                                             "RangeSelectInfo1", "Group=G1;Kind=3")
                      .status());
        const std::string jpeg = file("pic.jpg");
        writeJpeg(jpeg);
        EXPECT_OK(VALUE(data.cells(16, 2)).select());
        EXPECT_OK(data.insertPicture(jpeg).status());
        const std::string path = file(std::string("template") + GetParam());
        EXPECT_OK(book.saveAs(path));
        EXPECT_OK(book.close(false));
        return path;
    }

    // True when the copy holds the template's cells and its two shapes; with `full`, the
    // carrier's name and text and the picture too.
    static bool holdsTemplate(const Worksheet& copy, const CellBlock& expected, bool full) {
        auto values = VALUE(VALUE(copy.cells(1, 1)).resize(6, 4)).value();
        if (!values.ok() || values.value().values != expected.values) return false;
        if (!full) return VALUE(copy.shapeCount()) == 2;
        auto areas = spreadsheet::actionAreas(copy);
        if (!areas.ok() || areas.value().size() != 1) return false;
        auto text = spreadsheet::actionAreaText(areas.value()[0]);
        return text.ok() && text.value() == "Group=G1;Kind=3" && VALUE(copy.shapeCount()) == 2 &&
               VALUE(copy.pictureCount()) == 1;
    }
};

TEST_P(CopyStress, HundredsOfCopiesIntoNewAndReopenedBooksKeepTheOfficeAndTheContents) {
    const std::string templatePath = makeTemplate();
    const int office = app().officePidForTest();
    Workbook templ = VALUE(app().openWorkbook(templatePath));
    Worksheet data = VALUE(templ.worksheet("Data"));
    const CellBlock expected = templateValues();
    int copies = 0;
    int wrong = 0;
    for (int b = 0; b < kBooksPerTemplate; ++b) {
        const bool reopened = b % 2 == 1;
        Workbook target = newBook();
        std::string path;
        if (reopened) {
            path = file("out" + std::to_string(b) + GetParam());
            ASSERT_OK(target.saveAs(path));
            ASSERT_OK(target.close(false));
            target = VALUE(app().openWorkbook(path));
        }
        for (int i = 0; i < kCopiesPerBook; ++i) {
            const bool first = i % 2 == 0;
            const int32_t count = VALUE(target.worksheetCount());
            auto copy = first ? data.copyBefore(VALUE(target.worksheet(1)))
                              : data.copyAfter(VALUE(target.worksheet(count)));
            ASSERT_TRUE(copy.ok()) << "copy " << copies << ": " << copy.status().message;
            EXPECT_EQ(VALUE(copy.value().index()), first ? 1 : count + 1);
            if (!holdsTemplate(copy.value(), expected, copies % kFullCheckEvery == 0)) ++wrong;
            ++copies;
        }
        EXPECT_EQ(VALUE(target.worksheetCount()), kCopiesPerBook + 1);
        if (reopened) ASSERT_OK(target.save());
        ASSERT_OK(target.close(false));
    }
    EXPECT_EQ(copies, kBooksPerTemplate * kCopiesPerBook);
    EXPECT_EQ(wrong, 0);
    // The same office did all of it.
    EXPECT_TRUE(app().running());
    EXPECT_EQ(app().officePidForTest(), office);
}

INSTANTIATE_TEST_SUITE_P(Formats, CopyStress, ::testing::Values(".xls", ".ods"),
                         [](const auto& suite) { return std::string(suite.param + 1); });

}  // namespace
}  // namespace spreadsheet_test
