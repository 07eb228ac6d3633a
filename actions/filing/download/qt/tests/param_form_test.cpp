// The download settings dialog driven offscreen: the defaults of a new action (no folder check),
// the file list and the source form chosen by the file's extension in any case, a header file
// whose CSV set is incomplete, another extension, the online box that only the card target
// enables and that keeps its check, the missing-folder question, the sheet's texts in and out;
// pictured in English and Japanese.
#include "actions_filing_download_qt/param_form_dialog.h"

#include "actions/filing_download/download_texts.h"

#include "card_kit_double.h"
#include "tol_easy_double.h"

#include "platform/message_box.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace actions::filing_download {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh home with a "recipes" folder, doubles for the two libraries, and message
// boxes that are recorded and answered from a script instead of being shown.
class DownloadFormTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        setenv("CORVANE_LANGUAGE", "en", 1);
        filing::setCardKitLibraryPath(TOLFILINGW_QT_CARDKIT_PATH);
        setTolEasyLibraryPath(TOLFILINGW_QT_TOLEASY_PATH);
        easy.packedStrings = &boundTolEasy();
        // Replaces the message boxes for the test. Each text is appended to shown; the answer is
        // taken from the front of answers, or is IDOK once that list is empty, so a test scripts
        // only the boxes where the button matters.
        m_previous = platform::setMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            shown.push_back(r.text);
            if (answers.empty()) return platform::IDOK;
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
        folder = home() / "recipes";
        fs::create_directories(folder / "set");
        // The mixed-case extensions test matching in any case, while "data.txt" and "notes" must
        // stay out of the file list. The "x" in set.cvg is only a placeholder, replaced by a real
        // header just below.
        for (const char* name : {"Recipe.Xls", "data.BIN", "set.cvg", "data.txt", "notes"})
            std::ofstream(folder / name) << "x";
        writeHeaderFile(folder / "set.cvg");
        std::ofstream(folder / "set" / "1.csv") << "x";  // 2.csv is missing
    }
    void TearDown() override {
        // The presenter captures this fixture, so the previous one has to be back before the
        // fixture is destroyed.
        platform::setMessageBoxPresenter(m_previous);
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // A header file naming filing files 1 and 2.
    void writeHeaderFile(const fs::path& path) {
        const RangeSetLog log{&easy, "TolFilingW:T:", &downloadTexts()};
        CCsvHeader header(log);
        header.SetDLECounts(0);
        FOLDHDR f{};
        f.File_counts = 2;
        header.SetFolderHeader(f);
        for (int16_t i = 1; i <= 2; ++i) {
            FILEHDR file{};
            file.File_number = i;
            header.SetFileHeader(file, i);
        }
        // A failed ASSERT here leaves only this helper; the caller carries on.
        ASSERT_EQ(header.Flash(path.string()), 0);
    }
    static std::vector<std::string> justRoot() { return {"/"}; }
    static void click(QWidget& form, const char* name) {
        // QAbstractButton covers the radio buttons, the check box and the push buttons alike.
        // click() does nothing on a disabled button, so a test has to enable the online box before
        // clicking it.
        auto* button = form.findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    // Sends a real mouse click to the middle of the row, so itemClicked fires and the model hears
    // of it; selecting the row from code would not do that. The form should be shown first, so
    // that the row has its place.
    static void pick(QWidget& form, const char* file) {
        auto* list = form.findChild<QListWidget*>("FileName");
        const auto items = list->findItems(file, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << file;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
    }
    std::string text(uint32_t id) const { return downloadTexts().text(id); }

    actions::testing::TolEasyDouble easy;
    filing::testing::ScriptedCardKit kit{filing::boundCardKit()};
    fs::path folder;
    // The message box texts in the order they appeared; tests clear it before the step they check.
    std::vector<std::string> shown;
    // The buttons for the coming boxes, first one first; each is used once.
    std::vector<int> answers;
    platform::MessageBoxPresenter m_previous;
};

// One dialog is taken through two refusals and then an accepted OK, once in each language.
// Expected messages are looked up by id, not written out, so the same checks serve both rounds.
TEST_F(DownloadFormTest, ANewActionStartsOnBackupMemoryAndOkPicksTheFormByExtension) {
    for (const char* language : {"en", "ja"}) {
        setenv("CORVANE_LANGUAGE", language, 1);
        shown.clear();
        FilingDownloadAction action(easy, kit, nullptr);
        FormParamModel model(action, {}, justRoot);
        ASSERT_TRUE(model.prepare());
        EXPECT_TRUE(shown.empty()) << "no folder check without a parameter text";
        // Done before the form is built, because the constructor's refresh() is what puts this
        // folder's files into the list.
        model.openFolder(folder.string());
        qt::FormParamDialog form(model);
        form.show();
        QApplication::processEvents();
        EXPECT_TRUE(form.findChild<QRadioButton*>("Option1")->isChecked());
        auto* online = form.findChild<QCheckBox*>("CheckOnline");
        EXPECT_FALSE(online->isChecked());
        EXPECT_FALSE(online->isEnabled());
        auto* files = form.findChild<QListWidget*>("FileName");
        QStringList names;
        for (int i = 0; i < files->count(); ++i) names << files->item(i)->text();
        // The expected order is case-sensitive: the capital "R" sorts before "d" and "s". Ignoring
        // case would put "data.BIN" first.
        EXPECT_EQ(names, (QStringList{"Recipe.Xls", "data.BIN", "set.cvg"}));
        pick(form, "Recipe.Xls");
        EXPECT_EQ(form.findChild<QLabel*>("FileLabel")->text(), "Recipe.Xls");
        EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("filing_download_form_") + language).empty());

        // An incomplete CSV set: the first missing file is named, the dialog stays open.
        pick(form, "set.cvg");
        click(form, "OK");
        ASSERT_EQ(shown.size(), 1u);
        // The header names files 1 and 2, and "1.csv" exists, so the check passes the first and
        // stops at the second. The set's folder is the header's name without its extension.
        EXPECT_EQ(shown[0], (folder / "set" / "2.csv").string() + " : " + text(kTextFileMissing));
        EXPECT_TRUE(form.isVisible());
        // Another extension: 108, kind 0, still open.
        shown.clear();
        // This name isn't in the list, so pick() would fail on it; it goes straight to the model,
        // which is what OK reads.
        model.clickFile("data.txt");
        click(form, "OK");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], text(kTextSelectFile));
        // The kind is written to the record even though OK was refused.
        EXPECT_EQ(action.record().sourceKind, kSourceUnknown);
        EXPECT_TRUE(form.isVisible());
        // ".BIN" in capitals is a filing image.
        shown.clear();
        pick(form, "data.BIN");
        click(form, "OK");
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(action.record().sourceKind, kSourceBinary);
        // Case is ignored only when choosing the kind; the name is stored as it is spelled on
        // disk.
        EXPECT_EQ(action.record().fileName, "data.BIN");
        EXPECT_EQ(action.record().folder, folder.string());
        // No option was clicked, so this is the default target of a new action.
        EXPECT_EQ(action.record().target, kTargetSram);
        EXPECT_TRUE(action.state().dialog.okFlag);
    }
}

