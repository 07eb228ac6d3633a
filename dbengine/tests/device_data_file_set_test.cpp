// CDeviceDataFileSet: roll-over by size, day and month, the ring, refusals, record access by time
// and index across the files, renumbering on open and deletions taken from an edit history.
#include "dbengine/device_data_file_set.h"

#include "chartkit/edit_history.h"
#include "chartkit/gathering_property.h"
#include "dbengine/engine_log.h"
#include "dbengine_test_support.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace dbengine;
using dbengine_test::localTime;

namespace {

// Writes small timed records into sets of real data files and checks how they are split over
// files, found again, reopened and deleted. The size settings in the fixture decide when a file is
// full or a new one begins; limit fills them before a set is opened, as the set takes its mode and
// capacity from them. Records are reached by time or by file number and index, and both ways have
// to agree. Several tests close the set, look at or change the bytes on disk and open it again, so
// the close has to come before the bytes are touched. A megabyte is cut to 10000 bytes to reach
// the limits quickly.
constexpr DWORD kBytesPerMegabyte = 10000;  // so "1 MB" holds a few dozen records

// Owns the size settings whose address is passed to the sets. Being a member, they outlive the
// sets that the tests create as local variables.
class FileSetTest : public dbengine_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        platform::regWriteDword(platform::HKEY_CURRENT_USER,
                                "Software\\VANTARO\\Corvane_Net\\Environment", "OneMegaDefinition",
                                kBytesPerMegabyte);
        // Makes the engine take the megabyte from the value just written, and not one it may have
        // kept from an earlier test.
        ResetOneMegaDefinitionForTest();
    }
    void TearDown() override {
        // Undone before the base class cleans up, so that the small megabyte does not reach tests
        // of other fixtures.
        ResetOneMegaDefinitionForTest();
        EngineTest::TearDown();
    }
    // No test here creates this file: opening a set works without it, and the data files beside it
    // are named plant.0.#DT, plant.1.#DT and so on.
    std::string settings() const { return path("plant.#DB"); }
    void limit(DWORD limitation, DWORD sub, DWORD megabytes = 1) {
        m_size.SetLimitation(limitation);
        // The sub-method is stored for the given limitation, so both calls have to use the same
        // one.
        m_size.SetSubMethod(limitation, sub);
        m_size.SetMaxFileSize(megabytes);
    }
    // The record's number fills the first four of 20 bytes and the rest is zero, so comparing a
    // body tells which record was read.
    static std::vector<unsigned char> body(DWORD i) {
        std::vector<unsigned char> b(20);
        std::memcpy(b.data(), &i, 4);
        return b;
    }
    chartkit::CFileMaxSizeProperty m_size;
};

}  // namespace

TEST_F(FileSetTest, CapacityAndModeComeFromTheSizeSettings) {
    struct Case {
        DWORD limitation, sub, megabytes, mode, capacity;
    };
    // The capacity is the file size less 2048 bytes: 3 MB here give 30000 - 2048 = 27952. A size
    // of zero has to be caught before that subtraction, which would wrap around. In the last row
    // 4095000 * 10000 is about 41 billion, more than 32 bits hold, so the product must not be cut
    // down to a small capacity.
    const Case cases[] = {
        {1, 0, 1, kModeUnlimited, 10000 - 2048},
        {2, 1, 1, kModeNextFileWhenFull, 10000 - 2048},
        {2, 2, 3, kModeRing, 30000 - 2048},
        {2, 3, 1, kModeStopWhenFull, 10000 - 2048},
        {3, 1, 1, kModeFilePerDay, 10000 - 2048},
        {3, 2, 1, kModeFilePerMonth, 10000 - 2048},
        {2, 9, 0, kModeUnlimited, kUnlimitedCapacity},            // product 0
        {1, 0, 4095 * 1000, kModeUnlimited, kUnlimitedCapacity},  // beyond the largest capacity
    };
    for (const Case& c : cases) {
        limit(c.limitation, c.sub, c.megabytes);
        EXPECT_EQ(CDeviceDataFileSet::ModeFromSettings(m_size), c.mode);
        EXPECT_EQ(CDeviceDataFileSet::CapacityFromSettings(m_size), c.capacity);
    }
}

