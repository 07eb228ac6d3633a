// The sampling road, for real: the system installed by its installer, the node program on the
// demo plant (PRESS1's D100 counts, D101 swings, D102 walks), TOLLAN.EXE started by a client as
// for a user and loading the engine from the install folder, the device view program made by the
// launcher host from its description file. The view registers a database (the sampling method
// dialog's form filled in offscreen: always, every second, files that roll over by size) and
// starts polling; the data files on disk are read back and held against the node program's own
// log of what it answered; the view lists the stored samples and draws its bars; the data edit
// dialog's form changes a sample as a user types it; the CSV export holds what the files hold; the node program is killed for three seconds
// and restarted while the engine keeps polling; the server ended with SIGTERM leaves readable
// files holding every sample taken.
#include "demo_client.h"
#include "node_program.h"
#include "plant_install.h"
#include "sampling_road.h"
#include "sampling_demo.h"
#include "home_processes.h"

#include "nodes/read_log.h"

#include "unitchart/chart_geometry.h"
#include "unitchart/unit_chart.h"
#include "unitchart/unit_chart_wnd.h"

#include "chartkit/chart_kit.h"
#include "chartkit/common_helpers.h"
#include "chartkit/data_edit.h"
#include "chartkit/device_registration.h"
#include "chartkit/dlg_method_setting.h"
#include "chartkit/edit_list_ctrl.h"
#include "chartkit/browser_sheet.h"
#include "chartkit/edit_history.h"
#include "chartkit/field_property.h"
#include "chartkit/graph_frame.h"

#include "dbengine/device_data_file.h"

#include "launcher/launcher_host.h"
#include "tallyscope/program_file.h"
#include "tallyscope/view.h"
#include "toleasy/toleasy.h"

#include "platform/message_box_recorder.h"
#include "platform/registry.h"
#include "platform/system_home.h"
#include "platform/window.h"
#include "platform_qt/qt_message_pump.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using demo::StoredSample;

constexpr const char* kNode = "PRESS1";
constexpr const char* kFirstDevice = "D100";
constexpr int kDevices = 3;  // D100 counter, D101 sine, D102 random walk
// The engine's "mega" made small: three records a data file.
constexpr int kRecordsPerFile = demo::kRoadRecordsPerFile;
// A read of a sample starts at its scheduled second; on a loaded machine the node may answer it
// late, never before.
constexpr int64_t kReadSlackMs = 2000;
// How long a dialog may take to show on a loaded machine (the data edit dialog reads its first
// page of records from the server before it shows).
constexpr int kDialogWaitMs = 60000;
// A read the node did not answer (its segment's result in the stored sample).
constexpr uint32_t kNodeSilent = 9506;

int64_t wallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

template <typename T>
T* child(QWidget* window, platform::UINT id) {
    auto* found = window->findChild<T*>(QString::number(id));
    EXPECT_NE(found, nullptr) << id;
    return found;
}

// Replaces what a line edit or spin box holds with `text`, typed key by key.
void typeInto(QWidget* box, const std::string& text) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) line->selectAll();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(box)) spin->selectAll();
    QTest::keyClicks(box, QString::fromStdString(text));
}

