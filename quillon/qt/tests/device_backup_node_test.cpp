// Device backups against TOLLAN.EXE and the node program through TolEasy: every (format, width)
// member written, inspected and read back equals the node's memory; 300 words go in two chunks.
#include "quillon/device_backup_file.h"
#include "quillon/device_backup_strings.h"

#include "language_guard.h"
#include "server_fixture.h"

#include "quillon_qt/device_backup_toleasy.h"
#include "quillon_qt/progress_window.h"
#include "testing_qt/offscreen_widgets.h"

#include "toleasy/toleasy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace quillon;

// Checks backups as a round trip on a live node: a known pattern is written to the devices, saved
// to a file, wiped, restored and compared. The pattern, the wipe and the final read use TolEasy
// calls directly rather than the backup class, so an error in that class cannot cancel itself out.
// SetUp must load the project first, because the calls address the node by its name, PRESS1. A
// second test covers the failure codes and texts.
class DeviceBackupNodeTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        testing_support::offscreenApplication();
        const std::string project = (testFolder() / "plant.npj").string();
        // The plant's panel: a controller of type 16 at 10.1.0.1.
        quillon_test::writeProject(project, {{"PRESS1", (10u << 24) | (1u << 16) | 1u, 16}});
        ASSERT_EQ(loadByOtherClient(project), 0);
    }
    void TearDown() override { EasyTerm(); }

    // Writes or reads `words` 16-bit words from `device` in requests of at most 255 words.
    static void wordsInChunks(const char* device, uint16_t* words, size_t count, bool write) {
        // For 300 words from D1000 this makes two requests: 255 words at D1000, then 45 at D1255.
        // An ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
        // as well.
        for (size_t done = 0; done < count; done += 255) {
            char name[64];
            ASSERT_EQ(AddDevName("PRESS1", device, name, sizeof name, static_cast<int32_t>(done), kKindWord), 0);
            const auto n = static_cast<uint16_t>(std::min<size_t>(255, count - done));
            ASSERT_EQ(write ? WriteDevice16("PRESS1", name, words + done, n) : ReadDevice16D("PRESS1", name, words + done, n), 0);
        }
    }

    // The failure test compares with an English sentence, so the language is fixed for the whole
    // fixture.
    quillon_test::LanguageGuard english{"en"};
};

