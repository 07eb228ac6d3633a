// The Qt forms of dialogs 9800 and 9801 on the offscreen platform: typing into the real widgets,
// OK and Cancel, a refused field's warning box, the kind buttons, and screenshots of both
// dialogs in English and Japanese.
#include "shipped_types_support.h"

#include "tolapi_qt/dev_input_form.h"

#include "tolapi/dev_input_texts.h"

#include "platform_qt_widgets/qt_message_box_presenter.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>

using namespace tolapi;
using tolapi::qt::DevInputForm;

namespace {

// Drives the real dialogs with key presses and mouse clicks and then checks what the model holds.
// DoModal blocks until the dialog closes, so a test first registers a callback with onNextModal
// that does the typing and clicks a button while the dialog is open. The results are read from the
// model once DoModal has returned. The screenshot test has no modal loop and fills its forms with
// initDialog instead. The fixture supplies the server behind pitcher() and a Qt message box
// presenter, which TearDown replaces with the earlier one.
class DevInputFormTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        m_previousPresenter = platform::qt::installQtMessageBoxPresenter();
        m_server = std::make_unique<pitcher_test::ShippedTypesServer>(TOLAPI_LADDERTAB_TABLES_DIR);
        ASSERT_TRUE(m_server->ready());
    }
    void TearDown() override {
        m_server.reset();
        platform::setMessageBoxPresenter(m_previousPresenter);
        // Cleared here rather than in the screenshot test, so that a failed assertion there cannot
        // leave its language set for later tests.
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    CPitcCncSvr* pitcher() { return &m_server->pitcher(); }

    std::unique_ptr<pitcher_test::ShippedTypesServer> m_server;
    platform::MessageBoxPresenter m_previousPresenter;
};

// Finds a control by its id, which the form stores as the object name. A widget of another type
// than W also counts as not found. The failure is recorded without stopping the test, so retype
// and click check for null before they use the result.
template <typename W>
W* control(QWidget* form, int id) {
    W* found = form->findChild<W*>(QString::number(id));
    EXPECT_NE(found, nullptr) << "control " << id;
    return found;
}

void retype(QWidget* form, int id, const QString& text) {
    QLineEdit* edit = control<QLineEdit>(form, id);
    if (edit == nullptr) return;
    // keyClicks inserts into the text already there: typing "12" after "01" would give "0112".
    edit->clear();
    QTest::keyClicks(edit, text);
}

