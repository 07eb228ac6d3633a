// The Data Edit dialog's models over an in-memory database: the record numbering across files,
// the page fill and its states, history-first cell texts, Edit, OK and Cancel, database notices,
// the paged moves and the item list.
#include "chartkit/data_edit.h"
#include "chartkit/edit_list_ctrl.h"
#include "chartkit/strings.h"

#include "data_edit_fake_database.h"
#include "view_test_support.h"

#include "platform/message_box_recorder.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace chartkit {
namespace {

namespace fs = std::filesystem;
using chartkit_test::FakeDataEditDatabase;
using chartkit_test::TestSource;

constexpr int32_t kStart = 1709337600;  // 2024-03-02 00:00 UTC

class DataEditTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("TZ", "UTC0", 1);
        tzset();
        for (const char* item : {"D0", "D1", "D2"}) {
            m_source.addItem("Line1", item, 3, 1);
        }
        m_db.files.push_back(FakeDataEditDatabase::file(3, kStart, 0, {"D0", "D1", "D2"}));
        m_db.files.push_back(FakeDataEditDatabase::file(2, kStart + 3600, 1, {"D0", "D1", "D2"}));
    }

    // The dialog opened on a page of `rows` rows and `units` field columns.
    std::unique_ptr<CDlgDataSource> open(const char* path = "/plant/line.#DB", int rows = 4,
                                         int units = 2) {
        auto dialog = std::make_unique<CDlgDataSource>(&m_source, path, m_db);
        CRecordListCtrl& list = dialog->GetRecordList();
        list.SetPump([this] {
            if (m_pumped) m_pumped();
        });
        list.SetPost([this](std::function<void()> f) { m_posted.push_back(std::move(f)); });
        dialog->OnInitDialog(rows, units, units);
        return dialog;
    }
    void runPosted() {
        auto posted = std::move(m_posted);
        m_posted.clear();
        for (auto& f : posted) f();
    }
    static std::vector<std::string> column(const CDlgDataSource& d, int c) {
        std::vector<std::string> out;
        for (const SRecordRow& row : const_cast<CDlgDataSource&>(d).GetRecordList().GetRows())
            out.push_back(c < static_cast<int>(row.cells.size()) ? row.cells[c] : "?");
        return out;
    }
    static std::vector<UINT> ids(const platform::MessageBoxRecorder& boxes) {
        std::vector<UINT> out;
        for (const auto& box : boxes.shown()) {
            for (UINT id : {kMsgDataEditNoMemory, kMsgDataEditRange, kMsgDataEditOpenFailed,
                            kMsgDataEditWriteFailed, kMsgDataEditLocked, kMsgDataEditStopPolling,
                            kMsgDeleteOtherItem}) {
                if (box.text == chartkitStrings().text(id)) out.push_back(id);
            }
        }
        return out;
    }

    TestSource m_source;
    FakeDataEditDatabase m_db;
    std::function<void()> m_pumped;
    std::vector<std::function<void()>> m_posted;
};

TEST_F(DataEditTest, RecordNumbersRunAcrossFilesAndSkipAnUnreadableCount) {
    struct Case {
        std::vector<int> counts;
        std::vector<uint32_t> unreadable;
        DWORD total;
        DWORD number;  // looked up
        bool found;
        DWORD file, index;
    };
    const Case cases[] = {
        {{3, 2}, {}, 5, 3, true, 1, 0},
        {{3, 2}, {}, 5, 5, false, 0, 0},
        // File 1's count cannot be read: it holds no numbers, file 2 keeps its file number.
        {{3, 4, 2}, {1}, 5, 3, true, 2, 0},
        {{}, {}, 0, 0, false, 0, 0},
        {{0, 0, 1}, {}, 1, 0, true, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counts.size());
        m_db.files.clear();
        for (size_t f = 0; f < c.counts.size(); ++f)
            m_db.files.push_back(FakeDataEditDatabase::file(c.counts[f], kStart, int(f), {"D0"}));
        m_db.unreadableFiles = c.unreadable;
        auto d = open();
        CRecordListCtrl& list = d->GetRecordList();
        EXPECT_EQ(list.GetRecordTotal(), c.total);
        EXPECT_EQ(d->vMax, static_cast<int>(c.total));
        EXPECT_EQ(list.GetFileTable().size(), c.counts.size());
        DWORD file = 99, index = 99;
        EXPECT_EQ(list.ToRecordKey(c.number, file, index), c.found);
        if (c.found) {
            EXPECT_EQ(file, c.file);
            EXPECT_EQ(index, c.index);
            EXPECT_EQ(list.ToRecordNumber(file, index), static_cast<int64_t>(c.number));
        }
        if (c.total == 0) EXPECT_TRUE(list.GetRows().empty());
    }
    EXPECT_EQ(open()->GetRecordList().ToRecordNumber(0, 5), -1);
}

