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

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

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

}  // namespace
}  // namespace chartkit
