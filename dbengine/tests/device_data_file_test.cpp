// CDeviceDataFile: the head area and record layout, the chains, the ring, navigation, searches
// by time and serial, refusal of damaged files and appends that fail half-way.
#include "dbengine/device_data_file.h"
#include "dbengine/engine_log.h"

#include "dbengine_test_support.h"
#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <algorithm>
#include <cstring>
#include <random>

using namespace dbengine;
using dbengine_test::EngineTest;
using dbengine_test::localTime;

namespace {

class DeviceDataFileTest : public EngineTest {
protected:
    // The tests close and reopen the file through this one name, so a second Open meets the bytes
    // that the first object left on disk.
    std::string file() const { return path("plant.0.#DT"); }
};

// Byte i is serial * 7 + i, cut to 8 bits: serial 2 gives 14, 15, 16 and so on. Bodies of
// neighbouring serials differ in every byte, so a body read from the wrong record is noticed.
// Length 0 gives an empty vector.
std::vector<unsigned char> bodyOf(DWORD serial, DWORD length) {
    std::vector<unsigned char> body(length);
    for (DWORD i = 0; i < length; ++i) body[i] = static_cast<unsigned char>(serial * 7 + i);
    return body;
}

}  // namespace

TEST_F(DeviceDataFileTest, NewFileIsTheHeadAreaAlone) {
    CDeviceDataFile f;
    ASSERT_TRUE(f.Open(file(), true, kModeStopWhenFull, 5000));
    f.Close();
    auto bytes = dbengine_test::fileBytes(file());
    // The bytes are read after Close, so the test sees what reached the disk: 2048 bytes of head
    // area and no record data.
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), kDeviceDataSignature, sizeof(kDeviceDataSignature)));
    SDTHeader h{};
    // The header sits at offset 1024. It is copied out because a byte buffer promises neither the
    // alignment nor the type of SDTHeader.
    std::memcpy(&h, bytes.data() + 1024, sizeof(h));
    EXPECT_EQ(h.headerSize, 312u);
    EXPECT_EQ(h.recordCount, 0u);
    // With no records the chain ends have nothing to name, so kNoPosition stands in the serial and
    // time fields as well.
    EXPECT_EQ(h.oldest.head.serial, kNoPosition);
    EXPECT_EQ(h.newest.time, kNoPosition);
    EXPECT_EQ(h.mode, kModeStopWhenFull);
    EXPECT_EQ(h.capacity, 5000u);
    // This Open passes neither mode nor capacity, so the 5000 found below has to come from the
    // file's header.
    ASSERT_TRUE(f.Open(file(), false));
    EXPECT_EQ(f.GetCapacity(), 5000u);
    EXPECT_EQ(f.GetRecordCount(), 0u);
}

TEST_F(DeviceDataFileTest, RecordsAreLaidOutWithHeadLinkBodyAndTrailer) {
    CDeviceDataFile f;
    ASSERT_TRUE(f.Open(file(), true));
    uint32_t t = localTime(2024, 3, 5, 7, 8, 9);
    auto body = bodyOf(0, 10);
    // The return value is the whole size on disk: 76 bytes before the body, 10 of body and a
    // 4-byte trailer make 90.
    EXPECT_EQ(f.AppendRecord(t, body.data(), 10), 90u);
    EXPECT_EQ(f.AppendRecord(t + 1, nullptr, 0), 80u);  // an empty body: length 56
    f.Close();
    auto bytes = dbengine_test::fileBytes(file());
    ASSERT_EQ(bytes.size(), 2048u + 90 + 80);
    SDTRecordHead head{};
    std::memcpy(&head, bytes.data() + 2048, sizeof(head));
    // The stored length is 24 less than the size on disk: 90 - 24 = 66 here, and 80 - 24 = 56 for
    // the empty body.
    EXPECT_EQ(head.length, 66u);
    EXPECT_EQ(head.serial, 0u);
    EXPECT_EQ(head.type, 2);
    EXPECT_EQ(head.time, t);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 2048 + 76, body.data(), 10));
    DWORD trailer = 0;
    // The trailer starts where the body ends, 76 + 10 = 86, and repeats the length from the
    // record's head.
    std::memcpy(&trailer, bytes.data() + 2048 + 86, 4);
    EXPECT_EQ(trailer, 66u);
    // The second record begins straight after the first, at 90, with no padding between them.
    std::memcpy(&head, bytes.data() + 2048 + 90, sizeof(head));
    EXPECT_EQ(head.length, 56u);
    EXPECT_EQ(head.serial, 1u);

    ASSERT_TRUE(f.Open(file(), false));
    EXPECT_EQ(f.GetRecordCount(), 2u);
    // Positions count from the end of the head area, so the oldest record, at file offset 2048,
    // has position 0. Open leaves the file standing on it.
    EXPECT_EQ(f.GetCurrentPosition(), 0u);
    std::vector<unsigned char> read(32);
    // The buffer is larger than the body; the return value is the body's own length, not the room
    // offered.
    EXPECT_EQ(f.ReadBody(read.data(), 32), 10u);
    EXPECT_EQ(0, std::memcmp(read.data(), body.data(), 10));
    EXPECT_EQ(f.GoNext(), 90u);
    EXPECT_EQ(f.GetBodyLength(), 0u);
    EXPECT_EQ(f.GoNext(), kNoPosition);  // stays at the newest
    // The failed GoNext must leave the current record alone: one step back from the newest at 90
    // gives 0. Had it moved off the end, this step would land elsewhere.
    EXPECT_EQ(f.GoPrevious(), 0u);
    EXPECT_EQ(f.GoPrevious(), kNoPosition);
}

