// The settings pages as the editor reaches them: each module created by ProgID, ParameterSheet
// called by name, the pages clicked through offscreen. A new write action's text comes back in a
// later sheet; the read module's sheet keeps the node-name and time fields it never shows; a
// stored folder that is gone and Cancel at the question hand the text back with result 2. Both
// modules' pages are pictured in English and Japanese.
#include "actions/database/db_action_object.h"

#include "pages_fixture.h"

#include "automation/class_registry.h"
#include "automation/dispatch.h"
#include "platform/dynamic_library.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace actions::database::test {
namespace {

using automation::Variant;

// Drives the settings pages through the automation interface alone. SetUp registers both modules
// and fills the private home, create() makes an object by ProgID, and sheet() calls ParameterSheet
// and returns its result code with the text handed back. The page blocks that call, so a test
// queues its clicks with onNextModal first, and queues the details page's clicks from inside the
// page's own handler. Settings travel between sheets and modules as the returned text, which a
// test feeds into the next call. The working folder and the language variable are process-wide, so
// teardown puts them back.
class ParameterSheetTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        // A fatal assertion in SetUp keeps the test body from running when a module cannot be
        // loaded or registered.
        ASSERT_NE(platform::LoadLibrary(DBACTION_QT_TOLEASY_PATH), nullptr);
        ASSERT_EQ(automation::registerServerLibrary(DBACTION_QT_TOLDBW_PATH), automation::S_OK);
        ASSERT_EQ(automation::registerServerLibrary(DBACTION_QT_TOLDBR_PATH), automation::S_OK);
        // The order matters to the tests: the combo's index 1 is the second entry, SQLite3.
        driverList("[ODBC]\nDRIVER1=PostgreSQL Unicode\nDRIVER2=SQLite3\nDRIVER3=DSN\n");
        mappingFile("map.mdb", {"CREATE TABLE [Map] (a text)", "CREATE TABLE [Rows] (a text)"});
        // The drive and folder lists start at the current folder.
        m_cwd = std::filesystem::current_path();
        std::filesystem::current_path(data);
    }
    void TearDown() override {
        // Put back before the base teardown, because the working folder belongs to the process and
        // later tests would inherit it.
        std::filesystem::current_path(m_cwd);
        PagesTest::TearDown();
    }
    static automation::DispatchPtr create(const char* progId) {
        automation::DispatchPtr object;
        // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void; a
        // failed creation is recorded and the caller still gets the pointer.
        EXPECT_EQ(automation::createObject(progId, &object), automation::S_OK);
        return object;
    }
    // ParameterSheet by name: its result and the text it handed back.
    static std::pair<int32_t, std::string> sheet(const automation::DispatchPtr& object, const std::string& in) {
        Variant out;
        Variant result;
        // The second argument goes by reference, so the module's text lands in `out` and is read
        // through deref(); the return value carries the result code.
        EXPECT_EQ(automation::callMethod(object.get(), "ParameterSheet", {Variant(in), Variant::byRef(out)}, &result),
                  automation::S_OK);
        int32_t code = 0;
        result.toI4(&code);
        std::string text;
        out.deref().toText(&text);
        return {code, text};
    }

    // The working folder from before SetUp moved into `data`.
    std::filesystem::path m_cwd;
};