TEST_F(FileSetTest, RollsOverBySizeAndFindsRecordsAcrossTheFiles) {
    limit(2, 1);
    CDeviceDataFileSet set(&m_size);
    ASSERT_TRUE(set.Open(settings()));
    uint32_t t0 = localTime(2024, 2, 1, 8);
    // Times ten seconds apart leave gaps to search in; the last record, number 299, is at t0 +
    // 2990.
    for (DWORD i = 0; i < 300; ++i) ASSERT_EQ(set.WriteRecord(t0 + 10 * i, body(i).data(), 20), 0u);
    ASSERT_GT(set.GetFileCount(), 3u);
    EXPECT_EQ(set.GetTotalRecords(), 300u);
    EXPECT_EQ(set.GetSetOldestTime(), t0);
    EXPECT_EQ(set.GetSetNewestTime(), t0 + 2990);
    // Writing f + 1 < count leaves out the file still being filled, and does not wrap around as
    // count - 1 would for an empty set.
    for (DWORD f = 0; f + 1 < set.GetFileCount(); ++f) {
        EXPECT_LE(std::filesystem::file_size(set.DataFilePath(f)), 10000u);
    }
    // Every record by time, and back by its (file, index).
    DWORD total = 0;
    for (DWORD f = 0; f < set.GetFileCount(); ++f) total += set.GetRecordCount(f);
    EXPECT_EQ(total, 300u);
    for (DWORD i = 0; i < 300; i += 7) {
        DWORD file = 0, index = 0, time = 0;
        // Direction -1 finds the newest record at or before the time: three seconds after record i
        // is still record i.
        ASSERT_EQ(set.FindByTime(t0 + 10 * i + 3, -1, &file, &index), t0 + 10 * i);
        // A successful search returns the index asked for and makes that record the current one,
        // which is the one ReadBody reads below.
        ASSERT_EQ(set.FindByIndex(file, index, &time), index);
        EXPECT_EQ(time, t0 + 10 * i);
        unsigned char read[20];
        ASSERT_EQ(set.ReadBody(read, 20), 20u);
        EXPECT_EQ(0, std::memcmp(read, body(i).data(), 20));
        // Direction 1 finds the oldest record at or after the time, so three seconds too early
        // leads to the same record.
        ASSERT_EQ(set.FindByTime(t0 + 10 * i - 3, 1, &file, &index), t0 + 10 * i);
        // Direction 0 accepts an exact match only. A failed search also sets the file number to
        // kNoPosition, so a position from an earlier search is not left behind.
        EXPECT_EQ(set.FindByTime(t0 + 10 * i + 3, 0, &file, &index), kNoPosition);
        EXPECT_EQ(file, kNoPosition);
    }
    DWORD file = 0, index = 0, time = 0;
    EXPECT_EQ(set.FindByTime(t0 + 2991, 1, &file, &index), kNoPosition);
    EXPECT_EQ(set.FindByTime(t0 - 1, -1, &file, &index), kNoPosition);
    // File numbers and indices start at 0, so the counts themselves are the first invalid values;
    // the time is set to kNoPosition too.
    EXPECT_EQ(set.FindByIndex(set.GetFileCount(), 0, &time), kNoPosition);
    EXPECT_EQ(time, kNoPosition);
    EXPECT_EQ(set.FindByIndex(0, set.GetRecordCount(0), &time), kNoPosition);
    // Between two files: the older file's newest, or the newer file's oldest.
    DWORD split = set.GetRecordCount(0);
    // The count of file 0 is also the number of the first record in file 1. If it were 79, the
    // search at t0 + 785 would lie between t0 + 780, the last record of file 0, and t0 + 790, the
    // first of file 1.
    EXPECT_EQ(set.FindByTime(t0 + 10 * split - 5, -1, &file, &index), t0 + 10 * (split - 1));
    EXPECT_EQ(file, 0u);
    EXPECT_EQ(set.FindByTime(t0 + 10 * split - 5, 1, &file, &index), t0 + 10 * split);
    EXPECT_EQ(file, 1u);
    EXPECT_EQ(index, 0u);
    // The set opens again with the same files and totals.
    DWORD files = set.GetFileCount();
    set.Close();
    ASSERT_TRUE(set.Open(settings()));
    EXPECT_EQ(set.GetFileCount(), files);
    EXPECT_EQ(set.GetTotalRecords(), 300u);
    EXPECT_EQ(set.GetSetNewestTime(), t0 + 2990);
}

