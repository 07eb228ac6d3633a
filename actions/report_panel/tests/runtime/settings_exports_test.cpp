// The settings family of the installed library, called in the template editor's order: one
// caller group from three adds of a name, result 1 after OK wrote the file and 2 after Cancel, 2
// for a temporary file that cannot be read, a null or unknown edit ignored, and EndDialog ending
// the command panel of action mode.
#include "installed_library.h"

#include "platform/message_box_recorder.h"

#include "testing/system_home.h"
#include "testing_qt/offscreen_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

using report_panel_test::InstalledLibrary;

namespace {

using CreateFn = uint32_t (*)();
using TextFn = void (*)(uint32_t, const char*);
using FlagFn = void (*)(uint32_t, uint8_t);
using DoModalFn = int32_t (*)(uint32_t);
using EditFn = void (*)(uint32_t);

// Opens the library's modal dialogs inside the test process and answers them from within their own
// event loop. SetUp needs the test home and the Qt application in place before it loads the
// library and binds the exports. Because doModal blocks, a test first arms whenModal, whose timer
// later presses a button or ends the dialog. Edits are handles that create hands out and destroy
// takes back. Outcomes show in doModal's result and in settings.tmp in the home folder.
class SettingsExportsTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        testing_support::offscreenApplication();
        // The tests compare English texts such as the title "Settings".
        setenv("CORVANE_LANGUAGE", "en", 1);
        // Installed into this test's own home.
        m_lib = std::make_unique<InstalledLibrary>();
        ASSERT_TRUE(m_lib->loaded());
        create = m_lib->bind<CreateFn>("TolPrPnl_CreateProcessEdit");
        addGroup = m_lib->bind<TextFn>("TolPrPnl_AddGroupData");
        addSheet = m_lib->bind<TextFn>("TolPrPnl_AddWorkSheetData");
        setName = m_lib->bind<TextFn>("TolPrPnl_SetActionName");
        setTemporary = m_lib->bind<TextFn>("TolPrPnl_SetProcessEditTemporary");
        setActionMode = m_lib->bind<FlagFn>("TolPrPnl_SetActionMode");
        doModal = m_lib->bind<DoModalFn>("TolPrPnl_ProcessEditDoModal");
        endDialog = m_lib->bind<EditFn>("TolPrPnl_EndDialog");
        destroy = m_lib->bind<EditFn>("TolPrPnl_DeleteProcessEdit");
        for (void* f : {(void*)create, (void*)addGroup, (void*)addSheet, (void*)setName,
                        (void*)setTemporary, (void*)setActionMode, (void*)doModal,
                        (void*)endDialog, (void*)destroy})
            ASSERT_NE(f, nullptr);
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    // Runs `action` on the modal dialog once it is up (the one named `id` when given).
    static void whenModal(std::function<void(QWidget*)> action, const char* id = nullptr) {
        // On the heap because it must outlive this function: it ticks once doModal runs its event
        // loop, and removes itself after the dialog is found.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, action, id] {
            QWidget* modal = QApplication::activeModalWidget();
            // A modal dialog with another name is passed over and the timer keeps looking.
            if (modal != nullptr && modal->isVisible() && (id == nullptr || modal->objectName() == id)) {
                // Stopped before the action runs, so that an event loop started by the action
                // cannot trigger it a second time.
                timer->stop();
                // The timer is still delivering its own signal here, so it must not be deleted at
                // once.
                timer->deleteLater();
                action(modal);
            }
        });
        timer->start(10);
    }
    // Buttons are found by object name, which is their number as text: the tests press "1" for OK
    // and "2" for Cancel.
    static void press(QWidget* dialog, const char* id) {
        auto* button = dialog->findChild<QPushButton*>(id);
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    std::string path() const { return (home() / "settings.tmp").string(); }
    std::string readFile() const {
        std::ifstream in(path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::unique_ptr<InstalledLibrary> m_lib;
    CreateFn create = nullptr;
    TextFn addGroup = nullptr, addSheet = nullptr, setName = nullptr, setTemporary = nullptr;
    FlagFn setActionMode = nullptr;
    DoModalFn doModal = nullptr;
    EditFn endDialog = nullptr, destroy = nullptr;
};

TEST_F(SettingsExportsTest, ThreeAddsOfOneGroupGiveOneAndOkWritesTheFileForResult1) {
    const uint32_t edit = create();
    ASSERT_NE(edit, 0u);
    for (int i = 0; i < 3; ++i) addGroup(edit, "Temps");
    setName(edit, "Daily");
    setTemporary(edit, path().c_str());
    // This name does not appear in the expected file, whose last line gives a count of 0 provider
    // sheets.
    addSheet(edit, "Sheet1");
    whenModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), "2000");
        EXPECT_EQ(dialog->windowTitle(), "Settings");
        press(dialog, "1");
    });
    EXPECT_EQ(doModal(edit), 1);
    destroy(edit);
    // One group and its command line.
    EXPECT_EQ(readFile(), "Daily\r\n1\r\n0\r\n0\r\n0\r\n0\r\n1\r\nTemps\r\nTemps\r\n\r\n\r\n1\r\nTemps\r\n"
                          "10\r\n7\r\n" +
                              [] {
                                  std::string cells;
                                  // The layout is 10 columns by 7 rows, so 70 cells, and -1 marks
                                  // a cell without a command line.
                                  for (int i = 0; i < 70; ++i) cells += "-1\r\n";
                                  return cells;
                              }() +
                              "0\r\n");
}

