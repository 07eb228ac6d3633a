// Filing image files: written and read back equal in every field (DLE counts 0, 1 and 3, 16- and
// 32-bit files), a hand-typed image read field by field, and the codes of images that are cut
// short, foreign, or read with the wrong width or count.
#include "cardkit/cardkit.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks the image calls by round trip, against a fixed byte image, and with damaged or misordered
// input. The structs hold an image as plain values: sampleImage fills them, writeImage sends them
// through the write calls and readImage rebuilds them through the read calls, so that the two can
// be compared. readAll follows the same read order but stops at the first failing code, which
// suits the images made by cutting or patching kGolden. The last test covers the comment
// conversion and needs no file.
struct Block {
    std::string name;
    // Kept as 32 bits for both file widths; writeImage narrows them for a 16-bit file, so values
    // there must fit int16_t.
    std::vector<int32_t> items;
};
struct File {
    FILEHDR header{};
    std::vector<Block> blocks;
};
// The counts in the headers have to match the vectors: folder.File_counts the files, and
// Block_counts the blocks of its file. Otherwise the writer refuses a surplus record or the
// unfinished image.
struct Image {
    GRAFHDR graph{};
    ESCHDR esc{};
    std::vector<DLEHDR> dles;
    FOLDHDR folder{};
    std::vector<File> files;
};

// Copies at most 32 of the 33 bytes; the zeroed last byte ends the string even for a longer text.
FilingBlockName blockName(const std::string& text) {
    FilingBlockName name{};
    std::strncpy(name.text, text.c_str(), sizeof name.text - 1);
    return name;
}

void comment(uint8_t (&field)[32], const char* text) {
    ASSERT_EQ(CardKitStrToByte(text, field, 32), kCardKitOk);
}

// A sample image: `dleCount` DLE headers, a 16-bit file of 2 blocks of 3 items and a 32-bit file
// of 1 block of 2 items.
Image sampleImage(int dleCount) {
    Image image;
    image.graph.Hdr_code = 0xA5;
    image.graph.Hdr_size = 56;
    image.graph.Data_size = 123456;
    image.graph.File_attr = -3;
    image.graph.File_number = 42;
    image.graph.KX_Type = 16;
    image.graph.File_data = 0x01020304;
    image.graph.dummy = 7;
    comment(image.graph.Comment, "レシピ image");
    // 40000 and -50000 do not fit 16 bits, so a field stored too narrow would come back changed.
    image.esc = {1, -2, 3, 40000, -50000};
    for (int i = 0; i < dleCount; ++i) {
        DLEHDR d{};
        d.DLE_Type = static_cast<int16_t>(i % 2);
        d.File_number = static_cast<int16_t>(10 + i);
        d.Device_code = static_cast<int16_t>(0x100 + i);
        d.Start_adr = static_cast<int16_t>(1000 * i);
        comment(d.Comment, ("file " + std::to_string(i)).c_str());
        image.dles.push_back(d);
    }
    image.folder.Fold_number = 3;
    image.folder.Fold_size = 70000;
    image.folder.File_counts = 2;
    image.folder.dummy = -1;

    File word;
    word.header = {10, 200, 2, 3, kModeCode | kModeSendBlockName, 0x0041, 500};
    // Holds both ends of the 16-bit range and an empty block name. Both blocks have 3 items, the
    // count readImage assumes.
    word.blocks = {{"first", {1, -2, 32767}}, {"", {-32768, 0, 9}}};
    File wide;
    wide.header = {11, 300, 1, 4, kModeLongItems | 1, kDeviceCodeSwappedHalves, 600};
    // 0x12345678 has four different bytes, so a lost half or a swapped order would show. The count
    // of 2 is again what readImage expects.
    wide.blocks = {{"wide block 32 bytes long name..", {-1, 0x12345678}}};
    image.files = {word, wide};
    return image;
}

bool isLong(const File& file) {
    return (file.header.mode & kModeLongItems) != 0;
}

