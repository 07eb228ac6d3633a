// The backup file's path: macros, the separator rule, extensions, and what happens to a file
// that is already there.
#include "quillon/device_backup_path.h"
#include "quillon/device_backup_strings.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <vector>

namespace {

using namespace quillon;
namespace fs = std::filesystem;

// Runs MakeBackupFilePath against a real directory and checks both its result and what it leaves
// on disk. The tests start from one set of valid inputs with a fixed time and change only the part
// they are about. Success must yield the expanded path and an empty file, while a refusal must
// leave the path argument and the directory as they were. Where a file already exists, a message
// box recorder supplies the user's answer.
class DeviceBackupPathTest : public testing_support::SystemHomeTest {
protected:
    BackupPathInputs inputs(const std::string& fileName, int format = 0) const {
        BackupPathInputs in;
        in.folder = home().string();
        in.fileName = fileName;
        in.node = "PANEL1";
        // The slash would separate directories in a path; the expected names carry ^ in its place.
        in.device = "LS/100";
        in.format = format;
        std::tm local{};
        local.tm_year = 2026 - 1900;
        // Months count from 0, so this is 2 January 2026, 03:04:05. Month, day, hour, minute and
        // second all differ, so two swapped macros show up in the name.
        local.tm_mon = 0;
        local.tm_mday = 2;
        local.tm_hour = 3;
        local.tm_min = 4;
        local.tm_sec = 5;
        // Lets mktime work out daylight saving itself; the time is local, so the expected names
        // hold in any time zone.
        local.tm_isdst = -1;
        in.time = std::mktime(&local);
        return in;
    }
};

TEST_F(DeviceBackupPathTest, NamesAreFilledInAndTheFileIsMadeEmpty) {
    struct Case {
        std::string fileName;
        int format;
        std::string expected;
    };
    // Case matters in the macros: %M is the month (01) and %m the minute (04). Formats 2 and 3
    // give .csv, format 0 gives .bin. No two rows expect the same path, as a repeat would meet the
    // file made by the earlier row.
    const Case cases[] = {
        {"%NODE_%DEVICE_%Y%M%D", 2, "PANEL1_LS^100_20260102.csv"},
        {"%node-%device-%h%m%s", 0, "PANEL1-LS^100-030405.bin"},
        {"data.BIN", 0, "data.BIN.bin"},  // the extension is compared case-sensitively
        {"data.bin", 0, "data.bin"},
        {"data.csv", 3, "data.csv"},
        {"data.csv", 0, "data.csv.bin"},
    };
    for (const Case& c : cases) {
        std::string path;
        ASSERT_EQ(MakeBackupFilePath(inputs(c.fileName, c.format), path), 0u) << c.fileName;
        EXPECT_EQ(path, (home() / c.expected).string());
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(fs::file_size(path), 0u);
    }
}

TEST_F(DeviceBackupPathTest, RefusalsTouchNoFile) {
    struct Case {
        BackupPathInputs in;
        uint32_t result;
    };
    BackupPathInputs noFolder = inputs("x");
    noFolder.folder.clear();
    BackupPathInputs missingFolder = inputs("x");
    missingFolder.folder = (home() / "missing").string();
    const Case cases[] = {
        {inputs("a\\b"), kBackupBadFileName},
        {inputs("a/b"), kBackupBadFileName},
        {inputs(""), kBackupEnterFileName},
        {noFolder, kBackupEnterFolder},
        {missingFolder, kBackupBadFolder},
        {inputs("x", 7), kBackupUnscheduled},
    };
    auto entries = [&] {
        std::vector<fs::path> names;
        for (const auto& entry : fs::recursive_directory_iterator(home())) names.push_back(entry.path());
        // Directory iteration has no fixed order, so the two listings are comparable only when
        // sorted.
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = entries();
    for (const Case& c : cases) {
        // A marker value that shows whether a refusal wrote to the output argument.
        std::string path = "unchanged";
        EXPECT_EQ(MakeBackupFilePath(c.in, path), c.result) << c.in.fileName;
        EXPECT_EQ(path, "unchanged");
    }
    EXPECT_EQ(entries(), before);
}

TEST_F(DeviceBackupPathTest, AnExistingFileIsReplacedOnlyOnYesAndNeverWhenReadOnly) {
    const fs::path file = home() / "keep.bin";
    // The temporary stream closes at the end of this statement, so the 7 bytes are on disk before
    // the first call.
    std::ofstream(file) << "content";
    std::string path;
    {
        // Each step has its own recorder, so its answers and its box count do not mix with those
        // of the next step.
        platform::MessageBoxRecorder boxes;
        boxes.answerWith({platform::IDNO});
        EXPECT_EQ(MakeBackupFilePath(inputs("keep"), path), kBackupStopped);
        ASSERT_EQ(boxes.shown().size(), 1u);
    }
    EXPECT_EQ(fs::file_size(file), 7u);
    {
        platform::MessageBoxRecorder boxes;
        boxes.answerWith({platform::IDYES});
        EXPECT_EQ(MakeBackupFilePath(inputs("keep"), path), 0u);
        EXPECT_EQ(path, file.string());
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    platform::MessageBoxRecorder boxes;
    // No answer is prepared: a read-only file must be refused before any question is asked.
    EXPECT_EQ(MakeBackupFilePath(inputs("keep"), path), kBackupReadOnly);
    EXPECT_TRUE(boxes.shown().empty());
    fs::permissions(file, fs::perms::owner_all);
}

}  // namespace
