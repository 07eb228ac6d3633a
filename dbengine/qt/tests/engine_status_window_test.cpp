// The status window over the real engine library, loaded by name as the data server loads it: the
// engine makes the window through its server, the window lists what the engine opens, starts and
// stops polling, refuses a start while a view holds TolEasy's view-control lock, shows a
// database's accesses in the detail window, closes a database and keeps the status file.
#include "dbengine_qt/engine_status_window.h"

#include "dbengine_qt/status_forms.h"
#include "dbengine_qt/status_texts.h"

#include "chartkit/gathering_property.h"
#include "dbengine/system_error_codes.h"
#include "tolapi/error_texts.h"
#include "toleasy/toleasy.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"
#include "platform/window.h"
#include "platform/window_title.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace dbengine_qt {
namespace {

using namespace dbengine;
using namespace std::chrono_literals;

// A data server with no nodes: it makes the status window and refuses device reads.
class WindowServer : public CWyrApiServer {
public:
    // The library handle is borrowed. The fixture opens it before making the server and closes it
    // after the server is gone.
    explicit WindowServer(void* library) : m_library(library) {}
    bool IsStopping() override { return false; }
    // Answers at once without looking at the arguments. The tests follow polling states and access
    // counts, not sampled values, so a scan that gets no data is enough.
    DWORD ReadDevice(DWORD, const CScheduleItemHead&, const tolapi::CDevSpecification&) override {
        return kNoNode;
    }
    DWORD ReadDeviceCached(DWORD, const CScheduleItemHead&,
                           const tolapi::CDevSpecification&) override {
        return kNoNode;
    }
    DWORD GetNodeSettings(DWORD, SNodeSettings*) override { return kNoNode; }
    DWORD ValuesToDeviceForm(void*, const void*, DWORD, const tolapi::CDevSpecification&) override {
        return kNoNode;
    }
    platform::WORD GetProvideSheetId(const char*) override { return 0; }
    DWORD ResolveDevice(const char*, const char*, platform::WORD, platform::WORD,
                        tolapi::CDevSpecification*) override {
        return kNoNode;
    }
    DWORD GetIPAdr(const char*, DWORD*) override { return kNoNode; }
    bool IPAdrToNodeName(DWORD, char[32]) override { return false; }
    bool FindQMRSymbol(DWORD, platform::WORD, char[32]) override { return false; }
    bool FindQMRSymbolDevice(DWORD, const char*, tolapi::DEVADRSTR*) override { return false; }
    // Answers false throughout, so the refused start in the first test cannot come from here; it
    // comes from the lock taken with EasyLockTallyScopeControl.
    bool IsViewControlLocked() override { return false; }
    // Runs inside the engine's creation call. The new window goes back to the engine and is also
    // kept in the member, which is how the tests reach the form, the model and the source behind
    // it.
    IDBStatusWindow* CreateStatusWindow(CDataBaseEngineAPI* engine) override {
        window = CEngineStatusWindow::create(engine, m_library);
        return window;
    }
    void ShowWarningBox(const std::string&) override {}
    IDBResults* GetDBResults() override { return nullptr; }
    IDeviceResults* GetDeviceResults() override { return nullptr; }

