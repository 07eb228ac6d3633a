// CBufferFile and CDBEditHistory: the file layout, the ring limit and free blocks, reopening,
// history entries of both kinds and refusal of damaged files.
#include "chartkit/edit_history.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace chartkit;

namespace {

// Gives the tests raw access to the disk beside the classes under test: bytes() reads back what
// those classes wrote, and write() plants files with chosen contents. Offsets and sizes can so be
// checked against the real layout.
class EditHistoryTest : public testing_support::SystemHomeTest {
protected:
    // Temporary files go into the test's own home, and the variable is put back afterwards.
    void SetUp() override {
        // The value is copied into m_tmpdir at once, because a later setenv may invalidate the
        // pointer that getenv returned.
        const char* previous = std::getenv("TMPDIR");
        m_hadTmpdir = previous != nullptr;
        if (previous != nullptr) m_tmpdir = previous;
        SystemHomeTest::SetUp();
        // Comes after the base SetUp, since it needs home(); the final 1 lets setenv replace a
        // value that is already there.
        setenv("TMPDIR", home().c_str(), 1);
    }
    void TearDown() override {
        if (m_hadTmpdir) {
            setenv("TMPDIR", m_tmpdir.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        SystemHomeTest::TearDown();
    }
    // Tells an unset variable from one set to an empty text. m_tmpdir is empty in both cases, yet
    // TearDown must unset the first and restore the second.
    bool m_hadTmpdir = false;
    std::string m_tmpdir;
    std::string path(const char* name) const { return (home() / name).string(); }
    // A file that cannot be opened gives an empty vector, not an error.
    static std::vector<unsigned char> bytes(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Replaces the whole file; an empty vector leaves one of length zero. The stream's destructor
    // flushes and closes it before the caller goes on.
    static void write(const std::string& p, const std::vector<unsigned char>& b) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
};

}  // namespace

TEST_F(EditHistoryTest, ANewFileHoldsTheHeaderAlone) {
    std::string name;
    {
        CBufferFile file;
        ASSERT_TRUE(file.CreateBufferFile(0, nullptr));
        file.GetFileName(name);
        EXPECT_NE(name.find("TDBE-Buffer"), std::string::npos);
        // Read through a second stream while the buffer file is still open, so the header must
        // already have reached the disk.
        auto b = bytes(name);
        ASSERT_EQ(b.size(), 32u);
        // The header starts with its own size, the record count and the offset of the index, which
        // is 0 as long as no index has been written.
        DWORD words[3];
        std::memcpy(words, b.data(), 12);
        EXPECT_EQ(words[0], 32u);
        EXPECT_EQ(words[1], 0u);
        EXPECT_EQ(words[2], 0u);
        file.CloseBufferFile(0);
        ASSERT_TRUE(file.OpenBufferFile(name.c_str(), 0));
        EXPECT_EQ(file.GetRecordCount(), 0u);
        EXPECT_TRUE(file.GetFreeListForTest().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(name));  // destroyed while open: deleted
}

TEST_F(EditHistoryTest, RingLimitReusesTheOldestRecordsBlock) {
    CBufferFile file;
    // The limit is 3. The three records of 10 bytes take offsets 32, 42 and 52, and the data ends
    // at 62.
    ASSERT_TRUE(file.CreateBufferFile(3, nullptr));
    const char* texts[] = {"aaaaaaaaaa", "bbbbbbbbbb", "cccccccccc"};
    for (const char* t : texts) ASSERT_NE(file.AddRecord(t, 10), kBufferNoRecord);
    // At the limit the oldest record is dropped and the others move down one index, so the new
    // record gets 2, not 3.
    EXPECT_EQ(file.AddRecord("dddd", 4), 2u);
    EXPECT_EQ(file.GetRecordCount(), 3u);
    // The new record starts where record 0 was; the rest of that block stays free.
    EXPECT_EQ(file.GetIndexForTest()[2].offset, 32u);
    ASSERT_EQ(file.GetFreeListForTest().size(), 1u);
    EXPECT_EQ(file.GetFreeListForTest()[0].offset, 36u);
    EXPECT_EQ(file.GetFreeListForTest()[0].size, 6u);
    // Adjacent free blocks merge: the freed record 1 joins the rest of record 0's block.
    EXPECT_EQ(file.AddRecord("eeeeeeeeeeeeeeee", 16), 2u);
    // The 6 free bytes at 36 and the 10 of the dropped record at 42 make 16, an exact fit.
    EXPECT_EQ(file.GetIndexForTest()[2].offset, 36u);
    // A record larger than any free block goes to the end of the file.
    std::string large(40, 'f');
    EXPECT_EQ(file.AddRecord(large.data(), 40), 2u);
    // Dropping the record of c's frees 52 to 62, too little for 40 bytes. The block is not
    // extended although it ends the data, so the new record starts behind it.
    EXPECT_EQ(file.GetIndexForTest()[2].offset, 62u);
    void* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(file.ReadRecord(&data, &size, 0));
    EXPECT_EQ(std::string(static_cast<char*>(data), size), "dddd");
    ASSERT_TRUE(file.ReadRecord(&data, &size, 2));
    EXPECT_EQ(std::string(static_cast<char*>(data), size), large);
    EXPECT_FALSE(file.ReadRecord(&data, &size, 3));
}

TEST_F(EditHistoryTest, ReopenedFilesKnowTheirGapsAndStillAppend) {
    std::string name = path("buffer.bin");
    write(name, {});
    {
        CBufferFile file;
        ASSERT_TRUE(file.CreateBufferFile(0, name.c_str()));
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(file.AddRecord("0123456789", 10), static_cast<DWORD>(i));
        // The five records start at 32, 42, 52, 62 and 72. This call frees 42 and moves the later
        // records down one index, so the next call frees 62.
        file.DeleteRecord(1);
        file.DeleteRecord(2);  // the former record 3
        file.CloseBufferFile(0);
    }
    CBufferFile file;
    ASSERT_TRUE(file.OpenBufferFile(name.c_str(), 0));
    EXPECT_EQ(file.GetRecordCount(), 3u);
    const auto& free = file.GetFreeListForTest();
    ASSERT_EQ(free.size(), 3u);  // two gaps and the old index
    // The gaps at 42 and 62 stay separate because the record at 52 lies between them. The old
    // index begins at 82, which is 32 plus five times 10.
    EXPECT_EQ(free[0].offset, 42u);
    EXPECT_EQ(free[1].offset, 62u);
    EXPECT_EQ(free[2].offset, 82u);
    // Must be taken before the append, as it is the offset expected for the new record. The gap at
    // 42 could hold two bytes, but is left alone here.
    DWORD length = static_cast<DWORD>(std::filesystem::file_size(name));
    EXPECT_EQ(file.AddRecord("xy", 2), 3u);
    EXPECT_EQ(file.GetIndexForTest()[3].offset, length);  // below the limit: appended
}

TEST_F(EditHistoryTest, HistoryEntriesRoundTripThroughASavedFile) {
    CDBEditHistory history;
    ASSERT_TRUE(history.CreateHistoryFile(nullptr));
    SDB_HISTORY_DEL_RECORD del{16, 2, 41, 0};
    EXPECT_EQ(history.AddHistoryDelRecord(&del), 0u);
    // The struct size and both lengths go in as 0 and are filled in by AddHistoryChangeValue.
    // Lengths count the terminating zero, so the empty text gives 1 and the nine characters of the
    // new one give 10.
    SDB_HISTORY_CHANGE_VALUE change{0, 1, 7, 12, 0, 0, "", "new value"};
    EXPECT_EQ(history.AddHistoryChangeValue(&change), 1u);
    EXPECT_EQ(change.dwStructSize, 32u);
    EXPECT_EQ(change.dwOldLength, 1u);
    EXPECT_EQ(change.dwNewLength, 10u);
    std::string saved = path("saved.hist");
    history.SaveFile(saved.c_str());
    std::string temp = history.GetHistoryFileName();

    CDBEditHistory reader;
    ASSERT_TRUE(reader.OpenHistoryFile(saved.c_str(), 1));
    ASSERT_EQ(reader.GetHistoryCount(), 2u);
    EXPECT_EQ(reader.GetHistoryCommand(0), DB_HISTORY_DEL_RECORD);
    EXPECT_EQ(reader.GetHistoryCommand(1), DB_HISTORY_CHANGE_VALUE);
    SDB_HISTORY_DEL_RECORD readDel{};
    reader.ReaddHistoryDelRecord(0, &readDel);
    EXPECT_EQ(readDel.dwFileNo, 2u);
    EXPECT_EQ(readDel.dwRecordIndex, 41u);
    SDB_HISTORY_DEL_RECORD untouched{9, 9, 9, 9};
    reader.ReaddHistoryDelRecord(1, &untouched);  // another command: unchanged
    EXPECT_EQ(untouched.dwFileNo, 9u);
    SDB_HISTORY_CHANGE_VALUE readChange{};
    ASSERT_TRUE(reader.ReadHistoryChangeValue(1, &readChange));
    EXPECT_EQ(readChange.dwFieldID, 12u);
    EXPECT_STREQ(readChange.pOldText, "");
    // The texts lie side by side, the old one first with its terminator, so the new one starts
    // dwOldLength bytes further on.
    EXPECT_EQ(readChange.pNewText, readChange.pOldText + 1);
    EXPECT_STREQ(readChange.pNewText, "new value");
    EXPECT_FALSE(reader.ReadHistoryChangeValue(0, &readChange));
    // A result of 0 is also the index of a first entry, so the unchanged count below is what
    // proves the refusal.
    EXPECT_EQ(reader.AddHistoryDelRecord(&del), 0u);  // read-only: nothing written
    EXPECT_EQ(reader.GetHistoryCount(), 2u);
    reader.DelHistory(0);  // in memory only
    EXPECT_EQ(reader.GetHistoryCount(), 1u);
    reader.CloseHistoryFile();
    EXPECT_EQ(reader.GetHistoryCount(), 0u);
    EXPECT_TRUE(std::filesystem::exists(temp));
}

TEST_F(EditHistoryTest, SavingOverAnExistingFileLeavesIt) {
    std::string target = path("existing.hist");
    write(target, {1, 2, 3});
    CDBEditHistory history;
    ASSERT_TRUE(history.CreateHistoryFile(nullptr));
    SDB_HISTORY_DEL_RECORD del{16, 0, 1, 0};
    history.AddHistoryDelRecord(&del);
    history.SaveFile(target.c_str());
    // A history file has at least its 32-byte header, so these three bytes would not survive any
    // overwriting or appending.
    EXPECT_EQ(bytes(target), (std::vector<unsigned char>{1, 2, 3}));
}

TEST_F(EditHistoryTest, AssignmentCopiesTheRecordsIntoANewFile) {
    CDBEditHistory a;
    ASSERT_TRUE(a.CreateHistoryFile(nullptr));
    SDB_HISTORY_DEL_RECORD del{16, 3, 4, 0};
    a.AddHistoryDelRecord(&del);
    CDBEditHistory b;
    b = a;
    std::string nameA, nameB;
    a.GetFileName(nameA);
    b.GetFileName(nameB);
    EXPECT_NE(nameA, nameB);
    EXPECT_EQ(b.GetHistoryCount(), 1u);
    // After an assignment GetHistoryFileName agrees with the source, while GetFileName names the
    // separate file that b uses. The two are not interchangeable.
    EXPECT_STREQ(b.GetHistoryFileName(), a.GetHistoryFileName());
}

// Damaged files: each case changes a sound two-record file; opening must refuse it, or the
// damaged entry must read as invalid.
TEST_F(EditHistoryTest, DamagedFilesAndEntriesAreRefused) {
    std::string name = path("sound.hist");
    {
        CDBEditHistory history;
        ASSERT_TRUE(history.CreateHistoryFile(nullptr));
        SDB_HISTORY_DEL_RECORD del{16, 0, 1, 0};
        history.AddHistoryDelRecord(&del);
        SDB_HISTORY_CHANGE_VALUE change{0, 0, 1, 2, 0, 0, "old", "new"};
        history.AddHistoryChangeValue(&change);
        history.SaveFile(name.c_str());
    }
    const auto sound = bytes(name);
    DWORD indexOffset = 0;
    // The index holds 8 bytes a record, offset before size. So indexOffset + 4 is the size of
    // record 0, and indexOffset + 8 the offset of record 1.
    std::memcpy(&indexOffset, sound.data() + 8, 4);
    struct Case {
        const char* what;
        size_t offset;
        DWORD value;
    };
    // A count of 0x40000000 times 8 bytes wraps to 0 in 32 bits, so a size check in DWORD
    // arithmetic would miss it. Record 0 fills bytes 32 to 59, so an offset of 33 puts record 1
    // inside it.
    const Case refused[] = {
        {"header size", 0, 31},
        {"record count beyond the file", 4, 0x40000000},
        {"index offset beyond the file", 8, 0x7FFFFFF0},
        {"index offset inside the header", 8, 4},
        {"record beyond the index", indexOffset + 4, 0x1000},
        {"records overlapping", indexOffset + 8, 33},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // Starts again from the sound bytes, so a case has one changed DWORD and nothing left over
        // from the case before.
        auto b = sound;
        std::memcpy(b.data() + c.offset, &c.value, 4);
        write(name, b);
        CDBEditHistory history;
        EXPECT_FALSE(history.OpenHistoryFile(name.c_str(), 1));
    }
    // Entry 0 starts at 32 with a head of 12 bytes, its own size first and the payload size, here
    // 16, third. Entry 1 starts at 60 and its payload at 72, so the last case changes that
    // payload's fifth DWORD.
    const Case invalid[] = {
        {"entry head size", 32, 13},
        {"payload size beyond its record", 32 + 8, 17},
        {"change texts beyond the payload", 32 + 28 + 12 + 16, 100},
    };
    for (const Case& c : invalid) {
        SCOPED_TRACE(c.what);
        auto b = sound;
        std::memcpy(b.data() + c.offset, &c.value, 4);
        write(name, b);
        CDBEditHistory history;
        // Header and index are intact in these files, so opening succeeds and the damage shows
        // when the entry is read.
        ASSERT_TRUE(history.OpenHistoryFile(name.c_str(), 1));
        SDB_HISTORY_DEL_RECORD del{7, 7, 7, 7};
        history.ReaddHistoryDelRecord(0, &del);
        SDB_HISTORY_CHANGE_VALUE change{};
        bool changeRead = history.ReadHistoryChangeValue(1, &change);
        // The first two cases damage entry 0, which must leave the sevens in del; a successful
        // read would give file number 0. The third damages entry 1, so there the change read must
        // fail.
        EXPECT_TRUE(del.dwFileNo == 7 || !changeRead);
    }
}
