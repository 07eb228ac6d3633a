// The view framework on TolEasy's time bar against a fake database's catcher: opening, an
// unopenable database, changing the database, polling, and the surface operations in order.
#include "archive_test_support.h"
#include "database_catcher.h"
#include "view_test_support.h"

#include "tallyscope/view.h"
#include "toleasy/toleasy.h"

#include "platform/message_box.h"
#include "platform/window.h"
#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace chartkit;
using chartkit_test::Form;

// Runs a real chart framework, with a test source and a calculator, against a database catcher in
// a child process. SetUp starts the catcher and wires the view; attach then loads the database
// name and attaches the parts, during which the frame factory opens the main time bar and stores
// the result in m_openResult. Tests call the framework and check its state, the captured message
// boxes and the request lines the catcher printed. TearDown takes the parts down before the
// catcher is killed.
class ChartKitTimeBarTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        m_catcher = testing_support::ChildProcess::start("database_catcher");
        // The catcher must be ready before a test opens a database, or the open could fail for a
        // reason the test is not about.
        ASSERT_TRUE(m_catcher.waitForLine("READY", 20s)) << m_catcher.output();
        m_place = platform::CreateWindow(0, {});
        // Clears the whole view first; the title and the pointers set below would be lost if this
        // came later.
        std::memset(&m_view, 0, sizeof(m_view));
        std::strcpy(m_view.head.Title, "Device View");
        m_view.framework = m_framework;
        m_view.source = m_source;
        m_view.calculator = m_calculator;
        m_source->SetSourceType(1);
        m_framework->SetGraphDisplay(new chartkit_test::RecordingDisplay(m_framework, nullptr));
        SetGraphFrameFactory([this](CChartKit& framework, platform::HWND) {
            auto frame = std::make_unique<chartkit_test::RecordingFrame>(framework, nullptr);
            // The frame's initialisation opens the main time bar in its place-holder.
            m_openResult = framework.CreateMainTimeBar(m_place);
            return frame;
        });
        // Answers every box with OK at once, so no test waits for a user, and keeps the text for
        // checking. The old presenter is saved for TearDown.
        m_previous = platform::setMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return platform::IDOK;
        });
    }
    void TearDown() override {
        // The framework is told of the end while the source, the calculator and the place-holder
        // window still exist.
        m_framework->OnDestroyTallyScope();
        // The factory and the presenter both capture this fixture, so neither may stay installed
        // after it is gone.
        SetGraphFrameFactory(nullptr);
        platform::setMessageBoxPresenter(m_previous);
        delete m_framework;
        delete m_source;
        delete m_calculator;
        EasyTerm();
        platform::DestroyWindow(m_place);
        m_catcher.kill();
        SystemHomeTest::TearDown();
    }

    // The database name reaches the framework through its saved settings, so it is loaded before
    // OnAttach2, which leads to the opening of the time bar. The function returns void because
    // ASSERT macros need that; a failed one leaves attach but not the calling test.
    void attach(const char* database) {
        const std::string group = std::string("<Framework>\r\n\t<DataBase>") + database +
                                  "</DataBase>\r\n</Framework>\r\n";
        ASSERT_EQ(chartkit_test::loadBytes(Form::Text, group, [&](CPermancence* a) {
                      return m_framework->OnPermancence(a);
                  }),
                  0u);
        m_source->OnAttach(&m_view, 0);
        m_calculator->OnAttach(&m_view, 0);
        ASSERT_EQ(m_framework->OnAttach2(&m_view, 0, false), 0u);
    }

    // The catcher's request lines, first two words each, up to `last`.
    std::vector<std::string> requestsUntil(const std::string& last) {
        // An EXPECT, since a function with a return value cannot use ASSERT. After a timeout the
        // lines printed so far are still returned, which lets the order check report them.
        EXPECT_TRUE(m_catcher.waitForLine(last, 10s)) << m_catcher.output();
        std::vector<std::string> requests;
        std::istringstream lines(m_catcher.output());
        std::string line;
        while (std::getline(lines, line)) {
            // Other output of the catcher, such as READY, is dropped. Cutting to two words leaves
            // out further details of a request, so the tests depend just on its kind and its first
            // argument.
            for (const char* kind : {"OPEN ", "CONTROL ", "SURFACE "}) {
                if (line.rfind(kind, 0) != 0) continue;
                std::istringstream words(line);
                std::string first, second;
                words >> first >> second;
                requests.push_back(first + " " + second);
            }
        }
        return requests;
    }

    // Checks for a subsequence: other requests may lie between the wanted ones. With A, X, B seen
    // and A, B wanted, the index goes 1, 1, 2 and the result is true. A seen line matches at most
    // one wanted entry, so a request wanted twice must occur twice.
    static bool inOrder(const std::vector<std::string>& seen, const std::vector<std::string>& wanted) {
        size_t at = 0;
        for (const std::string& s : seen)
            if (at < wanted.size() && s == wanted[at]) ++at;
        return at == wanted.size();
    }

    testing_support::ChildProcess m_catcher;
    platform::HWND m_place = 0;
    tallyscope::STallyScope m_view;
    CChartKit* m_framework = tsf_CreateChartKit();
    chartkit_test::TestSource* m_source = new chartkit_test::TestSource;
    CGraphCalculator* m_calculator = tsf_CreateGraphCalculatore();
    // 99 is a value no test expects, so a 0 or 9582 shows that the factory ran and stored a
    // result.
    DWORD m_openResult = 99;
    std::vector<std::string> m_boxes;
    platform::MessageBoxPresenter m_previous;
};

