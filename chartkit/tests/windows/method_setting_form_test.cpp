// The sampling-method dialog offscreen: each method page shown and typed into, the saving-method
// dialog (a refused size, then limitation 2 with 1024 MB and case 3), the schedule wizard
// appending a week series and the tab sheet editing it, OK writing the settings file;
// screenshots of every dialog and page in English and Japanese.
#include "chartkit/dlg_method_setting.h"

#include "platform/message_box_recorder.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QItemSelectionModel>
#include <QTableWidget>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <filesystem>

namespace chartkit {
namespace {

namespace fs = std::filesystem;

// Finds a control by its object name, which is the decimal form of its id, so id 1 is looked up as
// "1". EXPECT_NE records a failure but does not stop the test, so a null pointer still goes back
// to the caller.
template <typename T>
T* child(QWidget* window, platform::UINT id) {
    auto* found = window->findChild<T*>(QString::number(id));
    EXPECT_NE(found, nullptr) << id;
    return found;
}

// The language is part of the picture's name, as in "chartkit-method-always-ja", so the two passes
// do not write to the same name. An empty result counts as a failed save.
void shot(QWidget& window, const std::string& name, const char* language) {
    EXPECT_FALSE(testing_support::saveScreenshot(window, "chartkit-" + name + "-" + language).empty());
}

class MethodSettingFormTest : public testing_support::SystemHomeTest {
protected:
    // The base SetUp runs first because the path is built from CORVANE_HOME, which must be set by
    // then: fs::path cannot be made from a null pointer.
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        m_path = (fs::path(std::getenv("CORVANE_HOME")) / "line.#DB").string();
    }
    // The environment belongs to the whole process, so the language is cleared here or later tests
    // in the same run would inherit "ja".
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    std::string m_path;
};

// Each handler is registered before the call or click that opens its dialog, since that call
// returns only once the dialog has closed. The saving-method, wizard and edit handlers are
// therefore nested in the outer one and run while the main dialog is still open.
TEST_F(MethodSettingFormTest, PagesSavingMethodAndScheduleWizardTypedIntoWithScreenshots) {
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        setenv("CORVANE_LANGUAGE", language, 1);
        // Without this the "ja" pass would find the settings saved by the "en" pass, and the load
        // at the end could succeed on that old file.
        fs::remove(m_path);
        platform::MessageBoxRecorder boxes;
        CGatheringProperty settings;
        std::string path = m_path;
        testing_support::onNextModal([&](QWidget* window) {
            // No method yet: the warning text, OK disabled.
            EXPECT_FALSE(child<QPushButton>(window, 1)->isEnabled());
            shot(*window, "method-setting", language);
            child<QRadioButton>(window, kCtlMethodAlways)->click();
            EXPECT_TRUE(child<QPushButton>(window, 1)->isEnabled());
            // This interval must survive the later switch to the schedule method: the reloaded
            // file is expected to hold 12 as well as the schedule.
            child<QSpinBox>(window, kCtlAlwaysInterval)->setValue(12);
            shot(*window, "method-always", language);
            child<QRadioButton>(window, kCtlMethodChange)->click();
            shot(*window, "method-device-change", language);
            child<QRadioButton>(window, kCtlMethodProvide)->click();
            shot(*window, "method-provide", language);

            // Saving method: 4096 refused, then limitation 2, 1024, case 3.
            testing_support::onNextModal([&](QWidget* saving) {
                child<QRadioButton>(saving, kCtlSaveLimited)->click();
                EXPECT_TRUE(child<QLineEdit>(saving, kCtlSaveSize)->isEnabled());
                EXPECT_FALSE(child<QRadioButton>(saving, kCtlSaveDaily)->isEnabled());
                auto* size = child<QLineEdit>(saving, kCtlSaveSize);
                size->setText("4096");
                // QLineEdit sends textEdited only for typing by a user, not for setText, so the
                // signal is emitted by hand to let the dialog react as it would to keys.
                emit size->textEdited("4096");
                child<QRadioButton>(saving, kCtlSaveStop)->click();
                shot(*saving, "saving-method", language);
                child<QPushButton>(saving, 1)->click();
                // The refused OK must leave the dialog open, because the same window is corrected
                // and confirmed below. The message has to name 4095, one less than the size typed.
                EXPECT_TRUE(saving->isVisible());
                ASSERT_FALSE(boxes.shown().empty());
                EXPECT_NE(boxes.shown().back().text.find("4095"), std::string::npos);
                size->setText("1024");
                emit size->textEdited("1024");
                child<QPushButton>(saving, 1)->click();
            }, window);
            child<QPushButton>(window, kCtlMethodSaving)->click();
            const std::string saving = child<QLabel>(window, kCtlMethodSavingText)->text().toStdString();
            EXPECT_NE(saving.find("1024"), std::string::npos) << saving;

            // Schedule: the wizard appends a week series; a week without a day cannot leave.
            child<QRadioButton>(window, kCtlMethodSchedule)->click();
            testing_support::onNextModal([&](QWidget* wizard) {
                child<QRadioButton>(wizard, kCtlDayWeek)->click();
                EXPECT_TRUE(child<QCheckBox>(wizard, kCtlWeekdayBoxes[1])->isEnabled());
                shot(*wizard, "schedule-day", language);
                // The recorder already holds the refusal of 4096, so the check is for one more box
                // than before and not for a total of one.
                const size_t before = boxes.shown().size();
                child<QPushButton>(wizard, 6006)->click();  // Next refused
                EXPECT_EQ(boxes.shown().size(), before + 1);
                // Uses findChild directly because the control is expected to be absent, which
                // child() would report as a failure. Its absence shows that the wizard has not
                // built the time page yet.
                EXPECT_EQ(wizard->findChild<QTimeEdit*>(QString::number(kCtlTimeStart)), nullptr);
                child<QCheckBox>(wizard, kCtlWeekdayBoxes[1])->click();  // Monday
                child<QCheckBox>(wizard, kCtlWeekdayBoxes[5])->click();  // Friday
                child<QPushButton>(wizard, 6006)->click();
                child<QTimeEdit>(wizard, kCtlTimeStart)->setTime(QTime(8, 30, 0));
                child<QCheckBox>(wizard, kCtlTimeOnce)->click();
                auto* interval = child<QLineEdit>(wizard, kCtlTimeInterval);
                EXPECT_TRUE(interval->isEnabled());
                interval->setText("15");
                emit interval->textEdited("15");
                // Index 1 is the minute unit: with 15 and 4 typed in, the list row reads "15
                // Minute repeat 4 count".
                child<QComboBox>(wizard, kCtlTimeUnit)->setCurrentIndex(1);
                auto* repeat = child<QLineEdit>(wizard, kCtlTimeRepeat);
                repeat->setText("4");
                emit repeat->textEdited("4");
                shot(*wizard, "schedule-time", language);
                child<QPushButton>(wizard, 6009)->click();  // Finish
            }, window);
            child<QPushButton>(window, kCtlScheduleAppend)->click();
            auto* list = child<QTableWidget>(window, kCtlScheduleList);
            ASSERT_EQ(list->rowCount(), 1);
            // The row's wording depends on the language, so only the English text is compared; the
            // Japanese pass still checks that one row was added.
            if (std::string(language) == "en") {
                EXPECT_EQ(list->item(0, 0)->text(), "Mon./Fri.");
                EXPECT_EQ(list->item(0, 2)->text(), "15 Minute repeat 4 count");
            }
            shot(*window, "method-schedule", language);
            // Edit opens the tab sheet; cancelled, nothing changes.
            list->selectionModel()->select(list->model()->index(0, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
            // Proves that the tab sheet really opened. The row count alone would also stay at 1 if
            // the edit button did nothing.
            bool edited = false;
            testing_support::onNextModal([&](QWidget* sheet) {
                edited = true;
                shot(*sheet, "schedule-edit", language);
                if (auto* cancel = child<QPushButton>(sheet, 6008)) cancel->click();
            }, window);
            child<QPushButton>(window, kCtlScheduleEdit)->click();
            EXPECT_TRUE(edited);
            EXPECT_EQ(list->rowCount(), 1);
            child<QPushButton>(window, 1)->click();
        });
        EXPECT_EQ(ShowMethodSettingDialog(path, settings, 1), platform::IDOK);
        // The checks read a fresh object loaded from disk, so they prove what OK wrote to the file
        // and not what the dialog left in memory.
        CGatheringProperty saved;
        ASSERT_EQ(saved.LoadPermancenc(m_path.c_str(), nullptr, false), 0u);
        EXPECT_EQ(saved.GetGatheringMethod(), kGatheringSchedule);
        EXPECT_EQ(saved.GetAlwaysGatheringInterval()->GetGatheringInterval(), 12u);
        EXPECT_EQ(saved.GetScheduleProperty()->GetScheduleCount(), 1u);
        EXPECT_EQ(saved.GetFileSizeProperty()->GetMaxFileSize(), 1024u);
        EXPECT_TRUE(saved.GetFileSizeProperty()->IsEnableToAbandonData());
    }
}

}  // namespace
}  // namespace chartkit
