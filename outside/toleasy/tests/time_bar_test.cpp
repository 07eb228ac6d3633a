// Time bars and surfaces against a catcher: a child process publishes the server's tables and
// answers the database requests (open, control, surface) of fake databases (five records in two
// files; ten records in four files that rolled over; a thousand files; an empty newest file),
// deletes records and posts the engine's notices. TolEasy's time bar turns its operations into
// those requests and passes the notice on to the caller's window.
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
#include "testing/project_file.h"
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
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace toleasy_catcher;
using platform::DWORD;

// A time bar's range as EasyGetTimeBarRange answers it.
struct Range {
    int32_t first, last;
    uint32_t files, records;
    bool operator==(const Range&) const = default;
};
void PrintTo(const Range& r, std::ostream* out) {
    *out << "{" << r.first << ", " << r.last << ", " << r.files << " files, " << r.records
         << " records}";
}

class TimeBarTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // A project of one node, so that a handle linked to a time bar can name a device.
        const std::filesystem::path tables = platform::installDir() / "LadderTab";
        std::filesystem::create_directories(tables);
        std::filesystem::copy_file(std::filesystem::path(TOLEASY_TABLES_DIR) / "UC16.TBL",
                                   tables / "UC16.TBL");
        testing_support::ProjectContent project;
        project.nodes = {{"PRESS1", 0x0A010001u, 16}};
        const std::string projectPath = (home() / "catcher.npj").string();
        ASSERT_EQ(testing_support::writeProject(projectPath, project), "");
        m_catcher = testing_support::ChildProcess::start("database_catcher", {projectPath});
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

    // The requests the catcher answered since the last count (it writes a line before each
    // answer, so every request of a finished call is in its output).
    size_t requestsSinceLastCount() {
        size_t size = 0;
        do {
            size = m_catcher.output().size();
        } while (m_catcher.output().size() != size);
        const std::string& out = m_catcher.output();
        size_t n = 0;
        for (size_t at = out.find("CONTROL ", m_counted); at != std::string::npos;
             at = out.find("CONTROL ", at + 1))
            ++n;
        m_counted = out.size();
        return n;
    }

    static Range rangeOf(uint32_t bar) {
        Range r{-1, -1, 99, 99};
        EXPECT_EQ(EasyGetTimeBarRange(bar, &r.first, &r.last, &r.files, &r.records), 0);
        return r;
    }

    static constexpr platform::UINT kNotice = 3024;
    static constexpr platform::UINT kEngineNotice = 0x0624;  // the engine's, at a time bar
    testing_support::ChildProcess m_catcher;
    size_t m_counted = 0;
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