TEST_F(DataEditTest, PageShowsTimesAndValuesAndAnUnreadableCellGivesItsCode) {
    m_db.files[0][1].values.erase("D1");
    auto d = open("/plant/line.#DB", 4, 2);
    EXPECT_EQ(column(*d, 0), (std::vector<std::string>{"2024/03/02 00:00:00", "2024/03/02 00:01:00",
                                                       "2024/03/02 00:02:00", "2024/03/02 01:00:00",
                                                       "2024/03/02 01:01:00"}));
    EXPECT_EQ(column(*d, 1), (std::vector<std::string>{"0", "1", "2", "10", "11"}));
    EXPECT_EQ(column(*d, 2), (std::vector<std::string>{"0", "Error(9506)", "2", "10", "11"}));
    EXPECT_EQ(d->GetRecordList().GetColumnCount(), 3);
    // The item list: "Number", then the source's properties; two field columns fit.
    CFieldListCtrl& fields = d->GetFieldList();
    EXPECT_EQ(fields.GetCellText(0, 0), "Number");
    EXPECT_EQ(fields.GetCellText(0, 2), "2");
    EXPECT_EQ(fields.GetCellText(1, 1), "D0");
    EXPECT_EQ(fields.GetColumnCount(), 3);
    // Scrolled right to the last field: one field column is left.
    d->OnHScroll(kScrollBottom, 0);
    d->OnHScroll(kScrollEnd, 0);
    EXPECT_EQ(d->GetRecordList().GetLeft(), 2u);
    EXPECT_EQ(column(*d, 1), (std::vector<std::string>{"0", "1", "2", "10", "11"}));
    EXPECT_EQ(fields.GetCellText(1, 1), "D2");
    EXPECT_EQ(d->GetRecordList().GetColumnCount(), 2);
}

