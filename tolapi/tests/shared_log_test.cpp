// The shared system log in one process: records and entries, the full ring, the level mask, the
// file (saved, loaded, damaged), a damaged block head and the viewer's copy.
#include "tolapi/shared_log.h"

#include "log_test_support.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace tolapi;
using log_test::Entry;
using log_test::FileLog;
using log_test::readEntries;
using platform::BYTE;
using platform::DWORD;

// Exercises the log within one process through FileLog objects, which share one block when they
// link under the same name. A record is a 6-byte head plus the text field; the block has a 32-byte
// head and the file a 20-byte one, and the sizes and offsets below follow from that. When the last
// log on a block is destroyed the block goes too, so the inner scopes make the next LinkCommon
// build a new block and, with saving on, fill it from the file. Tests damage the file or the block
// between such steps and then check that logging still works.
std::vector<BYTE> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<BYTE>& bytes) {
    // Truncation matters because a damaged file is often shorter than the good one it replaces,
    // and the old tail must not survive.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Gives whole entries, with continuation records joined back to their start. The ring is read
// under the lock so that it cannot change halfway.
std::vector<std::string> texts(CLog& log) {
    bool torn = false;
    log.Lock();
    std::vector<Entry> entries = readEntries(log.GetImage(), torn);
    log.Unlock();
    EXPECT_FALSE(torn);
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.text);
    return out;
}

class SharedLogTest : public testing_support::SystemHomeTest {};

TEST_F(SharedLogTest, BlockNameAndSizes) {
    EXPECT_EQ(LogBlockName(nullptr), "Corvane_Net__LOG");
    EXPECT_EQ(LogBlockName(""), "Corvane_Net__LOG");
    EXPECT_EQ(LogBlockName("X"), "Corvane_Net__X");
    FileLog log;
    log.LinkCommon(500, 200, false, 63, nullptr);
    CLogImage* image = log.GetImage();
    ASSERT_NE(image, nullptr);
    // A record of 200 characters takes 206 bytes. The block is 103000 + 32 bytes, the file part
    // 103000 + 20, and record 3 starts at 618 + 32 = 650.
    EXPECT_EQ(image->CommonImageSize(), 206u * 500 + 32);
    EXPECT_EQ(image->GetThisSize(), 206u * 500 + 20);
    EXPECT_EQ(image->GetDataIndexOffset(3), 206u * 3 + 32);
    EXPECT_EQ(image->m_reset, 1);
    EXPECT_EQ(image->m_level, 63);
    EXPECT_EQ(log.GetHaveCount(), 0);
}

TEST_F(SharedLogTest, LongTextContinuesInFollowingRecords) {
    FileLog log;
    log.LinkCommon(500, 200, false, 63, nullptr);
    const std::string text(300, 'x');
    log.RegistLog(4, text.c_str(), std::string(150, 'y').c_str());
    ASSERT_EQ(log.GetHaveCount(), 3);
    // A record holds 199 characters and a zero. The 450 characters split into 199 + 199 + 52, so
    // the second record has the last 101 of x and the first 98 of y: the two arguments are joined
    // before the split.
    const size_t lengths[] = {199, 199, 52};
    DWORD time = 0;
    for (int n = 1; n <= 3; ++n) {
        const CLogRecord* record = log.GetOldLog(n);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(std::strlen(record->Text()), lengths[n - 1]);
        EXPECT_EQ(record->continuation, n == 1 ? 0 : 1);
        EXPECT_EQ(record->kind, 4);
        // The records of one entry carry the same time, taken from its first record.
        if (n == 1) time = record->time;
        EXPECT_EQ(record->time, time);
    }
    EXPECT_EQ(texts(log), std::vector<std::string>{text + std::string(150, 'y')});
    // Numbers run from 1 for the oldest record up to the count; anything outside gives null.
    EXPECT_EQ(log.GetOldLog(4), nullptr);
    EXPECT_EQ(log.GetOldLog(0), nullptr);
}

TEST_F(SharedLogTest, MultiByteCharacterIsNeverSplit) {
    const struct {
        std::string character;
    } cases[] = {{"\xC3\xA9"}, {"\xE3\x81\x82"}, {"\xF0\x9F\x98\x80"}};
    for (const auto& c : cases) {
        FileLog log;
        log.LinkCommon(50, 200, false, 63, ("split" + std::to_string(c.character.size())).c_str());
        // The 198 letters leave one byte free in the first record. Characters of 2, 3 and 4 bytes
        // do not fit there, so they must move whole to the next record.
        const std::string text = std::string(198, 'a') + c.character + "z";
        log.RegistLog(1, text.c_str(), nullptr);
        ASSERT_EQ(log.GetHaveCount(), 2);
        EXPECT_EQ(std::string(log.GetOldLog(1)->Text()), std::string(198, 'a'));
        EXPECT_EQ(std::string(log.GetOldLog(2)->Text()), c.character + "z");
    }
}

