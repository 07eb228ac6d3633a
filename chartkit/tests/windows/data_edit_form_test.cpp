// The Data Edit dialog offscreen over an in-memory database: the lists drawn from the models,
// Edit pressed, a value typed into the record list, a record deleted, an item deleted through
// the confirmation dialog, OK pressed; screenshots in English and Japanese.
#include "chartkit/data_edit.h"
#include "chartkit/edit_list_ctrl.h"

#include "data_edit_fake_database.h"
#include "view_test_support.h"

#include "platform/message_box_recorder.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include "chartkit/browser_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace chartkit {
namespace {

using chartkit_test::FakeDataEditDatabase;
using chartkit_test::TestSource;

constexpr int32_t kStart = 1709337600;  // 2024-03-02 00:00 UTC

template <typename T>
T* child(QWidget* window, UINT id) {
    return window->findChild<T*>(QString::number(id));
}

class DataEditFormTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
};

TEST_F(DataEditFormTest, EditValueDeleteRecordAndItemThenOkWithScreenshots) {
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        setenv("CORVANE_LANGUAGE", language, 1);
        platform::MessageBoxRecorder boxes;
        TestSource source;
        const std::vector<std::string> items{"D0", "D1", "D2", "D3", "D4", "D5"};
        for (const std::string& item : items) source.addItem("Line1", item.c_str(), 3, 1);
        FakeDataEditDatabase db;
        db.sampled = items;
        db.files.push_back(FakeDataEditDatabase::file(12, kStart, 0, items));
        db.files.push_back(FakeDataEditDatabase::file(8, kStart + 3600, 1, items));
        int shots = 0;
        testing_support::onNextModal([&](QWidget* window) {
            auto* fields = child<CEditListCtrl>(window, kCtlDataEditFieldList);
            auto* records = child<CEditListCtrl>(window, kCtlDataEditRecordList);
            auto* vBar = child<QScrollBar>(window, kCtlDataEditVScroll);
            auto* edit = child<QPushButton>(window, kCtlDataEditEdit);
            auto* deleteRecord = child<QPushButton>(window, kCtlDataEditDeleteRecord);
            auto* deleteItem = child<QPushButton>(window, kCtlDataEditDelete);
            auto* ok = child<QPushButton>(window, platform::IDOK);
            ASSERT_TRUE(fields && records && vBar && edit && deleteRecord && deleteItem && ok);
            // The lists hold the models' pages: labels, numbers, times and values.
            EXPECT_EQ(fields->GetItemText(1, 1), "D0");
            EXPECT_EQ(fields->GetItemText(0, 2), "2");
            ASSERT_GE(records->rowCount(), 5);
            EXPECT_EQ(records->GetItemText(0, 0), "2024/03/02 00:00:00");
            EXPECT_EQ(records->GetItemText(2, 1), "2");
            EXPECT_EQ(vBar->maximum(), 20);
            EXPECT_FALSE(deleteRecord->isVisible());
            EXPECT_FALSE(testing_support::saveScreenshot(
                             *window, std::string("chartkit-data-edit-") + language)
                             .empty());
            // The item of column 2 removed through the confirmation, "Delete from Polling File".
            fields->BeginEdit(1, 2);
            fields->EndEdit();
            testing_support::onNextModal([&](QWidget* confirm) {
                EXPECT_FALSE(testing_support::saveScreenshot(
                                 *confirm, std::string("chartkit-data-edit-delete-item-") + language)
                                 .empty());
                child<QPushButton>(confirm, kDeleteFromFile)->click();
            });
            deleteItem->click();
            EXPECT_EQ(fields->GetItemText(1, 2), "D2");
            // Edit, a value typed, record 3 deleted.
            edit->click();
            EXPECT_TRUE(deleteRecord->isVisible());
            EXPECT_FALSE(deleteItem->isEnabled());
            records->BeginEdit(1, 1);
            auto* box = dynamic_cast<QLineEdit*>(records->GetEditor());
            ASSERT_NE(box, nullptr);
            box->setText("42");
            ASSERT_TRUE(records->EndEdit());
            EXPECT_EQ(records->GetItemText(1, 1), "42");
            // The dialog behind the form holds the typed value in its edit history.
            CDlgDataSource* dialog = DataEditModelForTest(window);
            EXPECT_EQ(DataEditModelForTest(records), nullptr) << "the list is not the form";
            CDBEditHistory* history = dialog != nullptr ? dialog->GetHistory() : nullptr;
            SDB_HISTORY_CHANGE_VALUE entry{};
            EXPECT_TRUE(history != nullptr && history->GetHistoryCount() == 1 &&
                        history->ReadHistoryChangeValue(0, &entry) &&
                        std::string(entry.pNewText) == "42");
            records->selectRow(3);
            deleteRecord->click();
            EXPECT_EQ(records->GetItemText(3, 0), "*2024/03/02 00:03:00*");
            EXPECT_EQ(records->GetItemText(3, 1), "*****");
            EXPECT_FALSE(testing_support::saveScreenshot(
                             *window, std::string("chartkit-data-edit-editing-") + language)
                             .empty());
            ++shots;
            ok->click();
        });
        EXPECT_EQ(ShowDataEditDialog(source, "/plant/line.#DB", db, nullptr), QDialog::Accepted);
        EXPECT_EQ(shots, 1);
        EXPECT_TRUE(boxes.shown().empty());
        ASSERT_EQ(db.overwritten.size(), 1u);
        EXPECT_EQ(db.overwritten[0].item, "D0");
        EXPECT_EQ(db.overwritten[0].index, 1u);
        EXPECT_EQ(db.overwritten[0].text, "42");
        EXPECT_EQ(db.handedOver.size(), 1u);
        EXPECT_EQ(source.GetTable().GetFieldCount(kFieldTypeItem), 5u);
        EXPECT_EQ(db.surfaceUpdates, 1);
        EXPECT_FALSE(source.IsDataEditOpen());
    }
}

