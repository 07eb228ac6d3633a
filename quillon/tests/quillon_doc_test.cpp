// The document and the server control against the real TOLLAN.EXE: opening through the server,
// the version questions, saving and the load that follows, failed saves, the close's save, another
// client's load (deferred during a command), a new document while the server holds no project.
#include "quillon/quillon_doc.h"

#include "quillon/node_list_item.h"
#include "quillon/quillon_app.h"
#include "quillon/server_control.h"
#include "quillon/status_window.h"
#include "quillon/strings.h"

#include "language_guard.h"
#include "recording_frame.h"
#include "server_fixture.h"

#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"
#include "planbase/sync_schedule_tbl.h"

#include "tolapi/library_startup.h"
#include "tolapi/published_tables.h"

#include "platform/message_box_recorder.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quillon_test::pumpUntil;
using quillon_test::TestNode;

// kThreeNodes repeats these two nodes and adds PC3, so a node count of 2 or 3 tells which project
// a document holds.
const std::vector<TestNode> kTwoNodes = {{"PRESS1", 0x0A010001, 16}, {"RELAY2", 0x0A010002, 77}};
const std::vector<TestNode> kThreeNodes = {{"PRESS1", 0x0A010001, 16}, {"RELAY2", 0x0A010002, 77}, {"PC3", 0x0A010003, 255}};

using RecordingFrame = quillon_test::RecordingFrame;

