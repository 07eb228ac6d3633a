// The Qt forms of the engine's windows offscreen: the status window's list and buttons after
// notifications, its close and start checks with their boxes, the pop-up menu, the detail window's
// pages, the warning box's size, and screenshots of the three windows in English and Japanese.
#include "fake_status_source.h"

#include "dbengine_qt/status_forms.h"

#include "dbengine_qt/status_texts.h"

#include "platform/message_box.h"
#include "platform/message_box_recorder.h"
#include "platform/system_home.h"

#include "chartkit/browser_dialog.h"
#include "dbengine/system_error_codes.h"
#include "platform_qt_widgets/qt_message_box_presenter.h"
#include "tolapi/error_texts.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>


namespace dbengine_qt {
namespace {

using namespace dbengine;

void* const kLine = reinterpret_cast<void*>(0x10);
void* const kPress = reinterpret_cast<void*>(0x20);
void* const kOven = reinterpret_cast<void*>(0x30);

class StatusFormsTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        // The numbers are accesses, state, scan time and overruns. The three differ where the
        // buttons do: line1 is stopped with one access, press polls with two and so cannot be
        // closed, and the oven database is sampling.
        m_source.add(kLine, "/plant/db/line1", 1, kStateStopped, 0, 0);
        m_source.add(kPress, "/plant/db/press", 2, kStatePolling, 120, 12);
        m_source.add(kOven, "/plant/archive/oven-temperatures", 1, kStateSampling, 45, 4);
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // A missing button is reported with its id, which tells more than the failing line that would
    // use it.
    QPushButton* button(QWidget& form, int id) {
        auto* b = form.findChild<QPushButton*>(QString::number(id));
        EXPECT_NE(b, nullptr) << id;
        return b;
    }
    // Models and forms hold on to this source. They are locals of the tests, so they are gone
    // before it is.
    FakeStatusSource m_source;
    platform::MessageBoxRecorder m_boxes;
};

TEST_F(StatusFormsTest, TheListFollowsNotificationsAndTheButtonsTheSelection) {
    CDlgDBControllerModel model(m_source);
    CDlgDBControllerForm form(model, m_source);
    form.show();
    auto* list = form.findChild<QTreeWidget*>("4001");
    ASSERT_NE(list, nullptr);
    // With an empty list there is no selection to act on, so the five commands are off.
    for (QPushButton* b : {button(form, kIdcClose), button(form, kIdcStart), button(form, kIdcStop),
                           button(form, kIdcDetail), button(form, kIdcProperty)})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // The notice carries just the access. Name, counts and state are fetched from the source,
    // where "/plant/db/line1" becomes the name "line1".
    form.OnDBNotify(kNotifyOpened, kLine);
    form.OnDBNotify(kNotifyOpened, kPress);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The database notified last stands in row 0, and line1 has moved down to row 1. The row
    // numbers below rest on this.
    EXPECT_EQ(list->topLevelItem(0)->text(0), "press");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "2");
    EXPECT_EQ(list->topLevelItem(1)->text(4), "Stop");

    // Selecting the stopped line1: start and close on, stop off.
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_TRUE(button(form, kIdcStart)->isEnabled());
    EXPECT_FALSE(button(form, kIdcStop)->isEnabled());
    EXPECT_TRUE(button(form, kIdcClose)->isEnabled());
    QTest::mouseClick(button(form, kIdcStart), Qt::LeftButton);
    EXPECT_EQ(m_source.calls, std::vector<std::string>{"start"});
    m_source.databases[kLine].pollingState = kStatePolling;
    form.OnDBNotify(kNotifyPollingStarted, kLine);
    EXPECT_EQ(list->topLevelItem(1)->text(4), "Polling...");
    EXPECT_FALSE(button(form, kIdcStart)->isEnabled());
    EXPECT_TRUE(button(form, kIdcStop)->isEnabled());

