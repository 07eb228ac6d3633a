// The Q-Bundle import and check against the stand-ins: DraftAcc over built project files, the
// project manager Benchtop1.exe started as the editor starts it (registered and with its
// DraftInfo.dll in a folder of the test), and the test server's symbol table.
#include "quillon/qbundle_import.h"
#include "quillon/document_commands.h"
#include "quillon/drawing_symbols.h"
#include "quillon/node_item.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_doc.h"
#include "quillon/server_control.h"
#include "quillon/strings.h"

#include "dfw_builder.h"
#include "drawing_bytes.h"
#include "editor_connection.h"
#include "language_guard.h"
#include "recording_frame.h"
#include "server_fixture.h"

#include "tolapi/master_image.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/system_home.h"
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace {

using namespace quillon;
using quillon_test::Bytes;
namespace fs = std::filesystem;

constexpr uint16_t kType = 16;  // the test project's controller type

// Each test gets an editor connected to the test server, a loaded project with two nodes, and a
// registered drawing program of its own. Everything written goes below the test folder, and
// TearDown undoes what outlives the fixture: the date asker and TMPDIR.
class QBundleTest : public quillon_test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A fatal failure inside a helper ends just the helper. This wrapper makes it end SetUp
        // too.
        ASSERT_NO_FATAL_FAILURE(quillon_test::connectEditor(m_app, m_doc, m_frame, m_owner, m_control));
        const std::string path = (testFolder() / "qbundle.npj").string();
        quillon_test::writeProject(path, {{"PANEL1", 0x0A030001, kType}, {"PANEL2", 0x0A030002, kType}}, 0);
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        // The document is still loading when OpenDocumentFile returns, so messages are pumped
        // until the control clears its flag.
        ASSERT_TRUE(quillon_test::pumpUntil([&] { return !m_control->m_bLoading; }));
        // The drawing software in a folder with blanks, registered by its own program.
        m_draftwell = testFolder() / "Draft well";
        fs::create_directories(m_draftwell);
        fs::copy_file(DRAFTACC_BENCHTOP, m_draftwell / "Benchtop1.exe");
        platform::Process registration;
        ASSERT_TRUE(registration.start({(m_draftwell / "Benchtop1.exe").string(), "/register"}));
        // The registration has to be finished before a test asks for the program's folder.
        ASSERT_EQ(registration.wait(20000), platform::WaitResult::Ended);
        writeDraftInfo(6);
        // The temporary variable files go to a folder of the test.
        fs::create_directories(testFolder() / "tmp");
        // An empty string stands for a variable that was not set, and TearDown then removes TMPDIR
        // instead of restoring it.
        m_oldTmp = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
        setenv("TMPDIR", (testFolder() / "tmp").c_str(), 1);
    }
    void TearDown() override {
        // The asker is set for the whole program, and the one from the date test refers to a local
        // case, so it must not outlive that test.
        SetNodeSymbolDateAsker(nullptr);
        if (m_oldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_oldTmp.c_str(), 1);
        quillon_test::disconnectEditor(m_app, m_owner, m_control);
    }
    // Opening the stream empties an existing file, so a later call replaces the version. The
    // temporary stream closes at the end of the statement, so the file is complete on return.
    void writeDraftInfo(int version) {
        std::ofstream(m_draftwell / "DraftInfo.dll")
            << "\\StringFileInfo\\040904B0\\FileVersion=" << version << ".2.0.0\r\n"
            << "\\StringFileInfo\\040904B0\\ProductVersion=" << version << ".2.0.0\r\n";
    }
    CNodeListItem& nodes() { return dynamic_cast<CNodeListItem&>(m_doc.Piece(ProjectPieceKind::NodeList)); }
    CNodeItem& node(const char* name) { return *nodes().FindByName(name); }
    void setProject(const char* name, const std::string& path) {
        // Changes a copy and hands it to Update, which answers 0 on success, instead of writing
        // into the node's row directly.
        CNodeItem edited(node(name));
        edited.row.ScreenData = path;
        ASSERT_EQ(node(name).Update(edited), 0u);
    }
    // A project with a variable file of two variables, record 1 with the S1 date, the screen data
    // with one symbol, and records the import must pass by.
    std::string writeProject(const char* name, bool prepared, uint16_t type = kType, uint32_t screenDate = 0x300,
                             uint32_t nodeDate = 0x200) {
        Bytes variables = quillon_test::qmrHead(0x100);
        quillon_test::qmrRecord(variables, 0xD0, "COUNT");
        quillon_test::qmrRecord(variables, 0x50, "LEVEL");
        Bytes record1(14, 0);
        // Stores the date in bytes 10 to 13, lowest byte first: 0x200 becomes 00 02 00 00.
        for (int i = 0; i < 4; ++i) record1[10 + i] = static_cast<uint8_t>(nodeDate >> (8 * i));
        Bytes screen;
        quillon_test::screenDevice(screen, 1, "LAMP", 0x7E00, 0x0001, 1);
        Bytes ignored = quillon_test::qmrHead(0x999);
        quillon_test::qmrRecord(ignored, 0xD0, "WRONG");
        const std::string path = (testFolder() / name).string();
        // The two records with WRONG share the number 100 with the real variable file but differ
        // in the first or the third value. They stand before it, so an import that went by the
        // number alone would pick up WRONG.
        draftacc_test::writeDfw(path, draftacc_test::dfwBytes(type, prepared, screenDate,
                                                               {{0x0100, 1, 0, record1},
                                                                {0x0200, 100, 0, ignored},
                                                                {0x0100, 100, 7, ignored},
                                                                {0x0100, 100, 0, variables},
                                                                {0x0110, 10002, 0, screen}}));
        return path;
    }
    bool hasSymbol(platform::DWORD ip, const char* name) {
        // The key starts zeroed and at most its size less one is copied, so the name always ends
        // with a zero.
        tolapi::CName key{};
        std::strncpy(key.text, name, sizeof key.text - 1);
        tolapi::CSymbol out{};
        return m_control->FindSymbol(out, ip, &key, false, 0);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& box : m_recorder.shown()) out.push_back(box.text);
        return out;
    }
    // Reads the byte at offset 90 from a newly opened file, so it sees what another process has
    // written. A file that can't be opened counts as not prepared, since get then returns end of
    // file.
    bool prepared(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        file.seekg(90);
        return file.get() == 1;
    }

    quillon_test::LanguageGuard english{"en"};
    platform::MessageBoxRecorder m_recorder;
    CQuillonApp m_app;
    quillon_test::RecordingFrame m_frame;
    CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    std::unique_ptr<CServerControl> m_control;
    fs::path m_draftwell;
    std::string m_oldTmp;
};

