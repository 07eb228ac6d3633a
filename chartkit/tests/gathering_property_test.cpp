// CGatheringProperty: the next polling time of every method (time zone pinned, across daylight
// saving and month and year ends), the settings file and its lock mark.
#include "chartkit/gathering_property.h"

#include "chartkit/system_error_codes.h"
#include "chartkit/text_permancence.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

using namespace chartkit;

namespace {

// Drives the gathering settings through their public calls and compares times, texts, records and
// file contents with fixed expectations. Schedule tests build a record with the helpers, put it
// into a schedule and ask for the first sample after a given moment. Expected times go through
// mktime, so they depend on the zone the fixture sets before a test body runs. File tests save
// under the fixture's home directory, load into a second object and compare the two. Out
// parameters often start with a marker value, so that a call that forgets to write them is
// noticed.
LONG at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // A value of -1 lets mktime decide whether summer time applies. With 0, 09:00 on 3 June would
    // be read as standard time and land one hour late.
    t.tm_isdst = -1;
    return static_cast<LONG>(std::mktime(&t));
}

// Gives each test its own settings paths under the home directory of the base fixture, and one
// fixed zone with daylight saving.
class GatheringTest : public testing_support::SystemHomeTest {
protected:
    // The base set-up runs first. The zone must be in place before the body calls at(), and tzset
    // makes the C library take up the changed variable.
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    std::string db() const { return (home() / "plant.xyz").string(); }
    // This is the name the settings class derives from db(): the last extension gives way to .#DB.
    // Tests use it to look at the file directly.
    std::string settingsFile() const { return (home() / "plant.#DB").string(); }
};

// The value-initialised record leaves the day fields at zero, and the wrappers below fill those
// that their kind needs. Unit 0 counts hours and unit 1 minutes, so reps 3, value 10, unit 1 at
// 09:00 means 09:00, 09:10 and 09:20.
SRegularGathering record(DWORD kind, WORD h, WORD mi, DWORD reps, DWORD value, DWORD unit) {
    SRegularGathering r{};
    r.dwGatheringDay = kind;
    r.wHour = h;
    r.wMinute = mi;
    r.dwIntervalTimes = reps;
    r.dwIntervalValue = value;
    r.dwIntervalUnit = unit;
    return r;
}

// One row of the schedule table. The field expected covers both results of the call: a time means
// return 1 with that time, and -1 means return 0 with next set to -1.
struct ScheduleCase {
    const char* name;
    SRegularGathering rec;
    LONG now;
    LONG expected;  // -1: none
};

// Kind 1 is bound to a single date, so once its series has run out there is no later sample.
SRegularGathering specificDay(int y, int mo, int d, WORD h, WORD mi, DWORD reps, DWORD value,
                              DWORD unit) {
    SRegularGathering r = record(1, h, mi, reps, value, unit);
    r.wYear = static_cast<WORD>(y);
    r.wMonth = static_cast<WORD>(mo);
    r.wDay = static_cast<WORD>(d);
    return r;
}

// Kind 2 repeats weekly on the days whose bits are set in the mask.
SRegularGathering weekdays(DWORD days, WORD h, WORD mi, DWORD reps, DWORD value, DWORD unit) {
    SRegularGathering r = record(2, h, mi, reps, value, unit);
    r.dwDaysOfWeek = days;
    return r;
}

// Kind 3 repeats monthly, with samples one minute apart when reps is above 1. The end flag wins
// over the day: day 1 with the flag set gives 29 February in 2024, not the 1st.
SRegularGathering monthly(WORD day, bool end, WORD h, WORD mi, DWORD reps = 1) {
    SRegularGathering r = record(3, h, mi, reps, 1, 1);
    r.wDayOfMonth = day;
    r.dwEndOfMonth = end ? 1 : 0;
    return r;
}

// Day bits start at 2 for Sunday and double up to 128 for Saturday, with bit 0 left out. All seven
// add up to 254, which is 0xFE.
constexpr DWORD kSunday = 2, kMonday = 4, kEveryDay = 0xFE;

}  // namespace

