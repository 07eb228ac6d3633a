// Chains of size-prefixed records and text fields cleared after their text.
#include "tolapi/sized_records.h"
#include "tolapi/server_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using platform::BYTE;

// Checks the helpers that walk and compare raw byte records: stepping along a chain by its size
// prefix, clearing a text field behind its terminator, finding a resource in a sheet image, and
// matching item keys. The inputs are byte buffers built by hand, so offsets and limits can be
// followed in the numbers. Pointer results are compared with exact addresses inside those buffers.
TEST(SizedRecordsTest, NextRecordFollowsTheSizeWordEvenUnaligned) {
    BYTE buffer[16] = {};
    buffer[1] = 6;  // a record of 6 bytes at the odd offset 1
    EXPECT_EQ(tolapi::NextSizedRecord(buffer + 1), buffer + 7);
    // The low byte comes first, so 0x34, 0x12 means 0x1234. A helper that read one byte would stop
    // at 0x34.
    std::vector<BYTE> big(0x1240, 0);
    big[0] = 0x34;
    big[1] = 0x12;
    EXPECT_EQ(tolapi::NextSizedRecord(big.data()), big.data() + 0x1234);
}

TEST(SizedRecordsTest, ZeroFillClearsOnlyAfterTheFirstZero) {
    BYTE field[8] = {'a', 'b', 0, 'x', 'y', 'z', 'w', 'q'};
    // The limit of 6 covers indexes 0 to 5. The zero at index 2 ends the text, so 3 to 5 are
    // cleared while 'w' and 'q' at 6 and 7 stay.
    tolapi::ZeroFillAfterText(field, 6);
    const BYTE expected[8] = {'a', 'b', 0, 0, 0, 0, 'w', 'q'};
    EXPECT_EQ(std::memcmp(field, expected, 8), 0);

    // With no zero inside the limit there is nothing to clear, and a limit of 0 touches nothing
    // either.
    BYTE full[4] = {'a', 'b', 'c', 'd'};
    tolapi::ZeroFillAfterText(full, 4);
    EXPECT_EQ(std::memcmp(full, "abcd", 4), 0);
    tolapi::ZeroFillAfterText(full, 0);
    EXPECT_EQ(std::memcmp(full, "abcd", 4), 0);
}

// A provider-sheet image: 44 bytes of header, then records of the given sizes.
std::vector<BYTE> sheetImage(const std::vector<int>& sizes) {
    std::vector<BYTE> image(tolapi::kProvidResourceStart, 0);
    for (int size : sizes) {
        size_t at = image.size();
        image.resize(at + static_cast<size_t>(size), 0);
        // The size goes in low byte first and counts these two bytes, so a size passed here must
        // be at least 2.
        image[at] = static_cast<BYTE>(size);
        image[at + 1] = static_cast<BYTE>(size >> 8);
    }
    return image;
}

TEST(ProvidResourceTest, StepsOverTheSheetRecordThenNResources) {
    // The first record is the sheet's own; resources follow it.
    std::vector<BYTE> image = sheetImage({10, 6, 8, 4});
    // The header ends at 44 and the sheet's own record takes 10 bytes, so resource 0 is at 54.
    // Adding 6 and then 8 gives 60 and 68.
    EXPECT_EQ(tolapi::b_GetProvidResource(image.data(), image.size(), 0), image.data() + 54);
    EXPECT_EQ(tolapi::b_GetProvidResource(image.data(), image.size(), 1), image.data() + 60);
    EXPECT_EQ(tolapi::b_GetProvidResource(image.data(), image.size(), 2), image.data() + 68);
}

TEST(ProvidResourceTest, RefusesRecordsOutsideTheImage) {
    std::vector<BYTE> image = sheetImage({10, 6});
    // The image is 44 + 10 + 6 = 60 bytes long. Resource 1 would start at 60, exactly the end, and
    // is refused.
    EXPECT_EQ(tolapi::b_GetProvidResource(image.data(), image.size(), 1), nullptr);
    EXPECT_EQ(tolapi::b_GetProvidResource(image.data(), image.size(), 100), nullptr);
    std::vector<BYTE> lying = sheetImage({10, 6});
    // Resource 0 starts at 54. With a size of 0xFFFF, the step to resource 1 leaves the 60-byte
    // image.
    lying[54] = 0xFF;  // the resource claims far more bytes than there are
    lying[55] = 0xFF;
    EXPECT_EQ(tolapi::b_GetProvidResource(lying.data(), lying.size(), 1), nullptr);
    // An image length of 20 does not even cover the 44-byte header.
    EXPECT_EQ(tolapi::b_GetProvidResource(image.data(), 20, 0), nullptr);
    EXPECT_EQ(tolapi::b_GetProvidResource(image.data(), image.size(), -1), nullptr);
}

struct Item {
    uint32_t key1;
    uint32_t key2;
    uint16_t key3;
};

// The keys are copied one by one to offsets 8, 12 and 16, because the record layout differs from
// the struct. Other bytes hold the filler 0xAB.
std::vector<BYTE> itemBytes(const Item& item) {
    std::vector<BYTE> bytes(tolapi::kItemKeyBytes, 0xAB);
    std::memcpy(bytes.data() + 8, &item.key1, 4);
    std::memcpy(bytes.data() + 12, &item.key2, 4);
    std::memcpy(bytes.data() + 16, &item.key3, 2);
    return bytes;
}

// An all-ones key1 or key3 matches any value. For key2 only the low 31 bits act as the wildcard
// and the top bit must still agree: 0xFFFFFFFF matches 0x80000005 but not 5.
TEST(ItemCmpTest, MatchesEqualKeysAndWildcards) {
    struct Case { Item a, b; bool match; };
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, true},
        {{1, 2, 3}, {9, 2, 3}, false},
        {{0xFFFFFFFF, 2, 3}, {9, 2, 3}, true},
        {{1, 2, 3}, {1, 5, 3}, false},
        {{1, 0x7FFFFFFF, 3}, {1, 5, 3}, true},            // low 31 bits all ones, same top bit
        {{1, 0xFFFFFFFF, 3}, {1, 0x80000005, 3}, true},
        {{1, 0xFFFFFFFF, 3}, {1, 5, 3}, false},           // top bits differ
        {{1, 2, 3}, {1, 2, 4}, false},
        {{1, 2, 0xFFFF}, {1, 2, 4}, true},
        {{1, 2, 3}, {1, 2, 0xFFFF}, true},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> a = itemBytes(c.a), b = itemBytes(c.b);
        EXPECT_EQ(tolapi::lb_ItemCmp(a.data(), b.data()), c.match) << c.a.key1 << "/" << c.a.key2 << "/" << c.a.key3;
        // The swapped call checks that a wildcard works from either side.
        EXPECT_EQ(tolapi::lb_ItemCmp(b.data(), a.data()), c.match);
    }
}

}  // namespace