    // Not owned here. A test that deletes its engine and makes another sets this to null first, so
    // that the check in createEngine proves a new window and not the old pointer.
    CEngineStatusWindow* window = nullptr;

private:
    static constexpr DWORD kNoNode = 9470;
    void* m_library;
};

// A file that cannot be opened gives an empty string. A check that some text is absent would
// therefore also pass on a missing file, which is why the first test looks for "line.#DB" before
// it expects no state element.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// SetUp loads the library and writes a settings file but makes no engine. A test calls
// createEngine itself, which lets it set the language first or do without an engine.
class EngineStatusWindowTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. RTLD_LOCAL
        // keeps the library's symbols out of the global scope, so they are reached through this
        // handle.
        m_library = ::dlopen(DBENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << ::dlerror();
        m_server = std::make_unique<WindowServer>(m_library);
        // Writes the settings file that the tests open as a database: gathering all the time at
        // interval 1. The property test expects to find this 1 in the dialog.
        chartkit::CGatheringProperty settings;
        settings.SetGatheringMethod(chartkit::kGatheringAlways);
        settings.GetAlwaysGatheringInterval()->SetGatheringInterval(1);
        ASSERT_EQ(settings.SavePermancenc(settingsPath().c_str()), 0u);
    }
    void TearDown() override {
        // TearDown also runs when SetUp or the test stopped early, hence the null checks. The
        // order matters: the engine uses the server and runs code from the library, so it goes
        // first, then the server, and the library is unloaded last.
        unsetenv("CORVANE_LANGUAGE");
        if (m_engine != nullptr) m_engine->DeleteDataBaseEngine();
        m_engine = nullptr;
        m_server.reset();
        if (m_library != nullptr) ::dlclose(m_library);
        SystemHomeTest::TearDown();
    }
    std::string settingsPath() const { return (home() / "line.#DB").string(); }
    // Handed to the engine at creation. It stays the same within a test, so a second engine reads
    // what the first one left there.
    std::filesystem::path statusPath() const { return home() / "engine.#DBS"; }