// Separates two ways of having no next time: method 0 leaves the caller's variable alone, while
// the other methods without a time overwrite it with -1.
TEST_F(GatheringTest, EachMethodGivesItsNextPollingTime) {
    CGatheringProperty settings;
    settings.GetAlwaysGatheringInterval()->SetGatheringInterval(10);
    LONG now = at(2024, 5, 5, 12);
    LONG next = 12345;
    EXPECT_EQ(settings.GetNextPollingTime(next, now), 0);  // method 0: nothing, next kept
    EXPECT_EQ(next, 12345);
    settings.SetGatheringMethod(kGatheringAlways);
    EXPECT_EQ(settings.GetNextPollingTime(next, now), 1);
    EXPECT_EQ(next, now + 10);
    // The interval counts seconds: over a daylight-saving change and a year end alike.
    for (LONG edge : {at(2024, 3, 31, 1, 59, 55), at(2024, 10, 27, 2, 59, 55),
                      at(2024, 12, 31, 23, 59, 55), at(2024, 2, 29, 23, 59, 55)}) {
        EXPECT_EQ(settings.GetNextPollingTime(next, edge), 1);
        // Adding to the time value itself keeps this true whichever of the two 02:59:55 moments
        // mktime picks on 27 October, when that hour occurs twice.
        EXPECT_EQ(next, edge + 10);
    }
    // Here next still holds the result of the last edge: 29 February 23:59:55 plus 10 seconds is 1
    // March 00:00:05.
    EXPECT_EQ(next, at(2024, 3, 1, 0, 0, 5));
    for (DWORD method : {kGatheringDeviceChange, kGatheringOnProvide}) {
        settings.SetGatheringMethod(method);
        // Set again in each round, since the -1 left by the round before would hide a call that
        // wrote nothing.
        next = 5;
        EXPECT_EQ(settings.GetNextPollingTime(next, now), 0);
        EXPECT_EQ(next, -1);
    }
    settings.SetGatheringMethod(kGatheringSchedule);
    next = 5;
    EXPECT_EQ(settings.GetNextPollingTime(next, now), 0);  // no records
    EXPECT_EQ(next, -1);
}

