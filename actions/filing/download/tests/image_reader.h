// Filing images read back through CardKit's own reader, and compared field by field and block by
// block with the image they were made from.
#pragma once

#include "image_builder.h"

#include "cardkit/cardkit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace actions::filing::testing {

// Half of `words`, half-way counts to even: the item count of a file of 32-bit items that take
// two words each.
inline int32_t halfToEven(int32_t words) {
    const int32_t half = words / 2;
    return (words % 2 != 0 && half % 2 != 0) ? half + 1 : half;
}

// The image at `path`; `ok` false when any read fails.
inline TestImage readImage(const std::string& path, bool& ok) {
    TestImage image;
    ok = false;
    const int32_t h = CardKitFileOpen(path.c_str(), kCardKitRead);
    if (h == 0) return image;
    int32_t dleCount = 0;
    if (CardKitGrafHdrRead(h, &image.graph, &image.esc, &dleCount) != 0) return image;
    image.dles.resize(static_cast<size_t>(dleCount));
    if (dleCount > 0 && CardKitDLEHdrRead(h, image.dles.data()) != 0) return image;
    if (CardKitFoldHdrRead(h, &image.folder) != 0) return image;
    for (int f = 0; f < image.folder.File_counts; ++f) {
        TestFile file;
        int32_t longFlag = 0;
        if (CardKitFileHdrRead(h, &file.header, &longFlag) != 0) return image;
        const bool longItems = longFlag != 0;
        const int32_t n = longItems && (file.header.Device_code & kDeviceCodeItemPerWord) == 0
                              ? halfToEven(file.header.Device_counts)
                              : file.header.Device_counts;
        for (int b = 0; b < file.header.Block_counts; ++b) {
            FilingBlockName name{};
            TestBlock block;
            if (longItems) {
                std::vector<int32_t> items(static_cast<size_t>(n));
                if (CardKitlBlockDataRead(h, &name, items.data(), n) != 0) return image;
                block.items = items;
            } else {
                std::vector<int16_t> items(static_cast<size_t>(n));
                if (CardKitiBlockDataRead(h, &name, items.data(), n) != 0) return image;
                block.items.assign(items.begin(), items.end());
            }
            std::string text = name.text;
            while (!text.empty() && text.back() == ' ') text.pop_back();
            block.name = text;
            file.blocks.push_back(block);
        }
        image.files.push_back(file);
    }
    CardKitFileClose(h);
    ok = true;
    return image;
}

inline bool sameBytes(const void* a, const void* b, size_t n) {
    return std::memcmp(a, b, n) == 0;
}

// Every header field and every block of `actual` equals `expected` (`expected.folder.File_counts`
// taken from its files). Device codes and start addresses are compared too.
inline void expectSameImage(const TestImage& expected, const TestImage& actual) {
    EXPECT_TRUE(sameBytes(&expected.graph, &actual.graph, sizeof(GRAFHDR))) << "graph header";
    EXPECT_TRUE(sameBytes(&expected.esc, &actual.esc, sizeof(ESCHDR))) << "ESC header";
    ASSERT_EQ(expected.dles.size(), actual.dles.size());
    for (size_t i = 0; i < expected.dles.size(); ++i)
        EXPECT_TRUE(sameBytes(&expected.dles[i], &actual.dles[i], sizeof(DLEHDR))) << "DLE " << i;
    EXPECT_EQ(expected.folder.Fold_number, actual.folder.Fold_number);
    EXPECT_EQ(expected.folder.Fold_size, actual.folder.Fold_size);
    EXPECT_EQ(expected.folder.dummy, actual.folder.dummy);
    ASSERT_EQ(expected.files.size(), actual.files.size());
    for (size_t f = 0; f < expected.files.size(); ++f) {
        const TestFile& e = expected.files[f];
        const TestFile& a = actual.files[f];
        EXPECT_TRUE(sameBytes(&e.header, &a.header, sizeof(FILEHDR))) << "file header " << f;
        ASSERT_EQ(e.blocks.size(), a.blocks.size()) << "file " << f;
        for (size_t b = 0; b < e.blocks.size(); ++b) {
            EXPECT_EQ(e.blocks[b].name, a.blocks[b].name) << "file " << f << " block " << b;
            EXPECT_EQ(e.blocks[b].items, a.blocks[b].items) << "file " << f << " block " << b;
        }
    }
}

}  // namespace actions::filing::testing