// Follows the order the writer demands: headers, then per file its header and all of its blocks.
// It returns void because ASSERT needs that, and a failed ASSERT leaves this helper but not the
// calling test.
void writeImage(const std::string& path, const Image& image) {
    const int32_t h = CardKitFileOpen(path.c_str(), kCardKitWrite);
    ASSERT_NE(h, 0);
    // With no DLE headers data() may be null, which the call accepts for a count of 0.
    ASSERT_EQ(CardKitGrafHdrWrite(h, &image.graph, &image.esc, image.dles.data(), &image.folder,
                                  static_cast<int32_t>(image.dles.size())),
              kCardKitOk);
    for (const File& file : image.files) {
        ASSERT_EQ(CardKitFileHdrWrite(h, &file.header), kCardKitOk);
        for (const Block& block : file.blocks) {
            const FilingBlockName name = blockName(block.name);
            const auto count = static_cast<int32_t>(block.items.size());
            if (isLong(file)) {
                ASSERT_EQ(CardKitlBlockDataWrite(h, &name, block.items.data(), count), kCardKitOk);
            } else {
                std::vector<int16_t> words(block.items.begin(), block.items.end());
                ASSERT_EQ(CardKitiBlockDataWrite(h, &name, words.data(), count), kCardKitOk);
            }
        }
    }
    ASSERT_EQ(CardKitEndHdrWrite(h), kCardKitOk);
    EXPECT_EQ(CardKitFileClose(h), kCardKitUnknownError) << "EndHdrWrite closes the handle";
}

// Compares the raw bytes, padding included, so one check covers every field of a record; T has to
// be a plain record.
template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Fits images shaped like sampleImage, since the block calls refuse a count that differs from the
// stored one and the counts are therefore fixed here. It uses EXPECT because ASSERT cannot stand
// in a function that returns a value.
Image readImage(const std::string& path) {
    Image image;
    const int32_t h = CardKitFileOpen(path.c_str(), kCardKitRead);
    EXPECT_NE(h, 0);
    int32_t n = -1;
    EXPECT_EQ(CardKitGrafHdrRead(h, &image.graph, &image.esc, &n), kCardKitOk);
    image.dles.resize(static_cast<size_t>(n));
    if (n > 0) {
        EXPECT_EQ(CardKitDLEHdrRead(h, image.dles.data()), kCardKitOk);
    }
    EXPECT_EQ(CardKitFoldHdrRead(h, &image.folder), kCardKitOk);
    for (int i = 0; i < image.folder.File_counts; ++i) {
        File file;
        int32_t flag = -1;
        EXPECT_EQ(CardKitFileHdrRead(h, &file.header, &flag), kCardKitOk);
        EXPECT_EQ(flag, isLong(file) ? 1 : 0);
        // Items per block as the writer stored them (the sample keeps them apart per file).
        const int32_t count = isLong(file) ? 2 : 3;
        for (int b = 0; b < file.header.Block_counts; ++b) {
            FilingBlockName name{};
            Block block;
            if (isLong(file)) {
                block.items.resize(static_cast<size_t>(count));
                EXPECT_EQ(CardKitlBlockDataRead(h, &name, block.items.data(), count), kCardKitOk);
            } else {
                std::vector<int16_t> words(static_cast<size_t>(count));
                EXPECT_EQ(CardKitiBlockDataRead(h, &name, words.data(), count), kCardKitOk);
                block.items.assign(words.begin(), words.end());
            }
            block.name = name.text;
            file.blocks.push_back(block);
        }
        image.files.push_back(file);
    }
    EXPECT_EQ(CardKitFileClose(h), kCardKitOk);
    return image;
}

std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates, so a shorter cut or the next case leaves nothing of the previous file behind.
void putBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Joins names to the fixture's home folder, which the test of unfinished images expects to start
// out empty.
class CardKitImageTest : public testing_support::SystemHomeTest {
protected:
    std::string path(const char* name) const { return (home() / name).string(); }
};

