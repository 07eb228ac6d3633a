// The office shared by the tests of this program: one application, started once, in a system home
// of its own; each test gets a fresh folder for its files. Office tests run with a file-size limit,
// so an office that loops writing a file stops at the limit instead of filling the disk.
#pragma once

#include "spreadsheet/application.h"
#include "spreadsheet/cell_value.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace spreadsheet_test {

// An office that ended during a test (it crashed or was killed) is replaced before the next test:
// its application can make no more calls, and the later tests would fail for it alone.
class OfficeTest : public ::testing::Test {
protected:
    static spreadsheet::Application& app();
    void SetUp() override;
    void TearDown() override;

    // A folder of this test's own, removed after the test.
    const std::filesystem::path& dir() const { return m_dir; }
    std::string file(const std::string& name) const { return (m_dir / name).string(); }

    // A new blank book; the test closes it (books left open are closed in TearDown).
    spreadsheet::Workbook newBook();

private:
    std::filesystem::path m_dir;
};

// Writes a small valid JPEG (16 x 8 pixels, grey) to `path`.
void writeJpeg(const std::string& path);

// Reads the whole file; empty when missing.
std::string readFile(const std::string& path);

// The state letter of a process or thread's "stat" file under /proc ('R', 'S', 'T', 'Z', ...);
// 0 when it is gone.
char procState(const std::filesystem::path& statFile);

// Stops the process `pid` (SIGSTOP) and waits until every thread of it has stopped: a process of
// many threads stops only once one of them has taken the signal, and until then the others may
// still answer a call. False when it has not stopped within `timeout`.
bool stopProcess(int pid, std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace spreadsheet_test

#define ASSERT_OK(expr)                                                \
    do {                                                               \
        const auto& status_ = (expr);                                  \
        ASSERT_TRUE(status_.ok()) << #expr << ": " << status_.message; \
    } while (0)
#define EXPECT_OK(expr)                                                \
    do {                                                               \
        const auto& status_ = (expr);                                  \
        EXPECT_TRUE(status_.ok()) << #expr << ": " << status_.message; \
    } while (0)

// The value of a Result, failing the test when there is none.
#define VALUE(expr) ::spreadsheet_test::valueOf((expr), #expr, __FILE__, __LINE__)

namespace spreadsheet_test {
template <class T>
T valueOf(const spreadsheet::Result<T>& result, const char* text, const char* file, int line) {
    if (!result.ok()) ADD_FAILURE_AT(file, line) << text << ": " << result.status().message;
    return result.value();
}

// The cell (row, column) from 0 of a block, failing the test and giving an empty value when the
// block has no such cell (a failed read gives an empty block).
inline spreadsheet::CellValue cellOf(const spreadsheet::CellBlock& block, int32_t row,
                                     int32_t column, const char* text, const char* file, int line) {
    if (row < 0 || column < 0 || row >= block.rows || column >= block.columns ||
        block.values.size() != static_cast<size_t>(block.rows) * block.columns) {
        ADD_FAILURE_AT(file, line) << text << " has no cell " << row << "," << column << " (it is "
                                   << block.rows << " x " << block.columns << ")";
        return spreadsheet::CellValue::empty();
    }
    return block.at(row, column);
}
}  // namespace spreadsheet_test

// The cell (row, column) from 0 of a block read from the office; see cellOf.
#define CELL(block, row, column) \
    ::spreadsheet_test::cellOf((block), (row), (column), #block, __FILE__, __LINE__)
