// The error model: latch order, the error tail's exemptions and messages, RaiseError, the warning
// box, CErrCtrl, automation errors, and the string table in both languages.
#include "report_fixture.h"

#include "report/error_model.h"
#include "report/routines.h"

#include "automation/result_codes.h"
#include "platform/message_box.h"
#include "platform/string_table.h"

#include <cstdlib>
#include <thread>

namespace {

using report_test::ReportTest;
using namespace report;

// Follows an error from being raised to being shown. RaiseError and SetAutomationError set the
// pending error; CatchError takes it, logs it and latches a code; ShowPendingError puts the
// latched code's text in a box and empties the latch. The first latched code stays until it is
// cleared, so a test that loops over cases has to clear the latch and the log between them.
TEST_F(ReportTest, FirstLatchedCodeWins) {
    EXPECT_EQ(LatchError(1020), 1020);
    EXPECT_EQ(LatchError(1015), 1020);
    EXPECT_EQ(GetLatchedError(), 1020);
    ClearLatchedError();
    EXPECT_EQ(LatchError(1015), 1015);
}

TEST_F(ReportTest, ErrorTailHandlesPendingErrors) {
    SetCurrentActionName("Daily");
    // The last two rows differ in what wins. Pending 1004 with code 1017 latches 1017 and logs the
    // text of message 822, but returns 1004. Pending 5 with code 50 latches and returns 5 and logs
    // that error's own text.
    struct Case {
        int32_t pending;
        int32_t code;
        uint32_t message;
        int32_t returned;
        int32_t latched;
        const char* logged;  // nullptr: nothing logged
    } cases[] = {
        {91, 1017, 822, 0, 0, nullptr},
        {445, 1017, 822, 0, 0, nullptr},
        {kErrServerThrew, 1017, 822, 0, 0, nullptr},
        {0, 1017, 822, 0, 0, nullptr},
        {1004, 1017, 822, 1004, 1017, "Excel Report:Daily:Failed to initialize Action."},
        {5, 50, 822, 5, 5, "Excel Report:Daily:Invalid procedure call or argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        ClearLatchedError();
        tolapi::OutputLogClear();
        // With 0 nothing is raised, which is the normal way through a tail after a step without
        // errors.
        if (c.pending != 0) RaiseError(c.pending);
        EXPECT_EQ(CatchError(c.code, kLogError, c.message), c.returned);
        EXPECT_EQ(GetLatchedError(), c.latched);
        // Holds for all rows: the tail uses up the pending error even when it counts as no
        // failure.
        EXPECT_EQ(GetPendingError().number, 0);
        const auto entries = logEntries();
        if (c.logged == nullptr) {
            EXPECT_TRUE(entries.empty());
        } else {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].text, c.logged);
            EXPECT_EQ(entries[0].level, kLogError);
        }
    }
}

TEST_F(ReportTest, LaterCodesAreLoggedButNotShown) {
    RaiseError(1004);
    CatchError(1017, kLogError, 822);
    RaiseError(53);
    CatchError(1014, kLogError, 819);
    // The second failure finds the latch taken by 1017, so the log is the one place where it
    // shows.
    EXPECT_EQ(logWith("Failed to start Template's Edit dialog box.").size(), 1u);
    EXPECT_TRUE(ShowPendingError());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, ReportText(1017));
}

TEST_F(ReportTest, RaiseErrorTurnsLargeCodesInto1021) {
    RaiseError(70000);
    EXPECT_EQ(GetPendingError().number, 1021);
    EXPECT_EQ(GetPendingError().description, "70000");
    RaiseError(9849);
    EXPECT_EQ(GetPendingError().number, 9849);
    // The largest number that passes unchanged. Above it the number becomes 1021 and the original
    // survives as text in the description, as with 70000.
    RaiseError(65535);
    EXPECT_EQ(GetPendingError().number, 65535);
}

TEST_F(ReportTest, ShowPendingErrorShowsOnlyCodesWithText) {
    for (int32_t code : {0, 1}) {
        // Code 1 can be latched but has no text, so no box appears; the latch must still be
        // emptied, or it would block the next real code.
        if (code != 0) LatchError(code);
        EXPECT_FALSE(ShowPendingError()) << code;
        EXPECT_EQ(GetLatchedError(), 0);
    }
    EXPECT_TRUE(boxes().empty());

    LatchError(1015);
    EXPECT_TRUE(ShowPendingError());
    EXPECT_EQ(GetLatchedError(), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "Excel Report Action");
    EXPECT_EQ(boxes()[0].text, ReportText(1015));
    // Icon and button kind are multi-bit fields inside the flags, so they are masked out before
    // comparing; topmost is a single bit.
    const platform::UINT flags = boxes()[0].flags;
    EXPECT_EQ(flags & platform::MB_ICONMASK, platform::MB_ICONEXCLAMATION);
    EXPECT_EQ(flags & platform::MB_TYPEMASK, platform::MB_OK);
    EXPECT_NE(flags & platform::MB_TOPMOST, 0u);
}