// The colour drawn inside a cell, away from its text (at its right end).
QColor cellColour(CEditListCtrl* list, int row, int column) {
    const QRect cell = list->visualRect(list->model()->index(row, column));
    const QImage image = list->viewport()->grab().toImage();
    return image.pixelColor(cell.right() - 3, cell.top() + 3);
}

TEST_F(DataEditFormTest, TheListsDrawTheirEditingColumnThemselvesAndNotTheSelection) {
    platform::MessageBoxRecorder boxes;
    TestSource source;
    const std::vector<std::string> items{"D0", "D1", "D2", "D3"};
    for (const std::string& item : items) source.addItem("Line1", item.c_str(), 3, 1);
    FakeDataEditDatabase db;
    db.sampled = items;
    db.files.push_back(FakeDataEditDatabase::file(12, kStart, 0, items));
    bool checked = false;
    testing_support::onNextModal([&](QWidget* window) {
        auto* fields = child<CEditListCtrl>(window, kCtlDataEditFieldList);
        auto* records = child<CEditListCtrl>(window, kCtlDataEditRecordList);
        ASSERT_TRUE(fields && records);
        window->activateWindow();
        QApplication::processEvents();
        const QPalette palette = fields->palette();
        const QColor base = palette.color(QPalette::Active, QPalette::Base);
        const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
        const QColor inactive = palette.color(QPalette::Active, QPalette::Button);
        ASSERT_NE(highlight, base);
        ASSERT_NE(inactive, base);

        // No editing column yet: every cell on the list's background.
        EXPECT_EQ(cellColour(fields, 2, 2), base);
        // An edit of column 2 ended: column 2 is the editing column, highlighted while the
        // list has the focus, in the button face once another control has it.
        fields->BeginEdit(1, 2);
        ASSERT_TRUE(fields->EndEdit());
        fields->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(fields->hasFocus());
        for (int row : {0, 1, 3}) EXPECT_EQ(cellColour(fields, row, 2), highlight) << row;
        EXPECT_EQ(cellColour(fields, 1, 1), base);
        EXPECT_EQ(cellColour(fields, 1, 0), base) << "the labels are never highlighted";
        records->setFocus();
        QApplication::processEvents();
        ASSERT_FALSE(fields->hasFocus());
        EXPECT_EQ(cellColour(fields, 1, 2), inactive);
        EXPECT_EQ(cellColour(fields, 1, 3), base);

        // A selected record row is not marked: only the record list's own editing column is.
        records->selectRow(2);
        QApplication::processEvents();
        EXPECT_EQ(cellColour(records, 2, 1), base);
        EXPECT_EQ(cellColour(records, 2, 3), base);

        // The template's "Left" and "Right" buttons exist hidden; pressing one ends the item
        // list's open edit.
        auto* left = child<QPushButton>(window, 3007);
        auto* right = child<QPushButton>(window, 3008);
        ASSERT_TRUE(left && right);
        EXPECT_TRUE(left->isHidden());
        EXPECT_TRUE(right->isHidden());
        fields->BeginEdit(1, 3);
        ASSERT_NE(fields->GetEditor(), nullptr);
        left->click();
        EXPECT_EQ(fields->GetEditor(), nullptr);
        EXPECT_FALSE(testing_support::saveScreenshot(*window, "chartkit-data-edit-column-en").empty());
        checked = true;
        child<QPushButton>(window, platform::IDCANCEL)->click();
    });
    EXPECT_EQ(ShowDataEditDialog(source, "/plant/line.#DB", db, nullptr), platform::IDCANCEL);
    EXPECT_TRUE(checked);
}

// The calls of a modeless window, which the window owns: what they saw is kept when they go.
struct SeenCalls {
    bool deleted = false;
    int surfaceUpdates = 0, surfaceCancels = 0, serversDeleted = 0, barsDestroyed = 0;
    int modifiedMarks = 0;
};
class OwnedDatabase : public FakeDataEditDatabase {
public:
    explicit OwnedDatabase(SeenCalls& seen) : m_seen(seen) {}
    ~OwnedDatabase() override {
        m_seen = {true,           surfaceUpdates, surfaceCancels,
                  serversDeleted, barsDestroyed,  modifiedMarks};
    }

private:
    SeenCalls& m_seen;
};