TEST_F(QBundleTest, PreparedAndUnpreparedProjectsImport) {
    // The folder comes from the registration made in SetUp and is given with a closing slash.
    EXPECT_EQ(GetDraftwellFolder(), m_draftwell.string() + "/");
    const std::string project = writeProject("prepared.dfw", true);
    setProject("PANEL1", project);
    EXPECT_EQ(ImportQBundleSymbols(nodes(), node("PANEL1")), 0u);
    // The three are COUNT and LEVEL from the variable file and LAMP from the screen data.
    // Comparing the whole list also proves that no other box appeared.
    EXPECT_EQ(texts(), std::vector<std::string>{"Error 0 symbols\nRegistered 3 symbols."});
    for (const char* name : {"COUNT", "LEVEL", "LAMP"}) EXPECT_TRUE(hasSymbol(0x0A030001, name)) << name;
    EXPECT_FALSE(hasSymbol(0x0A030001, "WRONG"));
    // The three dates come from different places of the project file: 0x100 from the head of the
    // variable file, 0x200 from record 1 and 0x300 from the screen date.
    EXPECT_EQ(node("PANEL1").row.S100Date, 0x100);
    EXPECT_EQ(node("PANEL1").row.S1Date, 0x200);
    EXPECT_EQ(node("PANEL1").row.S10002Date, 0x300);
    EXPECT_TRUE(m_doc.IsModified());
    // The import must remove the variable files it put there for a while.
    EXPECT_TRUE(fs::is_empty(testFolder() / "tmp"));

    // Not prepared: Benchtop1 prepares it (the path has a blank), then the import goes on.
    const std::string unprepared = writeProject("not prepared.dfw", false);
    // Uses the second node because symbols are looked up by node address, so those just registered
    // for PANEL1 can't satisfy the check.
    setProject("PANEL2", unprepared);
    EXPECT_EQ(ImportQBundleSymbols(nodes(), node("PANEL2")), 0u);
    EXPECT_TRUE(prepared(unprepared));
    EXPECT_EQ(texts().back(), "Error 0 symbols\nRegistered 3 symbols.");
    EXPECT_TRUE(hasSymbol(0x0A030002, "LEVEL"));
}