TEST_F(FileSetTest, StopsWhenFullAndLeavesTheFileUnchanged) {
    limit(2, 3);
    CDeviceDataFileSet set(&m_size);
    ASSERT_TRUE(set.Open(settings()));
    DWORD i = 0;
    SystemErrorCode r = 0;
    // Writes until the first refusal; the bound of 1000 only keeps the loop from running on if
    // none comes.
    for (; i < 1000 && r == 0; ++i) r = set.WriteRecord(1000 + i, body(i).data(), 20);
    EXPECT_EQ(r, kErrorFileSizeExceeded);
    EXPECT_EQ(set.GetFileCount(), 1u);
    // The file is closed before its bytes are taken, so that they are complete and can be compared
    // with those after the next close.
    set.Close();
    auto before = dbengine_test::fileBytes(set.DataFilePath(0));
    ASSERT_TRUE(set.Open(settings()));
    // The time 5000 is newer than the stored ones, so the refusal is about size and not about age.
    EXPECT_EQ(set.WriteRecord(5000, body(1).data(), 20), kErrorFileSizeExceeded);
    set.Close();
    EXPECT_EQ(dbengine_test::fileBytes(set.DataFilePath(0)), before);
}

TEST_F(FileSetTest, RefusesRecordsNotNewerThanTheNewest) {
    limit(1, 0);
    CDeviceDataFileSet set(&m_size);
    ASSERT_TRUE(set.Open(settings()));
    ASSERT_EQ(set.WriteRecord(2000, body(0).data(), 20), 0u);
    // A record has to be strictly newer: an equal time is refused as well, so a time names at most
    // one record in the set.
    EXPECT_EQ(set.WriteRecord(2000, body(1).data(), 20), kErrorOlderRecord);
    EXPECT_EQ(set.WriteRecord(1999, body(1).data(), 20), kErrorOlderRecord);
    EXPECT_EQ(set.GetTotalRecords(), 1u);
}

// Two samples and whether the second starts a new file, per day (4) and per month (5).
struct PeriodCase {
    const char* name;
    DWORD sub;  // 1 every day, 2 every month
    uint32_t first, second;
    DWORD files;
};

