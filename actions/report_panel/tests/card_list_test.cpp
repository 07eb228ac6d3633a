#include "report_panel/card_fetch.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace report_panel;

namespace {

// A list record as the card lister writes it.
std::string record(const char* prefix, const char* number, const char* time, const char* date) {
    // Starts with blanks and puts the prefix at byte 0, the number at 2, the time at 20 and the
    // date at 24. A number shorter than six digits is followed by blanks, which end it. Time and
    // date must have at least four characters, as four are copied without a check.
    std::string r(kCardListRecordSize, ' ');
    std::memcpy(&r[0], prefix, std::strlen(prefix) < 2 ? std::strlen(prefix) : 2);
    std::memcpy(&r[2], number, std::strlen(number) < 6 ? std::strlen(number) : 6);
    std::memcpy(&r[20], time, 4);
    std::memcpy(&r[24], date, 4);
    return r;
}

// 2024-05-17 (year 44, month 5, day 17) and 2024-05-18; 10:20:30 and 10:20:32.
constexpr const char* kDay1 = "58B1";
constexpr const char* kDay2 = "58B2";
// The time has five bits for the hour, six for the minute and five for half the seconds: 0x528F is
// 10, 20 and 15, so 10:20:30. The next value up is therefore two seconds later.
constexpr const char* kTime1 = "528F";
constexpr const char* kTime2 = "5290";

}  // namespace

// The number is compared only for a usable record; for the others it is just a filler.
struct RecordCase {
    const char* name;
    std::string bytes;
    bool usable;
    int32_t number;
};

TEST(CardListRecordTest, QualifiesOnlyRecordsOfThePrefixWithNumberAndValidStamp) {
    // The bad stamps each break one field. In the date, 59A1 has month 13, and 585E and 585D are
    // days 30 and 29 of February 2024. In the time, C000 is hour 24, 5780 is minute 60, and 501E
    // has 30 in its last field, which stands for second 60.
    const RecordCase cases[] = {
        {"plain", record("ZL", "00007", kTime1, kDay1), true, 7},
        {"number stops at a non-digit", record("ZL", "12a45", kTime1, kDay1), true, 12},
        {"six digits", record("ZL", "123456", kTime1, kDay1), true, 123456},
        {"lower-case hex", record("ZL", "00003", "528f", "58b1"), true, 3},
        {"wrong prefix", record("ZT", "00007", kTime1, kDay1), false, 0},
        {"prefix case differs", record("zl", "00007", kTime1, kDay1), false, 0},
        {"no digits", record("ZL", "X0007", kTime1, kDay1), false, 0},
        {"bad hex in time", record("ZL", "00007", "52G0", kDay1), false, 0},
        {"bad hex in date", record("ZL", "00007", kTime1, "58 1"), false, 0},
        {"date 0", record("ZL", "00007", kTime1, "0000"), false, 0},
        {"month 13", record("ZL", "00007", kTime1, "59A1"), false, 0},
        {"30 February", record("ZL", "00007", kTime1, "585E"), false, 0},
        {"29 February of a leap year", record("ZL", "00007", kTime1, "585D"), true, 7},
        {"hour 24", record("ZL", "00007", "C000", kDay1), false, 0},
        {"minute 60", record("ZL", "00007", "5780", kDay1), false, 0},
        {"second 60", record("ZL", "00007", "501E", kDay1), false, 0},
        {"midnight", record("ZL", "00001", "0000", kDay1), true, 1},
    };
    for (const RecordCase& c : cases) {
        CardListEntry entry;
        const bool usable = ParseCardListRecord(
            reinterpret_cast<const unsigned char*>(c.bytes.data()), "ZL", entry);
        EXPECT_EQ(usable, c.usable) << c.name;
        if (usable) {
            EXPECT_EQ(entry.number, c.number) << c.name;
        }
    }
    // A kind without a prefix matches no record, not even one with NUL prefix bytes.
    std::string empty = record("", "00001", kTime1, kDay1);
    empty[0] = empty[1] = '\0';
    CardListEntry entry;
    EXPECT_FALSE(
        ParseCardListRecord(reinterpret_cast<const unsigned char*>(empty.data()), "", entry));
}