// The sampling method dialog's form filled in as the road's user fills it: "Always", every
// second, no cache; the file chosen with Change; the saving method a maximum size of one "mega",
// then the next file; OK. The saving method's text as the form showed it after its dialog.
std::string fillSamplingMethod(QWidget* window) {
    std::string savingText;
    auto* always = child<QRadioButton>(window, chartkit::kCtlMethodAlways);
    auto* page = child<QWidget>(window, chartkit::kDlgAlwaysPage);
    auto* change = child<QPushButton>(window, chartkit::kCtlMethodFileChange);
    auto* saving = child<QPushButton>(window, chartkit::kCtlMethodSaving);
    auto* ok = child<QPushButton>(window, platform::IDOK);
    auto* cancel = child<QPushButton>(window, platform::IDCANCEL);
    if (!always || !page || !change || !saving || !ok || !cancel) {
        if (cancel != nullptr) cancel->click();
        return savingText;
    }
    always->click();
    auto* interval = page->findChild<QSpinBox*>(QString::number(chartkit::kCtlAlwaysInterval));
    auto* cache = page->findChild<QCheckBox*>(QString::number(chartkit::kCtlUseCache));
    EXPECT_TRUE(interval && cache);
    if (interval != nullptr) typeInto(interval, std::to_string(demo::kRoadInterval));
    if (cache != nullptr && cache->isChecked()) cache->click();
    change->click();  // the save-file dialog: the test's choice
    testing_support::onNextModal(
        [](QWidget* sizes) {
            if (auto* limited = child<QRadioButton>(sizes, chartkit::kCtlSaveLimited)) limited->click();
            if (auto* size = child<QLineEdit>(sizes, chartkit::kCtlSaveSize))
                typeInto(size, std::to_string(demo::kRoadFileSize));
            if (auto* next = child<QRadioButton>(sizes, chartkit::kCtlSaveNext)) next->click();
            if (auto* done = child<QPushButton>(sizes, platform::IDOK)) done->click();
            if (sizes->isVisible()) {  // refused: the test fails on the settings, not by hanging
                ADD_FAILURE() << "the saving method dialog stayed open";
                if (auto* no = child<QPushButton>(sizes, platform::IDCANCEL)) no->click();
            }
        },
        window, kDialogWaitMs);
    saving->click();
    if (auto* text = child<QLabel>(window, chartkit::kCtlMethodSavingText)) savingText = text->text().toStdString();
    EXPECT_FALSE(testing_support::saveScreenshot(*window, "e2e-sampling-road-method").empty());
    ok->click();
    if (window->isVisible()) {
        ADD_FAILURE() << "the sampling method dialog stayed open";
        cancel->click();
    }
    return savingText;
}

// What the data edit form showed and what its dialog held while the user edited.
struct SampleEdit {
    bool shown = false;
    bool heldSurface = false;
    std::vector<std::string> timesBefore;   // the record list's time column, record by record
    std::vector<std::string> columnBefore;  // the edited column's texts, record by record
    std::string prior;                      // the cell's text when its edit began
    std::string shownAfter;                 // the cell's text after Enter
    bool historyMade = false;
    uint32_t historyEntries = 0;
    uint32_t command = 0;          // of the first entry
    uint32_t file = 0, index = 0;  // the changed record, as the history names it
    std::string oldText, newText;
    int endCode = 0;
};

// The user's edit in the data edit form `window`: the records read down the list a page at a time
// with its scroll bar and back up, Edit pressed, the record list's cell (`row`, `column`) clicked, `text`
// typed and Enter; a picture of the form; OK.
SampleEdit editInForm(QWidget* window, int row, int column, const std::string& text) {
    SampleEdit out;
    out.shown = true;
    chartkit::CDlgDataSource* dialog = chartkit::DataEditModelForTest(window);
    auto* records = child<chartkit::CEditListCtrl>(window, chartkit::kCtlDataEditRecordList);
    auto* bar = child<QScrollBar>(window, chartkit::kCtlDataEditVScroll);
    auto* edit = child<QPushButton>(window, chartkit::kCtlDataEditEdit);
    auto* ok = child<QPushButton>(window, platform::IDOK);
    auto* cancel = child<QPushButton>(window, platform::IDCANCEL);
    if (dialog == nullptr || !records || !bar || !edit || !ok || !cancel) {
        ADD_FAILURE() << "the data edit form lacks its dialog or controls";
        if (cancel != nullptr) cancel->click();
        return out;
    }
    const auto idle = [&] { return dialog->GetRecordList().GetState() == chartkit::kFillIdle; };
    EXPECT_TRUE(demo::pumpViewsUntil(idle, 20s)) << "the record list is still filling";
    // Every record, page by page: the row's record number is its item data.
    std::map<platform::DWORD, std::pair<std::string, std::string>> seen;
    for (int page = 0; page < 64; ++page) {
        for (int r = 0; r < records->rowCount(); ++r)
            seen[records->GetItemData(r)] = {records->GetItemText(r, 0), records->GetItemText(r, column)};
        if (bar->value() >= bar->maximum()) break;
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        demo::pumpViewsUntil(idle, 20s);
    }
    for (const auto& [number, texts] : seen) {
        EXPECT_EQ(number, out.timesBefore.size()) << "records numbered from 0 without a gap";
        out.timesBefore.push_back(texts.first);
        out.columnBefore.push_back(texts.second);
    }
    // Back to the top a page at a time (the bar's Top keeps a list scrolled to its end there).
    for (int page = 0; page < 64 && bar->value() > 0; ++page) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        demo::pumpViewsUntil(idle, 20s);
    }
    EXPECT_EQ(records->GetItemData(row), static_cast<platform::DWORD>(row)) << "the list is back at the top";

    edit->click();
    out.heldSurface = dialog->HoldsSurface();
    const QRect cell = records->visualRect(records->model()->index(row, column));
    QTest::mouseClick(records->viewport(), Qt::LeftButton, {}, cell.center());
    auto* box = qobject_cast<QLineEdit*>(records->GetEditor());
    if (box == nullptr) {
        ADD_FAILURE() << "no edit box in the record list's cell";
        cancel->click();
        return out;
    }
    out.prior = box->text().toStdString();
    typeInto(box, text);
    EXPECT_FALSE(testing_support::saveScreenshot(*window, "e2e-sampling-road-data-edit").empty());
    QTest::keyClick(box, Qt::Key_Return);  // the next row's cell opens for editing
    out.shownAfter = records->GetItemText(row, column);
    if (chartkit::CDBEditHistory* history = dialog->GetHistory()) {
        out.historyMade = true;
        out.historyEntries = history->GetHistoryCount();
        out.command = history->GetHistoryCommand(0);
        chartkit::SDB_HISTORY_CHANGE_VALUE entry{};
        if (history->ReadHistoryChangeValue(0, &entry)) {
            out.file = entry.dwFileNo;
            out.index = entry.dwRecordIndex;
            out.oldText = entry.pOldText;
            out.newText = entry.pNewText;
        }
    }
    ok->click();
    out.endCode = dialog->endCode;
    if (window->isVisible() && out.endCode == 0) {
        ADD_FAILURE() << "the data edit dialog stayed open";
        cancel->click();
    }
    return out;
}

class SamplingRoadTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        testing_support::offscreenApplication();
        std::string error;
        ASSERT_EQ(demo::installSystem(demo::imageSetupProgram(E2E_BIN_DIR), error), 0) << error;
        // Small files: the engine's "mega" is a registry setting of the user.
        ASSERT_EQ(platform::regWriteDword(platform::HKEY_CURRENT_USER, demo::kEngineEnvironmentKey,
                                          demo::kOneMegaValue, demo::kRoadOneMega),
                  0);
        m_sources.plantFile = E2E_DEMO_PLANT;
        m_sources.portMap = home() / "ports.map";
        ASSERT_EQ(demo::installPlant(m_sources, error), 0) << error;
        startNodes();
        if (HasFatalFailure()) return;
        // The client opens the home's shared blocks when made: only now that the home exists.
        m_client = std::make_unique<demo::DemoClient>();
        ASSERT_EQ(m_client->start(), 0);
        ASSERT_EQ(demo::enterPlantNodes(*m_client, m_sources.plantFile, error), 0) << error;
        m_serverPids = processesOf(home(), "TOLLAN.EXE");
        ASSERT_EQ(m_serverPids.size(), 1u);

        // The view launcher's host in this process, on the installed programs.
        tallyscope::setHostFolderForTest(platform::installDir());
        chartkit::RegistrationMemory() = chartkit::SRegistrationMemory{};
        m_pump = std::make_unique<platform::qt::QtMessagePump>();
        m_host = std::make_unique<outside::launcher::LauncherHost>();
        // The file the user chooses in the save-file dialogs.
        const fs::path database = settingsPath();
        fs::create_directories(database.parent_path());
        chartkit::SetSaveFileDialogHook([database](const chartkit::SFileDialogRequest&, std::string& path) {
            path = database.string();
            return true;
        });
    }
    void TearDown() override {
        for (platform::DWORD key = 1; key < 200; ++key) {
            if (tallyscope::STallyScope* view = ts_GetTallyScopeFromKey(key)) {
                static_cast<chartkit::CChartKit*>(view->framework)->ClearModify();
                m_boxes.answerWith({platform::IDOK, platform::IDOK});
                ts_DestroyTallyScope(view);
            }
        }
        m_host.reset();
        m_pump.reset();
        chartkit::SetSaveFileDialogHook({});
        std::string error;
        if (m_client && !processesOf(home(), "TOLLAN.EXE").empty()) m_client->stopServer(20s, error);
        m_client.reset();
        EasyTerm();
        m_nodes.stop();
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }

    fs::path settingsPath() const { return home() / "road" / "press.#DB"; }
    fs::path logPath() const { return home() / "reads.log"; }

    void startNodes() {
        std::string error;
        ASSERT_EQ(m_nodes.start(fs::path(E2E_BIN_DIR) / "corvane-nodes", m_sources.plantFile,
                                E2E_TABLES_DIR, m_sources.portMap, 20s, error,
                                {"--read-log", logPath().string()}),
                  0)
            << error;
    }

    // A new "Device Table" view of PRESS1's D100 to D102, its wizard answered offscreen.
    tallyscope::STallyScope* newView() {
        testing_support::onNextModal(
            [](QWidget* sheet) {
                EXPECT_EQ(child<QComboBox>(sheet, chartkit::kCtlInputNode)->currentText(), kNode);
                child<QLineEdit>(sheet, chartkit::kCtlInputDevice)->setText(kFirstDevice);
                child<QLineEdit>(sheet, chartkit::kCtlInputCount)->setText(QString::number(kDevices));
                child<QPushButton>(sheet, chartkit::kCtlSheetNext)->click();
                child<QPushButton>(sheet, chartkit::kCtlSheetOK)->click();
            },
            nullptr, kDialogWaitMs);
        if (m_host->startProgram("Device Table", kNode) != 0) return nullptr;
        for (platform::DWORD key = 1; key < 200; ++key) {
            if (tallyscope::STallyScope* view = ts_GetTallyScopeFromKey(key)) return view;
        }
        return nullptr;
    }

    uint32_t pollingStatus(chartkit::CChartKit& framework) {
        platform::DWORD status = 0;
        return framework.GetPollingStatus(&status) == 0 ? status : 0xFFFFFFFF;
    }
    bool stopPolling(chartkit::CChartKit& framework) {
        return framework.PollingStop() == 0 &&
               demo::pumpViewsUntil([&] { return pollingStatus(framework) == 0; }, 20s);
    }

    // What a failure message shows of the road: the polling state and the boxes shown so far.
    std::string state(chartkit::CChartKit& framework) {
        std::string text = "; polling status " + std::to_string(pollingStatus(framework));
        for (const auto& box : m_boxes.shown()) text += "; box: " + box.text;
        std::vector<StoredSample> stored;
        std::string error;
        demo::readStoredSamples(settingsPath(), stored, error);
        text += "; " + std::to_string(stored.size()) + " samples on disk " + error + "; " +
                std::to_string(outside::nodes::readReadLogFile(logPath()).size()) + " reads logged";
        for (const fs::path& file : demo::dataFiles(settingsPath()))
            text += " " + file.filename().string() + " (" + std::to_string(fs::file_size(file)) + " bytes)";
        if (!stored.empty())
            text += "; first sample: read " + std::to_string(stored[0].readId) + ", " +
                    std::to_string(stored[0].words.size()) + " words";
        std::ifstream log(home() / "System.log");
        std::string line;
        for (int n = 0; std::getline(log, line) && n < 40; ++n) text += "\n  log: " + line;
        return text;
    }

    // Each stored sample whose read succeeded holds the words of one read the node answered for
    // its devices, in the samples' order, at or after the sample's scheduled second and not long
    // after it. A sample whose read failed carries the failure (the node did not answer) and is
    // shown as an error by every reader, so its words are nobody's values.
    void expectSamplesAsTheNodeAnswered(const std::vector<StoredSample>& samples) {
        const std::vector<outside::nodes::ReadLogLine> reads =
            outside::nodes::readReadLogFile(logPath());
        size_t next = 0;
        for (const StoredSample& sample : samples) {
            SCOPED_TRACE("sample of " + chartkit::FormatDateTime(sample.time) + " in file " +
                         std::to_string(sample.file) + " at " + std::to_string(sample.index));
            if (sample.readResult != 0) {
                EXPECT_EQ(sample.readResult, kNodeSilent);
                continue;
            }
            ASSERT_EQ(sample.words.size(), static_cast<size_t>(kDevices));
            const int64_t from = int64_t{sample.time} * 1000;
            bool found = false;
            for (size_t i = next; i < reads.size() && reads[i].unixMs < from + 1000 + kReadSlackMs; ++i) {
                const auto& read = reads[i];
                if (read.node != kNode || read.address != 100 || read.unit != 1 ||
                    read.values.size() != static_cast<size_t>(kDevices) || read.unixMs < from)
                    continue;
                if (std::equal(read.values.begin(), read.values.end(), sample.words.begin())) {
                    found = true;
                    next = i + 1;
                    break;
                }
            }
            EXPECT_TRUE(found) << "no read of the node gave " << sample.words[0] << " "
                               << sample.words[1] << " " << sample.words[2] << " then";
        }
    }

    demo::InstallSources m_sources;
    demo::NodeProgram m_nodes;
    std::unique_ptr<demo::DemoClient> m_client;
    std::vector<pid_t> m_serverPids;
    platform::MessageBoxRecorder m_boxes;
    std::unique_ptr<platform::qt::QtMessagePump> m_pump;
    std::unique_ptr<outside::launcher::LauncherHost> m_host;
};

