// Memory cards and the node clock through TolEasy, TOLLAN.EXE's own request kinds and the node
// program's card folders: lists as 32-byte records, files copied both ways, screen saves that the
// node first refuses as busy or fails, the clock, and the rights each needs.
#include "plant_fixture.h"

#include "toleasy/toleasy.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/resource.h>

namespace toleasy_test {
namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CardTest : public PlantTest {};

TEST_F(CardTest, ListGivesARecordPerLoggedFileOfTheFolder) {
    const std::filesystem::path list = home() / "card.lst";
    int32_t count = -1;
    ASSERT_EQ(EasyGetListInCard("PRESS1", "LOG", &count, list.c_str()), 0);
    ASSERT_EQ(count, 2) << "README.TXT is no logged file";
    // Each record takes 32 bytes, so two make 64 and the second starts at 32; its time and date
    // sit 20 bytes in, hence offsets 20 and 52.
    const std::string records = fileBytes(list);
    ASSERT_EQ(records.size(), 64u);
    EXPECT_EQ(records.substr(0, 7), "ZL00003");
    // The time comes first: 10 << 11 is 5000 in hex. The date is (2026 - 1980) << 9 | 1 << 5 | 5,
    // which is 5C25.
    EXPECT_EQ(records.substr(20, 8), "50005C25") << "10:00:00 on 2026-01-05 as DOS time, date";
    EXPECT_EQ(records.substr(32, 7), "ZL00007");
    // 11 << 11 | 30 << 5 | 20 / 2 is 5BCA; DOS time counts seconds in twos, so an odd second could
    // not come back exactly.
    EXPECT_EQ(records.substr(52, 8), "5BCA5C26") << "11:30:20 on 2026-01-06";
    ASSERT_EQ(EasyGetListInCard("PRESS1", "", &count, list.c_str()), 0);
    EXPECT_EQ(count, 0) << "the card's root holds no file";
    EXPECT_EQ(EasyGetListInCard("PRESS1", "NOFOLDER", &count, list.c_str()), 9393);
    EXPECT_EQ(EasyGetListInCard("NOPE", "LOG", &count, list.c_str()), kTolEasyNodeNotRegistered);
}

TEST_F(CardTest, FilesAreCopiedFromAndToTheCard) {
    const std::filesystem::path local = home() / "zl7.csv";
    int32_t size = 0;
    ASSERT_EQ(EasyFileReadCard("PRESS1", "ZL", 7, local.c_str(), &size), 0);
    const std::string csv = fileBytes(local);
    EXPECT_EQ(csv.rfind("No.,Date,Time,D100,D101", 0), 0u) << csv;
    EXPECT_EQ(static_cast<size_t>(size), csv.size());
    EXPECT_EQ(EasyFileReadCard("PRESS1", "ZL", 9, local.c_str(), &size), 9399);
    EXPECT_EQ(fileBytes(local), csv) << "a failed read leaves the file as it was";

    const std::filesystem::path image = home() / "image___temp";
    // The length is given because the first byte is NUL and a plain literal would end there: 3
    // bytes plus the 7 of " recipe" make 10.
    const std::string bytes = std::string("\x00\x01\xFF recipe", 10);
    std::ofstream(image, std::ios::binary) << bytes;
    ASSERT_EQ(EasyFileWriteCard("PRESS1", image.c_str(), "ZF", 2), 0);
    const std::filesystem::path back = home() / "zf2.bin";
    ASSERT_EQ(EasyFileReadCard("PRESS1", "ZF", 2, back.c_str(), nullptr), 0);
    EXPECT_EQ(fileBytes(back), bytes);
}

// Writes beyond `bytes` fail (EFBIG) while it lives, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Ignoring SIGXFSZ makes an oversized write return an error; the signal's default action
        // would end the whole test process.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Lowering just the soft limit leaves the hard one alone, so the destructor can raise it
        // again without privileges. The limit holds for every file the process writes, so keep the
        // object's scope small.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        // The handler comes back after the limit, so no write meets the low limit with the
        // signal's default action in force.
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(CardTest, AReadIntoAnExistingFileKeepsItsPermissionsAndAFailedOneKeepsItsBytes) {
    namespace fs = std::filesystem;
    const fs::path expected = home() / "zl7-fresh.csv";
    ASSERT_EQ(EasyFileReadCard("PRESS1", "ZL", 7, expected.c_str(), nullptr), 0);
    // More than 32 bytes makes sure that the 16-byte limit below cuts the write in the middle.
    ASSERT_GT(fs::file_size(expected), 32u);
    struct Case {
        const char* name;
        std::string before;
        fs::perms mode;
    };
    // One target is empty with mode 0600, the other holds text with mode 0640, so the checks cover
    // both an empty and a filled file and two different modes.
    const Case cases[] = {
        {"private-empty", "", fs::perms::owner_read | fs::perms::owner_write},
        {"shared-full", "old lines\r\n", fs::perms::owner_read | fs::perms::owner_write |
                                              fs::perms::group_read},
    };
    for (const Case& c : cases) {
        const fs::path local = home() / (std::string(c.name) + ".csv");
        const std::string part = local.string() + ".part";
        std::ofstream(local, std::ios::binary) << c.before;
        fs::permissions(local, c.mode);
        EXPECT_EQ(EasyFileReadCard("PRESS1", "ZL", 9, local.c_str(), nullptr), 9399) << c.name;
        EXPECT_EQ(fileBytes(local), c.before) << c.name;
        {
            const FileSizeLimit full(16);  // the write stops part way
            EXPECT_EQ(EasyFileReadCard("PRESS1", "ZL", 7, local.c_str(), nullptr), 9857) << c.name;
        }
        EXPECT_EQ(fileBytes(local), c.before) << c.name;
        EXPECT_FALSE(fs::exists(part)) << c.name;
        ASSERT_EQ(EasyFileReadCard("PRESS1", "ZL", 7, local.c_str(), nullptr), 0) << c.name;
        EXPECT_EQ(fileBytes(local), fileBytes(expected)) << c.name;
        EXPECT_EQ(fs::status(local).permissions(), c.mode) << c.name;
        EXPECT_FALSE(fs::exists(part)) << c.name;
    }
}

TEST_F(CardTest, AnEmptyFileWithASecondNameIsReplacedSoTheOtherNameStaysEmpty) {
    namespace fs = std::filesystem;
    const fs::path local = home() / "placeholder.csv";
    const fs::path other = home() / "other-name.csv";
    std::ofstream(local).flush();
    // Both names now share one file. Writing into it in place would fill other-name.csv too; its
    // size of 0 and link count of 1 below show that the read put a new file under the first name.
    fs::create_hard_link(local, other);
    ASSERT_EQ(EasyFileReadCard("PRESS1", "ZL", 7, local.c_str(), nullptr), 0);
    EXPECT_GT(fs::file_size(local), 0u);
    EXPECT_EQ(fs::file_size(other), 0u);
    EXPECT_EQ(fs::hard_link_count(other), 1u);
}

TEST_F(CardTest, ALinkPlacedUnderThePartNameIsNeverWrittenThrough) {
    namespace fs = std::filesystem;
    const fs::path victim = home() / "victim.txt";
    std::ofstream(victim) << "keep";
    const fs::path local = home() / "linked.csv";
    std::ofstream(local) << "earlier";
    // The link occupies the .part name, so the read has to give up with 9857; following the link
    // would overwrite victim.txt.
    fs::create_symlink(victim, local.string() + ".part");
    EXPECT_EQ(EasyFileReadCard("PRESS1", "ZL", 7, local.c_str(), nullptr), 9857);
    EXPECT_EQ(fileBytes(victim), "keep");
    EXPECT_EQ(fileBytes(local), "earlier");
}

TEST_F(CardTest, ScreenSaveIsRetriedWhileTheNodeIsBusy) {
    ASSERT_EQ(EasyCfJpegSave("PRESS1", "VM00001.JPG"), 0) << "two busy answers, then saved";
    const std::filesystem::path jpeg = home() / "capture.jpg";
    ASSERT_EQ(EasyFileReadCard("PRESS1", "VM", 1, jpeg.c_str(), nullptr), 0);
    const std::string bytes = fileBytes(jpeg);
    ASSERT_GE(bytes.size(), 2u);
    // A JPEG begins with FF D8. The cast is needed because a signed char would turn FF into -1.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xD8);
    EXPECT_EQ(EasyCfJpegSave("RELAY2", "VM00001.JPG"), 9472) << "the node's save fails";
}

TEST_F(CardTest, WritesNeedTheWriteRight) {
    // Level 3 permits listing the card but refuses the write and the screen save with 9369; level
    // 1 refuses the listing as well, with 9368.
    setAccessLevel(3);
    const std::filesystem::path image = home() / "image";
    std::ofstream(image) << "x";
    EXPECT_EQ(EasyFileWriteCard("PRESS1", image.c_str(), "ZF", 3), 9369);
    EXPECT_EQ(EasyCfJpegSave("PRESS1", "VM00002.JPG"), 9369);
    const std::filesystem::path list = home() / "card.lst";
    int32_t count = 0;
    EXPECT_EQ(EasyGetListInCard("PRESS1", "FILE", &count, list.c_str()), 0) << "reads stay allowed";
    setAccessLevel(1);
    EXPECT_EQ(EasyGetListInCard("PRESS1", "FILE", &count, list.c_str()), 9368);
}

TEST_F(CardTest, NodeClockIsADateNearNow) {
    automation::Variant clock;
    ASSERT_EQ(EasyGetKXTimeVariant("PRESS1", &clock), 0);
    ASSERT_EQ(clock.type(), automation::VarType::Date);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, so both are shifted. The date's unit is a day,
    // which makes the tolerance of 1.0 / 24 one hour.
    const double today = automation::makeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                              local.tm_hour, local.tm_min, local.tm_sec);
    EXPECT_NEAR(clock.asDate(), today, 1.0 / 24) << "within the hour";
    EXPECT_EQ(EasyGetKXTimeVariant("NOPE", &clock), kTolEasyNodeNotRegistered);
}

}  // namespace
}  // namespace toleasy_test