// Which chains each record joins: the header's chain ends name it after the append.
struct ChainCase {
    const char* name;
    // The times must differ from case to case, because the test recognises a chain's new end by
    // its time.
    uint32_t time;
    bool joins[6];  // year month day hour 500th every
};

TEST_F(DeviceDataFileTest, RecordsJoinTheChainsOfTheCalendarUnitsTheyStart) {
    // Ten to midnight's hour on the last day of the year: 23:10:10 and 23:10:20 stay in the same
    // hour, while 00:00:05 on 1 January changes hour, day, month and year at once.
    uint32_t base = localTime(2023, 12, 31, 23, 10, 0);
    // The cases run in order on one file, and each is judged against the record before it. The
    // last one goes from 2 January to 2 February: the day number is 2 both times, yet the day
    // chain must be joined because the month differs.
    const ChainCase cases[] = {
        {"first record: new year (against 1970)", base, {true, true, true, true, false, true}},
        {"same hour", base + 10, {false, false, false, false, true, true}},  // serial 1
        {"same hour again", base + 20, {false, false, false, false, false, true}},
        {"next year, month, day, hour",
         localTime(2024, 1, 1, 0, 0, 5),
         {true, true, true, true, false, true}},
        {"next hour", localTime(2024, 1, 1, 1, 0, 0), {false, false, false, true, false, true}},
        {"next day", localTime(2024, 1, 2, 1, 0, 0), {false, false, true, true, false, true}},
        {"next month, same day number",
         localTime(2024, 2, 2, 1, 0, 0),
         {false, true, true, true, false, true}},
    };
    CDeviceDataFile f;
    ASSERT_TRUE(f.Open(file(), true));
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        // This is a copy, so the append below cannot change it and the two states can be compared.
        SDTHeader before = f.GetHeaderForTest();
        ASSERT_GT(f.AppendRecord(c.time, "abcd", 4), 0u);
        const SDTHeader& after = f.GetHeaderForTest();
        for (int i = 0; i < 6; ++i) {
            // A chain has taken the record if its end carries the new time now and did not before.
            bool moved = after.chains[i].time == c.time && before.chains[i].time != c.time;
            EXPECT_EQ(moved, c.joins[i]) << "chain " << kChainFlags[i];
        }
    }
    // The links agree with the header: the hour chain runs back from the newest record.
    ASSERT_NE(f.GoNewest(), kNoPosition);
    EXPECT_EQ(f.GetCurrentTime(), localTime(2024, 2, 2, 1, 0, 0));
    // Flag 8 selects the hour chain, which is chains[3]. From 2 February 01:00 the link leads to 2
    // January 01:00, the record that joined that chain just before.
    ASSERT_NE(f.GoPreviousChain(8), kNoPosition);
    EXPECT_EQ(f.GetCurrentTime(), localTime(2024, 1, 2, 1, 0, 0));
    // The way forward must lead back to the same record, so the links of the chain agree in both
    // directions.
    ASSERT_NE(f.GoNextChain(8), kNoPosition);
    EXPECT_EQ(f.GetCurrentTime(), localTime(2024, 2, 2, 1, 0, 0));
}