    // Finds the factory by its exported name, as there is no link-time reference to it. The
    // factory fills m_engine and asks the server for the window during the call, so the window
    // must exist as soon as it returns 0. The engine's thread is started after that.
    void createEngine() {
        auto create = reinterpret_cast<PFN_CreateDataBaseEngine>(
            ::dlsym(m_library, kCreateDataBaseEngineName));
        ASSERT_NE(create, nullptr);
        ASSERT_EQ(create(&m_engine, m_server.get(), statusPath().c_str(), 0), 0u);
        ASSERT_NE(m_server->window, nullptr);
        m_engine->StartDBEngineThread();
    }
    // Runs the window's messages and Qt's until `done` holds or `limit` passed.
    template <typename Done>
    bool pumpUntil(Done done, std::chrono::milliseconds limit = 5s) {
        // The steady clock keeps the limit right when the system time is changed. A condition that
        // cannot hold turns the call into a plain wait that still serves messages, as in the 300
        // ms waits below.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            platform::MSG message;
            // The window's queue is emptied and Qt's events are run before the condition is looked
            // at, so a notice that changes the list counts in the same round.
            while (platform::PeekMessage(&message, 0, 0, 0, platform::PM_REMOVE))
                platform::DispatchMessage(&message);
            QCoreApplication::processEvents();
            if (done()) return true;
            // Leaves time to the engine's thread between rounds instead of spinning.
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    // The widgets carry their decimal control id as object name. An id the form does not have
    // gives null.
    QPushButton* button(int id) {
        return m_server->window->form()->findChild<QPushButton*>(QString::number(id));
    }
    QTreeWidget* list() { return m_server->window->form()->findChild<QTreeWidget*>("4001"); }
    // Reads the first row. An empty list gives an empty string, so a condition may ask for a cell
    // before the row has come. Column 0 is the name, 1 the access count, 4 the state and 5 the
    // folder.
    QString cell(int column) {
        return list()->topLevelItemCount() > 0 ? list()->topLevelItem(0)->text(column) : QString();
    }

    void* m_library = nullptr;
    std::unique_ptr<WindowServer> m_server;
    CDataBaseEngineAPI* m_engine = nullptr;
    // Takes the message boxes in place of the screen, so a click that raises one returns and the
    // test can read its text.
    platform::MessageBoxRecorder m_boxes;
};

// One database goes through its whole life here, and each stage starts from the state the one
// before it left. Its access count runs 1, 2, 1, and then the row is gone.
TEST_F(EngineStatusWindowTest, TheWindowListsStartsStopsAndClosesTheEnginesDatabases) {
    createEngine();
    CEngineStatusWindow& window = *m_server->window;
    EXPECT_NE(window.GetWindowHandle(), 0);
    EXPECT_EQ(window.statusPath(), statusPath().string());
    // Puts the form on the screen. The list works without it: the restart test reads rows and
    // never calls this.
    m_engine->DispDB();
    ASSERT_NE(window.form(), nullptr);
    EXPECT_TRUE(window.form()->isVisible());

    // The window's own open: the row comes with the engine's notice.
    EXPECT_EQ(window.source().openDatabase(settingsPath()), 0u);
    // An ASSERT, because the following lines use the row's item and would meet a null pointer
    // without it.
    ASSERT_TRUE(pumpUntil([&] { return list()->topLevelItemCount() == 1; }));
    EXPECT_EQ(cell(0), "line");
    EXPECT_EQ(cell(1), "1");
    EXPECT_EQ(cell(4), "Stop");
    EXPECT_EQ(cell(5).toStdString(), home().string());
    // The open is in the status file, without a state.
    EXPECT_NE(fileText(statusPath()).find("line.#DB"), std::string::npos);
    EXPECT_EQ(fileText(statusPath()).find("<DataBaseStatus>"), std::string::npos);

    // Polling Start: the row follows the engine, the file keeps the state.
    list()->setCurrentItem(list()->topLevelItem(0));
    // The buttons act on the selected row, so nothing can be started before the selection is made.
    ASSERT_TRUE(button(kIdcStart)->isEnabled());
    QTest::mouseClick(button(kIdcStart), Qt::LeftButton);
    // The engine runs on its own thread and may already be sampling when the list is read, so
    // either text proves the start.
    ASSERT_TRUE(pumpUntil([&] { return cell(4) == "Polling..." || cell(4) == "Sampling..."; }));
    EXPECT_TRUE(button(kIdcStop)->isEnabled());
    EXPECT_FALSE(button(kIdcStart)->isEnabled());
    // The element is in the file while the database polls and is gone after a stop. A restarted
    // engine goes by it to resume.
    EXPECT_NE(fileText(statusPath()).find("<DataBaseStatus>"), std::string::npos)
        << fileText(statusPath());

    QTest::mouseClick(button(kIdcStop), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return cell(4) == "Stop"; }));
    EXPECT_EQ(fileText(statusPath()).find("<DataBaseStatus>"), std::string::npos);

    // While a view holds the view-control lock, the start is refused with 25045.
    ASSERT_EQ(EasyLockTallyScopeControl(), 0);
    QTest::mouseClick(button(kIdcStart), Qt::LeftButton);
    // The refusal box comes up inside the click itself, so it can be checked without serving
    // messages first.
    ASSERT_FALSE(m_boxes.shown().empty());
    EXPECT_EQ(m_boxes.shown().back().text, statusText(kTextViewLocked));
    pumpUntil([] { return false; }, 300ms);  // nothing may start meanwhile
    EXPECT_EQ(cell(4), "Stop");
    // Given back before going on, since starts further down would meet the same refusal while the
    // lock is held.
    EXPECT_EQ(EasyUnlockTallyScopeControl(), 0);

    // A client opens it too: two accesses, so it cannot be closed; the detail window lists both.
    std::vector<platform::WPARAM> notices;
    // The window procedure writes into the vector above by reference, so the vector has to outlive
    // the window. It notes the notification code from wParam and passes the message on to the
    // default handling.
    const platform::HWND client = platform::CreateWindow(
        0, [&](platform::HWND h, platform::UINT m, platform::WPARAM w, platform::LPARAM l) {
            if (m == kMessageDBNotify) notices.push_back(w);
            return platform::DefWindowProc(h, m, w, l);
        });
    void* handle = nullptr;
    // Opens the same settings file as the window did. This adds a second access to the one
    // database and no second row: the count in column 1 goes from 1 to 2.
    ASSERT_EQ(m_engine->CreateDataBase(handle, settingsPath().c_str(),
                                       CDataBaseEngineAPI::kOpenCallerOnly, kMessageDBNotify,
                                       client),
              0u);
    ASSERT_TRUE(pumpUntil([&] { return cell(1) == "2"; }));
    EXPECT_FALSE(button(kIdcClose)->isEnabled());
    // The title has to be set before Detail is clicked, because the list is read right after. Its
    // Japanese part shows that UTF-8 gets through unharmed.
    ASSERT_EQ(platform::SetWindowText(client, "Trend 表示 line"), platform::TRUE_VALUE);
    QTest::mouseClick(button(kIdcDetail), Qt::LeftButton);
    ASSERT_NE(window.detail(), nullptr);
    auto* accesses = window.detail()->findChild<QTreeWidget*>("4016");
    ASSERT_NE(accesses, nullptr);
    ASSERT_EQ(accesses->topLevelItemCount(), 2);
    // The rows come in the order of opening: the status window's own access first, then the
    // client's.
    EXPECT_EQ(accesses->topLevelItem(0)->text(0).toULong(),
              static_cast<unsigned long>(window.GetWindowHandle()));
    EXPECT_EQ(accesses->topLevelItem(1)->text(0).toULong(), static_cast<unsigned long>(client));
    EXPECT_EQ(accesses->topLevelItem(1)->text(2), "Normal");
    // The client's window by its title; the server's own window has none: its process names it.
    EXPECT_EQ(accesses->topLevelItem(1)->text(1), QString::fromUtf8("Trend 表示 line"));
    EXPECT_EQ(accesses->topLevelItem(0)->text(1),
              QString::fromStdString("process " + std::to_string(::getpid())));
    // The probe reached the client as a liveness notice.
    ASSERT_TRUE(pumpUntil([&] {
        return std::find(notices.begin(), notices.end(), kNotifyAlive) != notices.end();
    }));

    // Released by the client, it closes; the row, the detail window and the file entry go.
    m_engine->ReleaseDataBase(handle);
    ASSERT_TRUE(pumpUntil([&] { return cell(1) == "1"; }));
    ASSERT_TRUE(button(kIdcClose)->isEnabled());
    // The database is stopped by now, so the close goes through without the question asked for a
    // polling one.
    QTest::mouseClick(button(kIdcClose), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return list()->topLevelItemCount() == 0; }));
    EXPECT_EQ(window.detail(), nullptr);
    // The database must be gone from the engine too, whether it would count as used or as started.
    EXPECT_EQ(m_engine->GetUsedDBCount() + m_engine->GetStartDBCount(), 0);
    EXPECT_EQ(fileText(statusPath()).find("line.#DB"), std::string::npos);
    platform::DestroyWindow(client);
}

