// The tree's fixed entries and the network-settings row of the root list.
#include "quillon/project_tree.h"

#include "language_guard.h"

#include <gtest/gtest.h>

namespace {

// Checks the tree entries built from a line name and its nodes, and the port row of the root list,
// against literal values. The expected texts, images and depths lie in parallel arrays read at one
// index, so a new entry needs a place in all three.
TEST(ProjectTreeTest, EntriesInOrderWithSelectedImagesOneHigher) {
    quillon_test::LanguageGuard english("en");
    const auto entries = quillon::ProjectTreeEntries("line", {{"NODE1", 4}, {"NODE2", 6}});
    ASSERT_EQ(entries.size(), 6u);
    const char* texts[] = {"line", "Network Entry Node", "NODE1", "NODE2", "Provider Information", "Action List"};
    const int images[] = {0, 2, 4, 6, 8, 14};
    const int depths[] = {0, 1, 2, 2, 1, 1};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].text, texts[i]) << i;
        EXPECT_EQ(entries[i].image, images[i]) << i;
        EXPECT_EQ(entries[i].selectedImage, images[i] + 1) << i;
        EXPECT_EQ(entries[i].depth, depths[i]) << i;
    }
    quillon_test::LanguageGuard japanese("ja");
    // With no nodes the provider entry moves up from index 4 to index 2.
    EXPECT_EQ(quillon::ProjectTreeEntries("p", {}).at(2).text, "提供情報");
}

TEST(ProjectTreeTest, UdpPortIsShownUnsigned) {
    struct Case {
        int16_t stored;
        const char* shown;
    };
    // A signed 16-bit field holds ports above 32767 as negative numbers: 40000 - 65536 = -25536.
    const Case cases[] = {{8000, "8000"}, {-25536, "40000"}, {-1, "65535"}, {0, "0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(quillon::RootListTexts(0, c.stored).at(1), c.shown) << c.stored;
    }
    EXPECT_FALSE(quillon::RootListTexts(1000000000, 8000).at(0).empty());
}

}  // namespace
