// The first settings page's Qt form driven offscreen: a new action's widgets, Next refusing
// without a data kind, the template rules by clicks, a kind chosen and a name typed, Next storing
// into the record; pictured in English and Japanese.
#include "actions_csv_qt/param_page_form.h"

#include "actions/csv/csv_texts.h"

#include "tol_easy_double.h"

#include "actions/common/action_helpers.h"
#include "actions_qt/help_viewer.h"

#include "platform/message_box.h"
#include "platform/registry.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>

#include <filesystem>

namespace actions::csv {
namespace {

// Drives the settings page through its widgets, finding each by object name, and reads the outcome
// from the widgets, the recorded messages and the action's state. A CsvActionState lies under a
// ParamPage, which lies under a ParamPageForm, and each holds on to the one before it, so they are
// built in that order, with the page loaded before the form. The fixture routes message boxes into
// shown, so that refusals can be checked as text, and puts the earlier presenter back afterwards.
class ParamPageFormTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        // Answers at once with IDOK, since a real box would wait for a user and stop the test. The
        // lambda captures this, so it must not stay installed after the fixture is gone.
        m_previous = platform::setMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            shown.push_back(r.text);
            return platform::IDOK;
        });
    }
    void TearDown() override {
        platform::setMessageBoxPresenter(m_previous);
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    std::vector<std::string> shown;
    platform::MessageBoxPresenter m_previous;
};

TEST_F(ParamPageFormTest, TypingAndClickingThroughThePageStoresTheRecord) {
    for (const char* language : {"en", "ja"}) {
        setenv("CORVANE_LANGUAGE", language, 1);
        // The vector outlives one pass of the loop, so without clearing, the second language would
        // find two messages where one is expected.
        shown.clear();
        testing::TolEasyDouble easy;
        CsvActionState state(easy);
        // The function handed in supplies a fixed list with "/" in it, so the page does not depend
        // on the drives of the machine.
        ParamPage page(state, {}, [] { return std::vector<std::string>{"/"}; });
        page.load();
        page.openSaveFolder(home().string());
        qt::ParamPageForm form(page);
        form.show();
        QApplication::processEvents();
        auto* next = form.findChild<QPushButton*>("Next");
        EXPECT_TRUE(form.findChild<QRadioButton*>("Option_SRAM")->isChecked());
        // Index -1 is Qt's value for no selection, the state in which Next has to refuse.
        EXPECT_EQ(form.findChild<QComboBox*>("Combo_DataChoice")->currentIndex(), -1);
        EXPECT_FALSE(form.findChild<QListWidget*>("TempFile")->isEnabled());
        EXPECT_TRUE(form.findChild<QCheckBox*>("Zero")->isChecked());
        QTest::mouseClick(next, Qt::LeftButton);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], csvTexts().text(kTextChooseData));

        // Template rules by clicks: "Use a template file", then XLS unchecked.
        form.findChild<QRadioButton*>("TempAri")->click();
        EXPECT_TRUE(form.findChild<QListWidget*>("TempFile")->isEnabled());
        // A click toggles the box. CSV goes on before XLS goes off, so one output form stays
        // chosen throughout; the record checked below has CsvForm on and XlsForm 0.
        form.findChild<QCheckBox*>("Csv_Style")->click();
        form.findChild<QCheckBox*>("Xls_Style")->click();
        // With XLS off, the choice falls back to no template by itself, and both the template
        // button and the file list are disabled.
        EXPECT_TRUE(form.findChild<QRadioButton*>("TempNasi")->isChecked());
        EXPECT_FALSE(form.findChild<QRadioButton*>("TempAri")->isEnabled());
        EXPECT_FALSE(form.findChild<QListWidget*>("TempFile")->isEnabled());

        // The third entry, counted from 0; it must reach the record as the sampling data text of
        // the current language.
        form.findChild<QComboBox*>("Combo_DataChoice")->setCurrentIndex(2);
        auto* name = form.findChild<QComboBox*>("combo_FileName");
        // Typed keys go in at the cursor, so any name already in the field is removed first.
        name->lineEdit()->clear();
        QTest::keyClicks(name->lineEdit(), "%NODE_%Y%M%D");
        form.findChild<QRadioButton*>("Option_CF")->click();
        EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("csv_param_page_") + language).empty());
        QTest::mouseClick(next, Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        const CsvActionParameter& p = state.Parameter;
        EXPECT_EQ(p.DataKindText, csvTexts().text(kTextSamplingData));
        EXPECT_EQ(p.FileNameTemplate, "%NODE_%Y%M%D");
        EXPECT_EQ(p.FromSram, 0);
        EXPECT_EQ(p.FromCard, kOptionOn);
        EXPECT_EQ(p.XlsForm, 0);
        EXPECT_EQ(p.CsvForm, kCheckOn);
        EXPECT_EQ(p.SaveFolder, home().string());
        // The accepted dialog result only says that the form closed; this step is what sends the
        // sheet on to the second page.
        EXPECT_EQ(state.SheetStep, kStepSecondPage);
    }
}

}  // namespace
}  // namespace actions::csv

namespace actions::csv {
namespace {

// Help opens the installed help page of the module at the page's context.
TEST_F(ParamPageFormTest, HelpShowsTheModulesHelpPageAtThePagesContext) {
    setenv("CORVANE_LANGUAGE", "en", 1);
    const auto folder = home() / "install" / "Content" / "TolCsv";
    std::filesystem::create_directories(folder);
    // The help page must be in place before the button is clicked, under the install folder that
    // the registry value written next points to.
    std::filesystem::copy_file(TOLCSV_QT_HELP_FILE, folder / "TolCsv.hlp");
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CURRENT_USER, kEnvironmentKey, "Dir",
                                       (home() / "install").string() + "/"),
              platform::ERROR_SUCCESS);
    testing::TolEasyDouble easy;
    CsvActionState state(easy);
    ParamPage page(state, {}, [] { return std::vector<std::string>{"/"}; });
    page.load();
    qt::ParamPageForm form(page);
    form.show();
    QTest::mouseClick(form.findChild<QPushButton*>("HELPfp"), Qt::LeftButton);
    auto* viewer = form.findChild<actions::qt::HelpViewer*>("HelpViewer");
    // Stops the test here, because the lines below use the viewer through its pointer.
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->browser()->source().fileName(), "TolCsv.hlp");
    EXPECT_TRUE(viewer->browser()->toPlainText().contains("Setting Parameters: data, folder and file"));
    viewer->close();
}

}  // namespace
}  // namespace actions::csv
