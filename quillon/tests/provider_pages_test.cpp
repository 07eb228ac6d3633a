// The Provider Information dialog's pages as models: the trigger table both ways, the trigger
// checks, the completion page's modes and [FinishDevMode], the detail page's time-out and retries.
#include "quillon/provider_pages.h"

#include "quillon/message_boxes.h"
#include "quillon/strings.h"

#include "language_guard.h"

#include "platform/message_box_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quillon::CCompletionPage;
using quillon::CDetailPage;
using quillon::CTriggerPage;
using quillon::TriggerTableRow;

// The table carries no length: the walk stops at the row whose firstTrigger is kTriggerTableEnd,
// and that row is left out. The pointers refer to the table's own rows, so the tests can compare
// rows by address.
std::vector<const TriggerTableRow*> tableRows() {
    std::vector<const TriggerTableRow*> rows;
    for (const TriggerTableRow* r = quillon::TriggerTable(); r->firstTrigger != quillon::kTriggerTableEnd; ++r)
        rows.push_back(r);
    return rows;
}

TEST(TriggerTableTest, EveryPairLoadsAndStoresAsItself) {
    const auto rows = tableRows();
    ASSERT_EQ(rows.size(), 18u);
    for (const TriggerTableRow* row : rows) {
        CTriggerPage page;
        // The address is compared, not just the values. If two rows held the same pair, the lookup
        // could give only one of them and the other would fail here.
        ASSERT_EQ(page.FindTriggerRow(row->firstTrigger, row->secondTrigger), row);
        EXPECT_EQ(page.radio, row->radio);
        // Radios are numbered from 1 and the index from 0, so radio 1 has index 0.
        EXPECT_EQ(page.radioIndex, row->radio - 1);
        // The way back uses only what FindTriggerRow left on the page, as nothing is set in
        // between. The casts make a failure print the pair as numbers whatever the width of the
        // fields.
        EXPECT_EQ(page.MatchTriggerRow(), row) << int(row->firstTrigger) << "/" << int(row->secondTrigger);
    }
    // Radio and term are set beforehand so that a failed lookup can be seen to clear them. With no
    // radio left, matching finds no row either.
    CTriggerPage unknown;
    unknown.radio = quillon::kRadioStatusOn;
    unknown.term = 1;
    EXPECT_EQ(unknown.FindTriggerRow(3, 99), nullptr);
    EXPECT_EQ(unknown.radio, 0);
    EXPECT_EQ(unknown.term, 0);
    EXPECT_EQ(unknown.MatchTriggerRow(), nullptr);
}

