// The settings dialog driven offscreen: the defaults of a new action, the OK checks (blanks 106,
// forbidden characters 120, no format 121), values typed and clicked into the parameter text,
// Cancel, the missing-folder question with the chooser, the chooser's new-folder check with this
// module's texts, help; pictured in English and Japanese.
#include "actions_filing_qt/param_form_dialog.h"

#include "actions/filing/filing_texts.h"

#include "card_kit_double.h"
#include "tol_easy_double.h"

#include "actions/common/action_helpers.h"
#include "actions_qt/folder_chooser_form.h"
#include "actions_qt/help_viewer.h"

#include "platform/message_box.h"
#include "platform/registry.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>

#include <filesystem>
#include <fstream>

namespace actions::filing {
namespace {

namespace fs = std::filesystem;

// Runs each test in the home that SystemHomeTest provides, with English texts and with message
// boxes caught by a presenter that stores their text in shown and replies from answers. A test
// queues its answers before the step that raises the box, and clears shown between steps so that a
// size check counts only the boxes of the last step.
class FormParamTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // Qt needs its application object before the first widget is built, so this comes ahead of
        // any dialog.
        testing_support::offscreenApplication();
        // The last argument overwrites a language inherited from the environment, so the expected
        // texts do not depend on the machine.
        setenv("CORVANE_LANGUAGE", "en", 1);
        // The lambda captures this fixture, so it must be taken off again before the fixture dies;
        // the presenter that was there before is kept for TearDown.
        m_previous = platform::setMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            shown.push_back(r.text);
            // With nothing queued the reply is OK, so a test that expects plain notices need not
            // fill answers.
            return answers.empty() ? platform::IDOK : takeAnswer();
        });
    }
    void TearDown() override {
        platform::setMessageBoxPresenter(m_previous);
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // Takes the oldest answer first. The queue must not be empty here, which the presenter checks
    // before it calls.
    int takeAnswer() {
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    // A drive list with one entry, so the models and choosers do not depend on what the machine
    // has mounted.
    static std::vector<std::string> justRoot() { return {"/"}; }
    std::string text(uint32_t id) const { return filingTexts().text(id); }
    // Looks the button up by object name as QAbstractButton, which covers push buttons, radio
    // buttons and check boxes alike. A failed ASSERT leaves only this helper; the calling test
    // goes on.
    static void click(QWidget& form, const char* name) {
        auto* button = form.findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    // Sends real key events, as a user would, instead of setting the text. The field is cleared
    // first because the keys are inserted into whatever it already holds.
    static void type(QWidget& form, const char* text) {
        auto* edit = form.findChild<QLineEdit*>("FileName");
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }

    actions::testing::TolEasyDouble easy;
    testing::ScriptedCardKit kit{boundCardKit()};
    std::vector<std::string> shown;
    std::vector<int> answers;
    platform::MessageBoxPresenter m_previous;
};

// The whole run is repeated for each language with a new action, model and form, so nothing typed
// in the English round reaches the Japanese one.
TEST_F(FormParamTest, ANewActionShowsTheDefaultsAndOkChecksItsFields) {
    for (const char* language : {"en", "ja"}) {
        setenv("CORVANE_LANGUAGE", language, 1);
        shown.clear();
        FilingAction action(easy, kit, nullptr);
        FormParamModel model(action, {}, justRoot);
        ASSERT_TRUE(model.prepare());
        // Gives the model an existing folder; the record check at the end expects this same path
        // in folder.
        model.openFolder(home().string());
        qt::FormParamDialog form(model);
        form.show();
        // Lets the pending show and paint events run, so that the screenshot has the drawn form.
        QApplication::processEvents();
        EXPECT_TRUE(form.findChild<QRadioButton*>("Option1")->isChecked());
        EXPECT_FALSE(form.findChild<QCheckBox*>("Check1")->isChecked());
        EXPECT_TRUE(form.findChild<QCheckBox*>("Check2")->isChecked());
        EXPECT_FALSE(form.findChild<QCheckBox*>("CheckCSV")->isChecked());
        EXPECT_TRUE(form.findChild<QCheckBox*>("Zero")->isChecked());
        EXPECT_EQ(form.findChild<QLineEdit*>("FileName")->text(), "%Y%M%D%h%m%s");
        EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("filing_param_form_") + language).empty());

        struct Case {
            const char* name;
            uint32_t message;
        };
        // Three blanks count as no name and give kTextSaveName; a semicolon, a slash or a
        // backslash inside a name gives kTextNameIncorrect.
        for (const Case& c : {Case{"   ", kTextSaveName}, Case{"a;b", kTextNameIncorrect},
                              Case{"x/y", kTextNameIncorrect}, Case{"a\\b", kTextNameIncorrect}}) {
            shown.clear();
            type(form, c.name);
            click(form, "OK");
            ASSERT_EQ(shown.size(), 1u) << c.name;
            EXPECT_EQ(shown[0], text(c.message)) << c.name;
            // A refused OK must leave the dialog open and mark the name field for focus, so the
            // user can correct it at once.
            EXPECT_TRUE(form.isVisible()) << c.name;
            EXPECT_TRUE(model.fileNameFocused) << c.name;
        }
        // No form chosen: 121, and the form stays.
        type(form, "Recipe%Y");
        // Check2 starts checked, so one click turns it off. Check1 and CheckCSV are off already,
        // which leaves no format for the next OK.
        click(form, "Check2");
        EXPECT_EQ(action.record().binary, 0) << "a click stores the flag at once";
        shown.clear();
        click(form, "OK");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], text(kTextNoFormat));
        EXPECT_TRUE(form.isVisible());

        // Option3 becomes source 3 and CheckCSV becomes csv 1. Zero starts checked, so the click
        // clears it, and the record then holds zeroSuppress 1: the flag is the opposite of the
        // box.
        click(form, "Option3");
        click(form, "CheckCSV");
        click(form, "Zero");
        shown.clear();
        click(form, "OK");
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        const FilingUploadParameter& p = action.record();
        EXPECT_EQ(std::tuple(p.source, p.saveName, p.excel, p.binary, p.csv, p.zeroSuppress, p.folder),
                  std::tuple(int16_t{3}, std::string("Recipe%Y"), int16_t{0}, int16_t{0}, int16_t{1},
                             int16_t{1}, home().string()));
        EXPECT_TRUE(action.state().dialog.okFlag);
    }
}

