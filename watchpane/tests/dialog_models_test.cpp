// The Polling Time and Input Data models: ranges, the stored places, conversion errors, and
// what Cancel and close do while a write runs.
#include "watchpane/input_data_dlg.h"
#include "watchpane/polling_time_dlg.h"
#include "watchpane/watch_pane_texts.h"

#include "tolapi/error_texts.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

using namespace watchpane;

namespace {

// Drives the two dialog models through their methods: text goes in, a button method is called, and
// the returned end and the stored values are checked. Message boxes go to a MessageBoxRecorder, so
// refusals can be counted and read. The Input Data tests pass in a writer that counts its calls
// and then runs m_duringWrite, which lets a test press buttons while a write is still on the
// stack. The last test walks the string table.
TEST(PollingTimeDlgTest, RefusesPlacesOutOfRangeAndStoresDecimalPlacesPlusOne) {
    platform::MessageBoxRecorder boxes;
    // The third argument is decimal places plus one: 6 goes in and the edit field shows 5.
    CPollingTimeDlg dialog(1000, 7, 6);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.controls().pollingTime, "1000");
    EXPECT_EQ(dialog.controls().integerPlaces, "7");
    EXPECT_EQ(dialog.controls().decimalPlaces, "5");

    struct Case {
        const char* polling;
        const char* integer;
        const char* decimal;
        bool accepted;
    };
    // Places fail on both sides of 1 to 15. 4294967296 is one more than 32 unsigned bits hold, and
    // "7x" shows that a valid start is not enough: the whole text must be a number.
    const Case refused[] = {
        {"500", "16", "5", false}, {"500", "0", "5", false},  {"500", "7", "16", false},
        {"500", "7", "0", false},  {"-1", "7", "5", false},   {"abc", "7", "5", false},
        {"4294967296", "7", "5", false}, {"500", "7x", "5", false},
    };
    for (const Case& c : refused) {
        dialog.controls() = {c.polling, c.integer, c.decimal};
        EXPECT_FALSE(dialog.OnOK()) << c.polling << " " << c.integer << " " << c.decimal;
    }
    EXPECT_EQ(boxes.shown().size(), std::size(refused)) << "each refusal is shown";
    EXPECT_EQ(dialog.PollingTime(), 1000u) << "a refusal changes nothing";
    EXPECT_EQ(dialog.IntegerPlaces(), 7);

    // The upper edges are accepted together: the largest 32-bit value and 15 integer places.
    // Decimal places 5 are stored as 6.
    dialog.controls() = {"4294967295", "15", "5"};
    EXPECT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.PollingTime(), 4294967295u);
    EXPECT_EQ(dialog.IntegerPlaces(), 15);
    EXPECT_EQ(dialog.DecimalPlacesPlusOne(), 6);
    // A second dialog fed with the stored values must show 5 again; otherwise the places would
    // grow by one each time the dialog is used.
    CPollingTimeDlg again(dialog.PollingTime(), dialog.IntegerPlaces(),
                          dialog.DecimalPlacesPlusOne());
    again.OnInitDialog();
    EXPECT_EQ(again.controls().decimalPlaces, "5");
}

class InputDataDlgTest : public ::testing::Test {
protected:
    int m_writes = 0;
    std::function<int()> m_duringWrite = [] { return 0; };
    // The lambda reads m_duringWrite at each call, so a test may replace the action after the
    // dialog has been built. The action's result becomes the write's result: 0 is success, other
    // values are error codes.
    DeviceWriter writer() {
        return [this](const char*, const char*, const void*, platform::WORD, platform::WORD) {
            ++m_writes;
            return m_duringWrite();
        };
    }
};