TEST(TriggerPageTest, ChecksAndTheStoredPair) {
    quillon_test::LanguageGuard language("en");
    struct Case {
        const char* what;
        int radio;
        int term;
        int returnAfter;
        std::string symbol;
        long timeHour, timeMinute, endMinute;
        // 0 means the check passed; otherwise it is the number of the string that explains the
        // refusal.
        int expected;
        int first;   // the stored pair when the check passes
        int second;
    };
    // The term moves an edge trigger's first value from 3 to 6, while return or no return decides
    // the second: 104 for the upper edge with return, 103 for the lower edge without. Power on
    // stores 2/1 even with term and return set. The times are tried on both sides of their limits:
    // 23:59 passes, hour 24 and minute 60 do not.
    const Case cases[] = {
        {"upper edge with return", quillon::kRadioUpperEdge, 0, 1, "SW", 0, 0, 0, 0, 3, 104},
        {"upper edge with return in term", quillon::kRadioUpperEdge, 1, 1, "SW", 0, 0, 0, 0, 6, 104},
        {"lower edge without return", quillon::kRadioLowerEdge, 0, 0, "SW", 0, 0, 0, 0, 3, 103},
        {"interval ignores the symbol", quillon::kRadioInterval, 0, 0, "SW", 0, 0, 0, 0, 3, 1},
        {"power on", quillon::kRadioPowerOn, 1, 1, "", 0, 0, 0, 0, 2, 1},
        {"status on without symbol", quillon::kRadioStatusOn, 0, 0, "", 0, 0, 0, quillon::kStringTriggerNeedsSymbol},
        {"on time at hour 24", quillon::kRadioOnTime, 0, 0, "", 24, 0, 0, quillon::kStringIllegalTime},
        {"on time at minute 60", quillon::kRadioOnTime, 0, 0, "", 23, 60, 0, quillon::kStringIllegalTime},
        {"on time at 23:59", quillon::kRadioOnTime, 0, 0, "", 23, 59, 0, 0, 5, 1},
        {"interval in term ending at minute 60", quillon::kRadioInterval, 1, 0, "", 0, 0, 60,
         quillon::kStringIllegalTermTime},
        {"nothing chosen", quillon::kRadioNone, 0, 0, "SW", 0, 0, 0, quillon::kStringNoTrigger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTriggerPage page;
        // With nothing chosen the page stays as constructed, so that case tests the initial state
        // and not a call of OnRadio with 0.
        if (c.radio != quillon::kRadioNone) page.OnRadio(c.radio);
        page.term = c.term;
        page.returnAfter = c.returnAfter;
        page.symbol = c.symbol;
        page.timeHour = c.timeHour;
        page.timeMinute = c.timeMinute;
        page.endMinute = c.endMinute;
        EXPECT_EQ(page.Check(), c.expected);
        // Refused cases end here: their pair is not given in the table above, and Fill is tried
        // only once Check has passed and the page has a row.
        if (c.expected != 0) continue;
        ASSERT_NE(page.row, nullptr);
        planbase::CSyncScheduleDB sheet;
        // A code left from an earlier device must not survive a new symbol, so Fill has to write 0
        // over this 7.
        sheet.T2DevDevCode = 7;
        page.Fill(sheet);
        EXPECT_EQ(page.row->firstTrigger, c.first);
        EXPECT_EQ(sheet.SecondTrigger, c.second);
        // The symbol is stored even for triggers that do not need it: the interval case still
        // writes "SW".
        EXPECT_EQ(sheet.T2Dev, c.symbol);
        EXPECT_EQ(sheet.T2DevDevCode, 0);
    }
}

TEST(TriggerPageTest, ByteFieldAbove255IsRefusedFirst) {
    platform::MessageBoxRecorder recorder;
    CTriggerPage page;
    page.OnRadio(quillon::kRadioOnTime);
    // 256 is one more than a byte holds. Unlike hour 24, which gives a string number for the
    // caller, this gives -1: Check has already shown the box itself and named the control to
    // return to.
    page.timeHour = 256;
    EXPECT_EQ(page.Check(), -1);
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_EQ(page.focusControl, quillon::kIdcTriggerTimeHour);
}

TEST(TriggerPageTest, LoadShowsTheSheetsTimesAndSymbol) {
    quillon_test::LanguageGuard language("en");
    planbase::CSyncScheduleDB sheet;
    sheet.FirstTrigger = 6;
    // The pair 6/105 stands for the lower edge, in term, with return; those three page values are
    // expected from it below.
    sheet.SecondTrigger = 105;
    sheet.Cyclic = 1500;
    sheet.StartHour = 8;
    sheet.EndMinute = 30;
    sheet.NextHour = 12;
    sheet.NextMinute = 45;
    sheet.T2Dev = "DOOR";
    CTriggerPage page;
    // The row is looked up before Load, since the radio comes from the trigger pair and not from
    // the times or the symbol.
    ASSERT_NE(page.FindTriggerRow(sheet.FirstTrigger, sheet.SecondTrigger), nullptr);
    page.Load(sheet);
    EXPECT_EQ(page.radio, quillon::kRadioLowerEdge);
    EXPECT_EQ(page.term, 1);
    EXPECT_EQ(page.returnAfter, 1);
    EXPECT_EQ(page.interval, 1500);
    EXPECT_EQ(page.startHour, 8);
    EXPECT_EQ(page.endMinute, 30);
    EXPECT_EQ(page.timeHour, 12);
    EXPECT_EQ(page.timeMinute, 45);
    EXPECT_EQ(page.symbol, "DOOR");
    EXPECT_EQ(page.returnLabel, "Return to ON after complete");
    EXPECT_TRUE(page.TermTimesEnabled());
    // Changing the radio rewrites the texts at once, without another Load: the upper edge returns
    // to OFF where the lower edge returned to ON.
    page.OnRadio(quillon::kRadioUpperEdge);
    EXPECT_EQ(page.returnLabel, "Return to OFF after complete");
    EXPECT_EQ(page.description,
              "Data is provided when the value of device specified as the symbol is set to other than zero from zero.");
    page.OnRadio(quillon::kRadioPowerOn);
    EXPECT_FALSE(page.Shows(quillon::kShowSymbol));
    // The term times are off for power on although the sheet was loaded with a term.
    EXPECT_FALSE(page.TermTimesEnabled());
}

TEST(CompletionPageTest, ModeOfEachRadioEnablesTheDevices) {
    // The loop relies on the radios being numbered without gaps from kRadioPowerOn to
    // kTriggerRadioCount.
    for (int radio = quillon::kRadioPowerOn; radio <= quillon::kTriggerRadioCount; ++radio) {
        for (int returnAfter : {0, 1}) {
            CTriggerPage trigger;
            trigger.OnRadio(radio);
            trigger.returnAfter = returnAfter;
            CCompletionPage completion;
            completion.Enable(trigger.CompletionMode());
            const bool edge = radio == quillon::kRadioUpperEdge || radio == quillon::kRadioLowerEdge;
            SCOPED_TRACE(std::to_string(radio) + "/" + std::to_string(returnAfter));
            // The mode works as two bits: bit 0 enables the completion device, bit 1 the automatic
            // reset. A trigger without an edge gives 1 (device only), an edge without return 3
            // (both), an edge with return 0 (neither).
            EXPECT_EQ(trigger.CompletionMode(), !edge ? 1 : returnAfter != 0 ? 0 : 3);
            EXPECT_EQ(completion.completionEnabled, !edge || returnAfter == 0);
            EXPECT_EQ(completion.autoResetEnabled, edge && returnAfter == 0);
        }
    }
}

TEST(CompletionPageTest, FinishDevModeRoundTripsAndTheNotice) {
    for (int mode = 0; mode < 4; ++mode) {
        planbase::CSyncScheduleDB sheet;
        sheet.FinishDevMode = static_cast<planbase::SHORT>(mode);
        sheet.FinishDev = "DONE";
        sheet.ErrIPAdrDev = "ERRIP";
        CCompletionPage page;
        page.Load(sheet);
        // Bit 1 is the automatic reset and bit 0 the value to set, so mode 2 loads as autoReset 1
        // and setValue 0.
        EXPECT_EQ(page.autoReset, mode >> 1);
        EXPECT_EQ(page.setValue, mode & 1);
        // Storing into a fresh sheet shows that the values come from the page; the 9 shows that
        // Fill resets the device code.
        planbase::CSyncScheduleDB stored;
        stored.FinishDevCode = 9;
        page.Fill(stored);
        EXPECT_EQ(stored.FinishDevMode, mode);
        EXPECT_EQ(stored.FinishDev, "DONE");
        EXPECT_EQ(stored.ErrIPAdrDev, "ERRIP");
        EXPECT_EQ(stored.FinishDevCode, 0);
    }

    quillon_test::LanguageGuard language("en");
    platform::MessageBoxRecorder recorder;
    CTriggerPage trigger;
    trigger.OnRadio(quillon::kRadioUpperEdge);
    trigger.returnAfter = 1;
    // The notice needs both the argument true and returnAfter set. Each is missing once, here and
    // in the last call, and neither call adds a box.
    trigger.OnReturnClicked(false);
    EXPECT_TRUE(recorder.shown().empty());
    trigger.OnReturnClicked(true);
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_EQ(recorder.shown()[0].text, "Entering Return to OFF after complete will disable the Provider Complete Device.");
    trigger.returnAfter = 0;
    trigger.OnReturnClicked(true);
    EXPECT_EQ(recorder.shown().size(), 1u);
}

TEST(DetailPageTest, TimeoutShownFromTheSheetOrTheNetwork) {
    planbase::CSyncScheduleDB networkTimed;
    CDetailPage page;
    page.Create(quillon::kHowToBroadcast | quillon::kHowToReplyCheck, 5, 15000);
    EXPECT_EQ(page.providerType, 1);
    EXPECT_EQ(page.replyCheck, 1);
    // This sheet has no time-out of its own, so the network's 15000 is shown and the field is
    // locked.
    page.Load(networkTimed);
    EXPECT_EQ(page.timeoutText, "15000");
    EXPECT_EQ(page.useNetworkTimeout, 1);
    EXPECT_FALSE(page.TimeoutEnabled());

    CDetailPage unreachable;
    // A network time-out of -1 is not shown as it is: the page falls back to 20000.
    unreachable.Create(0, 2, -1);
    unreachable.Load(networkTimed);
    EXPECT_EQ(unreachable.timeoutText, "20000");
    EXPECT_EQ(unreachable.providerType, 0);
    EXPECT_FALSE(unreachable.RetryEnabled());

    planbase::CSyncScheduleDB ownTimed;
    ownTimed.TimeOut = 3000;
    CDetailPage own;
    own.Create(0, 2, 15000);
    own.Load(ownTimed);
    EXPECT_EQ(own.timeoutText, "3000");
    EXPECT_EQ(own.useNetworkTimeout, 0);
    planbase::CSyncScheduleDB stored;
    own.Fill(stored);
    EXPECT_EQ(stored.TimeOut, 3000);
    // The text still reads 3000, but with the network's time-out chosen Fill stores 0, the value
    // that marks a sheet without its own.
    own.useNetworkTimeout = 1;
    own.Fill(stored);
    EXPECT_EQ(stored.TimeOut, 0);

    platform::WORD flags = 0, retry = 0;
    page.retryPosition = 7;
    // Check has to come before GetFlags: it moves the edited retryPosition into retry, which
    // replaces the 5 given to Create.
    ASSERT_EQ(page.Check(), 0);
    page.GetFlags(flags, retry);
    EXPECT_EQ(flags, 3);
    EXPECT_EQ(retry, 7);
}

TEST(DetailPageTest, TimeoutAndRetryChecks) {
    quillon_test::LanguageGuard language("en");
    platform::MessageBoxRecorder recorder;
    struct Case {
        const char* timeout;
        int replyCheck;
        long retryPosition;
        int expected;
        const char* message;  // the box shown, or null
        // Create sets retry to 5, and it stays 5 unless Check passes with Reply Check on.
        int retryAfter;
    };
    const std::string timeoutText = "Enter from 2000 to 2147483647 (integer) for the Provider Timeout";
    const std::string retryText = "Enter from 0 to 32 for the Number of Retries";
    // The limits are tried from both sides: 1999 and 2147483648 are refused, 2000 and 2147483647
    // are accepted. A thousands separator or an empty text is refused as well. Of the retries, 32
    // passes and 33 does not.
    const Case cases[] = {
        {"1999", 1, 2, -1, timeoutText.c_str(), 5},
        {"2,000", 1, 2, -1, timeoutText.c_str(), 5},
        {"2147483648", 1, 2, -1, timeoutText.c_str(), 5},
        {"", 0, 2, -1, timeoutText.c_str(), 5},
        {"2000", 1, 33, -1, retryText.c_str(), 5},
        {"2000", 0, 33, 0, nullptr, 5},  // retries are not asked for without Reply Check
        {"2147483647", 1, 32, 0, nullptr, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.timeout) + "/" + std::to_string(c.retryPosition));
        CDetailPage page;
        page.Create(c.replyCheck != 0 ? quillon::kHowToReplyCheck : 0, 5, 15000);
        // Create leaves the network's time-out chosen, so it must be switched off here or Check
        // would skip the typed text.
        page.useNetworkTimeout = 0;
        page.timeoutText = c.timeout;
        page.retryPosition = c.retryPosition;
        // The recorder gathers boxes over all cases, so each case compares against the count
        // before its own check.
        const size_t before = recorder.shown().size();
        EXPECT_EQ(page.Check(), c.expected);
        if (c.message != nullptr) {
            ASSERT_EQ(recorder.shown().size(), before + 1);
            EXPECT_EQ(recorder.shown().back().text, c.message);
        } else {
            EXPECT_EQ(recorder.shown().size(), before);
        }
        EXPECT_EQ(page.retry, c.retryAfter);
    }
    // With the network's time-out the typed text is not looked at.
    CDetailPage network;
    network.Create(0, 2, 15000);
    network.timeoutText = "abc";
    EXPECT_EQ(network.Check(), 0);
}

}  // namespace
