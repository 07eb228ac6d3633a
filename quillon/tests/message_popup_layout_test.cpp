// The clipboard popup's text and its placement on the desktop.
#include "quillon/message_popup_layout.h"

#include "language_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kCopiedNotice =
    "\nThis string was copied to the clip board.\nPlease paste and use in your application.";

std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += (i > 1 ? "\n" : "") + std::string("L") + std::to_string(i);
    return text;
}

TEST(MessagePopupTextTest, CutsAfterTwelveLinesAndQuotesTheCopiedText) {
    quillon_test::LanguageGuard english("en");
    struct Case {
        int lines;
        std::string shown;
    };
    const Case cases[] = {
        {1, "L1"},
        {12, numberedLines(12)},
        {13, numberedLines(12) + "\n... etc."},
        {15, numberedLines(12) + "\n... etc."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quillon::messagePopupText(numberedLines(c.lines)), "\"" + c.shown + "\"" + kCopiedNotice)
            << c.lines;
    }
    // A text that ends in its twelfth break has no thirteenth line to drop.
    EXPECT_EQ(quillon::messagePopupText(numberedLines(12) + "\n"),
              "\"" + numberedLines(12) + "\n\"" + kCopiedNotice);
}

constexpr quillon::PopupRect kDesktop{0, 0, 1280, 1024};

TEST(MessagePopupPlacementTest, FirstPopupSitsAtTheLeftAboveTheBottomMargin) {
    auto placed = quillon::placeMessagePopup(0, 200, 3, 16, kDesktop);
    const int height = 16 * 3 + 20;
    EXPECT_EQ(placed.window, (quillon::PopupRect{0, 1024 - height - 50, 200, 1024 - 50 + 15}));
    EXPECT_EQ(placed.text, (quillon::PopupRect{10, 5, 200, 5 + height}));
}

TEST(MessagePopupPlacementTest, NextPopupStacksAboveTheStoredBottom) {
    const uint32_t stored = quillon::popupPositionValue({300, 700, 500, 800});
    EXPECT_EQ(stored, 300u | (800u << 16));
    auto placed = quillon::placeMessagePopup(stored, 30, 1, 16, kDesktop);
    const int height = 16 + 20;
    // A narrow text still gets the least width.
    EXPECT_EQ(placed.window, (quillon::PopupRect{300, 800 - height - 10, 350, 800 - 10 + 15}));
}

TEST(MessagePopupPlacementTest, PositionsOffTheDesktopStartAgain) {
    // x past the right edge goes back to 0; a bottom too low goes back above the margin.
    auto placed = quillon::placeMessagePopup(1275u | (1000u << 16), 100, 2, 10, kDesktop);
    EXPECT_EQ(placed.window.left, 0);
    EXPECT_EQ(placed.window.top, 1024 - 40 - 50);
}

TEST(MessagePopupPlacementTest, AtTheRightEdgeTheTextWrapsIntoMoreLines) {
    const uint32_t stored = 1180u | (600u << 16);
    auto placed = quillon::placeMessagePopup(stored, 250, 2, 10, kDesktop);
    // Width 100 fits; 250 / 100 + 1 = 3 more lines of 10 pixels, the top moves up by as much.
    const int height = 2 * 10 + 20 + 30;
    EXPECT_EQ(placed.window, (quillon::PopupRect{1180, 600 - 40 - 10 - 30, 1280, 600 - 40 - 10 - 30 + height + 15}));
}

}  // namespace