TEST_F(SharedLogTest, FullRingDropsOldestEntriesWhole) {
    FileLog log;
    log.LinkCommon(500, 200, false, 63, nullptr);
    // Each text is longer than 199 characters and shorter than 399, so 250 entries fill exactly
    // 500 records.
    for (int i = 0; i < 250; ++i)
        log.RegistLog(1, ("two-record " + std::to_string(i) + std::string(200, '.')).c_str(),
                      nullptr);
    ASSERT_EQ(log.GetHaveCount(), 500);
    const std::string big = "three " + std::string(450, '#');
    log.RegistLog(2, big.c_str(), nullptr);
    // Two whole two-record entries leave to make room for three records.
    EXPECT_EQ(log.GetHaveCount(), 499);
    const std::vector<std::string> all = texts(log);
    ASSERT_EQ(all.size(), 249u);
    EXPECT_EQ(all.front().rfind("two-record 2", 0), 0u);
    EXPECT_EQ(all.back(), big);
    // Dropping single records could leave the ring starting in the middle of an entry; the oldest
    // must be the start of one.
    EXPECT_EQ(log.GetOldLog(1)->continuation, 0);
}

TEST_F(SharedLogTest, LevelMaskFiltersEntries) {
    FileLog log;
    log.LinkCommon(20, 40, true, 0x0C, nullptr);
    const std::vector<BYTE> before = readFile(log_test::logFilePath());
    log.RegistLog(0x03, "filtered", nullptr);
    EXPECT_EQ(log.GetHaveCount(), 0);
    // A filtered entry must not touch the file either, so its bytes are compared and not just the
    // count.
    EXPECT_EQ(readFile(log_test::logFilePath()), before);
    log.RegistLog(0x04, "kept", nullptr);
    EXPECT_EQ(log.GetHaveCount(), 1);
    // With mask 0 no kind has a bit in common, not even 0xFF.
    log.SetLogLevel(0);
    log.RegistLog(0xFF, "nothing passes", nullptr);
    EXPECT_EQ(log.GetHaveCount(), 1);
}

TEST_F(SharedLogTest, FileMirrorsTheRingAndLoadsIntoANewBlock) {
    std::vector<std::string> written;
    {
        FileLog log;
        log.LinkCommon(30, 40, true, 63, nullptr);
        for (int i = 0; i < 25; ++i) {
            written.push_back(log_test::entryText(1, i));
            log.RegistLog(1, written.back().c_str(), nullptr);
        }
        // The file has the full size of the ring however few records are in use: 20 + 30 * 46 =
        // 1400 bytes.
        EXPECT_EQ(readFile(log_test::logFilePath()).size(), 20u + 30 * 46);
        int lines = 0, characters = 0;
        EXPECT_TRUE(log.GetLogSize(lines, characters));
        EXPECT_EQ(lines, 30);
        EXPECT_EQ(characters, 40);
        // The file written record by record equals the whole image saved at once.
        const std::vector<BYTE> incremental = readFile(log_test::logFilePath());
        EXPECT_TRUE(log.SaveLogFile());
        EXPECT_EQ(readFile(log_test::logFilePath()), incremental);
    }
    FileLog again;  // the block is gone: made afresh and filled from the file
    again.LinkCommon(30, 40, true, 63, nullptr);
    const std::vector<std::string> loaded = texts(again);
    // Checked first because back() on an empty vector is undefined.
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loaded.back(), written.back());
    // Entries that span several records can overfill the 30 lines, so the loaded texts are
    // compared with the same number of texts at the end of what was written.
    EXPECT_TRUE(
        std::equal(loaded.begin(), loaded.end(), written.end() - static_cast<long>(loaded.size())));
}

TEST_F(SharedLogTest, FileOfOtherSizesIsNotLoadedAndIsRewritten) {
    {
        FileLog log;
        log.LinkCommon(30, 40, true, 63, nullptr);
        log.RegistLog(1, "old sizes", nullptr);
    }
    FileLog log;
    log.LinkCommon(31, 40, true, 63, nullptr);
    EXPECT_EQ(log.GetHaveCount(), 0);
    int lines = 0, characters = 0;
    ASSERT_TRUE(log.GetLogSize(lines, characters));
    EXPECT_EQ(lines, 31);
    // No entry has been logged since the link, so linking itself replaced the old file: 20 + 31 *
    // 46 = 1446 bytes.
    EXPECT_EQ(readFile(log_test::logFilePath()).size(), 20u + 31 * 46);
}