// The sample must lie strictly after now. With samples at 09:00, 09:10 and 09:20, asking at 09:05
// gives 09:10, asking at 09:10 gives 09:20, and asking at 09:20 gives none.
TEST_F(GatheringTest, ScheduleRecordsGiveTheFirstSampleAfterNow) {
    // Days advance by the calendar but repeats by elapsed time. A daily 12:00 stays at 12:00
    // across a 23 or 25 hour day, while 01:30 plus one hour on 31 March is 03:30. The autumn row
    // adds 3600 to 01:30 because 02:30 occurs twice that night. A series belongs to its starting
    // day, so Sunday's 23:00 series still supplies Monday 00:00. Months without the wanted day are
    // skipped, and day 32 must end the search with no result.
    const ScheduleCase cases[] = {
        {"specific day, inside the series", specificDay(2024, 6, 3, 9, 0, 3, 10, 1),
         at(2024, 6, 3, 9, 5), at(2024, 6, 3, 9, 10)},
        {"specific day, series over", specificDay(2024, 6, 3, 9, 0, 3, 10, 1),
         at(2024, 6, 3, 9, 20), -1},
        {"specific day, at a sample", specificDay(2024, 6, 3, 9, 0, 3, 10, 1),
         at(2024, 6, 3, 9, 10), at(2024, 6, 3, 9, 20)},
        {"specific day, before it", specificDay(2024, 6, 3, 9, 0, 1, 1, 1), at(2024, 1, 1),
         at(2024, 6, 3, 9, 0)},
        {"specific day, zero repetitions", specificDay(2024, 6, 3, 9, 0, 0, 1, 1), at(2024, 1, 1),
         -1},
        {"specific day, series over spring forward", specificDay(2024, 3, 31, 1, 30, 3, 1, 0),
         at(2024, 3, 31, 1, 45), at(2024, 3, 31, 3, 30)},
        {"specific day, series over fall back", specificDay(2024, 10, 27, 1, 30, 3, 1, 0),
         at(2024, 10, 27, 1, 45), at(2024, 10, 27, 1, 30) + 3600},
        {"specific day, series over the year end", specificDay(2024, 12, 31, 23, 30, 3, 20, 1),
         at(2024, 12, 31, 23, 55), at(2025, 1, 1, 0, 10)},
        {"specific day, series over a month end", specificDay(2024, 4, 30, 23, 0, 2, 2, 0),
         at(2024, 4, 30, 23, 30), at(2024, 5, 1, 1, 0)},
        {"Monday at Monday 08:00", weekdays(kMonday, 8, 0, 1, 1, 1), at(2024, 6, 3, 8, 0),
         at(2024, 6, 10, 8, 0)},
        {"Sunday 23:00 series past midnight", weekdays(kSunday, 23, 0, 3, 30, 1),
         at(2024, 6, 2, 23, 45), at(2024, 6, 3, 0, 0)},
        {"every day over spring forward: 23 hours", weekdays(kEveryDay, 12, 0, 1, 1, 1),
         at(2024, 3, 30, 12), at(2024, 3, 31, 12)},
        {"every day over fall back: 25 hours", weekdays(kEveryDay, 12, 0, 1, 1, 1),
         at(2024, 10, 26, 12), at(2024, 10, 27, 12)},
        {"Sunday after a late back time on the short day", weekdays(kSunday, 10, 0, 1, 1, 0),
         at(2024, 3, 31, 0, 30), at(2024, 3, 31, 10, 0)},
        {"weekday over the year end", weekdays(kMonday, 8, 0, 1, 1, 1), at(2024, 12, 31, 9),
         at(2025, 1, 6, 8)},
        {"end of month, leap February", monthly(1, true, 10, 0), at(2024, 2, 1),
         at(2024, 2, 29, 10)},
        {"end of month, plain February", monthly(1, true, 10, 0), at(2023, 2, 1),
         at(2023, 2, 28, 10)},
        {"day 31 passes over April", monthly(31, false, 10, 0), at(2024, 4, 1),
         at(2024, 5, 31, 10)},
        {"day 31 passes over June to July", monthly(31, false, 10, 0), at(2024, 6, 1),
         at(2024, 7, 31, 10)},
        {"monthly over the year end", monthly(31, true, 10, 0), at(2023, 12, 31, 12),
         at(2024, 1, 31, 10)},
        {"monthly series inside the day", monthly(15, false, 10, 0, 5), at(2024, 8, 15, 10, 2, 30),
         at(2024, 8, 15, 10, 3)},
        {"monthly day 32 never comes", monthly(32, false, 10, 0), at(2024, 1, 1), -1},
        {"monthly across spring forward", monthly(31, false, 12, 0), at(2024, 3, 30, 12),
         at(2024, 3, 31, 12)},
    };
    for (const ScheduleCase& c : cases) {
        // Names the row in a failure message, as all rows share the same two checks.
        SCOPED_TRACE(c.name);
        // A new schedule for each row keeps the records of earlier rows out of the search for the
        // earliest time.
        CGatheringScheduleProperty schedule;
        DWORD i = schedule.AddSchedule();
        *schedule.GetSchedulePointer(i) = c.rec;
        // The marker 777 equals no expected value, so next must be written in the rows without a
        // sample too.
        LONG next = 777;
        int found = schedule.GetNextPollingTime(next, c.now);
        EXPECT_EQ(found, c.expected >= 0 ? 1 : 0);
        EXPECT_EQ(next, c.expected);
    }
}

// Guards against returning the first record that has a time instead of comparing them all.
TEST_F(GatheringTest, TheEarliestRecordWinsWhateverTheOrder) {
    // One round has 10:00 before 09:00 in the list and the other has them the other way round;
    // both must give 09:00.
    for (bool reversed : {false, true}) {
        CGatheringScheduleProperty schedule;
        SRegularGathering ten = specificDay(2024, 6, 3, 10, 0, 1, 1, 1);
        SRegularGathering nine = specificDay(2024, 6, 3, 9, 0, 1, 1, 1);
        *schedule.GetSchedulePointer(schedule.AddSchedule()) = reversed ? nine : ten;
        *schedule.GetSchedulePointer(schedule.AddSchedule()) = reversed ? ten : nine;
        SRegularGathering other = record(7, 0, 0, 1, 1, 1);  // an unknown kind is passed over
        *schedule.GetSchedulePointer(schedule.AddSchedule()) = other;
        LONG next = 0;
        EXPECT_EQ(schedule.GetNextPollingTime(next, at(2024, 6, 3, 8)), 1);
        EXPECT_EQ(next, at(2024, 6, 3, 9));
    }
}