TEST_F(DataEditTest, ViewWithoutDatabaseEditsItemsAndOkCopiesTheTable) {
    platform::MessageBoxRecorder boxes;
    auto d = open("");
    EXPECT_EQ(m_db.serversMade, 0);
    EXPECT_EQ(m_db.barsMade, 0);
    EXPECT_TRUE(d->GetRecordList().GetRows().empty());
    EXPECT_FALSE(d->HoldsSurface());
    EXPECT_TRUE(d->GetFieldList().IsEditable());
    EXPECT_EQ(d->GetFieldList().BeginCellEdit(1, 1), kEditorEdit);
    ASSERT_TRUE(d->GetFieldList().CheckCell(1, 1, "Renamed"));
    d->GetFieldList().EndCellEdit(1, 1, "Renamed");
    d->OnAddItem(nullptr);  // source kind 0: a new item field
    EXPECT_EQ(d->GetFieldList().GetFieldCount(), 4u);
    EXPECT_EQ(d->hMax, 3);
    // Nothing reaches the view before OK.
    EXPECT_EQ(m_source.GetTable().GetFieldCount(kFieldTypeItem), 3u);
    d->OnOK();
    EXPECT_EQ(d->endCode, platform::IDOK);
    EXPECT_EQ(m_source.GetTable().GetFieldCount(kFieldTypeItem), 4u);
    EXPECT_EQ(m_source.GetTable().FindField(kFieldTypeItem, DWORD{0})->GetPropertyItemName(),
              "Renamed");
    EXPECT_EQ(m_db.surfaceUpdates, 0);
    EXPECT_EQ(m_db.recalculations, 1);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(DataEditTest, AnotherViewHoldingTheSurfaceGivesAReadOnlyDialog) {
    platform::MessageBoxRecorder boxes;
    m_db.lockResult = 9583;
    auto d = open();
    EXPECT_EQ(ids(boxes), std::vector<UINT>{kMsgDataEditLocked});
    EXPECT_FALSE(d->okEnabled);
    EXPECT_FALSE(d->editEnabled);
    EXPECT_FALSE(d->appendEnabled);
    EXPECT_FALSE(d->deleteEnabled);
    EXPECT_EQ(d->GetFieldList().BeginCellEdit(1, 1), kEditorNone);
    EXPECT_EQ(column(*d, 1).size(), 4u + 1);  // the records are still shown
    d->OnCancel();
    EXPECT_EQ(d->endCode, platform::IDCANCEL);
    EXPECT_EQ(m_db.surfaceCancels, 0);  // nothing of ours to unlock
    d.reset();
    EXPECT_EQ(m_db.serversDeleted, 1);
    EXPECT_EQ(m_db.barsDestroyed, 1);
    EXPECT_EQ(m_db.unlinks, 1);
}

TEST_F(DataEditTest, EditWhilePollingAnsweredNoLeavesNoHistory) {
    platform::MessageBoxRecorder boxes;
    m_db.polling = 2;
    auto d = open();
    boxes.answerWith({platform::IDNO});
    d->OnDoEdit();
    EXPECT_EQ(ids(boxes), std::vector<UINT>{kMsgDataEditStopPolling});
    EXPECT_FALSE(d->editChecked);
    EXPECT_EQ(d->GetHistory(), nullptr);
    EXPECT_FALSE(d->GetRecordList().IsEditMode());
    EXPECT_EQ(m_db.pollingStops, 0);
    EXPECT_TRUE(d->appendEnabled);
    boxes.answerWith({platform::IDYES});
    d->OnDoEdit();
    EXPECT_EQ(m_db.pollingStops, 1);
    ASSERT_NE(d->GetHistory(), nullptr);
    EXPECT_TRUE(d->editChecked);
    EXPECT_TRUE(d->deleteRecordShown);
    EXPECT_FALSE(d->appendEnabled || d->deleteEnabled || d->editEnabled);
    EXPECT_FALSE(d->GetFieldList().IsEditable());
}

TEST_F(DataEditTest, DeletedAndChangedRecordsShowFromTheHistoryAndReachTheDatabaseAtOk) {
    platform::MessageBoxRecorder boxes;
    auto d = open();
    d->OnDoEdit();
    CRecordListCtrl& list = d->GetRecordList();
    std::string prior;
    ASSERT_TRUE(list.BeginCellEdit(1, 1, prior));
    EXPECT_EQ(prior, "1");
    EXPECT_FALSE(list.EndCellEdit(1, 1, "abc"));  // refused by the field: 25191
    EXPECT_EQ(ids(boxes), std::vector<UINT>{kMsgDataEditRange});
    EXPECT_EQ(d->GetHistory()->GetHistoryCount(), 0u);
    ASSERT_TRUE(list.EndCellEdit(1, 1, "77"));
    // Record 3 is (file 1, index 0); deleting it twice adds one entry.
    d->OnDelRecord({3});
    d->OnDelRecord({3});
    EXPECT_EQ(d->GetHistory()->GetHistoryCount(), 2u);
    // A refilled page takes the history first.
    d->UpdateShowData(-1, -1, 1, 0);
    EXPECT_EQ(column(*d, 1), (std::vector<std::string>{"0", "77", "2", "*****", "11"}));
    EXPECT_EQ(column(*d, 0)[3], "*2024/03/02 01:00:00*");
    EXPECT_TRUE(list.BeginCellEdit(1, 1, prior));  // a changed cell stays editable
    EXPECT_EQ(prior, "77");
    EXPECT_FALSE(list.BeginCellEdit(3, 1, prior));  // a deleted record cannot be edited
    const std::string history = d->GetHistory()->GetHistoryFileName();
    ASSERT_TRUE(fs::exists(history));

    d->OnOK();
    EXPECT_EQ(d->endCode, platform::IDOK);
    ASSERT_EQ(m_db.overwritten.size(), 1u);
    EXPECT_EQ(m_db.overwritten[0].file, 0u);
    EXPECT_EQ(m_db.overwritten[0].index, 1u);
    EXPECT_EQ(m_db.overwritten[0].item, "D0");
    EXPECT_EQ(m_db.overwritten[0].text, "77");
    EXPECT_EQ(m_db.files[0][1].values["D0"], "77");
    // Only the deleted record is handed over, in the saved history file.
    ASSERT_EQ(m_db.handedOver.size(), 1u);
    EXPECT_EQ(m_db.handedOver[0], history);
    CDBEditHistory written;
    {
        const fs::path copy = fs::path(std::getenv("CORVANE_HOME")) / "handed.bin";
        std::ofstream(copy, std::ios::binary) << m_db.handedOverData[0];
        ASSERT_TRUE(written.OpenHistoryFile(copy.c_str(), 1));
        ASSERT_EQ(written.GetHistoryCount(), 1u);
        SDB_HISTORY_DEL_RECORD record{};
        written.ReaddHistoryDelRecord(0, &record);
        EXPECT_EQ(record.dwFileNo, 1u);
        EXPECT_EQ(record.dwRecordIndex, 0u);
    }
    EXPECT_FALSE(fs::exists(history));
    EXPECT_EQ(m_db.surfaceUpdates, 1);
    EXPECT_EQ(m_db.recalculations, 1);
    EXPECT_TRUE(boxes.shown().size() == 1);
}

TEST_F(DataEditTest, OkAfterValuesOnlyHandsNothingOverAndRemovesTheHistory) {
    auto d = open();
    d->OnDoEdit();
    std::string prior;
    ASSERT_TRUE(d->GetRecordList().BeginCellEdit(0, 2, prior));
    ASSERT_TRUE(d->GetRecordList().EndCellEdit(0, 2, "5"));
    const std::string history = d->GetHistory()->GetHistoryFileName();
    d->OnOK();
    EXPECT_TRUE(m_db.handedOver.empty());
    ASSERT_EQ(m_db.overwritten.size(), 1u);
    EXPECT_EQ(m_db.overwritten[0].item, "D1");
    EXPECT_FALSE(fs::exists(history));
}

TEST_F(DataEditTest, AChangedValueWhoseRecordCannotBeReachedIsNotWrittenElsewhere) {
    platform::MessageBoxRecorder boxes;
    auto d = open();
    d->OnDoEdit();
    CRecordListCtrl& list = d->GetRecordList();
    std::string prior;
    ASSERT_TRUE(list.BeginCellEdit(1, 1, prior));
    ASSERT_TRUE(list.EndCellEdit(1, 1, "77"));  // record 1: (file 0, index 1)
    ASSERT_TRUE(list.BeginCellEdit(3, 1, prior));
    ASSERT_TRUE(list.EndCellEdit(3, 1, "88"));  // record 3: (file 1, index 0)
    // File 1 went away meanwhile: the time bar cannot reach record 3 and stays on record 1.
    m_db.files[1].clear();
    d->OnOK();
    ASSERT_EQ(m_db.overwritten.size(), 1u);
    EXPECT_EQ(m_db.overwritten[0].file, 0u);
    EXPECT_EQ(m_db.overwritten[0].index, 1u);
    EXPECT_EQ(m_db.overwritten[0].text, "77");
    EXPECT_EQ(m_db.files[0][1].values["D0"], "77");
    EXPECT_EQ(ids(boxes), std::vector<UINT>{kMsgDataEditWriteFailed});
    EXPECT_EQ(d->endCode, platform::IDOK);
}

TEST_F(DataEditTest, FailedHandOverShowsItsMessageAndStillEndsTheDialog) {
    struct Case {
        DWORD result;
        UINT message;
    };
    for (const Case& c : {Case{kUpdateOpenFailed, kMsgDataEditOpenFailed},
                          Case{kUpdateWriteFailed, kMsgDataEditWriteFailed},
                          Case{kUpdateNoMemory, kMsgDataEditNoMemory}}) {
        SCOPED_TRACE(c.result);
        platform::MessageBoxRecorder boxes;
        m_db.updateResult = c.result;
        auto d = open();
        d->OnDoEdit();
        d->OnDelRecord({0});
        const std::string history = d->GetHistory()->GetHistoryFileName();
        d->OnOK();
        EXPECT_EQ(ids(boxes), std::vector<UINT>{c.message});
        EXPECT_EQ(d->endCode, platform::IDOK);
        EXPECT_FALSE(fs::exists(history));
        EXPECT_EQ(m_db.recalculations, 1);
        m_db.recalculations = 0;
    }
}

TEST_F(DataEditTest, CancelKeepsTheViewAndTheDatabaseAndDeletesTheHistory) {
    auto d = open();
    d->OnDoEdit();
    std::string prior;
    ASSERT_TRUE(d->GetRecordList().BeginCellEdit(0, 1, prior));
    ASSERT_TRUE(d->GetRecordList().EndCellEdit(0, 1, "9"));
    d->OnAddItem(nullptr);
    const std::string history = d->GetHistory()->GetHistoryFileName();
    d->OnCancel();
    EXPECT_EQ(d->endCode, platform::IDCANCEL);
    EXPECT_EQ(m_db.surfaceCancels, 1);
    EXPECT_TRUE(m_db.overwritten.empty());
    EXPECT_EQ(m_source.GetTable().GetFieldCount(kFieldTypeItem), 3u);
    d.reset();
    EXPECT_FALSE(fs::exists(history));
}

TEST_F(DataEditTest, OkPressedDuringAFillRunsOnceWhenTheFillStops) {
    auto d = open();
    CDlgDataSource* dialog = d.get();
    int pumps = 0;
    m_pumped = [&] {
        if (++pumps == 3) {
            dialog->OnOK();  // inside the fill: only the state changes
            EXPECT_EQ(dialog->endCode, 0);
            dialog->OnOK();
        }
    };
    const int readsBefore = m_db.reads;
    d->UpdateShowData(1, -1, 1, 1);
    EXPECT_EQ(d->okRuns, 1);
    EXPECT_EQ(d->endCode, platform::IDOK);
    EXPECT_EQ(d->GetRecordList().GetState(), static_cast<DWORD>(kFillClosing));
    EXPECT_LT(m_db.reads - readsBefore, 4);  // the fill stopped early
    // Closing: no further fill runs, OK does nothing more.
    const int fills = d->GetRecordList().GetFillCount();
    d->UpdateShowData(0, -1, 1, 1);
    d->OnOK();
    EXPECT_EQ(d->GetRecordList().GetFillCount(), fills);
    EXPECT_EQ(d->okRuns, 1);
}

TEST_F(DataEditTest, ARequestDuringAFillIsPostedAndReplacesIt) {
    auto d = open();
    CRecordListCtrl& list = d->GetRecordList();
    bool asked = false;
    m_pumped = [&] {
        if (!asked) {
            asked = true;
            list.RequestFill(2, -1, 0);
            list.RequestFill(3, -1, 0);  // the newest request wins
            EXPECT_EQ(list.GetState(), static_cast<DWORD>(kFillWaiting));
        }
    };
    d->UpdateShowData(1, -1, 1, 0);
    EXPECT_EQ(list.GetState(), static_cast<DWORD>(kFillPosted));
    ASSERT_EQ(m_posted.size(), 1u);
    runPosted();
    EXPECT_EQ(list.GetState(), static_cast<DWORD>(kFillIdle));
    EXPECT_EQ(list.GetTop(), 3u);
    EXPECT_EQ(column(*d, 1), (std::vector<std::string>{"10", "11"}));
    // Cancel during a fill waits for it as OK does.
    m_pumped = [&] { d->OnCancel(); };
    d->UpdateShowData(0, -1, 1, 0);
    EXPECT_EQ(d->endCode, platform::IDCANCEL);
}

TEST_F(DataEditTest, DatabaseNoticesOfNewSamplesExtendTheRange) {
    auto d = open();
    const int fills = d->GetRecordList().GetFillCount();
    for (DWORD ignored : {DWORD{512}, DWORD{4096}, DWORD{0x100000}}) {
        m_db.files[1].push_back(FakeDataEditDatabase::file(1, kStart + 7200, 1, {"D0"})[0]);
        EXPECT_EQ(d->OnDBEvent(ignored), 0);
        EXPECT_EQ(d->vMax, 5);
    }
    EXPECT_EQ(d->GetRecordList().GetFillCount(), fills);
    // A new data file: its records follow the last file's without gap or overlap.
    m_db.files.push_back(FakeDataEditDatabase::file(2, kStart + 9000, 2, {"D0"}));
    d->searchOpen = true;
    EXPECT_EQ(d->OnDBEvent(0x20000), 1);
    EXPECT_EQ(d->vMax, 10);
    const auto& table = d->GetRecordList().GetFileTable();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].count, 5u);
    EXPECT_EQ(table[2].first, 8u);
    EXPECT_EQ(d->searchLast, static_cast<DWORD>(kStart + 9060));
}