TEST_F(ParameterSheetTest, ANewWriteActionsTextComesBackInTheNextSheet) {
    const auto object = create("TolDbw.ActionContent");
    testing_support::onNextModal([this](QWidget* page) {
        child<QRadioButton>(page, "Option2")->click();
        // File before table: List1 is filled from the file chosen here. clickItem needs exactly
        // one entry with the given text.
        clickItem(child<QListWidget>(page, "File1"), "map.mdb");
        clickItem(child<QListWidget>(page, "List1"), "Rows");
        QTest::keyClicks(child<QLineEdit>(page, "LoginName"), "plant");
        QTest::keyClicks(child<QLineEdit>(page, "PassWord"), "pass-word");
        auto* combo = child<QComboBox>(page, "Combo1");
        combo->setCurrentIndex(1);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is
        // sent by hand. Index 1 is SQLite3, which the second sheet checks.
        emit combo->activated(1);
        // Details: node name into "Node", retries 7.
        testing_support::onNextModal([](QWidget* details) {
            child<QCheckBox>(details, "Check1")->click();
            QTest::keyClicks(child<QLineEdit>(details, "Text1"), "Node");
            // setText replaces what the field holds, where keyClicks would type into it.
            child<QLineEdit>(details, "Text4")->setText("7");
            click(details, "OK");
        }, page);
        // Next opens the details page within this click, so its handler had to be queued
        // beforehand; OK follows once details has closed.
        click(page, "Next");
        click(page, "OK");
    });
    const auto [result, text] = sheet(object, "");
    EXPECT_EQ(result, kSheetAccepted);
    // The password must not be readable in the text, yet the next sheet has to bring it back in
    // full.
    EXPECT_EQ(text.find("pass-word"), std::string::npos) << "the password stands sealed: " << text;

    // The next sheet of the same object shows what was chosen; Cancel hands the text back.
    testing_support::onNextModal([](QWidget* page) {
        EXPECT_TRUE(child<QRadioButton>(page, "Option2")->isChecked());
        EXPECT_EQ(child<QListWidget>(page, "File1")->currentItem()->text(), "map.mdb");
        EXPECT_EQ(child<QListWidget>(page, "List1")->currentItem()->text(), "Rows");
        EXPECT_EQ(child<QLineEdit>(page, "LoginName")->text(), "plant");
        EXPECT_EQ(child<QLineEdit>(page, "PassWord")->text(), "pass-word");
        EXPECT_EQ(child<QComboBox>(page, "Combo1")->currentText(), "SQLite3");
        testing_support::onNextModal([](QWidget* details) {
            EXPECT_TRUE(child<QCheckBox>(details, "Check1")->isChecked());
            EXPECT_EQ(child<QLineEdit>(details, "Text1")->text(), "Node");
            EXPECT_EQ(child<QLineEdit>(details, "Text4")->text(), "7");
            click(details, "Cancel");
        }, page);
        click(page, "Next");
        click(page, "Cancel");
    });
    const auto [again, same] = sheet(object, text);
    EXPECT_EQ(again, kSheetCancelled);
    EXPECT_EQ(same, text);
}

// One text passes through three sheets: write module, read module, write module again. The last
// shows whether the read module carried along the fields it has no controls for.
TEST_F(ParameterSheetTest, TheReadSheetKeepsTheFieldsItNeverShows) {
    // A text with the node-name and time fields, made by the write module's pages.
    const auto writer = create("TolDbw.ActionContent");
    testing_support::onNextModal([this](QWidget* page) {
        child<QRadioButton>(page, "Option2")->click();
        clickItem(child<QListWidget>(page, "File1"), "map.mdb");
        clickItem(child<QListWidget>(page, "List1"), "Map");
        testing_support::onNextModal([](QWidget* details) {
            child<QCheckBox>(details, "Check1")->click();
            QTest::keyClicks(child<QLineEdit>(details, "Text1"), "NodeCol");
            child<QCheckBox>(details, "Check2")->click();
            QTest::keyClicks(child<QLineEdit>(details, "Text2"), "TimeCol");
            click(details, "OK");
        }, page);
        click(page, "Next");
        click(page, "OK");
    });
    const std::string written = sheet(writer, "").second;

    // The read module's pages: its own caption, no node-name or time controls; a new retry count.
    const auto reader = create("TolDbr.ActionContent");
    testing_support::onNextModal([](QWidget* page) {
        EXPECT_EQ(page->windowTitle(), "Download from the database");
        testing_support::onNextModal([](QWidget* details) {
            // findChild directly, because child() would record a failure for the missing control
            // that is expected here.
            EXPECT_EQ(details->findChild<QCheckBox*>("Check1"), nullptr);
            EXPECT_EQ(details->findChild<QLineEdit*>("Text2"), nullptr);
            // 33 is one above the limit of 32, so this OK brings up the message and leaves the
            // page open; 12 is then accepted by the second OK.
            child<QLineEdit>(details, "Text4")->setText("33");
            click(details, "OK");
            child<QLineEdit>(details, "Text4")->setText("12");
            click(details, "OK");
        }, page);
        click(page, "Next");
        click(page, "OK");
    });
    const auto [result, read] = sheet(reader, written);
    EXPECT_EQ(result, kSheetAccepted);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Enter an integer from 0 to 32 for the Retry Count");

    // The write module's pages over the read module's text: the four fields as they were.
    testing_support::onNextModal([](QWidget* page) {
        testing_support::onNextModal([](QWidget* details) {
            EXPECT_TRUE(child<QCheckBox>(details, "Check1")->isChecked());
            EXPECT_EQ(child<QLineEdit>(details, "Text1")->text(), "NodeCol");
            EXPECT_TRUE(child<QCheckBox>(details, "Check2")->isChecked());
            EXPECT_EQ(child<QLineEdit>(details, "Text2")->text(), "TimeCol");
            // 12 is the read module's change, so its edit and the untouched fields arrive in the
            // same text.
            EXPECT_EQ(child<QLineEdit>(details, "Text4")->text(), "12");
            click(details, "Cancel");
        }, page);
        click(page, "Next");
        click(page, "Cancel");
    });
    // A newly created object, so what the page shows can come only from the text passed in.
    EXPECT_EQ(sheet(create("TolDbw.ActionContent"), read).first, kSheetCancelled);
}