// Gives each record its starting index as its hour, so that later checks can tell which record
// sits at which position.
TEST_F(GatheringTest, ScheduleListKeepsOrderAndCopiesItsRecords) {
    CGatheringScheduleProperty schedule;
    for (WORD i = 0; i < 20; ++i) {
        // The setters write to the record chosen as current, so a new record must be selected
        // before its time is set.
        schedule.SetCurrentEditingSchedule(schedule.AddSchedule());
        schedule.SetGatheringTime(i, 0, 0);
    }
    EXPECT_EQ(schedule.GetScheduleCount(), 20u);
    // Positions run from 0 to 19, and one equal to the count gives null.
    EXPECT_EQ(schedule.GetSchedulePointer(20), nullptr);
    // This overload deletes by position, the one below by the record's address. Later records move
    // up, so position 3 now holds hour 4.
    schedule.DelSchedule(DWORD{3});
    EXPECT_EQ(schedule.GetSchedulePointer(3)->wHour, 4);
    schedule.DelSchedule(schedule.GetSchedulePointer(0));
    EXPECT_EQ(schedule.GetSchedulePointer(0)->wHour, 1);
    EXPECT_EQ(schedule.GetScheduleNo(schedule.GetSchedulePointer(5)), 5u);
    SRegularGathering outside{};
    // A record is looked up by its address. One that is not an element of the list gives the
    // all-ones value instead of a position.
    EXPECT_EQ(schedule.GetScheduleNo(&outside), 0xFFFFFFFFu);
    CGatheringScheduleProperty copy(schedule);
    // Changing the copy must leave the source alone, so the two lists may not share records.
    copy.GetSchedulePointer(0)->wHour = 99;
    EXPECT_EQ(schedule.GetSchedulePointer(0)->wHour, 1);
    // The list is both source and target here. The 18 records left after two deletions must be
    // added exactly once, giving 36; a loop that kept reading the growing count would not end.
    copy += copy;
    EXPECT_EQ(copy.GetScheduleCount(), 36u);
    // Assignment replaces the 36 records instead of adding to them. The last of the 18 is the
    // record that started with hour 19.
    copy = schedule;
    EXPECT_EQ(copy.GetScheduleCount(), 18u);
    EXPECT_EQ(copy.GetSchedulePointer(17)->wHour, 19);
}