TEST_F(FileSetTest, StartsANewFilePerDayOrMonthInLocalTime) {
    // The periods are calendar days and months, not spans of seconds. On 27 October the clock goes
    // back, so 0:30 and 23:30 are 24 hours apart and still on one day, while six seconds over
    // midnight start a new file. The repeated hour gives 2:30 twice, 3600 seconds apart.
    const PeriodCase cases[] = {
        {"day: midnight", 1, localTime(2024, 4, 9, 23, 59, 59), localTime(2024, 4, 10, 0, 0, 5), 2},
        {"month: same month over midnight", 2, localTime(2024, 4, 9, 23, 59, 59),
         localTime(2024, 4, 10, 0, 0, 5), 1},
        {"month: month end", 2, localTime(2024, 4, 30, 23, 59, 59), localTime(2024, 5, 1, 0, 0, 0),
         2},
        {"day: year end", 1, localTime(2023, 12, 31, 23, 59, 59), localTime(2024, 1, 1, 0, 0, 0),
         2},
        {"month: year end", 2, localTime(2023, 12, 31, 23, 59, 59), localTime(2024, 1, 1, 0, 0, 0),
         2},
        {"day: over the spring-forward hour", 1, localTime(2024, 3, 31, 1, 59, 59),
         localTime(2024, 3, 31, 3, 0, 0), 1},
        {"day: the autumn's repeated hour", 1, localTime(2024, 10, 27, 2, 30, 0),
         localTime(2024, 10, 27, 2, 30, 0) + 3600, 1},
        {"day: same day, 24 hours later in the autumn", 1, localTime(2024, 10, 27, 0, 30, 0),
         localTime(2024, 10, 27, 23, 30, 0), 1},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Files left by the case before would be opened as part of this set and spoil the file
        // count.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        limit(3, c.sub);
        CDeviceDataFileSet set(&m_size);
        ASSERT_TRUE(set.Open(settings()));
        ASSERT_EQ(set.WriteRecord(c.first, body(0).data(), 20), 0u);
        ASSERT_EQ(set.WriteRecord(c.second, body(1).data(), 20), 0u);
        EXPECT_EQ(set.GetFileCount(), c.files);
        DWORD file = 0, index = 0;
        EXPECT_EQ(set.FindByTime(c.second, 0, &file, &index), c.second);
        // File numbers follow time, so the second sample is in the last file, whether that is 0 or
        // 1.
        EXPECT_EQ(file, c.files - 1);
    }
}

TEST_F(FileSetTest, ADayOfSamplesPerFileAcrossAMonthEnd) {
    // A hundred megabytes leave enough room for the samples, so that only the change of day starts
    // a new file.
    limit(3, 1, 100);
    CDeviceDataFileSet set(&m_size);
    ASSERT_TRUE(set.Open(settings()));
    uint32_t start = localTime(2024, 1, 30, 0, 0, 0);
    // No clock change falls in these four days, so steps of 3600 seconds put sample 0 of a file at
    // midnight and 24 samples in each day.
    for (DWORD i = 0; i < 4 * 24; ++i)
        ASSERT_EQ(set.WriteRecord(start + 3600 * i, body(i).data(), 20), 0u);
    ASSERT_EQ(set.GetFileCount(), 4u);  // 30 and 31 January, 1 and 2 February
    for (DWORD f = 0; f < 4; ++f) EXPECT_EQ(set.GetRecordCount(f), 24u);
    DWORD file = 0, index = 0;
    // The search at 5:30 goes back to the 5:00 sample: file 2 is 1 February, and index 5 follows
    // from index 0 at midnight.
    EXPECT_EQ(set.FindByTime(localTime(2024, 2, 1, 5, 30), -1, &file, &index),
              localTime(2024, 2, 1, 5));
    EXPECT_EQ(file, 2u);
    EXPECT_EQ(index, 5u);
}

TEST_F(FileSetTest, OpeningRenumbersTheFilesByTheirNewestRecords) {
    limit(1, 0);
    // Files 0, 2 and 5 written out of time order, and an empty file 3.
    struct Made {
        DWORD number;
        uint32_t newest;
    };
    const Made made[] = {{0, 3000}, {2, 1000}, {5, 2000}};
    for (const Made& m : made) {
        // The file object ends with each turn of the loop, which closes the file before the set
        // opens it.
        CDeviceDataFile f;
        ASSERT_TRUE(f.Open(path("plant." + std::to_string(m.number) + ".#DT"), true));
        ASSERT_GT(f.AppendRecord(m.newest - 5, "a", 1), 0u);
        ASSERT_GT(f.AppendRecord(m.newest, "b", 1), 0u);
    }
    {
        CDeviceDataFile empty;
        ASSERT_TRUE(empty.Open(path("plant.3.#DT"), true));
    }
    CDeviceDataFileSet set(&m_size);
    // The open drops the empty file and numbers the rest by newest record: file 2 (1000) becomes
    // 0, file 5 (2000) becomes 1 and file 0 (3000) becomes 2. Numbers still in use change places,
    // so the order of renaming matters.
    ASSERT_TRUE(set.Open(settings()));
    ASSERT_EQ(set.GetFileCount(), 3u);
    EXPECT_FALSE(std::filesystem::exists(path("plant.3.#DT")));
    EXPECT_FALSE(std::filesystem::exists(path("plant.5.#DT")));
    EXPECT_EQ(set.GetTotalRecords(), 6u);
    set.Close();
    const uint32_t expected[] = {1000, 2000, 3000};
    for (DWORD f = 0; f < 3; ++f) {
        CDeviceDataFile file;
        ASSERT_TRUE(file.Open(set.DataFilePath(f), false));
        EXPECT_EQ(file.GetNewestTime(), expected[f]);
    }
    // The oldest time is the first record of the file ending at 1000, written five seconds
    // earlier; the set still answers this after its close.
    EXPECT_EQ(set.GetSetOldestTime(), 995u);
    EXPECT_EQ(set.GetSetNewestTime(), 3000u);
    // No file with this name part may remain once the renumbering is done.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
        EXPECT_EQ(entry.path().filename().string().find("DBPollingFile"), std::string::npos);
    }
}