// The first engine is deleted while it still polls. No stop is given, so the state element stays
// in the status file and the second engine finds it there.
TEST_F(EngineStatusWindowTest, ARestartedEngineReopensThroughTheWindowAndResumesPolling) {
    createEngine();
    ASSERT_EQ(m_server->window->source().openDatabase(settingsPath()), 0u);
    ASSERT_TRUE(pumpUntil([&] { return list()->topLevelItemCount() == 1; }));
    list()->setCurrentItem(list()->topLevelItem(0));
    QTest::mouseClick(button(kIdcStart), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return cell(4) == "Polling..." || cell(4) == "Sampling..."; }));
    m_engine->DeleteDataBaseEngine();
    m_engine = nullptr;
    // Cleared so that createEngine's check sees the second engine's window.
    m_server->window = nullptr;

    // The new engine's window loads the file: the database is listed and polls again.
    createEngine();
    // Both conditions are in one wait, because the row can be listed before polling has resumed.
    // No button is clicked in this part: the start comes from the file.
    ASSERT_TRUE(pumpUntil([&] {
        return list()->topLevelItemCount() == 1 &&
               (cell(4) == "Polling..." || cell(4) == "Sampling...");
    }));
    EXPECT_EQ(cell(0), "line");
    EXPECT_NE(fileText(statusPath()).find("<DataBaseStatus>"), std::string::npos)
        << fileText(statusPath());
}

