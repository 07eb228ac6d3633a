// The status window's notification and button tables, its pop-up menu and commands, the detail
// pages' texts and the warning box's size, over a stand-in of the engine.
#include "fake_status_source.h"

#include "dbengine_qt/status_models.h"

#include "dbengine_qt/status_texts.h"

#include "dbengine/system_error_codes.h"

#include "testing/system_home.h"

#include <gtest/gtest.h>


namespace dbengine_qt {
namespace {

using namespace dbengine;

// The two handles are arbitrary distinct non-null values. The tests use them as keys into the
// source's databases and pass them to the model, but never dereference them.
void* const kLine = reinterpret_cast<void*>(0x10);
void* const kPress = reinterpret_cast<void*>(0x20);

class StatusModelsTest : public testing_support::SystemHomeTest {
protected:
    // The language is forced to English because the tests compare literal texts such as
    // "Polling..." and "Data save not performed.". The last two numbers given to add come back as
    // cells 2 and 3 of a row, here "12" and "3".
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        m_source.add(kLine, "/plant/db/line1", 1, kStateStopped, 12, 3);
        m_source.add(kPress, "/plant/db/press", 2, kStatePolling, 12, 3);
    }
    // Takes the language setting out of the process environment again, so that tests run later in
    // the same process do not inherit it.
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // Must stay declared before m_model: members are built in this order, and the model is
    // constructed from the source.
    FakeStatusSource m_source;
    CDlgDBControllerModel m_model{m_source};
};

// Changes the source's numbers behind the model's back and then sends one notification, so a
// changed cell shows that this notification re-read the row. The detail window is set open first
// because the posts to it are counted too.
TEST_F(StatusModelsTest, NotificationsChangeTheListAsTheirTableSays) {
    m_model.setDetailOpen(true);
    // 256 inserts at the top and saves; a second database goes above the first.
    EXPECT_EQ(m_model.OnDBNotify(kNotifyOpened, kLine), 1);
    EXPECT_EQ(m_model.OnDBNotify(kNotifyOpened, kPress), 1);
    ASSERT_EQ(m_model.rows().size(), 2u);
    // The cells are name, number of accesses, scan time, overrun count, state text and directory.
    // The name and the directory are the two halves of the path, "/plant/db/press".
    EXPECT_EQ(m_model.rows()[0].cells,
              (std::array<std::string, 6>{"press", "2", "12", "3", "Polling...", "/plant/db"}));
    EXPECT_EQ(m_model.rows()[1].cells[0], "line1");
    EXPECT_EQ(m_model.saves(), 2);

    struct Case {
        DWORD code;
        bool rowUpdated;
        bool saved;
    };
    const Case cases[] = {
        {kNotifyPollingStarted, true, true}, {kNotifyPollingStopped, true, true},
        {kNotifyAccessesChanged, true, false}, {kNotifyOverrun, true, false},
        {kNotifySampleStarted, true, false},   {kNotifyTestDone, true, false},
        {kNotifyOneTimeDone, true, false},     {kNotifySampleDone, true, false},
        {kNotifyReopened, true, false},        {0x800, false, false},
    };
    for (const Case& c : cases) {
        // Makes the row out of date before each notification. In the first case the source goes
        // from 3 to 4, and cell 3 reads "4" only if the model fetched the row again.
        m_source.databases[kLine].overrunCount += 1;
        const int saves = m_model.saves();
        const int posts = m_model.detailPosts();
        m_model.OnDBNotify(c.code, kLine);
        const bool updated =
            m_model.rows()[1].cells[3] == std::to_string(m_source.databases[kLine].overrunCount);
        EXPECT_EQ(updated, c.rowUpdated) << c.code;
        // This extra notification comes before the saves are compared. It does not disturb that
        // count, since kNotifyAccessesChanged saves nothing, as its own entry in the table says.
        if (!updated) m_model.OnDBNotify(kNotifyAccessesChanged, kLine);  // catch up
        EXPECT_EQ(m_model.saves() - saves, c.saved ? 1 : 0) << c.code;
        EXPECT_GE(m_model.detailPosts() - posts, 1) << c.code;  // the detail window is told
    }
    // 4096 changes nothing and tells no detail window.
    const int posts = m_model.detailPosts();
    // The source now says 99, so a cell still reading "12" shows that kNotifyAlive did not refresh
    // the row.
    m_source.databases[kLine].scanTime = 99;
    m_model.OnDBNotify(kNotifyAlive, kLine);
    EXPECT_EQ(m_model.rows()[1].cells[2], "12");
    EXPECT_EQ(m_model.detailPosts(), posts);
    // 512 removes the row and saves.
    const int saves = m_model.saves();
    // The press database was row 0, so once it is gone line1 moves up from row 1 to row 0.
    m_model.OnDBNotify(kNotifyClosing, kPress);
    ASSERT_EQ(m_model.rows().size(), 1u);
    EXPECT_EQ(m_model.rows()[0].cells[0], "line1");
    EXPECT_EQ(m_model.saves(), saves + 1);
}

TEST_F(StatusModelsTest, ButtonsFollowTheSelectedDatabasesState) {
    m_model.OnDBNotify(kNotifyOpened, kLine);
    m_model.OnDBNotify(kNotifyOpened, kPress);
    // No selection: all six disabled, whatever the value.
    EXPECT_EQ(m_model.UpdateButtons(true, true), ButtonStates{});
    EXPECT_EQ(m_model.UpdateButtons(false, true), ButtonStates{});
    struct Case {
        DWORD state;
        DWORD accesses;
        ButtonStates expected;  // close, start, stop, edit, detail, property
    };
    // Close depends on the number of accesses: it is enabled with one and disabled with 2 or 3,
    // whatever the state. Stop is enabled while polling or sampling, and start in the three other
    // states. Edit, detail and property stay enabled as long as a database is selected.
    const Case cases[] = {
        {kStateStopped, 1, {true, true, false, true, true, true}},
        {kStatePolling, 1, {true, false, true, true, true, true}},
        {kStateSampling, 2, {false, false, true, true, true, true}},
        {kStateCancelling, 1, {true, true, false, true, true, true}},
        {kStateDeleting, 3, {false, true, false, true, true, true}},
    };
    // The press database was opened last and went in at the top, so line1 is row 1.
    m_model.click(1);  // line1
    for (const Case& c : cases) {
        m_source.databases[kLine].pollingState = c.state;
        m_source.databases[kLine].accessCount = c.accesses;
        EXPECT_EQ(m_model.UpdateButtons(true, false), c.expected) << c.state << " " << c.accesses;
    }
    // With the first argument false the database's state is not looked at: all six buttons take
    // the value of the second argument.
    EXPECT_EQ(m_model.UpdateButtons(false, true), (ButtonStates{true, true, true, true, true, true}));
    EXPECT_EQ(m_model.UpdateButtons(false, false), ButtonStates{});
    // A database the engine no longer lists is no selection.
    m_source.databases.erase(kLine);
    // No notification announced the loss, so the selection has to be checked against the source
    // and not just against the clicked row.
    EXPECT_EQ(m_model.selected(), -1);
    EXPECT_EQ(m_model.UpdateButtons(true, true), ButtonStates{});
}

TEST_F(StatusModelsTest, PopupCloseAndStartAskWhatTheirChecksSay) {
    m_model.OnDBNotify(kNotifyOpened, kLine);
    m_model.OnDBNotify(kNotifyOpened, kPress);
    // With two rows listed, -1 and 5 both lie outside the list, and no menu is shown for them.
    EXPECT_FALSE(m_model.popup(-1).shown);
    EXPECT_FALSE(m_model.popup(5).shown);
    EXPECT_EQ(m_model.popup(1), (PopupStates{true, true, false, true}));   // stopped, one access
    EXPECT_EQ(m_model.popup(0), (PopupStates{true, false, true, false}));  // polling, two

    // The press database is held by another client too: 25040, nothing closed.
    m_model.click(0);
    // The empty call list shows that the model decides this itself, before the engine is asked for
    // anything.
    EXPECT_EQ(m_model.closeSelected(false), CloseOutcome::InUse);
    EXPECT_TRUE(m_source.calls.empty());
    // A polling database asks first; closed once confirmed.
    m_source.databases[kPress].accessCount = 1;
    // With the access count down to 1 the in-use check passes, which leaves the polling state as
    // the reason to ask. The argument says whether the user has already confirmed.
    EXPECT_EQ(m_model.closeSelected(false), CloseOutcome::AskFirst);
    EXPECT_TRUE(m_source.calls.empty());
    EXPECT_EQ(m_model.closeSelected(true), CloseOutcome::Closed);
    EXPECT_EQ(m_source.calls, std::vector<std::string>{"close"});

    // Starting while a view holds the view-control lock is refused (25045).
    m_source.calls.clear();
    // The accepted close did not take the press row out of the list, as no closing notification
    // was sent. So line1 is still row 1.
    m_model.click(1);
    m_source.locked = true;
    EXPECT_EQ(m_model.startSelected(), StartOutcome::ViewLocked);
    m_source.locked = false;
    EXPECT_EQ(m_model.startSelected(), StartOutcome::Started);
    m_model.stopSelected();
    m_model.propertySelected();
    // The list was cleared before the locked attempt, so its single "start" shows that the refused
    // start never reached the engine.
    EXPECT_EQ(m_source.calls, (std::vector<std::string>{"start", "stop", "property"}));
    m_model.click(-1);
    EXPECT_EQ(m_model.startSelected(), StartOutcome::NoSelection);
    EXPECT_EQ(m_model.closeSelected(true), CloseOutcome::NoSelection);
}

TEST_F(StatusModelsTest, ACommandTheEngineRefusesChangesNothingAndKeepsItsCode) {
    m_model.OnDBNotify(kNotifyOpened, kLine);
    m_model.OnDBNotify(kNotifyOpened, kPress);
    m_model.click(1);  // line1: stopped, the window's access only
    // Copies the cells at the moment of the call, so the result kept in listed does not follow
    // later changes of the model's rows.
    const auto rowsBefore = [&] {
        std::vector<std::array<std::string, CDlgDBControllerModel::kColumns>> cells;
        for (const auto& row : m_model.rows()) cells.push_back(row.cells);
        return cells;
    };
    const auto listed = rowsBefore();
    // Each command through the engine, refused: the engine's code is kept, nothing is saved.
    struct Case {
        const char* command;
        DWORD code;
    };
    // Close is tried with two codes, to show that the engine's own code is kept and not one fixed
    // value. kErrorSurfaceLocked is what CloseDataBase returns while the database's settings are
    // being edited.
    const Case cases[] = {{"close", kErrorSurfaceLocked}, {"close", kErrorNotOpened},
                          {"start", kErrorNotOpened},     {"stop", kErrorNotOpened},
                          {"property", kErrorNotOpened}};
    for (const Case& c : cases) {
        // Replaces the whole table, so just the command under test is refused in each round.
        m_source.refusals = {{c.command, c.code}};
        m_source.calls.clear();
        const int saves = m_model.saves();
        const std::string command = c.command;
        if (command == "close") {
            EXPECT_EQ(m_model.closeSelected(true), CloseOutcome::Refused) << c.code;
        } else if (command == "start") {
            EXPECT_EQ(m_model.startSelected(), StartOutcome::Refused);
        } else if (command == "stop") {
            EXPECT_EQ(m_model.stopSelected(), c.code);
        } else {
            EXPECT_EQ(m_model.propertySelected(), c.code);
        }
        // The source records a command even when it refuses it. This tells a refusal by the engine
        // from one by the model's own checks, which leave the list empty.
        EXPECT_EQ(m_source.calls, std::vector<std::string>{command});
        EXPECT_EQ(m_model.refusal(), c.code) << command;
        EXPECT_EQ(m_model.saves(), saves) << command;
        EXPECT_EQ(rowsBefore(), listed) << command;
        EXPECT_EQ(m_model.selected(), 1) << command;
    }
    // The next command the engine takes clears the code; a close taken is saved.
    m_source.refusals.clear();
    EXPECT_EQ(m_model.stopSelected(), 0u);
    EXPECT_EQ(m_model.refusal(), 0u);
    m_source.refusals = {{"close", kErrorSurfaceLocked}};
    // line1 is stopped and has one access, so the unconfirmed close goes straight to the engine
    // instead of returning AskFirst or InUse.
    EXPECT_EQ(m_model.closeSelected(false), CloseOutcome::Refused);
    m_source.refusals.clear();
    const int saves = m_model.saves();
    EXPECT_EQ(m_model.closeSelected(false), CloseOutcome::Closed);
    EXPECT_EQ(m_model.refusal(), 0u);
    EXPECT_EQ(m_model.saves(), saves + 1);
}

TEST_F(StatusModelsTest, DetailPagesShowTheInformationBlock) {
    SDBInfo info{};
    // 0xFFFFFFFF as the next time stands for no schedule. The zeroed block has no records either,
    // so both data times show the "not performed" text.
    info.nextTime = 0xFFFFFFFF;
    GeneralPage empty = generalPage(info);
    EXPECT_EQ(empty.firstTime, "Data save not performed.");
    EXPECT_EQ(empty.lastTime, "Data save not performed.");
    EXPECT_EQ(empty.nextSchedule, "No data sampling schedule.");
    info.recordCount = 7;
    info.oldestTime = 1000;
    info.newestTime = 2000;
    info.nextTime = 2010;
    info.scanTime = 40;
    info.overrunCount = 2;
    const GeneralPage page = generalPage(info);
    EXPECT_EQ(page.firstTime, timeToText(1000));
    EXPECT_EQ(page.lastTime, timeToText(2000));
    EXPECT_EQ(page.nextSchedule, timeToText(2010));
    EXPECT_EQ(page.sampleCount, "7");
    EXPECT_EQ(page.scanTime, "40");
    EXPECT_EQ(page.overrunCount, "2");
    // A negative time gives an empty text, while 0 is a real time and gives the full 19
    // characters.
    EXPECT_EQ(timeToText(-1), "");
    EXPECT_EQ(timeToText(0).size(), 19u);

    EXPECT_EQ(accessRow({77, true, "Line view", true}),
              (std::array<std::string, 3>{"77", "Line view", "Normal"}));
    EXPECT_EQ(accessRow({78, false, "", false}),
              (std::array<std::string, 3>{"78", "* * * *", "Abnormal"}));
}

TEST(WarningBoxSize, IsTheWidestLineAndOneLineHeightPerLineFeedPlusOne) {
    // Every character 7 pixels wide, lines 15 high.
    const TextMetrics metrics{[](const std::string& line) { return 7 * int(line.size()); }, 15};
    const std::string twenty(20, 'a');
    const std::string sixty(60, 'b');
    struct Case {
        std::string text;
        BoxSize size;
    };
    // A line feed at the end starts one more line. The first text has two feeds and so counts
    // three lines: 7 * 60 + 30 = 450 wide and 15 * 3 + 20 = 65 high. An empty text still has one
    // line, which gives 30 by 35.
    const Case cases[] = {
        {twenty + "\n" + sixty + "\n", {7 * 60 + 30, 15 * 3 + 20}},
        {sixty + "\n" + twenty, {7 * 60 + 30, 15 * 2 + 20}},
        {twenty, {7 * 20 + 30, 15 + 20}},
        {"", {30, 15 + 20}},
    };
    for (const Case& c : cases) EXPECT_EQ(warningBoxSize(c.text, metrics), c.size) << c.text;
}

}  // namespace
}  // namespace dbengine_qt
