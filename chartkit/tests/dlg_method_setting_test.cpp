// The sampling-method dialog's model: the OK flow over file choice, lock mark, existing file and
// page check; the page checks in order with their focus; the saving-method dialog and text; the
// schedule page and sheet with the record stored in its fixed order.
#include "chartkit/dlg_method_setting.h"

#include "platform/message_box_recorder.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>

namespace chartkit {
namespace {

namespace fs = std::filesystem;

// Stands in for the dialog's window and keeps each focus and page call in order, so that the last
// entry is the reaction to the last action. Refresh leaves no trace.
struct FocusRecorder : IMethodSettingView {
    std::vector<platform::UINT> focused;
    std::vector<DWORD> shown;
    void SetFocus(platform::UINT control) override { focused.push_back(control); }
    void ShowPage(DWORD method) override { shown.push_back(method); }
    void Refresh() override {}
};

// Gives the whole file as one string, so that a test can show that a refused OK left the content
// as it was.
std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets a settings path inside the home folder named by CORVANE_HOME. The file is not
// created here; saveFile does that for the tests that need one, so its absence can be tested too.
class MethodSettingTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the path below is built from CORVANE_HOME.
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        m_path = (fs::path(std::getenv("CORVANE_HOME")) / "line.#DB").string();
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // A saved settings file of method 1, 5 seconds.
    void saveFile(bool locked) {
        CGatheringProperty settings;
        settings.SetGatheringMethod(kGatheringAlways);
        settings.GetAlwaysGatheringInterval()->SetGatheringInterval(5);
        ASSERT_EQ(settings.SavePermancenc(m_path.c_str()), 0u);
        // The mark is set after the save, on a file that already exists.
        if (locked) ASSERT_EQ(SetReadOnlyMark(m_path, true), 0u);
    }
    std::string m_path;
};

TEST_F(MethodSettingTest, OkTableOfFileChoiceLockExistenceAndPageCheck) {
    struct Case {
        int fileChoice;
        bool exists;
        bool locked;
        bool pageValid;
        int answer;  // to 286
        int result;
        platform::UINT message;  // the first box's id text, 0 none
        bool written;
    };
    // File choice 0 needs an existing file and gives 284 without one; choice 1 accepts a new path.
    // A lock ends choice 0 with 317, while choice 1 asks with 286. Yes then closes the dialog with
    // IDOK but writes nothing, even with an invalid page, and No keeps it open. Without a lock the
    // page check decides between 280 and a written file.
    const Case cases[] = {
        {0, false, false, true, 0, 0, 284, false},
        {1, false, false, true, 0, platform::IDOK, 0, true},
        {1, false, false, false, 0, 0, 280, false},
        {0, true, true, true, 0, 0, 317, false},
        {1, true, true, false, platform::IDYES, platform::IDOK, 286, false},
        {1, true, true, true, platform::IDNO, 0, 286, false},
        {0, true, false, true, 0, platform::IDOK, 0, true},
        {0, true, false, false, 0, 0, 280, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileChoice << c.exists << c.locked << c.pageValid);
        // The mark and file of the row before are removed first, so each row starts from nothing.
        SetReadOnlyMark(m_path, false);
        fs::remove(m_path);
        if (c.exists) saveFile(c.locked);
        const std::string before = c.exists ? fileText(m_path) : "";
        platform::MessageBoxRecorder boxes;
        // An answer is prepared just for the rows that expect the question.
        if (c.answer != 0) boxes.answerWith({c.answer});
        CGatheringProperty settings;
        settings.SetGatheringMethod(kGatheringAlways);
        CDlgMethodSetting dialog(m_path, &settings, c.fileChoice);
        dialog.OnInitDialog({});
        // Set after OnInitDialog, which fills the pages from the settings. 7 differs from the 5
        // that saveFile stores, so a written file can be told from an old one, and 0 is the
        // invalid interval.
        dialog.always.interval = c.pageValid ? 7 : 0;
        EXPECT_EQ(dialog.OnOK(), c.result);
        if (c.message == 0) {
            EXPECT_TRUE(boxes.shown().empty());
        } else {
            ASSERT_FALSE(boxes.shown().empty());
            const std::string shown = boxes.shown()[0].text;
            // Text 286 opens with the same sentence as 317, so its entry runs on into the next
            // line.
            const std::map<platform::UINT, const char*> starts = {
                {284, "Unable to access Save File ("},
                {280, "Enter a Polling Period"},
                {317, "Unable to change settings during saving of polling data."},
                {286, "Unable to change settings during saving of polling data. \nOK to designate"}};
            EXPECT_EQ(shown.rfind(starts.at(c.message), 0), 0u) << shown;
            if (c.message == 284) EXPECT_NE(shown.find(m_path), std::string::npos);
            EXPECT_TRUE(boxes.shown()[0].flags & platform::MB_TOPMOST);
            EXPECT_EQ(boxes.shown().size(), 1u);  // 286 answered Yes: no page check after it
        }
        // Three outcomes are possible: the file holds the new interval, the old file is unchanged
        // to the byte, or no file was created.
        if (c.written) {
            CGatheringProperty loaded;
            ASSERT_EQ(loaded.LoadPermancenc(m_path.c_str(), nullptr, false), 0u);
            EXPECT_EQ(loaded.GetAlwaysGatheringInterval()->GetGatheringInterval(), 7u);
            EXPECT_EQ(loaded.GetGatheringMethod(), kGatheringAlways);
        } else if (c.exists) {
            EXPECT_EQ(fileText(m_path), before);
        } else {
            EXPECT_FALSE(fs::exists(m_path));
        }
    }
    SetReadOnlyMark(m_path, false);
}

TEST_F(MethodSettingTest, PageChecksInOrderWithTheirFocus) {
    // With file choice 0 OK needs an existing file, or each step would end with the access message
    // before its page check.
    saveFile(false);
    CGatheringProperty settings;
    // These settings are new and hold no method, which gives the state without a page checked
    // below.
    CDlgMethodSetting dialog(m_path, &settings, 0);
    FocusRecorder view;
    dialog.SetView(&view);
    dialog.OnInitDialog({"SheetA", "SheetB"});
    // No method: no page, OK disabled, the general help page.
    EXPECT_FALSE(dialog.IsOkEnabled());
    EXPECT_EQ(view.shown.back(), 0u);
    EXPECT_EQ(dialog.GetHelpURL(), "./TallyScope/UnitScope/IDD_METHOD_SETTING.htm");
    EXPECT_FALSE(dialog.IsFileChangeEnabled());

    // Buttons count from 0 and help pages from 1, so button 2 has the page ending in _3.
    dialog.ChooseMethod(2);  // device change, everything empty
    EXPECT_EQ(dialog.GetHelpURL(), "./TallyScope/UnitScope/IDD_METHOD_SETTING_3.htm");
    // Each field is emptied by hand, so the steps do not depend on what OnInitDialog put there.
    dialog.change.node.clear();
    dialog.change.device.clear();
    dialog.change.typeIndex = -1;
    dialog.change.conditionIndex = -1;
    dialog.change.check = 0;
    dialog.change.gather = 0;
    struct Step {
        std::function<void()> fill;
        const char* message;
        platform::UINT focus;
    };
    const std::string longName(32, 'N');
    // Each of the first six steps fills the field that the step before complained about, so the
    // next message shows which check follows. The order is node, device, type, condition, check
    // period, polling period. The last two steps put a name of 32 characters into a page that is
    // otherwise complete.
    const Step steps[] = {
        {[] {}, "Node name has not been entered.", kCtlChangeNode},
        {[&] { dialog.change.node = "Node1"; }, "No device name has been entered.", kCtlChangeDevice},
        {[&] { dialog.change.device = "D100"; }, "Device Type is not designated.", kCtlChangeType},
        {[&] { dialog.change.typeIndex = 1; }, "[Change] is not selected.", kCtlChangeCondition},
        {[&] { dialog.change.conditionIndex = 2; }, "Enter a Check Period", kCtlChangeCheck},
        {[&] { dialog.change.check = 100; }, "Enter a Polling Period", kCtlChangeGather},
        // Names the settings cannot hold are refused, not cut.
        {[&] { dialog.change.gather = 2, dialog.change.node = longName; }, "Too many characters.",
         kCtlChangeNode},
        {[&] { dialog.change.node = longName.substr(1), dialog.change.device = longName; },
         "Too many characters.", kCtlChangeDevice},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message);
        platform::MessageBoxRecorder boxes;
        // Steps build on each other: what one fills in stays for the ones after it.
        step.fill();
        EXPECT_EQ(dialog.OnOK(), 0);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text.rfind(step.message, 0), 0u) << boxes.shown()[0].text;
        EXPECT_TRUE(boxes.shown()[0].flags & platform::MB_TOPMOST);
        EXPECT_EQ(view.focused.back(), step.focus);
    }
    {
        platform::MessageBoxRecorder boxes;
        // A short device name replaces the overlong one. The node keeps its 31 characters, the
        // longest name these steps show to be accepted.
        dialog.change.device = "D100";
        EXPECT_EQ(dialog.OnOK(), platform::IDOK);
        EXPECT_TRUE(boxes.shown().empty());
        const CDeviceChangeProperty& d = *settings.GetDeviceChangeProperty();
        EXPECT_STREQ(d.GetNodeName(), longName.substr(1).c_str());
        // The stored type is the list index plus one, so index 1 gives 2. The change condition is
        // stored as its index, 2 for 2.
        EXPECT_EQ(d.GetDeviceType(), 2);
        EXPECT_EQ(d.GetChangeType(), 2u);
        EXPECT_EQ(d.GetIntervalToCheck(), 100u);
        EXPECT_EQ(settings.GetGatheringMethod(), kGatheringDeviceChange);
    }

    // Provide page: before 10, after 0, interval 0 passes; 10/5/0 gives 280 on the interval.
    dialog.ChooseMethod(3);
    {
        platform::MessageBoxRecorder boxes;
        EXPECT_EQ(dialog.OnOK(), 0);
        EXPECT_EQ(boxes.shown().at(0).text, "No provider name has been entered.");
        EXPECT_EQ(view.focused.back(), kCtlProvideSheet);
    }
    // Positions count from 0 in the list given to OnInitDialog, so 1 is SheetB.
    dialog.provide.selected = 1;
    dialog.provide.intro = 10;
    dialog.provide.back = 0;
    dialog.provide.interval = 0;
    {
        platform::MessageBoxRecorder boxes;
        EXPECT_EQ(dialog.OnOK(), platform::IDOK);
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_STREQ(settings.GetProvideProperty()->GetProvideName(), "SheetB");
    }
    // With a time behind the event as well, the interval of 0 that passed before is refused.
    dialog.provide.back = 5;
    {
        platform::MessageBoxRecorder boxes;
        EXPECT_EQ(dialog.OnOK(), 0);
        EXPECT_EQ(boxes.shown().at(0).text.rfind("Enter a Polling Period", 0), 0u);
        EXPECT_EQ(view.focused.back(), kCtlProvideInterval);
    }
    // Schedule page without a record.
    dialog.ChooseMethod(1);
    {
        platform::MessageBoxRecorder boxes;
        EXPECT_EQ(dialog.OnOK(), 0);
        EXPECT_EQ(boxes.shown().at(0).text.rfind("No schedules have been added.", 0), 0u);
    }
}