// A damaged "System.log" used to be trusted: its count and ring positions sent every process
// writing outside the block. Each case damages a good file; the log then starts empty and works.
TEST_F(SharedLogTest, DamagedFileStartsAnEmptyLog) {
    // The head is five DWORDs, with the count at 8, the oldest position at 12 and the next one at
    // 16. With 30 lines the positions run from 0 to 29, and next must equal oldest plus count,
    // wrapped at 30.
    const struct {
        const char* what;
        size_t offset;  // of a DWORD in the file's head, or size to cut to when `cut`
        DWORD value;
        bool cut;
    } cases[] = {
        {"count above line max", 8, 31, false},
        {"count huge", 8, 0xFFFFFFFF, false},
        {"oldest out of range", 12, 30, false},
        {"next out of range", 16, 0x7FFFFFFF, false},
        {"positions disagree with count", 16, 3, false},
        {"truncated records", 20 + 10 * 46, 0, true},
        {"head only", 20, 0, true},
        {"half a head", 10, 0, true},
        {"empty file", 0, 0, true},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> good;
        {
            FileLog log;
            log.LinkCommon(30, 40, true, 63, nullptr);
            // From the second case on, linking loads the entries that the previous case saved, so
            // they have to go before the good file is made.
            log.Clear();
            for (int i = 0; i < 5; ++i)
                log.RegistLog(1, log_test::entryText(2, i).c_str(), nullptr);
            good = readFile(log_test::logFilePath());
        }
        std::vector<BYTE> bad = good;
        if (c.cut) {
            bad.resize(c.offset);
        } else {
            std::memcpy(bad.data() + c.offset, &c.value, sizeof c.value);
        }
        // The file is changed after the inner log has gone, so the new link has to read it and no
        // open log can write over it.
        writeFile(log_test::logFilePath(), bad);
        FileLog log;
        log.LinkCommon(30, 40, true, 63, nullptr);
        EXPECT_EQ(log.GetHaveCount(), 0) << c.what;
        // More entries than the ring has lines, so writing also wraps after the recovery.
        for (int i = 0; i < 40; ++i) log.RegistLog(1, log_test::entryText(3, i).c_str(), nullptr);
        EXPECT_TRUE(log.GetImage()->IsConsistent(log.GetImage()->CommonImageSize())) << c.what;
        EXPECT_EQ(texts(log).back(), log_test::entryText(3, 39)) << c.what;
    }
}

TEST_F(SharedLogTest, LoadedTextsAreAlwaysTerminated) {
    {
        FileLog log;
        log.LinkCommon(8, 16, true, 63, nullptr);
        log.RegistLog(1, "abc", nullptr);
    }
    std::vector<BYTE> file = readFile(log_test::logFilePath());
    // Skips the 20-byte file head and the 6-byte record head, then fills all 16 text bytes.
    // Loading must put a zero in the last one, which leaves 15 letters.
    std::memset(file.data() + 20 + 6, 'Q', 16);  // the first record's text without its zero
    writeFile(log_test::logFilePath(), file);
    FileLog log;
    log.LinkCommon(8, 16, true, 63, nullptr);
    ASSERT_EQ(log.GetHaveCount(), 1);
    EXPECT_EQ(std::string(log.GetOldLog(1)->Text()), std::string(15, 'Q'));
}

TEST_F(SharedLogTest, DamagedBlockHeadIsRepairedBeforeWriting) {
    FileLog writer;
    writer.LinkCommon(16, 40, false, 63, nullptr);
    writer.RegistLog(1, "before", nullptr);
    // Columns are count, oldest and next for a ring of 16. The first count is too large; in the
    // second, 15 + 2 wraps to 1 and not 3; the third has its oldest position outside the ring.
    // Each time the ring restarts empty, so just the new entry is found.
    const DWORD damage[][3] = {{99999, 0, 0}, {2, 15, 3}, {1, 0xFFFFFF, 0}};
    for (const auto& d : damage) {
        writer.Lock();
        writer.GetImage()->m_count = d[0];
        writer.GetImage()->m_oldest = d[1];
        writer.GetImage()->m_next = d[2];
        writer.Unlock();
        writer.RegistLog(1, "after", nullptr);
        EXPECT_EQ(texts(writer), std::vector<std::string>{"after"});
    }
    // Sizes that do not fit the block: nothing is written at all.
    writer.Lock();
    // A million lines of 46 bytes cannot fit a block made for 16. The positions could be reset,
    // but with a wrong size the block counts as unusable, and reads give 0 and null as well.
    writer.GetImage()->m_lineMax = 1000000;
    writer.Unlock();
    writer.RegistLog(1, "refused", nullptr);
    EXPECT_EQ(writer.GetHaveCount(), 0);
    EXPECT_EQ(writer.GetOldLog(1), nullptr);
}

