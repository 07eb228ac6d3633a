// Time bars and surfaces against a catcher: a child process publishes the server's tables and
// answers the database requests (open, control, surface) of fake databases (five records in two
// files; ten records in four files that rolled over), posting the engine's notice when polling
// starts. TolEasy's time bar turns its operations into those requests and passes the notice on to
// the caller's window.
#include "database_catcher.h"
#include "plant_fixture.h"

#include "toleasy/toleasy.h"

#include "tollan/table_images.h"
#include "tollan/table_publisher.h"

#include "tolapi/ball_header.h"
#include "tolapi/connector.h"
#include "tolapi/master_image.h"

#include "platform/system_home.h"
#include "platform/window.h"
#include "testing/child_process.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include "platform_qt_widgets/widget_windows.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace toleasy_catcher;
using platform::DWORD;

class TimeBarTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_catcher = testing_support::ChildProcess::start("database_catcher");
        ASSERT_TRUE(m_catcher.waitForLine("READY", 20s)) << m_catcher.output();
        m_window = platform::CreateWindow(
            0, [this](platform::HWND h, platform::UINT m, platform::WPARAM w, platform::LPARAM l) {
                if (m == kNotice) m_notices.push_back({w, l});
                return platform::DefWindowProc(h, m, w, l);
            });
        uint32_t opened = 99;
        ASSERT_EQ(EasyCreateTimeBar(&m_bar, &opened, "plant.#DB", m_window, 3, kNotice), 0);
        EXPECT_EQ(opened, 0u);
    }
    void TearDown() override {
        EXPECT_EQ(EasyDestroyTimeBar(m_bar), 0);
        EasyTerm();
        platform::DestroyWindow(m_window);
        m_catcher.kill();
        SystemHomeTest::TearDown();
    }

    static constexpr platform::UINT kNotice = 3024;
    testing_support::ChildProcess m_catcher;
    platform::HWND m_window = 0;
    uint32_t m_bar = 0;
    std::vector<std::pair<platform::WPARAM, platform::LPARAM>> m_notices;
};