TEST_F(MethodSettingTest, RegularSamplingAlsoStoresTheHiddenPages) {
    // An existing file without a lock and with file choice 1 is a combination that the table of OK
    // cases does not list.
    saveFile(false);
    CGatheringProperty settings;
    ASSERT_EQ(settings.LoadPermancenc(m_path.c_str(), nullptr, false), 0u);
    CDlgMethodSetting dialog(m_path, &settings, 1);
    dialog.OnInitDialog({"Recipe"});
    // The method loaded from the file selects the button: regular sampling is button 0.
    EXPECT_EQ(dialog.GetMethodButton(), 0);
    EXPECT_EQ(dialog.always.interval, 5u);
    EXPECT_TRUE(dialog.IsFileChangeEnabled());
    dialog.always.interval = 9;
    // These values belong to pages that are not shown while button 0 is chosen. OK has to store
    // them all the same, so that changing the method later finds them again.
    dialog.provide.selected = 0;
    dialog.provide.back = 3;
    dialog.change.node = "Node2";
    dialog.change.device = "D7";
    dialog.change.typeIndex = 11;
    dialog.schedule.AddSchedule();
    platform::MessageBoxRecorder boxes;
    ASSERT_EQ(dialog.OnOK(), platform::IDOK);
    // Loading into a new object shows that the values reached the file and not just the settings
    // in memory.
    CGatheringProperty loaded;
    ASSERT_EQ(loaded.LoadPermancenc(m_path.c_str(), nullptr, false), 0u);
    EXPECT_EQ(loaded.GetGatheringMethod(), kGatheringAlways);
    EXPECT_EQ(loaded.GetAlwaysGatheringInterval()->GetGatheringInterval(), 9u);
    EXPECT_STREQ(loaded.GetProvideProperty()->GetProvideName(), "Recipe");
    EXPECT_EQ(loaded.GetProvideProperty()->GetBackPriorityTime(), 3u);
    EXPECT_STREQ(loaded.GetDeviceChangeProperty()->GetNodeName(), "Node2");
    // Index 11 is stored as 12, again one more than the list position.
    EXPECT_EQ(loaded.GetDeviceChangeProperty()->GetDeviceType(), 12);
    EXPECT_EQ(loaded.GetScheduleProperty()->GetScheduleCount(), 1u);
}

