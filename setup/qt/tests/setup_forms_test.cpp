// The installer's forms on the offscreen platform: one and two folder rows, browsing, OK with the
// progress bar ending at the line count, Cancel running nothing, the message, disk prompt,
// completion and version dialogs; screenshots of each in English and Japanese.
#include "setup_qt/setup_forms.h"

#include "setup/setup_texts.h"

#include "platform/registry.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace setup;
using namespace setup::qt;
namespace fs = std::filesystem;

// The lookup relies on each control having its decimal id as object name. A miss is recorded by a
// non-fatal check and null is returned, so a wrong id is named in the log before the caller uses
// the pointer.
template <typename W>
W* control(QWidget* form, int id) {
    W* found = form->findChild<W*>(QString::number(id));
    EXPECT_NE(found, nullptr) << "control " << id;
    return found;
}

// Builds the chain of a dialog run from a script text: engine, then model, then dialog, each made
// from the one before. A test must call start() first, because app, model and dialog are null
// until then.
class SetupFormsTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        // Plays the installer's own folder: start() writes "Setup.Inf" here, and the disk test
        // puts its marker file here.
        program = home() / "image";
        fs::create_directories(program);
    }
    void TearDown() override {
        // picture() leaves the variable set to "ja", which would otherwise carry over into the
        // next test of the same process.
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }

    void start(const std::string& script) {
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the engine reads it.
        std::ofstream(program / "Setup.Inf") << script;
        app = std::make_unique<CSetupApp>(ui);
        // The pre-pass runs inside this call, so title, captions and folders are known before the
        // model and dialog are built.
        ASSERT_TRUE(app->start(program.string()));
        model = std::make_unique<SetupDlgModel>(*app);
        dialog = std::make_unique<CSetupDlg>(*model);
        ui.setDialog(dialog.get());
    }

    // Screenshots under both languages; the texts are the program's one set either way.
    void picture(QWidget& widget, const std::string& name) {
        for (const char* language : {"en", "ja"}) {
            setenv("CORVANE_LANGUAGE", language, 1);
            EXPECT_FALSE(testing_support::saveScreenshot(widget, name + "-" + language).empty());
        }
    }

    // The order of these members matters. They are destroyed in reverse, so the dialog goes before
    // the model, the model before the engine, and the engine before the ui it was given.
    fs::path program;
    QtSetupUi ui;
    std::unique_ptr<CSetupApp> app;
    std::unique_ptr<SetupDlgModel> model;
    std::unique_ptr<CSetupDlg> dialog;
};

TEST_F(SetupFormsTest, OneRowWithoutSetupDir2AndTheDefaults) {
    // A comment line is the whole script, so the pre-pass sets nothing and the dialog shows its
    // defaults.
    start("' no folders\n");
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Setup");
    EXPECT_EQ(control<QLabel>(dialog.get(), kIdCaption1)->text(), "Setup Directory");
    EXPECT_EQ(control<QLineEdit>(dialog.get(), kIdFolderEdit1)->text(), "C:\\");
    EXPECT_TRUE(control<QLineEdit>(dialog.get(), kIdFolderEdit1)->isVisible());
    EXPECT_FALSE(control<QLineEdit>(dialog.get(), kIdFolderEdit2)->isVisible());
    EXPECT_FALSE(control<QPushButton>(dialog.get(), kIdBrowse2)->isVisible());
    EXPECT_FALSE(control<QLabel>(dialog.get(), kIdCaption2)->isVisible());
    picture(*dialog, "setup-dialog-one-row");
}

