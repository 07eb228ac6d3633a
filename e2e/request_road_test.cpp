// The road of one request, for real: the system installed by its installer, the node program on the
// demo plant, the editor's document registering a report action (the module's own settings form,
// filled offscreen as a user fills it), the project saved and loaded by TOLLAN.EXE, command texts
// written to the action's device as the command panel writes them, and the workbook
// the report module saved read back by an office of the test's own.
#include "node_program.h"
#include "demo_client.h"
#include "plant_install.h"
#include "report_road.h"
#include "shared_log_lines.h"
#include "home_processes.h"

#include "quillon/action_dialog.h"
#include "quillon/action_items.h"
#include "quillon/action_ui.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "planbase/base_project.h"
#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"

#include "spreadsheet/application.h"
#include "nodes/node_client.h"
#include "toleasy/toleasy.h"
#include "tolapi/device_access_record.h"
#include "tolapi/environment.h"
#include "tolapi/system_log.h"

#include "platform/message_box_recorder.h"
#include "platform/system_home.h"
#include "platform/window.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using actions::testing::LogLine;

constexpr const char* kAction = "REPORT1";
constexpr const char* kReportProgId = "TolExRpt.ActionContent";
constexpr const char* kNode = "PRESS1";
constexpr uint32_t kNodeIp = 0xC0A80A0B;  // kNodeAddress
constexpr int kNodeType = 16;
constexpr const char* kNodeAddress = "192.168.10.11";
constexpr const char* kPcNode = "PC4";
constexpr const char* kPcAddress = "192.168.10.14";
constexpr uint16_t kFirstAction = 0xF000;
constexpr uint32_t kPcIp = 0xC0A80A0E;  // kPcAddress
constexpr int kPcType = 255;
constexpr const char* kDeviceStart = "D200";  // no generator: the node keeps what is written
constexpr const char* kBookName = "Road.xls";

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        platform::MSG msg;
        while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) platform::DispatchMessage(&msg);
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        pollfd fd{platform::messageQueueFd(), POLLIN, 0};
        poll(&fd, 1, 5);
    }
}

// The pids of the offices whose command line names `home` (the module's office among them).
std::vector<pid_t> officesOf(const fs::path& home) {
    return processesOf(home, "soffice");
}

// The user of the registration dialog: names the action and picks the report module by its
// display text; the module's settings form is then filled by `SettingsUser`.
class RegisteringUser : public quillon::CActionUi {
public:
    int RunActionDialog(quillon::CActionDialog& dialog) override {
        ++dialogs;
        offered = dialog.ModuleTexts();
        for (const std::string& text : dialog.ModuleTexts())
            if (text.rfind(moduleTitle, 0) == 0) dialog.m_strModuleText = text;
        dialog.m_strName = kAction;
        return dialog.OnOK() ? quillon::kDialogOk : quillon::kDialogCancel;
    }
    bool ChooseModuleFile(const std::string&, std::string&) override { return false; }

    std::string moduleTitle;
    int dialogs = 0;
    std::vector<std::string> offered;
};

// Fills the report module's settings form when it shows and presses OK, as a user would.
class SettingsUser {
public:
    SettingsUser(std::string templatePath, std::string folder, std::string book)
        : m_template(std::move(templatePath)), m_folder(std::move(folder)), m_book(std::move(book)) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    bool answered() const { return m_answered; }

private:
    void look() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() != "FormConfig" || !top->isVisible()) continue;
            auto* templ = top->findChild<QLineEdit*>("TextTemplate");
            auto* folder = top->findChild<QLineEdit*>("TextFolder");
            auto* book = top->findChild<QLineEdit*>("TextOutput");
            auto* ok = top->findChild<QPushButton*>("CommandOK");
            if (!templ || !folder || !book || !ok) return;
            templ->setText(QString::fromStdString(m_template));
            folder->setText(QString::fromStdString(m_folder));
            book->setText(QString::fromStdString(m_book));
            m_timer.stop();
            m_answered = true;
            ok->click();
            return;
        }
    }

    std::string m_template, m_folder, m_book;
    QTimer m_timer;
    bool m_answered = false;
};

