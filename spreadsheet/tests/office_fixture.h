// The office shared by the tests of this program: one application, started once, in a system home
// of its own; each test gets a fresh folder for its files. Office tests run with a file-size limit,
// so an office that loops writing a file stops at the limit instead of filling the disk.
#pragma once

#include "spreadsheet/application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace spreadsheet_test {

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
}  // namespace spreadsheet_test
