// The input wizard offscreen over a fake server: the method page, the device page typed into
// (a count of 256 refused, then ten word devices), the table page with a row deleted and one
// moved, then Finish writes the order into the field table; screenshots in both languages.
#include "chartkit/device_registration.h"
#include "chartkit/edit_list_ctrl.h"

#include "wizard_test_support.h"

#include "platform/message_box_recorder.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <set>

namespace chartkit {
namespace {

using chartkit_test::WizardSource;

// Stands in for the server with fixed answers: Line1 is the only node it knows, no text is a
// symbol, and no call reports an error.
class PlantCalls : public IRegistrationCalls {
public:
    bool NodeKnown(const std::string& node) override { return node == "Line1"; }
    bool IsSymbol(const std::string&, const std::string&) override { return false; }
    // Accepts every count and hands back 255 as the maximum through m, so the stub itself never
    // turns down the 256 typed in the test.
    bool AccessCountOk(const std::string&, const std::string&, WORD, WORD, WORD& m) override {
        m = 255;
        return true;
    }
    // Skips the one-letter prefix and adds the offset to the number: "D100" with offset 3 gives
    // "D103". The start must be a letter followed by decimal digits, and the result begins with D
    // whatever that letter was.
    int32_t AddDevName(const std::string&, const std::string& start, std::string& name, int32_t offset,
                       WORD) override {
        name = "D" + std::to_string(std::atoi(start.c_str() + 1) + offset);
        return 0;
    }
    bool DevNameToSymbol(const std::string&, const std::string&, WORD, std::string&) override { return false; }
};

template <typename T>
T* child(QWidget* window, platform::UINT id) {
    return chartkit_test::formChild<T>(window, id);
}

// The page's picture 3016 as shown: drawn (not one plain colour), whole beside the controls.
void expectPicture(QWidget* sheet) {
    QLabel* shown = nullptr;
    // More than one label may carry this name, so the visible one is taken; if several are
    // visible, the last one wins.
    for (QLabel* label : sheet->findChildren<QLabel*>("3016"))
        if (label->isVisible()) shown = label;
    ASSERT_NE(shown, nullptr);
    const QImage image = shown->pixmap().toImage();
    ASSERT_FALSE(image.isNull());
    // Equal sizes mean the label neither crops the picture nor leaves room around it.
    EXPECT_EQ(shown->size(), image.size());
    std::set<QRgb> colours;
    // Every fourth pixel in both directions is enough to tell a drawing from a flat fill: a 160 by
    // 160 image gives 1600 samples, which must hold at least five colours.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4u);
}

// The handler walks the whole wizard from inside RunInputWizard, and the field table is checked
// after that call returns. Source and calls are new for each language, so the count of three
// fields cannot include any from the pass before.
TEST(RegistrationFormTest, InputWizardTypedIntoWithScreenshots) {
    // Its own home: the settings read and the windows made here never reach the user's.
    testing_support::ScopedSystemHome home;
    testing_support::offscreenApplication();
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        setenv("CORVANE_LANGUAGE", language, 1);
        // This state outlives a single wizard run, so it is reset to keep entries of the "en" pass
        // out of the "ja" pass.
        RegistrationMemory() = SRegistrationMemory{};
        platform::MessageBoxRecorder boxes;
        WizardSource source;
        PlantCalls calls;
        testing_support::onNextModal([&](QWidget* sheet) {
            EXPECT_FALSE(testing_support::saveScreenshot(
                             *sheet, std::string("chartkit-input-method-") + language)
                             .empty());
            expectPicture(sheet);
            child<QRadioButton>(sheet, kCtlServerInput)->click();
            child<QPushButton>(sheet, 6006)->click();
            child<QComboBox>(sheet, kCtlInputNode)->setEditText("Line1");
            child<QLineEdit>(sheet, kCtlInputDevice)->setText("D100");
            auto* count = child<QLineEdit>(sheet, kCtlInputCount);
            count->setText("256");
            child<QPushButton>(sheet, 6006)->click();
            // Exactly one box also shows that the first Next, from the method page, raised no
            // message.
            ASSERT_EQ(boxes.shown().size(), 1u);  // 266, the page stays
            EXPECT_TRUE(count->isVisible());
            count->setText("4");
            expectPicture(sheet);
            EXPECT_FALSE(testing_support::saveScreenshot(
                             *sheet, std::string("chartkit-input-device-") + language)
                             .empty());
            child<QPushButton>(sheet, 6006)->click();
            auto* list = child<CEditListCtrl>(sheet, kCtlManualList);
            // Start D100 and count 4 give the rows D100 to D103, with the device name in column 3.
            ASSERT_EQ(list->rowCount(), 4);
            EXPECT_EQ(list->GetItemText(3, 3), "D103");
            EXPECT_FALSE(testing_support::saveScreenshot(
                             *sheet, std::string("chartkit-input-table-") + language)
                             .empty());
            auto selectOnly = [list](int row) {
                list->selectionModel()->select(list->model()->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            };
            selectOnly(0);
            child<QPushButton>(sheet, kCtlManualDelete)->click();
            ASSERT_EQ(list->rowCount(), 3);
            // Column 0 is the row number, and it must start at 1 again after the first row is
            // gone.
            EXPECT_EQ(list->GetItemText(0, 0), "1");
            // The rows are now D101, D102, D103; moving the last one up gives D101, D103, D102,
            // the order expected in the field table after Finish.
            selectOnly(2);
            child<QPushButton>(sheet, kCtlManualUp)->click();
            EXPECT_EQ(list->GetItemText(1, 3), "D103");
            child<QPushButton>(sheet, 6009)->click();
        });
        EXPECT_EQ(RunInputWizard(source, calls), platform::IDOK);
        CGDBTable& table = source.GetTable();
        ASSERT_EQ(table.GetFieldCount(kFieldTypeItem), 3u);
        EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{0})->GetPropertyDeviceName(), "D101");
        EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{1})->GetPropertyDeviceName(), "D103");
        EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{2})->GetPropertyDeviceName(), "D102");
        EXPECT_EQ(source.GetLgcType(), 1);
    }
    unsetenv("CORVANE_LANGUAGE");
}

}  // namespace
}  // namespace chartkit