// Drives the model without a form, so ok()'s own return value shows whether a source is accepted.
TEST_F(DownloadFormTest, AWorkbookOfAnyCaseAndACompleteCsvSetAreAccepted) {
    FilingDownloadAction action(easy, kit, nullptr);
    FormParamModel model(action, {}, justRoot);
    ASSERT_TRUE(model.prepare());
    model.openFolder(folder.string());
    model.clickFile("Recipe.Xls");
    ASSERT_TRUE(model.ok());
    EXPECT_EQ(action.record().sourceKind, kSourceWorkbook);
    // With "1.csv" from SetUp this completes the set the header names, so the same set.cvg that is
    // refused in the test above now passes.
    std::ofstream(folder / "set" / "2.csv") << "x";
    model.clickFile("set.cvg");
    ASSERT_TRUE(model.ok());
    EXPECT_EQ(action.record().sourceKind, kSourceCsvSet);
    // A broken header file: its path and the reader's text.
    std::ofstream(folder / "bad.cvg") << "short";
    model.clickFile("bad.cvg");
    shown.clear();
    EXPECT_FALSE(model.ok());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (folder / "bad.cvg").string() + " : " + text(actions::kTextReadDataError));
    // Nothing chosen: 106.
    model.clickFile("  ");
    shown.clear();
    EXPECT_FALSE(model.ok());
    EXPECT_EQ(shown, std::vector<std::string>{text(kTextFileName)});
}