// Two rounds with the same dialog: while the database is stopped, OK writes the new interval to
// the file; while it polls, OK is refused and the file stays as it was.
TEST_F(EngineStatusWindowTest, ThePropertyCommandEditsTheSettingsInTheMethodDialog) {
    createEngine();
    CEngineStatusWindow& window = *m_server->window;
    m_engine->DispDB();
    ASSERT_EQ(window.source().openDatabase(settingsPath()), 0u);
    ASSERT_TRUE(pumpUntil([&] { return list()->topLevelItemCount() == 1; }));
    list()->setCurrentItem(list()->topLevelItem(0));
    // ChartKit's dialog on the database's settings, without the file choice, as the one page of
    // the engine's own help-pane host (dialog 25035): typed, OK.
    bool shown = false;
    // Has to be set up before the click. The click runs the dialog's own loop and returns when the
    // dialog has closed, so the checks are made from inside. The flag proves that they ran at all.
    testing_support::onNextModal([&](QWidget* dialog) {
        shown = true;
        EXPECT_EQ(dialog->objectName(), "25035");
        EXPECT_EQ(dialog->windowTitle(), "Sampling method");
        EXPECT_NE(dialog->findChild<QWidget*>("6002"), nullptr) << "the host's child frame";
        EXPECT_NE(dialog->findChild<QWidget*>("25066"), nullptr) << "the method page";
        EXPECT_FALSE(testing_support::saveScreenshot(*dialog, "dbengine_property_en").empty());
        auto* change = dialog->findChild<QPushButton*>("3045");
        ASSERT_NE(change, nullptr);
        EXPECT_FALSE(change->isEnabled());
        auto* interval = dialog->findChild<QSpinBox*>("3175");
        ASSERT_NE(interval, nullptr);
        // The 1 comes from the file written in SetUp. The 9 typed next differs from it, so the
        // saved file shows whether the edit arrived.
        EXPECT_EQ(interval->value(), 1);
        interval->setValue(9);
        dialog->findChild<QPushButton*>("1")->click();
    });
    QTest::mouseClick(button(kIdcProperty), Qt::LeftButton);
    EXPECT_TRUE(shown);
    // Read back from disk into a fresh object, so the check does not depend on what the dialog or
    // the engine holds in memory. The method must have survived the change of the interval.
    chartkit::CGatheringProperty saved;
    ASSERT_EQ(saved.LoadPermancenc(settingsPath().c_str(), nullptr, false), 0u);
    EXPECT_EQ(saved.GetAlwaysGatheringInterval()->GetGatheringInterval(), 9u);
    EXPECT_EQ(saved.GetGatheringMethod(), chartkit::kGatheringAlways);

    // While the engine polls, the settings carry its lock mark: OK gives 317 and the dialog
    // stays; Cancel leaves the file as it was.
    QTest::mouseClick(button(kIdcStart), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return cell(4) == "Polling..." || cell(4) == "Sampling..."; }));
    // Taken after polling has started, since the start itself puts the lock mark into the settings
    // and an earlier copy would differ for that reason.
    const std::string before = fileText(settingsPath());
    shown = false;
    testing_support::onNextModal([&](QWidget* dialog) {
        shown = true;
        dialog->findChild<QSpinBox*>("3175")->setValue(3);
        // The recorder keeps adding up boxes over the test, so the count before the click is what
        // shows that this OK raised exactly one.
        const size_t boxes = m_boxes.shown().size();
        dialog->findChild<QPushButton*>("1")->click();
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(m_boxes.shown().size(), boxes + 1);
        EXPECT_EQ(m_boxes.shown().back().text,
                  "Unable to change settings during saving of polling data.");
        // The refused OK leaves the dialog open, so it must be cancelled here for the Property
        // click outside to return.
        dialog->findChild<QPushButton*>("2")->click();
    });
    QTest::mouseClick(button(kIdcProperty), Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_EQ(fileText(settingsPath()), before);
    QTest::mouseClick(button(kIdcStop), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return cell(4) == "Stop"; }));
}

