// DevNameInputDlg on the offscreen platform: TolApi's address dialog for a node of the server's
// tables, accepted with a typed address, accepted with a chosen kind, cancelled, refused for an
// unknown node; screenshots of the kind dialog in English and Japanese.
#include "plant_fixture.h"

#include "toleasy/toleasy.h"

#include "tolapi/dev_input_model.h"

#include "platform/message_box.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>

namespace toleasy_test {
namespace {

// Drives a modal dialog from inside its own event loop. Each test that expects the dialog queues a
// callback with onNextModal before it calls DevNameInputDlg, since that call comes back only once
// the callback has clicked a closing button. The callback finds controls by object name, which is
// the control's number in decimal, and the test then checks the return code and the caller's
// buffers. A control that is not found is reported with its number and comes back as null.
template <typename W>
W* control(QWidget* form, int id) {
    W* found = form->findChild<W*>(QString::number(id));
    EXPECT_NE(found, nullptr) << "control " << id;
    return found;
}

// Clicks 6 pixels in from the left edge at half height, where a radio button or check box draws
// its indicator; the centre of a wide one can lie outside the area that reacts. When the control
// is missing, the failure is already recorded and the click is skipped.
void click(QWidget* form, int id) {
    if (auto* button = control<QAbstractButton>(form, id))
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

class DeviceDialogTest : public PlantTest {
protected:
    void SetUp() override {
        PlantTest::SetUp();
        testing_support::offscreenApplication();
    }
    // The variable belongs to the whole process, so a language left set here would carry over into
    // later tests.
    void TearDown() override { ::unsetenv("CORVANE_LANGUAGE"); }
};

TEST_F(DeviceDialogTest, TypedAddressIsTheChosenDevice) {
    testing_support::onNextModal([](QWidget* window) {
        auto* names = control<QComboBox>(window, tolapi::IDC_DEVINPUT_DEVNAME);
        EXPECT_EQ(names->currentText(), "D") << "starts at the caller's device";
        names->setCurrentIndex(names->findText("DL"));
        auto* address = control<QLineEdit>(window, tolapi::IDC_DEVINPUT_ADDRESS);
        // keyClicks types into the text already there, so the address the dialog started with has
        // to go first.
        address->clear();
        QTest::keyClicks(address, "20");
        click(window, platform::IDOK);
    });
    char name[32] = "unchanged";
    uint16_t kind = 0;
    ASSERT_EQ(DevNameInputDlg("PRESS1", "D100", name, sizeof name, 6, &kind, 0, 0), 0);
    EXPECT_STREQ(name, "DL20");
    EXPECT_EQ(kind, 0) << "the kind is given back only when it was offered";
}

TEST_F(DeviceDialogTest, OfferedKindIsGivenBack) {
    for (const char* language : {"en", "ja"}) {
        ::setenv("CORVANE_LANGUAGE", language, 1);
        // Capturing by reference works because the callback runs during the DevNameInputDlg call
        // below, within the same pass of the loop.
        testing_support::onNextModal([&](QWidget* window) {
            click(window, 9845);  // 32 Bit
            click(window, 9852);  // Hex
            EXPECT_FALSE(testing_support::saveScreenshot(
                             *window, std::string("toleasy-device-dialog-") + language)
                             .empty());
            click(window, platform::IDOK);
        });
        char name[32] = {};
        uint16_t kind = 0;
        ASSERT_EQ(DevNameInputDlg("PRESS1", "D100", name, sizeof name, 3, &kind, 1, 0), 0);
        EXPECT_STREQ(name, "D100");
        EXPECT_EQ(kind, 8) << "32-bit hexadecimal";
    }
}

TEST_F(DeviceDialogTest, CancelLeavesTheNameAndUnknownNodesAreRefused) {
    testing_support::onNextModal([](QWidget* window) { click(window, platform::IDCANCEL); });
    char name[32] = "unchanged";
    EXPECT_EQ(DevNameInputDlg("RELAY2", "0010", name, sizeof name, 3, nullptr, 0, 0), 1);
    EXPECT_STREQ(name, "unchanged");
    // No callback is queued for this call: the unknown node must be refused before a dialog opens.
    EXPECT_EQ(DevNameInputDlg("NOPE", "D0", name, sizeof name, 3, nullptr, 0, 0),
              kTolEasyNodeNotRegistered);
}

}  // namespace
}  // namespace toleasy_test