// Fixes the wording of the texts, including cases where a part of the record is left out of its
// text.
TEST_F(GatheringTest, ScheduleTextsNameDaysAndCounts) {
    CGatheringScheduleProperty schedule;
    schedule.SetCurrentEditingSchedule(schedule.AddSchedule());
    // The bits 4, 16 and 128 stand for Monday, Wednesday and Saturday, and the text lists them in
    // week order.
    schedule.SetGatheringScheduleDayOfWeek(4 | 16 | 128);
    schedule.SetGatheringNumberOfTimes(3, 10, 1);
    EXPECT_EQ(schedule.GetDayString(0), "Mon./Wed./Sat.");
    EXPECT_EQ(schedule.GetTimeAndIntervalString(0), "10 Minute repeat 3 count");
    schedule.SetGatheringScheduleEveryMonth(12, 0);
    // With a single repetition the interval drops out of the text, so the unit 7 does not show.
    schedule.SetGatheringNumberOfTimes(1, 1, 7);
    EXPECT_EQ(schedule.GetDayString(0), "12day every month");
    EXPECT_EQ(schedule.GetTimeAndIntervalString(0), "1 count");
    schedule.SetGatheringScheduleSpecificDay(2024, 3, 5);
    EXPECT_EQ(schedule.GetDayString(0), "2024/3/5");
    EXPECT_NE(schedule.GetRegularlyGatheringString(0).find("Sampling 2024/3/5, "),
              std::string::npos);
    CDeviceChangeProperty change;
    // The fourth argument is the change type. The value 7 is stored without an error but has no
    // name, so its text is empty.
    EXPECT_EQ(change.SetData("Node1", "D100", 3, 7, 1, 1), 0u);
    EXPECT_EQ(change.GetChangeTypeString(), "");
    // A list box without a window that records each text with its data, so the filling code can be
    // checked directly.
    struct Combo : ComboBoxList {
        std::vector<std::pair<std::string, DWORD>> items;
        int GetCount() const override { return static_cast<int>(items.size()); }
        std::string GetItemText(int i) const override {
            return items[static_cast<size_t>(i)].first;
        }
        int AddItem(const std::string& t) override {
            // New items start with all-ones data, so an item whose SetItemData call was left out
            // would fail the pair comparison.
            items.emplace_back(t, 0xFFFFFFFFu);
            return GetCount() - 1;
        }
        void SetItemData(int i, DWORD d) override { items[static_cast<size_t>(i)].second = d; }
        void SetCurSel(int) override {}
    } combo;
    CDeviceChangeProperty::GetChangeTypesToComboBox(combo);
    ASSERT_EQ(combo.items.size(), 5u);
    // The data of each entry is the change type code, and the codes run from 0 to 4 in list order.
    EXPECT_EQ(combo.items[0], (std::pair<std::string, DWORD>{"Upper Edge", 0}));
    EXPECT_EQ(combo.items[4], (std::pair<std::string, DWORD>{"Status OFF", 4}));
    CAlwaysGatherProperty always;
    always.SetGatheringInterval(30);
    EXPECT_EQ(always.GetStatusString(), "Normally, save data every 30 seconds");
}

// A name field takes 31 characters plus the terminating zero, so 31 is accepted and 32 is refused.
TEST_F(GatheringTest, DeviceNamesLongerThanTheirFieldAreRefused) {
    CDeviceChangeProperty change;
    ASSERT_EQ(change.SetData("Node", "D100", 3, 2, 100, 5), 0u);
    std::string longName(32, 'N');
    EXPECT_EQ(change.SetData(longName.c_str(), "D200", 4, 1, 1, 1), kErrorTooManyCharacters);
    // A refused call changes nothing: the node name stays, and the change type is still 2 although
    // the failed call passed 1.
    EXPECT_STREQ(change.GetNodeName(), "Node");
    EXPECT_EQ(change.GetChangeType(), 2u);
    std::string fits(31, 'N');
    EXPECT_EQ(change.SetData(fits.c_str(), fits.c_str(), 4, 1, 1, 1), 0u);
    EXPECT_EQ(std::string(change.GetDeviceName()), fits);
}

// Just the last extension is replaced, so plant.v1.xyz keeps its .v1 and the dot in the directory
// name does not matter. A path without an extension gets one added.
TEST_F(GatheringTest, SettingsFileNameReplacesTheExtension) {
    struct Case {
        const char* path;
        const char* file;
    };
    const Case cases[] = {{"/data/plant.xyz", "/data/plant.#DB"},
                          {"/data/plant", "/data/plant.#DB"},
                          {"/data.d/plant.v1.xyz", "/data.d/plant.v1.#DB"}};
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(CGatheringProperty::DBNameToGatheringFileName(out, c.path), 0u);
        EXPECT_EQ(out, c.file);
    }
    std::string out;
    EXPECT_EQ(CGatheringProperty::DBNameToGatheringFileName(out, ""), kErrorNoDatabaseName);
    CGatheringProperty settings;
    // Saving goes through the same check and reports the same code, before there is a file name to
    // write to.
    EXPECT_EQ(settings.SavePermancenc(""), kErrorNoDatabaseName);
}

