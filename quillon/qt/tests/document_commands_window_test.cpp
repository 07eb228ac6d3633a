// The document commands in the main window against TOLLAN.EXE, the node program and the outside
// programs' stand-ins in the install folder: device monitors from a node and a symbol and a
// status monitor, each closed and gone from the document's monitors; a view program with and
// without a node and a saved view chosen in the open dialog, through the launcher host; the
// printing program, the gateway configurator and the system time bar with the command lines
// they got.
#include "quillon/node_list_item.h"
#include "quillon/symbol_items.h"

#include "quillon/main_frame.h"
#include "quillon/message_boxes.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "server_fixture.h"

#include "wyrwatch/wyr_moni.h"

#include "quillon_qt/document_commands_ui.h"
#include "quillon_qt/main_window.h"
#include "quillon_qt/settings_forms.h"
#include "testing_qt/offscreen_widgets.h"
#include "test_view_control.h"
#include "wyrwatch/wyr_moni_form.h"

#include "tallyscope/program_file.h"

#include "platform/log.h"
#include "platform/process.h"
#include "platform/message_box.h"
#include "platform/message_box_recorder.h"
#include "platform/system_home.h"
#include "platform/window.h"
#include "platform_qt/qt_message_pump.h"
#include "platform_qt_widgets/widget_windows.h"

#include <QApplication>
#include <QFileDialog>
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QListView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using quillon_test::pumpUntil;
using namespace std::chrono_literals;

constexpr uint32_t kDeviceMonitor = 32795;
constexpr uint32_t kStatusMonitor = 32804;
constexpr uint32_t kFirstViewProgram = 31001;
constexpr uint32_t kPrint = 57607;
constexpr uint32_t kSetupPortwick = 32000;
constexpr uint32_t kSystemTimeBar = 32843;
constexpr uint32_t kOpenViewFile = 32840;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DocumentCommandsWindowTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        testing_support::offscreenApplication();
        m_pump = std::make_unique<platform::qt::QtMessagePump>();
        m_app.SetDocumentOpenHandler([this](const std::string& path) {
            m_doc.LoadThroughServer(path, quillon::kStringLoadingProject, quillon::kEditorLoadFlags);
        });
        m_window = std::make_unique<quillon_qt::MainWindow>(m_app, m_doc);
        m_install = platform::installDir();
    }
    void TearDown() override {
        m_window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_pump.reset();
        for (const char* name : {"TolPrint.EXE", "PWKConfig.exe", "TallyScopeLuncher.EXE", "TestView.so"})
            fs::remove(m_install / name);
        fs::remove_all(m_install / "TallyScope");
        tallyscope::setHostFolderForTest(fs::path(platform::programPath()).parent_path());
        unsetenv("TESTVIEW_DIR");
        unsetenv("CORVANE_LANGUAGE");
    }
    // The frame, the commands and a project of one answering node, opened from `folder`.
    void startWithProject(const fs::path& folder) {
        ASSERT_TRUE(m_window->Create([] { return 0; }));
        quillon_qt::installDocumentCommands(*m_window, m_app, m_doc);
        ASSERT_TRUE(m_doc.OnNewDocument());
        fs::create_directories(folder);
        m_project = (folder / "line 1.npj").string();
        quillon_test::writeProject(m_project, {{"PRESS1", 0x0A010001, 16}});
        ASSERT_TRUE(m_app.OpenDocumentFile(m_project));
        ASSERT_TRUE(pumpUntil([&] { return !m_window->frame().Control()->m_bLoading; }));
        m_window->show();
        QApplication::processEvents();
    }
    quillon::CNodeItem* press() {
        auto& nodes = dynamic_cast<quillon::CNodeListItem&>(m_doc.Piece(quillon::ProjectPieceKind::NodeList));
        return nodes.FindByName("PRESS1");
    }
    void focusTreeOn(quillon::CNpjTreeItem* item) {
        m_window->tree().setCurrentItem(m_window->tree().EntryOf(item));
        m_doc.m_nFocus = quillon::kFocusTree;
    }
    std::string log() const { return readFile(platform::logFilePath()); }
    bool waitForLog(const std::string& text) {
        return QTest::qWaitFor([&] { return log().find(text) != std::string::npos; }, 20000);
    }
    // The process id of the log line holding `text` ("... [pid] text"); 0 when none.
    pid_t pidOfLine(const std::string& text) {
        std::istringstream lines(log());
        const std::regex pid(R"(\[(\d+)\])");
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (line.find(text) != std::string::npos && std::regex_search(line, match, pid))
                return static_cast<pid_t>(std::stol(match[1]));
        }
        return 0;
    }
    void installLauncher() {
        fs::create_directories(m_install / "TallyScope");
        fs::copy_file(QUILLON_LAUNCHER_PROGRAM, m_install / "TallyScopeLuncher.EXE", fs::copy_options::overwrite_existing);
        fs::create_symlink(QUILLON_TEST_VIEW, m_install / "TestView.so");
        std::ofstream(m_install / "TallyScope" / "plain.INI")
            << "DLLName=TestView.so\nEnglishTitle=Plain\nGroupNo=1\nSortNo=1\n";
        setenv("TESTVIEW_DIR", testFolder().c_str(), 1);
        // The editor reads the installed programs from its own folder, the install folder.
        tallyscope::setHostFolderForTest(m_install);
    }
    std::vector<std::string> shownTexts() {
        std::vector<std::string> texts;
        for (const auto& box : m_recorder.shown()) texts.push_back(box.text);
        return texts;
    }

    platform::MessageBoxRecorder m_recorder;
    std::unique_ptr<platform::qt::QtMessagePump> m_pump;
    quillon::CQuillonApp m_app;
    quillon::CQuillonDoc m_doc{m_app};
    std::unique_ptr<quillon_qt::MainWindow> m_window;
    fs::path m_install;
    std::string m_project;
};

