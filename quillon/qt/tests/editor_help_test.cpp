// The editor's help on screen: the shipped help page opened at a dialog's topic, over the modal
// dialog in front when there is one; screenshots of the viewer in English and Japanese.
#include "quillon/help.h"
#include "quillon/quillon_app.h"

#include "language_guard.h"

#include "quillon_qt/editor_help.h"
#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QDialog>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

class EditorHelpTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        testing_support::offscreenApplication();
        m_parentWindow = std::make_unique<QWidget>();
        quillon::SetHelpFile(quillon::HelpFilePath(std::string(QUILLON_HELP_DIR) + "/"));
        quillon_qt::installHelpViewer(m_parentWindow.get());
    }
    void TearDown() override {
        quillon::SetHelpPresenter(nullptr);
        quillon::SetHelpFile("");
        m_parentWindow.reset();
    }
    static QDialog* viewerOf(QWidget& owner) { return owner.findChild<QDialog*>("HelpViewer"); }

    quillon_test::LanguageGuard m_language{GetParam()};
    std::unique_ptr<QWidget> m_parentWindow;
};

TEST_P(EditorHelpTest, DialogTopicOfTheLanguagesPage) {
    // The help file follows the language at the start.
    const bool japanese = std::string(GetParam()) == "ja";
    EXPECT_TRUE(quillon::HelpFile().ends_with(japanese ? "/QuillonJ.hlp" : "/QuillonE.hlp"));

    ASSERT_TRUE(quillon::WinHelp(quillon::kHelpContents));
    QDialog* contents = viewerOf(*m_parentWindow);
    ASSERT_NE(contents, nullptr);
    auto* browser = contents->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(contents->windowTitle(), japanese ? QString::fromUtf8("Quillon ヘルプ") : QString("Quillon Help"));
    QApplication::processEvents();
    const int top = browser->verticalScrollBar()->value();
    contents->close();
    QApplication::processEvents();

    // The Symbol dialog's topic lies at the end of the page: the viewer opens scrolled to it.
    ASSERT_TRUE(quillon::ShowDialogHelp(2035));
    QDialog* topic = viewerOf(*m_parentWindow);
    ASSERT_NE(topic, nullptr);
    QApplication::processEvents();
    EXPECT_GT(topic->findChild<QTextBrowser*>()->verticalScrollBar()->value(), top + 100);
    EXPECT_FALSE(testing_support::saveScreenshot(*topic, std::string("quillon_help_") + GetParam()).empty());
    topic->close();
}

TEST_P(EditorHelpTest, ViewerOpensOverTheModalDialogInFront) {
    QDialog dialog(m_parentWindow.get());
    QDialog* viewer = nullptr;
    QTimer::singleShot(0, &dialog, [&] {
        quillon::ShowDialogHelp(2007);
        viewer = viewerOf(dialog);
        dialog.reject();
    });
    dialog.exec();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->parentWidget(), &dialog);
    EXPECT_EQ(viewerOf(*m_parentWindow), viewer);  // found below the parent too, through the dialog
}

INSTANTIATE_TEST_SUITE_P(Languages, EditorHelpTest, ::testing::Values("en", "ja"));

}  // namespace
