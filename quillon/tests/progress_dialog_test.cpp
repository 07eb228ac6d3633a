// The progress window's model: the count line, ranges as 16-bit numbers, and the Cancel flag.
#include "quillon/progress_dialog.h"

#include "quillon/device_backup_strings.h"

#include "language_guard.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using quillon::CProgressDlg;

TEST(ProgressDialogTest, CountLineShowsPositionTotalAndPercent) {
    struct Case {
        uint16_t total;
        int position;
        const char* line;
    };
    // Both numbers are right-aligned to five columns and the percentage to three: 255 * 100 / 300
    // gives 85. A total of 0 must give 0 % and not divide by zero.
    const Case cases[] = {
        {300, 255, "  255 /   300 :  85 %"},
        {300, 300, "  300 /   300 : 100 %"},
        {65535, 65535, "65535 / 65535 : 100 %"},
        {100, 65536 + 7, "    7 /   100 :   7 %"},  // the position is taken modulo 65536
        {0, 0, "    0 /     0 :   0 %"},
    };
    for (const Case& c : cases) {
        CProgressDlg progress(quillon::kBackupSavingMessage, c.total, 0);
        progress.SetPos(c.position);
        EXPECT_EQ(progress.countLine(), c.line);
    }
}

// The count line is what "%5d / %5d : %3d %%" prints, also beyond the usual ranges.
TEST(ProgressDialogTest, CountLineIsThePrintfTextOfAnyNumbers) {
    const int totals[] = {0, 1, 7, 99, 100, 255, 1000, 65535, 123456, -3};
    // progressCountLine does not wrap its numbers as SetPos does: 100000 keeps all six digits and
    // widens the field. Integer division truncates toward zero, so -1 of 7 is -100 / 7, or -14 %.
    const int positions[] = {0, 1, 9, 10, 99, 100, 255, 999, 1000, 9999, 10000, 65535, 99999, 100000, -1, -1234};
    for (int total : totals) {
        for (int position : positions) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%5d / %5d : %3d %%", position, total,
                          total == 0 ? 0 : position * 100 / total);
            EXPECT_EQ(quillon::progressCountLine(position, total), expected) << position << " of " << total;
        }
    }
}

TEST(ProgressDialogTest, RangeMessageAndCancel) {
    quillon_test::LanguageGuard english{"en"};
    CProgressDlg progress(quillon::kBackupPreparingRestore, 100, 0);
    EXPECT_EQ(progress.messageText(), "Now preparing for device restore.");
    progress.SetRange(0, 60);
    EXPECT_EQ(progress.total(), 60);
    progress.SetPos(30);
    EXPECT_EQ(progress.countLine(), "   30 /    60 :  50 %");
    // As a signed 16-bit number 40000 would become -25536, so the upper end has to be kept
    // unsigned or wider.
    progress.SetRange(0, 40000);  // above 32767 the bar still runs to the total
    EXPECT_EQ(progress.rangeHigh(), 40000);
    progress.SetMessage(quillon::kBackupRestoringMessage);
    EXPECT_EQ(progress.messageText(), "File data is now being restored to the device.");
    EXPECT_EQ(progress.IsCancelled(), 0);
    progress.Cancel();
    // A second Cancel neither toggles nor counts: the flag stays 1.
    progress.Cancel();
    EXPECT_EQ(progress.IsCancelled(), 1);
    // Cancelling only raises the flag. The window stays visible until Hide is called.
    EXPECT_TRUE(progress.visible());
    progress.Hide();
    EXPECT_FALSE(progress.visible());
}

}  // namespace