TEST_F(ChartKitTimeBarTest, AnUnopenableDatabaseKeepsAccessFalseAndThePath) {
    // attach still passes, as it requires OnAttach2 to return 0: a failed opening is reported
    // through m_openResult and the message box, not by the attach itself.
    attach("missing.#DB");
    EXPECT_EQ(m_openResult, 9582u);
    EXPECT_FALSE(m_framework->IsDBAccessOk());
    EXPECT_STREQ(m_framework->GetDatabasePath(), "missing.#DB");
    ASSERT_EQ(m_boxes.size(), 1u);
    // Compares just the beginning of the text, so what follows this sentence is left open.
    EXPECT_EQ(m_boxes[0].rfind("Unable to open designated data polling Save File.", 0), 0u);
    EXPECT_NE(m_framework->DisplayScreenTypeToDSHnale(0)->timeBar, 0u) << "the time bar stays";
    EXPECT_NE(m_framework->DisplayScreenTypeToDSHnale(0)->server, 0u);
    EXPECT_NE(m_framework->DisplayScreenTypeToDSHnale(1)->server, 0u);
    EXPECT_EQ(m_framework->UpdateAndUnlockSurface(m_place), 0u) << "nothing without access";
    EXPECT_EQ(m_framework->UnlockCancelSurface(m_place), 0u);
}

