// The action windows on screen against TOLLAN.EXE with the test action modules installed: dialog
// 2086 typed into, "Action Registration" and "Parameter" pressed (screenshots in English and
// Japanese); a registration through the dialog and a module's own Qt sheet; the editor in a child
// process answering an automation call while a sheet is open, and ending with 62111 and exit code
// 0 when the server went away during the sheet.
// The server's headers first: Qt's "slots" would otherwise meet the master image's field.
#include "action_fixture.h"

#include "quillon_qt/action_dialog_form.h"
#include "quillon_qt/main_window.h"
#include "quillon_qt/quillon_program.h"

#include "quillon/action_dialog.h"
#include "quillon/action_items.h"
#include "quillon/strings.h"

#include "testing_qt/offscreen_widgets.h"
#include "platform_qt/qt_message_pump.h"

#include "automation/class_registry.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quillon::CActionDialog;
using quillon_qt::ActionDialogForm;
using quillon_test::ActionServerTest;
using quillon_test::kSheet2Text;
using quillon_test::LanguageGuard;

// The editor run inside a child process: it registers an action through the Register Action
// command, choosing the two-sheet module in dialog 2086; the module's sheet then waits for the
// parent (QUILLON_TEST_SHEET_OPEN / _RELEASE). Afterwards it prints the actions and closes.
CORVANE_TEST_CHILD(quillon_action_editor) {
    // The environment is prepared before RunQuillon(), since Qt reads its platform choice when the
    // application object is created. QUILLON_TEST_SHEET is removed so that a value inherited from
    // the parent has no part in this run.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("CORVANE_LANGUAGE", "en", 1);
    unsetenv("QUILLON_TEST_SHEET");
    setenv("QUILLON_TEST_SHEET_OPEN", args.at(0).c_str(), 1);
    setenv("QUILLON_TEST_SHEET_RELEASE", args.at(1).c_str(), 1);
    quillon_qt::QuillonRunHooks hooks;
    hooks.programFolder = platform::installDir().string();
    // The classes name the editor, never this test program, for a client's start for automation.
    hooks.registeredProgram = (platform::installDir() / "Quillon.EXE").string();
    // The zero-delay timer puts the work off until the event loop runs, because the command below
    // opens modal dialogs.
    hooks.started = [](quillon_qt::MainWindow& window, quillon::CQuillonDoc& doc) {
        QTimer::singleShot(0, &window, [&window, &doc] {
            // runCommand() does not return while the dialog is open, so the choice must come from
            // a timer started beforehand, which fires inside the dialog's own event loop.
            auto* chooser = new QTimer(&window);
            QObject::connect(chooser, &QTimer::timeout, chooser, [chooser] {
                auto* form = dynamic_cast<ActionDialogForm*>(QApplication::activeModalWidget());
                // The cast gives null while no modal window, or another one, is active; the timer
                // then simply tries again.
                if (form == nullptr) return;
                // Stopped before the click, because the click opens the module's sheet and its
                // event loop would keep the timer firing.
                chooser->stop();
                form->moduleList()->setCurrentIndex(form->moduleList()->findText(QString::fromLatin1(kSheet2Text)));
                QTest::mouseClick(form->parameterButton(), Qt::LeftButton);
            });
            chooser->start(10);
            // Returns once the dialog and the sheet are done. The ACTIONS line therefore appears
            // only if the program survived the command, which the server-gone test relies on.
            window.runCommand(quillon::kCommandRegisterAction);
            auto& list = dynamic_cast<quillon::CActionListItem&>(doc.Piece(quillon::ProjectPieceKind::ActionList));
            // Each action adds name=parameter and a semicolon, for example "ACTIONS:ACTION1=from
            // the sheet;", the form in which the parent searches for it.
            std::string line = "ACTIONS:";
            for (const auto& action : list.Actions())
                line += action->m_record.ActionName + "=" + action->m_record.Parameter + ";";
            std::printf("%s\n", line.c_str());
            // Output to a pipe is buffered, so it is flushed before the program starts to close.
            std::fflush(stdout);
            // Clears the change made by the registration, so that close() has no unsaved document
            // to ask about.
            doc.SetModifiedFlag(false);
            window.close();
        });
    };
    // The arguments are writable local arrays that stay valid through RunQuillon(), and the list
    // ends with a null pointer as argv does.
    char program[] = "Quillon.EXE";
    char* argv[] = {program, nullptr};
    return quillon_qt::RunQuillon(1, argv, hooks);
}