// Over a thousand files the first range asks every file's record count; later ranges ask only the
// file count and the newest file, until a notice other than a sample's says the files changed.
TEST_F(TimeBarTest, RangeOverManyFilesWalksThemOnceThenAsksTheNewestFileOnly) {
    // A time bar with a widget (when an earlier case of this process made a widget application)
    // shows its range when it is made and at each notice: counted with the calls that follow.
    requestsSinceLastCount();
    uint32_t bar = 0;
    ASSERT_EQ(EasyCreateTimeBar(&bar, nullptr, "many.#DB", m_window, 3, kNotice), 0);
    const Range all{kFirstTime, kFirstTime + 10 * (2 * static_cast<int32_t>(kManyFiles) - 1),
                    kManyFiles, 2 * kManyFiles};
    EXPECT_EQ(rangeOf(bar), all);
    size_t requests = requestsSinceLastCount();
    EXPECT_GE(requests, size_t{kManyFiles}) << "the first range walks every file";
    EXPECT_LT(requests, size_t{2 * kManyFiles}) << "once";
    for (int call = 0; call < 5; ++call) {
        EXPECT_EQ(rangeOf(bar), all);
        EXPECT_EQ(requestsSinceLastCount(), 3u)
            << "the file count, the newest file's records and its last record's time";
    }
    uint32_t file = 0;
    uint32_t index = 0;
    ASSERT_EQ(EasyGetTimeBarPositionIndex(bar, &file, &index), 0);
    EXPECT_EQ(file, kManyFiles - 1);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(requestsSinceLastCount(), 2u) << "the newest record from the same two questions";

    const struct {
        platform::WPARAM bits;
        bool walks;
    } notices[] = {
        {0x40000, false},           // a polled sample stored
        {0x40000 | 0x4000, false},  // with the sample's start
        {0x100000, true},           // the files rewritten after deletions
        {256, true},                // the database opened again
    };
    const platform::HWND own = EasyGetTimeBarWindowHandle(bar);
    for (const auto& notice : notices) {
        SCOPED_TRACE(notice.bits);
        const size_t before = m_notices.size();
        ASSERT_TRUE(platform::PostMessage(own, kEngineNotice, notice.bits, kDatabase + 2));
        ASSERT_TRUE(toleasy_test::pumpUntil([&] { return m_notices.size() > before; }));
        EXPECT_EQ(m_notices.back().first, notice.bits);
        EXPECT_EQ(rangeOf(bar), all);
        requests = requestsSinceLastCount();
        if (notice.walks) {
            EXPECT_GE(requests, size_t{kManyFiles});
            EXPECT_LT(requests, size_t{2 * kManyFiles});
        } else {
            EXPECT_LE(requests, 6u) << "the range's three, and three for a widget's refresh";
        }
    }

    // A deletion sent: ranges walk the files until the engine's notice of the rewritten files
    // has come, then ask the newest file only again.
    const uint32_t handle = CreateTollanHandle();
    ASSERT_NE(handle, 0u);
    const char deleted[] = "0:0";
    const size_t before = m_notices.size();
    ASSERT_EQ(EasyUpdateSurfaceM(handle, EasyGetDBHandle(bar),
                                 reinterpret_cast<const uint8_t*>(deleted), 3, m_window, 3),
              0);
    const Range left{kFirstTime + 10, all.last, kManyFiles, 2 * kManyFiles - 1};
    EXPECT_EQ(rangeOf(bar), left);
    EXPECT_GE(requestsSinceLastCount(), size_t{kManyFiles});
    ASSERT_TRUE(toleasy_test::pumpUntil([&] {
        for (size_t n = before; n < m_notices.size(); ++n)
            if (m_notices[n].first == 0x100000) return true;
        return false;
    }));
    EXPECT_EQ(rangeOf(bar), left);
    requestsSinceLastCount();
    EXPECT_EQ(rangeOf(bar), left);
    EXPECT_EQ(requestsSinceLastCount(), 3u);
    EXPECT_EQ(DeleteTollanHandle(handle), 0);
    EXPECT_EQ(EasyDestroyTimeBar(bar), 0);
}

// Deletions sent through a server handle show in the very next range, before the engine's notice
// is handled: in an older file (where neither the file count nor the newest file changes), the
// first record, the whole newest file and the last record.
TEST_F(TimeBarTest, RangeAfterDeletionsCountsWhatIsLeft) {
    const uint32_t handle = CreateTollanHandle();
    ASSERT_NE(handle, 0u);
    const struct {
        const char* deleted;
        Range after;
    } steps[] = {
        {"0:1", {1000, 1040, 2, 4}},      // left: 1000 1020 | 1030 1040
        {"0:0", {1020, 1040, 2, 3}},      // left: 1020 | 1030 1040
        {"1:0 1:1", {1020, 1020, 1, 1}},  // the newest file goes
        {"0:0", {0, 0, 0, 0}},
    };
    ASSERT_EQ(rangeOf(m_bar), (Range{1000, 1040, 2, 5}));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.deleted);
        rangeOf(m_bar);  // the files known before the deletion
        ASSERT_EQ(EasyUpdateSurfaceM(handle, EasyGetDBHandle(m_bar),
                                     reinterpret_cast<const uint8_t*>(step.deleted),
                                     static_cast<uint32_t>(std::strlen(step.deleted)), m_window, 3),
                  0);
        EXPECT_EQ(rangeOf(m_bar), step.after);
        const size_t before = m_notices.size();
        ASSERT_TRUE(toleasy_test::pumpUntil([&] {
            for (size_t n = before; n < m_notices.size(); ++n)
                if (m_notices[n].first == 0x100000) return true;
            return false;
        })) << "the engine's notice of the rewritten files";
        EXPECT_EQ(rangeOf(m_bar), step.after);
    }
    EXPECT_EQ(DeleteTollanHandle(handle), 0);
}