TEST_F(InputDataDlgTest, InvalidTextShowsInvalidDataAndStaysOpen) {
    platform::MessageBoxRecorder boxes;
    CInputDataDlg dialog("LINE1", 3, writer());
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.OnOK("70000"), CInputDataDlg::End::Open);
    EXPECT_EQ(dialog.OnOK("abc"), CInputDataDlg::End::Open);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "Invalid Data");
    EXPECT_EQ(m_writes, 0);
    // Empty text is not an error: the dialog ends with Ok, but the converted count is 0 and the
    // writer is not called.
    EXPECT_EQ(dialog.OnOK(""), CInputDataDlg::End::Ok) << "no value: nothing written";
    EXPECT_EQ(m_writes, 0);
    EXPECT_EQ(dialog.ConvertedCount(), 0);
}

TEST_F(InputDataDlgTest, CancelAndCloseDuringAWriteOnlyRecordTheRequest) {
    CInputDataDlg dialog("LINE1", 1, writer());
    dialog.OnInitDialog();
    struct Case {
        bool close;
        int result;
        int state;
        CInputDataDlg::End end;
    };
    const Case cases[] = {
        {false, 0, kWriteCancelAsked, CInputDataDlg::End::Cancel},
        {true, 0, kWriteCloseAsked, CInputDataDlg::End::Cancel},
        {false, 9506, kWriteCancelAsked, CInputDataDlg::End::Cancel},
    };
    platform::MessageBoxRecorder boxes;
    for (const Case& c : cases) {
        // A case leaves its asked state set, as the check after OnOne shows, so each one begins
        // with a new OnInitDialog.
        dialog.OnInitDialog();
        // This runs inside OnOne. Cancel and close return Open here because the write has not come
        // back; OnOne itself then returns the Cancel end, even when the write failed.
        m_duringWrite = [&] {
            EXPECT_EQ(dialog.WriteStateValue(), kWriteBusy);
            EXPECT_EQ(c.close ? dialog.OnCloseBox() : dialog.OnCancel(), CInputDataDlg::End::Open);
            EXPECT_EQ(dialog.OnOK("1"), CInputDataDlg::End::Open) << "no second write";
            return c.result;
        };
        EXPECT_EQ(dialog.OnOne(), c.end);
        EXPECT_EQ(dialog.WriteStateValue(), c.state);
    }
    EXPECT_EQ(m_writes, 3);
    EXPECT_EQ(boxes.shown().size(), 1u) << "the write error is still shown";

    dialog.OnInitDialog();
    m_duringWrite = [] { return 0; };
    EXPECT_EQ(dialog.OnZero(), CInputDataDlg::End::Ok);
    EXPECT_EQ(dialog.WriteStateValue(), kWriteIdle);
    // With no write running there is nothing to wait for, so both end the dialog at once.
    EXPECT_EQ(dialog.OnCancel(), CInputDataDlg::End::Cancel);
    EXPECT_EQ(dialog.OnCloseBox(), CInputDataDlg::End::Cancel);
}

TEST_F(InputDataDlgTest, AServerRefusalIsShownLikeAnyWriteError) {
    platform::MessageBoxRecorder boxes;
    CInputDataDlg dialog("LINE1", 3, writer());
    dialog.OnInitDialog();
    m_duringWrite = [] { return 9369; };
    EXPECT_EQ(dialog.OnOK("5"), CInputDataDlg::End::Open);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The writer's code passes through SystemErrorCode before the text is looked up. The dialog
    // stays open and idle, so the user can try again.
    EXPECT_EQ(boxes.shown()[0].text, tolapi::LoadErrorMessage(tolapi::SystemErrorCode(9369)));
    EXPECT_EQ(dialog.WriteStateValue(), kWriteIdle);
}

TEST(WatchPaneTextsTest, EveryTextHasBothLanguages) {
    for (const platform::StringEntry& e : watchpaneStrings()) {
        // EXPECT lets the loop go on, so one run reports the id of each row that lacks a text.
        EXPECT_NE(std::string(e.english), "") << e.id;
        EXPECT_NE(std::string(e.japanese), "") << e.id;
    }
    EXPECT_EQ(watchpaneText(IDS_READ_ERROR), "####");
    EXPECT_EQ(watchpaneText(IDS_POLLING_FORMAT), "Polling Time / %dms");
}

}  // namespace
