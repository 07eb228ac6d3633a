// The fetch exports against TOLLAN.EXE and the node program's card folders (PRESS1's "LOG"
// holds ZL00003, older, and ZL00007, newer; RELAY2 cannot save its screen).
#include "tolprpnl/tolprpnl.h"

#include "plant_fixture.h"
#include "temp_folder.h"
#include "toleasy/toleasy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Fetches files from a simulated node through the library's exports and checks the content, the
// extension and above all how many temporary files remain. Each test gets a temporary folder of
// its own, so the count covers just that test's fetches. A successful fetch leaves one file that
// belongs to the caller; a failed one must leave none, and neither may a helper file such as the
// card's list.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class NodeFetchTest : public toleasy_test::PlantTest {
protected:
    void SetUp() override {
        PlantTest::SetUp();
        // The folder carries the running test's name, which keeps files of one test out of
        // another's count.
        m_temp = std::make_unique<ScopedTempFolder>(
            home() / ("tmp-" + std::string(::testing::UnitTest::GetInstance()
                                                ->current_test_info()->name())));
    }
    void TearDown() override {
        // The path is copied first because the reset destroys the object that holds it; the folder
        // itself is deleted last.
        const fs::path folder = m_temp->path();
        m_temp.reset();
        fs::remove_all(folder);
    }
    size_t tempFileCount() const { return m_temp->names().size(); }

private:
    std::unique_ptr<ScopedTempFolder> m_temp;
};

}  // namespace

TEST_F(NodeFetchTest, CardFilesOfAKindComeIntoDistinctFilesWithTheKindsExtension) {
    char first[270];
    char second[270];
    // Kind 4 with number 7 reads ZL00007, and number 3 reads ZL00003 below.
    ASSERT_EQ(easy_ReadFile("PRESS1", 4, first, 7), 0);
    ASSERT_EQ(easy_ReadFile("PRESS1", 4, second, 3), 0);
    EXPECT_STRNE(first, second);
    EXPECT_EQ(fs::path(first).extension(), ".csv");
    EXPECT_EQ(fileBytes(first).rfind("No.,Date,Time,D100,D101", 0), 0u);
    EXPECT_NE(fileBytes(first), fileBytes(second));
    EXPECT_EQ(tempFileCount(), 2u) << "the caller owns and deletes them";
}

TEST_F(NodeFetchTest, AFailedReadLeavesNoFile) {
    char path[270];
    EXPECT_EQ(easy_ReadFile("PRESS1", 4, path, 9), 9399) << "no ZL00009 on the card";
    EXPECT_EQ(easy_ReadFile("NOPE", 4, path, 7), kTolEasyNodeNotRegistered);
    EXPECT_EQ(tempFileCount(), 0u);
}

TEST_F(NodeFetchTest, TheNewestFileOfTheKindIsFetchedAndTheListNeverStays) {
    char newest[270];
    char seven[270];
    ASSERT_EQ(easy_ReadFinalFile("PRESS1", 4, newest), 0);
    ASSERT_EQ(easy_ReadFile("PRESS1", 4, seven, 7), 0);
    // Equal bytes show that the newest file is number 7, since the two card files differ in
    // content.
    EXPECT_EQ(fileBytes(newest), fileBytes(seven));
    EXPECT_EQ(tempFileCount(), 2u) << "the two fetched files, no list";
    char none[270];
    EXPECT_EQ(easy_ReadFinalFile("PRESS1", 5, none), 9858) << "no trend file on this card";
    EXPECT_EQ(easy_ReadFinalFile("PRESS1", 12, none), 9858) << "a kind without prefix";
    EXPECT_EQ(tempFileCount(), 2u);
}

TEST_F(NodeFetchTest, TheScreenIsSavedThenFetchedAndASaveFailureFetchesNothing) {
    char path[270];
    ASSERT_EQ(easy_CaptuerScreen("PRESS1", path), 0);
    EXPECT_EQ(fs::path(path).extension(), ".jpg");
    const std::string bytes = fileBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    // A JPEG file starts with the bytes FF D8. The cast is needed because a signed char would hold
    // FF as -1 and not compare equal.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xD8);
    char failed[270];
    EXPECT_EQ(easy_CaptuerScreen("RELAY2", failed), 9472);
    // The one file is PRESS1's screen, so the refused save on RELAY2 left nothing behind.
    EXPECT_EQ(tempFileCount(), 1u);
}

TEST_F(NodeFetchTest, BackupDataComesThroughAHandleOfItsOwnAndAFailureLeavesNoFile) {
    char path[270];
    ASSERT_EQ(easy_ReadBackupData("PRESS1", 3, path), 0);
    EXPECT_EQ(fs::path(path).extension(), ".bin");
    EXPECT_EQ(fs::file_size(path), 6000u) << "the node's whole backup memory";
    char failed[270];
    EXPECT_NE(easy_ReadBackupData("NOPE", 4, failed), 0);
    EXPECT_EQ(tempFileCount(), 1u);
}