TEST_F(SharedLogTest, SecondProcessObjectKeepsTheCreatorsSizes) {
    FileLog first;
    first.LinkCommon(40, 60, false, 7, nullptr);
    FileLog second;
    // The block exists already, so the sizes, the save flag and the level asked for here are
    // ignored in favour of the first caller's.
    second.LinkCommon(500, 200, true, 63, nullptr);
    int count = 0, characters = 0;
    second.GetNowSize(count, characters);
    EXPECT_EQ(characters, 60);
    EXPECT_EQ(second.GetLogLevel(), 7);
    EXPECT_FALSE(second.IsLogSave());
    second.RegistLog(1, "shared", nullptr);
    EXPECT_EQ(texts(first), std::vector<std::string>{"shared"});
}

TEST_F(SharedLogTest, OutOfRangeSizesFallBackToDefaults) {
    // Each pair has one size out of range and the other at its default, so 500 lines of 200
    // characters is the expected result throughout.
    const int sizes[][2] = {{0, 200}, {500, 1}, {500, 4}, {-3, 200}, {2000000, 200}, {500, 70000}};
    for (const auto& s : sizes) {
        FileLog log;
        log.LinkCommon(s[0], s[1], false, 63, "sizes");
        int count = 0, characters = 0;
        log.GetNowSize(count, characters);
        EXPECT_EQ(characters, 200) << s[0] << "x" << s[1];
        EXPECT_EQ(log.GetImage()->m_lineMax, 500u);
    }
}

TEST_F(SharedLogTest, ViewerCopyFollowsTheLog) {
    FileLog shared;
    shared.LinkCommon(20, 40, false, 63, nullptr);
    shared.RegistLog(1, "first", nullptr);
    FileLog viewer;
    // Starting the sync also takes the first copy, so "first" is there before any SyncLog call.
    ASSERT_TRUE(viewer.SyncStart(&shared, 77, false));
    EXPECT_TRUE(viewer.IsSynced());
    EXPECT_EQ(shared.GetViewWnd(), 77u);
    EXPECT_EQ(texts(viewer), std::vector<std::string>{"first"});
    EXPECT_FALSE(viewer.SyncLog()) << "nothing changed";

    FileLog other;
    // Viewer 77 is still registered, and without the force argument a second one is refused.
    EXPECT_FALSE(other.SyncStart(&shared, 78, false)) << "one viewer at a time";
    shared.RegistLog(1, "second", nullptr);
    EXPECT_TRUE(viewer.SyncLog());
    EXPECT_EQ(texts(viewer), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(shared.GetImage()->m_changed, 0);

    // Falling behind by more than the ring: the viewer starts again from the oldest record.
    for (int i = 0; i < 50; ++i) shared.RegistLog(1, log_test::entryText(4, i).c_str(), nullptr);
    EXPECT_TRUE(viewer.SyncLog());
    EXPECT_EQ(texts(viewer), texts(shared));

    shared.Clear();
    EXPECT_TRUE(viewer.SyncLog());
    EXPECT_TRUE(texts(viewer).empty());

    viewer.SyncEnd();
    EXPECT_FALSE(viewer.IsSynced());
    EXPECT_EQ(shared.GetViewWnd(), 0u);
    EXPECT_TRUE(other.SyncStart(&shared, 78, false));
    FileLog forced;
    // Viewer 78 is attached at this point; the force argument lets another take its place.
    EXPECT_TRUE(forced.SyncStart(&shared, 79, true));
}

TEST_F(SharedLogTest, SaveFlagTurnedOnWritesTheWholeLog) {
    FileLog log;
    log.LinkCommon(10, 40, false, 63, nullptr);
    log.RegistLog(1, "kept in memory", nullptr);
    EXPECT_FALSE(std::filesystem::exists(log_test::logFilePath()));
    // With saving off there is no file yet, so loading fails.
    EXPECT_FALSE(log.LoadLogFile());
    log.ChangeLogSaveFlag(true);
    EXPECT_TRUE(log.IsLogSave());
    // Turning the flag on writes the full ring at once, 20 + 10 * 46 = 480 bytes, without waiting
    // for the next entry.
    EXPECT_EQ(readFile(log_test::logFilePath()).size(), 20u + 10 * 46);
    int lines = 0, characters = 0;
    std::filesystem::remove(log_test::logFilePath());
    // The sizes come from the file and not from the block, so with the file removed the call fails
    // and lines stays 0.
    EXPECT_FALSE(log.GetLogSize(lines, characters));
    EXPECT_EQ(lines, 0);
}

}  // namespace