TEST_F(CardKitImageTest, ImagesWrittenAndReadBackAreEqualInEveryField) {
    // 0 sends the reader straight to the folder header, while 1 and 3 go through the DLE headers.
    // The later rounds write over the first round's image.bin, so replacing an existing file is
    // covered as well.
    for (int dleCount : {0, 1, 3}) {
        SCOPED_TRACE(dleCount);
        const Image written = sampleImage(dleCount);
        writeImage(path("image.bin"), written);
        const Image read = readImage(path("image.bin"));
        EXPECT_TRUE(sameBytes(read.graph, written.graph));
        EXPECT_TRUE(sameBytes(read.esc, written.esc));
        ASSERT_EQ(read.dles.size(), written.dles.size());
        for (size_t i = 0; i < read.dles.size(); ++i) EXPECT_TRUE(sameBytes(read.dles[i], written.dles[i]));
        EXPECT_TRUE(sameBytes(read.folder, written.folder));
        ASSERT_EQ(read.files.size(), 2u);
        for (size_t f = 0; f < 2; ++f) {
            EXPECT_TRUE(sameBytes(read.files[f].header, written.files[f].header));
            ASSERT_EQ(read.files[f].blocks.size(), written.files[f].blocks.size());
            for (size_t b = 0; b < read.files[f].blocks.size(); ++b) {
                EXPECT_EQ(read.files[f].blocks[b].name, written.files[f].blocks[b].name);
                EXPECT_EQ(read.files[f].blocks[b].items, written.files[f].blocks[b].items);
            }
        }
    }
}

// One DLE header, one 16-bit file of one block of two items, typed byte by byte.
const std::vector<uint8_t> kGolden = {
    'C', 'V', 'F', 'I', 'L', 'I', 'N', 'G', 1, 0, 0, 0,  // signature, version 1, reserved
    // GRAFHDR: code 0x12, size 0x38, hole, Data_size 0x00000100, File_attr 2, File_number 3,
    // KX_Type 0x10, hole, File_data 0x11223344, dummy 5, Comment "AB", hole
    0x12, 0x38, 0, 0, 0x00, 0x01, 0, 0, 2, 0, 3, 0, 0x10, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 5, 0,
    'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0,
    // ESCHDR 1, 2, 3, 4, -1
    1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
    1, 0, 0, 0,  // DLE count
    // DLEHDR: type 1, file 7, device code 0x20, start 100, comment "C"
    1, 0, 7, 0, 0x20, 0, 100, 0, 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // FOLDHDR: number 1, hole, size 0x200, counts 1, dummy 0
    1, 0, 0, 0, 0x00, 0x02, 0, 0, 1, 0, 0, 0,
    // FILEHDR: number 7, size 20, blocks 1, devices 2, mode 8, device code 0x20, start 100
    7, 0, 20, 0, 1, 0, 2, 0, 8, 0, 0x20, 0, 100, 0,
    // block: name "N" (33 bytes), 2 items: -2, 300
    'N', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 2, 0, 0xFE, 0xFF, 0x2C, 0x01};