// Serves the TEST_P case and the TEST_F cases below. Only the first has a parameter, so GetParam()
// must not be called in the fixture or in the TEST_F cases.
class ActionDialogFormTest : public ActionServerTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // The application object must exist before any widget is created.
        testing_support::offscreenApplication();
        ActionServerTest::SetUp();
    }
};

TEST_P(ActionDialogFormTest, TypingPressingActionRegistrationAndParameter) {
    // Set before the dialog is built, so that its texts are made in the language under test.
    LanguageGuard language(GetParam());
    const bool english = std::string(GetParam()) == "en";
    quillon::CActionItem work;
    work.m_record.ActionName = actions().DefaultActionName();
    CActionDialog model(actions(), &work, nullptr);
    ActionDialogForm form(model);
    // Shown without exec(), so the test keeps control and can check after each click whether the
    // dialog is still open.
    form.show();
    EXPECT_EQ(form.nameEdit()->text(), QStringLiteral("ACTION1"));
    EXPECT_EQ(form.windowTitle().toStdString(), quillon::quillonStrings().text(quillon::kStringRegisterActionCaption));
    ASSERT_EQ(form.moduleList()->count(), 5);
    // A new action starts with no module chosen.
    EXPECT_EQ(form.moduleList()->currentIndex(), -1);
    const QString writer = QString::fromStdString(english ? "Test Writer (Write)" : "Test Writer (書込)");
    const int writerIndex = form.moduleList()->findText(writer);
    // The last of the five entries, counted from 0; after acceptance the model holds it as module
    // number 5.
    ASSERT_EQ(writerIndex, 4);

    form.nameEdit()->clear();
    // Typed key by key, as a user would do it. The leading 1 is what the check on "Parameter" must
    // refuse.
    QTest::keyClicks(form.nameEdit(), QStringLiteral("1pump"));
    form.moduleList()->setCurrentIndex(writerIndex);
    EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("quillon_action_dialog_") + GetParam()).empty());

    // A leading digit: the dialog stays with the text of 9364 naming the field.
    QTest::mouseClick(form.parameterButton(), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(m_recorder.shown().size(), 1u);
    // The wording is compared in English only; the Japanese run checks just that one message
    // appeared.
    if (english) {
        EXPECT_EQ(m_recorder.shown().back().text, "'Action Name' has an illegal character.");
    }

    // "Action Registration" registers a program module and the dialog stays.
    const fs::path program = platform::installDir() / "Content" / "formprog";
    // The case runs once per language, so a copy from the earlier run may still be there and is
    // overwritten.
    fs::copy_file(QUILLON_TEST_REGSERVER, program, fs::copy_options::overwrite_existing);
    // The scripted UI returns this path in place of a real file dialog, and fileDialogs counts how
    // often it was asked.
    m_ui.chosenFile = program.string();
    QTest::mouseClick(form.registrationButton(), Qt::LeftButton);
    EXPECT_EQ(m_ui.fileDialogs, 1);
    ASSERT_EQ(m_recorder.shown().size(), 2u);
    if (english) {
        // The blank before the closing quote belongs to the expected text.
        EXPECT_EQ(m_recorder.shown().back().text, "'" + program.string() + " ' was successfully registered.");
    }
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.moduleList()->count(), 5) << "the list is not refilled";

    // A valid name in lower case: the dialog now closes, and both the model and the edit must hold
    // it in capitals.
    form.nameEdit()->setText(QStringLiteral("pump"));
    QTest::mouseClick(form.parameterButton(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), quillon::kDialogOk);
    EXPECT_EQ(model.m_strName, "PUMP");
    EXPECT_EQ(model.m_nModuleNo, 5u);
    EXPECT_EQ(form.nameEdit()->text(), QStringLiteral("PUMP"));
}