class NewestCardFileTest : public TempFolderTest {
protected:
    // A lister that writes `records` and reports `count` (or fails with `code`), noting what it
    // was asked.
    CardLister lister(std::vector<std::string> records, int32_t count, int32_t code = 0) {
        // The records are captured by value, so the lister can be called after this function has
        // returned. A null folder is noted as "(none)" to tell it from an empty name.
        return [this, records, count, code](const char* node, const char* folder, int32_t* n,
                                            const char* listPath) {
            askedNode = node ? node : "";
            askedFolder = folder ? folder : "(none)";
            listFile = listPath;
            ++calls;
            // A failing lister returns before it writes the file or sets the count, so a test sees
            // just the error code.
            if (code != 0) return code;
            std::FILE* f = std::fopen(listPath, "wb");
            for (const std::string& r : records) std::fwrite(r.data(), 1, r.size(), f);
            std::fclose(f);
            *n = count;
            return 0;
        };
    }
    std::string askedNode, askedFolder, listFile;
    int calls = 0;
};

struct NewestCase {
    const char* name;
    int32_t kind;
    std::vector<std::string> records;
    int32_t count;  // -1: the number of records
    int32_t result;
    int32_t number;
};

TEST_F(NewestCardFileTest, PicksTheNewestUsableRecordOrGives9858AndNeverLeavesTheList) {
    // The date is compared before the time: midnight on the 18th beats BF7D, 23:59:58, on the
    // 17th. Of equal stamps the later record wins. The count limits what is looked at, so with
    // count 1 the newer second record is ignored, while a count of 5 with one record stops at the
    // end of the file.
    const NewestCase cases[] = {
        {"older 3 and newer 7", 4,
         {record("ZL", "00003", kTime1, kDay1), record("ZL", "00007", kTime1, kDay2)}, -1, 0, 7},
        {"newer first", 4,
         {record("ZL", "00009", kTime2, kDay1), record("ZL", "00004", kTime1, kDay1)}, -1, 0, 9},
        {"equal times: the later record", 4,
         {record("ZL", "00005", kTime1, kDay1), record("ZL", "00002", kTime1, kDay1)}, -1, 0, 2},
        {"date beats time", 4,
         {record("ZL", "00001", "0000", kDay2), record("ZL", "00008", "BF7D", kDay1)}, -1, 0, 1},
        {"only another prefix", 4,
         {record("ZT", "00001", kTime1, kDay1), record("ZA", "00002", kTime1, kDay2)}, -1, 9858, 0},
        {"bad hex and date 0 skipped", 4,
         {record("ZL", "00006", kTime1, kDay1), record("ZL", "00011", "zzzz", kDay2),
          record("ZL", "00012", kTime2, "0000")}, -1, 0, 6},
        {"nothing usable", 4,
         {record("ZL", "00011", "zzzz", kDay2), record("ZL", "00012", kTime2, "0000")}, -1, 9858, 0},
        {"count 0", 4, {record("ZL", "00001", kTime1, kDay1)}, 0, 9858, 0},
        {"count beyond the records read", 4, {record("ZL", "00003", kTime1, kDay1)}, 5, 0, 3},
        {"count shorter than the file", 4,
         {record("ZL", "00003", kTime1, kDay1), record("ZL", "00004", kTime1, kDay2)}, 1, 0, 3},
        {"kind without prefix", 12, {record("ZL", "00001", kTime1, kDay1)}, -1, 9858, 0},
        {"capture kind", 13, {record("VM", "00001", kTime1, kDay1)}, -1, 0, 1},
    };
    for (const NewestCase& c : cases) {
        // Starts at -1 to show that a search without a result leaves the caller's number
        // untouched.
        int32_t number = -1;
        const int32_t count = c.count < 0 ? static_cast<int32_t>(c.records.size()) : c.count;
        EXPECT_EQ(FindNewestCardFile("Daily", c.kind, &number, lister(c.records, count)), c.result)
            << c.name;
        EXPECT_EQ(number, c.result == 0 ? c.number : -1) << c.name;
        EXPECT_EQ(askedNode, "Daily") << c.name;
        EXPECT_TRUE(tempFiles().empty()) << c.name;
    }
}