// Ties the layout to fixed bytes: a mistake made alike by writer and reader would pass the round
// trip but not this test. The records read are then written again and must give the same 197
// bytes.
TEST_F(CardKitImageTest, AHandTypedImageReadsFieldByFieldAndIsWhatTheWriterMakes) {
    putBytes(path("golden.bin"), kGolden);
    const int32_t h = CardKitFileOpen(path("golden.bin").c_str(), kCardKitRead);
    ASSERT_NE(h, 0);
    GRAFHDR g{};
    ESCHDR e{};
    int32_t n = 0;
    ASSERT_EQ(CardKitGrafHdrRead(h, &g, &e, &n), kCardKitOk);
    EXPECT_EQ(std::tuple(g.Hdr_code, g.Hdr_size, g.Data_size, g.File_attr, g.File_number, g.KX_Type,
                         g.File_data, g.dummy),
              std::tuple(0x12, 0x38, 0x100, 2, 3, 0x10, 0x11223344, 5));
    // For length 32 CardKitByteToStr may write 32 bytes and a terminator, so this buffer needs at
    // least 33.
    char text[50];
    CardKitByteToStr(g.Comment, text, 32);
    EXPECT_STREQ(text, "AB");
    EXPECT_EQ(std::tuple(e.Char_adr, e.Graf_adr, e.Tag_adr, e.Spc_adr, e.End_adr),
              std::tuple(1, 2, 3, 4, -1));
    ASSERT_EQ(n, 1);
    DLEHDR d{};
    ASSERT_EQ(CardKitDLEHdrRead(h, &d), kCardKitOk);
    EXPECT_EQ(std::tuple(d.DLE_Type, d.File_number, d.Device_code, d.Start_adr), std::tuple(1, 7, 0x20, 100));
    FOLDHDR f{};
    ASSERT_EQ(CardKitFoldHdrRead(h, &f), kCardKitOk);
    EXPECT_EQ(std::tuple(f.Fold_number, f.Fold_size, f.File_counts, f.dummy), std::tuple(1, 0x200, 1, 0));
    FILEHDR file{};
    int32_t flag = -1;
    ASSERT_EQ(CardKitFileHdrRead(h, &file, &flag), kCardKitOk);
    EXPECT_EQ(std::tuple(file.File_number, file.File_size, file.Block_counts, file.Device_counts,
                         file.mode, file.Device_code, file.Start_adr, flag),
              std::tuple(7, 20, 1, 2, 8, 0x20, 100, 0));
    FilingBlockName name{};
    int16_t items[2] = {};
    ASSERT_EQ(CardKitiBlockDataRead(h, &name, items, 2), kCardKitOk);
    EXPECT_STREQ(name.text, "N");
    EXPECT_EQ(items[0], -2);
    EXPECT_EQ(items[1], 300);
    // The refused call leaves the file header variable as it was, and the writing half below
    // relies on that: it passes the same header again.
    EXPECT_EQ(CardKitFileHdrRead(h, &file, &flag), kCardKitNoData) << "no file is left";
    CardKitFileClose(h);

    // The writer makes the same bytes from the same records.
    const int32_t w = CardKitFileOpen(path("again.bin").c_str(), kCardKitWrite);
    ASSERT_EQ(CardKitGrafHdrWrite(w, &g, &e, &d, &f, 1), kCardKitOk);
    ASSERT_EQ(CardKitFileHdrWrite(w, &file), kCardKitOk);
    ASSERT_EQ(CardKitiBlockDataWrite(w, &name, items, 2), kCardKitOk);
    ASSERT_EQ(CardKitEndHdrWrite(w), kCardKitOk);
    // Covers what the field checks above do not: reserved bytes, padding and the zero tails of
    // names and comments.
    EXPECT_EQ(fileBytes(path("again.bin")), kGolden);
}

// The code the first failing step of a whole read gives, or 0 when every step passed; a handle of
// 0 gives -1.
int32_t readAll(const std::string& path, int32_t wordCount = 2) {
    const int32_t h = CardKitFileOpen(path.c_str(), kCardKitRead);
    if (h == 0) return -1;
    GRAFHDR g{};
    ESCHDR e{};
    int32_t n = 0;
    int32_t code = CardKitGrafHdrRead(h, &g, &e, &n);
    // If the header read failed, n is still 0, so the vector is empty and the tests of code skip
    // the steps below.
    std::vector<DLEHDR> dles(static_cast<size_t>(n));
    if (code == 0 && n > 0) code = CardKitDLEHdrRead(h, dles.data());
    FOLDHDR f{};
    if (code == 0) code = CardKitFoldHdrRead(h, &f);
    // Both loop conditions include code, so the first failure stops the reading and is what gets
    // returned, while the handle is still closed.
    for (int i = 0; code == 0 && i < f.File_counts; ++i) {
        FILEHDR file{};
        int32_t flag = 0;
        code = CardKitFileHdrRead(h, &file, &flag);
        for (int b = 0; code == 0 && b < file.Block_counts; ++b) {
            FilingBlockName name{};
            std::vector<int16_t> items(static_cast<size_t>(wordCount));
            // Asks for 16-bit items whatever the header says; that is how a 32-bit file leads to
            // kCardKitNoData.
            code = CardKitiBlockDataRead(h, &name, items.data(), wordCount);
        }
    }
    CardKitFileClose(h);
    return code;
}