// Runs the TEST_P case twice, with "en" and "ja"; the TEST_F cases are not affected.
INSTANTIATE_TEST_SUITE_P(Languages, ActionDialogFormTest, ::testing::Values("en", "ja"));

// Uses the real Qt windows instead of the scripted UI, so both the dialog and the sheet open
// modally.
TEST_F(ActionDialogFormTest, ARegistrationThroughTheDialogAndTheModulesOwnSheet) {
    quillon_qt::QtActionUi ui(nullptr);
    actions().SetUi(&ui);
    std::string sheetName;
    // The handler must be in place before OnRegister(), which blocks until the dialog closes. An
    // ASSERT inside it leaves only the lambda, not the test.
    testing_support::onNextModal([&](QWidget* dialog) {
        auto* form = dynamic_cast<ActionDialogForm*>(dialog);
        ASSERT_NE(form, nullptr);
        form->nameEdit()->setText(QStringLiteral("mixer"));
        form->moduleList()->setCurrentIndex(form->moduleList()->findText(QString::fromLatin1(kSheet2Text)));
        // Armed before the click on "Parameter" for the same reason: the click opens the sheet and
        // comes back only after it has closed.
        testing_support::onNextModal([&](QWidget* sheet) {
            EXPECT_EQ(sheet->objectName(), QStringLiteral("testActionSheet"));
            sheetName = sheet->windowTitle().toStdString();
            auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("parameter"));
            ASSERT_NE(field, nullptr);
            field->setText(QStringLiteral("typed in the sheet"));
            auto* buttons = sheet->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(form->parameterButton(), Qt::LeftButton);
    });
    EXPECT_EQ(actions().OnRegister(), quillon::kItemChanged);
    // The local ui is destroyed when the test ends, so the list must let go of it before an ASSERT
    // can return early.
    actions().SetUi(nullptr);
    ASSERT_EQ(actions().Actions().size(), 1u);
    EXPECT_EQ(actions().Actions()[0]->m_record.ActionName, "MIXER");
    EXPECT_EQ(actions().Actions()[0]->m_record.Parameter, "typed in the sheet");
    EXPECT_EQ(sheetName, "Test Sheet MIXER") << "ParameterSheet2 receives the dialog's name";
    // The busy state taken during the registration must be given back.
    EXPECT_EQ(m_app.BusyState(), quillon::kBusyIdle);
}

TEST_F(ActionDialogFormTest, TheModuleFileDialogStartsInContentWithTheActionContentFilter) {
    quillon_qt::QtActionUi ui(nullptr);
    const fs::path content = platform::installDir() / "Content";
    const fs::path program = content / "dialogprog";
    // The file has to exist before the dialog opens, since it is selected and accepted there as an
    // existing one.
    fs::copy_file(QUILLON_TEST_REGSERVER, program, fs::copy_options::overwrite_existing);
    QStringList filters;
    QString folder;
    testing_support::onNextModal([&](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        folder = dialog->directory().absolutePath();
        dialog->selectFile(QString::fromStdString(program.string()));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    std::string chosen;
    EXPECT_TRUE(ui.ChooseModuleFile(content.string(), chosen));
    EXPECT_EQ(chosen, program.string());
    // Read before the selection is made, so this is the folder in which the dialog opened.
    EXPECT_EQ(folder.toStdString(), content.string());
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Action Content"))) << filters[0].toStdString();
    EXPECT_EQ(filters[1], QStringLiteral("All Files(*)"));

    // Second round with the dialog rejected: the function must return false.
    testing_support::onNextModal([](QWidget* window) { static_cast<QDialog*>(window)->reject(); });
    EXPECT_FALSE(ui.ChooseModuleFile(content.string(), chosen)) << "cancelled";
}

// The main window with the action commands: register through the menu command, the list's rows,
// delete with its question.
class ActionMainWindowTest : public quillon_test::ServerTest {
protected:
    static void SetUpTestSuite() { StartSuite([] { quillon_test::installTestActions(); }); }
    void SetUp() override {
        ServerTest::SetUp();
        testing_support::offscreenApplication();
        // Created once the application object exists and before the window; TearDown() removes the
        // two in reverse order.
        m_pump = std::make_unique<platform::qt::QtMessagePump>();
        m_window = std::make_unique<quillon_qt::MainWindow>(m_app, m_doc);
        ASSERT_TRUE(m_window->Create([] { return 0; }));
        ASSERT_TRUE(m_doc.OnNewDocument());
        // The scripted UI is connected, so the commands take their answers from m_ui.steps and
        // open no real action dialog.
        quillon_qt::ConnectActionWindows(*m_window, m_doc, &m_ui);
        m_window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The window may be missing, because googletest calls TearDown() even after a fatal
        // failure in SetUp(). The UI is disconnected while the window still exists.
        if (m_window) quillon_qt::ConnectActionWindows(*m_window, m_doc, nullptr);
        m_doc.SetModifiedFlag(false);
        m_window.reset();
        m_pump.reset();
    }
    // The cast is to a reference, so a piece of another type throws instead of giving null.
    quillon::CActionListItem& actions() {
        return dynamic_cast<quillon::CActionListItem&>(m_doc.Piece(quillon::ProjectPieceKind::ActionList));
    }

    // The order of the members matters: the language is set before the application and the
    // document are built, the document needs m_app, and the window, declared last, is destroyed
    // first.
    LanguageGuard m_language{"en"};
    platform::MessageBoxRecorder m_recorder;
    std::unique_ptr<platform::qt::QtMessagePump> m_pump;
    quillon::CQuillonApp m_app;
    quillon::CQuillonDoc m_doc{m_app};
    quillon_test::ScriptedActionUi m_ui;
    std::unique_ptr<quillon_qt::MainWindow> m_window;
};

TEST_F(ActionMainWindowTest, RegisterShowDeleteAndEditActionsInTheMainWindow) {
    // In each round the sheet's answer and the dialog's step are prepared before the command that
    // uses them. "1:set PUMP" accepts the sheet with the parameter "set PUMP". VALVE alone gets
    // the reading module, which the Attribute column checks later.
    for (const char* name : {"PUMP", "VALVE", "MIXER"}) {
        quillon_test::SheetAnswer answer(std::string("1:set ") + name);
        m_ui.steps.push_back(quillon_test::ScriptedActionUi::Accept(name, name == std::string("VALVE")
                                                                              ? "Test Reader (Read)"
                                                                              : kSheet2Text));
        m_window->runCommand(quillon::kCommandRegisterAction);
    }
    ASSERT_EQ(actions().Actions().size(), 3u);
    EXPECT_TRUE(m_doc.IsModified());
    actions().FillList();
    // Lets pending view updates run before the rows are counted.
    QApplication::processEvents();
    quillon::CNpjListView& list = m_window->list();
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(list.headerItem()->text(3), QStringLiteral("Attribute"));
    EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("MIXER")) << "sorted by name";
    // The names sort as MIXER, PUMP, VALVE, so row 2 is VALVE with its reading module.
    EXPECT_EQ(list.topLevelItem(2)->text(3), QStringLiteral("Read"));
    EXPECT_FALSE(list.topLevelItem(0)->icon(0).isNull());
    EXPECT_FALSE(testing_support::saveScreenshot(*m_window, "quillon_action_list_en").empty());

    // Delete the selected MIXER and PUMP: the question names them; Yes deletes and renumbers.
    list.topLevelItem(0)->setSelected(true);
    list.topLevelItem(1)->setSelected(true);
    // The answer is queued first, because the question is asked while the command runs.
    m_recorder.answerWith({platform::IDYES});
    m_window->runCommand(quillon::kCommandDeleteAction);
    ASSERT_FALSE(m_recorder.shown().empty());
    EXPECT_EQ(m_recorder.shown().back().text, "'MIXER'\n'PUMP'\nDo you wish to delete ?");
    ASSERT_EQ(actions().Actions().size(), 1u);
    EXPECT_EQ(actions().Actions()[0]->m_record.ActionName, "VALVE");
    // VALVE was registered second but is now the only action, so it must carry the first number.
    EXPECT_EQ(actions().Actions()[0]->m_record.ActionNo, 0xF000);
    QApplication::processEvents();
    ASSERT_EQ(list.topLevelItemCount(), 1);

    // A double click on the row edits the action: the same module keeps its parameter for the sheet.
    {
        // %p stands for the parameter the sheet was given: "set VALVE" becomes "set VALVE+edited".
        // A sheet opened with an empty parameter would fail the check below.
        quillon_test::SheetAnswer answer("1:%p+edited");
        m_ui.steps.push_back(quillon_test::ScriptedActionUi::Accept("", "Test Reader (Read)"));
        list.clearSelection();
        // Item views take mouse events on their viewport, and visualItemRect() gives coordinates
        // relative to it.
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.topLevelItem(0)).center());
    }
    // The caption tells that the double click opened the dialog for editing and not for a new
    // registration.
    EXPECT_EQ(m_ui.captions.back(), "Edit Action");
    EXPECT_EQ(actions().Actions()[0]->m_record.Parameter, "set VALVE+edited");
    QApplication::processEvents();
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(list.topLevelItem(0)->text(4), QStringLiteral("set VALVE+edited")) << "the views were updated";
}