TEST_F(DataEditTest, PagedMovesWrapToTheNextRecordAndTheNextField) {
    auto d = open("/plant/line.#DB", 4, 2);
    CRecordListCtrl& list = d->GetRecordList();
    // Right from field 1 (column 2, the last that fits): the view shows field 2.
    int row = 0, column = 2;
    EXPECT_EQ(list.MoveNextCell(row, column), 0);
    EXPECT_EQ(list.GetLeft(), 1u);
    EXPECT_EQ(column, 2);
    // Right from the last field: the first field of the next record.
    EXPECT_EQ(list.MoveNextCell(row, column), 0);
    EXPECT_EQ(list.GetLeft(), 0u);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
    // Down from the last record: the first record of the next field.
    row = 3, column = 1;
    EXPECT_EQ(list.MoveNextRow(row, column), 0);  // record 4 below the page: the page moves
    EXPECT_EQ(list.GetTop(), 1u);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(list.MoveNextRow(row, column), 0);
    EXPECT_EQ(list.GetTop(), 0u);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 2);
    // Left from field 0 of record 0: nowhere.
    row = 0, column = 1;
    EXPECT_EQ(list.MovePrevCell(row, column), -1);
    // Up from record 0: the last record of the previous field (the last field from the first).
    EXPECT_EQ(list.MovePrevRow(row, column), 0);
    EXPECT_EQ(list.GetTop() + row, 4u);
    EXPECT_EQ(list.GetLeft() + column - 1, 2u);
}

