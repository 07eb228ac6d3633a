// The record search dialog: the range check in two time zones, the kept ends, and the form typed
// into offscreen with screenshots in both languages.
#include "chartkit/dlg_search_record.h"

#include "platform/message_box_recorder.h"
#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace chartkit {
namespace {

// Sets TZ for the test and puts the previous zone back.
class TimeZone {
public:
    // Copies the old value into a string before setenv runs, because the pointer from getenv may
    // no longer hold it once the environment changes. An unset TZ leaves m_had false, which the
    // destructor needs in order to tell "unset" from "set to an empty string".
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) m_old = old, m_had = true;
        setenv("TZ", zone, 1);
        // The C library caches the zone, so it has to reread TZ after each change. The destructor
        // does the same after restoring.
        tzset();
    }
    ~TimeZone() {
        if (m_had) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            // A variable that was unset is removed again instead of being set to an empty text,
            // since the C library does not treat the two alike.
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

// The month counts from 1: the calls below pass 3 for March.
SPickedMoment Moment(int y, int mo, int d, int h, int mi, int s) {
    SPickedMoment m;
    m.year = y, m.month = mo, m.day = d, m.hour = h, m.minute = mi, m.second = s;
    return m;
}

struct ZoneCase {
    // A POSIX zone string that carries its own daylight-saving rule, so the result does not depend
    // on zone files installed on the machine.
    const char* zone;
    // 2024-03-10 12:00:00 local as seconds since the epoch.
    DWORD first;
};

class SearchRangeTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(SearchRangeTest, AcceptsBothBoundsAndRefusesASecondBefore) {
    TimeZone zone(GetParam().zone);
    platform::MessageBoxRecorder boxes;
    CDlgSearchRecord dialog;
    const DWORD first = GetParam().first;
    // 30 days later, 2024-04-09 at 12:00 local in both zones. The clocks change at 02:00 on March
    // 10, before the first record, so all 30 days have 86400 seconds.
    const DWORD last = first + 86400 * 30;
    dialog.SetRecordRange(first, last);
    // 12:00 local on the day of the first record; in New York this day begins daylight saving.
    EXPECT_TRUE(dialog.OnOK(Moment(2024, 3, 10, 12, 0, 0)));
    EXPECT_EQ(dialog.GetFoundTime(), first);
    EXPECT_FALSE(dialog.OnOK(Moment(2024, 3, 10, 11, 59, 59)));
    // A refused moment must leave the result of the last accepted one untouched.
    EXPECT_EQ(dialog.GetFoundTime(), first);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("outside of allowed range"), std::string::npos);
    EXPECT_TRUE(boxes.shown()[0].flags & platform::MB_TOPMOST);
    SPickedMoment lastMoment = Moment(2024, 4, 9, 12, 0, 0);
    EXPECT_TRUE(dialog.OnOK(lastMoment));
    EXPECT_EQ(dialog.GetFoundTime(), last);
    // One second past the last record: the upper bound itself is accepted, anything after it is
    // not.
    lastMoment.second = 1;
    EXPECT_FALSE(dialog.OnOK(lastMoment));
    EXPECT_EQ(dialog.GetFirstRecordText(), "2024/03/10 12:00:00");
}

// The values differ by 14400 seconds, four hours. With the winter offset of five hours, noon would
// become first + 3600 and 11:59:59 would wrongly fall inside the range.
INSTANTIATE_TEST_SUITE_P(Zones, SearchRangeTest,
                         ::testing::Values(ZoneCase{"UTC0", 1710072000u},
                                           // 12:00 EDT = 16:00 UTC.
                                           ZoneCase{"EST5EDT,M3.2.0,M11.1.0", 1710086400u}));