    // Closing the polling line1 asks first; Cancel keeps it, OK closes it.
    m_boxes.answerWith({platform::IDCANCEL});
    // The answer is queued before the click, because the box is raised and answered inside it.
    QTest::mouseClick(button(form, kIdcClose), Qt::LeftButton);
    ASSERT_EQ(m_boxes.shown().size(), 1u);
    EXPECT_EQ(m_boxes.shown()[0].text, "Database(line1) is polling. OK to delete database ?");
    // Still the one "start" from before: a cancelled question sends no command.
    EXPECT_EQ(m_source.calls.size(), 1u);
    m_boxes.answerWith({platform::IDOK});
    QTest::mouseClick(button(form, kIdcClose), Qt::LeftButton);
    EXPECT_EQ(m_source.calls.back(), "close");

    // The press database is held by a view as well: its close is refused, the button off.
    list->setCurrentItem(list->topLevelItem(0));
    // Two accesses rule out a close even before the state is asked for.
    EXPECT_FALSE(button(form, kIdcClose)->isEnabled());
    auto menu = form.popupMenu(0);
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 7);  // start, stop, -, close, -, detail, property
    // The menu follows the same rules as the buttons: press polls, so start is off and stop is on,
    // and its second access keeps close off. The separators count, which puts close at index 3.
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(items[1]->isEnabled());
    EXPECT_FALSE(items[3]->isEnabled());
    // There is no row 7, and a row that does not exist gives no menu.
    EXPECT_EQ(form.popupMenu(7), nullptr);

    // Start while a view holds the view-control lock: box 25045, nothing started.
    m_source.databases[kPress].pollingState = kStateStopped;
    form.OnDBNotify(kNotifyPollingStopped, kPress);
    EXPECT_TRUE(button(form, kIdcStart)->isEnabled());
    m_source.locked = true;
    // The lock is asked for before the command is sent, so the list of calls must not grow. A
    // refusal by the engine is different: there the command is sent and recorded.
    const size_t calls = m_source.calls.size();
    list->setCurrentItem(list->topLevelItem(0));
    QTest::mouseClick(button(form, kIdcStart), Qt::LeftButton);
    EXPECT_EQ(m_boxes.shown().back().text, statusText(kTextViewLocked));
    EXPECT_EQ(m_source.calls.size(), calls);

    // 512 removes the row.
    form.OnDBNotify(kNotifyClosing, kPress);
    // What remains is line1, whose closing notice was never sent.
    EXPECT_EQ(list->topLevelItemCount(), 1);
}