TEST_F(DeviceDataFileTest, EveryFiveHundredthSerialJoinsItsChain) {
    CDeviceDataFile f;
    ASSERT_TRUE(f.Open(file(), true));
    uint32_t t = localTime(2024, 6, 1);
    // Serials run from 0 to 1001. The members of the 500th-record chain are then 1, 501 and 1001,
    // which makes 1001 both the newest record and the chain's end.
    for (DWORD i = 0; i < 1002; ++i) ASSERT_GT(f.AppendRecord(t + i, &i, 4), 0u);
    // FindSerial returns the time of the record, not its position, and makes that record the
    // current one, which the next line uses.
    ASSERT_EQ(f.FindSerial(1001), t + 1001);
    EXPECT_EQ(f.GetCurrentPosition(), f.GetHeaderForTest().chains[4].position);
    ASSERT_NE(f.GoPreviousChain(16), kNoPosition);
    EXPECT_EQ(f.GetCurrentSerial(), 501u);
    ASSERT_NE(f.GoPreviousChain(16), kNoPosition);
    EXPECT_EQ(f.GetCurrentSerial(), 1u);
}

// Each case: times of the records (seconds after a base), a query, a direction, the expected
// time (or -1 for none). Run over same-size records (direct positions) and over records of
// varying sizes (the chains).
struct FindCase {
    // Query and expected time are seconds after the base. The records lie at 100, 110 and 120, so
    // a negative expected value cannot be mistaken for a real one.
    int32_t query;
    // Direction -1 asks for the last record at or before the query, 0 for an exact match and 1 for
    // the first record at or after it.
    int direction;
    int32_t expected;
};

// The parameter is true for records of varying sizes and false for records of one size.
class FindTimeTest : public DeviceDataFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FindTimeTest, FollowsTheDirectionRule) {
    bool varying = GetParam();
    CDeviceDataFile f;
    ASSERT_TRUE(f.Open(file(), true));
    uint32_t base = localTime(2024, 1, 1, 12);
    for (int32_t offset : {100, 110, 120}) {
        // The varying sizes come from the offset: 100 % 7 + 3 = 5 bytes, 110 gives 8 and 120 gives
        // 4, so no two records are equally long.
        auto body = bodyOf(offset, varying ? offset % 7 + 3 : 8);
        ASSERT_GT(f.AppendRecord(base + offset, body.data(), static_cast<DWORD>(body.size())), 0u);
    }
    // Query 105 falls between two records and so tells the three directions apart: 100, none and
    // 110. Queries 90 and 130 lie outside the range, where just one direction finds a record.
    const FindCase cases[] = {
        {105, -1, 100}, {105, 0, -1},   {105, 1, 110}, {110, 0, 110},  {110, -1, 110},
        {110, 1, 110},  {90, -1, -1},   {90, 0, -1},   {90, 1, 100},   {130, 1, -1},
        {130, 0, -1},   {130, -1, 120}, {120, 1, 120}, {100, -1, 100},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "query " << c.query << " direction " << c.direction);
        // Each case starts from the newest record, so its outcome does not depend on where the
        // case before it ended.
        f.GoNewest();
        DWORD position = f.FindTime(base + c.query, c.direction);
        if (c.expected < 0) {
            EXPECT_EQ(position, kNoPosition);
        } else {
            ASSERT_NE(position, kNoPosition);
            EXPECT_EQ(f.GetCurrentTime(), base + c.expected);
        }
    }
}

// This covers both TEST_P tests of the class, also the one defined below, because the instances
// are made when the program starts.
INSTANTIATE_TEST_SUITE_P(Layouts, FindTimeTest, ::testing::Values(false, true));

