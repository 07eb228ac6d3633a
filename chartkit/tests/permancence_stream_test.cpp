// The archive's streams: opening files in each mode, reads and skips bounded by the data, and the
// memory stream's growth.
#include "chartkit/permancence_stream.h"

#include "archive_test_support.h"
#include "chartkit/system_error_codes.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <sys/resource.h>

namespace {

using namespace chartkit;

// Exercises the streams beneath the archive directly. Saving asks for a write buffer, fills part
// of it and commits that part; a file stream gathers the commits and writes them out when its
// buffer fills, on Close or in its destructor, so an error may appear later than the commit that
// caused it. Loading hands out pointers to the data and refuses a read or skip beyond its end. The
// file tests work in the test's own home folder.
class PermancenceFileTest : public testing_support::SystemHomeTest {
protected:
    std::string path(const char* name) const { return (home() / name).string(); }
};

TEST_F(PermancenceFileTest, OpenFailsWith9569ForAMissingFileAFolderOrASecondWriter) {
    CPermancenceFile missing(false);
    EXPECT_EQ(missing.Open(path("missing.#TS").c_str()), kErrorFileOpen);
    CPermancenceFile folder(true);
    // A folder exists but cannot be opened for writing, and gives the same code as a missing file.
    EXPECT_EQ(folder.Open(home().string().c_str()), kErrorFileOpen);

    CPermancenceFile writer(true);
    ASSERT_EQ(writer.Open(path("busy.#DB").c_str()), 0u);
    CPermancenceFile second(true);
    // The first writer is still open here and keeps the file to itself; it has to stay in scope
    // for this refusal.
    EXPECT_EQ(second.Open(path("busy.#DB").c_str()), kErrorFileOpen);
    CPermancenceFile reader(false);
    EXPECT_EQ(reader.Open(path("busy.#DB").c_str()), 0u);  // reading stays allowed
}

TEST_F(PermancenceFileTest, SavingCutsAnExistingFileAndCommitsWhatTheBufferHolds) {
    { std::ofstream(path("old.#TS")) << "a much longer old content"; }
    {
        CPermancenceFile stream(true);
        ASSERT_EQ(stream.Open(path("old.#TS").c_str()), 0u);
        BYTE* buffer = nullptr;
        DWORD size = 0;
        ASSERT_EQ(stream.GetWriteBuffer(&buffer, &size), 0u);
        // The buffer offers 3000 bytes, but only the committed 3 count. Nothing of the old, longer
        // content may remain behind them.
        EXPECT_EQ(size, 3000u);
        std::memcpy(buffer, "new", 3);
        ASSERT_EQ(stream.Commit(3), 0u);
    }
    EXPECT_EQ(chartkit_test::readFile(path("old.#TS")), "new");
}

// Writes `total` bytes through the stream the way the archive does: fill a buffer, commit part.
DWORD commitPattern(CPermancenceStream& stream, size_t total, std::string* written) {
    size_t n = 0;
    while (n < total) {
        BYTE* buffer = nullptr;
        DWORD size = 0;
        if (DWORD r = stream.GetWriteBuffer(&buffer, &size)) return r;
        // Between 1 byte and the whole buffer, and no more than is left. With 3000 bytes on offer
        // the parts begin 1, 2, 4, 8, so commits end at many different places in the buffer. A
        // part is never 0, so the loop goes forward.
        DWORD part = static_cast<DWORD>(std::min<size_t>(total - n, 1 + n % size));
        // The letter follows from the position in the whole output, not in the part, so a lost or
        // swapped part changes the text.
        for (DWORD i = 0; i < part; ++i) buffer[i] = static_cast<BYTE>('a' + (n + i) % 26);
        // Recorded before the commit, so after a failure this text holds a part that the stream
        // did not accept.
        written->append(reinterpret_cast<const char*>(buffer), part);
        if (DWORD r = stream.Commit(part)) return r;
        n += part;
    }
    return 0;
}

TEST_F(PermancenceFileTest, GatheredBytesReachTheFileInOrderByCloseOrTheDestructor) {
    // More than the write-behind buffer holds, in pieces of every size, so it is written out
    // part way and the rest at the end.
    const size_t total = 3 * CPermancenceFile::kWriteBehind + 12345;
    std::string written;
    {
        CPermancenceFile stream(true);
        ASSERT_EQ(stream.Open(path("big.bin").c_str()), 0u);
        ASSERT_EQ(commitPattern(stream, total, &written), 0u);
        // Close reports a failed write, which the destructor used for the small file below has no
        // way to return.
        EXPECT_EQ(stream.Close(), 0u);
    }
    EXPECT_EQ(chartkit_test::readFile(path("big.bin")), written);

    std::string small;
    {
        CPermancenceFile stream(true);
        ASSERT_EQ(stream.Open(path("small.bin").c_str()), 0u);
        ASSERT_EQ(commitPattern(stream, 5000, &small), 0u);
    }
    EXPECT_EQ(chartkit_test::readFile(path("small.bin")), small);
}

TEST_F(PermancenceFileTest, AWriteThatFailsIsReportedByCommitOrClose) {
    // A file size limit makes the kernel refuse the write (EFBIG once the signal is ignored).
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Left at its default, the signal would end the test program instead of letting the write
    // fail.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // A copy keeps the hard limit as it is. Only the soft one is lowered, which a process may
    // raise again without special rights.
    rlimit limited = before;
    limited.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    DWORD committed = 0, closed = 0;
    {
        CPermancenceFile stream(true);
        // A plain test instead of ASSERT, which would return from here with the limit and the
        // signal handler still changed for the tests that follow.
        if (stream.Open(path("limited.bin").c_str()) == 0) {
            std::string written;
            // Twice the write-behind size, so the buffer has to be written out during the commits
            // and one of them meets the limit.
            committed = commitPattern(stream, 2 * CPermancenceFile::kWriteBehind, &written);
            closed = stream.Close();
        }
    }
    // Put back before the expectations, so a failing one cannot leave the limit in force.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(committed, kErrorFileWrite);
    EXPECT_EQ(closed, kErrorFileWrite) << "a failed write stays failed";

    // Below the buffer's size nothing is written before Close, which reports the failure.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    {
        CPermancenceFile stream(true);
        std::string written;
        committed = stream.Open(path("late.bin").c_str());
        // Above the limit of 100000 bytes but still within the gathering buffer, so each commit
        // succeeds and the error waits for Close.
        if (committed == 0) committed = commitPattern(stream, 150000, &written);
        closed = stream.Close();
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(committed, 0u);
    EXPECT_EQ(closed, kErrorFileWrite);
}

TEST_F(PermancenceFileTest, ReadsAndSkipsAreBoundedByWhatRemains) {
    { std::ofstream(path("data.bin")) << "0123456789"; }
    CPermancenceFile stream(false);
    ASSERT_EQ(stream.Open(path("data.bin").c_str()), 0u);
    const BYTE* data = nullptr;
    ASSERT_EQ(stream.Read(&data, 4), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 4), "0123");
    EXPECT_EQ(stream.Skip(2), 0u);
    DWORD remaining = 0;
    stream.GetRemaining(&remaining);
    // Of ten bytes, four were read and two skipped.
    EXPECT_EQ(remaining, 4u);
    // Five bytes are more than the four left. A refused read or skip moves nothing, which is why
    // the read of four below still starts at 6.
    EXPECT_EQ(stream.Read(&data, 5), kErrorFileRead);
    EXPECT_EQ(stream.Skip(5), kErrorFileRead);
    EXPECT_EQ(stream.Read(&data, 4), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 4), "6789");
    EXPECT_TRUE(stream.IsEnd());
}

