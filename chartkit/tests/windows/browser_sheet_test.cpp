// The sheet of pages: wizard moves by the pages' answers, tabs, Cancel and OK flows, a sheet
// without pages, and screenshots of a wizard and a tab sheet.
#include "chartkit/browser_sheet.h"

#include "testing_qt/offscreen_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <string>

namespace chartkit {
namespace {

// A page with a label and an edit box; its answers come from its fields.
class StepPage : public CBrowserPage {
public:
    // The label pointer is kept, not copied, and is read again when the page is initialised. It
    // must therefore outlive the page; the string literals passed in this file do.
    StepPage(platform::UINT id, const char* title, const char* label)
        : CBrowserPage(id, nullptr), m_label(label) {
        SetTitle(title);
    }
    bool OnOK2() override {
        ++oks;
        return true;
    }
    // The answer steers the sheet: kWizardStay or an id that no page has leaves it where it is,
    // and a page's id jumps to that page. The tests write the answer into the fields between
    // moves.
    int OnWizardNext() override { return next; }
    int OnWizardBack() override { return back; }
    bool OnQueryCancel() override { return mayCancel; }
    bool OnSetActive() override {
        ++activations;
        return true;
    }

    // A back answer left at 0 steps to the page just before in the order of adding.
    int next = 0, back = 0, oks = 0, activations = 0;
    bool mayCancel = true;

protected:
    // Both controls get the page as their parent, so Qt deletes them with it. The label is decoded
    // as UTF-8 because the screenshot test passes Japanese text.
    void OnInitDialog() override {
        resize(360, 160);
        auto* label = new QLabel(QString::fromUtf8(m_label), this);
        label->setGeometry(12, 12, 330, 24);
        auto* edit = new QLineEdit(this);
        edit->setGeometry(12, 44, 330, 24);
    }

private:
    const char* m_label;
};

class BrowserSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::offscreenApplication();
        // The sheet under test gets the address of a fixture member, so the desktop has the same
        // size on every machine.
        CBrowserDialog::SetDesktopRectForTest(&m_desktop);
    }
    // The pointer must be taken back before m_desktop goes with the fixture, or later dialogs
    // would read a dead rectangle.
    void TearDown() override { CBrowserDialog::SetDesktopRectForTest(nullptr); }
    RECT m_desktop{0, 0, 1600, 1000};
};

TEST_F(BrowserSheetTest, WizardMovesByThePagesAnswers) {
    CBrowserSheet sheet(kDlgBrowserSheet, nullptr);
    StepPage* one = new StepPage(3301, "Step 1", "Node");
    StepPage* two = new StepPage(3302, "Step 2", "Device");
    StepPage* three = new StepPage(3303, "Step 3", "Count");
    for (StepPage* p : {one, two, three}) sheet.AddPage(p);
    sheet.SetWizardMode();
    // The handler must be set before DoModal, which blocks until the sheet ends; all the steps
    // below run inside that modal loop.
    testing_support::onNextModal([&](QWidget*) {
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(sheet.windowTitle(), "Step 1");
        one->next = kWizardStay;
        sheet.OnNext();
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        one->next = 4711;  // no page has it
        sheet.OnNext();
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        // The id leads straight to index 2, so the page at index 1 is passed over.
        one->next = 3303;
        sheet.OnNext();
        EXPECT_EQ(sheet.GetActiveIndex(), 2);
        EXPECT_TRUE(three->isVisible());
        EXPECT_FALSE(one->isVisible());
        // Page three still answers 0, so Back goes from index 2 to 1 and not to index 0, where the
        // jump began.
        sheet.OnBack();
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        sheet.SetWizardButtons(kWizardBack | kWizardFinish);
        EXPECT_TRUE(sheet.findChild<QPushButton*>("6009")->isVisible());
        EXPECT_FALSE(sheet.findChild<QPushButton*>("6006")->isVisible());
        sheet.OnOKButton();
    });
    EXPECT_EQ(sheet.DoModal(), QDialog::Accepted);
    // The moves showed the indexes 0, 2 and 1, so all three pages exist by the time OK is pressed.
    // The pages are read here after the sheet has ended, so DoModal must not free them.
    EXPECT_EQ(one->oks + two->oks + three->oks, 3) << "every created page";
}

TEST_F(BrowserSheetTest, ARefusingQueryCancelKeepsTheSheet) {
    CBrowserSheet sheet(kDlgBrowserSheet, nullptr);
    StepPage* one = new StepPage(3301, "General", "Title");
    StepPage* two = new StepPage(3302, "Scale", "Upper");
    sheet.AddPage(one);
    sheet.AddPage(two);
    // The refusal comes from the second page, which the test never brings to the front, so Cancel
    // has to ask beyond the first page.
    two->mayCancel = false;
    testing_support::onNextModal([&](QWidget* window) {
        window->findChild<QPushButton*>("6008")->click();
        EXPECT_TRUE(window->isVisible());
        two->mayCancel = true;
        // The second click is needed to leave the modal loop, as the first one was refused.
        window->findChild<QPushButton*>("6008")->click();
    });
    EXPECT_EQ(sheet.DoModal(), QDialog::Rejected);
}

TEST_F(BrowserSheetTest, WithoutPagesCancelAndOKEndAtOnce) {
    for (platform::UINT id : {kCtlSheetCancel, kCtlSheetOK}) {
        CBrowserSheet sheet(kDlgBrowserSheet, nullptr);
        testing_support::onNextModal([&](QWidget* window) {
            if (id == kCtlSheetOK) {
                static_cast<CBrowserSheet*>(window)->OnOKButton();
            } else {
                window->findChild<QPushButton*>("6008")->click();
            }
        });
        EXPECT_EQ(sheet.DoModal(), id == kCtlSheetOK ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST_F(BrowserSheetTest, ScreenshotsOfAWizardAndATabSheet) {
    for (const char* language : {"en", "ja"}) {
        setenv("CORVANE_LANGUAGE", language, 1);
        // Comparing the two char pointers would compare addresses, hence the string.
        const bool en = std::string(language) == "en";
        for (bool wizard : {true, false}) {
            CBrowserSheet sheet(kDlgBrowserSheet, nullptr);
            sheet.AddPage(new StepPage(3301, en ? "Node" : "ノード", en ? "Node name" : "ノード名"));
            sheet.AddPage(new StepPage(3302, en ? "Device" : "デバイス", en ? "Device" : "デバイス名"));
            if (wizard) sheet.SetWizardMode();
            sheet.SetTitle(en ? "Settings" : "設定");
            testing_support::onNextModal([&](QWidget* window) {
                if (!wizard) {
                    EXPECT_EQ(sheet.findChild<QTabWidget*>("6002")->count(), 2);
                    sheet.SetActivePage(1);
                    EXPECT_EQ(sheet.GetActiveIndex(), 1);
                }
                EXPECT_FALSE(testing_support::saveScreenshot(
                                 *window, std::string("chartkit-sheet-") +
                                              (wizard ? "wizard-" : "tabs-") + language)
                                 .empty());
                window->findChild<QPushButton*>("6008")->click();
            });
            EXPECT_EQ(sheet.DoModal(), QDialog::Rejected);
        }
    }
    // The environment belongs to the whole process, so a later test would otherwise run in
    // Japanese.
    unsetenv("CORVANE_LANGUAGE");
}

}  // namespace
}  // namespace chartkit