TEST_F(QBundleTest, RefusalsEachWithTheirMessage) {
    // No project file; a controller type the node does not have.
    EXPECT_EQ(ImportQBundleSymbols(nodes(), node("PANEL1")), 0u);
    // rfind with position 0 tests for the beginning of the text, so the rest of the message stays
    // free. The import returns 0 even when it refuses, which makes the box the result to check.
    EXPECT_EQ(m_recorder.shown().back().text.rfind("It doesn't know the project file of the import.", 0), 0u);
    // The file says type 17 while the node has 16.
    setProject("PANEL1", writeProject("other.dfw", true, kType + 1));
    ImportQBundleSymbols(nodes(), node("PANEL1"));
    EXPECT_EQ(m_recorder.shown().back().text.rfind("Processing cannot be performed due to the PLC Type", 0), 0u);

    // DraftInfo 5: 62000 and nothing started.
    const std::string project = writeProject("old.dfw", false);
    setProject("PANEL1", project);
    writeDraftInfo(5);
    ImportQBundleSymbols(nodes(), node("PANEL1"));
    EXPECT_EQ(m_recorder.shown().back().text,
              project + " is not ready for data transfer. Perform the data transfer preparation in \nDraftwell");
    EXPECT_FALSE(prepared(project));

    // The project manager running: 62002.
    writeDraftInfo(6);
    // Our probe holds the lock for a moment; a manager starting just then gives up, so it is
    // started again until it holds the lock.
    const std::string benchtop = (m_draftwell / "Benchtop1.exe").string();
    platform::Process manager;
    ASSERT_TRUE(manager.start({benchtop}));
    // A failed acquire means that the manager holds the lock, which is the state wanted. If the
    // manager has ended, it is started again and the next round probes once more.
    ASSERT_TRUE(quillon_test::pumpUntil([&] {
        if (!manager.isRunning() && !manager.start({benchtop})) return false;
        platform::SingleInstanceLock probe;
        return !probe.acquire(kBenchtopInstanceLock);
    }));
    ImportQBundleSymbols(nodes(), node("PANEL1"));
    // Ended and waited for before the expectations, so a failing one doesn't leave the process
    // running.
    manager.terminate(0);
    manager.wait(20000);
    EXPECT_EQ(m_recorder.shown().back().text.rfind("Data transfer preparation cannot be performed while Draftwell", 0),
              0u);
    EXPECT_FALSE(prepared(project));
    EXPECT_FALSE(hasSymbol(0x0A030001, "COUNT"));
}

TEST_F(QBundleTest, CheckComparesTheDates) {
    const std::string project = writeProject("check.dfw", true);
    setProject("PANEL1", project);
    // This import gives the node its dates, 0x200 for the symbols and 0x300 for the screen data,
    // against which the cases below are compared.
    ImportQBundleSymbols(nodes(), node("PANEL1"));
    const size_t before = m_recorder.shown().size();
    struct Case {
        const char* what;
        // What the asker returns: 0 means that nodeDate is valid, and 1, 2 and 3 are three
        // failures, each with its own message.
        int asked;
        platform::DWORD nodeDate;
        std::vector<int> answers;
        bool changeProjectDate;
        std::vector<std::string> messages;
    };
    // The order matters. The declined case leaves the node at 0x300, so the last case finds the
    // same difference to 0x301 and asks again. With Yes it imports and then goes on to compare
    // with the node, hence three messages, while No ends the check after the question.
    const Case cases[] = {
        {"all match", 0, 0x200, {}, false, {"No contradictions in Q-Bundle Symbols."}},
        {"node differs", 0, 0x201, {}, false,
         {"Q-Bundle symbols may not have been sent From Q-Bundle to designated node."}},
        {"no link", 1, 0, {}, false, {"Unable to connect to designated node."}},
        {"no upload", 2, 0, {}, false,
         {"Unable to perform processing due to designated node's incompatibility with On-line Upload."}},
        {"no file", 3, 0, {}, false, {"Unable to aquire symbol information from designated node."}},
        {"declined", 0, 0x200, {platform::IDNO}, true,
         {"Symbols may have been altered by Q-Bundle software. \nOK to import Q-Bundle symbols?"}},
        {"imported again", 0, 0x200, {platform::IDYES}, true,
         {"Symbols may have been altered by Q-Bundle software. \nOK to import Q-Bundle symbols?",
          "Error 0 symbols\nRegistered 3 symbols.", "No contradictions in Q-Bundle Symbols."}},
    };
    size_t seen = before;
    for (const Case& c : cases) {
        // Writes the same project again with a screen date one higher than the node has stored.
        if (c.changeProjectDate) writeProject("check.dfw", true, kType, 0x301);
        // Replaced on each turn, and it refers to the current case, which lives as long as the
        // call below.
        SetNodeSymbolDateAsker([&c](CNpjTreeItem&, platform::DWORD& date) {
            date = c.nodeDate;
            return c.asked;
        });
        m_recorder.answerWith(c.answers);
        EXPECT_EQ(CheckQBundleSymbols(nodes(), node("PANEL1")), 0u);
        const std::vector<std::string> all = texts();
        // Compares just the boxes added by this case, since the recorder keeps those of the whole
        // test.
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end()), c.messages) << c.what;
        seen = all.size();
        // The status window must be gone after every outcome, the failures and the declined import
        // included.
        EXPECT_EQ(m_app.m_pStatusWindow, nullptr) << c.what;
    }
    // The accepted import is what moved the stored date from 0x300 to 0x301.
    EXPECT_EQ(node("PANEL1").row.S10002Date, 0x301);
}