// The editor's windows as the document needs them: none shown.
class WindowlessFrame : public quillon::CDocumentFrame {
public:
    bool IsSaveEnabled() const override { return true; }
    void SetSaveEnabled(bool) override {}
    bool ChooseSavePath(std::string&, bool) override { return false; }
    void RebuildTree() override {}
    quillon::CNpjListModel& List() override { return list; }
    void ListChanged() override {}
    quillon::CNpjTreeItem* SelectedTreeItem() override { return nullptr; }
    void DestroyMonitorWindow(platform::HWND) override {}
    quillon::CNpjListModel list;
};

class RequestRoadTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        testing_support::offscreenApplication();
        std::string error;
        ASSERT_EQ(demo::installSystem(demo::imageSetupProgram(E2E_BIN_DIR), error), 0) << error;
        demo::InstallSources sources;
        sources.plantFile = E2E_DEMO_PLANT;
        sources.portMap = portMap();
        ASSERT_EQ(demo::installPlant(sources, error), 0) << error;
        ASSERT_EQ(m_nodes.start(fs::path(E2E_BIN_DIR) / "corvane-nodes", sources.plantFile,
                                E2E_TABLES_DIR, sources.portMap, 20s, error),
                  0)
            << error;
        fs::create_directories(outFolder());
        makeTemplate();
        if (HasFatalFailure()) return;

        // The editor: its server handle (which starts TOLLAN.EXE) and a document of the demo's node.
        m_doc.SetFrame(&m_frame);
        m_owner = platform::CreateWindow(0, [](platform::HWND, platform::UINT, platform::WPARAM,
                                               platform::LPARAM) -> platform::LRESULT { return 0; });
        m_control = std::make_unique<quillon::CServerControl>(m_app);
        m_app.m_pServerControl = m_control.get();
        ASSERT_EQ(m_control->Init(m_owner, quillon::kEditorApplicationId), 0);
        ASSERT_TRUE(m_doc.OnNewDocument());
        tolapi::CEnvironment environment;
        tolapi::LogSystemInit(&environment, nullptr);
        m_log.next();
        writeNodeProject(nodesProject());
        ASSERT_TRUE(m_doc.LoadThroughServer(nodesProject(), quillon::kStringLoadingProject,
                                            quillon::kEditorLoadFlags));
        ASSERT_TRUE(pumpUntil([&] { return !m_control->m_bLoading; }));
        actions().SetUi(&m_user);
        m_easy = CreateTollanHandle();
        ASSERT_NE(m_easy, 0u);
    }

    void TearDown() override {
        if (m_control) stopServer();
        closeClients();
        m_nodes.stop();
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }

    static fs::path portMap() { return platform::runDir() / "road-ports.map"; }
    fs::path outFolder() const { return home() / "reports"; }
    fs::path templatePath() const { return home() / "road-template.xls"; }
    std::string nodesProject() const { return (home() / "plant.npj").string(); }
    std::string roadProject() const { return (home() / "road.npj").string(); }
    quillon::CActionListItem& actions() {
        return dynamic_cast<quillon::CActionListItem&>(m_doc.Piece(quillon::ProjectPieceKind::ActionList));
    }

    // Sheet "Values" with three areas of group VALUES: three words of the node in B2:D2 (a row per
    // command), the PC clock in F2 and the node's name in H2.
    void makeTemplate() {
        spreadsheet::Application maker = spreadsheet::Application::create();
        spreadsheet::Workbook book = maker.addWorkbook().value();
        spreadsheet::Worksheet sheet = book.worksheet(1).value();
        ASSERT_TRUE(sheet.setName("Values").ok());
        const auto area = [&](const char* cells, const char* name, std::map<std::string, std::string> own) {
            own.insert({{"GroupName", "VALUES"}, {"GroupInOrder", "1"}, {"NodeName", kNode}});
            EXPECT_TRUE(demo::addValueArea(sheet, cells, name, own)) << name;
        };
        area("B2:D20", "Words", {{"WriteDataType", "0"}, {"DeviceName", kDeviceStart},
                                 {"DeviceNumber", "3"}, {"DeviceType", "2"}});
        area("F2:F20", "Clock", {{"WriteDataType", "1"}});
        area("H2:H20", "Node", {{"WriteDataType", "3"}});
        ASSERT_TRUE(book.saveAs(templatePath().string()).ok());
        book.close(false);
        maker.quit();
    }

    static void writeNodeProject(const std::string& path) {
        std::string message;
        ASSERT_EQ(planbase::createBaseProject(path, &message), 0) << message;
        NpjTableHandle handle = nullptr;
        ASSERT_TRUE(CDBNodePropertyWriteOpen(&handle, path.c_str()));
        // The press, and the PC whose node holds the actions.
        for (const auto& [name, ip, type] : {std::tuple{kNode, kNodeIp, kNodeType},
                                             std::tuple{kPcNode, kPcIp, kPcType}}) {
            planbase::CNodePropertyDB node;
            node.My = name;
            node.IPAdr = static_cast<planbase::LONG>(ip);
            node.PLCType = type;
            EXPECT_TRUE(CDBNodePropertyRecordWrite(handle, &node));
        }
        ASSERT_TRUE(CDBNodePropertyClose(handle));
    }

    static std::vector<planbase::CActionDB> actionRows(const std::string& path) {
        std::vector<planbase::CActionDB> rows;
        NpjTableHandle handle = nullptr;
        if (!CDBActionReadOpen(&handle, path.c_str())) return rows;
        while (!CDBActionIsEOFRead(handle)) {
            planbase::CActionDB row;
            CDBActionRecordRead(handle, &row);
            rows.push_back(row);
        }
        return rows;
    }

    static std::vector<std::string> nodeNames(const std::string& path) {
        std::vector<std::string> names;
        NpjTableHandle handle = nullptr;
        if (!CDBNodePropertyReadOpen(&handle, path.c_str())) return names;
        while (!CDBNodePropertyIsEOFRead(handle)) {
            planbase::CNodePropertyDB row;
            CDBNodePropertyRecordRead(handle, &row);
            names.push_back(row.My);
        }
        return names;
    }

    void setWords(uint16_t a, uint16_t b, uint16_t c) {
        const uint16_t values[] = {a, b, c};
        ASSERT_EQ(WriteDevice16(kNode, kDeviceStart, values, 3), 0);
    }
    // A command text the press writes to the action's device on the PC, through the node
    // program's own write: the PC's answer code (0, or the action's error), or -1 when the node
    // could not be reached or could not reach the PC.
    int64_t nodeWrites(const std::string& text) {
        return demo::nodeWritesToPc(portMap(), kNodeAddress, kPcAddress, kFirstAction, text);
    }

    // A command text written as the command panel's button writes it: to the PC's own address.
    int32_t panelWrites(const std::string& text) {
        char me[32] = {};
        EXPECT_EQ(EasyGetMyIPAdr(me, sizeof me), 0);
        return WriteDeviceStrDM(m_easy, me, kAction, text.c_str(), static_cast<uint32_t>(text.size()));
    }

    // The test's own handles on the system: TolEasy's, the editor's and the shared log.
    void closeClients() {
        if (m_easy != 0) DeleteTollanHandle(m_easy);
        m_easy = 0;
        EasyTerm();
        m_app.m_pServerControl = nullptr;
        m_control.reset();
        if (m_owner != 0) platform::DestroyWindow(m_owner);
        m_owner = 0;
        tolapi::LogSystemTem();
    }

    // Files this program still maps or holds open. The editor (this program) keeps TolEasy's
    // common block, which its project load opened, until it ends, as a loaded library keeps it
    // until it is unloaded.
    static std::set<std::string> heldBySelf() {
        std::set<std::string> held;
        std::ifstream maps("/proc/self/maps");
        for (std::string line; std::getline(maps, line);)
            if (const size_t slash = line.find('/'); slash != std::string::npos) held.insert(line.substr(slash));
        std::error_code error;
        for (const auto& fd : fs::directory_iterator("/proc/self/fd", error)) {
            std::error_code unread;
            const fs::path target = fs::read_symlink(fd.path(), unread);
            if (!unread) held.insert(target.string());
        }
        return held;
    }

    // Shared blocks of the home and sockets in its run folder, but for what this program itself
    // holds (its thread's message queue and the editor's blocks), which lives as long as it does.
    static std::vector<std::string> leftovers() {
        const std::string ownQueue = std::to_string(::getpid()) + "-";
        const std::set<std::string> held = heldBySelf();
        std::vector<std::string> found;
        std::error_code error;
        const fs::path shared = platform::sharedMemoryDir(false);
        bool holdsBlocks = false;
        if (fs::exists(shared, error)) {
            for (const auto& entry : fs::directory_iterator(shared, error)) {
                if (held.contains(entry.path().string())) holdsBlocks = true;
                else found.push_back(entry.path().string());
            }
        }
        // The folder's lock file stays with the folder while blocks are in it.
        if (holdsBlocks) std::erase(found, (shared / ".lock").string());
        for (const auto& entry : fs::recursive_directory_iterator(platform::runDir(), error))
            if (entry.is_socket(error) && entry.path().filename().string().rfind(ownQueue, 0) != 0)
                found.push_back(entry.path().string());
        return found;
    }

    void stopServer() {
        demo::DemoClient client;
        if (client.start() != 0) return;
        std::string error;
        EXPECT_EQ(client.stopServer(30s, error), 0) << error;
        pumpUntil([] { return false; }, 200ms);  // the editor's handle notices the end
    }

    static std::string joined(const std::vector<std::string>& texts) {
        std::string out;
        for (const std::string& t : texts) out += "[" + t + "] ";
        return out;
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : m_boxes.shown()) texts.push_back(box.text);
        return texts;
    }

    static std::string dump(const std::vector<LogLine>& lines) {
        std::string out;
        for (const LogLine& l : lines) out += std::to_string(l.level) + " " + l.text + "\n";
        return out;
    }

    LogLine* firstWith(std::vector<LogLine>& lines, const std::string& part) {
        for (LogLine& l : lines)
            if (l.text.find(part) != std::string::npos) return &l;
        return nullptr;
    }

    platform::MessageBoxRecorder m_boxes;
    demo::NodeProgram m_nodes;
    quillon::CQuillonApp m_app;
    WindowlessFrame m_frame;
    quillon::CQuillonDoc m_doc{m_app};
    RegisteringUser m_user;
    platform::HWND m_owner = 0;
    std::unique_ptr<quillon::CServerControl> m_control;
    uint32_t m_easy = 0;
    actions::testing::SharedLogLines m_log{""};
};