TEST_F(MethodSettingTest, SavingMethodSizesAndText) {
    CGatheringProperty settings;
    // A reference into the settings: what the saving-method dialogs store here is what the method
    // dialog at the end of the test reads.
    CFileMaxSizeProperty& size = *settings.GetFileSizeProperty();
    size.SetMaxFileSize(0);
    CDlgSaveMethod shown(size);
    EXPECT_EQ(shown.sizeText, "1024");  // 0 is shown as 1024
    FocusRecorder focus;
    // One below the range, one above it and a text that is no number.
    for (const char* bad : {"0", "4096", "abc"}) {
        SCOPED_TRACE(bad);
        platform::MessageBoxRecorder boxes;
        CDlgSaveMethod dialog(size);
        dialog.limitation = 2;
        dialog.sizeText = bad;
        EXPECT_FALSE(dialog.OnOK(&focus));
        EXPECT_EQ(boxes.shown().at(0).text,
                  "The allowable file size designation is from 1MB to 4095MB.");
        EXPECT_EQ(focus.focused.back(), kCtlSaveSize);
        // The dialog had chosen limitation 2, but a refused size stores nothing at all, so the old
        // 1 is still there.
        EXPECT_EQ(size.GetLimitation(), 1u);  // nothing stored
    }
    // Both ends of the range are accepted.
    for (const char* good : {"1", "4095"}) {
        CDlgSaveMethod dialog(size);
        dialog.limitation = 2;
        dialog.sizeText = good;
        EXPECT_TRUE(dialog.OnOK(&focus));
        EXPECT_EQ(size.GetMaxFileSize(), static_cast<DWORD>(std::stoi(good)));
    }
    // Limitation 2 is the limit by size, so the size controls are on and those for regular files
    // off. overCase 3 is the choice that gives up further data once the file is full.
    CDlgSaveMethod dialog(size);
    dialog.limitation = 2;
    dialog.sizeText = "1024";
    dialog.overCase = 3;
    EXPECT_TRUE(dialog.AreSizeControlsEnabled());
    EXPECT_FALSE(dialog.AreRegularControlsEnabled());
    ASSERT_TRUE(dialog.OnOK(&focus));
    EXPECT_TRUE(size.IsEnableToAbandonData());
    EXPECT_EQ(SavingMethodText(size),
              "Limit to 1024MByte. Exceeds maximum size, Unable to collect any more data. ");
    size.SetLimitation(3);
    // Sub-method 2 of limitation 3 is a file per month; further down 1 gives a file per day.
    size.SetSubMethod(3, 2);
    EXPECT_EQ(SavingMethodText(size), "Create file every One Month.");
    size.SetLimitation(1);
    EXPECT_EQ(SavingMethodText(size), "No maximum size");
    // 9 is no known limitation: it has no text, and the dialog falls back to 1 for it.
    size.SetLimitation(9);
    EXPECT_EQ(SavingMethodText(size), "");
    // The method dialog's text follows the saving-method dialog's OK.
    CDlgMethodSetting method(m_path, &settings, 1);
    method.OnInitDialog({});
    // The new dialog works on the settings of the method dialog, so its OK changes them directly.
    CDlgSaveMethod fromMethod = method.MakeSaveMethod();
    EXPECT_EQ(fromMethod.limitation, 1u);  // 9 is shown as 1
    fromMethod.limitation = 3;
    fromMethod.regular = 1;
    ASSERT_TRUE(fromMethod.OnOK(&focus));
    // The text is rebuilt by this call after the saving method has been stored.
    method.RefreshSavingText();
    EXPECT_EQ(method.GetSavingText(), "Create file every One Day.");
}