TEST_F(PermancenceFileTest, ReadsAheadButHandsOutTheBytesAtTheRightPositionsAcrossSkips) {
    std::string content(200000, '\0');
    // i * 7 alone repeats its low byte every 256 positions. The second term shifts each block by
    // one, so index 0 holds 0 and index 256 holds 1, and an error of a whole block is seen as
    // well.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 256);
    { std::ofstream(path("large.bin"), std::ios::binary) << content; }
    CPermancenceFile stream(false);
    ASSERT_EQ(stream.Open(path("large.bin").c_str()), 0u);
    const BYTE* data = nullptr;
    size_t position = 0;
    // Short and long skips mixed with a read of 70000 bytes. The position after each step is 4,
    // 18, 100022, 170022, 170026 and 200000, so the last read ends exactly at the end of the
    // content.
    const struct {
        DWORD skip;
        DWORD read;
    } steps[] = {{0, 4}, {10, 4}, {100000, 4}, {0, 70000}, {1, 3}, {29966, 8}};
    for (const auto& step : steps) {
        ASSERT_EQ(stream.Skip(step.skip), 0u);
        position += step.skip;
        ASSERT_EQ(stream.Read(&data, step.read), 0u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), step.read),
                  content.substr(position, step.read));
        position += step.read;
    }
    EXPECT_EQ(position, content.size());
    EXPECT_TRUE(stream.IsEnd());
}

TEST(PermancenceMemoryTest, LoadModeReadsTheCallersBlockInPlaceWithinItsLength) {
    const BYTE block[] = {1, 2, 3};
    CPermancenceMemory stream(false, sizeof(block), block);
    const BYTE* data = nullptr;
    ASSERT_EQ(stream.Read(&data, 2), 0u);
    // The pointer leads into the caller's block and not to a copy, so the block has to outlive the
    // stream's use.
    EXPECT_EQ(data, block);
    // One byte is left, so nothing is handed out, and the skip of one below can still take it.
    EXPECT_EQ(stream.Read(&data, 2), kErrorFileRead);
    EXPECT_EQ(stream.Skip(1), 0u);
    EXPECT_TRUE(stream.IsEnd());
    EXPECT_EQ(stream.Skip(1), kErrorFileRead);
}

// Fails as realloc does when memory runs out; the block that was to grow is left untouched.
void* failingRealloc(void*, size_t) {
    return nullptr;
}

TEST(PermancenceMemoryTest, SaveModeGrowsAndReports9571WhenItCannotWhileKeepingWhatWasCommitted) {
    CPermancenceMemory stream(true);
    BYTE* buffer = nullptr;
    DWORD size = 0;
    std::string expected;
    // Every call has to offer 3000 bytes after those committed: the second needs 2000 + 3000 =
    // 5000, which is already beyond the first block.
    for (int i = 0; i < 3; ++i) {  // beyond the first block of 4048 bytes
        ASSERT_EQ(stream.GetWriteBuffer(&buffer, &size), 0u);
        ASSERT_EQ(size, 3000u);
        std::memset(buffer, 'a' + i, 2000);
        ASSERT_EQ(stream.Commit(2000), 0u);
        expected += std::string(2000, static_cast<char>('a' + i));
    }
    CVariable::SetReallocForTest(failingRealloc);
    DWORD result = stream.GetWriteBuffer(&buffer, &size);
    // The hook is shared by later users of CVariable, so it is taken out before anything is
    // checked.
    CVariable::SetReallocForTest(nullptr);
    EXPECT_EQ(result, kErrorFileWrite);
    BYTE* data = nullptr;
    // The failed growth costs none of the three commits: 3 times 2000 bytes are still there, in
    // order.
    stream.GetData(&size, &data);
    ASSERT_EQ(size, 6000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), expected);
}

}  // namespace