// A sheet through the real dialog: the parameter text comes back with the values typed, and a
// cancelled sheet gives the text handed in.
TEST_F(FormParamTest, ParameterSheetGivesTheNewTextOnOkAndTheOldOneOnCancel) {
    FilingAction action(easy, kit, nullptr);
    FilingUploadParameter start;
    start.folder = home().string();
    start.saveName = "old";
    const std::string in = MakeParameter(easy, start);
    qt::QtParameterForm form(justRoot);

    // The handler has to be in place before ParameterSheet is called, because that call returns
    // only when its modal dialog has been closed.
    testing_support::onNextModal([](QWidget* window) {
        auto* name = window->findChild<QLineEdit*>("FileName");
        name->setText("new%h");
        QTest::mouseClick(window->findChild<QPushButton*>("OK"), Qt::LeftButton);
    });
    std::string out;
    ASSERT_EQ(action.ParameterSheet(in, out, form), kSheetAccepted);
    // The text is parsed back instead of compared as a string, so the test checks the values and
    // not the layout of the parameter text.
    FilingUploadParameter back;
    ParseParameter(easy, out, back);
    EXPECT_EQ(back.saveName, "new%h");
    EXPECT_EQ(back.folder, home().string());

    testing_support::onNextModal([](QWidget* window) {
        window->findChild<QLineEdit*>("FileName")->setText("never");
        QTest::mouseClick(window->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
    });
    std::string again;
    // The input is the result of the accepted sheet, so an equal output proves that "never" was
    // dropped on Cancel.
    EXPECT_EQ(action.ParameterSheet(out, again, form), kSheetCancelled);
    EXPECT_EQ(again, out);
}

TEST_F(FormParamTest, AMissingFolderAsksFirstAndTheChooserCanMakeIt) {
    FilingAction action(easy, kit, nullptr);
    FilingUploadParameter start;
    // Nothing creates this folder, so both calls below start from a stored folder that does not
    // exist.
    start.folder = (home() / "gone").string();
    const std::string in = MakeParameter(easy, start);
    qt::QtParameterForm form(justRoot);

    // Cancel at the question: the sheet ends without the form.
    answers = {platform::IDCANCEL};
    std::string out;
    EXPECT_EQ(action.ParameterSheet(in, out, form), kSheetCancelled);
    ASSERT_EQ(shown.size(), 1u);
    // The box holds the missing-folder text, a carriage return, the folder, two carriage returns
    // and the question whether to create it.
    EXPECT_EQ(shown[0], text(kTextFolderMissing) + "\r" + start.folder + "\r\r" + text(kTextCreateFolder));

    // Yes: the chooser makes a new folder, and the form shows it.
    shown.clear();
    answers = {platform::IDYES};
    // Both levels are absent, so the chooser has to make the parent as well as the folder itself.
    const std::string made = (home() / "made" / "deeper").string();
    testing_support::onNextModal([&](QWidget* chooser) {
        auto* path = chooser->findChild<QLineEdit*>("NewFolderPath");
        ASSERT_NE(path, nullptr);
        path->setText(QString::fromStdString(made));
        QTest::mouseClick(chooser->findChild<QPushButton*>("BtnOK"), Qt::LeftButton);
        // Registered from inside the first handler because the form opens only after the chooser
        // has been accepted. Capturing made by reference is fine, since it lives until the test
        // ends.
        testing_support::onNextModal([&](QWidget* window) {
            EXPECT_EQ(window->findChild<QLabel*>("Dir1Path")->text().toStdString(), made);
            QTest::mouseClick(window->findChild<QPushButton*>("OK"), Qt::LeftButton);
        }, chooser);
    });
    ASSERT_EQ(action.ParameterSheet(in, out, form), kSheetAccepted);
    EXPECT_TRUE(fs::is_directory(made));
    FilingUploadParameter back;
    ParseParameter(easy, out, back);
    EXPECT_EQ(back.folder, made);
}

TEST_F(FormParamTest, TheChoosersNewFolderCheckUsesThisModulesTexts) {
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before the cases run.
    std::ofstream(home() / "plain") << "a file";
    struct Case {
        std::string typed;
        bool made;
        uint32_t message;  // 0: none
    };
    const std::string h = home().string();
    // A path that does not start at a root is a drive error. An empty level between two slashes,
    // or a path that is already a plain file, is a path error. One slash at the end is accepted.
    const Case cases[] = {
        {"relative/x", false, kTextDriveIncorrect},
        {h + "/data//x", false, kTextPathIncorrect},
        {h + "/plain", false, kTextPathIncorrect},
        {h + "/a\\b\\c", true, 0},  // "\" counts as "/", every level made
        {h + "/new/", true, 0},
    };
    for (const Case& c : cases) {
        shown.clear();
        FolderChoice choice;
        choice.FolderCreateChoice = -1;
        FolderChooser chooser(choice, filingTexts(), justRoot);
        chooser.load();
        // Set after load(), so that the typed path is the one MakeNewFolder sees.
        chooser.text = c.typed;
        EXPECT_EQ(filing::MakeNewFolder(chooser), c.made) << c.typed;
        if (c.message == 0) {
            EXPECT_TRUE(shown.empty()) << c.typed;
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.typed;
            EXPECT_EQ(shown[0], text(c.message)) << c.typed;
        }
    }
    EXPECT_TRUE(fs::is_directory(home() / "a" / "b" / "c"));
    // The path with the double slash must be refused before any level is made, so not even its
    // valid first part may be left behind.
    EXPECT_FALSE(fs::exists(home() / "data"));
}

TEST_F(FormParamTest, HelpShowsTheModulesHelpPageAtTheDialogsContext) {
    const auto folder = home() / "install" / "Content" / "TolFiling";
    fs::create_directories(folder);
    fs::copy_file(TOLFILING_QT_HELP_FILE, folder / "TolFiling.hlp");
    // The help page is found through this registry value: the install folder with a slash at its
    // end, below which the page was copied to Content/TolFiling.
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CURRENT_USER, kEnvironmentKey, "Dir",
                                       (home() / "install").string() + "/"),
              platform::ERROR_SUCCESS);
    FilingAction action(easy, kit, nullptr);
    FormParamModel model(action, {}, justRoot);
    model.prepare();
    qt::FormParamDialog form(model);
    form.show();
    click(form, "HELPfp");
    auto* viewer = form.findChild<actions::qt::HelpViewer*>("HelpViewer");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->browser()->source().fileName(), "TolFiling.hlp");
    // The file name alone would not show that the page was loaded, so a phrase from its text is
    // checked too.
    EXPECT_TRUE(viewer->browser()->toPlainText().contains("Setting Parameters"));
    viewer->close();
}


