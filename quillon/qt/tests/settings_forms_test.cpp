// The settings forms offscreen: typing and clicking into TallyScope Option, Advanced Configuration,
// Password and System Configuration reaches their models and the stores; screenshots in English
// and Japanese.
#include "quillon/message_boxes.h"
#include "quillon/network_dialog.h"
#include "quillon/network_item.h"
#include "quillon/quillon_app.h"
#include "quillon/settings_dialog_strings.h"
#include "quillon/strings.h"

#include "language_guard.h"
#include "level_control.h"

#include "quillon_qt/settings_forms.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include "tolapi/access_level.h"
#include "tolapi/environment.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace quillon;
using namespace quillon_qt;

// Drives the settings forms with simulated mouse and keyboard input and checks what reaches the
// dialog models, the records they edit and the stored settings. A test sets the language, builds a
// model, puts a form on it, and finds the widgets by their numeric control ids. Message boxes go
// to the recorder, so refusals can be compared as text. Forms opened by a command run modally, and
// their tests register a handler beforehand that operates and closes the window.
class SettingsFormsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { testing_support::offscreenApplication(); }
    // Two tests install the forms with a main widget that lives on the test's own stack. That
    // widget is gone by now, so the four presenters are cleared before another test can reach
    // them.
    void TearDown() override {
        SetOptionDialogPresenter(nullptr);
        SetAdvancedDialogPresenter(nullptr);
        SetPasswordDialogPresenter(nullptr);
        SetSystemDialogPresenter(nullptr);
    }
    std::string suffix() const { return std::string("_") + GetParam(); }

    // A control's object name is its id in decimal, so id 4009 is looked up as "4009". The check
    // is an EXPECT because a fatal assertion cannot be used in a function that returns a value.
    template <typename T>
    T* child(QWidget& form, int id) {
        T* widget = form.findChild<T*>(QString::number(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    void click(QWidget& form, int id) {
        QAbstractButton* button = child<QAbstractButton>(form, id);
        // Aims 6 pixels from the left edge at half height, (6, 10) for a button 20 high. That
        // falls on the indicator of a check box or radio, whereas the centre of a wide one can lie
        // outside its clickable area.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        QApplication::processEvents();
    }
    // Sends real key events instead of calling setText, so the edit's length limit applies as it
    // does to a user's typing.
    void retype(QWidget& form, int id, const QString& typed) {
        QLineEdit* edit = child<QLineEdit>(form, id);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
    }
    // Every label, check box, radio and button shows its whole text.
    void expectNoCutTexts(QWidget& form) {
        for (QLabel* label : form.findChildren<QLabel*>()) {
            // Labels without text, such as one that holds a picture, have nothing to cut off and
            // are passed over.
            if (!label->text().isEmpty() && label->isVisible()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
        }
        for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
            if (button->isVisible()) {
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            }
        }
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> texts;
        for (const auto& box : recorder.shown()) texts.push_back(box.text);
        return texts;
    }

    testing_support::ScopedSystemHome home;
    // The fixture is built anew for each test, so the recorded boxes and their counts belong to
    // one test alone.
    platform::MessageBoxRecorder recorder;
};

TEST_P(SettingsFormsTest, OptionStartsCheckedAndStoresBothClearedSwitches) {
    // The guard comes first so that the language is set before the model and form are built, and
    // it outlives both. Expected texts are looked up at run time, which lets the same assertions
    // serve both languages.
    quillon_test::LanguageGuard language(GetParam());
    COptionDlg model;
    OptionForm form(model);
    form.show();
    EXPECT_EQ(form.windowTitle().toStdString(), SettingsDialogText(IDD_TALLYSCOPE_OPTION, kSettingsCaption));
    EXPECT_TRUE(child<QCheckBox>(form, IDC_OPTION_DISPLAY_MENU)->isChecked());
    EXPECT_TRUE(child<QCheckBox>(form, IDC_OPTION_DISPLAY_BUTTON)->isChecked());
    EXPECT_FALSE(child<QLabel>(form, IDB_OPTION_PICTURE)->pixmap().isNull());
    expectNoCutTexts(form);
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_tallyscope_option" + suffix()).empty());
    click(form, IDC_OPTION_DISPLAY_MENU);
    click(form, IDC_OPTION_DISPLAY_BUTTON);
    click(form, platform::IDOK);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Shown again unchecked (the stored entries are read again); Cancel after a click stores nothing.
    COptionDlg again;
    OptionForm second(again);
    second.show();
    EXPECT_FALSE(child<QCheckBox>(second, IDC_OPTION_DISPLAY_MENU)->isChecked());
    EXPECT_FALSE(child<QCheckBox>(second, IDC_OPTION_DISPLAY_BUTTON)->isChecked());
    click(second, IDC_OPTION_DISPLAY_BUTTON);
    click(second, platform::IDCANCEL);
    EXPECT_EQ(second.result(), QDialog::Rejected);
    // A third model reads the store afresh. The click had checked the box in the second form, so 0
    // here shows that Cancel dropped the change.
    EXPECT_EQ(COptionDlg().m_bHeapButton, 0);
}

TEST_P(SettingsFormsTest, AdvancedRefusesTypedValuesOutOfRangeAndUsesDefaults) {
    quillon_test::LanguageGuard language(GetParam());
    CQuillonApp app;
    quillon_test::LevelControl control(app);
    tolapi::CProjectCommon record{};
    // The times all differ, so a field tied to the wrong member shows up: the device timeout must
    // read 3500 from ProtoclTime2, while the action timeout further down writes ProtoclTime.
    record.CharTime = 600;
    record.KeepAliveTime = 21000;
    record.ProtoclTime = 22000;
    record.FrameTime = 11000;
    record.TCPIPTime = 2500;
    record.ProtoclTime2 = 3500;
    // The model works on the caller's record through a pointer, so the test can read the effect of
    // OK and Cancel straight from record.
    CAdvancedDlg model(&record, &control);
    model.OnInitDialog();
    AdvancedForm form(model);
    form.show();
    EXPECT_EQ(child<QLineEdit>(form, IDC_DEVICE_RW_TIMEOUT)->text(), "3500");
    expectNoCutTexts(form);
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_advanced_config" + suffix()).empty());
    // Values just outside the limits: 499 is one below 500, 32768 one above 32767, and 1999 one
    // below the frame minimum of 2000. The frame maximum is 2147483647.
    const std::array<std::pair<int, const char*>, 3> refused = {
        {{IDC_CHARACTER_TIMEOUT, "499"}, {IDC_FRAME_TIMEOUT, "1999"}, {IDC_CHARACTER_TIMEOUT, "32768"}}};
    for (const auto& [id, typed] : refused) {
        AdvancedForm attempt(model);
        attempt.show();
        retype(attempt, id, typed);
        click(attempt, platform::IDOK);
        EXPECT_NE(attempt.result(), QDialog::Accepted) << typed;
        // A refused OK leaves the form open with the focus on the field at fault, ready for
        // retyping.
        EXPECT_EQ(QApplication::focusWidget(), attempt.findChild<QWidget*>(QString::number(id))) << typed;
        // The attempts share one model, so it is initialised again before the next form is built
        // on it.
        model.OnInitDialog();
    }
    ASSERT_EQ(recorder.shown().size(), 3u);
    EXPECT_EQ(recorder.shown()[0].text, errorBoxText(kStringIntegerRange, {500, 32767}));
    EXPECT_EQ(recorder.shown()[1].text, errorBoxText(kStringIntegerRange, {2000, 2147483647}));
    EXPECT_EQ(record.CharTime, 600u);
    EXPECT_EQ(record.FrameTime, 11000u);
    // "Use Defaults" then Cancel keeps the record.
    click(form, IDC_USE_DEFAULTS);
    // The defaults 5000 and 2000 differ from the record's 600 and 2500, so the fields prove that
    // the button changed them, and the 600 read after Cancel proves that the record was left
    // alone.
    EXPECT_EQ(child<QLineEdit>(form, IDC_CHARACTER_TIMEOUT)->text(), "5000");
    EXPECT_EQ(child<QLineEdit>(form, IDC_TCPIP_TIMEOUT)->text(), "2000");
    click(form, platform::IDCANCEL);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(record.CharTime, 600u);
    // Typed and OK.
    AdvancedForm typed(model);
    typed.show();
    retype(typed, IDC_ACTION_TIMEOUT, "30000");
    click(typed, platform::IDOK);
    EXPECT_EQ(typed.result(), QDialog::Accepted);
    EXPECT_EQ(record.ProtoclTime, 30000u);
}

TEST_P(SettingsFormsTest, NetworkButton3011OpensTheAdvancedForm) {
    quillon_test::LanguageGuard language(GetParam());
    CQuillonApp app;
    quillon_test::LevelControl control(app);
    QWidget main;
    installSettingsForms(&main);
    tolapi::CProjectCommon copy = CNetworkItem(app).common;
    copy.FrameTime = 11000;
    CNetworkConfigDlg network(&copy, &control);
    // Queued ahead of time, because OnAdvanced runs to its end in one call and leaves no chance to
    // answer in between.
    recorder.answerWith({platform::IDOK});  // 15203
    bool opened = false;
    // Has to be registered before OnAdvanced, which does not return until the modal form is
    // closed. The handler must therefore close the window on every path, or the test would hang.
    testing_support::onNextModal([&](QWidget* window) {
        opened = window->objectName() == QString::number(IDD_ADVANCED_CONFIG);
        QLineEdit* frame = window->findChild<QLineEdit*>(QString::number(IDC_FRAME_TIMEOUT));
        auto* dialog = qobject_cast<QDialog*>(window);
        // Records the failure and rejects the dialog by hand; a fatal assertion here would return
        // from the handler with the dialog still open.
        if (frame == nullptr || dialog == nullptr) {
            ADD_FAILURE() << window->objectName().toStdString();
            if (dialog != nullptr) dialog->reject();
            return;
        }
        EXPECT_EQ(frame->text(), "11000");
        frame->setText("12000");
        window->findChild<QPushButton*>(QString::number(platform::IDOK))->click();
        if (window->isVisible()) {  // refused: end the test's dialog all the same
            ADD_FAILURE() << "OK was refused";
            dialog->reject();
        }
    });
    network.OnAdvanced();
    EXPECT_TRUE(opened);
    // The typed 12000 has passed from the form through both dialogs into the caller's copy,
    // replacing the 11000 that the form first showed.
    EXPECT_EQ(copy.FrameTime, 12000u);
}

TEST_P(SettingsFormsTest, PasswordHidesTheCodesAndEmptiesTheFirstMismatchedConfirm) {
    quillon_test::LanguageGuard language(GetParam());
    CQuillonApp app;
    quillon_test::LevelControl control(app);
    {
        // The block ends this store object before the password model is built on the same
        // environment. The last argument, 1, is the mode that shows up below as the checked enable
        // radio.
        tolapi::CWP store(&control.GetEnvironment());
        ASSERT_EQ(store.SetCodeRegistry("admin", "write", "read", "none", 1), 1);
    }
    CPasswordDlg model(control.GetEnvironment(), &control);
    model.OnInitDialog();
    PasswordForm form(model);
    form.show();
    for (const PasswordLevel& level : PasswordLevels()) {
        for (int id : {level.password, level.confirm}) {
            QLineEdit* edit = child<QLineEdit>(form, id);
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            EXPECT_EQ(edit->maxLength(), 12);
        }
        EXPECT_TRUE(child<QGroupBox>(form, level.group)->isEnabled());
    }
    EXPECT_EQ(child<QLineEdit>(form, 4009)->text(), "write");
    EXPECT_TRUE(child<QRadioButton>(form, IDC_LOGON_ENABLE)->isChecked());
    expectNoCutTexts(form);
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_password" + suffix()).empty());
    // The radios enable and disable every level's box with its labels and edits.
    click(form, IDC_LOGON_DISABLE);
    for (const PasswordLevel& level : PasswordLevels()) {
        EXPECT_FALSE(child<QGroupBox>(form, level.group)->isEnabled());
        EXPECT_FALSE(child<QLineEdit>(form, level.confirm)->isEnabled());
    }
    click(form, IDC_LOGON_ENABLE);
    EXPECT_TRUE(child<QLineEdit>(form, 4021)->isEnabled());
    // Mismatches at levels 7 and 3: only 12601, only 4010 emptied.
    retype(form, 4009, "newwrite");
    retype(form, 4011, "newread");
    retype(form, 4012, "newreed");
    click(form, platform::IDOK);
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(shown(), std::vector<std::string>{quillonStrings().text(kStringReadWriteMismatch)});
    EXPECT_EQ(child<QLineEdit>(form, 4010)->text(), "");
    EXPECT_EQ(child<QLineEdit>(form, 4012)->text(), "newreed");
    EXPECT_EQ(QApplication::focusWidget(), form.findChild<QWidget*>("4010"));
    // Typed too long: the edit keeps 12 characters.
    retype(form, 4010, "newwrite");
    retype(form, 4012, "newread");
    // Fourteen characters are typed and the last two are dropped, so the twelve typed into the
    // confirm edit 4006 match.
    retype(form, 4001, "abcdefghijklmn");
    retype(form, 4006, "abcdefghijkl");
    EXPECT_EQ(child<QLineEdit>(form, 4001)->text(), "abcdefghijkl");
    // Logon is switched off just before OK: the codes must still be stored, with only the mode
    // going to 0.
    click(form, IDC_LOGON_DISABLE);
    click(form, platform::IDOK);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    tolapi::CWP store(&control.GetEnvironment());
    EXPECT_EQ(store.GetCodeRegistry(15), "abcdefghijkl");
    EXPECT_EQ(store.GetCodeRegistry(7), "newwrite");
    EXPECT_EQ(store.GetCodeRegistry(3), "newread");
    EXPECT_EQ(store.GetCodeRegistryMode(), 0u);
}

TEST_P(SettingsFormsTest, PasswordCommandOpensTheFormOnlyForTheAdministrator) {
    quillon_test::LanguageGuard language(GetParam());
    CQuillonApp app;
    quillon_test::LevelControl control(app);
    QWidget main;
    installSettingsForms(&main);
    control.level = tolapi::AccessLevelReadWrite;
    // Both runs of the command return IDCANCEL, so the return value cannot tell a refusal from a
    // cancelled form. The recorded box identifies the first case and the opened flag the second.
    EXPECT_EQ(RunPasswordCommand(&control), platform::IDCANCEL);  // no modal window: none waited for
    EXPECT_EQ(shown(), std::vector<std::string>{errorBoxText(kStringNotAdministrator, {})});
    control.level = tolapi::AccessLevelAdministrator;
    bool opened = false;
    testing_support::onNextModal([&](QWidget* window) {
        opened = window->objectName() == QString::number(IDD_PASSWORD);
        window->findChild<QPushButton*>(QString::number(platform::IDCANCEL))->click();
    });
    EXPECT_EQ(RunPasswordCommand(&control), platform::IDCANCEL);
    EXPECT_TRUE(opened);
}

TEST_P(SettingsFormsTest, SystemTakesTheClickedSwitchesAndStoresSystemFlag29) {
    quillon_test::LanguageGuard language(GetParam());
    CQuillonApp app;
    quillon_test::LevelControl control(app);
    tolapi::CEnvironment& environment = control.GetEnvironment();
    ASSERT_TRUE(environment.SetPopupInterval(3000, 1));
    ASSERT_TRUE(environment.SetLogonMode(9, 0));  // not a level: shown as Administrator Mode
    CSystemDlg model(environment, &control);
    model.OnInitDialog();
    // Stands in for the file dialog and ignores its arguments, so Browse yields a fixed path
    // without opening a window.
    model.chooseProjectFile = [](const std::string&, const std::string&, const std::string&) {
        return std::optional<std::string>("/plant/line 2.npj");
    };
    SystemForm form(model);
    form.show();
    EXPECT_TRUE(child<QRadioButton>(form, IDC_SYSTEM_LEVEL_ADMINISTRATOR)->isChecked());
    EXPECT_TRUE(child<QCheckBox>(form, IDC_SYSTEM_DISPLAY_MESSAGE)->isChecked());
    // Controls follow their switch from the start: with auto load and auto logon off, the project
    // name, Browse and the level radios are disabled, while the popup interval is open because
    // messages are displayed.
    EXPECT_FALSE(child<QLineEdit>(form, IDC_SYSTEM_PROJECT_NAME)->isEnabled());
    EXPECT_FALSE(child<QPushButton>(form, IDC_SYSTEM_BROWSE)->isEnabled());
    EXPECT_FALSE(child<QRadioButton>(form, IDC_SYSTEM_LEVEL_READ_ONLY)->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(form, IDC_SYSTEM_POPUP_INTERVAL)->isEnabled());
    EXPECT_EQ(child<QLineEdit>(form, IDC_SYSTEM_POPUP_INTERVAL)->text(), "3000");
    // Auto Load on: its controls follow; Browse fills the name.
    click(form, IDC_SYSTEM_AUTO_LOAD);
    EXPECT_TRUE(child<QLineEdit>(form, IDC_SYSTEM_PROJECT_NAME)->isEnabled());
    EXPECT_TRUE(child<QLabel>(form, IDC_SYSTEM_PROJECT_LABEL)->isEnabled());
    click(form, IDC_SYSTEM_BROWSE);
    EXPECT_EQ(child<QLineEdit>(form, IDC_SYSTEM_PROJECT_NAME)->text(), "/plant/line 2.npj");
    click(form, IDC_SYSTEM_DISPLAY_MESSAGE);
    EXPECT_FALSE(child<QLineEdit>(form, IDC_SYSTEM_POPUP_INTERVAL)->isEnabled());
    EXPECT_FALSE(child<QLabel>(form, IDC_SYSTEM_PERIOD_UNIT)->isEnabled());
    click(form, IDC_SYSTEM_AUTO_LOGON);
    EXPECT_TRUE(child<QRadioButton>(form, IDC_SYSTEM_LEVEL_READ_ONLY)->isEnabled());
    click(form, IDC_SYSTEM_LEVEL_READ_ONLY);
    retype(form, IDC_SYSTEM_DDE_POLLING, "750");
    expectNoCutTexts(form);
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_system_config" + suffix()).empty());
    click(form, platform::IDOK);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(recorder.shown().empty()) << shown().front();  // the folders were not changed
    // A new environment object reads back what was stored, independently of the one the model
    // worked on.
    tolapi::CEnvironment stored;
    // The flag is compared as a whole, 29 = 16 + 8 + 4 + 1, so one bit too many or too few fails
    // the test.
    EXPECT_EQ(stored.GetSystemFlag(), 29u);
    EXPECT_EQ(stored.GetAutoLoadPjctName(), "/plant/line 2.npj");
    EXPECT_EQ(stored.GetDefaultSamplingTime(), 750u);
    // The interval was disabled when the message display was switched off, yet its 3000 must
    // survive the OK.
    EXPECT_EQ(stored.GetPopupInterval(), 3000u);
}

TEST_P(SettingsFormsTest, SystemRefusesATypedTimeThatIsNoNumber) {
    quillon_test::LanguageGuard language(GetParam());
    CQuillonApp app;
    quillon_test::LevelControl control(app);
    CSystemDlg model(control.GetEnvironment(), &control);
    model.OnInitDialog();
    SystemForm form(model);
    form.show();
    // "1s" starts with a valid digit, so a conversion that stopped at the first bad character
    // would read 1; the whole text has to be refused.
    retype(form, IDC_SYSTEM_STATUS_POLLING, "1s");
    click(form, platform::IDOK);
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(shown(), std::vector<std::string>{quillonStrings().text(kStringEnterPositiveInteger)});
    EXPECT_EQ(QApplication::focusWidget(), form.findChild<QWidget*>(QString::number(IDC_SYSTEM_STATUS_POLLING)));
}

// Runs each test once per language. The parameter also ends the screenshot names, "_en" or "_ja",
// so the two runs do not share a name.
INSTANTIATE_TEST_SUITE_P(Languages, SettingsFormsTest, ::testing::Values("en", "ja"));

}  // namespace