// The editor as a child process; each suite has its own server (one of them is stopped).
class EditorChildActionTest : public ActionServerTest {
protected:
    // Polls until the file appears, the editor exits or the time is up. Waiting 20 ms on the child
    // serves as the pause and also notices an early exit, so a crashed editor fails at once
    // instead of after 30 seconds.
    bool waitForFile(const fs::path& file, std::chrono::milliseconds timeout = 30s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (fs::exists(file)) return true;
            if (m_editor.wait(20ms).has_value()) return false;
        }
        // One last look, for a file that appeared during the final pause.
        return fs::exists(file);
    }
    // The sheet reads its answer as soon as the file exists: written whole under another name,
    // then renamed, so that it never reads an empty or half-written answer.
    void release(const fs::path& file, const std::string& answer) {
        // Gives for example "sheet.release.new" in the same folder, so the rename stays within one
        // file system.
        const fs::path whole = fs::path(file) += ".new";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the rename.
        std::ofstream(whole) << answer;
        fs::rename(whole, file);
    }
    void TearDown() override {
        // A failed ASSERT can leave the editor waiting in its sheet. It is killed if it was
        // started and has not ended, before the base class cleans up.
        if (m_editor.pid() > 0 && !m_editor.wait(0ms)) m_editor.kill(SIGKILL);
        ActionServerTest::TearDown();
    }

    testing_support::ChildProcess m_editor;
};