TEST(MethodStringTest, ScheduleCodesToTheirStringIds) {
    // Codes with a single bit run from 1 to 128 and take the ids 209 to 216 in turn. 3 is the one
    // combined value with an id of its own, 217. 0, the combination 5 and the too large 256 give
    // 0.
    const std::pair<DWORD, platform::UINT> table[] = {{1, 209}, {2, 210}, {4, 211},   {8, 212},
                                                      {16, 213}, {32, 214}, {64, 215}, {128, 216},
                                                      {3, 217}, {0, 0},     {5, 0},    {256, 0}};
    for (const auto& [code, id] : table) EXPECT_EQ(GetMethodStringTemplateID(code), id) << code;
}

// ---- schedule

class ScheduleTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CORVANE_LANGUAGE", "en", 1);
        // The sheet turns m_now into local time. With a fixed zone the expected hour of 13 holds
        // on every machine, and tzset makes the C library take up the new value.
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override { unsetenv("CORVANE_LANGUAGE"); }
    // Must stand before m_page, which is built with a reference to it; members are initialised in
    // the order of their declaration.
    CGatheringScheduleProperty m_working;
    CSchedulePage m_page{m_working};
    // 2024-03-02 13:34:56 UTC.
    const std::time_t m_now = 1709386496;
};

