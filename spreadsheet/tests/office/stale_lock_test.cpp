// An office that died with a book open leaves the book's lock file; what it saved stays whole, and
// a later office saving over that path goes through at once instead of asking about the lock
// without end.
#include "office_fixture.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace spreadsheet_test {
namespace {

using spreadsheet::CellValue;
using spreadsheet::ErrorCode;
using spreadsheet::Workbook;

class StaleLock : public OfficeTest {};

// The lock file the office keeps beside an open book.
std::filesystem::path lockFileOf(const std::filesystem::path& book) {
    return book.parent_path() / (".~lock." + book.filename().string() + "#");
}

TEST_F(StaleLock, SavingOverABookOfAKilledOfficeGoesThrough) {
    const std::filesystem::path path = dir() / "report.xls";
    spreadsheet::Application crashed = spreadsheet::Application::create();
    Workbook held = VALUE(crashed.addWorkbook());
    ASSERT_OK(VALUE(VALUE(held.worksheet(1)).cells(1, 1)).setValue(CellValue::fromText("old")));
    ASSERT_OK(held.saveAs(path.string()));
    ASSERT_TRUE(std::filesystem::exists(lockFileOf(path)));
    crashed.killOfficeForTest();
    EXPECT_EQ(held.worksheet(1).status().code, ErrorCode::OfficeGone);
    ASSERT_TRUE(std::filesystem::exists(lockFileOf(path)));  // left behind by the dead office

    // What the dead office saved before it died is whole.
    Workbook earlier = VALUE(app().openWorkbook(path.string()));
    EXPECT_EQ(CELL(VALUE(VALUE(VALUE(earlier.worksheet(1)).cells(1, 1)).value()), 0, 0),
              CellValue::fromText("old"));
    ASSERT_OK(earlier.close(false));

    Workbook book = newBook();
    ASSERT_OK(VALUE(VALUE(book.worksheet(1)).cells(1, 1)).setValue(CellValue::fromText("new")));
    // A save that asks about the lock again and again never returns: a short call limit makes
    // that a failure here (the office is ended) instead of a wait of minutes.
    app().setCallTimeoutForTest(30000);
    const spreadsheet::Status saved = book.saveAs(path.string());
    app().setCallTimeoutForTest(0);
    ASSERT_OK(saved);
    EXPECT_TRUE(app().running());
    ASSERT_OK(book.close(false));

    Workbook again = VALUE(app().openWorkbook(path.string()));
    EXPECT_EQ(CELL(VALUE(VALUE(VALUE(again.worksheet(1)).cells(1, 1)).value()), 0, 0),
              CellValue::fromText("new"));
    crashed.quit();
}

TEST_F(StaleLock, ABookOfAKilledOfficeOpensForWriting) {
    const std::filesystem::path path = dir() / "continued.xls";
    spreadsheet::Application crashed = spreadsheet::Application::create();
    Workbook held = VALUE(crashed.addWorkbook());
    ASSERT_OK(held.saveAs(path.string()));
    const int pid = crashed.officePidForTest();
    crashed.killOfficeForTest();
    for (int i = 0; i < 250 && std::filesystem::exists("/proc/" + std::to_string(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(lockFileOf(path)));
    // The application that finds its office gone removes the lock files of its books.
    ASSERT_OK(crashed.quit());
    EXPECT_FALSE(std::filesystem::exists(lockFileOf(path)));

    // So the next office opens the book for writing, not read-only.
    Workbook book = VALUE(app().openWorkbook(path.string()));
    EXPECT_FALSE(VALUE(book.readOnly()));
    ASSERT_OK(VALUE(VALUE(book.worksheet(1)).cells(1, 1)).setValue(CellValue::fromText("more")));
    ASSERT_OK(book.save());
    ASSERT_OK(book.close(false));
}

TEST_F(StaleLock, ABookAnotherOfficeHasOpenIsNotReplaced) {
    const std::filesystem::path path = dir() / "held.xls";
    spreadsheet::Application holder = spreadsheet::Application::create();
    Workbook held = VALUE(holder.addWorkbook());
    ASSERT_OK(VALUE(VALUE(held.worksheet(1)).cells(1, 1)).setValue(CellValue::fromText("held")));
    ASSERT_OK(held.saveAs(path.string()));
    const std::string before = readFile(path.string());

    Workbook book = newBook();
    app().setCallTimeoutForTest(30000);
    const spreadsheet::Status saved = book.saveAs(path.string());
    app().setCallTimeoutForTest(0);
    EXPECT_EQ(saved.code, ErrorCode::Failed) << saved.message;
    EXPECT_TRUE(app().running());
    EXPECT_EQ(readFile(path.string()), before);
    // Its own file a book may always save over; once the other office let go, so may others.
    ASSERT_OK(held.saveAs(path.string()));
    ASSERT_OK(held.close(false));
    ASSERT_OK(book.saveAs(path.string()));
    ASSERT_OK(holder.quit());
}

}  // namespace
}  // namespace spreadsheet_test