void click(QWidget* form, int id) {
    // Looking up the common base class lets one helper click both the radio buttons and the OK and
    // Cancel buttons.
    auto* button = control<QAbstractButton>(form, id);
    // Near the left edge: a radio button takes clicks on its indicator and text only.
    if (button != nullptr)
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

TEST_F(DevInputFormTest, TypedValuesAndKindButtonsGiveTheDeviceTextOnOk) {
    CDevIWithKind model;
    model.InitDevInputDlg(pitcher(), "01/LS0010", false, 0xA021, 3);
    DevInputForm form(model);
    // Set just before the OK click, so the check after DoModal proves that the callback got that
    // far.
    bool typed = false;
    testing_support::onNextModal([&](QWidget* window) {
        EXPECT_EQ(window, &form);
        EXPECT_TRUE(control<QLineEdit>(window, IDC_DEVINPUT_MACHINE)->isVisible());
        EXPECT_FALSE(control<QLineEdit>(window, IDC_DEVINPUT_FREETEXT)->isVisible());
        EXPECT_TRUE(control<QRadioButton>(window, 9851)->isChecked()) << "kind 3: Unsigned";
        retype(window, IDC_DEVINPUT_MACHINE, "12");
        auto* names = control<QComboBox>(window, IDC_DEVINPUT_DEVNAME);
        EXPECT_EQ(names->currentText(), "LS");
        // findText looks for the whole text by default, so "R" does not pick a longer name that
        // begins with R.
        names->setCurrentIndex(names->findText("R"));
        retype(window, IDC_DEVINPUT_ADDRESS, "3FF");

        // The group box has no object name, so it is reached as the parent of one of its radio
        // buttons.
        auto* formatGroup = control<QRadioButton>(window, 9850)->parentWidget();
        click(window, 9849);  // Float hides the format group
        EXPECT_FALSE(formatGroup->isVisible());
        click(window, 9845);  // 32 Bit shows it again
        EXPECT_TRUE(formatGroup->isVisible());
        click(window, 9852);  // Hex
        EXPECT_EQ(control<QComboBox>(window, IDC_DEVINPUT_DEVNAME)->currentText(), "R")
            << "the typed values survive a kind change";
        retype(window, IDC_DEVINPUT_POLLING, "500");
        typed = true;
        click(window, platform::IDOK);
    });
    EXPECT_EQ(form.DoModal(), platform::IDOK);
    EXPECT_TRUE(typed);
    // The text is put together from three controls: machine number 12, device name R and address
    // 3FF.
    EXPECT_EQ(model.GetDevice(), "12/R3FF");
    // The clicks on 32 Bit and Hex replaced the initial kind 3; together they read back as kind 8.
    EXPECT_EQ(model.GetDataKind(), 8);
    EXPECT_EQ(model.GetPollingTime(), 500u);
    EXPECT_TRUE(model.CheckDialogData());
}

TEST_F(DevInputFormTest, CancelKeepsTheCallersValues) {
    CDevIWithKind model;
    model.InitDevInputDlg(pitcher(), "D100", false, 16, 0, 250);
    DevInputForm form(model);
    testing_support::onNextModal([&](QWidget* window) {
        EXPECT_TRUE(control<QRadioButton>(window, 9844)->isChecked()) << "kind 0: 16 Bit";
        EXPECT_TRUE(control<QRadioButton>(window, 9850)->isChecked()) << "kind 0: Signed";
        // This PLC type has no machine number field, unlike the 0xA021 used in the test above.
        EXPECT_FALSE(control<QLineEdit>(window, IDC_DEVINPUT_MACHINE)->isVisible());
        // Both fields get new values before Cancel, so the checks below would fail if either one
        // reached the model's data.
        retype(window, IDC_DEVINPUT_ADDRESS, "9999");
        retype(window, IDC_DEVINPUT_POLLING, "7");
        click(window, platform::IDCANCEL);
    });
    EXPECT_EQ(form.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(model.GetDevice(), "D100");
    // Kind 0 was passed in and reads back as 2, the kind for the 16 Bit and Signed buttons checked
    // above.
    EXPECT_EQ(model.GetDataKind(), 2);
    EXPECT_EQ(model.GetPollingTime(), 250u);
}

TEST_F(DevInputFormTest, ARefusedNumberWarnsAndKeepsTheDialogOpen) {
    CDevInputDlg model;
    model.InitDevInputDlg(pitcher(), "03/M5", false, 0xA021, 1);
    DevInputForm form(model);
    QString warning;
    bool stillOpen = false;
    testing_support::onNextModal([&](QWidget* window) {
        retype(window, IDC_DEVINPUT_MACHINE, "three");
        // Registered before the OK click, because the warning box opens inside that click and
        // holds it until the box is closed.
        testing_support::onNextModal(
            [&](QWidget* box) {
                // The text is copied out now, as the box is gone by the time the test compares it.
                warning = qobject_cast<QMessageBox*>(box)->text();
                qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
            },
            window);
        click(window, platform::IDOK);
        // Read after the first OK click has returned and before the second, which is the one that
        // closes the dialog.
        stillOpen = window->isVisible();
        retype(window, IDC_DEVINPUT_MACHINE, "4");
        click(window, platform::IDOK);
    });
    EXPECT_EQ(form.DoModal(), platform::IDOK);
    EXPECT_EQ(warning.toStdString(), tolapiDialogTexts().text(kTextEnterInteger));
    EXPECT_TRUE(stillOpen);
    // The second try with "4" is accepted, and the number comes back with two digits, as 04.
    EXPECT_EQ(model.GetDevice(), "04/M5");
}

TEST_F(DevInputFormTest, FreeTextIsTakenCutTo31Bytes) {
    CDevInputDlg model;
    model.InitDevInputDlg(pitcher(), "SYMBOL_A", true, 16, 3);
    DevInputForm form(model);
    testing_support::onNextModal([&](QWidget* window) {
        EXPECT_FALSE(control<QComboBox>(window, IDC_DEVINPUT_DEVNAME)->isVisible());
        EXPECT_EQ(control<QLineEdit>(window, IDC_DEVINPUT_FREETEXT)->text(), "SYMBOL_A");
        // Forty one-byte characters go over the limit, so the model's text has to be the first 31
        // of them.
        retype(window, IDC_DEVINPUT_FREETEXT, QString(40, QChar('S')));
        click(window, platform::IDOK);
    });
    EXPECT_EQ(form.DoModal(), platform::IDOK);
    EXPECT_EQ(model.GetDevice(), std::string(31, 'S'));
}

TEST_F(DevInputFormTest, BothDialogsAreCapturedInEnglishAndJapanese) {
    for (const char* language : {"en", "ja"}) {
        // Set before the forms are built, because their texts are looked up during construction.
        setenv("CORVANE_LANGUAGE", language, 1);
        {
            CDevInputDlg model;
            model.InitDevInputDlg(pitcher(), "05/LS0010", false, 0xA021, 3);
            DevInputForm form(model);
            // Without DoModal nothing else would load the model's values and visibility into the
            // widgets before the picture is taken.
            form.initDialog();
            EXPECT_EQ(form.windowTitle().toStdString(), tolapiDialogTexts().text(IDD_DEVINPUT));
            const auto file =
                testing_support::saveScreenshot(form, std::string("dev-input-9800-") + language);
            ASSERT_FALSE(file.empty());
            // Loading the file again proves that it holds a readable image, beyond the fact that a
            // path was returned.
            EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull());
        }
        {
            CDevIWithKind model;
            model.InitDevInputDlg(pitcher(), "D100", false, 16, 3);
            DevInputForm form(model);
            form.initDialog();
            // Compares a size button's caption with the text table, so a form built in the wrong
            // language would fail here.
            EXPECT_EQ(control<QRadioButton>(&form, 9846)->text().toStdString(),
                      tolapiDialogTexts().text(9846));
            const auto file =
                testing_support::saveScreenshot(form, std::string("dev-input-9801-") + language);
            ASSERT_FALSE(file.empty());
            EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull());
        }
    }
}

}  // namespace