// Keeps the controls that a sheet's pages ask to focus, with the last request at the back.
struct SheetFocus : IPageFocus {
    std::vector<platform::UINT> focused;
    void SetFocus(platform::UINT control) override { focused.push_back(control); }
};

TEST_F(ScheduleTest, AppendCancelledChangesNothingAndAWeekSeriesGivesItsTexts) {
    // Append hands the callback a sheet in wizard mode. When the callback returns IDCANCEL no
    // record may stay behind, so the count is still 0 afterwards.
    EXPECT_FALSE(m_page.Append([](CScheduleSheet& sheet) {
        EXPECT_TRUE(sheet.IsWizard());
        // Filled from today: the day of month is today's, one sample at the current time.
        EXPECT_EQ(sheet.day.year, 2024);
        EXPECT_EQ(sheet.day.dayOfMonth, 2);
        EXPECT_EQ(sheet.time.hour, 13);
        EXPECT_TRUE(sheet.time.oneTime);
        return platform::IDCANCEL;
    }, m_now));
    EXPECT_EQ(m_working.GetScheduleCount(), 0u);

    platform::MessageBoxRecorder boxes;
    EXPECT_TRUE(m_page.Append([](CScheduleSheet& sheet) {
        sheet.day.kindIndex = 1;
        // Weekdays are bits from Sunday = 2 to Saturday = 128, which makes Monday 4 and Friday 64.
        sheet.day.weekdays = 4 | 64;  // Monday and Friday
        sheet.time.hour = 8, sheet.time.minute = 30, sheet.time.second = 0;
        sheet.time.oneTime = false;
        // Number and repetitions are kept as text, as typed, and are checked and converted at OK.
        // Unit 1 is minutes, so this is a sample every 15 minutes, four times.
        sheet.time.intervalText = "15";
        sheet.time.unit = 1;
        sheet.time.repetitionsText = "4";
        return sheet.OnOK(nullptr) ? platform::IDOK : platform::IDCANCEL;
    }, m_now));
    EXPECT_TRUE(boxes.shown().empty());
    const auto rows = m_page.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "Mon./Fri.");
    // Looks for the time alone, so the test does not depend on what else the column shows.
    EXPECT_NE(rows[0][1].find("08:30:00"), std::string::npos) << rows[0][1];
    EXPECT_EQ(rows[0][2], "15 Minute repeat 4 count");
    const SRegularGathering* r = m_working.GetSchedulePointer(0);
    // The kind is stored as its index plus one: 1 for a week becomes 2.
    EXPECT_EQ(r->dwGatheringDay, 2u);
    EXPECT_EQ(r->wDay, 2);  // the date picker's day is kept whatever the kind
}