TEST(SearchRecordTest, AllBitsSetKeepsAnEndAndBoundsLimitTheMoment) {
    TimeZone zone("UTC0");
    platform::MessageBoxRecorder boxes;
    CDlgSearchRecord dialog;
    dialog.SetRecordRange(100, 0x7FFFFFFF);
    dialog.SetRecordRange(kRecordRangeKeep, kRecordRangeKeep);
    EXPECT_EQ(dialog.GetFirstRecordTime(), 100u);
    EXPECT_EQ(dialog.GetLastRecordTime(), 0x7FFFFFFFu);
    // Each end is kept independently: here the first stays 100 while the last becomes 5000.
    dialog.SetRecordRange(kRecordRangeKeep, 5000);
    EXPECT_EQ(dialog.GetFirstRecordTime(), 100u);
    EXPECT_EQ(dialog.GetLastRecordTime(), 5000u);
    // Past the upper bound of the pickers.
    dialog.SetRecordRange(0, 0x7FFFFFFF);
    // 03:14:07 UTC on this day is exactly 0x7FFFFFFF, the largest signed 32-bit time. One second
    // more is refused and the found time stays.
    EXPECT_TRUE(dialog.OnOK(Moment(2038, 1, 19, 3, 14, 7)));
    EXPECT_FALSE(dialog.OnOK(Moment(2038, 1, 19, 3, 14, 8)));
    EXPECT_EQ(dialog.GetFoundTime(), 0x7FFFFFFFu);
    // A negative record time shows an empty text.
    dialog.SetRecordRange(0xFFFFFFFE, kRecordRangeKeep);
    // 0xFFFFFFFE reads as -2 when signed. It is one below the all-bits-set value, so it is stored
    // as a time and not taken as "keep".
    EXPECT_EQ(dialog.GetFirstRecordText(), "");
}

TEST(SearchRecordFormTest, TypedMomentIsChosenOrRefusedAndScreenshots) {
    testing_support::offscreenApplication();
    TimeZone zone("UTC0");
    for (const char* language : {"en", "ja"}) {
        setenv("CORVANE_LANGUAGE", language, 1);
        platform::MessageBoxRecorder boxes;
        CDlgSearchRecord dialog;
        dialog.SetRecordRange(1710072000u, 1710072000u + 3600);
        int shots = 0;
        // Registered before DoModal, which blocks until the dialog closes; the lambda runs while
        // the dialog is open and acts as the user.
        testing_support::onNextModal([&](QWidget* window) {
            // The controls carry their numeric ids as object names; "1" and "2" further down are
            // the OK and Cancel buttons.
            auto* date = window->findChild<QDateEdit*>("3141");
            auto* time = window->findChild<QTimeEdit*>("3142");
            auto* first = window->findChild<QLabel*>("3209");
            auto* last = window->findChild<QLabel*>("3210");
            ASSERT_TRUE(date && time && first && last);
            EXPECT_EQ(date->date(), QDate(2024, 3, 10));
            EXPECT_EQ(time->time(), QTime(12, 0, 0));
            EXPECT_EQ(last->text(), "2024/03/10 13:00:00");
            // A range change while open refreshes the texts.
            dialog.SetRecordRange(kRecordRangeKeep, 1710072000u + 7200);
            EXPECT_EQ(last->text(), "2024/03/10 14:00:00");
            EXPECT_FALSE(testing_support::saveScreenshot(
                             *window, std::string("chartkit-search-record-") + language)
                             .empty());
            ++shots;
            time->setTime(QTime(11, 59, 59));
            // 11:59:59 is one second too early, so OK shows one message box and leaves the dialog
            // open for another try.
            window->findChild<QPushButton*>("1")->click();
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(boxes.shown().size(), 1u);
            // 13:30 is first + 5400. It lies outside the original range of 3600 seconds and inside
            // the widened 7200, so accepting it also proves that the check uses the new end.
            time->setTime(QTime(13, 30, 0));
            window->findChild<QPushButton*>("1")->click();
        });
        EXPECT_EQ(dialog.DoModal(), platform::IDOK);
        // Shows that the lambda got past its ASSERT, which would leave only the lambda and not the
        // test.
        EXPECT_EQ(shots, 1);
        EXPECT_EQ(dialog.GetFoundTime(), 1710072000u + 5400);
        // Cancel keeps the chosen time.
        testing_support::onNextModal(
            [](QWidget* window) { window->findChild<QPushButton*>("2")->click(); });
        EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
        EXPECT_EQ(dialog.GetFoundTime(), 1710072000u + 5400);
    }
    unsetenv("CORVANE_LANGUAGE");
}

}  // namespace
}  // namespace chartkit