TEST_F(StatusFormsTest, ACommandTheEngineRefusesShowsItsCodeAndLeavesTheRow) {
    CDlgDBControllerModel model(m_source);
    CDlgDBControllerForm form(model, m_source);
    form.show();
    auto* list = form.findChild<QTreeWidget*>("4001");
    ASSERT_NE(list, nullptr);
    form.OnDBNotify(kNotifyOpened, kLine);
    list->setCurrentItem(list->topLevelItem(0));
    // Gives an empty request when no box was shown, so a missing box ends in a failed check and
    // not in a crash on an empty list.
    const auto lastBox = [&] {
        EXPECT_FALSE(m_boxes.shown().empty());
        return m_boxes.shown().empty() ? platform::MessageBoxRequest{} : m_boxes.shown().back();
    };
    // A close refused while the database's settings dialog is open: the code's text in a
    // top-most warning box, the row stays. The Delete key in the list closes the same way.
    m_source.refusals = {{"close", kErrorSurfaceLocked}};
    QTest::mouseClick(button(form, kIdcClose), Qt::LeftButton);
    ASSERT_EQ(m_boxes.shown().size(), 1u);
    platform::MessageBoxRequest box = lastBox();
    EXPECT_EQ(box.text, tolapi::LoadErrorMessage(kErrorSurfaceLocked));
    // Part of the text is also checked literally. Comparing two lookups of the same code would
    // pass even if both gave the same wrong text.
    EXPECT_NE(box.text.find("Unable to edit database"), std::string::npos) << box.text;
    EXPECT_EQ(box.caption, statusText(kTextControllerTitle));
    // The icon is a number within the mask, not a single bit: in the Windows values the
    // exclamation mark is 0x30, which contains the bits of 0x10 and 0x20. It is therefore cut out
    // and compared as a whole.
    EXPECT_EQ(box.flags & platform::MB_ICONMASK, platform::MB_ICONEXCLAMATION);
    EXPECT_NE(box.flags & platform::MB_TOPMOST, 0u);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(m_boxes.shown().size(), 2u);
    EXPECT_EQ(lastBox().text, tolapi::LoadErrorMessage(kErrorSurfaceLocked));
    // One call for the button and one for the key: a refused close is not tried again by itself.
    EXPECT_EQ(m_source.calls, (std::vector<std::string>{"close", "close"}));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "line1");
    // The button stays on, so the user can try again once the dialog is closed.
    EXPECT_TRUE(button(form, kIdcClose)->isEnabled());

    // Start, stop and property refused the same way, each with its own code's box.
    m_source.refusals = {{"start", kErrorNotOpened}};
    // Assigning the map replaces it, so the close refusal from above is gone and just the start is
    // refused here.
    QTest::mouseClick(button(form, kIdcStart), Qt::LeftButton);
    ASSERT_EQ(m_boxes.shown().size(), 3u);
    EXPECT_EQ(lastBox().text, tolapi::LoadErrorMessage(kErrorNotOpened));
    // The stop button needs a polling row, so the state is changed and announced before it can be
    // clicked.
    m_source.databases[kLine].pollingState = kStatePolling;
    form.OnDBNotify(kNotifyPollingStarted, kLine);
    m_source.refusals = {{"stop", kErrorTerminated}};
    QTest::mouseClick(button(form, kIdcStop), Qt::LeftButton);
    ASSERT_EQ(m_boxes.shown().size(), 4u);
    EXPECT_EQ(lastBox().text, tolapi::LoadErrorMessage(kErrorTerminated));
    m_source.refusals = {{"property", kErrorNotOpened}};
    auto menu = form.popupMenu(0);
    ASSERT_NE(menu, nullptr);
    // Index 6 is the last entry, as separators take up places 2 and 4.
    menu->actions()[6]->trigger();  // "Property"
    ASSERT_EQ(m_boxes.shown().size(), 5u);
    EXPECT_EQ(lastBox().text, tolapi::LoadErrorMessage(kErrorNotOpened));
    // Commands the engine takes show nothing.
    m_source.refusals.clear();
    QTest::mouseClick(button(form, kIdcStop), Qt::LeftButton);
    QTest::mouseClick(button(form, kIdcProperty), Qt::LeftButton);
    EXPECT_EQ(m_boxes.shown().size(), 5u);
    EXPECT_EQ(list->topLevelItemCount(), 1);
}

TEST_F(StatusFormsTest, ScreenshotsOfARefusedCloseInEnglishAndJapanese) {
    // The box as the program shows it (a QMessageBox), over the window.
    const platform::MessageBoxPresenter recorder = platform::qt::installQtMessageBoxPresenter();
    for (const char* language : {"en", "ja"}) {
        // Set before the model and the form are made, so both rounds build their texts in their
        // own language.
        setenv("CORVANE_LANGUAGE", language, 1);
        CDlgDBControllerModel model(m_source);
        CDlgDBControllerForm form(model, m_source);
        form.show();
        for (void* access : {kLine, kPress}) form.OnDBNotify(kNotifyOpened, access);
        auto* list = form.findChild<QTreeWidget*>("4001");
        list->setCurrentItem(list->topLevelItem(1));  // line1
        m_source.refusals = {{"close", kErrorSurfaceLocked}};
        QString shown;
        // Has to be in place before the click, which does not return while the box is open. The
        // handler closes the box with accept() after the picture is taken.
        testing_support::onNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            // Copied out because the box does not outlast the click.
            shown = box->text();
            EXPECT_FALSE(testing_support::saveScreenshot(
                             *box, std::string("dbengine_close_refused_") + language)
                             .empty());
            box->accept();
        });
        QTest::mouseClick(button(form, kIdcClose), Qt::LeftButton);
        // The lookup runs in the same language as the box, so one line checks the English and the
        // Japanese text.
        EXPECT_EQ(shown.toStdString(), tolapi::LoadErrorMessage(kErrorSurfaceLocked));
        EXPECT_EQ(list->topLevelItemCount(), 2);
    }
    // Puts the recorder back. Left in place, the Qt presenter would open real boxes in later tests
    // of this process and wait there for an answer.
    platform::setMessageBoxPresenter(recorder);
}