TEST_F(ScheduleTest, DayAndTimePageRulesAndOneTimeOnly) {
    // The sheet below works on an existing record, so one is added first; index 0 is that record.
    m_working.AddSchedule();
    CScheduleSheet sheet(m_working, 0, false);
    SheetFocus focus;
    // Month with the end of month: the day-of-month edit is off and not checked.
    sheet.day.kindIndex = 2;
    sheet.day.endOfMonth = true;
    // 45 is no day of a month. It passes while the end of the month is chosen and is refused as
    // soon as that choice is taken back.
    sheet.day.dayOfMonth = 45;
    EXPECT_TRUE(sheet.day.IsEndOfMonthEnabled());
    EXPECT_FALSE(sheet.day.IsDayOfMonthEnabled());
    EXPECT_FALSE(sheet.day.AreWeekdaysEnabled());
    EXPECT_FALSE(sheet.day.IsDatePickerEnabled());
    {
        platform::MessageBoxRecorder boxes;
        EXPECT_TRUE(sheet.day.CanLeave(&focus));
        sheet.day.endOfMonth = false;
        EXPECT_FALSE(sheet.day.CanLeave(&focus));
        EXPECT_EQ(boxes.shown().at(0).text.rfind("Date entered is incorrect.", 0), 0u);
        sheet.day.endOfMonth = true;
    }
    // A week without a day cannot leave; the day buttons fill the set.
    sheet.day.kindIndex = 1;
    sheet.day.weekdays = 0;
    {
        platform::MessageBoxRecorder boxes;
        // Receives the index of the page that refused: 0 is the day page and, further down, 1 the
        // time page.
        int failed = -1;
        EXPECT_FALSE(sheet.OnOK(&focus, &failed));
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(boxes.shown().at(0).text.rfind("Data polling date has not been designated.", 0), 0u);
    }
    sheet.day.Holiday();
    // Saturday and Sunday are 2 + 128, and the five working days make up 124. Together they give
    // 254, the 0xFE of Everyday; the lowest bit stays free.
    EXPECT_EQ(sheet.day.weekdays, 2u | 128u);
    sheet.day.Weekday();
    EXPECT_EQ(sheet.day.weekdays, 4u | 8u | 16u | 32u | 64u);
    sheet.day.Everyday();
    EXPECT_EQ(sheet.day.weekdays, 0xFEu);

    // Hours with 25 is refused at OK; 0 already when leaving.
    sheet.time.oneTime = false;
    sheet.time.unit = 0;
    sheet.time.intervalText = "25";
    sheet.time.repetitionsText = "3";
    {
        platform::MessageBoxRecorder boxes;
        int failed = -1;
        // Leaving the page checks less than OK does: 25 is a number and may stay for now, although
        // OK refuses it for hours. "x" is refused on leaving too.
        EXPECT_TRUE(sheet.time.CanLeave(&focus));
        EXPECT_FALSE(sheet.OnOK(&focus, &failed));
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(boxes.shown().at(0).text,
                  "Data contains incorrect input, or locations where input is missing.");
        EXPECT_EQ(focus.focused.back(), kCtlTimeInterval);
        sheet.time.intervalText = "x";
        EXPECT_FALSE(sheet.time.CanLeave(&focus));
        // 24 hours is accepted, which shows in the focus: it moves on to the repetitions, where
        // 32768 is too many.
        sheet.time.intervalText = "24";
        sheet.time.repetitionsText = "32768";
        EXPECT_FALSE(sheet.OnOK(&focus, &failed));
        EXPECT_EQ(focus.focused.back(), kCtlTimeRepeat);
    }
    // One time only: 1 repetition, value 1, hours, whatever the disabled edits hold.
    sheet.time.oneTime = true;
    sheet.time.unit = 2;
    EXPECT_FALSE(sheet.time.AreIntervalControlsEnabled());
    ASSERT_TRUE(sheet.OnOK(&focus));
    const SRegularGathering* r = m_working.GetSchedulePointer(0);
    EXPECT_EQ(r->dwIntervalTimes, 1u);
    EXPECT_EQ(r->dwIntervalValue, 1u);
    EXPECT_EQ(r->dwIntervalUnit, 0u);
    // The day page was left on the week with all days chosen, and its values are stored alongside
    // the single sample.
    EXPECT_EQ(r->dwGatheringDay, 2u);
    EXPECT_EQ(r->dwDaysOfWeek, 0xFEu);
}

