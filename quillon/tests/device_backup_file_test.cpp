// Device backup files: round trips of every (format, width) member, the ".bin" heads, the CSV
// head and value lines, short files, cancelling, and failing devices.
#include "quillon/device_backup_file.h"
#include "quillon/device_backup_strings.h"

#include "device_backup_fixture.h"
#include "language_guard.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

using namespace quillon;
using quillon_test::MemoryNode;

// One fixed time goes into each backup made here, so no expected result depends on the clock. The
// golden binary head further down has no byte that comes from it.
constexpr std::time_t kStamp = 1797000000;

// Each test gets its own fixture object, so `node` starts empty and a device word left by one test
// cannot reach another. The English guard lives as long as the fixture, because CSV key texts and
// message texts are compared literally and follow the current language.
class DeviceBackupFileTest : public testing_support::SystemHomeTest {
protected:
    std::string path(const std::string& name) const { return (home() / name).string(); }

    // Binary mode keeps CR LF pairs and zero bytes as they are on disk. A file that cannot be
    // opened yields an empty string, not an error, so callers compare the content or its size.
    static std::string readAll(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The stream is a temporary: it truncates any older file and closes at the end of the
    // statement, so the bytes are on disk before the code under test opens the file. Tests rely on
    // this when they reuse one name for several cases.
    static void writeAll(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // The map key is the device number, so word 100 is D100. The multiplier is odd, so up to 65536
    // consecutive words all differ modulo 65536 and a shifted, swapped or repeated word shows up
    // in a comparison. Seed 7 gives 7, 40510, 15477 and so on.
    void fill(uint32_t from, uint32_t words, uint16_t seed) {
        for (uint32_t i = 0; i < words; ++i) node.words[from + i] = static_cast<uint16_t>(seed + i * 40503u);
    }

    MemoryNode node;
    quillon_test::LanguageGuard english{"en"};
};

// A progress view that records the count lines and can press Cancel while events are pumped.
class RecordingView : public ProgressView {
public:
    // The backup owns the view, so the view writes into a vector of the test, which must outlive
    // the backup; tests declare the vector first. A `cancelOnPump` of 0 means no cancelling, since
    // the first pump is number 1.
    explicit RecordingView(std::vector<std::string>& lines, int cancelOnPump = 0, CProgressDlg** model = nullptr)
        : m_lines(lines), m_cancelOnPump(cancelOnPump), m_model(model) {}
    void showProgress(CProgressDlg& model) override {
        // Hands the model out to the test's own pointer, which is also where `pumpEvents` looks
        // for it. Until this call that pointer is null and a pump cannot cancel.
        if (m_model) *m_model = &model;
    }
    void hideProgress() override { m_lines.push_back("hidden"); }
    void refresh(CProgressDlg& model) override { m_lines.push_back(model.countLine()); }
    void pumpEvents() override {
        // The counter goes up first in the condition, so each pump is counted, even when no model
        // is there to cancel.
        if (++m_pumps == m_cancelOnPump && m_model && *m_model) (*m_model)->Cancel();
    }

private:
    std::vector<std::string>& m_lines;
    int m_cancelOnPump;
    CProgressDlg** m_model;
    int m_pumps = 0;
};

// Each case is saved, inspected, wiped from the node and restored, using the count and format
// found in the head. Counts of 300 and 260 exceed one chunk of 255, so the border between chunks
// is crossed; 37 bits end inside a word.
TEST_F(DeviceBackupFileTest, EveryMemberRoundTripsThroughItsFile) {
    struct Case {
        int format;
        int width;
        // Counted in values, not in words: 260 double words cover 520 device words, and 37 bits
        // cover 3.
        uint16_t count;
        uint32_t deviceLength;
        const char* file;
    };
    const Case cases[] = {
        {kBackupFormatBin, kBackupWidth16, 300, 16, "w.bin"},     {kBackupFormatBin, kBackupWidth32, 260, 32, "d.bin"},
        {kBackupFormatBin, kBackupWidthBit, 37, 1, "b.bin"},      {kBackupFormatUnsigned, kBackupWidth16, 300, 16, "u.csv"},
        {kBackupFormatUnsigned, kBackupWidth32, 260, 32, "ud.csv"}, {kBackupFormatSigned, kBackupWidth16, 300, 16, "s.csv"},
        {kBackupFormatSigned, kBackupWidth32, 260, 32, "sd.csv"}, {kBackupFormatHex, kBackupWidth16, 300, 16, "h.csv"},
        {kBackupFormatHex, kBackupWidth32, 260, 32, "hd.csv"},    {kBackupFormatUnsigned, kBackupWidthBit, 37, 1, "b.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        node.words.clear();
        // Device words the case covers. Bits are rounded up to whole words: (37 + 15) / 16 = 3.
        uint32_t span = c.width == kBackupWidth32 ? 2u * c.count : c.width == kBackupWidthBit ? (c.count + 15) / 16 : c.count;
        fill(100, span, 7);
        // Clears the bits above the last one saved, because a restore cannot bring them back and
        // the final comparison would fail. For 37 bits the remainder is 5 and the mask 0x1F. With
        // a remainder of 0 the mask would be 0 and wipe the whole word, hence the condition.
        if (c.width == kBackupWidthBit && c.count % 16) node.words[100 + span - 1] &= (1u << (c.count % 16)) - 1;
        const auto before = node.words;
        {
            // The inner scope destroys the backup, and with it its hold on the file, before the
            // file is inspected and read back.
            CDeviceBackupFile backup(node);
            ASSERT_EQ(backup.WriteBackupFile("PANEL1", path(c.file), "D100", c.count, c.format, kStamp, c.width), 0u);
            // A successful backup hides its progress itself. After a failure it stays visible, as
            // the failed read test below expects.
            ASSERT_FALSE(backup.progress()->visible());
        }
        BackupFileHead head;
        uint32_t inspected = c.format == kBackupFormatBin ? InspectBinHeader(path(c.file), head)
                                                          : InspectCsvHeader(path(c.file), head);
        ASSERT_EQ(inspected, 0u);
        EXPECT_EQ(head.node, "PANEL1");
        EXPECT_EQ(head.device, "D100");
        EXPECT_EQ(head.count, c.count);
        EXPECT_EQ(head.deviceLength, c.deviceLength);
        EXPECT_EQ(head.format, c.format);

        // Values are zeroed but the keys stay. Comparing the maps afterwards therefore checks two
        // things: each word came back, and no word outside the range was created.
        for (auto& [address, value] : node.words) value = 0;
        CDeviceBackupFile restore(node);
        ASSERT_EQ(restore.ReadBackupFile(path(c.file), "PANEL1", "D100", head.count, head.format, c.width), 0u);
        EXPECT_EQ(node.words, before);
    }
}

// The value lines are the printf texts of the Windows widths ("%hu", "%hd", "%04X", "%lu", "%ld",
// "%08lX", bits "%d"), each with its device as a comment and CR LF: every 16-bit value, and 32-bit
// edges and a spread of others.
TEST_F(DeviceBackupFileTest, CsvValueLinesAreThePrintfTextsOfEveryValue) {
    struct Case {
        int format;
        int width;
        const char* form;
        // Number of values for the bit cases; the other widths work out their own count and leave
        // this at 0.
        uint16_t bits = 0;
    };
    const Case cases[] = {
        {kBackupFormatUnsigned, kBackupWidth16, "%hu"}, {kBackupFormatSigned, kBackupWidth16, "%hd"},
        {kBackupFormatHex, kBackupWidth16, "%04X"},     {kBackupFormatUnsigned, kBackupWidth32, "%lu"},
        {kBackupFormatSigned, kBackupWidth32, "%ld"},   {kBackupFormatHex, kBackupWidth32, "%08lX"},
        {kBackupFormatUnsigned, kBackupWidthBit, "%d", 37}, {kBackupFormatUnsigned, kBackupWidthBit, "%d", 65535},
    };
    std::vector<uint32_t> wide = {0, 1, 9, 10, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    // Multiplying by an odd constant modulo 2^32 gives 4000 different values spread over the whole
    // range. With the 11 edges above that makes 4011 values, which still fits the 16-bit count.
    for (uint32_t i = 0; i < 4000; ++i) wide.push_back(i * 2654435761u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        node.words.clear();
        uint16_t count = 0;
        std::vector<uint32_t> values;
        if (c.width == kBackupWidth16) {
            count = 65535;
            // A count of 65535 is the most a uint16_t holds, one less than the number of 16-bit
            // values, so one value has to be left out. It is 0: the first place holds 0xFFFF and
            // the others hold 1 to 65534.
            for (uint32_t i = 0; i < count; ++i) values.push_back(i == 0 ? 0xFFFF : i);
            for (uint32_t i = 0; i < count; ++i) node.words[i] = static_cast<uint16_t>(values[i]);
        } else if (c.width == kBackupWidth32) {
            values = wide;
            count = static_cast<uint16_t>(values.size());
            for (uint32_t i = 0; i < count; ++i) {
                // The low half goes to the lower device. 0x10000 becomes 0 in the first word and 1
                // in the second.
                node.words[2 * i] = static_cast<uint16_t>(values[i]);
                node.words[2 * i + 1] = static_cast<uint16_t>(values[i] >> 16);
            }
        } else {
            count = c.bits;
            // An irregular pattern, starting 1,0,0,1,0,1,1,0,0,1, so that bits taken in the wrong
            // order or from the wrong word change the text.
            for (uint32_t i = 0; i < count; ++i) values.push_back((i * 7 % 3) == 0 || i % 11 == 5 ? 1 : 0);
            // Bit 16 lands in bit 0 of word 1. The OR needs words that start at 0, which the
            // clearing at the top of the loop provides.
            for (uint32_t i = 0; i < count; ++i) node.words[i / 16] |= static_cast<uint16_t>(values[i] << (i % 16));
        }
        const std::string file = path("v.csv");
        CDeviceBackupFile backup(node);
        ASSERT_EQ(backup.WriteBackupFile("PANEL1", file, "D0", count, c.format, kStamp, c.width), 0u);
        std::string expected;
        for (uint32_t i = 0; i < count; ++i) {
            char line[64];
            // A double word occupies two devices, so its names go up in twos: the third value is
            // D4. Words and bits are named one by one.
            const std::string name = "D" + std::to_string(c.width == kBackupWidth32 ? 2 * i : i);
            // The casts give each format the argument type it expects. For "%ld" the value passes
            // through int32_t first: where long has 64 bits, 0x80000000 would otherwise print as
            // 2147483648 and not as -2147483648.
            if (c.width == kBackupWidth16 && c.format == kBackupFormatSigned)
                std::snprintf(line, sizeof line, c.form, static_cast<short>(values[i]));
            else if (c.width == kBackupWidth16)
                std::snprintf(line, sizeof line, c.form, static_cast<unsigned short>(values[i]));
            else if (c.width == kBackupWidth32 && c.format == kBackupFormatSigned)
                std::snprintf(line, sizeof line, c.form, static_cast<long>(static_cast<int32_t>(values[i])));
            else if (c.width == kBackupWidth32)
                std::snprintf(line, sizeof line, c.form, static_cast<unsigned long>(values[i]));
            else
                std::snprintf(line, sizeof line, c.form, static_cast<int>(values[i]));
            expected += std::string(line) + ",'" + name + "'\r\n";
        }
        // The backup object still exists here, so its lines must have reached the disk by the time
        // WriteBackupFile returns.
        const std::string written = readAll(file);
        const size_t data = written.find("Data,Comment\r\n");
        ASSERT_NE(data, std::string::npos);
        // The marker with its CR LF is 14 characters long, so the comparison starts at the first
        // value. A plain true or false check keeps a mismatch from printing the whole text of up
        // to 65535 lines; the first 200 characters of both sides are shown instead.
        EXPECT_TRUE(written.compare(data + 14, std::string::npos, expected) == 0)
            << written.substr(data, 200) << "\nexpected\n" << expected.substr(0, 200);
    }
}

// ".bin" values follow the head as little-endian words or double words in device order, across
// chunk borders, and restore from one read of the file.
TEST_F(DeviceBackupFileTest, BinaryValuesAreLittleEndianInDeviceOrderAcrossChunks) {
    struct Case {
        int width;
        uint16_t count;
    };
    // The counts are chosen for their chunks: 65535 is exactly 257 full chunks, 511 leaves a last
    // chunk of a single value, and 700 double words split into 255, 255 and 190.
    for (const Case& c : {Case{kBackupWidth16, 65535}, Case{kBackupWidth16, 511}, Case{kBackupWidth32, 700}}) {
        SCOPED_TRACE(c.count);
        const bool wide = c.width == kBackupWidth32;
        node.words.clear();
        // The number of reads is checked below, so calls left from the case before must go.
        node.calls.clear();
        const uint32_t span = wide ? 2u * c.count : c.count;
        fill(0, span, 5);
        {
            CDeviceBackupFile backup(node);
            ASSERT_EQ(backup.WriteBackupFile("P", path("v.bin"), "D0", c.count, kBackupFormatBin, kStamp, c.width), 0u);
        }
        std::string expected;
        for (uint32_t at = 0; at < span; ++at) {
            // The bytes are split by hand, low byte first, so the expected text does not depend on
            // the byte order of the machine running the test: 0x1234 gives 34 12.
            expected += static_cast<char>(node.words[at] & 0xFF);
            expected += static_cast<char>(node.words[at] >> 8);
        }
        const std::string written = readAll(path("v.bin"));
        ASSERT_EQ(written.size(), 76u + expected.size());
        EXPECT_TRUE(written.compare(76, std::string::npos, expected) == 0);
        // A chunk is 255 values whatever their width, rounded up: 511 needs (511 + 254) / 255 = 3
        // reads, and 700 double words also need 3, though they are 1400 device words.
        EXPECT_EQ(node.calls.size(), (c.count + 254u) / 255u);

        const auto before = node.words;
        for (auto& [address, value] : node.words) value = 0;
        CDeviceBackupFile restore(node);
        ASSERT_EQ(restore.ReadBackupFile(path("v.bin"), "P", "D0", c.count, kBackupFormatBin, c.width), 0u);
        EXPECT_EQ(node.words, before);
    }
}

// A ".bin" file that ends inside a value: only whole values count, the user is asked about those,
// and exactly those are restored.
TEST_F(DeviceBackupFileTest, ShortBinaryFileCountsOnlyWholeValues) {
    struct Case {
        int width;
        uint16_t count;     // asked for
        size_t valueBytes;  // after the head
        int held;           // asked about
        uint32_t words;     // restored words
    };
    const Case cases[] = {
        {kBackupWidth16, 300, 2 * 100 + 1, 100, 100},
        {kBackupWidth32, 300, 4 * 50 + 3, 50, 100},
        {kBackupWidthBit, 100, 2 * 3 + 1, 48, 3},
        {kBackupWidthBit, 40, 2 * 2 + 1, 32, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valueBytes);
        // A head made by hand with just the fields that matter: the two field sizes, the count
        // with its low byte first, and the device length. The names stay empty, since the restore
        // takes its node and device from its arguments.
        std::string head(76, '\0');
        head[2] = head[4] = 32;
        head[70] = static_cast<char>(c.count & 0xFF);
        head[71] = static_cast<char>(c.count >> 8);
        head[72] = static_cast<char>(c.width == kBackupWidth32 ? 32 : c.width == kBackupWidthBit ? 1 : 16);
        std::string values;
        // The byte values run from 0x30 to at most 0xF7 and are never 0, so a word that was padded
        // or not restored cannot look right.
        for (size_t i = 0; i < c.valueBytes; ++i) values += static_cast<char>(0x30 + i * 7 % 200);
        writeAll(path("s.bin"), head + values);
        node.words.clear();
        node.calls.clear();
        platform::MessageBoxRecorder boxes;
        boxes.answerWith({platform::IDYES});
        CDeviceBackupFile restore(node);
        ASSERT_EQ(restore.ReadBackupFile(path("s.bin"), "P", "D0", c.count, kBackupFormatBin, c.width), 0u);
        ASSERT_EQ(boxes.shown().size(), 1u);
        // The space before and the question mark after the number make the match exact; without
        // them a search for 48 would also accept 148.
        EXPECT_NE(boxes.shown()[0].text.find(" " + std::to_string(c.held) + "?"), std::string::npos)
            << boxes.shown()[0].text;
        EXPECT_EQ(restore.progress()->total(), c.held);
        // The map holds just the words that were written, so its size shows that nothing was
        // restored past the last whole value.
        ASSERT_EQ(node.words.size(), c.words);
        // Plain char may be signed, and a byte such as 0xF0 would then set all the higher bits in
        // the OR. The first two bytes, 0x30 and 0x37, make 0x3730.
        for (uint32_t at = 0; at < c.words; ++at)
            EXPECT_EQ(node.words[at], static_cast<uint8_t>(values[2 * at]) | static_cast<uint8_t>(values[2 * at + 1]) << 8)
                << at;
    }
}

TEST_F(DeviceBackupFileTest, ThreeHundredWordsGoInChunksOf255And45) {
    fill(100, 300, 1);
    std::vector<std::string> lines;
    // `lines` is declared before the backup and so is destroyed after it, which the view's
    // reference requires.
    CDeviceBackupFile backup(node, [&] { return std::make_unique<RecordingView>(lines); });
    ASSERT_EQ(backup.WriteBackupFile("PANEL1", path("w.csv"), "D100", 300, kBackupFormatUnsigned, kStamp, kBackupWidth16), 0u);
    ASSERT_EQ(node.calls.size(), 2u);
    EXPECT_EQ(node.calls[0].device, "D100");
    EXPECT_EQ(node.calls[0].count, 255);
    // The second chunk starts 255 devices after D100.
    EXPECT_EQ(node.calls[1].device, "D355");
    EXPECT_EQ(node.calls[1].count, 45);
    // The percentage is that of the finished chunk: 255 * 100 / 300 = 85.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  255 /   300 :  85 %"), lines.end());
    EXPECT_EQ(lines.back(), "hidden");
}

TEST_F(DeviceBackupFileTest, BinaryFileHasTheGoldenHeadAndBitsLeastSignificantFirst) {
    // 20 bits: bit 16 is bit 0 of the second word, the unused high bits of that word are 0.
    node.words[100] = 0x8001;
    // Just 4 of the 20 bits lie in this word, so 0xFFF1 has to be saved as 0x0001, while the first
    // word goes out whole as the bytes 01 80.
    node.words[101] = 0xFFF1;
    {
        CDeviceBackupFile backup(node);
        ASSERT_EQ(backup.WriteBackupFile("PANEL1", path("b.bin"), "D100", 20, kBackupFormatBin, kStamp, kBackupWidthBit),
                  0u);
    }
    // The expected head is built field by field: sizes of 32 at offsets 2 and 4, the node text at
    // 6, the device text at 6 + 32 = 38, the count at 38 + 32 = 70 and the device length at 72.
    // The values start at 76.
    std::string golden(76, '\0');
    golden[2] = 32;
    golden[4] = 32;
    golden.replace(6, 6, "PANEL1");
    golden.replace(38, 4, "D100");
    golden[70] = 20;
    golden[72] = 1;
    // The length is given explicitly because the text ends in a zero byte, at which a plain C
    // string would stop.
    golden += std::string("\x01\x80\x01\x00", 4);
    EXPECT_EQ(readAll(path("b.bin")), golden);
    ASSERT_EQ(node.calls.size(), 1u);
    EXPECT_EQ(node.calls[0].what, "readBits");
    // Bits are requested in one call and counted as bits, not as the two words that hold them.
    EXPECT_EQ(node.calls[0].count, 20);
}

TEST_F(DeviceBackupFileTest, OlderBinaryHeadIsReadWithItsValuesAtOffset54) {
    // This layout has no size fields: the node text starts at 0, the device text at 32, the count
    // is at 48 and the device length at 50. Offsets 2 and 4, where the newer head keeps its sizes,
    // hold letters of the node name here, and the file must still be recognised.
    std::string bytes(54, '\0');
    bytes.replace(0, 6, "PANEL2");
    bytes.replace(32, 5, "D1000");
    bytes[48] = 3;
    bytes[50] = 16;
    bytes += std::string("\x34\x12\x00\x00\xFF\xFF", 6);
    writeAll(path("old.bin"), bytes);
    BackupFileHead head;
    ASSERT_EQ(InspectBinHeader(path("old.bin"), head), 0u);
    EXPECT_EQ(head.node, "PANEL2");
    EXPECT_EQ(head.device, "D1000");
    EXPECT_EQ(head.count, 3);
    EXPECT_EQ(head.deviceLength, 16u);
    CDeviceBackupFile restore(node);
    ASSERT_EQ(restore.ReadBackupFile(path("old.bin"), "PANEL2", "D1000", 3, kBackupFormatBin, kBackupWidth16), 0u);
    EXPECT_EQ(node.words[1000], 0x1234);
    EXPECT_EQ(node.words[1001], 0);
    EXPECT_EQ(node.words[1002], 0xFFFF);
}

TEST_F(DeviceBackupFileTest, BadBinaryHeadsAreRefused) {
    // Builds a full 76-byte head with one field spoiled at a time, followed by 512 bytes of
    // values. That is far more than the five words asked for, so a refusal cannot come from a lack
    // of data.
    auto head = [](uint16_t nodeSize, uint16_t deviceSize, uint16_t count, uint32_t length) {
        std::string bytes(76, '\0');
        bytes[2] = static_cast<char>(nodeSize);
        bytes[4] = static_cast<char>(deviceSize);
        bytes[70] = static_cast<char>(count);
        bytes[71] = static_cast<char>(count >> 8);
        bytes[72] = static_cast<char>(length);
        return bytes + std::string(512, '\x11');
    };
    struct Case {
        std::string bytes;
        uint32_t inspect;
        // The two results differ where inspection is stricter. The restore takes count and width
        // from its arguments, so a bad length or a count of 0 in the head does not stop it,
        // whereas unusable field sizes or a short head do.
        uint32_t restore;
    };
    const Case cases[] = {
        {head(40, 32, 5, 16), kBackupWrongFileType, kBackupWrongFileType},  // a field above 32 bytes
        {head(32, 0, 5, 16), kBackupWrongFileType, kBackupWrongFileType},   // an empty field
        {head(32, 32, 5, 8), kBackupWrongFileType, 0},                      // no such device length
        {head(32, 32, 0, 16), kBackupHeaderIncorrect, 0},                   // no values
        {std::string(40, '\0'), kBackupWrongFileType, kBackupWrongFileType},  // short head
    };
    for (const Case& c : cases) {
        writeAll(path("bad.bin"), c.bytes);
        BackupFileHead found;
        EXPECT_EQ(InspectBinHeader(path("bad.bin"), found), c.inspect);
        CDeviceBackupFile restore(node);
        EXPECT_EQ(restore.ReadBackupFile(path("bad.bin"), "PANEL1", "D0", 5, kBackupFormatBin, kBackupWidth16), c.restore);
    }
    BackupFileHead found;
    EXPECT_EQ(InspectBinHeader(path("missing.bin"), found), kBackupOpenFailed);
}

TEST_F(DeviceBackupFileTest, CsvWithCommentsBlankLinesAndEitherLineEndRestores) {
    // Four values are mixed with lines that must not count as values: a comment, an empty line,
    // one of blanks, and one with nothing before its comma. A value without a comment, such as 3,
    // does count. The type text is to be read as unsigned in exactly the spelling given here.
    const std::string body =
        "NodeName,PANEL1\n\n' a note\nDeviceAddress,D10\nNumberOfBackup,4\nDeviceLength,16\n"
        "DataType,Uncigned Dec\nDate,2026/01/02 03:04:05\n\nData,Comment\n"
        "1,'D10'\n' a comment between values\n\n   \n2,'D11'\n,stray\n3\n65535,'D13'\n";
    for (bool crlf : {false, true}) {
        std::string text = body;
        // After an insertion the line feed sits one place further on, so the search moves on by 2.
        // A step of 1 would find the same line feed again and never end.
        if (crlf)
            for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
        writeAll(path("c.csv"), text);
        BackupFileHead head;
        ASSERT_EQ(InspectCsvHeader(path("c.csv"), head), 0u);
        EXPECT_EQ(head.format, kBackupFormatUnsigned);
        EXPECT_EQ(head.device, "D10");
        EXPECT_EQ(head.count, 4);
        CDeviceBackupFile restore(node);
        ASSERT_EQ(restore.ReadBackupFile(path("c.csv"), "PANEL1", "D10", 4, head.format, kBackupWidth16), 0u);
        EXPECT_EQ(node.words[10], 1);
        EXPECT_EQ(node.words[11], 2);
        EXPECT_EQ(node.words[12], 3);
        EXPECT_EQ(node.words[13], 65535);
    }
}

TEST_F(DeviceBackupFileTest, CsvHeadLinesAreChecked) {
    // The one value line is enough for each case: inspection accepts heads that announce 300 or
    // 65535 values without counting the lines that follow.
    auto csv = [](const std::string& count, const std::string& length, const std::string& type) {
        return "NodeName,P\r\nDeviceAddress,D0\r\nNumberOfBackup," + count + "\r\nDeviceLength," + length +
               "\r\nDataType," + type + "\r\nDate,x\r\n\r\nData,Comment\r\n1\r\n";
    };
    struct Case {
        std::string text;
        uint32_t result;
        uint16_t count;
    };
    // A count that does not fit 16 bits is refused and not wrapped; 70000 would otherwise turn
    // into 4464. A bit count of 300 is accepted but comes back as 255, whereas 65535 double words
    // keep their count. Missing key lines give a different result from a key line that has no
    // comma.
    const Case cases[] = {
        {csv("12a", "16", "Hex"), kBackupHeaderIncorrect, 0},
        {csv("70000", "16", "Hex"), kBackupHeaderIncorrect, 0},
        {csv("0", "16", "Hex"), kBackupHeaderIncorrect, 0},
        {csv("12", "8", "Hex"), kBackupWrongFileType, 0},
        {csv("12", "x", "Hex"), kBackupHeaderIncorrect, 0},
        {csv("12", "16", "Decimal"), kBackupHeaderIncorrect, 0},
        {csv("12", "1", "Unsigned Dec"), kBackupHeaderIncorrect, 0},  // bits need "Bit"
        {csv("300", "1", "Bit"), 0, 255},
        {csv("65535", "32", "Signed Dec"), 0, 65535},
        {"NodeName,P\r\nDeviceAddress,D0\r\n", kBackupWrongFileType, 0},
        {"NodeName,P\r\nDeviceAddress\r\nNumberOfBackup,1\r\nDeviceLength,16\r\nDataType,Hex\r\nDate,x\r\n",
         kBackupHeaderIncorrect, 0},  // a key line without a comma
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeAll(path("h.csv"), c.text);
        BackupFileHead head;
        ASSERT_EQ(InspectCsvHeader(path("h.csv"), head), c.result);
        if (c.result == 0) {
            EXPECT_EQ(head.count, c.count);
        }
    }
}

TEST_F(DeviceBackupFileTest, EnglishFileInspectedInJapaneseAsksForEveryKeyThenRefusesTheType) {
    CDeviceBackupFile backup(node);
    ASSERT_EQ(backup.WriteBackupFile("PANEL1", path("e.csv"), "D0", 2, kBackupFormatHex, kStamp, kBackupWidth16), 0u);
    // Set after the backup was written, so the file has English keys while the inspection expects
    // Japanese ones. Creating this guard earlier would make the two match and no question would be
    // asked.
    quillon_test::LanguageGuard japanese{"ja"};
    platform::MessageBoxRecorder boxes;
    boxes.answerWith({platform::IDYES, platform::IDYES, platform::IDYES, platform::IDYES, platform::IDYES});
    BackupFileHead head;
    EXPECT_EQ(InspectCsvHeader(path("e.csv"), head), kBackupHeaderIncorrect);
    EXPECT_EQ(boxes.shown().size(), 5u);  // five keys before the type line is refused

    // Answering No to the first key ends the inspection at once with the stopped result, so a
    // single box is shown.
    platform::MessageBoxRecorder refusing;
    refusing.answerWith({platform::IDNO});
    EXPECT_EQ(InspectCsvHeader(path("e.csv"), head), kBackupStopped);
    EXPECT_EQ(refusing.shown().size(), 1u);
}

TEST_F(DeviceBackupFileTest, ValueTextsAreParsedWithFixedWidths) {
    struct Case {
        int format;
        int width;
        const char* line;
        bool ok;
        uint32_t value;
    };
    // Hexadecimal and decimal texts treat excess differently: 12345 in hex keeps its low 16 bits,
    // while a decimal number out of range fails. Signed values are stored in two's complement, so
    // -32768 is the word 0x8000.
    const Case cases[] = {
        {kBackupFormatHex, kBackupWidth16, "00FF,'D0'", true, 255},
        {kBackupFormatHex, kBackupWidth16, "ff", true, 255},
        {kBackupFormatHex, kBackupWidth16, "12345", true, 0x2345},       // the low 16 bits
        {kBackupFormatHex, kBackupWidth32, "1FFFFFFFF", true, 0xFFFFFFFF},
        {kBackupFormatHex, kBackupWidth16, "xyz", false, 0},
        {kBackupFormatUnsigned, kBackupWidth16, "65535", true, 65535},
        {kBackupFormatUnsigned, kBackupWidth16, "65536", false, 0},      // never wrapped
        {kBackupFormatUnsigned, kBackupWidth16, "-1", false, 0},
        {kBackupFormatUnsigned, kBackupWidth32, "4294967295", true, 0xFFFFFFFF},
        {kBackupFormatUnsigned, kBackupWidth32, "4294967296", false, 0},
        {kBackupFormatSigned, kBackupWidth16, "-32768", true, 0x8000},
        {kBackupFormatSigned, kBackupWidth16, "32768", false, 0},
        {kBackupFormatSigned, kBackupWidth32, "-1", true, 0xFFFFFFFF},
        {kBackupFormatSigned, kBackupWidth32, "99999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The head states 16-bit hex for each case, even the 32-bit and decimal ones. What decides
        // how the line is parsed is the format and width passed to ReadBackupFile.
        std::string text = "NodeName,P\nDeviceAddress,D0\nNumberOfBackup,1\nDeviceLength,16\nDataType,Hex\nDate,x\n\n"
                           "Data,Comment\n" + std::string(c.line) + "\n";
        writeAll(path("v.csv"), text);
        node.words.clear();
        node.calls.clear();
        CDeviceBackupFile restore(node);
        uint32_t result = restore.ReadBackupFile(path("v.csv"), "P", "D0", 1, c.format, c.width);
        ASSERT_EQ(result, c.ok ? 0u : kBackupReadFailed);
        if (!c.ok) {
            // A text that cannot be parsed must fail before anything is sent to the device.
            EXPECT_EQ(node.deviceWrites(), 0);
            continue;
        }
        // The second word is looked at for double words alone; for 16-bit cases it is not part of
        // the value.
        uint32_t value = node.words[0] | (c.width == kBackupWidth32 ? static_cast<uint32_t>(node.words[1]) << 16 : 0u);
        EXPECT_EQ(value, c.value);
    }
}

// The file holds 60 values and 100 are asked for. The same file is restored twice, first with the
// answer No and then with Yes.
TEST_F(DeviceBackupFileTest, ShortFileAsksBeforeRestoringWhatItHolds) {
    fill(0, 60, 3);
    {
        CDeviceBackupFile backup(node);
        ASSERT_EQ(backup.WriteBackupFile("P", path("s.csv"), "D0", 60, kBackupFormatUnsigned, kStamp, kBackupWidth16), 0u);
    }
    // Drops the saved words and the backup's own read call, so what is counted below comes from
    // the restores.
    node.words.clear();
    node.calls.clear();
    {
        platform::MessageBoxRecorder boxes;
        boxes.answerWith({platform::IDNO});
        CDeviceBackupFile restore(node);
        EXPECT_EQ(restore.ReadBackupFile(path("s.csv"), "P", "D0", 100, kBackupFormatUnsigned, kBackupWidth16),
                  kBackupStopped);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_NE(boxes.shown()[0].text.find(" 60?"), std::string::npos);
        // The question comes before the first write, so No leaves the device untouched.
        EXPECT_EQ(node.deviceWrites(), 0);
    }
    {
        platform::MessageBoxRecorder boxes;
        boxes.answerWith({platform::IDYES});
        CDeviceBackupFile restore(node);
        EXPECT_EQ(restore.ReadBackupFile(path("s.csv"), "P", "D0", 100, kBackupFormatUnsigned, kBackupWidth16), 0u);
        // After Yes the progress runs to the 60 values held, not to the 100 asked for, and they go
        // out as one chunk.
        EXPECT_EQ(restore.progress()->total(), 60);
        ASSERT_EQ(node.calls.size(), 1u);
        EXPECT_EQ(node.calls[0].count, 60);
        EXPECT_EQ(node.words.size(), 60u);
    }
    // A file with no value at all asks nothing.
    CDeviceBackupFile empty(node);
    std::string head(76, '\0');
    head[2] = head[4] = 32;
    head[70] = 5;
    head[72] = 16;
    writeAll(path("e.bin"), head);
    EXPECT_EQ(empty.ReadBackupFile(path("e.bin"), "P", "D0", 5, kBackupFormatBin, kBackupWidth16), kBackupNoData);
}

TEST_F(DeviceBackupFileTest, FailedChunkReadLeavesTheChunksBeforeAndNamesTheDeviceError) {
    fill(0, 700, 9);
    // 700 words are read as 255, 255 and 190. Failing the third call leaves two whole chunks, 510
    // words, and so 76 + 1020 bytes in the file.
    node.failReadCall = 3;
    {
        CDeviceBackupFile backup(node);
        uint32_t result = backup.WriteBackupFile("P", path("f.bin"), "D0", 700, kBackupFormatBin, kStamp, kBackupWidth16);
        ASSERT_EQ(result, kBackupDeviceReadFailed);
        // The text of the device error is put on a line of its own in front of the general
        // message.
        EXPECT_EQ(backup.failureText(result), "Device error 9999\nError occurred while reading from device.");
        EXPECT_TRUE(backup.progress()->visible());
    }
    EXPECT_EQ(readAll(path("f.bin")).size(), 76u + 2 * 510);
}

TEST_F(DeviceBackupFileTest, CancelStopsBeforeTheNextChunk) {
    fill(0, 600, 2);
    std::vector<std::string> lines;
    CProgressDlg* model = nullptr;
    // The press on pump 2 lets one chunk through; the CSV test further down presses on pump 3 and
    // gets two. `model` starts as null and is filled in when the view is shown.
    CDeviceBackupFile backup(node, [&] { return std::make_unique<RecordingView>(lines, 2, &model); });
    EXPECT_EQ(backup.WriteBackupFile("P", path("c.bin"), "D0", 600, kBackupFormatBin, kStamp, kBackupWidth16),
              kBackupStopped);
    EXPECT_EQ(node.calls.size(), 1u);  // the click came while the first chunk's events were let through
    EXPECT_EQ(backup.failureText(kBackupStopped), "Processing is stopped.");
}

TEST_F(DeviceBackupFileTest, MembersWithoutAWriterOrReaderAndUnknownFormats) {
    CDeviceBackupFile a(node);
    // Bits have a CSV form for the unsigned format, so asking for them as signed finds no writer.
    // An unknown format gives the same result when writing but a wrong file type when reading.
    EXPECT_EQ(a.WriteBackupFile("P", path("x.csv"), "D0", 4, kBackupFormatSigned, kStamp, kBackupWidthBit), kBackupUnscheduled);
    CDeviceBackupFile b(node);
    EXPECT_EQ(b.WriteBackupFile("P", path("x.csv"), "D0", 4, 7, kStamp, kBackupWidth16), kBackupUnscheduled);
    CDeviceBackupFile c(node);
    EXPECT_EQ(c.ReadBackupFile(path("x.csv"), "P", "D0", 4, 7, kBackupWidth16), kBackupWrongFileType);
    node.knownNode = false;
    CDeviceBackupFile d(node);
    EXPECT_EQ(d.WriteBackupFile("P", path("y.bin"), "D0", 4, kBackupFormatBin, kStamp, kBackupWidth16), kBackupNoAddress);
    // The node must be known before the file is created, so a backup that cannot start leaves no
    // empty file behind.
    EXPECT_FALSE(std::filesystem::exists(path("y.bin")));
    // Needed for the last case: with an unknown node it would end at the address and not get as
    // far as opening the file in the missing folder.
    node.knownNode = true;
    CDeviceBackupFile e(node);
    EXPECT_EQ(e.WriteBackupFile("P", path("no/such/z.bin"), "D0", 4, kBackupFormatBin, kStamp, kBackupWidth16),
              kBackupOpenFailed);
}

TEST_F(DeviceBackupFileTest, LongLinesAreCutBetweenCharactersAndNeverGiveAnExtraValue) {
    // A comment of 200 three-byte characters: the value line is far beyond the buffer.
    std::string comment;
    for (int i = 0; i < 200; ++i) comment += "\xE3\x81\x82";
    // The comment is 600 bytes long and ends in another 7. If the rest of a cut line were taken
    // for a line of its own, it could give an extra value, and the second word would not be 8.
    std::string text = "NodeName,P\nDeviceAddress,D0\nNumberOfBackup,2\nDeviceLength,16\nDataType,Unsigned Dec\n"
                       "Date,x\n\nData,Comment\n7,'" + comment + "7'\n8,'D1'\n";
    writeAll(path("l.csv"), text);
    CDeviceBackupFile restore(node);
    ASSERT_EQ(restore.ReadBackupFile(path("l.csv"), "P", "D0", 2, kBackupFormatUnsigned, kBackupWidth16), 0u);
    EXPECT_EQ(node.words[0], 7);
    EXPECT_EQ(node.words[1], 8);
}

// A progress view that records the position at every refresh and presses Cancel while events are
// let through for the chosen time.
class PositionView : public ProgressView {
public:
    PositionView(std::vector<int>& positions, int cancelOnPump) : m_positions(positions), m_cancelOnPump(cancelOnPump) {}
    void showProgress(CProgressDlg& model) override { m_model = &model; }
    // -1 is no possible position, so it marks the hiding. Expected lists without it also check
    // that the progress stays shown when a backup ends early.
    void hideProgress() override { m_positions.push_back(-1); }
    void refresh(CProgressDlg& model) override { m_positions.push_back(model.position()); }
    void pumpEvents() override {
        // Pumps are counted from 1, so 0 as the chosen pump means the view just records.
        if (++m_pumps == m_cancelOnPump && m_model) m_model->Cancel();
    }

private:
    std::vector<int>& m_positions;
    int m_cancelOnPump;
    CProgressDlg* m_model = nullptr;
    int m_pumps = 0;
};

// The memory node with the value names watched: a value's name is asked from its chunk's first
// device with offsets 0 to 254, so a name at offset 254 ends a whole chunk's names (a chunk's own
// name is asked at a multiple of 255). The names may be asked from another thread than the reads.
class WatchedNamesNode : public MemoryNode {
public:
    // Atomic because names may be made on one thread while the test or the reads run on another. A
    // chunk of fewer than 255 values does not reach offset 254 and is not counted.
    std::atomic<int> namedChunks{0};
    // Set before the backup starts and just read afterwards, so it needs no lock. Empty means
    // nothing throws.
    std::string throwFrom;  // value names asked from this device throw

    int32_t addDevName(const std::string& node, const std::string& start, std::string& name, int32_t offset,
                       uint16_t kind) override {
        // Offset 7 is not a multiple of 255, so this cannot hit the naming of a chunk itself, just
        // that of a value inside it. The throw comes before the count, so such a chunk is not
        // counted.
        if (!throwFrom.empty() && start == throwFrom && offset == 7) throw std::runtime_error("no name");
        if (offset == 254) ++namedChunks;
        return MemoryNode::addDevName(node, start, name, offset, kind);
    }
};

// The value lines of words `from` to `to` - 1 of a range starting at D0 as "%hu,'D<n>'".
std::string unsignedLines(const MemoryNode& node, uint32_t from, uint32_t to) {
    std::string lines;
    for (uint32_t i = from; i < to; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%hu,'D%u'\r\n", static_cast<unsigned short>(node.words.at(i)), i);
        lines += line;
    }
    return lines;
}

std::string valueLinesOf(const std::string& file) {
    const size_t data = file.find("Data,Comment\r\n");
    // A file without the marker gives a text that no list of value lines equals, so it cannot be
    // mistaken for a file with a head and no values.
    return data == std::string::npos ? std::string("(no head)") : file.substr(data + 14);
}

// The positions one chunk after the other gives when the first `chunks` chunks are written: the
// saving message and position 0, then each chunk's end.
std::vector<int> positionsAfter(int chunks, int count) {
    std::vector<int> positions = {0, 0};
    // The last chunk may be short, so its end is capped at the count. Two chunks of 1000 give 0,
    // 0, 255, 510; a fourth would give 1000, not 1020.
    for (int c = 1; c <= chunks; ++c) positions.push_back(std::min(c * int{kBackupChunk}, count));
    return positions;
}

// A chunk's lines are made while the next chunk is read. Whatever ends the backup early, the file
// holds the lines of every chunk read before, whole and in order, the position is at their end,
// and the result is the one of the chunk that ended it.
TEST_F(DeviceBackupFileTest, CsvBackupEndedEarlyHoldsTheChunksBeforeWhole) {
    struct Case {
        const char* what;
        int failReadCall;
        int cancelOnPump;
        uint32_t result;
        const char* message;
    };
    const Case cases[] = {
        {"third read fails", 3, 0, kBackupDeviceReadFailed,
         "Device error 9999\nError occurred while reading from device."},
        {"cancelled before the third chunk", 0, 3, kBackupStopped, "Processing is stopped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh node for each case, so the number of calls and the planned failure start anew.
        MemoryNode memory;
        for (uint32_t i = 0; i < 1000; ++i) memory.words[i] = static_cast<uint16_t>(7 + i * 40503u);
        memory.failReadCall = c.failReadCall;
        std::vector<int> positions;
        const std::string file = path("early.csv");
        {
            CDeviceBackupFile backup(memory, [&] { return std::make_unique<PositionView>(positions, c.cancelOnPump); });
            const uint32_t result = backup.WriteBackupFile("P", file, "D0", 1000, kBackupFormatUnsigned, kStamp,
                                                           kBackupWidth16);
            ASSERT_EQ(result, c.result);
            EXPECT_EQ(backup.failureText(result), c.message);
            // On disk already while the backup still holds its file (its failure box is open).
            EXPECT_TRUE(valueLinesOf(readAll(file)) == unsignedLines(memory, 0, 510));
        }
        // The failed read is itself a call, which makes three. The cancel comes before the third
        // read, which leaves two.
        EXPECT_EQ(memory.calls.size(), c.failReadCall != 0 ? 3u : 2u);
        EXPECT_EQ(positions, positionsAfter(2, 1000));
        EXPECT_TRUE(valueLinesOf(readAll(file)) == unsignedLines(memory, 0, 510));
    }
}

// A chunk whose lines cannot be written (a full disk) ends the backup with the write error, and no
// chunk is read beyond the one read while those lines were being made; the position stays at the
// last chunk written. One chunk at a time the reads would stop at the failed chunk itself.
TEST_F(DeviceBackupFileTest, FailedCsvWriteStopsTheReadsAtOnce) {
    // This device can be opened, but writing to it fails as on a full disk. Systems without it
    // skip the test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    WatchedNamesNode memory;
    // 65535 words are exactly 257 full chunks, so each chunk has a name at offset 254 and can be
    // counted.
    for (uint32_t i = 0; i < 65535; ++i) memory.words[i] = static_cast<uint16_t>(i);
    std::vector<int> positions;
    {
        CDeviceBackupFile backup(memory, [&] { return std::make_unique<PositionView>(positions, 0); });
        const uint32_t result = backup.WriteBackupFile("P", "/dev/full", "D0", 65535, kBackupFormatUnsigned, kStamp,
                                                       kBackupWidth16);
        ASSERT_EQ(result, kBackupWriteFailed);
        // No device error may be recorded, or the failure text would begin with a device line
        // although the reads went well.
        EXPECT_TRUE(backup.m_strDeviceError.empty());
        EXPECT_EQ(backup.failureText(result), "Error occurred while writing to file.");
    }
    // The failed chunk had all its names made before its lines went to the file.
    const int failed = memory.namedChunks.load();
    // Which chunk fails is left open; it must be neither the first nor the last, so that there are
    // chunks before it to check and reads after it to be saved.
    ASSERT_GT(failed, 1);
    ASSERT_LT(failed, 257);
    const auto reads = static_cast<int>(memory.calls.size());
    EXPECT_GE(reads, failed);
    // If the lines of chunk 5 fail, chunk 6 may have been read meanwhile, so 5 or 6 reads are
    // right. The position then stays at the end of chunk 4, which is 1020.
    EXPECT_LE(reads, failed + 1);
    EXPECT_EQ(positions, positionsAfter(failed - 1, 65535));
}

// What making a chunk's lines throws comes out of the backup, after the chunks before are written;
// the reads stop as they do on a failed write.
TEST_F(DeviceBackupFileTest, ExceptionWhileMakingLinesLeavesTheChunksBefore) {
    WatchedNamesNode memory;
    for (uint32_t i = 0; i < 2000; ++i) memory.words[i] = static_cast<uint16_t>(3 * i);
    memory.throwFrom = "D510";  // the third chunk's values
    std::vector<int> positions;
    const std::string file = path("thrown.csv");
    {
        CDeviceBackupFile backup(memory, [&] { return std::make_unique<PositionView>(positions, 0); });
        // The exception must arrive with its own type and not be turned into a result code, even
        // if it was thrown on another thread.
        EXPECT_THROW(backup.WriteBackupFile("P", file, "D0", 2000, kBackupFormatUnsigned, kStamp, kBackupWidth16),
                     std::runtime_error);
    }
    EXPECT_EQ(memory.namedChunks.load(), 2);
    EXPECT_GE(memory.calls.size(), 3u);
    // The third chunk had to be read before its names could throw, and at most the fourth was
    // being read meanwhile. 2000 words would take 8 reads in full.
    EXPECT_LE(memory.calls.size(), 4u);
    EXPECT_EQ(positions, positionsAfter(2, 2000));
    EXPECT_TRUE(valueLinesOf(readAll(file)) == unsignedLines(memory, 0, 510));
}

}  // namespace
