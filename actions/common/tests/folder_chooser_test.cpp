// The folder chooser: MakeNewFolder's rules on Linux paths (separators either way, an absolute
// path in place of a drive, doubled separators, a plain file refused, levels made in turn), the
// drive that is not ready, OK and Cancel; then its Qt form driven offscreen, with screenshots in
// English and Japanese.
#include "actions/common/folder_chooser.h"
#include "actions/common/action_helpers.h"

#include "actions_qt/folder_chooser_form.h"

#include "platform/message_box.h"
#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <fstream>

namespace actions {
namespace {

namespace fs = std::filesystem;

// Drives the folder chooser at two levels: the FolderChooser model directly, then the Qt form on
// top of it. The fixture owns one FolderChoice, which carries the mode into a chooser and receives
// the chosen folder, drive and OK state back, so the tests read results from it after ok() or
// cancel(). Message boxes are diverted into a list whose texts are compared word for word, which
// is why the language is fixed to English first. The table gives the labels and messages in both
// languages.
constexpr platform::StringEntry kEntries[] = {
    {kTextTemplateLocation, "Template File Location:", "テンプレートファイルの場所:"},
    {kTextDeviceNotReady, "Device has not been prepared yet.", "デバイスの準備ができていません。"},
    {kTextDriveIncorrect, "Drive name is incorrect.", "ドライブ名が正しくありません。"},
    {kTextPathIncorrect, "Path is incorrect.", "パスが正しくありません。"},
    {kTextCancel, "Cancel", "キャンセル"},
    {kTextSaveToFolder, "Save To Folder:", "保存先フォルダ:"},
    {kTextOk, "OK", "OK"},
    {kTextSelectFolder, "Select Folder", "フォルダの選択"},
    {kTextMakeDirectoryName, "MakeDirectoryName", "作成するフォルダ名"},
    {kTextMakeDirectory, "MakeDirectory", "フォルダの作成"},
    {kTextEnterDirectoryName, "Enter MakeDirectoryName.", "作成するフォルダ名を入力してください。"},
    {kTextFolderNameIncorrect, "Folder or Drive name is incorrect.",
     "フォルダ名またはドライブ名が正しくありません。"},
};
constexpr platform::StringTable kTexts(kEntries, std::size(kEntries));

class FolderChooserTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        setenv("CORVANE_LANGUAGE", "en", 1);
        // The presenter notes the text and answers IDOK at once, so no test waits on a box. The
        // call hands back the earlier presenter, kept for TearDown.
        m_previous = platform::setMessageBoxPresenter([this](const platform::MessageBoxRequest& r) {
            shown.push_back(r.text);
            return platform::IDOK;
        });
    }
    void TearDown() override {
        // The installed presenter captures this fixture, so it has to be replaced before the
        // fixture is destroyed.
        platform::setMessageBoxPresenter(m_previous);
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // A chooser whose drives are "/" and, when given, a mount point that may be missing.
    std::unique_ptr<FolderChooser> chooser(int16_t createChoice, std::string extraDrive = {}) {
        // The mode goes into the shared choice before the chooser is built: the tests pass -1 to
        // make folders and 0 to select one.
        choice.FolderCreateChoice = createChoice;
        // The drive list is a callback that can run after this function has returned, so it
        // captures the extra drive by value.
        auto made = std::make_unique<FolderChooser>(choice, kTexts, [extraDrive] {
            std::vector<std::string> drives{"/"};
            if (!extraDrive.empty()) drives.push_back(extraDrive);
            return drives;
        });
        made->load();
        return made;
    }

    // The choosers write their results here, so it must outlive them. Values left by one chooser
    // are still present when the next is built in the same test.
    FolderChoice choice;
    std::vector<std::string> shown;
    platform::MessageBoxPresenter m_previous;
};

TEST_F(FolderChooserTest, CreateModeMakesEveryMissingLevelWithEitherSeparator) {
    auto dialog = chooser(-1);
    EXPECT_EQ(dialog->title(), "MakeDirectory");
    EXPECT_EQ(dialog->newLabel(), "MakeDirectoryName");
    EXPECT_EQ(std::pair(choice.ChosenFolder, choice.ChosenDrive), std::pair(std::string("/"), std::string("/")));
    const fs::path target = home() / "data" / "new" / "level";
    // The trailing separator and the backslashes are both typed on purpose; the first "/" stays,
    // since the replacement starts at the second character. So "/h/new/" would become "/h\new\",
    // and ok() must give back "/h/new".
    std::string typed = target.string() + "/";
    std::replace(typed.begin() + 1, typed.end(), '/', '\\');  // "\" typed for "/"
    dialog->text = typed;
    ASSERT_TRUE(dialog->ok()) << (shown.empty() ? "" : shown.front());
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(choice.ChosenFolder, target.string());
    EXPECT_EQ(choice.ChosenDrive, "/");
    EXPECT_EQ(dialog->text, target.string());
    EXPECT_TRUE(dialog->hidden());
    EXPECT_TRUE(shown.empty());
    // -1 marks a dialog closed by OK; Cancel leaves 0.
    EXPECT_EQ(choice.FolderDialogOK, -1);
}

TEST_F(FolderChooserTest, MakeNewFolderRefusesWhatItCannotMake) {
    std::ofstream(home() / "plain") << "x";
    struct Case {
        std::string typed;
        std::string message;
    };
    // The last case gets past the path checks and fails in the file system, so its message carries
    // a number: 20 is ENOTDIR, because "plain" is a file.
    const Case cases[] = {
        {"relative/path", "Drive name is incorrect."},
        {"C:\\data", "Drive name is incorrect."},
        {(home() / "a//b").string(), "Path is incorrect."},
        {(home() / "x").string() + "//", "Path is incorrect."},
        {(home() / "plain").string(), "Path is incorrect."},  // a file is no folder
        {(home() / "plain" / "below").string(), "Error 20\rFolder or Drive name is incorrect."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Clearing the list lets the comparison below demand exactly one box per case. The refused
        // dialog must also stay visible for a correction.
        shown.clear();
        auto dialog = chooser(-1);
        dialog->text = c.typed;
        EXPECT_FALSE(dialog->ok());
        EXPECT_FALSE(dialog->hidden());
        EXPECT_EQ(shown, std::vector<std::string>{c.message});
    }
    // The doubled separator in "a//b" has to be found before any level is made, or "a" would be
    // left behind.
    EXPECT_FALSE(fs::exists(home() / "a"));

    // A doubled separator right after the top counts once; an existing folder is taken as is.
    shown.clear();
    auto dialog = chooser(-1);
    dialog->text = "/" + home().string();
    ASSERT_TRUE(dialog->ok());
    EXPECT_EQ(choice.ChosenFolder, home().string());
    EXPECT_TRUE(shown.empty());
}

TEST_F(FolderChooserTest, ADriveThatIsNotReadyKeepsTheListOnTheFoldersDrive) {
    const std::string media = (home() / "media").string();  // a mount point without a medium
    auto dialog = chooser(0, media);
    EXPECT_EQ(dialog->title(), "Select Folder");
    EXPECT_EQ(dialog->newLabel(), "");
    // The media folder was not created, so the change of drive is refused. The message joins the
    // drive and the text without a separator, and drive() stays at "/".
    dialog->chooseDrive(media);
    EXPECT_EQ(shown, std::vector<std::string>{media + "Device has not been prepared yet."});
    EXPECT_EQ(dialog->drive(), "/");

    // Select mode with an empty box: text 520 though nothing is made.
    shown.clear();
    dialog->text.clear();
    EXPECT_FALSE(dialog->ok());
    EXPECT_EQ(shown, std::vector<std::string>{"Enter MakeDirectoryName."});

    // Select mode takes the folder list's path; Cancel says so and hides.
    dialog->openFolder(home().string());
    EXPECT_EQ(dialog->text, home().string());
    fs::create_directories(home() / "b");
    EXPECT_EQ(dialog->folderEntries().front(), "..");
    // A bare name is taken relative to the current folder, and ".." climbs back to its parent,
    // while the earlier call gave an absolute path.
    dialog->openFolder("b");
    EXPECT_EQ(dialog->folder(), (home() / "b").string());
    dialog->openFolder("..");
    EXPECT_EQ(dialog->folder(), home().string());
    EXPECT_TRUE(dialog->ok());
    EXPECT_EQ(choice.ChosenFolder, home().string());
    auto cancelled = chooser(0);
    cancelled->cancel();
    EXPECT_EQ(choice.FolderDialogOK, 0);
    EXPECT_TRUE(cancelled->hidden());
}

TEST_F(FolderChooserTest, TheFormTypesAFolderCreatesItAndIsPicturedInBothLanguages) {
    // Qt needs an application object before the first widget is constructed.
    testing_support::offscreenApplication();
    for (const char* language : {"en", "ja"}) {
        setenv("CORVANE_LANGUAGE", language, 1);
        // A fresh choice keeps the folder chosen in the English pass from reaching the Japanese
        // one.
        choice = FolderChoice{};
        choice.FolderCreateChoice = -1;
        choice.FolderTarget = std::string(language) == "en" ? 1 : 2;
        FolderChooser model(choice, kTexts, [] { return std::vector<std::string>{"/", "/media/usb"}; });
        // The form works on the model, which is declared first and therefore destroyed after it.
        qt::FolderChooserForm form(model);
        form.show();
        const fs::path target = home() / language / "a" / "b";
        // The widgets are looked up by object name, so renaming one in the form makes findChild
        // return null here.
        auto* path = form.findChild<QLineEdit*>("NewFolderPath");
        ASSERT_NE(path, nullptr);
        // Typed keys are inserted into the existing text, so the box is emptied first.
        path->clear();
        QTest::keyClicks(path, QString::fromStdString(target.string()));
        EXPECT_FALSE(testing_support::saveScreenshot(form, std::string("csv_folder_chooser_") + language).empty());
        QTest::mouseClick(form.findChild<QPushButton*>("BtnOK"), Qt::LeftButton);
        EXPECT_TRUE(fs::is_directory(target));
        EXPECT_EQ(choice.ChosenFolder, target.string());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(form.findChild<QComboBox*>("ListBox_Drive")->count(), 2);
    }
    // Cancel from the form.
    FolderChooser model(choice, kTexts, [] { return std::vector<std::string>{"/"}; });
    qt::FolderChooserForm form(model);
    form.show();
    // The choice still carries the result of the last OK, so a 0 afterwards comes from this click.
    QTest::mouseClick(form.findChild<QPushButton*>("Btn_CANCEL"), Qt::LeftButton);
    EXPECT_EQ(choice.FolderDialogOK, 0);
}

}  // namespace
}  // namespace actions
