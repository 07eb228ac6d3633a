// The demo's sampling road: the view, its database and polling, then the table, CSV and PNG.
#include "sampling_demo.h"
#include "sampling_road.h"
#include "demo_run.h"

#include "chartkit/browser_sheet.h"
#include "chartkit/chart_kit.h"
#include "chartkit/common_helpers.h"
#include "chartkit/device_registration.h"
#include "chartkit/graph_frame.h"
#include "launcher/launcher_host.h"
#include "tallyscope/program_file.h"
#include "tallyscope/view.h"
#include "toleasy/toleasy.h"

#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/system_home.h"
#include "platform/window.h"
#include "platform_qt/qt_message_pump.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace demo {

namespace fs = std::filesystem;

namespace {

// Runs a device view inside this process with nobody at the screen: a timer answers the wizard,
// hooks answer the file and settings dialogs, and a presenter answers the message boxes. It then
// starts polling, waits until the database holds enough records, stops polling, and turns the
// stored samples into a printed table, a CSV file and a picture. Waiting goes through
// pumpViewsUntil, which serves both the platform's messages and Qt's events, as a plain sleep
// would leave the view standing still. Registry value, hooks and presenter are held by objects
// whose destructors put them back on every return.
constexpr int kDevices = 3;
// Used twice: as the reserve on top of the sampling time, and as the limit for the polling to
// stop.
constexpr auto kWait = std::chrono::seconds(60);

int fail(const std::string& what) {
    std::fprintf(stderr, "corvane-demo: sampling road: %s\n", what.c_str());
    return 1;
}

}  // namespace

bool pumpViewsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        chartkit::PumpWaitingMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Tested after the pumping and before the time limit, so a condition met in the last round
        // still counts, and even a timeout of 0 pumps and tests once.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        // Sleeps until a platform message comes, but 5 ms at most, so that Qt's events and `done`
        // also get their turn when the queue stays quiet.
        pollfd fd{platform::messageQueueFd(), POLLIN, 0};
        poll(&fd, 1, 5);
    }
}

namespace {

// The process's widget application, offscreen unless a platform is chosen.
void ensureApplication() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) return;
    // The last argument of 0 keeps a value that is already set. It has to be in the environment
    // before the QApplication is made, which reads it then.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because QApplication keeps using argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "corvane-demo";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

// Answers the view program's wizard when it shows: the device and the count typed, Finish.
void answerWizard(const std::string& device, bool& answered) {
    // The timer belongs to the application and outlives this call. `answered` is captured by
    // reference, so the caller's variable must live until the timer has stopped.
    auto* timer = new QTimer(QCoreApplication::instance());
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, device, &answered] {
        QWidget* sheet = QApplication::activeModalWidget();
        // The controls are looked up by object name, which is their control id in decimal. Until
        // all four are found in the active modal window the timer just tries again, every 10 ms.
        auto* deviceBox = sheet ? sheet->findChild<QLineEdit*>(QString::number(chartkit::kCtlInputDevice)) : nullptr;
        auto* countBox = sheet ? sheet->findChild<QLineEdit*>(QString::number(chartkit::kCtlInputCount)) : nullptr;
        auto* next = sheet ? sheet->findChild<QPushButton*>(QString::number(chartkit::kCtlSheetNext)) : nullptr;
        auto* finish = sheet ? sheet->findChild<QPushButton*>(QString::number(chartkit::kCtlSheetOK)) : nullptr;
        if (deviceBox && countBox && next && finish) {
            // Stopped before the clicks, so that events handled during them cannot answer a second
            // time; deleteLater because this is the timer's own handler.
            timer->stop();
            timer->deleteLater();
            deviceBox->setText(QString::fromStdString(device));
            countBox->setText(QString::number(kDevices));
            next->click();
            finish->click();
            answered = true;
        } else if (clock->elapsed() > 20000) {
            timer->stop();
            timer->deleteLater();
            // After 20 seconds the open dialog is rejected, so that its modal loop ends and the
            // caller gets control back with `answered` still false.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
        }
    });
    timer->start();
}