// Values equal to the file default are left out on saving and filled in on loading. The interval
// and polling values of a new object differ from their file defaults, so they do get written.
TEST_F(GatheringTest, ANewObjectSavesOnlyValuesThatDifferFromTheFileDefaults) {
    CGatheringProperty settings;
    ASSERT_EQ(settings.SavePermancenc(db().c_str()), 0u);
    std::ifstream in(settingsFile());
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    EXPECT_EQ(s.find("SelectedMethod"), std::string::npos);
    EXPECT_NE(s.find("GatheringInterval"), std::string::npos);
    EXPECT_NE(s.find("SamplingInterval"), std::string::npos);
    EXPECT_NE(s.find("Tollan_DataBase"), std::string::npos);
    CGatheringProperty loaded;
    // The value 77 differs from what the file gives, so the checks below prove that loading
    // overwrites both values.
    loaded.GetAlwaysGatheringInterval()->SetGatheringInterval(77);
    loaded.GetProvideProperty()->SetPollingInterval(77);
    // Starts as true, so the load must write false itself. The last argument, false, asks for no
    // lock.
    bool locked = true;
    ASSERT_EQ(loaded.LoadPermancenc(db().c_str(), &locked, false), 0u);
    EXPECT_FALSE(locked);
    EXPECT_EQ(loaded.GetAlwaysGatheringInterval()->GetGatheringInterval(), 1u);
    EXPECT_EQ(loaded.GetProvideProperty()->GetPollingInterval(), 0u);
    EXPECT_EQ(loaded.GetGatheringMethod(), 0u);
}

// Uses one record of each kind and non-default values in the other parts, so that a value lost on
// the way is not hidden by a default.
TEST_F(GatheringTest, SettingsRoundTripThroughTheFile) {
    CGatheringProperty settings;
    settings.SetGatheringMethod(kGatheringSchedule);
    settings.GetFileSizeProperty()->SetLimitation(3);
    settings.GetFileSizeProperty()->SetSubMethod(3, 2);
    settings.GetFileSizeProperty()->SetMaxFileSize(77);
    // The pointer leads into settings itself, so the records added through it are saved and later
    // serve as the expected values.
    CGatheringScheduleProperty* schedule = settings.GetScheduleProperty();
    schedule->SetCurrentEditingSchedule(schedule->AddSchedule());
    schedule->SetGatheringScheduleDayOfWeek(4 | 64);
    schedule->SetGatheringTime(8, 30, 0);
    schedule->SetGatheringNumberOfTimes(3, 10, 1);
    schedule->SetCurrentEditingSchedule(schedule->AddSchedule());
    schedule->SetGatheringScheduleEveryMonth(15, 0);
    schedule->SetGatheringTime(6, 0, 0);
    schedule->SetGatheringNumberOfTimes(1, 1, 1);
    schedule->SetCurrentEditingSchedule(schedule->AddSchedule());
    schedule->SetGatheringScheduleSpecificDay(2030, 12, 24);
    schedule->SetGatheringTime(18, 0, 5);
    schedule->SetGatheringNumberOfTimes(2, 1, 0);
    // Angle brackets, the ampersand and quotes often have a special meaning in text formats; the
    // name must come back unchanged.
    settings.GetProvideProperty()->SetProvideName("Sheet <1> & \"A\"");
    settings.GetDeviceChangeProperty()->SetData("Node-1", "D100", 3, 2, 100, 5);
    settings.GetDeviceChangeProperty()->SetPriorityGatheringTime(4, 6);
    ASSERT_EQ(settings.SavePermancenc(db().c_str()), 0u);

    CGatheringProperty loaded;
    // The lock result is optional: null is accepted when the caller does not need it.
    ASSERT_EQ(loaded.LoadPermancenc(db().c_str(), nullptr, false), 0u);
    EXPECT_EQ(loaded.GetGatheringMethod(), kGatheringSchedule);
    EXPECT_EQ(loaded.GetFileSizeProperty()->GetSubMethod(3), 2u);
    EXPECT_EQ(loaded.GetFileSizeProperty()->GetMaxFileSize(), 77u);
    ASSERT_EQ(loaded.GetScheduleProperty()->GetScheduleCount(), 3u);
    for (DWORD i = 0; i < 3; ++i) {
        // Comparing the whole record byte for byte takes in all its fields, so one added to the
        // structure is covered without a change here.
        EXPECT_EQ(0, std::memcmp(loaded.GetScheduleProperty()->GetSchedulePointer(i),
                                 schedule->GetSchedulePointer(i), sizeof(SRegularGathering)))
            << "record " << i;
    }
    EXPECT_STREQ(loaded.GetProvideProperty()->GetProvideName(), "Sheet <1> & \"A\"");
    EXPECT_STREQ(loaded.GetDeviceChangeProperty()->GetNodeName(), "Node-1");
    EXPECT_EQ(loaded.GetDeviceChangeProperty()->GetIntervalToCheck(), 100u);
    EXPECT_EQ(loaded.GetDeviceChangeProperty()->GetBackPriorityTime(), 6u);
    // Loading again replaces the records rather than adding to them.
    ASSERT_EQ(loaded.LoadPermancenc(db().c_str(), nullptr, false), 0u);
    EXPECT_EQ(loaded.GetScheduleProperty()->GetScheduleCount(), 3u);
    LONG a = 0, b = 0;
    // Both objects must reach the same time from the same start. 1 January 2024 is a Monday, so
    // the weekly record supplies 08:30 that day, ahead of the other two.
    EXPECT_EQ(loaded.GetNextPollingTime(a, at(2024, 1, 1)),
              settings.GetNextPollingTime(b, at(2024, 1, 1)));
    EXPECT_EQ(a, b);
}

