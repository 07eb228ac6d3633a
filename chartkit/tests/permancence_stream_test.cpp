// The archive's streams: opening files in each mode, reads and skips bounded by the data, and the
// memory stream's growth.
#include "chartkit/permancence_stream.h"

#include "archive_test_support.h"
#include "chartkit/system_error_codes.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace chartkit;

class PermancenceFileTest : public testing_support::SystemHomeTest {
protected:
    std::string path(const char* name) const { return (home() / name).string(); }
};

TEST_F(PermancenceFileTest, OpenFailsWith9569ForAMissingFileAFolderOrASecondWriter) {
    CPermancenceFile missing(false);
    EXPECT_EQ(missing.Open(path("missing.#TS").c_str()), kErrorFileOpen);
    CPermancenceFile folder(true);
    EXPECT_EQ(folder.Open(home().string().c_str()), kErrorFileOpen);

    CPermancenceFile writer(true);
    ASSERT_EQ(writer.Open(path("busy.#DB").c_str()), 0u);
    CPermancenceFile second(true);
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
        EXPECT_EQ(size, 3000u);
        std::memcpy(buffer, "new", 3);
        ASSERT_EQ(stream.Commit(3), 0u);
    }
    EXPECT_EQ(chartkit_test::readFile(path("old.#TS")), "new");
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
    EXPECT_EQ(remaining, 4u);
    EXPECT_EQ(stream.Read(&data, 5), kErrorFileRead);
    EXPECT_EQ(stream.Skip(5), kErrorFileRead);
    EXPECT_EQ(stream.Read(&data, 4), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 4), "6789");
    EXPECT_TRUE(stream.IsEnd());
}

TEST_F(PermancenceFileTest, ReadsAheadButHandsOutTheBytesAtTheRightPositionsAcrossSkips) {
    std::string content(200000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 256);
    { std::ofstream(path("large.bin"), std::ios::binary) << content; }
    CPermancenceFile stream(false);
    ASSERT_EQ(stream.Open(path("large.bin").c_str()), 0u);
    const BYTE* data = nullptr;
    size_t position = 0;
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
    EXPECT_EQ(data, block);
    EXPECT_EQ(stream.Read(&data, 2), kErrorFileRead);
    EXPECT_EQ(stream.Skip(1), 0u);
    EXPECT_TRUE(stream.IsEnd());
    EXPECT_EQ(stream.Skip(1), kErrorFileRead);
}

void* failingRealloc(void*, size_t) {
    return nullptr;
}

TEST(PermancenceMemoryTest, SaveModeGrowsAndReports9571WhenItCannotWhileKeepingWhatWasCommitted) {
    CPermancenceMemory stream(true);
    BYTE* buffer = nullptr;
    DWORD size = 0;
    std::string expected;
    for (int i = 0; i < 3; ++i) {  // beyond the first block of 4048 bytes
        ASSERT_EQ(stream.GetWriteBuffer(&buffer, &size), 0u);
        ASSERT_EQ(size, 3000u);
        std::memset(buffer, 'a' + i, 2000);
        ASSERT_EQ(stream.Commit(2000), 0u);
        expected += std::string(2000, static_cast<char>('a' + i));
    }
    CVariable::SetReallocForTest(failingRealloc);
    DWORD result = stream.GetWriteBuffer(&buffer, &size);
    CVariable::SetReallocForTest(nullptr);
    EXPECT_EQ(result, kErrorFileWrite);
    BYTE* data = nullptr;
    stream.GetData(&size, &data);
    ASSERT_EQ(size, 6000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), expected);
}

}  // namespace