struct BookRow {
    std::vector<double> words;
    double clock = 0;
    std::string node;
};

// The rows 2 and on of sheet "Values" that hold a node name, read by an office of the test's own.
std::vector<BookRow> rowsOf(const fs::path& path) {
    std::vector<BookRow> rows;
    spreadsheet::Application reader = spreadsheet::Application::create();
    spreadsheet::Workbook book = reader.openWorkbook(path.string()).value();
    spreadsheet::Worksheet sheet = book.worksheet("Values").value();
    const spreadsheet::CellBlock block = sheet.range("B2:H20").value().value().value();
    for (int32_t r = 0; r < block.rows; ++r) {
        const auto at = [&](int32_t c) { return block.at(r, c); };
        if (at(6).kind != spreadsheet::CellValue::Kind::Text || at(6).text.empty()) break;
        BookRow row;
        for (int32_t c = 0; c < 3; ++c) row.words.push_back(at(c).number);
        row.clock = at(4).number;
        row.node = at(6).text;
        rows.push_back(row);
    }
    book.close(false);
    reader.quit();
    return rows;
}

// The office's day number of a time (days since 1899-12-30, local time).
double dayNumberOf(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    std::tm epoch{};
    epoch.tm_year = -1;
    epoch.tm_mon = 11;
    epoch.tm_mday = 30;
    epoch.tm_isdst = -1;
    local.tm_isdst = -1;
    const std::time_t base = timegm(&epoch);
    std::tm asUtc = local;
    return static_cast<double>(timegm(&asUtc) - base) / 86400.0;
}