// Follows one check mark through the targets: made on the card target, kept while the box is
// disabled, stored in the record, then removed.
TEST_F(DownloadFormTest, TheOnlineBoxFollowsTheCardTargetAndKeepsItsCheck) {
    FilingDownloadAction action(easy, kit, nullptr);
    FormParamModel model(action, {}, justRoot);
    ASSERT_TRUE(model.prepare());
    model.openFolder(folder.string());
    qt::FormParamDialog form(model);
    form.show();
    auto* online = form.findChild<QCheckBox*>("CheckOnline");
    // The box starts disabled, so the card target has to be chosen before it can be clicked.
    click(form, "Option2");
    EXPECT_TRUE(online->isEnabled());
    click(form, "CheckOnline");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], text(kTextOnlineNote));
    click(form, "Option3");
    EXPECT_FALSE(online->isEnabled());
    EXPECT_TRUE(online->isChecked());
    pick(form, "data.BIN");
    click(form, "OK");
    EXPECT_EQ(action.record().target, kTargetFlash);
    // The stored flag is the check mark itself, so it is 1 even though the flash target had the
    // box disabled.
    EXPECT_EQ(action.record().online, 1);
    // Unchecking shows nothing.
    click(form, "Option2");
    shown.clear();
    click(form, "CheckOnline");
    EXPECT_TRUE(shown.empty());
}

// Three sheets run in a row on one form object, the second and third starting from the text the
// first one gave. Each call builds its own model, so only the action and the texts carry over.
TEST_F(DownloadFormTest, TheSheetGivesTheNewTextOrTheOldOneAndAMissingFolderAsksFirst) {
    FilingDownloadAction action(easy, kit, nullptr);
    FilingDownloadParameter start;
    start.target = kTargetCard;
    start.folder = folder.string();
    start.fileName = "data.BIN";
    start.sourceKind = kSourceBinary;
    start.online = 1;
    const std::string in = MakeParameter(easy, start);
    qt::QtParameterForm form(justRoot);

    // Registered before ParameterSheet() because the dialog's exec() blocks there; the handler
    // works the dialog from inside that call.
    testing_support::onNextModal([](QWidget* window) {
        EXPECT_TRUE(window->findChild<QRadioButton*>("Option2")->isChecked());
        EXPECT_TRUE(window->findChild<QCheckBox*>("CheckOnline")->isChecked());
        EXPECT_TRUE(window->findChild<QCheckBox*>("CheckOnline")->isEnabled());
        EXPECT_EQ(window->findChild<QLabel*>("FileLabel")->text(), "data.BIN");
        // Only the target changes here. The click also triggers refresh(), and the file name must
        // survive it to be found in the result.
        window->findChild<QRadioButton*>("Option1")->click();
        QTest::mouseClick(window->findChild<QPushButton*>("OK"), Qt::LeftButton);
    });
    std::string out;
    ASSERT_EQ(action.ParameterSheet(in, out, form), kSheetAccepted);
    FilingDownloadParameter back;
    // The new text is parsed and compared field by field, so the test doesn't depend on how the
    // text is encoded.
    ParseParameter(easy, out, back);
    EXPECT_EQ(back.target, kTargetSram);
    EXPECT_EQ(back.fileName, "data.BIN");

    testing_support::onNextModal([](QWidget* window) {
        QTest::mouseClick(window->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
    });
    std::string again;
    EXPECT_EQ(action.ParameterSheet(out, again, form), kSheetCancelled);
    // After Cancel the output is the input text unchanged, not an empty string.
    EXPECT_EQ(again, out);

    // A stored folder that is gone: the question, Cancel ends the sheet without the dialog.
    fs::remove_all(folder);
    shown.clear();
    // No modal handler is registered for this call. If the settings dialog opened, nothing would
    // close it, so the call returning at all also shows that the dialog was skipped.
    answers = {platform::IDCANCEL};
    EXPECT_EQ(action.ParameterSheet(out, again, form), kSheetCancelled);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], text(kTextFolderMissing) + "\r" + folder.string() + "\r\r" + text(kTextCreateFolder));
    EXPECT_EQ(again, out);
}