TEST_F(ScheduleTest, DeletingTwoSelectedRowsKeepsTheOthersInOrder) {
    // The hour serves as the mark by which the records are told apart after the deletion.
    for (int hour : {1, 2, 3, 4}) {
        const DWORD i = m_working.AddSchedule();
        // The setters that follow take no index and write to the current record, so it has to be
        // selected first.
        m_working.SetCurrentEditingSchedule(i);
        m_working.SetGatheringSchedule(1);
        m_working.SetGatheringTime(static_cast<WORD>(hour), 0, 0);
        m_working.SetGatheringNumberOfTimes(1, 1, 0);
    }
    // Both positions refer to the list before the deletion. Hours 3 and 1 go, and 2 and 4 move up
    // to positions 0 and 1.
    m_page.Delete({2, 0});
    ASSERT_EQ(m_working.GetScheduleCount(), 2u);
    EXPECT_EQ(m_working.GetSchedulePointer(0)->wHour, 2);
    EXPECT_EQ(m_working.GetSchedulePointer(1)->wHour, 4);
    // Edit runs the sheet in tab mode on the row's record; no row, no sheet.
    bool ran = false;
    // The result says that the sheet ran, not that it was confirmed: it is true although the
    // callback cancels.
    EXPECT_TRUE(m_page.Edit(1, [&](CScheduleSheet& sheet) {
        ran = true;
        EXPECT_FALSE(sheet.IsWizard());
        EXPECT_EQ(sheet.time.hour, 4);
        return platform::IDCANCEL;
    }));
    EXPECT_TRUE(ran);
    // Two records are left, so row 5 does not exist and Edit returns false, even with a callback
    // that would confirm.
    EXPECT_FALSE(m_page.Edit(5, [](CScheduleSheet&) { return platform::IDOK; }));
}

}  // namespace
}  // namespace chartkit
