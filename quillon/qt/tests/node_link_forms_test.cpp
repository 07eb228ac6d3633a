// The Remote Connection, KX View, Ethernet Card and Read Performance forms offscreen: typing,
// radios and buttons reach their models; screenshots in English and Japanese.
#include "quillon/node_list_item.h"
#include "quillon/node_settings_dialogs.h"
#include "quillon/node_link_strings.h"
#include "quillon/quillon_app.h"
#include "quillon/read_performance_dialog.h"
#include "quillon/screen_capture_dialog.h"
#include "quillon/strings.h"

#include "device_dialog_fixture.h"
#include "language_guard.h"
#include "tolnet_double.h"

#include "quillon_qt/node_link_forms.h"
#include "quillon_qt/screen_capture_form.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace quillon;
using namespace quillon_qt;

// Lays each form over a model built directly in the test, with doubles for the network and the
// node where one is needed and no server at all. Input goes in through the widgets, and the
// outcome is read from the model, the double or the recorded message boxes. Each test sets its
// language before it builds the form.
class NodeLinkFormsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { testing_support::offscreenApplication(); }
    std::string suffix() const { return std::string("_") + GetParam(); }

    template <typename T>
    T* child(QWidget& form, int id) {
        T* widget = form.findChild<T*>(QString::number(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    // Aims 6 pixels from the left edge at half height, because a radio button or check box reacts
    // only on its mark and label, and the centre of a wide one may lie beyond them. Push buttons
    // take the click there as well.
    void click(QWidget& form, int id) {
        QAbstractButton* button = child<QAbstractButton>(form, id);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        QApplication::processEvents();
    }

    platform::MessageBoxRecorder recorder;
};

TEST_P(NodeLinkFormsTest, RemoteConnectionKeepsTheTypedCode) {
    quillon_test::LanguageGuard language(GetParam());
    // The code is kept outside the dialog and would pass from the English run to the Japanese one,
    // so it is cleared at both ends of the test.
    ClearRemoteCode();
    CRemoteConnectionDlg model(2, 1);
    model.m_strNode = "PRESS1 (10.1.0.1) Unit Controller UC-16";
    RemoteConnectionForm form(model);
    form.show();
    auto* code = child<QLineEdit>(form, IDC_REMOTE_CODE);
    EXPECT_EQ(code->echoMode(), QLineEdit::Password);
    // Twelve characters are typed and the last four, 6789, are dropped. The password echo only
    // hides the text on screen; text() still gives the real one.
    QTest::keyClicks(code, "KEY123456789");
    EXPECT_EQ(code->text(), "KEY12345");  // at most 8 characters
    EXPECT_EQ(child<QLabel>(form, IDC_REMOTE_NODE)->text().toStdString(), model.m_strNode);
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_remote_connection" + suffix()).empty());
    click(form, platform::IDOK);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(RemoteCode(), "KEY12345");
    // A new model and form must start with the code stored by the first OK, without the form being
    // shown.
    CRemoteConnectionDlg second(2, 2);
    RemoteConnectionForm secondForm(second);
    EXPECT_EQ(secondForm.findChild<QLineEdit*>("3081")->text(), "KEY12345");
    ClearRemoteCode();
}

TEST_P(NodeLinkFormsTest, KXViewShowsTheDefaultNodeAndNeedsTheRight) {
    quillon_test::LanguageGuard language(GetParam());
    CQuillonApp app;
    CNodeListItem nodes(app);
    // The two settings get opposite values, so that a form that mixed them up would check the
    // wrong radios. Both are then turned round below.
    nodes.DefaultNode().row.ErrorBeep = 1;
    nodes.DefaultNode().row.ErrorDisp = 0;
    CKXViewDlg model(nodes);
    KXViewForm form(model);
    form.show();
    EXPECT_TRUE(child<QRadioButton>(form, IDC_SOUND_ENABLE)->isChecked());
    EXPECT_TRUE(child<QRadioButton>(form, IDC_WARNING_DISABLE)->isChecked());
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_kx_view" + suffix()).empty());
    click(form, IDC_SOUND_DISABLE);
    click(form, IDC_WARNING_ENABLE);
    click(form, platform::IDOK);
    // Without a server connection there is no administrator right: the dialog stays.
    EXPECT_FALSE(model.errorSound);
    // The model takes both choices before the right is checked, but the default node keeps its old
    // value when the check fails.
    EXPECT_TRUE(model.warning);
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(nodes.DefaultNode().row.ErrorBeep, 1);
}

TEST_P(NodeLinkFormsTest, EthernetCardChoosesAnAddress) {
    quillon_test::LanguageGuard language(GetParam());
    quillon_test::TolNetDouble tolnet;
    tolnet.insideAddress = 0x0A000005;
    CEthernetCardDlg model({0xC0A80A01, 0x0A000005});
    EthernetCardForm form(model);
    form.show();
    auto* list = child<QListWidget>(form, IDC_ETHERNET_LIST);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->item(0)->text(), " 192 . 168 .  10 .   1");
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_ethernet_card" + suffix()).empty());
    list->setCurrentRow(0);
    click(form, platform::IDOK);
    EXPECT_EQ(tolnet.insideAddress, 0xC0A80A01u);
    // The first form was closed by its OK, so a second one is laid over the same model. Its button
    // with id 3 sets the address back to 0.
    EthernetCardForm again(model);
    QTest::mouseClick(again.findChild<QPushButton*>("3"), Qt::LeftButton);
    EXPECT_EQ(tolnet.insideAddress, 0u);
}

TEST_P(NodeLinkFormsTest, ReadPerformanceMeasuresWhatIsTyped) {
    quillon_test::LanguageGuard language(GetParam());
    quillon_test::DialogNode node;
    CReadPerformanceDlg model(node, node, "PANEL1");
    ReadPerformanceForm form(model);
    ASSERT_TRUE(model.OnInitDialog());
    // The form was built before OnInitDialog filled the model, so the controls must be loaded
    // again to show the node, device and count.
    form.loadControls();
    form.show();
    EXPECT_EQ(child<QComboBox>(form, IDC_MEASURE_NODE)->currentText(), "PANEL1");
    EXPECT_EQ(child<QLineEdit>(form, IDC_MEASURE_DEVICE)->text(), "LS0000");
    EXPECT_EQ(child<QLineEdit>(form, IDC_MEASURE_COUNT)->text(), "255");
    auto* device = child<QLineEdit>(form, IDC_MEASURE_DEVICE);
    device->clear();
    QTest::keyClicks(device, "D10");
    auto* count = child<QLineEdit>(form, IDC_MEASURE_COUNT);
    count->clear();
    // One more than a single read takes here: the first read covers 1020 from D10, and the second
    // starts at D1030, as 10 + 1020 = 1030.
    QTest::keyClicks(count, "1021");
    click(form, IDC_MEASURE_CACHE);
    click(form, IDC_MEASURE_16BIT);
    click(form, platform::IDOK);
    ASSERT_EQ(node.measureReads.size(), 2u);
    EXPECT_EQ(node.measureReads[0].selector, 16);
    EXPECT_EQ(node.measureReads[0].count, 1020);
    EXPECT_EQ(node.measureReads[1].device, "D1030");
    EXPECT_FALSE(child<QLineEdit>(form, IDC_MEASURE_TIME)->text().isEmpty());
    // OK starts a measurement and leaves the dialog open for another one, so the button must be
    // usable again and only Cancel ends the form.
    EXPECT_TRUE(child<QPushButton>(form, platform::IDOK)->isEnabled());
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_EQ(recorder.shown()[0].text, quillonStrings().text(kMeasureDone));
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_read_performance" + suffix()).empty());
    click(form, platform::IDCANCEL);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_P(NodeLinkFormsTest, ScreenCaptureSavesWhatIsTyped) {
    quillon_test::LanguageGuard language(GetParam());
    testing_support::ScopedSystemHome home;
    quillon_test::TolNetDouble tolnet;
    // These settings belong to the process and outlive the dialog. They are reset here for a known
    // start and again at the end for the tests that follow.
    CaptureSettingsOfProcess() = {};
    CScreenCaptureDlg model(home.path().string() + "/", "KX1");
    // Both callbacks must be in place before OnInitDialog. They answer for the server and return 0
    // for success.
    model.nodeNames = [](std::vector<std::string>& names) {
        names = {"KX1", "KX2"};
        return 0;
    };
    model.nodeAddress = [](const std::string&, std::string& ip, int32_t& type) {
        ip = "10.1.0.1";
        type = 16;
        return 0;
    };
    ScreenCaptureForm form(model);
    ASSERT_TRUE(model.OnInitDialog());
    form.loadControls();
    form.show();
    EXPECT_EQ(child<QComboBox>(form, IDC_CAPTURE_NODE)->currentText(), "KX1");
    EXPECT_EQ(child<QLineEdit>(form, IDC_CAPTURE_PATTERN)->text().toStdString(), kCaptureDefaultPattern);
    auto* folder = child<QLineEdit>(form, IDC_CAPTURE_FOLDER);
    folder->clear();
    QTest::keyClicks(folder, QString::fromStdString(home.path().string()));
    auto* pattern = child<QLineEdit>(form, IDC_CAPTURE_PATTERN);
    pattern->clear();
    QTest::keyClicks(pattern, "%NODE_shot");
    EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_screen_capture" + suffix()).empty());
    click(form, platform::IDOK);
    ASSERT_EQ(recorder.shown().size(), 1u);
    // The folder was typed without a closing slash and the pattern without an extension:
    // %NODE_shot becomes KX1_shot.jpg inside that folder.
    EXPECT_NE(recorder.shown()[0].text.find((home.path() / "KX1_shot.jpg").string()), std::string::npos);
    EXPECT_EQ(CaptureSettingsOfProcess().pattern, "%NODE_shot");
    click(form, platform::IDCANCEL);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    CaptureSettingsOfProcess() = {};
}

INSTANTIATE_TEST_SUITE_P(Languages, NodeLinkFormsTest, ::testing::Values("en", "ja"));

}  // namespace