TEST_P(FindTimeTest, AgreesWithALinearScanOverDaysAndYears) {
    bool varying = GetParam();
    CDeviceDataFile f;
    ASSERT_TRUE(f.Open(file(), true));
    // The fixed seed gives the same times and queries on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<uint32_t> times;
    uint32_t t = localTime(2023, 12, 30, 20);
    for (int i = 0; i < 3000; ++i) {
        // The step is at least 1, so the times strictly increase. The sorted searches below and
        // the match of one time to one serial depend on that.
        t += 1 + rng() % 400;  // crosses hours, days, a month and a year
        times.push_back(t);
        auto body = bodyOf(i, varying ? rng() % 40 : 16);
        ASSERT_GT(f.AppendRecord(t, body.data(), static_cast<DWORD>(body.size())), 0u);
    }
    for (int q = 0; q < 400; ++q) {
        // The range runs from 50 seconds before the first record to 49 after the last, so queries
        // outside the data occur too.
        uint32_t query = times.front() - 50 + rng() % (times.back() - times.front() + 100);
        int direction = static_cast<int>(rng() % 3) - 1;
        auto after = std::lower_bound(times.begin(), times.end(), query);
        // The 64-bit type keeps -1 for "none" apart from every 32-bit time.
        int64_t expected = -1;
        if (direction < 0) {
            // upper_bound gives the first time after the query, so the element before it is the
            // last one at or before the query. At begin there is no such record.
            auto up = std::upper_bound(times.begin(), times.end(), query);
            if (up != times.begin()) expected = *(up - 1);
        } else if (after != times.end() && (direction > 0 || *after == query)) {
            expected = *after;
        }
        // Odd queries start from the oldest record; even ones start where the search before them
        // left the file.
        if (q % 2) f.GoOldest();  // searches start wherever the file stands
        DWORD found = f.FindTime(query, direction);
        // The current time is compared when the search reports a hit; for a miss -1 stands in for
        // it.
        ASSERT_EQ(found == kNoPosition ? -1 : int64_t{f.GetCurrentTime()}, expected)
            << "query " << query << " direction " << direction;
        if (expected >= 0) {
            // The index in times is the serial, because serials start at 0 and this file drops no
            // records.
            DWORD serial =
                static_cast<DWORD>(std::find(times.begin(), times.end(), expected) - times.begin());
            EXPECT_EQ(f.GetCurrentSerial(), serial);
            EXPECT_EQ(f.FindSerial(serial), static_cast<uint32_t>(expected));
        }
    }
}

TEST_F(DeviceDataFileTest, RingKeepsTheNewestRecordsAndWraps) {
    const DWORD capacity = 1000;
    CDeviceDataFile f;
    ASSERT_TRUE(f.Open(file(), true, kModeRing, capacity));
    uint32_t t = localTime(2024, 5, 1);
    DWORD dropped = 0;
    bool wrapped = false;
    for (DWORD i = 0; i < 40; ++i) {
        auto body = bodyOf(i, 20);  // 100 bytes a record
        // Forty records of 100 bytes are 4000 bytes in a ring of 1000, so the write position has
        // to return to the start several times.
        ASSERT_EQ(f.AppendRecord(t + i, body.data(), 20), 100u);
        // TakeDroppedCount gives the records lost since it was last asked, so the test has to add
        // the results up.
        dropped += f.TakeDroppedCount();
        // After every append, the records kept plus those dropped must equal the records written.
        EXPECT_EQ(f.GetRecordCount() + dropped, i + 1);
        // The newest record lies before the oldest just while the ring is wrapped, which not every
        // append leaves it, so one sighting is kept.
        wrapped = wrapped || f.GetNewestPosition() < f.GetOldestPosition();
    }
    EXPECT_TRUE(wrapped);
    EXPECT_LE(f.GetRecordCount(), capacity / 100);
    EXPECT_GE(f.GetFileLength(), 2048u);
    EXPECT_LE(f.GetFileLength(), 2048u + capacity);
    f.Close();
    ASSERT_TRUE(f.Open(file(), false));
    DWORD count = f.GetRecordCount();
    EXPECT_EQ(f.GetNewestSerial(), 39u);
    // Serials go on counting when records are dropped. With 10 records left, for example, they
    // would be 30 to 39.
    EXPECT_EQ(f.GetOldestSerial(), 40u - count);
    // Forward from the oldest visits every record in order, bodies intact.
    DWORD visited = 0;
    for (DWORD p = f.GoOldest(); p != kNoPosition; p = f.GoNext()) {
        DWORD serial = 40 - count + visited;
        EXPECT_EQ(f.GetCurrentSerial(), serial);
        unsigned char body[20];
        ASSERT_EQ(f.ReadBody(body, 20), 20u);
        EXPECT_EQ(0, std::memcmp(body, bodyOf(serial, 20).data(), 20));
        ++visited;
    }
    EXPECT_EQ(visited, count);
    // And backwards, and by time.
    DWORD back = 1;
    // back starts at 1 for the newest record itself; the loop adds one for each step that
    // succeeds.
    for (f.GoNewest(); f.GoPrevious() != kNoPosition;) ++back;
    EXPECT_EQ(back, count);
    EXPECT_EQ(f.FindTime(t + 39, 0), f.GetNewestPosition());
    EXPECT_EQ(f.FindTime(t, 0), kNoPosition);  // overwritten
    // The first record's time is gone, so a search forward from it must stop at the oldest record
    // that survives.
    EXPECT_NE(f.FindTime(t, 1), kNoPosition);
    EXPECT_EQ(f.GetCurrentSerial(), 40u - count);
}