TEST_F(CardKitImageTest, TruncatedForeignAndMismatchedImagesGiveCodes) {
    putBytes(path("golden.bin"), kGolden);
    ASSERT_EQ(readAll(path("golden.bin")), kCardKitOk);
    // Every cut inside the records gives the read error (a cut inside the signature: no image).
    for (size_t size = 0; size < kGolden.size(); ++size) {
        // Up to 11 bytes the opening fails and readAll gives -1. From 12 on some read runs short:
        // at 92 bytes one DLE header is promised and none is there, at 196 the items need 4 bytes
        // and 3 are left.
        putBytes(path("cut.bin"), std::vector<uint8_t>(kGolden.begin(), kGolden.begin() + long(size)));
        EXPECT_EQ(readAll(path("cut.bin")), size < 12 ? -1 : kCardKitFileReadError) << size;
    }
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        int32_t code;
    };
    // Offsets in kGolden: the DLE count is at 12 + 56 + 20 = 88, the DLE header at 92 with 40
    // bytes, the folder header at 132 with File_counts 8 bytes in, and the file header at 144 with
    // Block_counts 4 bytes in.
    const size_t dleCount = 88, fileCounts = 92 + 40 + 8, blockCounts = 92 + 40 + 12 + 4;
    // The large counts exceed what the bytes left can hold: after the DLE count 105 bytes remain,
    // room for 2 headers against 4096 promised; after the file header 39 remain, room for 1 block
    // against 16384. A stored item count of 32767 would need 65534 bytes where 4 are left. Setting
    // 4 in the mode makes the items 32 bits wide.
    const Case cases[] = {
        {"foreign signature", 0, {'X'}, -1},
        {"another version", 8, {2}, -1},
        {"negative DLE count", dleCount, {0xFF, 0xFF, 0xFF, 0xFF}, kCardKitFileReadError},
        {"DLE count beyond the file", dleCount, {0x00, 0x10, 0, 0}, kCardKitFileReadError},
        {"negative file count", fileCounts, {0xFF, 0xFF}, kCardKitFileReadError},
        {"file count beyond the file", fileCounts, {0x00, 0x40}, kCardKitFileReadError},
        {"negative block count", blockCounts, {0xFF, 0xFF}, kCardKitFileReadError},
        {"block count beyond the file", blockCounts, {0x00, 0x40}, kCardKitFileReadError},
        {"a 32-bit file read with 16 bits", 92 + 40 + 12 + 8, {8 | 4}, kCardKitNoData},
        {"stored item count beyond the file", kGolden.size() - 6, {0xFF, 0x7F}, kCardKitFileReadError},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = kGolden;
        // Overwrites bytes in place and keeps the length, so the patched field is the one thing
        // changed in each image.
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + long(c.offset));
        putBytes(path("bad.bin"), bytes);
        EXPECT_EQ(readAll(path("bad.bin")), c.code) << c.what;
    }
    // A read count other than the stored one is refused.
    EXPECT_EQ(readAll(path("golden.bin"), 3), kCardKitNoData);
    EXPECT_EQ(readAll(path("golden.bin"), 1), kCardKitNoData);
    EXPECT_EQ(readAll(path("missing.bin")), -1);
}

TEST_F(CardKitImageTest, CallsOutOfOrderOrOnUnknownHandlesAreRefused) {
    putBytes(path("golden.bin"), kGolden);
    const int32_t h = CardKitFileOpen(path("golden.bin").c_str(), kCardKitRead);
    FOLDHDR f{};
    FILEHDR file{};
    int32_t flag = 0;
    // A call refused for its stage moves neither position nor stage, so the proper first call
    // still works afterwards.
    EXPECT_EQ(CardKitFileHdrRead(h, &file, &flag), kCardKitNoData) << "before the headers";
    GRAFHDR g{};
    ESCHDR e{};
    int32_t n = 0;
    ASSERT_EQ(CardKitGrafHdrRead(h, &g, &e, &n), kCardKitOk);
    EXPECT_EQ(CardKitGrafHdrRead(h, &g, &e, &n), kCardKitNoData) << "twice";
    // The folder header may follow at once: the DLE headers are passed over.
    ASSERT_EQ(CardKitFoldHdrRead(h, &f), kCardKitOk);
    EXPECT_EQ(f.File_counts, 1);
    FilingBlockName name{};
    int16_t items[2];
    EXPECT_EQ(CardKitiBlockDataRead(h, &name, items, 2), kCardKitNoData) << "before a file header";
    // The arguments are otherwise valid, so the refusal comes from the handle's direction.
    EXPECT_EQ(CardKitGrafHdrWrite(h, &g, &e, nullptr, &f, 0), kCardKitUnknownError) << "a reader";
    CardKitFileClose(h);
    EXPECT_EQ(CardKitFoldHdrRead(h, &f), kCardKitUnknownError) << "a closed handle";
    EXPECT_EQ(CardKitFoldHdrRead(0, &f), kCardKitUnknownError);
    EXPECT_EQ(CardKitFileOpen(path("golden.bin").c_str(), 3), 0) << "no such mode";
}