TEST_F(ParameterSheetTest, AGoneFolderCancelledAtTheQuestionShowsNoPage) {
    const auto object = create("TolDbw.ActionContent");
    testing_support::onNextModal([this](QWidget* page) {
        child<QRadioButton>(page, "Option2")->click();
        clickItem(child<QListWidget>(page, "File1"), "map.mdb");
        clickItem(child<QListWidget>(page, "List1"), "Map");
        click(page, "OK");
    });
    const std::string text = sheet(object, "").second;
    // Leave `data` before deleting it, or the process would be left with a working folder that no
    // longer exists.
    std::filesystem::current_path(m_cwd);
    std::filesystem::remove_all(data);
    // Answers the folder question with Cancel; with an empty queue the presenter would answer OK.
    answers = {platform::IDCANCEL};
    // No handler is queued, as no page is expected to open.
    const auto [result, out] = sheet(object, text);
    EXPECT_EQ(result, kSheetCancelled);
    EXPECT_EQ(out, text);
    ASSERT_EQ(shown.size(), 1u);
    // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(shown[0].rfind("Folder does not exist.\r", 0), 0u) << shown[0];
}

// Two languages times two modules give four sheets and eight pictures, named like
// "dbw_settings_page_en" and "dbr_detail_page_ja".
TEST_F(ParameterSheetTest, BothModulesPagesPictured) {
    mappingFile("stock.mdb", {"CREATE TABLE [Stock] (a text)"});
    for (const char* language : {"en", "ja"}) {
        // Set before the object is created, replacing the fixture's "en"; teardown removes the
        // variable.
        setenv("CORVANE_LANGUAGE", language, 1);
        for (const char* module : {"TolDbw", "TolDbr"}) {
            const std::string name = std::string(module) == "TolDbw" ? "dbw" : "dbr";
            const std::string suffix = std::string("_") + language;
            // Capturing by reference works because the handlers run inside the sheet() call below,
            // while `name` and `suffix` still exist.
            testing_support::onNextModal([&](QWidget* page) {
                child<QRadioButton>(page, "Option2")->click();
                clickItem(child<QListWidget>(page, "File1"), "map.mdb");
                clickItem(child<QListWidget>(page, "List1"), "Rows");
                QTest::keyClicks(child<QLineEdit>(page, "LoginName"), "operator");
                QTest::keyClicks(child<QLineEdit>(page, "PassWord"), "secret");
                child<QCheckBox>(page, "CheckContinuousConnection")->click();
                EXPECT_FALSE(testing_support::saveScreenshot(*page, name + "_settings_page" + suffix).empty());
                testing_support::onNextModal([&](QWidget* details) {
                    // The read module's details page has no Check1, so the click is made only
                    // where the control is found.
                    if (auto* check = details->findChild<QCheckBox*>("Check1")) check->click();
                    EXPECT_FALSE(testing_support::saveScreenshot(*details, name + "_detail_page" + suffix).empty());
                    click(details, "Cancel");
                }, page);
                click(page, "Next");
                click(page, "Cancel");
            });
            EXPECT_EQ(sheet(create((std::string(module) + ".ActionContent").c_str()), "").first, kSheetCancelled);
        }
    }
}

}  // namespace
}  // namespace actions::database::test