// The search result is left unchecked, as the empty list has nothing to find; what counts is the
// folder passed to the lister. Kinds without a folder still ask the node, with a null folder.
TEST_F(NewestCardFileTest, AsksForTheKindsCardFolderAndNoneForKindsWithoutOne) {
    const std::pair<int32_t, const char*> folders[] = {
        {0, "(none)"}, {1, "(none)"}, {2, "(none)"}, {12, "(none)"}, {3, "FILE"}, {4, "LOG"},
        {5, "TREND"}, {6, "TREND"}, {7, "ALARM"}, {9, "ALARM"}, {10, "FILE"}, {11, "CAPTURE"}};
    for (const auto& [kind, folder] : folders) {
        int32_t number = 0;
        FindNewestCardFile("Daily", kind, &number, lister({}, 0));
        EXPECT_EQ(askedFolder, folder) << kind;
    }
}

// The lister's own code must come back unchanged. The noted path shows that a list file had been
// named before the failure, so the empty folder afterwards means it was removed.
TEST_F(NewestCardFileTest, PassesTheListersErrorAndRemovesTheListFile) {
    int32_t number = 0;
    EXPECT_EQ(FindNewestCardFile("Daily", 4, &number, lister({}, 0, 9353)), 9353);
    EXPECT_FALSE(listFile.empty());
    EXPECT_TRUE(tempFiles().empty());
}

// This lister reports success and two records, so the error can come only from opening the list
// file afterwards.
TEST_F(NewestCardFileTest, AListFileThatCannotBeOpenedGives9857) {
    // The lister removes the file it was given instead of writing it.
    CardLister removing = [](const char*, const char*, int32_t* n, const char* listPath) {
        std::remove(listPath);
        *n = 2;
        return 0;
    };
    int32_t number = 0;
    EXPECT_EQ(FindNewestCardFile("Daily", 4, &number, removing), kFetchTempFileError);
    EXPECT_TRUE(tempFiles().empty());
}

// TMPDIR names a folder that does not exist, so no list file can be made. The call count of 0
// shows that this is found out before the lister runs.
TEST_F(NewestCardFileTest, NoTemporaryFolderGives9857WithoutAskingTheNode) {
    ::setenv("TMPDIR", (temp() / "gone").c_str(), 1);
    int32_t number = 0;
    EXPECT_EQ(FindNewestCardFile("Daily", 4, &number, lister({}, 1)), kFetchTempFileError);
    EXPECT_EQ(calls, 0);
}

// Pins the table row by row, since the prefix and folder decide which records a search accepts and
// where it looks. Kinds run from 0 to 13, and the numbers just outside give null.
TEST(CardFileKindTest, TableRowsAndOutOfRangeKinds) {
    struct Row { int32_t kind; int32_t backup; const char* prefix; const char* folder; const char* ext; };
    const Row rows[] = {
        {0, 0, "", nullptr, ""},         {3, 1, "ZF", "FILE", ".bin"},
        {4, 2, "ZL", "LOG", ".csv"},     {5, 3, "ZT", "TREND", ".csv"},
        {6, 4, "ZS", "TREND", ".csv"},   {7, 5, "ZA", "ALARM", ".csv"},
        {8, 6, "ZH", "ALARM", ".csv"},   {9, 7, "ZG", "ALARM", ".csv"},
        {10, 0, "ZR", "FILE", ".csv"},   {11, 0, "CP", "CAPTURE", ".jpg"},
        {12, 0, "", nullptr, ""},        {13, 0, "VM", "CAPTURE", ".jpg"},
    };
    for (const Row& r : rows) {
        const CardFileKindRow* row = CardFileKind(r.kind);
        // Stops the test on a missing row, because the lines below read through the pointer.
        ASSERT_NE(row, nullptr) << r.kind;
        EXPECT_EQ(row->backupNumber, r.backup) << r.kind;
        EXPECT_STREQ(row->prefix, r.prefix) << r.kind;
        EXPECT_STREQ(row->extension, r.ext) << r.kind;
        // A kind without a folder has a null pointer, not an empty text, so it is compared as a
        // pointer.
        if (r.folder == nullptr) {
            EXPECT_EQ(row->folder, nullptr) << r.kind;
        } else {
            EXPECT_STREQ(row->folder, r.folder) << r.kind;
        }
    }
    EXPECT_EQ(CardFileKind(-1), nullptr);
    EXPECT_EQ(CardFileKind(14), nullptr);
}