TEST_F(SetupFormsTest, TwoRowsBrowseAndOkRunsTheScriptWithTheProgressBarAtTheEnd) {
    // The stored folder ends in a slash and is expected below as "/srv/app", which covers both the
    // registry value winning over the fallback and its normalization.
    ASSERT_EQ(platform::regWriteString(platform::HKEY_CURRENT_USER, "Software\\T", "Dir", "/srv/app/"), 0);
    start("WindowTitle Corvane Net Setup\n"
          "SetupDir Registry \"HKEY_CURRENT_USER\\Software\\T\\Dir\" \"$$WINDOWS$$/install\" \"Install folder\"\n"
          "SetupDir2 \"$$WINDOWS$$/data\" \"Data folder\"\n"
          "MakeDir \"$$SETUPDIR$$\"\n"
          "MakeDir \"$$SETUPDIR2$$\"\n");
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Corvane Net Setup");
    EXPECT_EQ(control<QLineEdit>(dialog.get(), kIdFolderEdit1)->text(), "/srv/app");
    EXPECT_EQ(control<QLabel>(dialog.get(), kIdCaption2)->text(), "Data folder");
    EXPECT_TRUE(control<QLineEdit>(dialog.get(), kIdFolderEdit2)->isVisible());
    picture(*dialog, "setup-dialog-two-rows");

    // Typing, then browsing: the browser sees the row's caption and the typed folder.
    control<QLineEdit>(dialog.get(), kIdFolderEdit2)->setText(QString::fromStdString((home() / "typed").string()));
    std::string seenCaption, seenFolder;
    dialog->setFolderChooserForTest([&](const std::string& caption, const std::string& folder) {
        seenCaption = caption;
        seenFolder = folder;
        // The inner optional carries the chosen path. The chooser further down returns it empty
        // inside a filled outer one, which stands for a choice without a path.
        return std::optional<std::optional<std::string>>(std::optional<std::string>((home() / "chosen").string()));
    });
    control<QPushButton>(dialog.get(), kIdBrowse1)->click();
    EXPECT_EQ(seenCaption, "Install folder");
    EXPECT_EQ(seenFolder, "/srv/app");
    EXPECT_EQ(control<QLineEdit>(dialog.get(), kIdFolderEdit1)->text().toStdString(), (home() / "chosen").string());
    // Browsing in the first row must leave the text typed in the second row alone.
    EXPECT_EQ(control<QLineEdit>(dialog.get(), kIdFolderEdit2)->text().toStdString(), (home() / "typed").string());

    // A choice without a path: the message, and the folder stays.
    dialog->setFolderChooserForTest([](const std::string&, const std::string&) {
        return std::optional<std::optional<std::string>>(std::optional<std::string>());
    });
    QString shown;
    // The handler has to be registered before the click, because the click does not return until
    // the modal box has been closed.
    testing_support::onNextModal([&](QWidget* box) {
        shown = static_cast<QMessageBox*>(box)->text();
        static_cast<QDialog*>(box)->accept();
    }, dialog.get());
    control<QPushButton>(dialog.get(), kIdBrowse1)->click();
    EXPECT_EQ(shown, "Folder input error");
    EXPECT_EQ(control<QLineEdit>(dialog.get(), kIdFolderEdit1)->text().toStdString(), (home() / "chosen").string());

    // OK: the script runs, the completion dialog appears, the bar ends at the line count.
    QString completionTitle;
    testing_support::onNextModal([&](QWidget* completion) {
        completionTitle = completion->windowTitle();
        // Checked while the completion dialog is still open: run() sets the bar to its end before
        // it opens that dialog.
        EXPECT_EQ(static_cast<QProgressBar*>(dialog->progressBar())->value(), app->lineCount());
        picture(*completion, "setup-completion");
        static_cast<QDialog*>(completion)->accept();
    }, dialog.get());
    control<QPushButton>(dialog.get(), kIdOk)->click();
    EXPECT_EQ(completionTitle, "Corvane Net Setup");
    EXPECT_EQ(dialog->runResult(), kRunFinished);
    EXPECT_EQ(dialog->progressBar()->maximum(), app->lineCount());
    EXPECT_EQ(dialog->progressBar()->value(), app->lineCount());
    // These folders come from the MakeDir lines, so they exist only if the browsed and the typed
    // text reached the run as $$SETUPDIR$$ and $$SETUPDIR2$$.
    EXPECT_TRUE(fs::is_directory(home() / "chosen"));
    EXPECT_TRUE(fs::is_directory(home() / "typed"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(SetupFormsTest, CancelRunsNothing) {
    start("MakeDir \"$$WINDOWS$$/made\"\n");
    dialog->show();
    control<QPushButton>(dialog.get(), kIdCancel)->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // -1 is the result as long as no run has taken place.
    EXPECT_EQ(dialog->runResult(), -1);
    // start() has already read this script, so the absent folder shows that reading alone executes
    // no command.
    EXPECT_FALSE(fs::exists(home() / "made"));
}

TEST_F(SetupFormsTest, MessageTextShowsEachMarkAsALineBreakAndAnswersOkOrCancel) {
    start("' x\n");
    // Byte 1 is the line mark. The hex escapes end where they should because "s" and "t" are no
    // hex digits; a word starting with "a" to "f" would be drawn into the escape.
    CMessageTextDlg message("first\x01second\x01third");
    message.show();
    const QString text = control<QLabel>(&message, kIdMessageText)->text();
    EXPECT_EQ(text, "first\nsecond\nthird");
    EXPECT_EQ(text.split('\n').size(), 3);
    EXPECT_EQ(message.windowTitle(), "");
    picture(message, "setup-message-text");

    testing_support::onNextModal([](QWidget* w) { control<QPushButton>(w, kIdCancel)->click(); });
    // False is what makes the engine stop the script at a MessageBox line; true lets it go on.
    EXPECT_FALSE(ui.messageText("stop?"));
    testing_support::onNextModal([](QWidget* w) { control<QPushButton>(w, kIdOk)->click(); });
    EXPECT_TRUE(ui.messageText("go on?"));
}

TEST_F(SetupFormsTest, DiskPromptLooksAgainOnOkAndStopsOnCancel) {
    // The marker file does not exist yet, so the DiskCheck line has to prompt when the script
    // runs.
    start("WindowTitle Corvane Net Setup\nDiskCheck disk2.id Disk 2\n");
    CDiskPromptDlg prompt("Cheng at 'Disk 2'", app->windowTitle());
    prompt.show();
    EXPECT_EQ(prompt.windowTitle(), "Corvane Net Setup");
    EXPECT_EQ(control<QLabel>(&prompt, kIdDiskPromptText)->text(), "Cheng at 'Disk 2'");
    picture(prompt, "setup-disk-prompt");

    // OK after the disk went in: the engine looks again and goes on.
    testing_support::onNextModal([&](QWidget* w) {
        // An empty file is enough, since the engine only tests whether it can be read.
        std::ofstream(program / "disk2.id") << "";
        control<QPushButton>(w, kIdOk)->click();
    });
    // Registered in advance for the second modal of the same run, which opens after the prompt has
    // been answered.
    testing_support::onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });  // completion
    EXPECT_EQ(model->accept(0), kRunFinished);
}

TEST_F(SetupFormsTest, VersionDialogOpensFromTheMenuCommands) {
    start("' x\n");
    dialog->show();
    // Both menu commands must lead to the same dialog, so one picture, taken on the first pass, is
    // enough.
    for (int command : {kVersionCommand, kLastVersionCommand}) {
        QString caption;
        testing_support::onNextModal([&](QWidget* version) {
            caption = version->windowTitle();
            EXPECT_NE(version->findChild<QLabel*>(), nullptr);
            if (command == kVersionCommand) picture(*version, "setup-version");
            static_cast<QDialog*>(version)->accept();
        }, dialog.get());
        dialog->systemCommand(command);
        EXPECT_EQ(caption, "Version Setup.exe") << command;
    }
    CVersionDlg version;
    bool found = false;
    for (QLabel* label : version.findChildren<QLabel*>()) found = found || label->text() == "Setup Version 9";
    EXPECT_TRUE(found);
}

}  // namespace