TEST_F(FileSetTest, ADamagedDataFileRefusesTheSet) {
    limit(1, 0);
    // The 3000 bytes are longer than the 2048 in front of the records, so the file is refused for
    // its content and not for being too short.
    dbengine_test::writeBytes(path("plant.0.#DT"), std::vector<unsigned char>(3000, 'x'));
    CDeviceDataFileSet set(&m_size);
    EXPECT_FALSE(set.Open(settings()));
    EXPECT_FALSE(set.Open(""));
}

// Garbage inside the first data file of a set that rolls over by size, and inside a ring that
// has wrapped: the walk and the time searches go on behind it, it is logged with the file's
// path, and the reachable count is what the walk saw.
TEST_F(FileSetTest, GarbageInsideAFileIsPassedByWalksAndSearches) {
    struct Case {
        const char* name;
        DWORD limitation, sub;
    };
    for (const Case& c : {Case{"next file when full", 2, 1}, Case{"ring", 2, 2}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        limit(c.limitation, c.sub);
        const uint32_t t0 = localTime(2024, 2, 1, 8);
        {
            CDeviceDataFileSet set(&m_size);
            ASSERT_TRUE(set.Open(settings()));
            for (DWORD i = 0; i < 300; ++i) {
                ASSERT_EQ(set.WriteRecord(t0 + 10 * i, body(i).data(), 20), 0u);
            }
        }
        const std::string data = path("plant.0.#DT");
        auto bytes = dbengine_test::fileBytes(data);
        // The garbage ends at 2048 + 3000 + 600 = 5648, so a file of more than 6048 bytes has
        // intact bytes behind it and does not grow by the overwrite.
        ASSERT_GT(bytes.size(), 2048u + 4000);
        for (size_t i = 0; i < 600; ++i) bytes[2048 + 3000 + i] = static_cast<unsigned char>(i * 37 + 11);
        dbengine_test::writeBytes(data, bytes);

        std::vector<std::string> logged;
        // The sink writes into a local list, so the previous one is put back at the end of each
        // case, before the list goes.
        EngineLogSink previous = setEngineLogSink(
            [&](platform::BYTE, const std::string&, const std::string& text) { logged.push_back(text); });
        CDeviceDataFileSet set(&m_size);
        ASSERT_TRUE(set.Open(settings()));
        DWORD time = 0;
        // Makes file 0 the current file, on which the walk below then runs.
        ASSERT_EQ(set.FindByIndex(0, 0, &time), 0u);
        // This count still includes the records lost to the garbage; the reachable count is
        // compared only after the walk has found out how many there are.
        const DWORD stored = set.GetRecordCount(0);
        std::vector<DWORD> seen;
        DWORD damages = 0;
        for (DWORD p = set.GoOldest(); p != kNoPosition; p = set.GoNext()) {
            seen.push_back(set.GetCurrentTime());
            // Damage is reported at the step that passed over it and not at those that follow, so
            // one stretch of garbage counts once.
            if (set.DamageMet()) ++damages;
        }
        EXPECT_EQ(damages, 1u);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), set.GetNewestTime()) << "the walk reached the file's newest record";
        EXPECT_LT(seen.size(), stored);
        // 600 bytes can cover five whole records and parts of one at either end, or similar, so a
        // loss of up to eight leaves some room.
        EXPECT_GE(seen.size() + 8, stored) << "600 bytes take at most 8 records of 100 bytes";
        EXPECT_EQ(set.GetReachableCount(0), seen.size());
        ASSERT_FALSE(logged.empty());
        EXPECT_NE(logged[0].find(data), std::string::npos) << logged[0];
        // Steps of five seconds meet both the stored times and the gaps between them, including
        // the gap left by the garbage. upper_bound gives the first record after t, so the one
        // before it is the expected answer; starting at the first record makes sure there is one.
        for (DWORD t = seen.front(); t <= seen.back(); t += 5) {
            SCOPED_TRACE(t - t0);
            const auto after = std::upper_bound(seen.begin(), seen.end(), t);
            DWORD file = 0;
            DWORD index = 0;
            ASSERT_EQ(set.FindByTime(t, -1, &file, &index), *(after - 1));
            EXPECT_EQ(file, 0u);
        }
        setEngineLogSink(std::move(previous));
    }
}