TEST_F(StatusFormsTest, TheWarningBoxIsSizedForItsText) {
    // Lines of 20 and 60 letters with a newline at the end. The longer one decides the width, and
    // the two newlines make three lines, as the last one, though empty, counts for the height.
    const std::string text = std::string(20, 'a') + "\n" + std::string(60, 'b') + "\n";
    CDlgDBWarningForm* box = new CDlgDBWarningForm(text);
    box->show();
    const QFontMetrics metrics(box->font());
    EXPECT_EQ(box->wanted().width, metrics.horizontalAdvance(QString(60, 'b')) + 30);
    EXPECT_EQ(box->wanted().height, metrics.height() * 3 + 20);
    // The wanted size is a lower bound, since the window may come out larger than its text needs.
    EXPECT_GE(box->width(), box->wanted().width);
    EXPECT_GE(box->height(), box->wanted().height);
    // OK hides the box but does not delete it, so the test still owns the object and frees it
    // below.
    QTest::mouseClick(box->findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_FALSE(box->isVisible());
    delete box;
}

// Button 6001 opens the help pane on the window's page (under the install folder) and closes it
// again; the detail window's pane follows its tab.
TEST_F(StatusFormsTest, TheHelpPaneOpensOnTheWindowsPageAndFollowsTheDetailTab) {
    const std::filesystem::path pages = platform::installDir() / "TallyScope" / "UnitScope";
    // The pages have to be there before a form opens its pane. copy_file fails on a file that
    // already exists, so the copying is done once, ahead of the language loop.
    std::filesystem::create_directories(pages);
    for (const auto& page : std::filesystem::directory_iterator(DBENGINE_QT_HELP_DIR))
        std::filesystem::copy_file(page.path(), pages / page.path().filename());
    const std::string install = platform::installDir().string();

    for (const char* language : {"en", "ja"}) {
        setenv("CORVANE_LANGUAGE", language, 1);
        CDlgDBControllerModel model(m_source);
        CDlgDBControllerForm form(model, m_source);
        for (void* access : {kLine, kPress, kOven}) form.OnDBNotify(kNotifyOpened, access);
        form.show();
        auto* paneButton = form.findChild<QToolButton*>("6001");
        auto* browser = form.findChild<chartkit::CWebBrowser2*>("6000");
        ASSERT_NE(paneButton, nullptr);
        ASSERT_NE(browser, nullptr);
        EXPECT_FALSE(browser->isVisible());
        EXPECT_FALSE(form.windowIcon().isNull());
        // Measured with the pane closed. Opening must widen the form, and closing must bring back
        // exactly this width, so repeated use does not make it grow.
        const int closedWidth = form.width();
        QTest::mouseClick(paneButton, Qt::LeftButton);
        EXPECT_TRUE(browser->isVisible());
        EXPECT_EQ(browser->GetLocationURL(), install + "/TallyScope/UnitScope/IDD_DATA_BASE_CTRL_DLG.htm");
        // The same page and the same English words are expected in both rounds: the language
        // setting changes the window's texts, not this page.
        EXPECT_TRUE(browser->toPlainText().contains("Polling Start")) << "the page is shown";
        EXPECT_GT(form.width(), closedWidth);
        EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("dbengine_status_help_") + language)
                         .empty());
        QTest::mouseClick(paneButton, Qt::LeftButton);
        EXPECT_FALSE(browser->isVisible());
        EXPECT_EQ(form.width(), closedWidth);

        CDlgDBDetailForm detail("/plant/db/press.#DB");
        // The list of accesses may be empty; the help pane depends on the tab and not on what the
        // tab shows.
        detail.show(m_source.databases[kPress], {});
        auto* detailBrowser = detail.findChild<chartkit::CWebBrowser2*>("6000");
        ASSERT_NE(detailBrowser, nullptr);
        QTest::mouseClick(detail.findChild<QToolButton*>("6001"), Qt::LeftButton);
        EXPECT_EQ(detailBrowser->GetLocationURL(),
                  install + "/TallyScope/UnitScope/IDD_DLG_DETAILS_GENERAL.htm");
        detail.tabs()->setCurrentIndex(1);
        EXPECT_EQ(detailBrowser->GetLocationURL(),
                  install + "/TallyScope/UnitScope/IDD_DLG_DETAILS_ACCESS_WND.htm");
        // One navigation for opening the pane and one for the change of tab. A higher number would
        // mean that a page was loaded twice.
        EXPECT_EQ(detailBrowser->GetNavigationCount(), 2);
    }
}

