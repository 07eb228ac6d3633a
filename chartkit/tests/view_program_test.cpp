// The node of a view's start block.
#include "chartkit/view_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using chartkit::StartBlockNode;

// Builds 68-byte start blocks, a 32-bit length followed by 64 bytes of text, and checks which
// characters StartBlockNode returns.
std::vector<unsigned char> block(uint32_t length, const std::string& text) {
    std::vector<unsigned char> bytes(68, 0);
    std::memcpy(bytes.data(), &length, 4);
    std::memcpy(bytes.data() + 4, text.data(), std::min<size_t>(text.size(), 64));
    return bytes;
}

TEST(StartBlockTest, NodeIsTheTextBehindTheLengthWordWithinTheLength) {
    EXPECT_EQ(StartBlockNode(block(11, "PRESS1").data(), 68), "PRESS1");
    // The length includes its own four bytes: 7 - 4 leaves three characters.
    EXPECT_EQ(StartBlockNode(block(7, "PRESS1").data(), 68), "PRE");  // cut by the length
    EXPECT_EQ(StartBlockNode(block(4, "PRESS1").data(), 68), "");
    // A length of 500 is capped by the 64 text bytes the block holds.
    EXPECT_EQ(StartBlockNode(block(500, std::string(64, 'x')).data(), 68), std::string(64, 'x'));
    EXPECT_EQ(StartBlockNode(nullptr, 68), "");
    // Three bytes cannot hold the length word.
    EXPECT_EQ(StartBlockNode(block(11, "PRESS1").data(), 3), "");
}

}  // namespace