TEST_F(FileSetTest, DeletionsFromAnEditHistoryRewriteOnlyTheirFile) {
    limit(2, 1);
    CDeviceDataFileSet set(&m_size);
    ASSERT_TRUE(set.Open(settings()));
    uint32_t t0 = 100000;
    for (DWORD i = 0; i < 150; ++i) ASSERT_EQ(set.WriteRecord(t0 + i, body(i).data(), 20), 0u);
    ASSERT_GE(set.GetFileCount(), 2u);
    DWORD inFile0 = set.GetRecordCount(0);
    DWORD inFile1 = set.GetRecordCount(1);
    set.Close();
    // Kept to prove that deletions in file 1 do not rewrite file 0.
    auto file0 = dbengine_test::fileBytes(set.DataFilePath(0));

    // The dialog's side: a history with two deleted records of file 1 (one twice) and an edit.
    std::string saved = path("edits.hist");
    {
        chartkit::CDBEditHistory history;
        ASSERT_TRUE(history.CreateHistoryFile(nullptr));
        // The indices are out of order and 3 comes twice, as entries in a history may; applying
        // them has to cope with both.
        for (DWORD index : {3u, 1u, 3u}) {
            chartkit::SDB_HISTORY_DEL_RECORD del{16, 1, index, 0};
            ASSERT_NE(history.AddHistoryDelRecord(&del), chartkit::kBufferNoRecord);
        }
        chartkit::SDB_HISTORY_CHANGE_VALUE change{0, 0, 2, 5, 0, 0, "1", "2"};
        ASSERT_NE(history.AddHistoryChangeValue(&change), chartkit::kBufferNoRecord);
        history.SaveFile(saved.c_str());
    }
    // The engine's side: read-only, deletions taken out.
    chartkit::CDBEditHistory history;
    ASSERT_TRUE(history.OpenHistoryFile(saved.c_str(), 1));
    auto pairs = CDeviceDataFileSet::TakeDeletions(history);
    // All three entries are taken out, the repeated one included; only the change of a value stays
    // in the history.
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(history.GetHistoryCount(), 1u);
    EXPECT_EQ(history.GetHistoryCommand(0), chartkit::DB_HISTORY_CHANGE_VALUE);

    ASSERT_TRUE(set.Open(settings()));
    ASSERT_EQ(set.ApplyDeletions(pairs), 0u);
    EXPECT_EQ(dbengine_test::fileBytes(set.DataFilePath(0)), file0);
    EXPECT_EQ(set.GetRecordCount(0), inFile0);
    // The repeated index removes its record only once, so three pairs take away two records and
    // 148 of 150 remain.
    ASSERT_EQ(set.GetRecordCount(1), inFile1 - 2);
    EXPECT_EQ(set.GetTotalRecords(), 148u);
    // Indices behind the deleted ones move down; order is kept.
    std::vector<DWORD> expected;
    // Record k of file 1 was written at t0 + inFile0 + k. Without 1 and 3, the old indices 0, 2
    // and 4 become 0, 1 and 2.
    for (DWORD k = 0; k < inFile1; ++k) {
        if (k != 1 && k != 3) expected.push_back(t0 + inFile0 + k);
    }
    for (DWORD k = 0; k < expected.size(); ++k) {
        DWORD time = 0;
        ASSERT_EQ(set.FindByIndex(1, k, &time), k);
        EXPECT_EQ(time, expected[k]);
    }
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
        EXPECT_EQ(entry.path().filename().string().find("DBPollingFile"), std::string::npos);
    }
}