TEST_F(ReportTest, ErrorTextsByKindOfCode) {
    EXPECT_EQ(GetErrorText(0), "");
    EXPECT_EQ(GetErrorText(1), "");
    EXPECT_EQ(GetErrorText(1000), "Template book name is not designated. Please designate this name.");
    EXPECT_EQ(GetErrorText(1036), "The Output Folder Name is too long.");
    EXPECT_EQ(GetErrorText(9000), "Failed to create Excel Workbook.");
    EXPECT_EQ(GetErrorText(91), "Object variable or With block variable not set");
    // An unknown number must still give some text; its wording is left open.
    EXPECT_FALSE(GetErrorText(12345).empty());
}

TEST_F(ReportTest, EveryStringHasBothLanguages) {
    const platform::StringTable& table = reportStringTableForTest();
    std::vector<uint32_t> ids;
    for (uint32_t id = 800; id <= 830; ++id) ids.push_back(id);
    for (uint32_t id = 1000; id <= 1036; ++id) ids.push_back(id);
    ids.insert(ids.end(), {900, 9000, 1200, 3000});
    // The settings form and the default command lines.
    for (uint32_t id = 600; id <= 608; ++id) ids.push_back(id);
    for (uint32_t id = 700; id <= 708; ++id) ids.push_back(id);
    for (uint32_t id = 300; id <= 308; ++id) ids.push_back(id);
    ids.insert(ids.end(), {101, 102, 103, 107, 400, 405, 407});
    for (uint32_t id : ids) {
        const platform::StringEntry* e = table.entry(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_STRNE(e->english, "") << id;
        EXPECT_STRNE(e->japanese, "") << id;
    }
    // Ties the list above to the table: a string added to the table but not listed here fails the
    // test, and so does an id listed twice.
    EXPECT_EQ(table.size(), ids.size());
    ::setenv("CORVANE_LANGUAGE", "ja", 1);
    // Switching to "ja" and back within one process shows that the language is looked up again and
    // not fixed at first use.
    EXPECT_EQ(GetActionReportTemplateName(), "Action Report JPN");
    EXPECT_EQ(ReportText(1017), "アクションの初期化に失敗しました。");
    ::setenv("CORVANE_LANGUAGE", "en", 1);
    EXPECT_EQ(GetActionReportTemplateName(), "Action Report ENG");
}

TEST_F(ReportTest, ErrCtrlKeepsTheCallersErrorThroughCleanUp) {
    SetPendingError(9844, "Unable to save Output Book.");
    CErrCtrl keep;
    // Push sets the error aside and clears it, so the clean-up starts without a pending error.
    keep.Push();
    EXPECT_EQ(GetPendingError().number, 0);
    RaiseError(53);  // a clean-up step fails; its failure is dropped
    ClearPendingError();
    keep.Pop();
    // Pop brings back both number and description, so the caller reports the failed save and not
    // the clean-up.
    EXPECT_EQ(GetPendingError().number, 9844);
    EXPECT_EQ(GetPendingError().description, "Unable to save Output Book.");

    ClearPendingError();
    CErrCtrl none;
    none.Push();
    RaiseError(5);
    none.Pop();  // nothing saved: the cleanup's own error stays
    EXPECT_EQ(GetPendingError().number, 5);
}

TEST_F(ReportTest, AutomationErrorsAndAbsentObjectsBecomePendingErrors) {
    // The error info has an empty description, so a text has to be supplied for the code.
    SetAutomationError(automation::DISP_E_MEMBERNOTFOUND, automation::ErrorInfo{"Excel", "", automation::DISP_E_MEMBERNOTFOUND});
    EXPECT_EQ(GetPendingError().number, static_cast<int32_t>(automation::DISP_E_MEMBERNOTFOUND));
    // Failure codes have the top bit set, so they are negative as int32_t. They keep their value
    // here instead of becoming 1021.
    EXPECT_LT(GetPendingError().number, 0);
    EXPECT_FALSE(GetPendingError().description.empty());
    SetAutomationError(automation::E_FAIL, automation::ErrorInfo{"Excel", "Sheet is protected", automation::E_FAIL});
    EXPECT_EQ(GetPendingError().description, "Sheet is protected");

    int* absent = nullptr;
    // runStep turns the failure of requireObject into a false result and a pending 91, so the
    // caller needs no handler of its own.
    EXPECT_FALSE(runStep([&] { requireObject(absent); }));
    EXPECT_EQ(GetPendingError().number, 91);
    EXPECT_EQ(CatchError(1017, kLogError, 822), 0);  // 91 counts as no failure
    EXPECT_EQ(GetLatchedError(), 0);
}

TEST_F(ReportTest, StateIsPerThread) {
    LatchError(1017);
    SetCurrentActionName("A");
    std::thread other([] {
        // This check is what reveals a shared latch: the 1020 set below would lose to 1017 anyway,
        // and the final comparison would still pass.
        EXPECT_EQ(GetLatchedError(), 0);
        EXPECT_EQ(CurrentActionName(), "");
        LatchError(1020);
    });
    other.join();
    EXPECT_EQ(GetLatchedError(), 1017);
    EXPECT_EQ(CurrentActionName(), "A");
}

}  // namespace