TEST_F(CardKitImageTest, AnUnfinishedImageIsNeverWritten) {
    Image image = sampleImage(1);
    const int32_t h = CardKitFileOpen(path("short.bin").c_str(), kCardKitWrite);
    ASSERT_EQ(CardKitGrafHdrWrite(h, &image.graph, &image.esc, image.dles.data(), &image.folder, 1),
              kCardKitOk);
    ASSERT_EQ(CardKitFileHdrWrite(h, &image.files[0].header), kCardKitOk);
    const FilingBlockName name = blockName("x");
    const int32_t wide[3] = {1, 2, 3};
    // The width is checked before anything is appended, so both promised blocks remain due.
    EXPECT_EQ(CardKitlBlockDataWrite(h, &name, wide, 3), kCardKitUnknownError) << "16-bit file";
    EXPECT_EQ(CardKitFileHdrWrite(h, &image.files[1].header), kCardKitUnknownError)
        << "blocks of the first file still missing";
    // Two blocks and one file are still due. The call gives up the handle as well, so no close
    // follows.
    EXPECT_EQ(CardKitEndHdrWrite(h), kCardKitUnknownError);
    EXPECT_FALSE(fs::exists(path("short.bin")));
    // A writer closed without finishing leaves nothing either.
    const int32_t dropped = CardKitFileOpen(path("dropped.bin").c_str(), kCardKitWrite);
    EXPECT_EQ(CardKitFileClose(dropped), kCardKitOk);
    EXPECT_FALSE(fs::exists(path("dropped.bin")));
    // An empty folder also shows that no temporary file was left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(home()), fs::directory_iterator()), 0);
}

TEST(CardKitCommentTest, CommentsAreUtf8OfAtMost32BytesWithoutASplitCharacter) {
    struct Case {
        const char* text;
        int32_t length;
        const char* stored;
    };
    // Lengths are in bytes: 31 digits and レ need 34, so the cut at 32 moves back to 31. In レシピレシピ
    // a cut at 8 falls inside the third character, so 6 bytes are kept.
    const Case cases[] = {
        {"plain", 32, "plain"},
        {"0123456789012345678901234567890123", 32, "01234567890123456789012345678901"},
        {"レシピ", 32, "レシピ"},                       // 9 bytes
        {"0123456789012345678901234567890レ", 32, "0123456789012345678901234567890"},
        {"レシピレシピ", 8, "レシ"},                     // 8 bytes hold two whole characters
        {"", 32, ""},
        {"abc", 40, "abc"},                             // at most the field
    };
    for (const Case& c : cases) {
        uint8_t field[32];
        // Filled with 0xEE first, so the loop over the tail proves that the unused bytes were
        // cleared and were not zero by chance.
        std::memset(field, 0xEE, sizeof field);
        ASSERT_EQ(CardKitStrToByte(c.text, field, c.length), kCardKitOk);
        const size_t n = std::strlen(c.stored);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(field), n), c.stored) << c.text;
        for (size_t i = n; i < 32; ++i) EXPECT_EQ(field[i], 0) << c.text << " byte " << i;
        char text[50];
        ASSERT_EQ(CardKitByteToStr(field, text, 32), kCardKitOk);
        EXPECT_STREQ(text, c.stored);
    }
    // A field filled to the end by another writer, its last character cut: the half goes.
    uint8_t full[32];
    std::memcpy(full, "0123456789012345678901234567890", 31);
    // Leaves the field without a zero byte, so the length stops at 32; the character needs 3 bytes
    // and has 1, so the text ends at 31.
    full[31] = 0xE3;  // the lead byte of a three-byte character
    char text[50];
    ASSERT_EQ(CardKitByteToStr(full, text, 32), kCardKitOk);
    EXPECT_STREQ(text, "0123456789012345678901234567890");
}

}  // namespace