// Calls the nested loader directly with group names that neither class knows. Each must report an
// error instead of skipping the group.
TEST_F(GatheringTest, ANestedGroupOfNoPartIsRefused) {
    CGatheringProperty settings;
    CPermancenceMemory stream(false);
    CTextPermancence archive(&stream);
    EXPECT_EQ(settings.OnLoadClass(&archive, "FUnknownProperty"), kErrorUnsupportedParameter);
    EXPECT_EQ(settings.GetScheduleProperty()->OnLoadClass(&archive, "BScheduleData"),
              kErrorUnsupportedParameter);
}

// Follows the mark through its life: no file, locked by a load, refused save, unlocked, saved
// again.
TEST_F(GatheringTest, TheReadOnlyAttributeIsTheLockMark) {
    CGatheringProperty settings;
    bool locked = false;
    EXPECT_EQ(settings.IsLocked(db().c_str(), &locked), kErrorDatabaseAccess);  // no file yet
    EXPECT_EQ(settings.LoadPermancenc(db().c_str(), &locked, true), kErrorDatabaseAccess);
    ASSERT_EQ(settings.SavePermancenc(db().c_str()), 0u);
    // Taken after saving and before locking, as the reference for the modification time further
    // down.
    struct stat before {};
    ASSERT_EQ(::stat(settingsFile().c_str(), &before), 0);

    // The last argument, true, asks the load to set the mark, and locked reports the state after
    // the call.
    ASSERT_EQ(settings.LoadPermancenc(db().c_str(), &locked, true), 0u);
    EXPECT_TRUE(locked);
    ASSERT_EQ(settings.LoadPermancenc(db().c_str(), &locked, true), 0u);  // already read-only
    EXPECT_TRUE(locked);
    ASSERT_EQ(settings.IsLocked(db().c_str(), &locked), 0u);
    EXPECT_TRUE(locked);
    // A locked file is not written, even by a process whose rights would let it open the file.
    settings.SetGatheringMethod(kGatheringAlways);
    // The method was changed just before, so a save that got through would produce a different
    // text and show up in the comparison.
    std::ifstream in(settingsFile());
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(settings.SavePermancenc(db().c_str()), kErrorFileOpen);
    std::ifstream again(settingsFile());
    std::stringstream after;
    after << again.rdbuf();
    EXPECT_EQ(after.str(), content.str());

    ASSERT_EQ(settings.UnlockPermancenc(db().c_str()), 0u);
    ASSERT_EQ(settings.IsLocked(db().c_str(), &locked), 0u);
    EXPECT_FALSE(locked);
    struct stat now {};
    ASSERT_EQ(::stat(settingsFile().c_str(), &now), 0);
    // Setting and clearing the mark must not rewrite the file. The nanoseconds are compared too,
    // since a rewrite within the same second would otherwise pass.
    EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Saving works again once the mark is gone, so the earlier refusal came from the mark alone.
    EXPECT_EQ(settings.SavePermancenc(db().c_str()), 0u);
    EXPECT_EQ(settings.UnlockPermancenc((home() / "missing").string().c_str()),
              kErrorDatabaseAccess);
}
