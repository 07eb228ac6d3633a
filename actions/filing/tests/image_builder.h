// Filing images for the tests, written through CardKit's own writer: files of 16-bit or 32-bit
// items with blocks of any count, DLE headers with comments.
#pragma once

#include "cardkit/cardkit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace actions::filing::testing {

// Describes a filing image as nested plain records and writes it to disk in the order the format
// needs: graph header, each file's header followed by its blocks, then the end record. The helpers
// dle() and file() fill typical records, which a test may change before writeImage() runs.
struct TestBlock {
    std::string name;
    std::vector<int32_t> items;
};
// The block count in the header is not derived from the list; file() sets both, and a change to
// one needs the other.
struct TestFile {
    FILEHDR header{};
    std::vector<TestBlock> blocks;
};
struct TestImage {
    GRAFHDR graph{};
    ESCHDR esc{};
    std::vector<DLEHDR> dles;
    FOLDHDR folder{};
    std::vector<TestFile> files;
};

inline DLEHDR dle(int16_t fileNumber, const char* comment) {
    DLEHDR d{};
    d.File_number = fileNumber;
    d.Device_code = 0x20;
    CardKitStrToByte(comment, d.Comment, 32);
    return d;
}

// A file whose blocks each hold `items` items (values from `first`, counting up).
inline TestFile file(int16_t number, int16_t mode, int16_t deviceCode, int16_t devices, int blocks,
                     int32_t items, int32_t first = 0) {
    TestFile f;
    f.header = {number, 100, static_cast<int16_t>(blocks), devices, mode, deviceCode, 200};
    for (int b = 0; b < blocks; ++b) {
        TestBlock block{"name" + std::to_string(b), {}};
        // Counting restarts in each block: three items from 0 give 0, 1, 2 in every one.
        for (int32_t k = 0; k < items; ++k) block.items.push_back(first + k);
        f.blocks.push_back(block);
    }
    return f;
}

// Takes a copy, so setting the file count leaves the caller's image alone.
inline void writeImage(const std::string& path, TestImage image) {
    image.folder.File_counts = static_cast<int16_t>(image.files.size());
    const int32_t h = CardKitFileOpen(path.c_str(), kCardKitWrite);
    ASSERT_NE(h, 0);
    ASSERT_EQ(CardKitGrafHdrWrite(h, &image.graph, &image.esc, image.dles.data(), &image.folder,
                                  static_cast<int32_t>(image.dles.size())),
              0);
    for (const TestFile& f : image.files) {
        ASSERT_EQ(CardKitFileHdrWrite(h, &f.header), 0);
        for (const TestBlock& b : f.blocks) {
            FilingBlockName name{};
            // One byte less than the field, so a long name still ends in zero.
            std::strncpy(name.text, b.name.c_str(), sizeof name.text - 1);
            const auto count = static_cast<int32_t>(b.items.size());
            // The mode bit picks the 32-bit writer; otherwise items are cut to 16 bits, and 40000
            // would become -25536.
            if ((f.header.mode & kModeLongItems) != 0) {
                ASSERT_EQ(CardKitlBlockDataWrite(h, &name, b.items.data(), count), 0);
            } else {
                std::vector<int16_t> words(b.items.begin(), b.items.end());
                ASSERT_EQ(CardKitiBlockDataWrite(h, &name, words.data(), count), 0);
            }
        }
    }
    ASSERT_EQ(CardKitEndHdrWrite(h), 0);
}

}  // namespace actions::filing::testing