// The stored folder's drive is not ready: a Retry/Cancel box names it; Retry asks the drive again
// and fills the form once it answers; Cancel shows the form with its defaults.
TEST_F(FormParamTest, ADriveNotReadyAsksRetryOrCancel) {
    const fs::path drive = home() / "card";
    fs::create_directories(drive / "out");
    FilingAction action(easy, kit, nullptr);
    FilingUploadParameter stored;
    stored.folder = (drive / "out").string();
    stored.saveName = "Stored";
    action.Parameter(MakeParameter(easy, stored));
    // Fills the action's own record from the stored text, so that the models below have a stored
    // folder and name to show.
    ParseParameter(easy, action.parameterText(), action.record());
    const auto drives = [drive] { return std::vector<std::string>{"/", drive.string()}; };
    const std::string box = "Device unavailable ( " + drive.string() + " )";

    // The first question about the card drive compares 1 with 0, answers "not ready" and leaves 0;
    // the second compares 0 with 0 and answers "ready". Other drives short-circuit and do not use
    // up the counter.
    int notReady = 1;
    FormParamModel retried(action, {}, drives,
                           [&](const std::string& d) { return d != drive.string() || notReady-- <= 0; });
    shown.clear();
    answers = {platform::IDRETRY};
    EXPECT_TRUE(retried.prepare());
    EXPECT_EQ(shown, std::vector<std::string>{box});
    EXPECT_EQ(retried.folder, stored.folder);
    EXPECT_EQ(retried.drive, drive.string());
    EXPECT_EQ(retried.fileName, "Stored");

    // This check never reports the card drive ready, so only the Cancel answer can end the asking.
    FormParamModel cancelled(action, {}, drives, [&](const std::string& d) { return d != drive.string(); });
    shown.clear();
    answers = {platform::IDCANCEL};
    EXPECT_TRUE(cancelled.prepare()) << "the form is shown all the same";
    EXPECT_EQ(shown, std::vector<std::string>{box});
    EXPECT_NE(cancelled.folder, stored.folder) << "the drive was never read";
    EXPECT_NE(cancelled.fileName, "Stored");
}

}  // namespace
}  // namespace actions::filing