TEST_F(DeviceDataFileTest, RingRefusesARecordLargerThanItsCapacity) {
    CDeviceDataFile f;
    ASSERT_TRUE(f.Open(file(), true, kModeRing, 200));
    std::vector<unsigned char> body(200);
    // A 200-byte body needs 280 bytes on disk, more than the whole ring. The append returns 0 and
    // the file stays empty.
    EXPECT_EQ(f.AppendRecord(1000, body.data(), 200), 0u);
    EXPECT_EQ(f.GetRecordCount(), 0u);
}

TEST_F(DeviceDataFileTest, AFileWithAnotherSignatureFailsToOpenAndStaysUnchanged) {
    std::vector<unsigned char> bytes(4096, 0);
    std::memcpy(bytes.data(), "  <FILE:SIGN>Tollan_Other</FILE:SIGN>", 37);
    dbengine_test::writeBytes(file(), bytes);
    CDeviceDataFile f;
    // Even with the flag that lets Open create a file, one that exists under a foreign signature
    // must not be replaced.
    EXPECT_FALSE(f.Open(file(), true));
    EXPECT_EQ(dbengine_test::fileBytes(file()), bytes);
}

// Damage in the header: each case changes one field of a sound file with three records.
struct DamageCase {
    const char* name;
    // The offsets are written as 1024, where the header starts, plus the place of the field in it.
    size_t offset;  // in the file
    DWORD value;
};

TEST_F(DeviceDataFileTest, ADamagedHeaderIsRefused) {
    {
        CDeviceDataFile f;
        ASSERT_TRUE(f.Open(file(), true));
        for (DWORD i = 0; i < 3; ++i) ASSERT_GT(f.AppendRecord(1000 + i, &i, 4), 0u);
    }
    const auto sound = dbengine_test::fileBytes(file());
    // The three records take 84 bytes each, 252 in all. Position 6 therefore falls inside the
    // first record, and 5000 lies far beyond the data.
    const DamageCase cases[] = {
        {"record count beyond the data", 1024 + 4, 0x7FFFFFFF},
        {"write position beyond the file", 1024 + 8, 0x10000000},
        {"oldest position inside a record", 1024 + 12, 6},
        {"newest position beyond the data", 1024 + 44, 5000},
        {"newest serial not the record's", 1024 + 44 + 8 + 4, 77},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the sound bytes again, so exactly one field is wrong when Open
        // looks at it.
        auto bytes = sound;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        dbengine_test::writeBytes(file(), bytes);
        CDeviceDataFile f;
        EXPECT_FALSE(f.Open(file(), false));
    }
    auto cut = sound;
    // At 1500 bytes the 312-byte header, which ends at 1336, is still whole, but the 2048-byte
    // head area is not.
    cut.resize(1500);
    dbengine_test::writeBytes(file(), cut);
    CDeviceDataFile f;
    EXPECT_FALSE(f.Open(file(), false));
}