TEST_F(EditorChildActionTest, WhileASheetIsOpenAnotherProcessGetsTheEditorsAutomationAnswer) {
    const fs::path opened = testFolder() / "sheet.open";
    const fs::path released = testFolder() / "sheet.release";
    m_editor = testing_support::ChildProcess::start("quillon_action_editor", {opened.string(), released.string()});
    // The file appears once the sheet is open, so from here on the editor is known to be inside
    // the modal loop.
    ASSERT_TRUE(waitForFile(opened)) << m_editor.output();

    // This test program is the other process; the editor is inside the module's modal sheet.
    {
        // The block releases the document before the sheet is let go, so that this process holds
        // no reference while the editor closes.
        automation::DispatchPtr document;
        // EXPECT and not ASSERT, so that a failure still goes on to release the sheet and let the
        // editor end. The 10 second limit keeps an unanswered call from hanging the test.
        EXPECT_EQ(automation::createObject(quillon_qt::kDocumentProgId, &document, nullptr, 10s), automation::S_OK);
        EXPECT_TRUE(document);
    }
    release(released, "1:from the sheet");
    const auto code = m_editor.wait(30s);
    ASSERT_TRUE(code.has_value()) << m_editor.output();
    EXPECT_EQ(*code, 0) << m_editor.output();
    // Shows that the text given to the sheet became the parameter of the registered action.
    EXPECT_NE(m_editor.output().find("ACTIONS:ACTION1=from the sheet;"), std::string::npos) << m_editor.output();
}

