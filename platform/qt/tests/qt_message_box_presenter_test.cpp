// The QMessageBox presenter: every Win32 button set with its ids, icons, default buttons, the
// top-most flag, closing without a button, and a box asked for from another thread.
#include "platform_qt_widgets/qt_message_box_presenter.h"

#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>

#include <string>
#include <thread>

using namespace platform;

namespace {

// Drives the presenter through the public MessageBox call and checks both the box that appears and
// the id that comes back. MessageBox returns only once its box has ended, so each test first hands
// onNextModal a callback that inspects the box and then clicks or closes it. The fixture makes the
// application, installs the Qt presenter and puts the previous one back afterwards, so the
// replacement does not reach other tests.
class QtMessageBoxPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::offscreenApplication();
        m_previous = qt::installQtMessageBoxPresenter();
    }
    void TearDown() override { setMessageBoxPresenter(m_previous); }

    MessageBoxPresenter m_previous;
};

// Finds the buttons added by text, which QMessageBox::button() cannot look up; nullptr means no
// button has that exact text.
QAbstractButton* buttonWithText(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

TEST_F(QtMessageBoxPresenterTest, ButtonsIconsAndDefaultsFollowTheFlags) {
    // The pressed and default buttons are separate columns: the MB_OKCANCEL row presses Cancel
    // while Ok stays the default. MB_DEFBUTTON3 picks the third of Abort, Retry, Ignore, but
    // MB_DEFBUTTON4 on the two-button Retry, Cancel set is expected to fall back to the first,
    // Retry.
    const struct {
        UINT flags;
        int buttonCount;
        QMessageBox::StandardButton press;  // NoButton: press the custom button `pressText`
        const char* pressText;
        int result;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton defaultButton;
    } cases[] = {
        {MB_OK, 1, QMessageBox::Ok, "", IDOK, QMessageBox::NoIcon, QMessageBox::Ok},
        {MB_OKCANCEL | MB_ICONQUESTION, 2, QMessageBox::Cancel, "", IDCANCEL, QMessageBox::Question,
         QMessageBox::Ok},
        {MB_ABORTRETRYIGNORE | MB_ICONHAND | MB_DEFBUTTON3, 3, QMessageBox::Ignore, "", IDIGNORE,
         QMessageBox::Critical, QMessageBox::Ignore},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2, 3, QMessageBox::No, "", IDNO,
         QMessageBox::Warning, QMessageBox::No},
        {MB_YESNO | MB_ICONASTERISK, 2, QMessageBox::Yes, "", IDYES, QMessageBox::Information,
         QMessageBox::Yes},
        {MB_RETRYCANCEL | MB_DEFBUTTON4, 2, QMessageBox::Retry, "", IDRETRY, QMessageBox::NoIcon,
         QMessageBox::Retry},
        {MB_CANCELTRYCONTINUE, 3, QMessageBox::NoButton, "Continue", IDCONTINUE,
         QMessageBox::NoIcon, QMessageBox::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // Shows that the callback really met a QMessageBox; a matching result alone would not
        // prove that a box was shown.
        bool seen = false;
        testing_support::onNextModal([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), "Caption");
            EXPECT_EQ(box->text(), "Text ✓");
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->buttons().size(), c.buttonCount);
            EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
            QAbstractButton* press = c.press != QMessageBox::NoButton
                                         ? box->button(c.press)
                                         : buttonWithText(box, c.pressText);
            ASSERT_NE(press, nullptr);
            // Clicking ends the box, so it comes after all the checks on it.
            press->click();
        });
        EXPECT_EQ(MessageBox(0, "Text ✓", "Caption", c.flags), c.result);
        EXPECT_TRUE(seen);
    }
}

// The rows cover a set with a single button, one with Cancel, and one with neither, where No is
// expected.
TEST_F(QtMessageBoxPresenterTest, ClosingWithoutAButtonCountsAsCancelOrTheOnlyButton) {
    const struct {
        UINT flags;
        int result;
    } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDNO}};
    for (const auto& c : cases) {
        testing_support::onNextModal([](QWidget* window) { window->close(); });
        EXPECT_EQ(MessageBox(0, "Text", "Caption", c.flags), c.result) << c.flags;
    }
}

TEST_F(QtMessageBoxPresenterTest, TopMostBoxesStayOnTop) {
    testing_support::onNextModal([](QWidget* window) {
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The click is needed for MessageBox below to return.
        qobject_cast<QMessageBox*>(window)->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MessageBox(0, "Text", "Caption", MB_OK | MB_TOPMOST), IDOK);
}

TEST_F(QtMessageBoxPresenterTest, ABoxAskedForByAnotherThreadIsShownOnTheApplicationThread) {
    int result = 0;
    QEventLoop loop;
    bool onApplicationThread = false;
    testing_support::onNextModal([&](QWidget* window) {
        onApplicationThread = window->thread() == QApplication::instance()->thread();
        // No is pressed because the default of MB_YESNO is Yes, the value the presenter starts
        // from on another thread; IDNO can therefore only come from the box.
        qobject_cast<QMessageBox*>(window)->button(QMessageBox::No)->click();
    });
    std::thread asker([&] {
        result = MessageBox(0, "From a worker", "Caption", MB_YESNO);
        // Quitting is queued to the loop's thread. It cannot come too early, since the worker's
        // MessageBox returns only after the loop below has run and shown the box.
        QMetaObject::invokeMethod(
            &loop, [&] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    // Joining before the checks makes the worker's write to result visible here and ends its use
    // of these locals.
    asker.join();
    EXPECT_EQ(result, IDNO);
    EXPECT_TRUE(onApplicationThread);
}

}  // namespace