TEST_F(DocumentCommandsWindowTest, MonitorsFromANodeASymbolAndTheStatusMonitorLeaveWhenClosed) {
    ASSERT_NO_FATAL_FAILURE(startWithProject(testFolder()));
    quillon::CNodeItem* node = press();
    ASSERT_NE(node, nullptr);

    focusTreeOn(node);
    m_window->runCommand(kDeviceMonitor);
    ASSERT_EQ(m_doc.Monitors().size(), 1u);

    // A symbol row of the node's list.
    node->FillList();
    quillon::CNpjListModel& list = m_window->List();
    ASSERT_FALSE(list.rows.empty());
    list.rows[0].selected = true;
    auto* symbol = dynamic_cast<quillon::CSymbolItem*>(list.rows[0].item);
    ASSERT_NE(symbol, nullptr);
    m_doc.m_nFocus = quillon::kFocusList;
    m_window->runCommand(kDeviceMonitor);
    ASSERT_EQ(m_doc.Monitors().size(), 2u);
    QWidget* symbolMonitor = platform::qt::widgetOfWindow(m_doc.Monitors()[1]);
    ASSERT_NE(symbolMonitor, nullptr);
    EXPECT_EQ(symbolMonitor->findChild<QLineEdit*>("1003")->text().toStdString(),
              "PRESS1!" + quillon::SymbolName(symbol->symbol));

    // The node's status monitor: WyrWatch's window, answering.
    focusTreeOn(node);
    m_window->runCommand(kStatusMonitor);
    ASSERT_EQ(m_doc.Monitors().size(), 3u);
    QPointer<QWidget> status = platform::qt::widgetOfWindow(m_doc.Monitors()[2]);
    ASSERT_NE(dynamic_cast<wyrwatch::WyrMoniForm*>(status.data()), nullptr);
    EXPECT_EQ(status->findChild<QLabel*>("address")->text(), QStringLiteral("10.1.0.1"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return status->findChild<QLabel*>("state")->text().toStdString() == wyrwatch::wyrText(wyrwatch::kTextAnswers); },
        20000));

    QTest::mouseClick(status->findChild<QWidget*>("close"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return m_doc.Monitors().size() == 2; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return status.isNull(); }, 5000));
    for (int left = 1; left >= 0; --left) {
        QWidget* monitor = platform::qt::widgetOfWindow(m_doc.Monitors().back());
        ASSERT_NE(monitor, nullptr);
        QTest::mouseClick(monitor->findChild<QWidget*>("2"), Qt::LeftButton);
        ASSERT_TRUE(pumpUntil([&] { return m_doc.Monitors().size() == static_cast<size_t>(left); }));
    }
    EXPECT_TRUE(m_recorder.shown().empty()) << shownTexts().front();
}