QWidget* dataEditWindow() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QString::number(kDlgBrowserHost) && top->isVisible() &&
            top->findChild<QWidget*>(QString::number(kDlgDataSource)) != nullptr)
            return top;
    }
    return nullptr;
}

TEST_F(DataEditFormTest, AModelessRequestOpensAWindowThatFreesItselfWhenItEnds) {
    platform::MessageBoxRecorder boxes;
    // Through the source's own request: no database (no view), so no time bar; the call
    // returns at once with 1 and the window stays open without a modal loop.
    {
        TestSource source;
        source.addItem("Line1", "D0", 3, 1);
        // Should the request run a modal loop, the guard ends it (and the test fails).
        bool modal = false;
        QTimer guard;
        guard.setInterval(20);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                modal = true;
                dialog->done(platform::IDCANCEL);
            }
        });
        guard.start();
        EXPECT_EQ(source.OnShowSourceWindow(0), 1u);
        EXPECT_FALSE(modal);
        QPointer<QWidget> window = dataEditWindow();
        ASSERT_FALSE(window.isNull());
        EXPECT_FALSE(window->isModal());
        EXPECT_EQ(window->parentWidget(), nullptr);
        EXPECT_TRUE(source.IsDataEditOpen());
        EXPECT_FALSE(source.OnIsDestroyTallyScope()) << "the view stays while it is open";
        ASSERT_EQ(boxes.shown().size(), 1u);
        child<QPushButton>(window, platform::IDCANCEL)->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << "the window freed itself";
        EXPECT_FALSE(source.IsDataEditOpen());
    }
    // On a database: a value changed and OK; the dialog, its time bar and its calls go with the
    // window after the values reached the database.
    TestSource source;
    const std::vector<std::string> items{"D0", "D1"};
    for (const std::string& item : items) source.addItem("Line1", item.c_str(), 3, 1);
    const size_t boxesBefore = boxes.shown().size();
    SeenCalls seen;
    auto db = std::make_unique<OwnedDatabase>(seen);
    db->sampled = items;
    db->files.push_back(FakeDataEditDatabase::file(6, kStart, 0, items));
    OwnedDatabase* calls = db.get();
    QPointer<CBrowserDialog> host = OpenDataEditWindow(source, "/plant/line.#DB", std::move(db));
    ASSERT_FALSE(host.isNull());
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(calls->serversMade, 1);
    auto* records = child<CEditListCtrl>(host, kCtlDataEditRecordList);
    child<QPushButton>(host, kCtlDataEditEdit)->click();
    records->BeginEdit(0, 2);
    auto* box = dynamic_cast<QLineEdit*>(records->GetEditor());
    ASSERT_NE(box, nullptr);
    box->setText("77");
    ASSERT_TRUE(records->EndEdit());
    child<QPushButton>(host, platform::IDOK)->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.isNull());
    EXPECT_TRUE(seen.deleted);
    EXPECT_EQ(seen.surfaceUpdates, 1);
    EXPECT_EQ(seen.modifiedMarks, 1) << "OK marks the view changed: no caller does it for a window";
    EXPECT_EQ(seen.serversDeleted, 1);
    EXPECT_EQ(seen.barsDestroyed, 1);
    EXPECT_FALSE(source.IsDataEditOpen());
    EXPECT_EQ(boxes.shown().size(), boxesBefore);
}


TEST_F(DataEditFormTest, ASecondRequestWhileAWindowIsOpenBringsThatWindowForwardInstead) {
    platform::MessageBoxRecorder boxes;
    TestSource source;
    const std::vector<std::string> items{"D0"};
    source.addItem("Line1", "D0", 3, 1);
    SeenCalls seen;
    auto db = std::make_unique<OwnedDatabase>(seen);
    db->sampled = items;
    db->files.push_back(FakeDataEditDatabase::file(2, kStart, 0, items));
    QPointer<CBrowserDialog> first = OpenDataEditWindow(source, "/plant/line.#DB", std::move(db));
    ASSERT_FALSE(first.isNull());

    // Another window on the same source is refused; so is a modal dialog, which would clear the
    // source's open mark when it ended while the window still uses the source.
    FakeDataEditDatabase other;
    other.sampled = items;
    auto second = std::make_unique<FakeDataEditDatabase>();
    EXPECT_EQ(OpenDataEditWindow(source, "/plant/line.#DB", std::move(second)), nullptr);
    EXPECT_EQ(ShowDataEditDialog(source, "/plant/line.#DB", other, nullptr), platform::IDCANCEL);
    EXPECT_EQ(other.serversMade, 0) << "the refused dialog never started";
    EXPECT_TRUE(source.IsDataEditOpen());
    EXPECT_FALSE(source.OnIsDestroyTallyScope()) << "the view still stays while the window is open";
    EXPECT_FALSE(first.isNull());

    child<QPushButton>(first, platform::IDCANCEL)->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(source.IsDataEditOpen());
    EXPECT_EQ(seen.modifiedMarks, 0) << "Cancel leaves the view as it was";
}

}  // namespace
}  // namespace chartkit