TEST_F(ChartKitTimeBarTest, OpenPollAndSurfaceCallsReachTheDatabaseInOrder) {
    // The item is added before attach, so the source already has it when the framework attaches
    // and opens the database.
    m_source->addItem("PRESS1", "D10", 3, 1);
    attach("plant.#DB");
    EXPECT_EQ(m_openResult, 0u);
    ASSERT_TRUE(m_framework->IsDBAccessOk());
    ASSERT_EQ(m_framework->GoPollingStart(), 0u);
    DWORD status = 0;
    ASSERT_EQ(m_framework->GetPollingStatus(&status), 0u);
    EXPECT_EQ(status, 2u);
    EXPECT_TRUE(m_framework->OnIsDestroyTallyScope()) << "polling is told of, not refused";
    // A count of one also shows that opening the database and starting to poll brought up no box.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].rfind("Data is now being polled.", 0), 0u);
    ASSERT_EQ(m_framework->PollingStop(), 0u);
    ASSERT_EQ(m_framework->GoRecording(), 0u);
    ASSERT_EQ(m_framework->UpdateAndUnlockSurface(m_place), 0u);
    ASSERT_EQ(m_framework->UnlockCancelSurface(m_place), 0u);
    // sizeof counts the terminating zero, so 16 bytes are passed for the 15 characters of the
    // path.
    const char history[] = "/data/plant.#ED";
    ASSERT_EQ(m_framework->UpdateDataRecord(reinterpret_cast<const BYTE*>(history), sizeof history),
              0u);
    ASSERT_EQ(m_framework->ChangeDB("second.#DB"), 0u);
    EXPECT_TRUE(m_framework->IsDBAccessOk());
    ASSERT_EQ(m_framework->ChangeDB("missing.#DB"), 9582u);
    EXPECT_FALSE(m_framework->IsDBAccessOk()) << "a database that does not open";
    EXPECT_STREQ(m_framework->GetDatabasePath(), "missing.#DB") << "the new path stays";

    // The failed change to missing.#DB is the last request made, so waiting for its line means the
    // earlier ones have been printed too.
    const std::vector<std::string> seen = requestsUntil("OPEN missing.#DB");
    // SURFACE 0 is wanted three times: after the first opening, after CONTROL 2 and after the
    // second opening. Each needs a line of its own in the output.
    EXPECT_TRUE(inOrder(seen, {"OPEN plant.#DB", "SURFACE 0", "CONTROL 1", "CONTROL 9",
                               "CONTROL 2", "SURFACE 0", "SURFACE 1", "SURFACE 2", "SURFACE 3",
                               "OPEN second.#DB", "SURFACE 0", "OPEN missing.#DB"}))
        << m_catcher.output();
}

TEST_F(ChartKitTimeBarTest, TestAndOneTimePollingAskTheDatabaseAndRecomputeTheScreen) {
    // The cast holds because SetUp installed a RecordingDisplay; its counter shows whether the
    // screen was recomputed.
    auto* display = static_cast<chartkit_test::RecordingDisplay*>(m_framework->GetGraphDisplay());
    attach("plant.#DB");
    ASSERT_TRUE(m_framework->IsDBAccessOk());
    // Read after attach, so changes made while opening do not count as an effect of the poll.
    const int before = display->changed;
    ASSERT_EQ(m_framework->GoTestPolling(), 0u);
    EXPECT_GT(display->changed, before) << "the screen's data changed";
    const uint32_t timeBar = m_framework->DisplayScreenTypeToDSHnale(0)->timeBar;
    // Starts at 99 so that the 0 expected below must come from the call.
    uint32_t position = 99;
    ASSERT_EQ(EasyGetTimeBarPositionStatus(timeBar, &position), 0);
    EXPECT_EQ(position, 0u) << "the position follows the newest record again";
    const int afterTest = display->changed;
    ASSERT_EQ(m_framework->GoOneTimePolling(), 0u);
    EXPECT_GT(display->changed, afterTest);
    int32_t time = 0;
    ASSERT_EQ(EasyGetTimeBarPositionTime(timeBar, &time), 0);
    EXPECT_EQ(time, 1040) << "the newest of the five records";
    // The test poll came first, so CONTROL 4 must precede CONTROL 3, and waiting for the latter
    // covers both.
    EXPECT_TRUE(inOrder(requestsUntil("CONTROL 3"), {"OPEN plant.#DB", "CONTROL 4", "CONTROL 3"}))
        << m_catcher.output();
    // Without database access the screen is read from the devices and recomputed.
    m_framework->DBAccessNG();
    // Taken after DBAccessNG, so a change made by that call is not mistaken for one made by the
    // poll.
    const int withoutAccess = display->changed;
    EXPECT_EQ(m_framework->GoTestPolling(), 0u);
    EXPECT_GT(display->changed, withoutAccess);
}

}  // namespace
