// Makes the action report book "ActionReportBook.xls" that every output book's Action Report sheet
// is copied from: one sheet per language ("Action Report ENG", "Action Report JPN"), rows 1-4 and
// 6-8 headings, rows 5 and 9 blank model rows whose text columns carry the text format "@", so a
// row added by copying a model row needs no format call. Run by the build with an office of its own.
#include "report/action_report_book.h"

#include "spreadsheet/application.h"
#include "spreadsheet/range.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using spreadsheet::CellBlock;
using spreadsheet::CellValue;

bool check(const spreadsheet::Status& status, const char* what) {
    if (status.ok()) return true;
    std::fprintf(stderr, "make_action_report_book: %s: %s\n", what, status.message.c_str());
    return false;
}

bool writeRow(spreadsheet::Worksheet& sheet, int row, const std::vector<std::string>& texts) {
    CellBlock block(1, static_cast<int32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        block.at(0, static_cast<int32_t>(i)) = CellValue::fromText(texts[i]);
    const std::string address = "A" + std::to_string(row);
    auto range = sheet.range(address);
    if (!range.ok()) return check(range.status(), "range");
    auto wide = range.value().resize(1, static_cast<int32_t>(texts.size()));
    return wide.ok() && check(wide.value().setValue(block), "headings");
}

bool format(spreadsheet::Worksheet& sheet, const std::string& address, const std::string& code) {
    auto range = sheet.range(address);
    return range.ok() && check(range.value().setNumberFormat(code), "format");
}

bool fillSheet(spreadsheet::Worksheet& sheet, const report::ActionReportHeadings& h) {
    return check(sheet.setName(h.sheetName), "sheet name") && writeRow(sheet, 1, {h.title}) &&
           writeRow(sheet, 3, {h.templateTitle}) && writeRow(sheet, 4, h.templateColumns) &&
           writeRow(sheet, 7, {h.areaTitle}) && writeRow(sheet, 8, h.areaColumns) &&
           // Model rows: the text columns of a template row and of an area row.
           format(sheet, "B5", "@") && format(sheet, "D5", "@") && format(sheet, "B9", "@") &&
           format(sheet, "D9", "@") && format(sheet, "F9", "@") &&
           format(sheet, "H9", "yyyy/mm/dd hh:mm:ss");
}

bool makeBook(const std::string& path) {
    spreadsheet::Application office = spreadsheet::Application::create();
    bool ok = false;
    {
        auto made = office.addWorkbook();
        if (made.ok()) {
            spreadsheet::Workbook book = made.value();
            auto first = book.worksheet(1);
            ok = first.ok();
            if (ok) {
                spreadsheet::Worksheet english = first.value();
                while (ok && book.worksheetCount().value() > 1)
                    ok = check(book.worksheet(2).value().remove(), "remove sheet");
                auto second = ok ? book.addWorksheetAfter(english) : first;
                ok = ok && second.ok();
                if (ok) {
                    spreadsheet::Worksheet japanese = second.value();
                    ok = fillSheet(english, report::actionReportHeadings(false)) &&
                         fillSheet(japanese, report::actionReportHeadings(true)) &&
                         check(book.saveAs(path), "save");
                }
            }
            book.close(false);
        } else {
            check(made.status(), "new book");
        }
    }
    office.quit();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_action_report_book <ActionReportBook.xls>\n");
        return 2;
    }
    const std::string path = std::filesystem::absolute(argv[1]).string();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    // A system home of its own for the office's profile, removed when the book is made.
    std::string home = (std::filesystem::temp_directory_path() / "corvane-arbook-XXXXXX").string();
    if (::mkdtemp(home.data()) == nullptr) {
        std::perror("make_action_report_book: mkdtemp");
        return 1;
    }
    ::setenv("CORVANE_HOME", home.c_str(), 1);
    const bool ok = makeBook(path);
    std::filesystem::remove_all(home, ec);
    return ok ? 0 : 1;
}