// The Delete key in the tree asks the node's question; No keeps the node.
TEST_F(DocumentCommandsWindowTest, DeleteKeyAsksTheNodesQuestion) {
    ASSERT_NO_FATAL_FAILURE(startWithProject(testFolder()));
    focusTreeOn(press());
    m_window->tree().setFocus();
    m_recorder.answerWith({platform::IDNO});
    QTest::keyClick(&m_window->tree(), Qt::Key_Delete);
    ASSERT_EQ(m_recorder.shown().size(), 1u);
    const std::string text = m_recorder.shown()[0].text;
    EXPECT_EQ(text.rfind("PRESS1", 0), 0u) << text;
    EXPECT_NE(text.find(" will be deleted? If you delete this node, its provider information will also be deleted."),
              std::string::npos)
        << text;
    EXPECT_NE(press(), nullptr);
}

TEST_F(DocumentCommandsWindowTest, ViewProgramWithAndWithoutANode) {
    installLauncher();
    ASSERT_NO_FATAL_FAILURE(startWithProject(testFolder()));
    const fs::path frames = testFolder() / testview::kFramesFile;
    // Closes the view the launcher made last; the launcher ends with its last window.
    auto closeView = [&](size_t count) {
        std::vector<std::string> lines;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                std::istringstream in(readFile(frames));
                lines.clear();
                for (std::string line; std::getline(in, line);) lines.push_back(line);
                return lines.size() >= count;
            },
            20000))
            << log();
        std::istringstream fields(lines[count - 1]);
        platform::HWND hwnd = 0;
        fields >> hwnd;
        platform::SendMessage(hwnd, testview::kCommandClose, 0, 0);
    };

    focusTreeOn(press());
    m_window->runCommand(kFirstViewProgram);
    ASSERT_TRUE(waitForLog("ts_WizardStart(\"Plain\", \"PRESS1\") = 0")) << log();
    ASSERT_NO_FATAL_FAILURE(closeView(1));
    ASSERT_TRUE(waitForLog("TallyScopeLuncher: last window closed")) << log();

    // The node list with no row selected: the program without a node.
    m_doc.Piece(quillon::ProjectPieceKind::NodeList).FillList();
    for (quillon::ListRow& row : m_window->List().rows) row.selected = false;
    m_doc.m_nFocus = quillon::kFocusList;
    m_window->runCommand(kFirstViewProgram);
    ASSERT_TRUE(waitForLog("ts_WizardStart(\"Plain\", \"\") = 0")) << log();
    ASSERT_NO_FATAL_FAILURE(closeView(2));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::string text = log();
            size_t count = 0;
            for (size_t at = text.find("last window closed"); at != std::string::npos;
                 at = text.find("last window closed", at + 1))
                ++count;
            return count == 2;
        },
        20000));

    // A saved view chosen in the open dialog goes to the launcher as one argument.
    const fs::path saved = testFolder() / "saved view.#TS";
    std::ofstream(saved) << "not a view";
    testing_support::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The dialog lists its folder on a thread of its own, and the name alone in its line can
        // be checked before the listing is in ("File not found", a box of its own that nobody
        // answers): the choice is the list's row of the file, once the listing has it.
        dialog->selectFile(QString::fromStdString(saved.string()));
        auto* list = dialog->findChild<QListView*>("listView");
        ASSERT_NE(list, nullptr);
        auto* files = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(files, nullptr);
        const QString wanted = QString::fromStdString(saved.string());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QModelIndex row = files->index(wanted);
                if (!row.isValid()) return false;
                auto* proxy = list->model();
                QModelIndex shown = row;
                if (proxy != files) {
                    auto* sorted = qobject_cast<QAbstractProxyModel*>(proxy);
                    if (sorted == nullptr) return false;
                    shown = sorted->mapFromSource(row);
                }
                if (!shown.isValid()) return false;
                list->selectionModel()->select(
                    shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                return dialog->selectedFiles() == QStringList{wanted};
            },
            20000))
            << dialog->selectedFiles().join(',').toStdString();
        static_cast<QDialog*>(dialog)->accept();  // the file dialog checks the choice
    });
    m_window->runCommand(kOpenViewFile);
    ASSERT_TRUE(waitForLog("ts_LoadStart(\"" + saved.string() + "\")")) << log();
    // Whatever the host makes of a file that is no view, it is ended here.
    const pid_t host = pidOfLine("ts_LoadStart(\"" + saved.string() + "\")");
    ASSERT_GT(host, 0);
    ::kill(host, SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(host, 0) != 0; }, 10000));

    // A view program the list does not have: 40500.
    m_window->runCommand(kFirstViewProgram + 5);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"Failed to start TallyScope."});
}