// The check once end to end from the commands: the node program's PRESS1 answers over the node
// link (TolNet's stand-in, the default node-date asker) with the symbol date of its file 1.
TEST_F(QBundleTest, CheckFromTheCommandsAgainstTheNodeProgram) {
    // The node link finds the test plant through this port map, so it is written before a command
    // uses the link.
    platform::WritePrivateProfileString("Plant", "PortMap", (home() / "ports.map").c_str(),
                                        platform::installDir() / "Tollan.INI");
    const std::string path = (testFolder() / "plant.npj").string();
    quillon_test::writeProject(path, {{"PRESS1", 0x0A010001, kType}, {"PROT3", 0x0A010003, kType}}, 0);
    ASSERT_TRUE(m_app.OpenDocumentFile(path));
    ASSERT_TRUE(quillon_test::pumpUntil([&] { return !m_control->m_bLoading; }));
    constexpr uint32_t kPlantSymbolDate = 305419896;  // PRESS1's file 1 in the test plant
    // Record 1 carries the same date that PRESS1 reports for its file 1, so the check can end
    // without a contradiction.
    setProject("PRESS1", writeProject("press.dfw", true, kType, 0x300, kPlantSymbolDate));
    setProject("PROT3", writeProject("prot.dfw", true, kType, 0x300, kPlantSymbolDate));
    CDocumentCommands commands(m_app, m_doc, nullptr);
    // The focus decides where a command takes its node from: the tree selection here, the selected
    // list row further down.
    m_doc.m_nFocus = kFocusTree;
    m_frame.selected = &node("PRESS1");

    // Without the administrator right: its box and nothing else.
    m_control->GetWyrMaster()->GetImage()->accessLevel = 7;
    // 32832 is the import and 32846 the check. Both must refuse, so the same text is expected
    // twice.
    commands.OnCommand(32832);
    commands.OnCommand(32846);
    m_control->GetWyrMaster()->GetImage()->accessLevel = 15;
    const std::string refused = "Cannot execute because current mode is not administrator mode.\nPlease log on again.";
    EXPECT_EQ(texts(), (std::vector<std::string>{refused, refused}));
    EXPECT_FALSE(hasSymbol(0x0A010001, "COUNT"));

    commands.OnCommand(32832);
    EXPECT_TRUE(hasSymbol(0x0A010001, "COUNT"));
    EXPECT_EQ(static_cast<uint32_t>(node("PRESS1").row.S1Date), kPlantSymbolDate);
    commands.OnCommand(32846);
    std::vector<std::string> all = texts();
    // Two refusals, then one box from the import and one from the check. Fatal, because the
    // entries are read by index.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2], "Error 0 symbols\nRegistered 3 symbols.");
    EXPECT_EQ(all[3], "No contradictions in Q-Bundle Symbols.");

    // PROT3, the first selected row of the node list: the node has no file 1.
    m_doc.Piece(ProjectPieceKind::NodeList).FillList();
    for (ListRow& row : m_frame.list.rows) row.selected = row.item == &node("PROT3");
    m_doc.m_nFocus = kFocusList;
    commands.OnCommand(32832);
    commands.OnCommand(32846);
    all = texts();
    ASSERT_EQ(all.size(), 6u);
    // Entry 4 belongs to the import, which reads the project file. The check asks the node itself,
    // and so it is the one to fail here.
    EXPECT_EQ(all[5], "Unable to aquire symbol information from designated node.");
    EXPECT_EQ(m_app.m_pStatusWindow, nullptr);
}

}  // namespace