TEST_F(DeviceBackupNodeTest, EveryMemberRestoresTheNodesMemory) {
    struct Case {
        int format;
        int width;
        uint16_t count;
        const char* file;
    };
    // A count of 300 forces a second chunk, and 20 bits end partway through their second word.
    const Case cases[] = {
        {kBackupFormatBin, kBackupWidth16, 300, "w.bin"},     {kBackupFormatBin, kBackupWidth32, 40, "d.bin"},
        {kBackupFormatBin, kBackupWidthBit, 20, "b.bin"},     {kBackupFormatUnsigned, kBackupWidth16, 300, "u.csv"},
        {kBackupFormatUnsigned, kBackupWidth32, 40, "ud.csv"}, {kBackupFormatSigned, kBackupWidth16, 30, "s.csv"},
        {kBackupFormatSigned, kBackupWidth32, 40, "sd.csv"},  {kBackupFormatHex, kBackupWidth16, 30, "h.csv"},
        {kBackupFormatHex, kBackupWidth32, 40, "hd.csv"},     {kBackupFormatUnsigned, kBackupWidthBit, 20, "b.csv"},
    };
    quillon_qt::TolEasyBackupDevices devices;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const bool bits = c.width == kBackupWidthBit;
        const char* device = bits ? "M100" : "D1000";
        // Size of the range in 16-bit words: 40 values of 32 bits take 80, 20 bits take (20 + 15)
        // / 16 = 2.
        const size_t words = c.width == kBackupWidth32 ? 2u * c.count : bits ? (c.count + 15) / 16 : c.count;
        std::vector<uint16_t> memory(words);
        // The product wraps at 16 bits and gives 17, 40520, 15487 and so on. Values above 32767
        // matter for the signed format, where 40520 has to survive as -25016.
        for (size_t i = 0; i < words; ++i) memory[i] = static_cast<uint16_t>(i * 40503u + 17);
        if (bits) {
            // Only count bits are written, so the unused ones must be 0 here or the final
            // comparison fails. For 20 bits the mask is 0xF and the last word 0x9E48 becomes 8. A
            // count divisible by 16 would give mask 0 and blank that word.
            memory.back() &= static_cast<uint16_t>((1u << (c.count % 16)) - 1);
            ASSERT_EQ(WriteDeviceBit("PRESS1", device, memory.data(), c.count), 0);
        } else {
            ASSERT_NO_FATAL_FAILURE(wordsInChunks(device, memory.data(), words, true));
        }
        const std::string path = (testFolder() / c.file).string();
        {
            CDeviceBackupFile backup(devices, quillon_qt::progressWindows());
            uint32_t result = backup.WriteBackupFile("PRESS1", path, device, c.count, c.format, 0, c.width);
            ASSERT_EQ(result, 0u) << backup.failureText(result);
        }
        BackupFileHead head;
        // Binary and CSV files have separate inspectors that fill the same head, which later
        // supplies the count and format for the restore.
        ASSERT_EQ(c.format == kBackupFormatBin ? InspectBinHeader(path, head) : InspectCsvHeader(path, head), 0u);
        EXPECT_EQ(head.count, c.count);
        EXPECT_EQ(head.node, "PRESS1");
        if (c.format != kBackupFormatBin) {
            // Every value line names its own device, also past the first chunk's 255 values.
            std::ifstream in(path, std::ios::binary);
            const std::string text(std::istreambuf_iterator<char>(in), {});
            size_t at = text.find("Data,Comment\r\n");
            ASSERT_NE(at, std::string::npos);
            // 14 is the length of the heading with its line break, so at now stands on the first
            // value line.
            at += 14;
            for (uint32_t i = 0; i < c.count; ++i) {
                const size_t end = text.find("\r\n", at);
                ASSERT_NE(end, std::string::npos) << i;
                const std::string line = text.substr(at, end - at);
                // A 32-bit value covers two word devices, so its names go D1000, D1002, D1004,
                // while words and bits advance by one.
                const std::string name = bits ? "M" + std::to_string(100 + i)
                                              : "D" + std::to_string(1000 + (c.width == kBackupWidth32 ? 2 * i : i));
                const size_t comma = line.find(',');
                ASSERT_NE(comma, std::string::npos) << line;
                // Only the part from the comma on is compared, as in 17,'D1000'; the value itself
                // is proved by the restore below.
                EXPECT_EQ(line.substr(comma), ",'" + name + "'") << i;
                at = end + 2;
            }
            // Nothing may follow the last value line.
            EXPECT_EQ(at, text.size());
        }

        // Clear the range, then restore it from the file.
        std::vector<uint16_t> zeros(words, 0);
        // Without this a restore that wrote nothing would still pass, as the pattern would be on
        // the node already.
        if (bits) ASSERT_EQ(WriteDeviceBit("PRESS1", device, zeros.data(), c.count), 0);
        else ASSERT_NO_FATAL_FAILURE(wordsInChunks(device, zeros.data(), words, true));
        {
            CDeviceBackupFile restore(devices, quillon_qt::progressWindows());
            // Count and format come from the file's head, while the width is passed from the case.
            uint32_t result = restore.ReadBackupFile(path, "PRESS1", device, head.count, head.format, c.width);
            ASSERT_EQ(result, 0u) << restore.failureText(result);
        }
        std::vector<uint16_t> back(words, 0);
        if (bits) {
            ASSERT_EQ(ReadDeviceBitD("PRESS1", device, back.data(), c.count), 0);
        } else {
            ASSERT_NO_FATAL_FAILURE(wordsInChunks(device, back.data(), words, false));
        }
        // For bits this includes the unused part of the last word, which is 0 on both sides thanks
        // to the mask.
        EXPECT_EQ(back, memory);
    }
}

TEST_F(DeviceBackupNodeTest, UnknownNodeAndFailedDeviceReadGiveTheirTexts) {
    quillon_qt::TolEasyBackupDevices devices;
    const std::string path = (testFolder() / "x.bin").string();
    CDeviceBackupFile unknown(devices);
    // The project has no node of this name, so the write ends with the address error.
    EXPECT_EQ(unknown.WriteBackupFile("NOSUCH", path, "D0", 5, kBackupFormatBin, 0, kBackupWidth16), kBackupNoAddress);
    // A chunk past the controller's last word device (D9999) fails in the node's read: the
    // message is TolEasy's text, a line break and the device read error; the file keeps its head.
    {
        CDeviceBackupFile past(devices);
        // The very first chunk already fails: 255 words from D9800 would reach D10054.
        uint32_t result = past.WriteBackupFile("PRESS1", path, "D9800", 400, kBackupFormatBin, 0, kBackupWidth16);
        EXPECT_EQ(result, kBackupDeviceReadFailed);
        EXPECT_FALSE(past.m_strDeviceError.empty());
        // The text is built from the error kept in the object, so it must be asked of the same
        // object that failed.
        EXPECT_EQ(past.failureText(result), past.m_strDeviceError + "\nError occurred while reading from device.");
    }
    std::ifstream in(path, std::ios::binary);
    // The 76 bytes are the head alone: no value was added, and the file is not removed after the
    // failure.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).size(), 76u);
}

}  // namespace
