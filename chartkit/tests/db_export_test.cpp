// The CSV export without a window: the golden file of a string field and a three-word field
// across two data files, the range and count rules, "####", the temporary file that only a
// finished run renames over the target, the name macros, the 64-bit percentage and the
// dialog model's Export flow with the framework's settings.
#include "chartkit/db_exporter.h"
#include "chartkit/dlg_db_export.h"

#include "export_fake_database.h"

#include "platform/message_box_recorder.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace chartkit {
namespace {

namespace fs = std::filesystem;
using chartkit_test::FakeExportDatabase;
using chartkit_test::FakeRecord;
using chartkit_test::RecordingProgress;

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names in the folder other than the ones given (a left temporary file shows here).
std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

CGDBField* addItem(CGDBTable& table, const char* item, const char* device, const char* type,
                   const char* count, DWORD status) {
    const SPropertyFoundation properties[] = {{kPropItemName, item},
                                              {kPropNodeName, "Line1"},
                                              {kPropDeviceName, device},
                                              {kPropDeviceDataType, type},
                                              {kPropDeviceCount, count},
                                              {0, nullptr}};
    CGDBField* field = nullptr;
    EXPECT_EQ(table.AddField(kFieldTypeItem, properties, field), 0u);
    field->AddFieldProprety(kPropStatus, status);
    return field;
}

class ExportTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("TZ", "UTC0", 1);
        tzset();
        setenv("CORVANE_LANGUAGE", "en", 1);
        m_folder = fs::path(std::getenv("CORVANE_HOME")) / "out";
        fs::create_directories(m_folder);
        addItem(m_table, "Name", "D100", "String", "4", 0);
        addItem(m_table, "Temps", "D200", "16 Bit(Signed)", "3", 0);
        addItem(m_table, "Spare", "D300", "16 Bit(Signed)", "1", 2);  // invalid: not selected
        // Record r is at 1000 + 10 r: three in file 0, two in file 1.
        m_db.files = {{record(1000, "ab", "1,2,3"), record(1010, "c,d", "4,5,6"),
                       record(1020, "e", std::nullopt)},
                      {record(1030, "f", "7,8,9"), record(1040, "g", "10,11,12")}};
        m_db.files[1][0].readFails = true;
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }

    static FakeRecord record(int32_t time, const char* name, std::optional<std::string> temps) {
        FakeRecord r;
        r.time = time;
        r.values["Name"] = std::string(name);
        r.values["Temps"] = std::move(temps);
        r.values["Spare"] = std::string("0");
        return r;
    }

    SExportRequest request(int32_t start = 0, int32_t end = 0) const {
        SExportRequest r;
        r.fileName = (m_folder / "line.csv").string();
        r.databasePath = "/plant/line.#DB";
        r.condition = kExportValid;
        r.start = start;
        r.end = end;
        return r;
    }

    DWORD run(const SExportRequest& r, RecordingProgress& progress) {
        CDBExporter exporter(r, m_table, m_db, progress);
        const DWORD result = exporter.Run();
        m_count = exporter.GetRecordCount();
        m_columns = exporter.GetColumnCount();
        return result;
    }

    fs::path m_folder;
    CGDBTable m_table;
    FakeExportDatabase m_db;
    DWORD m_count = 0;
    DWORD m_columns = 0;
};

