// What the sheet commands stand on without an office: whether printing can go somewhere (a PDF
// folder counts as a printer, else the system's list) and the action report book's sheet names.
#include "report/out_book_sheets.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace report {
namespace {

TEST(PrintersTest, APdfFolderOrAPrinterOfTheSystemLetsPrintingGoOn) {
    struct Case {
        const char* folder;  // CORVANE_PRINT_TO_PDF; null: not set
        std::vector<std::string> printers;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, {}, false},
        {"", {}, false},  // an empty setting names no folder
        {"/tmp/pdf-out", {}, true},
        {nullptr, {"Office"}, true},
        {"/tmp/pdf-out", {"Office"}, true},
    };
    for (const Case& c : cases) {
        if (c.folder != nullptr)
            ::setenv("CORVANE_PRINT_TO_PDF", c.folder, 1);
        else
            ::unsetenv("CORVANE_PRINT_TO_PDF");
        setPrinterListForTest([&] { return c.printers; });
        EXPECT_EQ(SystemHasPrinter(), c.expected)
            << (c.folder ? c.folder : "(unset)") << " " << c.printers.size();
    }
    ::unsetenv("CORVANE_PRINT_TO_PDF");
    setPrinterListForTest({});
}

}  // namespace
}  // namespace report

#include "report/action_report_book.h"
#include "report/error_model.h"

#include "platform/string_table.h"

namespace report {
namespace {

// The action report sheet is taken by the name of string 1200 in the user's language, so each
// sheet of the book the build makes must carry that language's text; each row of headings must
// cover the columns of its rows.
TEST(ActionReportBookTest, ItsSheetsAreNamedAsTheLanguagesTemplateNames) {
    const platform::StringEntry* names = reportStringTableForTest().entry(1200);
    ASSERT_NE(names, nullptr);
    const ActionReportHeadings english = actionReportHeadings(false);
    const ActionReportHeadings japanese = actionReportHeadings(true);
    EXPECT_EQ(english.sheetName, names->english);
    EXPECT_EQ(japanese.sheetName, names->japanese);
    for (const ActionReportHeadings* h : {&english, &japanese}) {
        EXPECT_EQ(h->templateColumns.size(), 4u) << h->sheetName;
        EXPECT_EQ(h->areaColumns.size(), 8u) << h->sheetName;
    }
}

}  // namespace
}  // namespace report