TEST_F(EditorChildActionTest, AModulesSheetInsideTheEditorCreatesTheProviderWizardObject) {
    const fs::path opened = testFolder() / "wizard.open";
    const fs::path released = testFolder() / "wizard.release";
    // The sheet runs inside the editor's command; the object it creates is the editor's own.
    setenv("QUILLON_TEST_SHEET_WIZARD", "Gone", 1);
    m_editor = testing_support::ChildProcess::start("quillon_action_editor", {opened.string(), released.string()});
    // The child took its copy of the environment at the start, so the variable is removed at once
    // and later children do not inherit it.
    unsetenv("QUILLON_TEST_SHEET_WIZARD");
    ASSERT_TRUE(waitForFile(opened)) << m_editor.output();
    // %w is replaced in the sheet by the outcome of creating the object; the test expects 62110 to
    // arrive as the action's parameter.
    release(released, "1:%w");
    const auto code = m_editor.wait(30s);
    ASSERT_TRUE(code.has_value()) << m_editor.output();
    EXPECT_EQ(*code, 0) << m_editor.output();
    EXPECT_NE(m_editor.output().find("ACTIONS:ACTION1=62110;"), std::string::npos) << m_editor.output();
}

// A fixture name of its own makes this a separate suite. Inside EditorChildActionTest the case
// would take the server away from the other tests.
class ServerGoneEditorTest : public EditorChildActionTest {};

TEST_F(ServerGoneEditorTest, TheServerStoppedDuringTheSheetEndsTheEditorWith62111AndCode0) {
    const fs::path opened = testFolder() / "sheet.open";
    const fs::path released = testFolder() / "sheet.release";
    m_editor = testing_support::ChildProcess::start("quillon_action_editor", {opened.string(), released.string()});
    ASSERT_TRUE(waitForFile(opened)) << m_editor.output();
    // Stopped only after the sheet has opened, so the loss falls in the middle of the
    // registration.
    killServer(9);
    // The sheet ends only once the editor's watch has noticed the server gone.
    ASSERT_TRUE(m_editor.waitForText("Tollan was terminated.", 30s)) << m_editor.output();
    // The answer still accepts the sheet, but by now the action must not be registered any more.
    release(released, "1:too late");
    const auto code = m_editor.wait(30s);
    ASSERT_TRUE(code.has_value()) << m_editor.output();
    // Losing the server counts as an orderly end, so the exit code is 0 and not that of a crash.
    EXPECT_EQ(*code, 0) << m_editor.output();
    EXPECT_NE(m_editor.output().find("In order to exit Quillon now, the current Action setup will be deleted."),
              std::string::npos)
        << m_editor.output();
    EXPECT_EQ(m_editor.output().find("ACTIONS:"), std::string::npos) << "the program ended inside the command";
}

}  // namespace