TEST_F(FileSetTest, DeletingEveryRecordOfAFileRemovesItAndRenumbers) {
    limit(3, 1, 100);
    CDeviceDataFileSet set(&m_size);
    ASSERT_TRUE(set.Open(settings()));
    uint32_t day = localTime(2024, 7, 1, 12);
    for (DWORD d = 0; d < 3; ++d) {
        for (DWORD i = 0; i < 2; ++i)
            ASSERT_EQ(set.WriteRecord(day + 86400 * d + i, body(i).data(), 20), 0u);
    }
    ASSERT_EQ(set.GetFileCount(), 3u);
    // Both pairs use the indices from before the deletion: {1, 1} is the second record even though
    // the first one goes too. File 1 is then empty and is removed, so file 2 becomes file 1.
    ASSERT_EQ(set.ApplyDeletions({{1, 0}, {1, 1}}), 0u);
    EXPECT_EQ(set.GetFileCount(), 2u);
    DWORD file = 0, index = 0;
    EXPECT_EQ(set.FindByTime(day + 2 * 86400, 0, &file, &index), day + 2 * 86400);
    EXPECT_EQ(file, 1u);
}

TEST_F(FileSetTest, ShrinkingARingKeepsTheNewestRecordsThatFit) {
    // At about 100 bytes a record, 27952 bytes hold some 279 records, so 400 writes make the ring
    // overwrite its oldest ones within the one file.
    limit(2, 2, 3);
    {
        CDeviceDataFileSet set(&m_size);
        ASSERT_TRUE(set.Open(settings()));
        for (DWORD i = 0; i < 400; ++i)
            ASSERT_EQ(set.WriteRecord(5000 + i, body(i).data(), 20), 0u);
        EXPECT_EQ(set.GetFileCount(), 1u);
        EXPECT_LT(set.GetTotalRecords(), 400u);
    }
    // The existing file is now larger than the settings allow, so opening it has to cut it down to
    // 7952 bytes, which is at most 79 records.
    limit(2, 2, 1);
    CDeviceDataFileSet set(&m_size);
    ASSERT_TRUE(set.Open(settings()));
    EXPECT_EQ(set.GetModeInForce(), kModeRing);
    EXPECT_EQ(set.GetCapacity(), 10000u - 2048);
    DWORD kept = set.GetRecordCount(0);
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept, (10000u - 2048) / 100);
    EXPECT_EQ(set.GetSetNewestTime(), 5399u);
    // The kept records are an unbroken run up to 5399: if 79 remain, the oldest is 5400 - 79 =
    // 5321.
    EXPECT_EQ(set.GetSetOldestTime(), 5400u - kept);
    EXPECT_EQ(set.GetTotalRecords(), kept);
    DWORD time = 0;
    // After the cut, indices count from the oldest kept record again, so the newest is at kept -
    // 1.
    ASSERT_EQ(set.FindByIndex(0, kept - 1, &time), kept - 1);
    EXPECT_EQ(time, 5399u);
}