// What the user sets once for the road: the database's file and settings, yes to a new
// database; the previous presenter and hooks are restored at the end.
class RoadChoices {
public:
    explicit RoadChoices(const fs::path& database) {
        m_presenter = platform::setMessageBoxPresenter([](const platform::MessageBoxRequest& request) {
            // The low four bits hold the set of buttons, the higher ones icon and default button,
            // so the mask finds a yes/no box whatever its icon. Other boxes are printed and get
            // their default button.
            if ((request.flags & 0xF) == platform::MB_YESNO) return platform::IDYES;  // a new database
            std::fprintf(stderr, "corvane-demo: sampling road: %s\n", request.text.c_str());
            return platform::messageBoxDefaultButton(request.flags);
        });
        // The hooks hold their own copy of the path, as they are called long after the
        // constructor's argument may be gone.
        chartkit::SetSaveFileDialogHook([database](const chartkit::SFileDialogRequest&, std::string& path) {
            path = database.string();
            return true;
        });
        chartkit::SetMethodSettingHook([database](std::string& name, chartkit::CGatheringProperty& settings,
                                                  int fileChoice) {
            name = database.string();
            return enterGatheringSettings(name, settings, fileChoice);
        });
    }
    ~RoadChoices() {
        chartkit::SetMethodSettingHook(nullptr);
        chartkit::SetSaveFileDialogHook({});
        platform::setMessageBoxPresenter(std::move(m_presenter));
    }
    RoadChoices(const RoadChoices&) = delete;
    RoadChoices& operator=(const RoadChoices&) = delete;

private:
    // The presenter that was set before, moved back by the destructor. A copy of this object would
    // put it back a second time, hence no copying.
    platform::MessageBoxPresenter m_presenter;
};

void printSamples(const std::vector<StoredSample>& samples, const std::string& node,
                  const std::string& device) {
    std::printf("\nStored samples of %s from %s (%d words each), oldest first:\n  %-4s %-5s %-19s",
                node.c_str(), device.c_str(), kDevices, "file", "index", "time");
    // The headings are offsets from the first device: with D100 the column "+2" holds D102.
    for (int i = 0; i < kDevices; ++i) std::printf(" %8s", ("+" + std::to_string(i)).c_str());
    std::printf("\n");
    for (const StoredSample& s : samples) {
        std::printf("  %-4u %-5u %-19s", s.file, s.index, chartkit::FormatDateTime(s.time).c_str());
        for (uint16_t word : s.words) std::printf(" %8u", word);
        std::printf("\n");
    }
}

}  // namespace

fs::path samplingRoadFolder() {
    return platform::systemHome() / "demo-sampling";
}