TEST_F(DocumentCommandsWindowTest, PrintGatewayAndTimeBarCommandLines) {
    ASSERT_NO_FATAL_FAILURE(startWithProject(testFolder() / "my plant"));
    fs::copy_file(QUILLON_TOLPRINT_PROGRAM, m_install / "TolPrint.EXE", fs::copy_options::overwrite_existing);

    // The document's path with blanks arrives as one argument.
    ASSERT_EQ(m_doc.GetPathName(), m_project);
    m_window->runCommand(kPrint);
    ASSERT_TRUE(waitForLog("TolPrint.EXE: argv[1]=" + m_project)) << log();
    EXPECT_NE(log().find("TolPrint.EXE: argc=1"), std::string::npos);

    // The gateway configurator: missing, then started with the project's port.
    m_window->runCommand(kSetupPortwick);
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"Portwick setup tool does not exits."});
    fs::copy_file(QUILLON_PWKCONFIG_PROGRAM, m_install / "PWKConfig.exe", fs::copy_options::overwrite_existing);
    m_window->runCommand(kSetupPortwick);
    ASSERT_TRUE(waitForLog("PWKConfig.exe: argv[1]=/PORT=8000")) << log();
    EXPECT_NE(log().find("PWKConfig.exe: argc=1"), std::string::npos);
    EXPECT_EQ(m_recorder.shown().size(), 1u);

    // The launcher host with the time bar switch; ended here since its window stays.
    installLauncher();
    m_window->runCommand(kSystemTimeBar);
    ASSERT_TRUE(waitForLog("TallyScopeLuncher: time bar window")) << log();
    const pid_t launcher = pidOfLine("TallyScopeLuncher: time bar window");
    ASSERT_GT(launcher, 0);
    ::kill(launcher, SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(launcher, 0) != 0; }, 10000));
}

// The settings commands from the main window open their forms: Option and System at any level
// (System inside the command bracket), Password only for the administrator, with no code shown
// below that level.
TEST_F(DocumentCommandsWindowTest, SettingsCommandsOpenTheirForms) {
    ASSERT_NO_FATAL_FAILURE(startWithProject(testFolder() / "settings"));
    quillon_qt::installSettingsForms(m_window.get());
    quillon::CServerControl* control = m_window->frame().Control();
    ASSERT_NE(control, nullptr);
    platform::DWORD& level = control->GetWyrMaster()->GetImage()->accessLevel;
    // The level is the server's, read by every client of the suite: put back however this ends.
    struct RestoreLevel {
        platform::DWORD& level;
        const platform::DWORD before;
        ~RestoreLevel() { level = before; }
    } restore{level, level};
    platform::MessageBoxRecorder recorder;
    struct Opened {
        QString name;
        platform::DWORD depth = 99;
    };
    auto openAndCancel = [&](uint32_t command) {
        Opened opened;
        testing_support::onNextModal([&](QWidget* window) {
            opened = {window->objectName(), control->CommandDepth()};
            static_cast<QDialog*>(window)->reject();
        });
        m_window->runCommand(command);
        return opened;
    };
    level = 1;
    const Opened option = openAndCancel(32845);
    EXPECT_EQ(option.name, QStringLiteral("2125"));
    EXPECT_EQ(option.depth, 0u);  // the Option dialog runs outside the bracket
    const Opened system = openAndCancel(32803);
    EXPECT_EQ(system.name, QStringLiteral("2042"));
    EXPECT_EQ(system.depth, 1u);
    level = 7;
    m_window->runCommand(32805);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_EQ(recorder.shown()[0].text, quillon::errorBoxText(quillon::kStringNotAdministrator, {}));
    level = 15;
    const Opened password = openAndCancel(32805);
    EXPECT_EQ(password.name, QStringLiteral("4000"));
    EXPECT_GE(password.depth, 1u);
    EXPECT_EQ(control->CommandDepth(), 0u);
}

}  // namespace