TEST_F(EngineStatusWindowTest, ThePropertyDialogInJapaneseAndItsCancelLeavesTheSettings) {
    // Set before the engine and its window are made. TearDown takes it away again, so the next
    // test is back in English.
    setenv("CORVANE_LANGUAGE", "ja", 1);
    createEngine();
    m_engine->DispDB();
    ASSERT_EQ(m_server->window->source().openDatabase(settingsPath()), 0u);
    ASSERT_TRUE(pumpUntil([&] { return list()->topLevelItemCount() == 1; }));
    list()->setCurrentItem(list()->topLevelItem(0));
    // The file is compared as a whole: the 7 typed in the dialog differs from the stored 1, so a
    // Cancel that saved would show.
    const std::string before = fileText(settingsPath());
    bool shown = false;
    testing_support::onNextModal([&](QWidget* dialog) {
        shown = true;
        EXPECT_EQ(dialog->objectName(), "25035");
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("収集方法"));
        dialog->findChild<QSpinBox*>("3175")->setValue(7);
        EXPECT_FALSE(testing_support::saveScreenshot(*dialog, "dbengine_property_ja").empty());
        dialog->findChild<QPushButton*>("2")->click();
    });
    QTest::mouseClick(button(kIdcProperty), Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_EQ(fileText(settingsPath()), before);
}

// The outer click sits in the dialog's loop while the inner one tries to close the same database.
// The refusal must leave the row and the status file alone, and must end with the dialog.
TEST_F(EngineStatusWindowTest, ACloseWhileThePropertyDialogIsOpenIsRefusedAndShown) {
    createEngine();
    m_engine->DispDB();
    ASSERT_EQ(m_server->window->source().openDatabase(settingsPath()), 0u);
    ASSERT_TRUE(pumpUntil([&] { return list()->topLevelItemCount() == 1; }));
    list()->setCurrentItem(list()->topLevelItem(0));
    const std::string status = fileText(statusPath());
    // "CLOSE DB" while the database's settings dialog is open (a client's close, served from
    // the dialog's loop, reaches the engine the same way): the engine refuses with 9583, the
    // window says so and keeps the row.
    bool shown = false;
    testing_support::onNextModal([&](QWidget* dialog) {
        shown = true;
        const size_t boxes = m_boxes.shown().size();
        ASSERT_TRUE(button(kIdcClose)->isEnabled());
        // The button is clicked directly and not with a simulated mouse, because a modal dialog
        // blocks mouse input to the other windows.
        button(kIdcClose)->click();
        ASSERT_EQ(m_boxes.shown().size(), boxes + 1);
        EXPECT_EQ(m_boxes.shown().back().text, tolapi::LoadErrorMessage(kErrorSurfaceLocked));
        // The code is kept in the model as well as shown, so the refusal can be told without
        // comparing texts.
        EXPECT_EQ(m_server->window->model().refusal(), kErrorSurfaceLocked);
        EXPECT_EQ(list()->topLevelItemCount(), 1);
        dialog->findChild<QPushButton*>("2")->click();
    });
    QTest::mouseClick(button(kIdcProperty), Qt::LeftButton);
    EXPECT_TRUE(shown);
    // Running into the limit is the expected result: for 300 ms the row must not disappear through
    // a late notice.
    EXPECT_FALSE(pumpUntil([&] { return list()->topLevelItemCount() == 0; }, 300ms));
    EXPECT_EQ(fileText(statusPath()), status) << "nothing closed, nothing written";
    // Once the dialog has ended the same close goes through.
    const size_t boxes = m_boxes.shown().size();
    // The box count stays as it was, which shows that this close met neither a refusal nor a
    // question.
    QTest::mouseClick(button(kIdcClose), Qt::LeftButton);
    EXPECT_EQ(m_boxes.shown().size(), boxes);
    EXPECT_TRUE(pumpUntil([&] { return list()->topLevelItemCount() == 0; }));
}

// The first call has the right library but no engine. The second has the main program's handle,
// where the helpers are not found, and a pointer that is no engine; it serves as a non-null value,
// and create has to give up before using it.
TEST_F(EngineStatusWindowTest, ALibraryWithoutTheHelpersMakesNoWindow) {
    void* self = ::dlopen(nullptr, RTLD_NOW);
    EXPECT_EQ(CEngineStatusWindow::create(nullptr, m_library), nullptr);
    EXPECT_EQ(CEngineStatusWindow::create(reinterpret_cast<CDataBaseEngineAPI*>(this), self),
              nullptr);
    ::dlclose(self);
}

}  // namespace
}  // namespace dbengine_qt