TEST_F(SamplingRoadTest, ViewsSampleThePlantIntoFilesThatHoldWhatTheNodesAnswered) {
    // ---- the device view, its database and polling
    tallyscope::STallyScope* view = newView();
    ASSERT_NE(view, nullptr) << "the launcher host made no view";
    auto* framework = static_cast<chartkit::CChartKit*>(view->framework);
    auto* display = dynamic_cast<unitchart::CUnitChart*>(framework->GetGraphDisplay());
    auto* source = static_cast<chartkit::CDataSource*>(view->source);
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(source->GetTable().GetFieldCount(chartkit::kFieldTypeItem), static_cast<platform::DWORD>(kDevices));
    chartkit::CGraphFrame* frame = chartkit::GraphFrameOf(framework->GetFrame());
    ASSERT_NE(frame, nullptr);
    // The items' limits, as set on the item list: the bars span 0 to 3000, alarms above 2000.
    for (platform::DWORD i = 0; i < source->GetTable().GetFieldCount(); ++i) {
        chartkit::CGDBField* field = source->GetTable().GetField(i);
        ASSERT_EQ(field->AddFieldProprety(chartkit::kPropUpperLimit, 3000.0), 0u);
        ASSERT_EQ(field->AddFieldProprety(chartkit::kPropAlarmUpperLimit, 2000.0), 0u);
        ASSERT_EQ(field->AddFieldProprety(chartkit::kPropAlarmLowerLimit, 0.0), 0u);
        ASSERT_EQ(field->AddFieldProprety(chartkit::kPropLowerLimit, 0.0), 0u);
    }
    // "Poll continuously": a new database is asked for (yes), chosen and set up in the sampling
    // method dialog, then polled.
    std::string savingText;
    bool methodShown = false;
    testing_support::onNextModal(
        [&](QWidget* window) {
            methodShown = true;
            savingText = fillSamplingMethod(window);
        },
        nullptr, kDialogWaitMs);
    m_boxes.answerWith({platform::IDYES});
    ASSERT_TRUE(frame->OnCommand(chartkit::kButtonPollContinuously));
    ASSERT_TRUE(methodShown);
    {
        chartkit::CFileMaxSizeProperty chosen;  // the saving method chosen, as the form shows it
        chosen.SetLimitation(2);
        chosen.SetSubMethod(2, 1);
        chosen.SetMaxFileSize(demo::kRoadFileSize);
        EXPECT_EQ(savingText, chartkit::SavingMethodText(chosen));
        chartkit::CGatheringProperty saved;
        ASSERT_EQ(saved.LoadPermancenc(settingsPath().c_str(), nullptr, false), 0u);
        EXPECT_EQ(saved.GetGatheringMethod(), chartkit::kGatheringAlways);
        EXPECT_EQ(saved.GetAlwaysGatheringInterval()->GetGatheringInterval(), demo::kRoadInterval);
        EXPECT_FALSE(saved.GetAlwaysGatheringInterval()->IsUsingCache());
        EXPECT_EQ(saved.GetFileSizeProperty()->GetLimitation(), 2u) << "a maximum size";
        EXPECT_EQ(saved.GetFileSizeProperty()->GetMaxFileSize(), demo::kRoadFileSize);
        EXPECT_EQ(saved.GetFileSizeProperty()->GetSubMethod(2), 1u) << "then the next file";
        EXPECT_FALSE(saved.GetFileSizeProperty()->IsEnableToAbandonData());
    }
    ASSERT_EQ(framework->GetDatabasePath(), settingsPath().string());
    ASSERT_TRUE(framework->IsDBAccessOk());
    ASSERT_EQ(m_boxes.shown().size(), 1u) << "only the new database's question";
    EXPECT_EQ(m_boxes.shown()[0].flags & 0xF, static_cast<platform::UINT>(platform::MB_YESNO));
    const uint32_t timeBar = framework->DisplayScreenTypeToDSHnale(0)->timeBar;
    ASSERT_TRUE(demo::pumpViewsUntil([&] { return demo::databaseRecords(timeBar) >= 2 * kRecordsPerFile + 1; }, 60s))
        << demo::databaseRecords(timeBar) << " records" << state(*framework);

    // ---- the node program killed and restarted while the engine polls
    const int64_t killedMs = wallMs();
    ASSERT_EQ(m_nodes.kill(), 128 + SIGKILL);
    const uint32_t beforeGap = demo::databaseRecords(timeBar);
    demo::pumpViewsUntil([] { return false; }, 3s);  // the plant is gone for three seconds
    startNodes();
    const int64_t backMs = wallMs();
    // Three samples read from the restarted node.
    const auto readSince = [&](int64_t ms) {
        std::vector<StoredSample> stored;
        std::string why;
        demo::readStoredSamples(settingsPath(), stored, why);
        return std::count_if(stored.begin(), stored.end(), [&](const StoredSample& s) {
            return s.readResult == 0 && int64_t{s.time} * 1000 >= ms;
        });
    };
    ASSERT_TRUE(demo::pumpViewsUntil([&] { return readSince(backMs) >= 3; }, 60s))
        << "the engine did not resume: " << demo::databaseRecords(timeBar) << " records" << state(*framework);
    EXPECT_GT(demo::databaseRecords(timeBar), beforeGap);
    EXPECT_EQ(processesOf(home(), "TOLLAN.EXE"), m_serverPids) << "the server was not restarted";
    ASSERT_TRUE(stopPolling(*framework));

    // ---- the files on disk
    std::vector<StoredSample> samples;
    std::string error;
    ASSERT_TRUE(demo::readStoredSamples(settingsPath(), samples, error)) << error;
    ASSERT_EQ(samples.size(), demo::databaseRecords(timeBar));
    const std::vector<fs::path> files = demo::dataFiles(settingsPath());
    EXPECT_GE(files.size(), 3u) << "the files roll over by size";
    // Every file but the newest is full with three records.
    for (const StoredSample& sample : samples) {
        EXPECT_LT(sample.index, static_cast<uint32_t>(kRecordsPerFile));
        if (sample.file + 1 < files.size() && sample.index == 0) {
            EXPECT_EQ(std::count_if(samples.begin(), samples.end(),
                                    [&](const StoredSample& s) { return s.file == sample.file; }),
                      kRecordsPerFile)
                << "file " << sample.file;
        }
    }
    expectSamplesAsTheNodeAnswered(samples);
    // The time bar's range spans all files: the oldest file's first sample, the newest file's
    // last, the samples of every file.
    int32_t rangeFirst = 0, rangeLast = 0;
    uint32_t rangeFiles = 0, rangeRecords = 0;
    ASSERT_EQ(EasyGetTimeBarRange(timeBar, &rangeFirst, &rangeLast, &rangeFiles, &rangeRecords), 0);
    EXPECT_EQ(rangeFirst, samples.front().time);
    EXPECT_EQ(rangeLast, samples.back().time);
    EXPECT_EQ(rangeFiles, files.size());
    EXPECT_EQ(rangeRecords, samples.size());
    // The gap: the seconds the node was gone hold no value, only samples that carry the failed
    // read; failed reads only then; good samples before and after it.
    const int32_t gapFrom = static_cast<int32_t>((killedMs + 999) / 1000);
    const int32_t gapTo = static_cast<int32_t>(backMs / 1000) - 1;
    int before = 0, failed = 0, after = 0;
    size_t lastBefore = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const StoredSample& sample = samples[i];
        if (sample.time >= gapFrom && sample.time <= gapTo) {
            EXPECT_NE(sample.readResult, 0u) << "a value of " << chartkit::FormatDateTime(sample.time)
                                             << " while the node was gone";
        }
        if (sample.readResult != 0) {
            ++failed;
            EXPECT_GE(int64_t{sample.time} * 1000 + 1000 + kReadSlackMs, killedMs)
                << "a failed read before the node was killed";
            EXPECT_LE(int64_t{sample.time} * 1000, backMs) << "a failed read after the node was back";
        } else if (sample.time < gapFrom) {
            ++before;
            lastBefore = i;
        } else {
            ++after;
        }
    }
    EXPECT_GE(before, 2 * kRecordsPerFile);
    EXPECT_GE(after, 3);
    EXPECT_GE(failed + (gapTo - gapFrom + 1 > 0 ? 0 : 1), 1) << "no sample marks the gap";
    // The counter restarted with the node program: the samples after the gap hold its new values.
    EXPECT_LT(samples.back().words[0], samples[lastBefore].words[0]);

    // ---- the view lists the stored samples and draws its bars
    unitchart::CUnitChartWnd* table = display->GetMainWindow();
    ASSERT_NE(table, nullptr);
    auto* calculator = framework->GetCalculator();
    ASSERT_NE(calculator, nullptr);
    for (const StoredSample& sample : samples) {
        SCOPED_TRACE(chartkit::FormatDateTime(sample.time));
        ASSERT_EQ(EasySetTimeBarPositionIndex(timeBar, sample.file, sample.index), 0);
        ASSERT_EQ(calculator->OneTimeRead(0, false), 0u);
        calculator->UpdateData(0);
        demo::pumpViewsUntil([] { return false; }, 0ms);
        ASSERT_EQ(table->GetRowCount(), kDevices);
        for (int row = 0; row < kDevices; ++row) {
            EXPECT_EQ(table->RowField(row)->GetErrorCode(), sample.readResult);
            EXPECT_EQ(table->RowText(row, chartkit::kPropDeviceName), "D" + std::to_string(100 + row));
            if (sample.readResult == 0)
                EXPECT_EQ(std::stod(table->RowText(row, chartkit::kPropValue)), sample.words[row]);
            else
                EXPECT_EQ(unitchart::CellText(chartkit::kPropValue, table->RowField(row)->GetErrorCode(),
                                              table->RowText(row, chartkit::kPropValue)),
                          " ####");
        }
    }
    // The last sample (a good one) shown: each row has its bar.
    ASSERT_EQ(samples.back().readResult, 0u);
    for (int row = 0; row < kDevices; ++row) {
        const chartkit::CGDBField* field = table->RowField(row);
        unitchart::SBarInput bar;
        bar.dataType = field->GetPropertyDeviceDataType();
        bar.upper = field->GetUpperLimitValue();
        bar.alarmUpper = field->GetUpperAlarmLimitValue();
        bar.alarmLower = field->GetUpperAlarmLowerLimitValue();
        bar.lower = field->GetLowerLimitValue();
        bar.value = field->GetPropertyValue();
        const unitchart::SBarDrawing drawn = unitchart::BarOf(bar, chartkit::RECT{0, 0, 200, 20}, table->GetSettings());
        EXPECT_NE(drawn.shape, unitchart::EBarShape::None) << row;
    }
    // The bar column shown, as the Display page of the settings shows it (hidden at first).
    unitchart::CUnitScopeData& columns = table->GetColumns();
    for (unitchart::SUnitScopeColumn& column : columns.columns) {
        if (column.propertyId == 0) column.visible = 1;
    }
    unitchart::ComputeStarts(columns);
    table->Apply();
    // Wide enough for the table and its bar column.
    frame->GetHost()->resize(1200, 420);
    demo::pumpViewsUntil([] { return false; }, 200ms);
    EXPECT_FALSE(testing_support::saveScreenshot(*frame->GetHost(), "e2e-sampling-road-device-view").empty());

    // ---- the data edit dialog changes one sample: its form opened with the view's Data Edit,
    // the value typed into the record list
    const StoredSample changed = samples[1];
    ASSERT_EQ(changed.readResult, 0u);
    framework->ClearModify();
    SampleEdit edit;
    testing_support::onNextModal([&](QWidget* window) { edit = editInForm(window, 1, 2, "4242"); },
                                 nullptr, kDialogWaitMs);
    ASSERT_TRUE(frame->OnCommand(chartkit::kCmdDataEdit));
    ASSERT_TRUE(edit.shown);
    EXPECT_TRUE(framework->IsModified()) << "the dialog's OK reached the view";
    EXPECT_TRUE(edit.heldSurface);
    ASSERT_EQ(edit.columnBefore.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(edit.timesBefore[i], chartkit::FormatDateTime(samples[i].time)) << i;
        EXPECT_EQ(edit.columnBefore[i], samples[i].readResult == 0 ? std::to_string(samples[i].words[1])
                                                                   : "Error(" + std::to_string(kNodeSilent) + ")")
            << i;
    }
    ASSERT_TRUE(edit.historyMade);
    EXPECT_EQ(edit.prior, std::to_string(changed.words[1]));
    EXPECT_EQ(edit.shownAfter, "4242");
    ASSERT_EQ(edit.historyEntries, 1u);
    EXPECT_EQ(edit.command, static_cast<uint32_t>(chartkit::DB_HISTORY_CHANGE_VALUE));
    EXPECT_EQ(edit.file, changed.file);
    EXPECT_EQ(edit.index, changed.index);
    EXPECT_EQ(edit.oldText, edit.prior);
    EXPECT_EQ(edit.newText, "4242");
    EXPECT_EQ(edit.endCode, platform::IDOK);
    for (size_t i = 1; i < m_boxes.shown().size(); ++i) ADD_FAILURE() << "message box: " << m_boxes.shown()[i].text;
    std::vector<StoredSample> edited;
    ASSERT_TRUE(demo::readStoredSamples(settingsPath(), edited, error)) << error;
    ASSERT_EQ(edited.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        std::vector<uint16_t> expected = samples[i].words;
        if (i == 1) expected[1] = 4242;
        EXPECT_EQ(edited[i].words, expected) << i;
        EXPECT_EQ(edited[i].time, samples[i].time) << i;
    }

    // ---- the CSV export holds what the files hold
    const fs::path csv = home() / "press.csv";
    ASSERT_EQ(demo::exportSamples(source->GetTable(), settingsPath(), csv, error), 0u) << error;
    std::ifstream in(csv, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 7 + edited.size());
    EXPECT_EQ(lines[0], "Node,PRESS1,PRESS1,PRESS1");
    EXPECT_EQ(lines[1], "Device,D100,D101,D102");
    for (size_t i = 0; i < edited.size(); ++i) {
        const StoredSample& s = edited[i];
        const auto value = [&](int word) { return s.readResult == 0 ? std::to_string(s.words[word]) : "####"; };
        EXPECT_EQ(lines[7 + i], chartkit::FormatDateTime(s.time) + "," + value(0) + "," + value(1) + "," + value(2))
            << i;
    }

    // ---- the server ended with SIGTERM while it polls
    ASSERT_EQ(framework->GoPollingStart(), 0u);
    const uint32_t polled = demo::databaseRecords(timeBar);
    ASSERT_TRUE(demo::pumpViewsUntil([&] { return demo::databaseRecords(timeBar) >= polled + 2; }, 60s));
    const uint32_t taken = demo::databaseRecords(timeBar);
    ASSERT_EQ(m_client->stopServer(20s, error), 0) << error;
    ASSERT_TRUE(demo::pumpViewsUntil([&] { return processesOf(home(), "TOLLAN.EXE").empty(); }, 20s));
    std::vector<StoredSample> ended;
    ASSERT_TRUE(demo::readStoredSamples(settingsPath(), ended, error)) << error;
    EXPECT_GE(ended.size(), taken) << "a sample taken before the end is missing";
    for (size_t i = 0; i < edited.size() && i < ended.size(); ++i) EXPECT_EQ(ended[i].words, edited[i].words) << i;
    std::vector<StoredSample> fresh(ended.begin() + static_cast<std::ptrdiff_t>(edited.size()), ended.end());
    expectSamplesAsTheNodeAnswered(fresh);
    // The engine's own reader opens every file and walks all its records.
    for (const fs::path& file : demo::dataFiles(settingsPath())) {
        dbengine::CDeviceDataFile data;
        ASSERT_TRUE(data.Open(file.string(), false)) << file;
        EXPECT_EQ(data.GetReachableCount(), data.GetRecordCount()) << file;
        EXPECT_FALSE(data.DamageMet()) << file;
    }
}

}  // namespace
}  // namespace e2e