// The stored folder's drive is not ready: a Retry/Cancel box names it; Retry asks the drive again
// and shows the folder once it answers; Cancel shows the dialog with what it holds.
TEST_F(DownloadFormTest, ADriveNotReadyAsksRetryOrCancel) {
    // An ordinary folder plays the drive. The drive list below also holds "/", which contains the
    // stored folder too, so the test also checks that the closer match is the one asked and
    // selected.
    const fs::path drive = home() / "card";
    fs::create_directories(drive / "data");
    std::ofstream(drive / "data" / "Stored.bin") << "x";
    FilingDownloadAction action(easy, kit, nullptr);
    FilingDownloadParameter stored;
    stored.folder = (drive / "data").string();
    stored.fileName = "Stored.bin";
    // Both steps are needed: the parameter text makes prepare() check the stored folder, and
    // parsing it fills the record with the folder and file to restore.
    action.Parameter(MakeParameter(easy, stored));
    ParseParameter(easy, action.parameterText(), action.record());
    const auto drives = [drive] { return std::vector<std::string>{"/", drive.string()}; };
    const std::string box = "Device unavailable ( " + drive.string() + " )";

    // Counts the refusals left. The drive's first call sees 2 and refuses, the second sees 1 and
    // refuses, the third sees 0 and answers ready. Other drives are ready at once and leave the
    // count alone.
    int notReady = 2;
    std::vector<std::string> asked;
    FormParamModel retried(action, {}, drives, [&](const std::string& d) {
        asked.push_back(d);
        return d != drive.string() || notReady-- <= 0;
    });
    shown.clear();
    answers = {platform::IDRETRY, platform::IDRETRY};
    EXPECT_TRUE(retried.prepare());
    EXPECT_EQ(shown, (std::vector<std::string>{box, box}));
    // One first try and one more for each of the two Retry answers.
    EXPECT_EQ(asked, (std::vector<std::string>(3, drive.string())));
    EXPECT_EQ(retried.folder, stored.folder);
    EXPECT_EQ(retried.drive, drive.string());
    EXPECT_EQ(retried.selectedFile, "Stored.bin");

    // This drive never becomes ready, so only the Cancel answer ends the questions; the Retry
    // before it brings the second box.
    FormParamModel cancelled(action, {}, drives, [&](const std::string& d) { return d != drive.string(); });
    shown.clear();
    answers = {platform::IDRETRY, platform::IDCANCEL};
    // Unlike Cancel on a missing folder, Cancel here doesn't stop the sheet: prepare() still
    // succeeds, but without the stored folder or a selected file.
    EXPECT_TRUE(cancelled.prepare()) << "the dialog is shown all the same";
    EXPECT_EQ(shown, (std::vector<std::string>{box, box}));
    EXPECT_NE(cancelled.folder, stored.folder) << "the drive was never read";
    EXPECT_TRUE(cancelled.selectedFile.empty());
}

}  // namespace
}  // namespace actions::filing_download