TEST_F(ExportTest, GoldenFileOfAStringAndAThreeWordFieldAcrossTwoFiles) {
    platform::MessageBoxRecorder boxes;
    RecordingProgress progress;
    ASSERT_EQ(run(request(), progress), kExportDone);
    EXPECT_EQ(m_count, 5u);
    EXPECT_EQ(m_columns, 4u);
    const std::string golden =
        "Node,Line1,Line1,Line1,Line1\r\n"
        "Device,D100,D200,D201,D202\r\n"
        "Device type,String,16 Bit(Signed),16 Bit(Signed),16 Bit(Signed)\r\n"
        "Item name,Name,Temps,,\r\n"
        "Device count,4,,,\r\n"
        "\r\n"
        "Polling time,,,,\r\n"
        "1970/01/01 00:16:40,ab,1,2,3\r\n"
        "1970/01/01 00:16:50,\"c,d\",4,5,6\r\n"
        "1970/01/01 00:17:00,e,####,####,####\r\n"
        "1970/01/01 00:17:10,####,####,####,####\r\n"
        "1970/01/01 00:17:20,g,10,11,12\r\n";
    EXPECT_EQ(fileText(m_folder / "line.csv"), golden);
    EXPECT_EQ(folderNames(m_folder), std::vector<std::string>{"line.csv"});
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(progress.total, 5u);
    EXPECT_EQ(progress.statuses, (std::vector<platform::UINT>{kStatusExportHeader, kStatusExportData}));
    EXPECT_EQ(progress.progress, (std::vector<DWORD>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(progress.hostHidden, 1);
    EXPECT_EQ(progress.hostShown, 1);
    // Everything the run opened is released once.
    EXPECT_EQ(m_db.links, 1);
    EXPECT_EQ(m_db.unlinks, 1);
    EXPECT_EQ(m_db.serversDeleted, m_db.serversMade);
    EXPECT_EQ(m_db.barsDestroyed, 1);
    EXPECT_EQ(m_db.extractionsEnded, 1);
}

TEST_F(ExportTest, RangesCountAcrossFilesAndWithoutHeaderOnlyRecordRows) {
    struct Case {
        int32_t start, end;
        DWORD result;
        DWORD count;
        const char* firstRow;
    };
    const Case cases[] = {
        {1010, 1030, kExportDone, 3, "1970/01/01 00:16:50"},  // from file 0 into file 1
        {1015, 1035, kExportDone, 2, "1970/01/01 00:17:00"},  // between records: the next one
        {1030, 1030, kExportDone, 1, "1970/01/01 00:17:10"},
        {1021, 1029, kMsgExportNoData, 0, nullptr},  // no record inside
        {1030, 1010, kMsgExportBadRange, 0, nullptr},  // end before start
        {990, 1010, kMsgExportBadRange, 0, nullptr},   // before the first record
        {1000, 1050, kMsgExportBadRange, 0, nullptr},  // after the last record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        fs::remove(m_folder / "line.csv");
        RecordingProgress progress;
        SExportRequest r = request(c.start, c.end);
        r.header = false;
        ASSERT_EQ(run(r, progress), c.result);
        if (c.result != kExportDone) {
            EXPECT_FALSE(fs::exists(m_folder / "line.csv"));
            continue;
        }
        EXPECT_EQ(m_count, c.count);
        const std::string text = fileText(m_folder / "line.csv");
        EXPECT_EQ(text.rfind(c.firstRow, 0), 0u) << text;
        EXPECT_EQ(static_cast<DWORD>(std::count(text.begin(), text.end(), '\n')), c.count);
    }
    EXPECT_EQ(folderNames(m_folder), std::vector<std::string>{});
}

TEST_F(ExportTest, NothingSelectedOrNoNameWritesNothing) {
    RecordingProgress progress;
    SExportRequest r = request();
    r.condition = kExportKeyword;  // no keyword field in the table
    EXPECT_EQ(run(r, progress), kMsgExportNoData);
    r = request();
    r.fileName.clear();
    EXPECT_EQ(run(r, progress), kMsgExportNoName);
    // Every status has its bit; others are never exported.
    EXPECT_EQ(ExportConditionBit(0), kExportValid);
    EXPECT_EQ(ExportConditionBit(1), kExportKeyword);
    EXPECT_EQ(ExportConditionBit(2), kExportInvalid);
    EXPECT_EQ(ExportConditionBit(3), kExportOther);
    EXPECT_EQ(ExportConditionBit(4), 0u);
    // The invalid field alone: one column.
    r = request();
    r.condition = kExportInvalid;
    r.header = false;
    ASSERT_EQ(run(r, progress), kExportDone);
    EXPECT_EQ(m_columns, 1u);
    EXPECT_EQ(fileText(m_folder / "line.csv").substr(0, 24), "1970/01/01 00:16:40,0\r\n1");
    EXPECT_TRUE(progress.statuses.size() >= 2);
}

TEST_F(ExportTest, CancelOrFailureKeepsTheOldFileAndLeavesNoPartialFile) {
    const fs::path target = m_folder / "line.csv";
    std::ofstream(target) << "old contents\n";
    {
        // Cancel after two records; the overwrite question answered Yes.
        platform::MessageBoxRecorder boxes;
        boxes.answerWith({platform::IDYES});
        RecordingProgress progress;
        progress.cancelAt = 2;
        EXPECT_EQ(run(request(), progress), kMsgExportCanceled);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_NE(boxes.shown()[0].text.find("already exists"), std::string::npos);
        EXPECT_EQ(fileText(target), "old contents\n");
        EXPECT_EQ(folderNames(m_folder), std::vector<std::string>{"line.csv"});
        EXPECT_EQ(progress.hostShown, 1);  // the host is back for the user
    }
    {
        // A record that cannot be positioned: message 310 with the outside text, result 1.
        platform::MessageBoxRecorder boxes;
        boxes.answerWith({platform::IDYES});
        m_db.failPositionAt = 3;
        RecordingProgress progress;
        EXPECT_EQ(run(request(), progress), kExportStopped);
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_NE(boxes.shown()[1].text.find("Error 9506"), std::string::npos);
        EXPECT_EQ(fileText(target), "old contents\n");
        EXPECT_EQ(folderNames(m_folder), std::vector<std::string>{"line.csv"});
        m_db.failPositionAt = -1;
    }
    {
        // No to the overwrite question: nothing written.
        platform::MessageBoxRecorder boxes;
        boxes.answerWith({platform::IDNO});
        RecordingProgress progress;
        EXPECT_EQ(run(request(), progress), kExportStopped);
        EXPECT_EQ(fileText(target), "old contents\n");
        EXPECT_TRUE(progress.progress.empty());
    }
    {
        // A replaced file keeps its permissions.
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read);
        platform::MessageBoxRecorder boxes;
        boxes.answerWith({platform::IDYES});
        RecordingProgress progress;
        EXPECT_EQ(run(request(), progress), kExportDone);
        EXPECT_NE(fileText(target).find("Polling time"), std::string::npos);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
}

TEST_F(ExportTest, AFileThatCannotBeWrittenAsksForAnotherName) {
    // A read-only file; root writes those, so a folder of that name stands in for it there.
    const fs::path locked = m_folder / "locked.csv";
    if (::geteuid() == 0) {
        fs::create_directory(locked);
    } else {
        std::ofstream(locked) << "kept\n";
        fs::permissions(locked, fs::perms::owner_read);
    }
    SExportRequest r = request();
    r.fileName = locked.string();
    {
        platform::MessageBoxRecorder boxes;
        boxes.answerWith({platform::IDNO});
        RecordingProgress progress;
        EXPECT_EQ(run(r, progress), kExportStopped);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text.rfind(locked.string() + ".\nAccess has failed.", 0), 0u);
    }
    {
        platform::MessageBoxRecorder boxes;
        boxes.answerWith({platform::IDYES});
        RecordingProgress progress;
        progress.chosenFile = (m_folder / "other.csv").string();
        CDBExporter exporter(r, m_table, m_db, progress);
        EXPECT_EQ(exporter.Run(), kExportDone);
        EXPECT_EQ(exporter.GetFinalFileName(), (m_folder / "other.csv").string());
        EXPECT_TRUE(fs::is_directory(locked) || fileText(locked) == "kept\n");
        EXPECT_TRUE(fs::exists(m_folder / "other.csv"));
    }
}

TEST(ExportProgressTest, CounterAndBarStayRightAboveFortyThreeMillionRecords) {
    setenv("CORVANE_LANGUAGE", "en", 1);
    EXPECT_EQ(CDlgExportProgress::CounterText(0, 0), "         0 / 0 :   0 %");
    EXPECT_EQ(CDlgExportProgress::CounterText(25, 100), "        25 / 100 :  25 %");
    // 50 million x 100 overflows 32 bits.
    EXPECT_EQ(CDlgExportProgress::CounterText(50000000, 100000000),
              "  50000000 / 100000000 :  50 %");
    EXPECT_EQ(CDlgExportProgress::CounterText(4000000000u, 4000000000u),
              "4000000000 / 4000000000 : 100 %");
    EXPECT_EQ(CDlgExportProgress::BarPosition(10, 100), 10u);
    // A total of 2^31 or more runs the bar over 0 .. 0x7FFFFFFF, never backwards.
    EXPECT_EQ(CDlgExportProgress::BarPosition(2000000000u, 4000000000u), 0x7FFFFFFFu / 2);
    EXPECT_EQ(CDlgExportProgress::BarPosition(4000000000u, 4000000000u), 0x7FFFFFFFu);
    EXPECT_LT(CDlgExportProgress::BarPosition(2147483647u, 4000000000u),
              CDlgExportProgress::BarPosition(2147483648u, 4000000000u) + 1);
    CDlgExportProgress dialog(4000000000u);
    EXPECT_EQ(dialog.GetBarMax(), 0x7FFFFFFFu);
    dialog.SetStatus(kStatusExportData);
    EXPECT_EQ(dialog.GetStatusText(), "Data is now being written to the file.");
    EXPECT_FALSE(dialog.IsCancelled());
    dialog.OnCancel();
    EXPECT_TRUE(dialog.IsCancelled());
    unsetenv("CORVANE_LANGUAGE");
}

TEST(ExportNameTest, MacrosExpandFromTheViewDatabaseAndClock) {
    setenv("TZ", "UTC0", 1);
    tzset();
    const std::time_t march2 = 1709386496;  // 2024-03-02 13:34:56 UTC
    struct Case {
        const char* name;
        const char* view;
        const char* database;
        DWORD result;
        const char* expanded;
    };
    const Case cases[] = {
        {"%TSNAME_%Y%M%D", "/views/Line1.#TS", "/db/a.#DB", 0, "Line1_20240302"},
        {"%tsname-%DbName", "/views/Line1.#TS", "/db/press.#DB", 0, "Line1-press"},
        {"out_%h%m%s", "", "", 0, "out_133456"},
        {"no macro %", "", "", 0, "no macro %"},
        {"plain.csv", "", "", 0, "plain.csv"},
        {"%TSNAME", "", "/db/a.#DB", kMsgExportNoViewName, nullptr},
        {"%dbname", "/views/Line1.#TS", "", kMsgExportNoDatabase, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        EXPECT_EQ(CDlgDBExport::ExpandFileName(name, c.view, c.database, march2), c.result);
        if (c.expanded != nullptr) {
            EXPECT_EQ(name, c.expanded);
        }
    }
}

// The dialog model against the fake database: the checks in their order, the export's file
// name, and the framework's settings after success.
class ExportDialogTest : public ExportTest {
protected:
    SExportContext context() {
        SExportContext c;
        c.timeBar = FakeExportDatabase::kBar;
        c.databasePath = "/plant/line.#DB";
        c.viewPath = "/views/Line1.#TS";
        c.table = &m_table;
        c.storeSettings = [this](const SExportSettings& s) {
            m_stored = s;
            ++m_stores;
        };
        return c;
    }
    SExportSettings m_stored;
    int m_stores = 0;
};

TEST_F(ExportDialogTest, ChecksInOrderThenExportsAndRemembersTheSettings) {
    platform::MessageBoxRecorder boxes;
    CDlgDBExport dialog(context());
    dialog.SetClock([] { return std::time_t{1709386496}; });
    dialog.OnInitDialog(m_db);
    EXPECT_EQ(dialog.GetRangeStart(), 1000);
    EXPECT_EQ(dialog.GetRangeEnd(), 1040);
    EXPECT_EQ(dialog.startTime, 1000);
    EXPECT_TRUE(dialog.fileName.size() > 9 &&
                dialog.fileName.substr(dialog.fileName.size() - 10) == "/Line1.csv");
    // Pickers outside the range come back to its bounds.
    dialog.startMode = 1;
    dialog.startTime = 500;
    dialog.ClampStart();
    EXPECT_EQ(dialog.startTime, 1000);
    dialog.endMode = 1;
    dialog.endTime = 99999;
    dialog.ClampEnd();
    EXPECT_EQ(dialog.endTime, 1040);

    struct Step {
        std::function<void()> change;
        const char* message;
    };
    FakeExportDatabase runDb = m_db;
    RecordingProgress progress;
    const Step steps[] = {
        {[&] { m_db.gathering = 2, m_db.polling = 1; }, "Ring Buffer"},
        {[&] { m_db.polling = 0, dialog.fileName.clear(); }, "File name has not been entered."},
        {[&] { dialog.fileName = (m_folder / "%TSNAME_%Y%M%D").string(), dialog.valid = false; },
         "Status of Export Device has not been entered."},
        {[&] { dialog.valid = true, dialog.startTime = 1040, dialog.endTime = 1000; },
         "Data export time period range is incorrect."},
        {[&] { dialog.fileName = m_folder.string() + "/"; }, "Export file name is incorrect."},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(dialog.OnExport(m_db, runDb, progress), 0);
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_NE(boxes.shown().back().text.find(step.message), std::string::npos)
            << boxes.shown().back().text;
        EXPECT_TRUE(boxes.shown().back().flags & platform::MB_TOPMOST);
    }
    EXPECT_EQ(m_stores, 0);
    EXPECT_TRUE(fs::is_empty(m_folder));

    dialog.fileName = (m_folder / "%TSNAME_%Y%M%D").string();
    dialog.startTime = 1010;
    dialog.endTime = 1030;
    dialog.headerMode = 1;
    EXPECT_EQ(dialog.OnExport(m_db, runDb, progress), platform::IDOK);
    EXPECT_NE(boxes.shown().back().text.find("completed"), std::string::npos);
    const fs::path written = m_folder / "Line1_20240302.csv";
    EXPECT_EQ(dialog.GetFinalFileName(), written.string());
    EXPECT_EQ(fileText(written).rfind("1970/01/01 00:16:50,\"c,d\"", 0), 0u);
    ASSERT_EQ(m_stores, 1);
    EXPECT_TRUE(m_stored.initial);
    EXPECT_EQ(m_stored.fileName, written.string());
    EXPECT_EQ(m_stored.start, 1010u);
    EXPECT_EQ(m_stored.end, 1030u);
    EXPECT_EQ(m_stored.deviceStatus, kExportValid);
    EXPECT_EQ(m_stored.header, 1);

    // The next dialog opens with what succeeded; ".CSV" in any case is kept.
    SExportContext next = context();
    next.settings = m_stored;
    next.settings.fileName = (m_folder / "Again.CSV").string();
    CDlgDBExport again(next);
    again.OnInitDialog(m_db);
    EXPECT_EQ(again.fileName, (m_folder / "Again.CSV").string());
    EXPECT_EQ(again.startMode, 1);
    EXPECT_EQ(again.endMode, 1);
    EXPECT_EQ(again.headerMode, 1);
    EXPECT_EQ(again.startTime, 1010);
    EXPECT_TRUE(again.valid && !again.keyword && !again.invalid && !again.other);
    FakeExportDatabase secondRun = m_db;
    EXPECT_EQ(again.OnExport(m_db, secondRun, progress), platform::IDOK);
    EXPECT_TRUE(fs::exists(m_folder / "Again.CSV"));
    EXPECT_FALSE(fs::exists(m_folder / "Again.CSV.csv"));
}

TEST_F(ExportDialogTest, NoTimeBarNoDatabaseAndAnEmptyDatabase) {
    platform::MessageBoxRecorder boxes;
    SExportContext c = context();
    c.timeBar = 0;
    CDlgDBExport dialog(c);
    dialog.SetClock([] { return std::time_t{5000}; });
    dialog.OnInitDialog(m_db);
    // Without a time bar the range is the current time.
    EXPECT_EQ(dialog.GetRangeStart(), 5000);
    EXPECT_EQ(dialog.GetRangeEnd(), 5000);
    RecordingProgress progress;
    FakeExportDatabase runDb = m_db;
    EXPECT_EQ(dialog.OnExport(m_db, runDb, progress), 0);
    EXPECT_NE(boxes.shown().back().text.find("No database designation"), std::string::npos);
    EXPECT_EQ(runDb.barsMade, 0);

    // An empty database: no record in the range.
    FakeExportDatabase empty;
    empty.files = {{}};
    CDlgDBExport onEmpty(context());
    onEmpty.OnInitDialog(empty);
    onEmpty.fileName = (m_folder / "e.csv").string();
    FakeExportDatabase emptyRun = empty;
    EXPECT_EQ(onEmpty.OnExport(empty, emptyRun, progress), 0);
    EXPECT_FALSE(fs::exists(m_folder / "e.csv"));
    EXPECT_EQ(emptyRun.barsDestroyed, emptyRun.barsMade);
}

}  // namespace
}  // namespace chartkit