int runSamplingRoad(const std::string& node, const std::string& device, int seconds) {
    ensureApplication();
    const fs::path folder = samplingRoadFolder();
    std::error_code ec;
    // Clears away the files of the last run, so that the database is created new and its records
    // count from none.
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    const fs::path database = folder / "press.#DB";
    // Small data files, so that they roll over within the run: the engine reads its "mega" once,
    // when the first database opens; the user's value is back once the road ends.
    const auto previous = platform::regReadDword(platform::HKEY_CURRENT_USER, kEngineEnvironmentKey, kOneMegaValue);
    // Made before the value is written, so every return below restores it. An empty `value` means
    // that there was none before, and the destructor then deletes the entry instead of writing
    // one.
    struct Restore {
        std::optional<platform::DWORD> value;
        ~Restore() {
            if (value)
                platform::regWriteDword(platform::HKEY_CURRENT_USER, kEngineEnvironmentKey, kOneMegaValue, *value);
            else if (platform::HKEY key = 0;
                     platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, kEngineEnvironmentKey, &key) == 0) {
                platform::RegDeleteValue(key, kOneMegaValue);
                platform::RegCloseKey(key);
            }
        }
    } restore{previous};
    if (platform::regWriteDword(platform::HKEY_CURRENT_USER, kEngineEnvironmentKey, kOneMegaValue,
                                kRoadOneMega) != 0)
        return fail("cannot set " + std::string(kOneMegaValue));

    // Declared after `restore` and before `host`: destruction runs backwards, so the host goes
    // first, while the hooks are still in place, and the registry value is put back last.
    RoadChoices choices(database);
    platform::qt::QtMessagePump pump;
    // The views run in this process as in the launcher's: its host on the installed programs.
    tallyscope::setHostFolderForTest(platform::installDir());
    outside::launcher::LauncherHost host;
    bool answered = false;
    // Must come before startProgram: the wizard is modal, so the answer has to come from a timer
    // that fires while that call is still waiting.
    answerWizard(device, answered);
    if (platform::DWORD r = host.startProgram("Device Table", node))
        return fail("the device view did not start: " + std::to_string(r));
    tallyscope::STallyScope* view = nullptr;
    // The view is looked up by its key, as startProgram returns only a status; the first one found
    // among keys 1 to 199 is taken.
    for (platform::DWORD key = 1; key < 200 && view == nullptr; ++key) view = ts_GetTallyScopeFromKey(key);
    if (view == nullptr || !answered) return fail("the device view was not made");
    auto* framework = static_cast<chartkit::CChartKit*>(view->framework);
    chartkit::CGraphFrame* frame = chartkit::GraphFrameOf(framework->GetFrame());
    // Every return from here on calls this first; the later steps use `framework` and `frame`, so
    // it must come after their last use.
    auto destroy = [&] {
        framework->ClearModify();
        ts_DestroyTallyScope(view);
    };
    if (frame == nullptr || !frame->OnCommand(chartkit::kButtonPollContinuously) ||
        !framework->IsDBAccessOk()) {
        destroy();
        return fail("the database " + database.string() + " could not be registered");
    }
    std::printf("\nSampling road: %s %s and the next %d words every second into %s\n", node.c_str(),
                device.c_str(), kDevices - 1, database.c_str());
    const uint32_t timeBar = framework->DisplayScreenTypeToDSHnale(0)->timeBar;
    // At least 3 samples: one second asked for still gives 3, with a limit of 3 + 60 = 63 seconds.
    const uint32_t wanted = static_cast<uint32_t>(seconds < 3 ? 3 : seconds);
    // One sample a second, plus a minute for the engine to start on a busy machine; a signal
    // ends the wait the way it ends the report's.
    const bool sampled = pumpViewsUntil(
        [&] { return stopSignal() != 0 || databaseRecords(timeBar) >= wanted; },
        std::chrono::seconds(wanted) + kWait);
    platform::DWORD status = 1;
    // Polling is stopped before the signal and the sample count are looked at, so all three
    // outcomes leave by way of a stopped engine.
    framework->PollingStop();
    // A status query that fails also ends the wait, as no further status can be expected from it.
    pumpViewsUntil([&] { return framework->GetPollingStatus(&status) != 0 || status == 0; }, kWait);
    if (stopSignal() != 0) {
        destroy();
        std::fprintf(stderr, "corvane-demo: ended by signal %d\n", stopSignal());
        // The same convention as for the children: SIGINT (2) gives 130, SIGTERM (15) gives 143.
        return 128 + stopSignal();
    }
    if (!sampled) {
        destroy();
        return fail("fewer than " + std::to_string(wanted) + " samples within " +
                    std::to_string(wanted + kWait.count()) + " seconds");
    }

    std::vector<StoredSample> samples;
    std::string error;
    if (!readStoredSamples(database, samples, error)) {
        destroy();
        return fail(error);
    }
    printSamples(samples, node, device);
    const fs::path csv = folder / "press.csv";
    if (exportSamples(static_cast<chartkit::CDataSource*>(view->source)->GetTable(), database, csv, error) != 0) {
        destroy();
        return fail(error);
    }
    std::printf("CSV export: %s\n", csv.c_str());
    // The view at the newest sample.
    const StoredSample& last = samples.back();
    // The order matters for the picture: the time bar moves to the newest sample, the calculator
    // reads and updates the values there, and the pumping below lets the window paint them.
    EasySetTimeBarPositionIndex(timeBar, last.file, last.index);
    if (auto* calculator = framework->GetCalculator()) {
        calculator->OneTimeRead(0, false);
        calculator->UpdateData(0);
    }
    // The condition is never true, so this pumps for the full 100 ms.
    pumpViewsUntil([] { return false; }, std::chrono::milliseconds(100));
    const fs::path picture = folder / "device-view.png";
    QWidget* window = frame->GetHost();
    // The picture is taken before destroy(), which ends the view; the result is kept so that the
    // view is gone before a failure is reported.
    const bool saved = window != nullptr && window->grab().save(QString::fromStdString(picture.string()), "PNG");
    destroy();
    if (!saved) return fail("the view's picture could not be saved to " + picture.string());
    std::printf("Device view: %s\n", picture.c_str());
    return 0;
}

}  // namespace demo