TEST_F(DeviceDataFileTest, ASecondWriterCannotOpenAFileInUse) {
    CDeviceDataFile writer;
    ASSERT_TRUE(writer.Open(file(), true));
    ASSERT_GT(writer.AppendRecord(1000, "x", 1), 0u);
    CDeviceDataFile other;
    EXPECT_FALSE(other.Open(file(), false));
    writer.Close();
    // The object that was refused can be used again: once the writer has closed, the same Open
    // succeeds.
    EXPECT_TRUE(other.Open(file(), false));
}

// A file-size limit makes an append fail half-way; only whole records may be counted.
CORVANE_TEST_CHILD(append_until_file_size_limit) {
    // By default SIGXFSZ ends the process. When it is ignored, the write beyond the limit returns
    // an error instead, and that is the case to be tested.
    signal(SIGXFSZ, SIG_IGN);
    // A record takes 780 bytes, so six fit into the 5000 bytes (4680) and the seventh would end at
    // 5460. The limit holds for the whole process, which is why this runs in a child.
    struct rlimit limit {
        2048 + 5000, 2048 + 5000
    };
    // The error codes start at 90, above any count of records the loop can reach, so the parent
    // can tell them from a result.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    CDeviceDataFile f;
    if (!f.Open(args.at(0), true)) return 91;
    std::vector<unsigned char> body(700, 0x5A);
    DWORD written = 0;
    for (DWORD i = 0; i < 20; ++i) {
        if (f.AppendRecord(1000 + i, body.data(), 700) == 0) break;
        ++written;
    }
    if (f.GetRecordCount() != written || written == 0 || written >= 20) return 92;
    // One more try fails the same way and changes nothing.
    if (f.AppendRecord(5000, body.data(), 700) != 0 || f.GetRecordCount() != written) return 93;
    f.Close();
    // The exit code carries the number of whole records to the parent.
    return static_cast<int>(written);
}

TEST_F(DeviceDataFileTest, AFailedAppendDoesNotRaiseTheRecordCount) {
    auto [code, output] = testing_support::runChild("append_until_file_size_limit", {file()});
    ASSERT_GT(code, 0) << output;
    ASSERT_LT(code, 20) << output;
    CDeviceDataFile f;
    // The file is opened in a process without the limit, so this checks what the failed appends
    // left on disk.
    ASSERT_TRUE(f.Open(file(), false));
    EXPECT_EQ(f.GetRecordCount(), static_cast<DWORD>(code));
    DWORD seen = 0;
    for (DWORD p = f.GoOldest(); p != kNoPosition; p = f.GoNext()) ++seen;
    EXPECT_EQ(seen, static_cast<DWORD>(code));
    // Times start at 1000 and grow by one, so the newest of six records, for example, has time
    // 1005.
    EXPECT_EQ(f.GetNewestTime(), 1000u + code - 1);
}