TEST_F(DataEditTest, ItemListMovesShiftTheFieldsAndWrapAround) {
    // Rows 0 "Number" and three properties; two of the three fields fit.
    auto d = open("/plant/line.#DB", 4, 2);
    CFieldListCtrl& items = d->GetFieldList();
    ASSERT_EQ(items.GetRowCount(), 4);
    auto field = [&](int column) { return items.GetLeft() + column - 1; };
    struct Step {
        int (CFieldListCtrl::*move)(int&, int&);
        int row, fieldIndex;  // where the move starts
        int result, toRow, toField, toLeft;
    };
    const Step steps[] = {
        // Right past the last visible column: one field further.
        {&CFieldListCtrl::MoveNextCell, 1, 1, 0, 1, 2, 1},
        // Right from the last field: the first fields again, one row down.
        {&CFieldListCtrl::MoveNextCell, 1, 2, 0, 2, 0, 0},
        // ... but not below the last row.
        {&CFieldListCtrl::MoveNextCell, 3, 2, -1, 3, 2, 1},
        // Left from the first field: the last field, one row up.
        {&CFieldListCtrl::MovePrevCell, 2, 0, 0, 1, 2, 1},
        // Left before column 1 with fields further left: one field further left.
        {&CFieldListCtrl::MovePrevCell, 1, 1, 0, 1, 0, 0},
        {&CFieldListCtrl::MovePrevCell, 0, 0, -1, 0, 0, 0},
        // Down past the last row: row 0 of the next field, shown when needed.
        {&CFieldListCtrl::MoveNextRow, 3, 0, 0, 0, 1, 0},
        {&CFieldListCtrl::MoveNextRow, 3, 1, 0, 0, 2, 1},
        {&CFieldListCtrl::MoveNextRow, 3, 2, -1, 3, 2, 1},
        // Up before row 1: the last row of the previous field, shown when needed.
        {&CFieldListCtrl::MovePrevRow, 1, 2, 0, 3, 1, 1},
        {&CFieldListCtrl::MovePrevRow, 1, 1, 0, 3, 0, 0},
        {&CFieldListCtrl::MovePrevRow, 1, 0, -1, 1, 0, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        // Show the starting field in the last column that holds it.
        items.ShowFields(std::max(0, s.fieldIndex - 1));
        int row = s.row, column = s.fieldIndex - items.GetLeft() + 1;
        EXPECT_EQ((items.*s.move)(row, column), s.result);
        EXPECT_EQ(row, s.toRow);
        EXPECT_EQ(field(column), s.toField);
        EXPECT_EQ(items.GetLeft(), s.toLeft);
        // The record list follows the item list's first field.
        EXPECT_EQ(d->GetRecordList().GetLeft(), static_cast<DWORD>(items.GetLeft()));
    }
}

TEST_F(DataEditTest, DeletingItemsAsksByTheirState) {
    platform::MessageBoxRecorder boxes;
    CGDBField* other = m_source.addItem("Line1", "D9", 3, 1, 3);
    CGDBField* unsampled = m_source.addItem("Line1", "D8", 3, 1);
    (void)other;
    (void)unsampled;
    auto d = open("/plant/line.#DB", 4, 5);
    CFieldListCtrl& fields = d->GetFieldList();
    EXPECT_TRUE(fields.IsOtherField(4));
    EXPECT_TRUE(fields.IsUnsampledField(5));
    EXPECT_FALSE(fields.IsUnsampledField(1));
    int asked = 0;
    auto answer = [&](int a) {
        return [&, a] {
            ++asked;
            return a;
        };
    };
    // "other": question 25225, No keeps it.
    fields.SetEditingColumn(4);
    boxes.answerWith({platform::IDNO});
    d->OnDelItem(answer(kDeleteFromFile));
    EXPECT_EQ(fields.GetFieldCount(), 5u);
    EXPECT_EQ(ids(boxes), std::vector<UINT>{kMsgDeleteOtherItem});
    EXPECT_EQ(asked, 0);
    // A sampled field: Retain makes it "other", Cancel keeps it, Delete from file removes it.
    fields.SetEditingColumn(1);
    d->OnDelItem(answer(kRetainFile));
    EXPECT_EQ(fields.GetFieldCount(), 5u);
    EXPECT_EQ(fields.GetItemField(0)->GetPropertyStatus(), 3u);
    fields.SetEditingColumn(2);
    d->OnDelItem(answer(platform::IDCANCEL));
    EXPECT_EQ(fields.GetFieldCount(), 5u);
    d->OnDelItem(answer(kDeleteFromFile));
    EXPECT_EQ(fields.GetFieldCount(), 4u);
    EXPECT_EQ(asked, 3);
    // A field the database does not hold goes without a question.
    fields.SetEditingColumn(4);
    ASSERT_EQ(fields.GetCurrentField()->GetPropertyItemName(), "D8");
    d->OnDelItem(answer(kDeleteFromFile));
    EXPECT_EQ(fields.GetFieldCount(), 3u);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(d->hMax, 2);
    // OK drops the "other" fields from the view's table.
    d->OnOK();
    EXPECT_EQ(m_source.GetTable().GetFieldCount(kFieldTypeItem), 1u);
}

TEST_F(DataEditTest, SearchPutsTheFoundRecordMidPage) {
    auto d = open("/plant/line.#DB", 2, 2);
    DWORD first = 0, last = 0;
    d->OnMoveDbPos([&](DWORD f, DWORD l, DWORD& found) {
        first = f, last = l;
        found = static_cast<DWORD>(kStart + 3600 + 30);  // within record 3
        return true;
    });
    EXPECT_EQ(first, static_cast<DWORD>(kStart));
    EXPECT_EQ(last, static_cast<DWORD>(kStart + 3660));
    EXPECT_EQ(d->GetRecordList().GetTop(), 2u);
    EXPECT_EQ(d->vPos, 2);
    EXPECT_EQ(column(*d, 0)[1], "2024/03/02 01:00:00");
}

}  // namespace
}  // namespace chartkit
