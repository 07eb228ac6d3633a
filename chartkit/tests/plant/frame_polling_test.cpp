// A view's frame window over TOLLAN.EXE, the real engine and the node program: its polling
// buttons start and stop the database's polling, the engine's notices reach the frame (its
// buttons follow a start and a stop made by another client), and new samples are read into the
// view's screen.
#include "engine_plant_fixture.h"

#include "chartkit/graph_frame.h"

#include "archive_test_support.h"
#include "view_test_support.h"

#include "tallyscope/settings.h"
#include "tallyscope/view.h"
#include "toleasy/toleasy.h"

#include "platform/message_box_recorder.h"
#include "platform/window.h"
#include "testing_qt/offscreen_widgets.h"

#include <QAction>
#include <QToolBar>

#include <cstring>
#include <map>

namespace {

using namespace tollan_test;
using namespace chartkit;
using chartkit_test::Form;

class FramePollingTest : public EnginePlantTest {
protected:
    void SetUp() override {
        EnginePlantTest::SetUp();
        if (HasFatalFailure()) return;
        testing_support::offscreenApplication();
        // Menus and the polling buttons shown.
        int values[tallyscope::kTallyScopeSettingsCount] = {};
        values[tallyscope::kSettingMenuEntry] = 1;
        values[tallyscope::kHeapButtonEntry] = 1;
        ts_SaveRegistry(values);
        m_parent = platform::CreateWindow(0, {});
        std::memset(&m_record, 0, sizeof(m_record));
        std::strcpy(m_record.head.Title, "Press View");
        m_record.parent = m_parent;
        m_record.key = 7;
        m_record.framework = m_framework;
        m_record.source = m_source;
        m_record.calculator = m_calculator;
        m_source->SetSourceType(1);
        m_display = new chartkit_test::RecordingDisplay(m_framework, nullptr);
        m_framework->SetGraphDisplay(m_display);
    }
    void TearDown() override {
        m_framework->OnDestroyTallyScope();
        delete m_framework;
        delete m_source;
        delete m_calculator;
        platform::DestroyWindow(m_parent);
        EnginePlantTest::TearDown();
    }

    DWORD attach() {
        const std::string group = "<Framework>\r\n\t<DataBase>" + settingsPath() +
                                  "</DataBase>\r\n</Framework>\r\n";
        const DWORD r = chartkit_test::loadBytes(
            Form::Text, group, [&](CPermancence* a) { return m_framework->OnPermancence(a); });
        if (r != 0) return r;
        m_source->OnAttach(&m_record, m_parent);
        m_calculator->OnAttach(&m_record, m_parent);
        return m_framework->OnAttach2(&m_record, m_parent, false);
    }
    // The view's own table (PRESS1's D100 and D101, each with a value the view shows) handed to
    // the database as its field table.
    uint32_t handViewTable(uint32_t db) {
        for (const char* device : {"D100", "D101"}) {
            CGDBField* field = m_source->addItem("PRESS1", device, kWordData, 1);
            if (field == nullptr || field->AddFieldProprety(kPropValue, 0.0) != 0) return 1;
        }
        return handTable(db, m_source->GetTable());
    }
    CGraphFrame* frame() const { return GraphFrameOf(m_framework->GetFrame()); }
    bool pressed(platform::UINT id) {
        QAction* action = frame()->GetToolBar()->findChild<QAction*>(QString::number(id));
        EXPECT_NE(action, nullptr) << id;
        return action != nullptr && action->isChecked();
    }
    // The view's screen values by device name, as the calculator hands them to the display.
    std::map<std::string, double> screenValues() {
        std::map<std::string, double> values;
        SSimpleTypeResult* block = nullptr;
        m_calculator->Dirty(0);
        if (m_calculator->CalculateSimpleType(0, block) != 0 || block == nullptr) return values;
        const SSimpleTypeEntry* entries = block->entries();
        for (DWORD i = 0; i < block->count; ++i) {
            if (CGDBField* field = FieldOfKey(entries[i].field))
                values[field->GetPropertyDeviceName()] = entries[i].value;
        }
        CGraphCalculator::FreeCalculateSimpleTypeResult(block);
        return values;
    }

    platform::HWND m_parent = 0;
    tallyscope::STallyScope m_record;
    CChartKit* m_framework = tsf_CreateChartKit();
    chartkit_test::TestSource* m_source = new chartkit_test::TestSource;
    CGraphCalculator* m_calculator = tsf_CreateGraphCalculatore();
    chartkit_test::RecordingDisplay* m_display = nullptr;
};

TEST_F(FramePollingTest, TheFramesButtonsStartAndStopPollingAndTheEnginesNoticesReachIt) {
    platform::MessageBoxRecorder boxes;
    // The database samples PRESS1's D100 (counting) and D101 (4321).
    const uint32_t db = open();
    ASSERT_EQ(handViewTable(db), 0u) << m_server.output();
    ASSERT_EQ(attach(), 0u) << m_server.output();
    ASSERT_TRUE(m_framework->IsDBAccessOk());
    ASSERT_NE(frame(), nullptr);
    ASSERT_NE(frame()->GetToolBar(), nullptr);
    frame()->ShowTimeBar(true);
    EXPECT_FALSE(pressed(kButtonPollContinuously));
    EXPECT_TRUE(pressed(kButtonStopStoring));

    // The frame's "poll continuously" button: the engine polls, new samples come to the frame
    // and are read into the view's screen.
    const uint32_t before = recordCount(db);
    const int changedBefore = m_display->changed;
    ASSERT_TRUE(frame()->OnCommand(kButtonPollContinuously));
    const uint32_t state = stateOf(db);
    EXPECT_TRUE(state == 1 || state == 2) << state;
    EXPECT_TRUE(pressed(kButtonPollContinuously));
    EXPECT_FALSE(pressed(kButtonStopStoring));
    ASSERT_TRUE(pumpUntil([&] {
        return recordCount(db) >= before + 2 && m_display->changed >= changedBefore + 2;
    }, 20s)) << "records " << recordCount(db) << ", screen changes "
             << m_display->changed - changedBefore;
    std::map<std::string, double> values = screenValues();
    EXPECT_EQ(values["D101"], 4321.0);
    EXPECT_GE(values["D100"], 100.0);

    // The frame's stop button: the engine stops, and no more samples come.
    ASSERT_TRUE(frame()->OnCommand(kButtonStopStoring));
    EXPECT_EQ(stateOf(db), 0u);
    EXPECT_FALSE(pressed(kButtonPollContinuously));
    EXPECT_TRUE(pressed(kButtonStopStoring));
    pumpUntil([] { return false; }, 300ms);
    const uint32_t stopped = recordCount(db);
    const int changedStopped = m_display->changed;
    pumpUntil([] { return false; }, 2500ms);
    EXPECT_EQ(recordCount(db), stopped);
    EXPECT_EQ(m_display->changed, changedStopped);

    // Another client starts and stops the polling: only the engine's notices tell the frame,
    // whose buttons follow.
    ASSERT_EQ(control(db, 1).answerCode, 0u);
    EXPECT_TRUE(pumpUntil([&] { return pressed(kButtonPollContinuously); }, 10s));
    EXPECT_FALSE(pressed(kButtonStopStoring));
    ASSERT_EQ(control(db, 2).answerCode, 0u);
    EXPECT_TRUE(pumpUntil([&] { return !pressed(kButtonPollContinuously); }, 10s));
    EXPECT_TRUE(pressed(kButtonStopStoring));
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
}

}  // namespace