TEST_F(SettingsExportsTest, CancelGivesTwoAndLeavesTheFileAsItWas) {
    // The unnamed stream closes at the end of the statement, so the content is on disk before the
    // library opens the file.
    std::ofstream(path(), std::ios::binary) << "Kept\r\n1\r\n";
    const uint32_t edit = create();
    setTemporary(edit, path().c_str());
    whenModal([](QWidget* dialog) { press(dialog, "2"); });
    EXPECT_EQ(doModal(edit), 2);
    destroy(edit);
    EXPECT_EQ(readFile(), "Kept\r\n1\r\n");
}

TEST_F(SettingsExportsTest, AFileThatCannotBeReadGivesTwoAfterString37) {
    const uint32_t edit = create();
    setTemporary(edit, home().c_str());  // a folder
    // Must exist before doModal, so that the message box is recorded.
    platform::MessageBoxRecorder boxes;
    EXPECT_EQ(doModal(edit), 2);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // Compares the beginning of the text, since the system's own reason may follow it.
    EXPECT_EQ(boxes.shown()[0].text.rfind("Failed to open the temporary data file.", 0), 0u);
    destroy(edit);
}

TEST_F(SettingsExportsTest, NullAndUnknownEditsAreIgnored) {
    destroy(0);
    const uint32_t edit = create();
    destroy(edit);
    // From the second destroy on, the handle counts as unknown, and each call must return without
    // effect.
    destroy(edit);
    addGroup(edit, "x");
    endDialog(edit);
    // No whenModal is armed, so a dialog opened here would block the test; the call has to return
    // at once with the same result as Cancel.
    EXPECT_EQ(doModal(edit), 2);
    EXPECT_EQ(doModal(0), 2);
    // A new edit must not get the old number, or a caller's stale handle would reach it.
    EXPECT_NE(create(), edit);
}

TEST_F(SettingsExportsTest, ActionModeShowsTheCommandPanelAndEndDialogEndsIt) {
    // The text holds one command line, "Start", no groups and a layout of 2 columns by 1 row with
    // the cells -1 and 0. Cell (0, 0) is therefore empty and cell (1, 0) names the first command
    // line.
    std::ofstream(path(), std::ios::binary)
        << "Daily\r\n1\r\n1\r\n0\r\n0\r\n0\r\n1\r\nStart\r\n#Show\r\n\r\n\r\n0\r\n2\r\n1\r\n-1\r\n0\r\n0\r\n";
    const uint32_t edit = create();
    setTemporary(edit, path().c_str());
    setActionMode(edit, 1);
    bool sawPanel = false;
    whenModal([&](QWidget* dialog) {
        // The runtime panel: the action's caption and only the button of cell (1, 0) (id 2035).
        sawPanel = dialog->objectName() == "2006" && dialog->windowTitle() == "Daily" &&
                   dialog->findChild<QPushButton*>("2035") != nullptr &&
                   dialog->findChild<QPushButton*>("2034") == nullptr;
        // Called from inside the modal loop that doModal is running, and whatever the checks above
        // gave, so that doModal can return.
        endDialog(edit);
    }, "2006");
    EXPECT_EQ(doModal(edit), 2);
    EXPECT_TRUE(sawPanel);
    destroy(edit);
}

}  // namespace