TEST_F(DeviceDataFileTest, WalksAndSearchesGoOnPastGarbageInTheMiddleAndReportIt) {
    constexpr DWORD kRecords = 3000;
    constexpr DWORD kStart = 1'700'000'000;
    constexpr DWORD kRecordBytes = 16 + kLinkedOverhead;
    {
        CDeviceDataFile f;
        ASSERT_TRUE(f.Open(file(), true));
        for (DWORD i = 0; i < kRecords; ++i) {
            const auto body = bodyOf(i, 16);
            ASSERT_NE(f.AppendRecord(kStart + i, body.data(), 16), 0u) << i;
        }
    }
    // 4 KB of garbage inside the data area (records 1180 to 1225, clear of the 500th-record chain's
    // members, so that chain leads to record 1501, well beyond the damage).
    auto bytes = dbengine_test::fileBytes(file());
    // With 96-byte records the data area is 288000 bytes, and two fifths of it is 115200, the
    // start of record 1200. The 4096 bytes of garbage then end inside record 1242.
    const size_t middle = 2048 + (bytes.size() - 2048) * 2 / 5;
    std::mt19937 random(7);
    for (size_t i = 0; i < 4096; ++i) bytes[middle + i] = static_cast<unsigned char>(random());
    dbengine_test::writeBytes(file(), bytes);
    // Both bounds round down to the record that holds the byte, so a record touched in part counts
    // as hit.
    const DWORD firstHit = static_cast<DWORD>((middle - 2048) / kRecordBytes);
    const DWORD lastHit = static_cast<DWORD>((middle - 2048 + 4095) / kRecordBytes);

    std::vector<std::string> logged;
    EngineLogSink previous = setEngineLogSink(
        [&](platform::BYTE, const std::string& tag, const std::string& text) {
            logged.push_back(tag + " " + text);
        });
    CDeviceDataFile f;
    ASSERT_TRUE(f.Open(file(), false));
    std::vector<DWORD> seenTimes;
    DWORD damages = 0;
    for (DWORD p = f.GoOldest(); p != kNoPosition; p = f.GoNext()) {
        if (!seenTimes.empty()) {
            EXPECT_GT(f.GetCurrentTime(), seenTimes.back()) << "times only grow";
        }
        seenTimes.push_back(f.GetCurrentTime());
        // One record was written per second, so serial and time must advance together, also across
        // the gap.
        EXPECT_EQ(f.GetCurrentSerial() - f.GetOldestSerial(), f.GetCurrentTime() - kStart);
        // The flag belongs to the last step, so it is asked after each one; the step that jumps
        // over the garbage is the one to count.
        if (f.DamageMet()) ++damages;
    }
    EXPECT_FALSE(f.DamageMet()) << "the walk ended at the newest record, not at damage";
    ASSERT_FALSE(seenTimes.empty());
    EXPECT_EQ(seenTimes.back(), kStart + kRecords - 1) << "the walk reached the newest record";
    EXPECT_EQ(damages, 1u);
    // Only the records the garbage touched are lost: the walk picks up right behind it.
    const DWORD seen = static_cast<DWORD>(seenTimes.size());
    EXPECT_LT(seen, kRecords);
    // The lower bound allows for the loss of each record the garbage touched, but of no others.
    EXPECT_GE(seen, kRecords - (lastHit - firstHit + 1)) << firstHit << ".." << lastHit;
    for (DWORD i = 0; i < kRecords; ++i) {
        if (i < firstHit || i > lastHit) {
            EXPECT_TRUE(std::binary_search(seenTimes.begin(), seenTimes.end(), kStart + i)) << i;
        }
    }
    // The count is what a walk reaches; the header's count is still the file's.
    EXPECT_EQ(f.GetReachableCount(), seen);
    EXPECT_EQ(f.GetRecordCount(), kRecords);
    ASSERT_EQ(logged.size(), 1u) << "one line per damage, however often it is passed";
    EXPECT_NE(logged[0].find(file()), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("damaged record"), std::string::npos) << logged[0];

    // Every time around and beyond the damage, searched in all three directions, finds what the
    // walk saw; the serial search too.
    for (DWORD t = kStart + firstHit - 30; t <= kStart + kRecords; ++t) {
        SCOPED_TRACE(t - kStart);
        const auto after = std::lower_bound(seenTimes.begin(), seenTimes.end(), t);
        const bool exact = after != seenTimes.end() && *after == t;
        // kNoPosition stands for "no record" among the times too, so hits and misses can be
        // compared in one expression.
        const DWORD floor = exact ? t : (after == seenTimes.begin() ? kNoPosition : *(after - 1));
        const DWORD ceiling = after == seenTimes.end() ? kNoPosition : *after;
        ASSERT_EQ(f.FindTime(t, -1) == kNoPosition ? kNoPosition : f.GetCurrentTime(), floor);
        ASSERT_EQ(f.FindTime(t, +1) == kNoPosition ? kNoPosition : f.GetCurrentTime(), ceiling);
        ASSERT_EQ(f.FindTime(t, 0) == kNoPosition ? kNoPosition : f.GetCurrentTime(),
                  exact ? t : kNoPosition);
        if (t < kStart + kRecords) {
            // The serial is the oldest serial plus the seconds since the start. For a record lost
            // to the garbage the search must report kNoPosition.
            ASSERT_EQ(f.FindSerial(f.GetOldestSerial() + (t - kStart)), exact ? t : kNoPosition);
        }
    }
    // The sink writes into the local vector by reference, so it has to be replaced before that
    // vector is destroyed.
    setEngineLogSink(std::move(previous));
    // Thousands of searches have crossed the damage by now, and the log still holds the one line
    // from the walk.
    EXPECT_EQ(logged.size(), 1u);
}
