// The Transfer form offscreen over a TolNet double: the transfer starts after the first paint,
// the password is typed into the 2096 form, Cancel there resets the node; screenshots of both
// forms in English and Japanese.
#include "quillon/help.h"
#include "quillon/node_file_image.h"
#include "quillon/transfer_dialog.h"

#include "language_guard.h"
#include "tolnet_double.h"

#include "quillon_qt/transfer_form.h"
#include "testing_qt/offscreen_widgets.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace quillon;

// Runs a whole transfer through the form with a recording double in place of the network library.
// The fixture gives the dialog a node and two file images and marks the node as protected, which
// brings up the password question. DoModal does not return until the transfer is over, so each
// test installs its handler for the question beforehand. The outcome is then read from the return
// value, the double's calls and written data, and the recorded message boxes.
class TransferFormTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        testing_support::offscreenApplication();
        dialog.nodeName = "PROT3";
        dialog.nodeIp = 0x0A010003;
        // The dialog is given raw pointers into the vectors, so neither may be resized while it is
        // in use.
        dialog.m_pHeadImage = head.data();
        dialog.m_nHeadSize = static_cast<uint32_t>(head.size());
        dialog.m_pPackImage = pack.data();
        dialog.m_nPackSize = static_cast<uint32_t>(pack.size());
        tolnet.isProtected = 1;
    }
    std::string suffix() const { return std::string("_") + GetParam(); }
    // Counts the recorded calls with this name, giving 0 if there were none.
    size_t callsOf(const char* name) const { return std::count(tolnet.calls.begin(), tolnet.calls.end(), name); }

    platform::MessageBoxRecorder recorder;
    quillon_test::TolNetDouble tolnet;
    // Parentheses inside the initializer matter: (156, 1) is 156 bytes of value 1, while braces
    // would make a vector of two elements.
    std::vector<uint8_t> head = std::vector<uint8_t>(156, 1);
    std::vector<uint8_t> pack = std::vector<uint8_t>(64, 2);
    // Declared after the images it points into, so it is destroyed before them.
    CTransferDlg dialog{2, 1};
};

TEST_P(TransferFormTest, PasswordTypedIntoTheQuestionCompletesTheTransfer) {
    quillon_test::LanguageGuard language(GetParam());
    quillon_qt::TransferForm form(dialog);
    bool asked = false;
    testing_support::onNextModal([&](QWidget* modal) {
        auto* password = modal->findChild<QLineEdit*>("3089");
        // A failed ASSERT here leaves only the lambda, so asked is set after it and checked once
        // DoModal has returned.
        ASSERT_NE(password, nullptr);
        asked = true;
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        QTest::keyClicks(password, "press");
        // Brings the transfer form up to date before its screenshot, since it is waiting behind
        // the question.
        form.refresh();
        EXPECT_FALSE(testing_support::saveScreenshot(form, "quillon_transfer" + suffix()).empty());
        EXPECT_FALSE(testing_support::saveScreenshot(*modal, "quillon_project_password" + suffix()).empty());
        // The transfer's Help opens its topic and leaves the transfer running.
        auto* help = form.findChild<QPushButton*>(QString::number(quillon::IDHELP));
        ASSERT_NE(help, nullptr);
        // click() triggers the button directly, without a mouse event, while the password form is
        // the modal one.
        help->click();
        QTest::mouseClick(modal->findChild<QPushButton*>("1"), Qt::LeftButton);
    }, &form);
    std::vector<uint32_t> topics;
    quillon::SetHelpFile("QuillonE.hlp");
    quillon::SetHelpPresenter([&topics](const std::string&, uint32_t context) { topics.push_back(context); });
    EXPECT_EQ(form.DoModal(), platform::IDOK);
    // Cleared before topics goes out of scope, because the presenter refers to it.
    quillon::SetHelpPresenter(nullptr);
    quillon::SetHelpFile("");
    EXPECT_EQ(topics, (std::vector<uint32_t>{quillon::DialogHelpContext(IDD_TRANSFER)}));
    EXPECT_TRUE(asked);
    // Step positions count from 0, so the last one is the step count minus 1.
    EXPECT_EQ(dialog.stepsPos, kTransferStepCount - 1);
    ASSERT_EQ(tolnet.written.size(), 2u);
    // The second write is the 64-byte pack image in the form MakeNodeFileImage gives it, not the
    // raw bytes.
    EXPECT_EQ(tolnet.written[1], MakeNodeFileImage(pack.data(), 64, kNodeFilePack));
    EXPECT_EQ(form.findChild<QProgressBar*>("3042")->value(), kTransferStepCount - 1);
    EXPECT_FALSE(form.findChild<QLabel*>("3045")->text().isEmpty());
    EXPECT_TRUE(recorder.shown().empty());
}

TEST_P(TransferFormTest, CancelInThePasswordQuestionResetsTheNode) {
    quillon_test::LanguageGuard language(GetParam());
    quillon_qt::TransferForm form(dialog);
    testing_support::onNextModal([&](QWidget* modal) {
        QTest::mouseClick(modal->findChild<QPushButton*>("2"), Qt::LeftButton);
    }, &form);
    // Cancel in the question ends the whole transfer, and the caller sees the same IDCANCEL.
    EXPECT_EQ(form.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(callsOf("MtoMDLE_Reset"), 1u);
    // The password is asked for before the first write, so a cancelled transfer has written
    // nothing.
    EXPECT_TRUE(tolnet.written.empty());
    EXPECT_TRUE(recorder.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, TransferFormTest, ::testing::Values("en", "ja"));

}  // namespace