// A newest file without records (the engine opened it, then refused an older record) is passed
// over alike by the range and by the position that follows the newest record.
TEST_F(TimeBarTest, EmptyNewestFileIsPassedOverByRangeAndNow) {
    const struct {
        const char* database;
        Range range;
        int32_t nowResult;
        uint32_t file, index;
    } cases[] = {
        {"emptynewest.#DB", {1000, 1040, 3, 5}, 0, 1, 1},  // files of 3, 2 and 0 records
        {"empty.#DB", {0, 0, 1, 0}, 9416, 0, 0},           // one file without records
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        uint32_t bar = 0;
        ASSERT_EQ(EasyCreateTimeBar(&bar, nullptr, c.database, m_window, 3, kNotice), 0);
        for (int call = 0; call < 2; ++call) {  // walked, then known
            EXPECT_EQ(rangeOf(bar), c.range);
            uint32_t file = 99;
            uint32_t index = 99;
            ASSERT_EQ(EasyGetTimeBarPositionIndex(bar, &file, &index), c.nowResult);
            if (c.nowResult != 0) continue;
            EXPECT_EQ(file, c.file);
            EXPECT_EQ(index, c.index);
            int32_t time = 0;
            ASSERT_EQ(EasyGetTimeBarPositionTime(bar, &time), 0);
            EXPECT_EQ(time, c.range.last);
            ASSERT_EQ(EasySetTimeBarPositionTime(bar, c.range.last), 0);
            ASSERT_EQ(EasyGetTimeBarPositionIndex(bar, &file, &index), 0);
            EXPECT_EQ(file, c.file) << "the position at the newest record's time is the same";
            EXPECT_EQ(index, c.index);
            ASSERT_EQ(EasySetTimeBarPositionNow(bar), 0);
        }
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

// A handle linked to a time bar reads the record at the time bar's position, and at the last-read
// position the database's last test sample, whatever position the time bar held before: none
// yet, a record by index or by time, or a record of the database it was on before. Following the
// newest record, it reads the node.
TEST_F(TimeBarTest, LinkedHandleAtTheLastReadPositionReadsTheLastTestSample) {
    struct Case {
        const char* before;
        std::function<void(uint32_t bar)> position;
        int16_t positioned;  // what a read at that position answers; 0 none made
    };
    const Case cases[] = {
        {"a new time bar", [](uint32_t) {}, 0},
        {"a position by index",
         [](uint32_t bar) { ASSERT_EQ(EasySetTimeBarPositionIndex(bar, 1, 1), 0); },
         static_cast<int16_t>(recordValue(kDatabase, kPositionByIndex, 1, 1))},
        {"a position by time",
         [](uint32_t bar) { ASSERT_EQ(EasySetTimeBarPositionTime(bar, 1010), 0); },
         static_cast<int16_t>(recordValue(kDatabase, kPositionByIndex, 0, 1))},
        {"a position on the database it was on before",
         [](uint32_t bar) {
             ASSERT_EQ(EasyChangeTimeBarDataBase(bar, "rolled.#DB"), 0);
             ASSERT_EQ(EasySetTimeBarPositionIndex(bar, 3, 0), 0);
             ASSERT_EQ(EasyChangeTimeBarDataBase(bar, "plant.#DB"), 0);
         },
         0},
    };
    auto read = [](uint32_t handle) {
        int16_t value = -1;
        EXPECT_EQ(ReadDevice16DM(handle, "PRESS1", "D100", &value, 1), 0);
        return value;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        uint32_t bar = 0;
        ASSERT_EQ(EasyCreateTimeBar(&bar, nullptr, "plant.#DB", m_window, 3, kNotice), 0);
        const uint32_t handle = CreateTollanHandle();
        ASSERT_NE(handle, 0u);
        ASSERT_EQ(EasyLinkTimeBarM(handle, bar), 0);
        c.position(bar);
        if (c.positioned != 0) EXPECT_EQ(read(handle), c.positioned);
        ASSERT_EQ(EasyGetDBHandle(bar), kDatabase);

        ASSERT_EQ(EasySetTimeBarPositionLastRead(bar), 0);
        uint32_t status = 0;
        ASSERT_EQ(EasyGetTimeBarPositionStatus(bar, &status), 0);
        EXPECT_EQ(status, 1u);
        EXPECT_EQ(read(handle), recordValue(kDatabase, kPositionTestSample, 0, 0));
        EXPECT_EQ(read(handle), recordValue(kDatabase, kPositionTestSample, 0, 0))
            << "the same sample again";

        ASSERT_EQ(EasySetTimeBarPositionNow(bar), 0);
        EXPECT_EQ(read(handle), kNodeValue);
        EXPECT_EQ(EasyUnlinkTimeBarM(handle, bar), 0);
        EXPECT_EQ(DeleteTollanHandle(handle), 0);
        EXPECT_EQ(EasyDestroyTimeBar(bar), 0);
    }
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
    ASSERT_EQ(EasySetTimeBarPositionIndex(bar, 1, 0), 0);
    EXPECT_EQ(slider->value(), 3) << "after the three records of the first file";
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