TEST_F(TimeBarTest, FileAndRecordCountsComeFromTheDatabase) {
    EXPECT_EQ(EasyGetDBHandle(m_bar), kDatabase);
    EXPECT_NE(EasyGetTimeBarWindowHandle(m_bar), 0u);
    uint32_t count = 0;
    ASSERT_EQ(EasyGetTimeBarMaxFileNo(m_bar, &count), 0);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(EasyGetTimeBarMaxIndex(m_bar, 0, &count), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(EasyGetTimeBarMaxIndex(m_bar, 7, &count), 9595);
}

// The range spans every file of a database whose files rolled over: the first time is the
// oldest file's first record's, the last the newest file's last record's, and the record count
// is that of all files, not of the newest file alone.
TEST_F(TimeBarTest, RangeSpansAllFilesOfADatabaseThatRolledOver) {
    struct Case {
        const char* database;
        int32_t first, last;
        uint32_t files, records;
    };
    const Case cases[] = {
        {"plant.#DB", 1000, 1040, 2, 5},    // files of 3 and 2 records
        {"rolled.#DB", 1000, 1090, 4, 10},  // files of 3, 3, 3 and 1 records
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        uint32_t bar = 0;
        ASSERT_EQ(EasyCreateTimeBar(&bar, nullptr, c.database, m_window, 3, kNotice), 0);
        int32_t first = 0;
        int32_t last = 0;
        uint32_t files = 0;
        uint32_t records = 0;
        ASSERT_EQ(EasyGetTimeBarRange(bar, &first, &last, &files, &records), 0);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(records, c.records);
        // The count is the sum of the files' own counts.
        uint32_t sum = 0;
        for (uint32_t file = 0; file < files; ++file) {
            uint32_t count = 0;
            ASSERT_EQ(EasyGetTimeBarMaxIndex(bar, file, &count), 0);
            sum += count;
        }
        EXPECT_EQ(sum, records);
        // Every record of the range can be reached by its time; none past its ends.
        for (int32_t time = c.first; time <= c.last; time += 10)
            EXPECT_EQ(EasySetTimeBarPositionTime(bar, time), 0) << time;
        EXPECT_EQ(EasySetTimeBarPositionTime(bar, c.last + 1), 9416);
        EXPECT_EQ(EasySetTimeBarPositionTime(bar, c.first - 1), 9416);
        ASSERT_EQ(EasySetTimeBarPositionNow(bar), 0);
        int32_t now = 0;
        ASSERT_EQ(EasyGetTimeBarPositionTime(bar, &now), 0);
        EXPECT_EQ(now, c.last);
        EXPECT_EQ(EasyDestroyTimeBar(bar), 0);
    }
}

TEST_F(TimeBarTest, PositionsByTimeIndexAndNow) {
    uint32_t status = 99;
    uint32_t file = 9;
    uint32_t index = 9;
    int32_t time = 0;
    ASSERT_EQ(EasyGetTimeBarPositionStatus(m_bar, &status), 0);
    EXPECT_EQ(status, 0u) << "a new time bar follows the newest record";
    ASSERT_EQ(EasyGetTimeBarPositionIndex(m_bar, &file, &index), 0);
    EXPECT_EQ(file, 1u);
    EXPECT_EQ(index, 1u);

    EXPECT_EQ(EasyBackwardConfirmation(m_bar, 0, -1), 0);
    ASSERT_EQ(EasySetTimeBarPositionTime(m_bar, 1015), 0);
    ASSERT_EQ(EasyGetTimeBarPositionIndex(m_bar, &file, &index), 0);
    EXPECT_EQ(file, 0u);
    EXPECT_EQ(index, 1u) << "the record before the time";
    ASSERT_EQ(EasyGetTimeBarPositionTime(m_bar, &time), 0);
    EXPECT_EQ(time, 1010);
    EXPECT_EQ(EasySetTimeBarPositionTime(m_bar, 999), 9416);
    EXPECT_EQ(EasySetTimeBarPositionTime(m_bar, 1041), 9416);
    EXPECT_EQ(EasyBackwardConfirmation(m_bar, 0, 1), 0);
    EXPECT_EQ(EasySetTimeBarPositionTime(m_bar, 1015), 9416) << "no record exactly at the time";
    EXPECT_EQ(EasySetTimeBarPositionTime(m_bar, 1030), 0);

    ASSERT_EQ(EasySetTimeBarPositionIndex(m_bar, 1, 0), 0);
    ASSERT_EQ(EasyGetTimeBarPositionTime(m_bar, &time), 0);
    EXPECT_EQ(time, 1030);
    EXPECT_EQ(EasySetTimeBarPositionIndex(m_bar, 1, 5), 9416);
    ASSERT_EQ(EasyGetTimeBarPositionStatus(m_bar, &status), 0);
    EXPECT_EQ(status, 3u);

    ASSERT_EQ(EasyLockTimeBar(m_bar), 0);
    EXPECT_EQ(EasySetTimeBarPositionNow(m_bar), 9410) << "a locked time bar stays where it is";
    ASSERT_EQ(EasyUnlockTimeBar(m_bar), 0);
    EXPECT_EQ(EasyUnlockTimeBar(m_bar), kTolEasyIllegalParameter);
    ASSERT_EQ(EasySetTimeBarPositionNow(m_bar), 0);
    ASSERT_EQ(EasyGetTimeBarPositionTime(m_bar, &time), 0);
    EXPECT_EQ(time, 1040);
}

TEST_F(TimeBarTest, EngineNoticesReachTheWindowWithTheTimeBar) {
    ASSERT_EQ(EasyTimeBarPollingStart(m_bar), 0);
    ASSERT_TRUE(toleasy_test::pumpUntil([&] { return !m_notices.empty(); }));
    EXPECT_EQ(m_notices[0].first, 1u) << "the event bits";
    EXPECT_EQ(m_notices[0].second, static_cast<platform::LPARAM>(m_bar));
    uint32_t status = 0;
    ASSERT_EQ(EasyGetTimeBarPollingStatus(m_bar, &status), 0);
    EXPECT_EQ(status, 2u);
    ASSERT_EQ(EasyTimeBarPollingStop(m_bar), 0);
    ASSERT_EQ(EasyGetTimeBarPollingStatus(m_bar, &status), 0);
    EXPECT_EQ(status, 0u);
    uint32_t gathering[2] = {};
    ASSERT_EQ(EasyGetTimeBarGatheringStatus(m_bar, gathering, 2), 0);
    EXPECT_EQ(gathering[0], 2u) << "a ring-buffer database";
}

TEST_F(TimeBarTest, SurfaceIsLockedByOneWindowAndUpdatedWhenTheEngineAnswers) {
    const platform::HWND other = 0x7777;
    ASSERT_EQ(EasyLockSurface(m_bar, m_window), 0);
    EXPECT_EQ(EasyLockSurface(m_bar, other), 9583);
    const uint32_t handle = CreateTollanHandle();
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(EasyLinkTimeBarM(handle, m_bar), 0);
    EXPECT_EQ(EasyLinkTimeBarM(handle, m_bar), 9411);
    EXPECT_EQ(EasySetTimeBarWriteModeM(handle, 2), 0);
    const uint8_t image[] = {'f', 'i', 'e', 'l', 'd', 's'};
    ASSERT_EQ(EasyUpdateSurfaceM(handle, EasyGetDBHandle(m_bar), image, sizeof image, m_window, 0),
              0);
    EXPECT_TRUE(m_catcher.waitForLine("SURFACE 0 6 fields", 10s)) << m_catcher.output();
    EXPECT_EQ(EasyUpdateSurfaceM(handle, EasyGetDBHandle(m_bar), image, 1, m_window, 4),
              kTolEasyIllegalParameter);
    ASSERT_EQ(EasyUnlinkTimeBarM(handle, m_bar), 0);
    EXPECT_EQ(EasyUnlinkTimeBarM(handle, m_bar), 9412);
    EXPECT_EQ(DeleteTollanHandle(handle), 0);
}

TEST_F(TimeBarTest, MissingDatabaseLeavesAClosedTimeBar) {
    uint32_t bar = 0;
    uint32_t opened = 0;
    ASSERT_EQ(EasyCreateTimeBar(&bar, &opened, "missing.#DB", m_window, 4, 0), 0);
    EXPECT_EQ(opened, 9582u);
    EXPECT_EQ(EasyGetDBHandle(bar), 0xFFFFFFFFu);
    int32_t first = 0;
    EXPECT_EQ(EasyGetTimeBarRange(bar, &first, nullptr, nullptr, nullptr), 9585);
    ASSERT_EQ(EasyChangeTimeBarDataBase(bar, "plant.#DB"), 0);
    EXPECT_EQ(EasyGetDBHandle(bar), kDatabase);
    EXPECT_EQ(EasyDestroyTimeBar(bar), 0);
    EXPECT_EQ(EasyDestroyTimeBar(bar), kTolEasyIllegalHandle);
}

TEST_F(TimeBarTest, WidgetShowsTheRangeAndThePosition) {
    testing_support::offscreenApplication();
    uint32_t bar = 0;
    ASSERT_EQ(EasyCreateTimeBar(&bar, nullptr, "plant.#DB", m_window, 3, kNotice), 0);
    QWidget* widget = platform::qt::widgetOfWindow(EasyGetTimeBarWindowHandle(bar));
    ASSERT_NE(widget, nullptr) << "a widget application gets a visible time bar";
    auto* range = widget->findChild<QLabel*>("range");
    auto* position = widget->findChild<QLabel*>("positionText");
    auto* slider = widget->findChild<QSlider*>("position");
    ASSERT_TRUE(range && position && slider);
    EXPECT_NE(range->text().indexOf(" - "), -1) << range->text().toStdString();
    EXPECT_EQ(slider->maximum(), 4) << "five records";
    EXPECT_EQ(slider->value(), 4) << "at the newest";
    ASSERT_EQ(EasySetTimeBarPositionIndex(bar, 0, 1), 0);
    EXPECT_EQ(slider->value(), 1);
    EXPECT_NE(position->text().toStdString().find(":"), std::string::npos);
    ASSERT_EQ(EasyShowTimeBar(bar, 1), 0);
    EXPECT_TRUE(widget->isVisible());
    for (const char* language : {"en", "ja"}) {
        ::setenv("CORVANE_LANGUAGE", language, 1);
        ASSERT_EQ(EasySetTimeBarPositionNow(bar), 0);
        EXPECT_FALSE(
            testing_support::saveScreenshot(*widget, std::string("toleasy-time-bar-") + language)
                .empty());
    }
    ::unsetenv("CORVANE_LANGUAGE");
    ASSERT_EQ(EasyShowTimeBar(bar, 0), 0);
    EXPECT_FALSE(widget->isVisible());
    EXPECT_EQ(EasyDestroyTimeBar(bar), 0);
}

}  // namespace