// Binary mode makes the comparisons byte for byte. A file that cannot be opened yields an empty
// string, so two missing files would compare equal.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Reads the node names straight from the file, in record order, without going through the document
// or the server. A file that cannot be opened gives an empty list, just as a project without nodes
// does.
std::vector<std::string> nodeNamesIn(const std::string& path) {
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

class QuillonDocTest : public quillon_test::ServerTest {
protected:
    // Wires the parts as the program does: the application passes an opened path to the document,
    // which asks the server control for the load. The control is stored in the application before
    // OnNewDocument runs. If an ASSERT fails here, Google Test skips the test body but still runs
    // TearDown.
    void SetUp() override {
        ServerTest::SetUp();
        // Saving is enabled again when the status window closes, not when DoSave returns. The save
        // tests below depend on this hook.
        m_app.SetStatusWindowClosedHook([this] { m_frame.SetSaveEnabled(true); });
        m_app.SetDocumentOpenHandler([this](const std::string& path) {
            m_doc.LoadThroughServer(path, quillon::kStringLoadingProject, quillon::kEditorLoadFlags);
        });
        m_doc.SetFrame(&m_frame);
        // The window must exist before Init, which receives it as the owner. Its procedure counts
        // the server-stopped message and answers 0 to everything.
        m_owner = platform::CreateWindow(0, [this](platform::HWND, platform::UINT message, platform::WPARAM,
                                                   platform::LPARAM) -> platform::LRESULT {
            if (message == quillon::WM_SERVER_STOPPED) ++m_serverStopped;
            return 0;
        });
        m_control = std::make_unique<quillon::CServerControl>(m_app);
        m_app.m_pServerControl = m_control.get();
        ASSERT_EQ(m_control->Init(m_owner, quillon::kEditorApplicationId), 0);
        ASSERT_TRUE(m_doc.OnNewDocument());
    }
    // The application's pointer is cleared before the control is destroyed, so it never dangles.
    // The owner window goes last because the control was initialised with it.
    void TearDown() override {
        m_app.m_pServerControl = nullptr;
        m_control.reset();
        platform::DestroyWindow(m_owner);
    }

    // Opens `path` as the user does and waits for the server's report.
    void openAsUser(const std::string& path) {
        // A failed ASSERT in this helper returns from the helper only; the calling test goes on.
        // The pending flag is set by the time OpenDocumentFile returns, and messages must be
        // pumped before it clears. The document must be unmodified on entry, or the load first
        // raises the save question.
        ASSERT_TRUE(m_app.OpenDocumentFile(path));
        ASSERT_TRUE(m_control->m_bLoading);
        ASSERT_TRUE(pumpUntil([&] { return !m_control->m_bLoading; }));
    }
    std::string serverProjectPath() {
        const tolapi::CProgramNPJImage* image = m_control->AttachNodeImage();
        if (image == nullptr) return "<none>";
        std::string path(image->ProjectPath, strnlen(image->ProjectPath, sizeof(image->ProjectPath)));
        m_control->ReleaseNodeImage();
        return path;
    }
    const quillon::CNodeListItem& nodes() {
        // A cast to a reference throws std::bad_cast if the piece has another type, so a wrong
        // piece fails the test instead of giving a null pointer.
        return dynamic_cast<const quillon::CNodeListItem&>(m_doc.Piece(quillon::ProjectPieceKind::NodeList));
    }
    std::vector<std::string> shownTexts() {
        std::vector<std::string> texts;
        for (const auto& box : m_recorder.shown()) texts.push_back(box.text);
        return texts;
    }

    quillon_test::LanguageGuard m_language{"en"};
    platform::MessageBoxRecorder m_recorder;
    quillon::CQuillonApp m_app;
    RecordingFrame m_frame;
    // Declared after the application and the frame because it refers to both; being destroyed
    // before them, it never outlives either.
    quillon::CQuillonDoc m_doc{m_app};
    platform::HWND m_owner = 0;
    std::unique_ptr<quillon::CServerControl> m_control;
    int m_serverStopped = 0;
};

TEST_F(QuillonDocTest, AnOpenedProjectFillsTheDocument) {
    const std::string path = (testFolder() / "plant.npj").string();
    quillon_test::writeProject(path, kTwoNodes);
    m_doc.SetModifiedFlag(false);
    // SetUp has already made a new document, which may have built the tree, so the test looks for
    // growth over this count and not for a fixed number.
    const int builds = m_frame.treeBuilds;

    openAsUser(path);
    EXPECT_EQ(m_doc.GetPathName(), path);
    EXPECT_EQ(m_doc.GetTitle(), "plant");
    ASSERT_EQ(nodes().Nodes().size(), 2u);
    // The second node is checked by name, which shows that the file's order survives the load.
    EXPECT_EQ(std::next(nodes().Nodes().begin())->row.My, "RELAY2");
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_GT(m_frame.treeBuilds, builds);
    EXPECT_EQ(m_app.m_pStatusWindow, nullptr) << "the wait window closes with the report";
    EXPECT_EQ(m_app.m_pDocument, &m_doc);
    // The root list shows the network settings.
    EXPECT_TRUE(m_frame.list.IsNetworkSettingsList());
    ASSERT_EQ(m_frame.list.rows.size(), 1u);
    EXPECT_EQ(m_frame.list.rows[0].texts[1], "8000");
    // The streamed text is evaluated only when the expectation fails, that is, when there is at
    // least one box, so front() is never called on an empty list.
    EXPECT_TRUE(m_recorder.shown().empty()) << shownTexts().front();
}

// Other programs read the provider sheet names from the easy-access image: a loaded project
// publishes its names at once, before any edit, and a project without sheets empties the table.
TEST_F(QuillonDocTest, ALoadedProjectPublishesItsProviderSheetNames) {
    const std::string withSheets = (testFolder() / "sheets.npj").string();
    const std::string withoutSheets = (testFolder() / "nosheets.npj").string();
    // Both projects get the same nodes and differ only in their provider sheets, so a difference
    // in the published names comes from the sheets alone.
    quillon_test::writeProject(withSheets, kTwoNodes);
    quillon_test::writeProject(withoutSheets, kTwoNodes);
    {
        planbase::CSyncScheduleTbl table;
        for (const char* name : {"Recipe", "Counts"}) {
            planbase::CSyncScheduleDB head;
            // The size is read before the new sheet is added, so "Recipe" gets ID 1 and "Counts"
            // gets ID 2.
            head.SyncScheduleID = static_cast<planbase::LONG>(table.sheets.size() + 1);
            head.SheetName = name;
            head.PorivdNodeName = "PRESS1";
            head.Validity = 1;
            head.FirstTrigger = 2;
            head.SecondTrigger = 1;
            table.NewPvdSheet()->InitDB(&head);
        }
        // The sheets are saved into the project file that writeProject has already made, so this
        // must come after it.
        ASSERT_TRUE(table.SaveDB(withSheets.c_str()));
    }
    // Opens the shared block anew on each call, so it sees the current contents. A missing block
    // returns "<no block>", which cannot pass for an empty table in the last check.
    auto publishedNames = [] {
        tolapi::CTLEasyCommonAccess access;
        std::vector<std::string> names;
        if (access.m_pData == nullptr) return std::vector<std::string>{"<no block>"};
        for (platform::DWORD i = 0; i < access.m_pData->nameCount; ++i) names.emplace_back(access.m_pData->names[i]);
        return names;
    };
    {
        tolapi::CTLEasyCommonAccess access;  // a stale name from before
        ASSERT_NE(access.m_pData, nullptr);
        // With the count at 1 and a name in place, a load that published nothing would leave
        // "STALE" behind and fail the comparison.
        access.m_pData->nameCount = 1;
        std::strcpy(access.m_pData->names[0], "STALE");
    }
    m_doc.SetModifiedFlag(false);
    openAsUser(withSheets);
    ASSERT_EQ(m_doc.ProviderTable().sheets.size(), 2u);
    EXPECT_EQ(publishedNames(), (std::vector<std::string>{"Recipe", "Counts"}));
    EXPECT_FALSE(m_doc.IsModified());
    // Going from two names to none shows that the load replaces the table even when it has nothing
    // to write.
    openAsUser(withoutSheets);
    EXPECT_EQ(publishedNames(), std::vector<std::string>{});
}

TEST_F(QuillonDocTest, VersionMessagesComeOnceForTheFileTheUserOpened) {
    struct Case {
        const char* what;
        int major, minor;
        const char* expected;  // the start of the message, or null for none
    };
    // Minor versions are compared as numbers: 4.9 is earlier than 4.10, although as text "9" sorts
    // after "10". The order of the cases matters too, because "earlier" runs after "later" and so
    // shows that the newer-version flag is cleared by the next load.
    const Case cases[] = {
        {"current", 4, 10, nullptr},
        {"later", 4, 11, "This network project file has been created using a later version"},
        {"earlier", 4, 9, "This Network Project File has been created using an earlier version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (testFolder() / (std::string(c.what) + ".npj")).string();
        quillon_test::writeProject(path, kTwoNodes);
        quillon_test::setProjectVersion(path, c.major, c.minor, 0);
        // The recorder keeps the boxes of all three rounds, so each round counts from here.
        const size_t before = m_recorder.shown().size();
        openAsUser(path);
        auto shown = m_recorder.shown();
        if (c.expected == nullptr) {
            EXPECT_EQ(shown.size(), before);
        } else {
            ASSERT_EQ(shown.size(), before + 1);
            // The message is the path on a line of its own, then the expected start, then an
            // ending. Only the later version adds the warning about features that cannot be used.
            EXPECT_EQ(shown.back().text, path + "\n" + c.expected + (std::strcmp(c.what, "later") == 0
                                                                          ? " of Tollan.\nIt is possible that certain features set cannot be used in this version of Tollan. "
                                                                          : " of Tollan."));
        }
        EXPECT_EQ(m_app.m_bNewerFileVersion, std::strcmp(c.what, "later") == 0);
        // The load uses up the mark that the user opened the file. That is why the reload below
        // counts as one nobody asked for.
        EXPECT_FALSE(m_app.m_bOpenedByUser);
        // A reload of the same file that the user did not ask for shows nothing.
        const size_t after = m_recorder.shown().size();
        ASSERT_EQ(quillon_test::ServerTest::loadByOtherClient(path), 0);
        // The path is the same before and after the reload, so this condition can hold before the
        // reload has been handled. The pump below, whose condition is never true, therefore runs
        // its full 100 ms to let late messages arrive.
        ASSERT_TRUE(pumpUntil([&] { return m_app.m_pStatusWindow == nullptr && m_doc.GetPathName() == path; }));
        pumpUntil([] { return false; }, 100ms);
        auto texts = shownTexts();
        // Only boxes that mention a version are ruled out; others may appear.
        for (size_t i = after; i < texts.size(); ++i) EXPECT_EQ(texts[i].find("version"), std::string::npos) << texts[i];
    }
}

TEST_F(QuillonDocTest, OverwritingALaterVersionFileAsksOnlyForTheSamePath) {
    const std::string path = (testFolder() / "later.npj").string();
    quillon_test::writeProject(path, kTwoNodes);
    // 5.0 is later than the current 4.10, so opening the file sets the newer-version flag that
    // DoSave consults.
    quillon_test::setProjectVersion(path, 5, 0, 0);
    openAsUser(path);
    ASSERT_TRUE(m_app.m_bNewerFileVersion);
    const std::string laterBytes = fileBytes(path);

    // Same path: the question; Cancel keeps the file and re-enables saving.
    m_recorder.answerWith({platform::IDCANCEL});
    size_t before = m_recorder.shown().size();
    EXPECT_FALSE(m_doc.DoSave(path, true));
    ASSERT_EQ(m_recorder.shown().size(), before + 1);
    // rfind with position 0 tests only the start of the text, so the rest of the wording is left
    // open.
    EXPECT_EQ(m_recorder.shown().back().text.rfind(path + "\nThis will overwrite", 0), 0u);
    EXPECT_EQ(fileBytes(path), laterBytes);
    EXPECT_TRUE(m_frame.saveEnabled);

    // Another path: no question; the save goes through and the server loads it.
    const std::string other = (testFolder() / "other.npj").string();
    before = m_recorder.shown().size();
    // The document still comes from a later-version file; the different target path alone removes
    // the question.
    EXPECT_TRUE(m_doc.DoSave(other, true));
    for (size_t i = before; i < m_recorder.shown().size(); ++i)
        EXPECT_EQ(m_recorder.shown()[i].text.find("overwrite"), std::string::npos);
    // DoSave returns once the load has been requested. The server's path can be checked only after
    // its report has cleared the flag.
    ASSERT_TRUE(pumpUntil([&] { return !m_control->m_bLoading; }));
    EXPECT_EQ(serverProjectPath(), other);
}

TEST_F(QuillonDocTest, ASavedProjectIsLoadedByTheServer) {
    const std::string path = (testFolder() / "plant.npj").string();
    quillon_test::writeProject(path, kThreeNodes, 4);
    openAsUser(path);
    m_doc.SetModifiedFlag(true);

    const std::string saved = (testFolder() / "saved.npj").string();
    // An empty path makes DoSave ask the frame for one. The recording frame answers with this path
    // and counts the dialog.
    m_frame.chosenPath = saved;
    ASSERT_TRUE(m_doc.DoSave("", true));
    EXPECT_EQ(m_frame.dialogs, 1);
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_FALSE(m_frame.saveEnabled) << "saving stays off until the load's wait window closes";
    ASSERT_NE(m_app.m_pStatusWindow, nullptr);
    EXPECT_EQ(m_app.m_pStatusWindow->text(), quillon::quillonStrings().text(quillon::kStringSavedProjectLoading));
    ASSERT_TRUE(pumpUntil([&] { return !m_control->m_bLoading; }));
    // Enabled again by the hook from SetUp, which ran when the wait window closed.
    EXPECT_TRUE(m_frame.saveEnabled);
    EXPECT_EQ(serverProjectPath(), saved);
    EXPECT_EQ(m_doc.GetPathName(), saved);
    // Read back from the saved file itself, so the check does not depend on what the document or
    // the server holds in memory.
    EXPECT_EQ(nodeNamesIn(saved), (std::vector<std::string>{"PRESS1", "RELAY2", "PC3"}));
    // The symbols come from the server's table.
    NpjTableHandle handle = nullptr;
    ASSERT_TRUE(CDBSymbolReadOpen(&handle, saved.c_str()));
    int symbols = 0;
    while (!CDBSymbolIsEOFRead(handle)) {
        planbase::CSymbolDB row;
        CDBSymbolRecordRead(handle, &row);
        ++symbols;
    }
    // The 4 given to writeProject comes back as four symbol rows in the new file.
    EXPECT_EQ(symbols, 4);
}

TEST_F(QuillonDocTest, AFailedSaveKeepsTheOldFileTheModifiedFlagAndAsksNoLoad) {
    const std::string path = (testFolder() / "plant.npj").string();
    quillon_test::writeProject(path, kTwoNodes);
    openAsUser(path);
    m_doc.SetModifiedFlag(true);
    // A target in a folder that does not exist: nothing can be written there.
    const std::string target = (testFolder() / "missing" / "plant.npj").string();
    EXPECT_FALSE(m_doc.DoSave(target, true));
    // The modified flag must survive a failed save, or a later close would drop the edits without
    // asking.
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_FALSE(m_control->m_bLoading);
    EXPECT_EQ(m_app.m_pStatusWindow, nullptr);
    // No wait window was opened here, so the hook cannot enable saving; DoSave has to leave it
    // enabled on this path itself.
    EXPECT_TRUE(m_frame.saveEnabled);
    // The server and the document both still name the old project, so the failure left them in
    // step.
    EXPECT_EQ(serverProjectPath(), path);
    EXPECT_EQ(m_doc.GetPathName(), path);
    EXPECT_EQ(shownTexts().back(), "<" + target + ">Failed to create file.");
}

TEST_F(QuillonDocTest, SavingNeedsTheAdministratorRightAndAnIdleEditor) {
    const std::string path = (testFolder() / "plant.npj").string();
    quillon_test::writeProject(path, kTwoNodes);
    openAsUser(path);
    const std::string before = fileBytes(path);
    // The access level lives in the master image, so each change is made between ComLock and
    // ComUnlock.
    tolapi::CWYRMaster* master = m_control->GetWyrMaster();
    master->ComLock();
    master->GetImage()->accessLevel = 3;
    master->ComUnlock();
    EXPECT_FALSE(m_doc.DoSave(path, true));
    master->ComLock();
    // The level goes back to 15 directly after the call and before the checks. The busy check
    // below needs the right restored, and a level left at 3 could reach later tests that use the
    // same server.
    master->GetImage()->accessLevel = 15;
    master->ComUnlock();
    EXPECT_EQ(shownTexts().back().rfind("Cannot execute because current mode is not administrator mode.", 0), 0u);

    // The state is set directly, so no entry is attempted and the box that follows comes from
    // DoSave alone.
    m_app.m_nBusyState = quillon::kBusyActionSettings;
    EXPECT_FALSE(m_doc.DoSave(path, true));
    EXPECT_EQ(shownTexts().back(), quillon::quillonStrings().text(quillon::kStringBusyWithActions));
    m_app.LeaveBusyState();
    // Compared after both refusals, so neither of them touched the file.
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_TRUE(m_frame.saveEnabled);
}

TEST_F(QuillonDocTest, ClosingWithAModifiedProjectSavesAndLoadsWithoutTheWaitWindow) {
    const std::string path = (testFolder() / "plant.npj").string();
    quillon_test::writeProject(path, kTwoNodes);
    openAsUser(path);
    m_doc.SetModifiedFlag(true);
    m_recorder.answerWith({platform::IDYES});
    const size_t before = m_recorder.shown().size();
    ASSERT_TRUE(m_doc.CanCloseFrame());
    ASSERT_GT(m_recorder.shown().size(), before);
    // The question is the first box of this close. More boxes may follow it, which is why the line
    // above checks for growth and not for exactly one.
    EXPECT_EQ(m_recorder.shown()[before].text, "Save changes to plant?");
    EXPECT_EQ(m_app.m_pStatusWindow, nullptr) << "no wait window while closing";
    EXPECT_FALSE(m_doc.m_bReloadAfterSave);
    EXPECT_FALSE(m_doc.IsModified());
    // The server was asked to load the saved file directly.
    ASSERT_TRUE(pumpUntil([&] { return m_doc.GetPathName() == path && !m_doc.IsModified(); }));
    EXPECT_EQ(serverProjectPath(), path);

    // Cancel stops the close and keeps the edits.
    m_doc.SetModifiedFlag(true);
    // Cancel makes CanCloseFrame return false, and the modified flag stays set, so the user can go
    // on editing.
    m_recorder.answerWith({platform::IDCANCEL});
    EXPECT_FALSE(m_doc.CanCloseFrame());
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(QuillonDocTest, LoadThroughServerThatSendsNothingChangesNothing) {
    const std::string path = (testFolder() / "plant.npj").string();
    quillon_test::writeProject(path, kTwoNodes);
    // The save question cancelled: no request, the document stays modified.
    m_doc.SetModifiedFlag(true);
    m_recorder.answerWith({platform::IDCANCEL});
    // Cancel at the save question makes the call return false before the pending flag is set, so
    // the server is never asked.
    EXPECT_FALSE(m_doc.LoadThroughServer(path, quillon::kStringLoadingProject, 1));
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_FALSE(m_control->m_bLoading);
    // A load pending: no second request.
    m_doc.SetModifiedFlag(true);
    // Set by hand to stand for a load still under way. It has to be cleared by hand as well, since
    // no report will come for it.
    m_control->m_bLoading = true;
    EXPECT_FALSE(m_doc.LoadThroughServer(path, quillon::kStringLoadingProject, 1));
    EXPECT_TRUE(m_doc.IsModified());
    m_control->m_bLoading = false;
    EXPECT_EQ(m_app.m_pStatusWindow, nullptr);
    // A refused request shows its error and clears the pending flag.
    m_doc.SetModifiedFlag(false);
    EXPECT_FALSE(m_doc.LoadThroughServer(std::string(300, 'x'), quillon::kStringLoadingProject, 1));
    // The flag must not stay set after a refusal, because the case above shows that a pending load
    // blocks the next request.
    EXPECT_FALSE(m_control->m_bLoading);
}

TEST_F(QuillonDocTest, AnotherClientsLoadReloadsAfterTheCommand) {
    const std::string first = (testFolder() / "first.npj").string();
    const std::string second = (testFolder() / "second.npj").string();
    quillon_test::writeProject(first, kTwoNodes);
    quillon_test::writeProject(second, kThreeNodes);
    openAsUser(first);

    // Outside a command: the 61494 window, then the document follows.
    ASSERT_EQ(loadByOtherClient(second), 0);
    ASSERT_TRUE(pumpUntil([&] { return m_doc.GetPathName() == second; }));
    EXPECT_EQ(nodes().Nodes().size(), 3u);
    EXPECT_EQ(m_app.m_pStatusWindow, nullptr);

    // During a command: nothing until the outermost command ends.
    m_doc.SetModifiedFlag(true);
    // Commands nest. After two begins, the first EndCommand leaves one open and changes nothing,
    // while the second closes the outermost and runs the deferred reload.
    m_control->BeginCommand();
    m_control->BeginCommand();
    ASSERT_EQ(loadByOtherClient(first, 0), 0);
    // Waiting for the deferred mark proves that the notice has arrived and was held back. Without
    // it, the unchanged path below could simply mean that nothing had come yet.
    ASSERT_TRUE(pumpUntil([&] { return m_control->ReloadDeferred(); }));
    EXPECT_EQ(m_doc.GetPathName(), second);
    std::string statusText;
    // The text is copied while the window is up, because the window is already gone when
    // EndCommand returns.
    m_app.SetStatusWindowPresenter([&](quillon::CStatusWindow& window) { statusText = window.text(); });
    m_control->EndCommand();
    EXPECT_EQ(m_doc.GetPathName(), second);
    m_control->EndCommand();
    // No messages are pumped between EndCommand and this check, so the reload is complete when the
    // call returns.
    EXPECT_EQ(m_doc.GetPathName(), first);
    EXPECT_EQ(statusText, quillon::quillonStrings().text(quillon::kStringOtherClientLoaded));
    EXPECT_EQ(m_app.m_pStatusWindow, nullptr);
    EXPECT_TRUE(m_doc.IsModified()) << "modified before the reload (and flags 0): modified after it";
    EXPECT_FALSE(m_control->ReloadDeferred());
}

TEST_F(QuillonDocTest, MonitorsGoLastFirstAndMenusFollowTheFocus) {
    m_doc.AddMonitor(11);
    m_doc.AddMonitor(12);
    // 11 is added twice but removed once, and only 12 remains, so a repeated add leaves no second
    // entry behind.
    m_doc.AddMonitor(11);
    m_doc.RemoveMonitor(11);
    EXPECT_EQ(m_doc.Monitors(), (std::vector<platform::HWND>{12}));
    m_doc.AddMonitor(13);
    // Monitors are destroyed from the back of the list, 13 before 12, and the list is empty
    // afterwards.
    m_doc.DestroyMonitors();
    EXPECT_EQ(m_frame.destroyed, (std::vector<platform::HWND>{13, 12}));
    EXPECT_TRUE(m_doc.Monitors().empty());

    // The key handler records which pane has the focus, even for an ordinary key, and GetMenuId
    // chooses the menu from it.
    m_doc.OnItemKeyDown('A', quillon::kFocusTree);
    EXPECT_EQ(m_doc.GetMenuId(), 0u) << "nothing selected in the tree";
    m_frame.selected = &m_doc;
    EXPECT_EQ(m_doc.GetMenuId(), quillon::kMenuRoot);
    int deletes = 0;
    m_doc.SetDeleteCommand([&] { ++deletes; });
    // Delete runs the registered command once and, like other keys, also moves the recorded focus,
    // here to the list.
    m_doc.OnItemKeyDown(quillon::kVirtualKeyDelete, quillon::kFocusList);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(m_doc.m_nFocus, quillon::kFocusList);
    EXPECT_EQ(m_doc.GetMenuId(), 0u) << "the root list has no row menus";
    // A focus of 0 is neither the tree nor the list, so there is no menu even though the frame
    // still has a selection.
    m_doc.m_nFocus = 0;
    EXPECT_EQ(m_doc.GetMenuId(), 0u);
}

TEST_F(QuillonDocTest, ActionRenamesReachTheConsumersOfEverySheetOrOne) {
    // Both sheets get the same three consumers. "action1" differs from "ACTION1" only in letter
    // case and must keep its name, because renaming compares names exactly.
    auto& table = m_doc.ProviderTable();
    for (const char* name : {"SHEET1", "SHEET2"}) {
        planbase::CPvdSheet* sheet = table.NewPvdSheet();
        sheet->SheetName = name;
        planbase::CProvidResourceDB itemRow;
        planbase::CProvidResourceData* item = sheet->AddProvidResourceData(&itemRow);
        for (const char* action : {"ACTION1", "ACTION2", "action1"}) {
            planbase::CConsumerDB row;
            row.ConsumerDev = action;
            item->AddConsumerData(&row);
        }
    }
    // Walks the linked consumers of the sheet's first item, the only one built above. The result
    // of FindSS is used without a check, so pass only names of sheets that exist.
    auto consumers = [&](const char* sheetName) {
        std::vector<std::string> names;
        for (auto* c = table.FindSS(sheetName)->firstItem->firstConsumer; c != nullptr; c = c->next)
            names.push_back(c->ConsumerDev);
        return names;
    };
    EXPECT_EQ(m_doc.RenameActionInSheet("ACTION1", "PRINT", "SHEET2"), 0);
    EXPECT_EQ(consumers("SHEET1"), (std::vector<std::string>{"ACTION1", "ACTION2", "action1"}));
    EXPECT_EQ(consumers("SHEET2"), (std::vector<std::string>{"PRINT", "ACTION2", "action1"}));
    // An unknown sheet is reported with 62110, whereas a successful rename returns 0.
    EXPECT_EQ(m_doc.RenameActionInSheet("ACTION1", "PRINT", "NOSHEET"), 62110);
    // This call names no sheet and changes both. "PRINT" in SHEET2 stays, so the earlier rename is
    // not undone.
    EXPECT_EQ(m_doc.RenameActionEverywhere("ACTION2", "LOG"), 0);
    EXPECT_EQ(consumers("SHEET1"), (std::vector<std::string>{"ACTION1", "LOG", "action1"}));
    EXPECT_EQ(consumers("SHEET2"), (std::vector<std::string>{"PRINT", "LOG", "action1"}));
}

// A suite of its own, so its server is fresh and holds no project.
class FreshServerDocTest : public QuillonDocTest {};

TEST_F(FreshServerDocTest, ANewDocumentWhileTheServerHoldsNoProjectIsEmpty) {
    // The body does nothing first: it checks the document that SetUp made with OnNewDocument. A
    // test that loads a project must not run before it in this suite, or the server would no
    // longer be empty.
    EXPECT_TRUE(m_doc.GetPathName().empty());
    EXPECT_TRUE(nodes().Nodes().empty());
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_EQ(m_frame.list.rows.size(), 1u) << "the root list still shows the network settings";
}

TEST_F(QuillonDocTest, ANewDocumentTakesOverTheServersProject) {
    const std::string path = (testFolder() / "held.npj").string();
    quillon_test::writeProject(path, kThreeNodes);
    ASSERT_EQ(loadByOtherClient(path), 0);
    pumpUntil([&] { return m_doc.GetPathName() == path; });
    // The document has already followed the other client's load, so its path is blanked. The path
    // found below can then only come from OnNewDocument taking it from the server.
    m_doc.SetPathName("");
    ASSERT_TRUE(m_doc.OnNewDocument());
    EXPECT_EQ(m_doc.GetPathName(), path);
    EXPECT_EQ(nodes().Nodes().size(), 3u);
    EXPECT_FALSE(m_doc.IsModified());
}

}  // namespace