TEST_F(StatusFormsTest, ScreenshotsInEnglishAndJapanese) {
    for (const char* language : {"en", "ja"}) {
        setenv("CORVANE_LANGUAGE", language, 1);
        CDlgDBControllerModel model(m_source);
        CDlgDBControllerForm form(model, m_source);
        for (void* access : {kLine, kPress, kOven}) form.OnDBNotify(kNotifyOpened, access);
        auto* list = form.findChild<QTreeWidget*>("4001");
        // With three notices the middle row is selected, so the pictures show a row marked between
        // two others.
        list->setCurrentItem(list->topLevelItem(1));
        EXPECT_EQ(list->topLevelItemCount(), 3);
        EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("dbengine_status_") + language)
                         .empty());

        CDlgDBDetailForm detail("/plant/db/press.#DB");
        SDBInfo info = m_source.databases[kPress];
        info.recordCount = 1440;
        // The times fit the count: 1440 records that are 60 apart span 1439 x 60 = 86340, which is
        // the newest less the oldest. The next one is due another 60 later.
        info.oldestTime = 1765000000;
        info.newestTime = 1765086340;
        info.nextTime = 1765086400;
        // Two accesses, one with a title and one without, so that both ways of showing a window
        // are in the picture.
        detail.show(info, {{70001, true, "Press line view", true}, {70002, false, "", false}});
        EXPECT_EQ(detail.findChild<QLabel*>("4013")->text(), "1440");
        EXPECT_FALSE(testing_support::saveScreenshot(detail, std::string("dbengine_detail_") + language)
                         .empty());
        // The tab is changed before the second picture, because a screenshot holds the page in
        // front.
        detail.tabs()->setCurrentIndex(1);
        auto* accesses = detail.findChild<QTreeWidget*>("4016");
        ASSERT_NE(accesses, nullptr);
        // An access without a title gets a row of stars in place of the name, so its cell is not
        // left blank.
        EXPECT_EQ(accesses->topLevelItem(1)->text(1), "* * * *");
        EXPECT_FALSE(
            testing_support::saveScreenshot(detail, std::string("dbengine_detail_access_") + language)
                .empty());

        // The form shows the text it is given, so the test picks the language itself. The
        // std::string is needed because comparing two char pointers with == would compare
        // addresses.
        CDlgDBWarningForm warning(std::string(language) == "ja"
                                      ? "データベース(/plant/db/press)にアクセスできません。\n収集を開始できません。"
                                      : "cannot access Database(/plant/db/press) - polling cannot be started.\nCheck the settings file.");
        EXPECT_FALSE(testing_support::saveScreenshot(warning, std::string("dbengine_warning_") + language)
                         .empty());
    }
}

}  // namespace
}  // namespace dbengine_qt