TEST_F(RequestRoadTest, ARegisteredReportActionFillsItsBookFromTheNodesValuesAndEndsWithTheServer) {
    // 1-2. The action registered in the editor: the report module's settings form answers with
    // the template, the folder and the book; the parameter text comes back to the document.
    m_user.moduleTitle = "TolExRpt";
    {
        SettingsUser user(templatePath().string(), outFolder().string(), kBookName);
        ASSERT_EQ(actions().OnRegister(), quillon::kItemChanged)
            << "dialogs " << m_user.dialogs << ", modules offered: " << joined(m_user.offered)
            << ", boxes: " << joined(boxTexts()) << ", form answered: " << user.answered()
            << "\nlog:\n" << dump(m_log.next());
        EXPECT_TRUE(user.answered());
    }
    ASSERT_EQ(actions().Actions().size(), 1u);
    const std::string parameter = actions().Actions()[0]->m_record.Parameter;
    EXPECT_NE(parameter.find(templatePath().string()), std::string::npos) << parameter;
    EXPECT_NE(parameter.find(kBookName), std::string::npos) << parameter;

    // 3. Saved as the Save command saves, which then has the server load the file.
    m_log.next();
    ASSERT_TRUE(m_doc.DoSave(roadProject(), true));
    const std::vector<planbase::CActionDB> rows = actionRows(roadProject());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ActionName, kAction);
    EXPECT_EQ(rows[0].AttachmentObject, kReportProgId);
    EXPECT_EQ(rows[0].ActionNo, 0xF000);
    EXPECT_EQ(rows[0].Parameter, parameter);
    EXPECT_EQ(nodeNames(roadProject()), (std::vector<std::string>{kNode, kPcNode}));
    ASSERT_TRUE(pumpUntil([&] { return !m_control->m_bLoading; }));

    // 4-6. The press writes a command: the module reads the press's words and fills the book.
    const std::time_t before = std::time(nullptr);
    setWords(1111, 2222, 3333);
    ASSERT_EQ(nodeWrites("VALUES"), 0);
    std::vector<LogLine> lines = m_log.next();
    EXPECT_TRUE(actions::testing::SharedLogLines::has(lines, 8, "Excel Report:REPORT1:Write Action Start"))
        << dump(lines);
    EXPECT_TRUE(actions::testing::SharedLogLines::has(lines, 16, "Excel Report:REPORT1:Write Action End"));
    EXPECT_EQ(officesOf(home()).size(), 1u) << "the module's office runs for the action";

    // A command naming a sheet the template lacks: its code goes back to the press and, with its
    // text, into the shared log.
    EXPECT_EQ(nodeWrites("#Copy Sheet,Missing"), 9845);
    lines = m_log.next();
    EXPECT_NE(firstWith(lines, "9845"), nullptr) << dump(lines);

    // The command panel's button: the next good command still works.
    setWords(4444, 5555, 6666);
    ASSERT_EQ(panelWrites("VALUES"), 0);
    const std::time_t after = std::time(nullptr);

    // 7. The server ends: the action's book is closed and its office quits with it; once the
    // clients have let go too, nothing of the home is left in shared memory or as a socket.
    stopServer();
    closeClients();
    EXPECT_TRUE(officesOf(home()).empty());
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    const std::vector<BookRow> book = rowsOf(outFolder() / kBookName);
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0].words, (std::vector<double>{1111, 2222, 3333}));
    EXPECT_EQ(book[1].words, (std::vector<double>{4444, 5555, 6666}));
    for (const BookRow& row : book) {
        EXPECT_EQ(row.node, kNode);
        EXPECT_GE(row.clock, dayNumberOf(before) - 1.0 / 86400);
        EXPECT_LE(row.clock, dayNumberOf(after) + 1.0 / 86400);
    }
}

}  // namespace
}  // namespace e2e
