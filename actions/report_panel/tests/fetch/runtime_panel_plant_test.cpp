// A runtime panel in the test process against TOLLAN.EXE and the node program: the "Daily"
// panel of 3 x 2 with cells (1, 0) and (2, 1) has just those buttons; a click and the menu's
// book entries reach the test action module under "Content" as data kind 12; a write that fails
// shows message 36 with the error's text.
#include "plant_fixture.h"

#include "report_panel/panel_send.h"
#include "report_panel/panel_texts.h"
#include "report_panel_qt/panel_layout_form.h"

#include "toleasy/toleasy.h"

#include "platform/message_box_recorder.h"

#include "testing_qt/offscreen_widgets.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <fstream>

using namespace report_panel;
using report_panel::qt::CDialogPanelLayout;

namespace {

// Drives the whole path of a panel command: a button or menu entry of the form hands its text to
// the sender, which passes it over a link to the server and on to the test action. The action
// appends to a file, and the tests compare that file with the codes the sends returned. The file
// is shared by the suite, so SetUp removes it before each test. Message boxes are recorded, which
// lets a test tell a silent success from a reported failure.
class RuntimePanelPlantTest : public toleasy_test::PlantTest {
protected:
    static void SetUpTestSuite() {
        addActionForTest({"Daily", "PanelTest.ActionContent", REPORT_PANEL_TEST_ACTION_MODULE});
        PlantTest::SetUpTestSuite();
    }

    void SetUp() override {
        PlantTest::SetUp();
        // Qt needs its application object before any widget is created, so this comes ahead of the
        // form in the tests.
        testing_support::offscreenApplication();
        setenv("CORVANE_LANGUAGE", "en", 1);
        std::filesystem::remove(writesFile());
    }
    void TearDown() override { unsetenv("CORVANE_LANGUAGE"); }

    static std::filesystem::path writesFile() { return home() / "panel-writes.txt"; }
    static std::vector<std::string> writes() {
        // A missing file just fails the first read and gives an empty list, which is what a test
        // without a successful write expects.
        std::ifstream in(writesFile());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(RuntimePanelPlantTest, DailyPanelSendsItsButtonAndMenuCommandsAsKindTwelve) {
    platform::MessageBoxRecorder boxes;
    const uint32_t handle = CreateTollanHandle();
    ASSERT_NE(handle, 0u);
    // Read before the first send, to be compared once the sends are done.
    const int32_t waitType = EasyGetWaitTypeM(handle);
    CPanelLayoutModel model("Daily");
    model.SetRuntimeGridSize(3, 2);
    model.SetRuntimeCell(1, 0, "Morning", "#Copy Book,Morning", "");
    model.SetRuntimeCell(2, 1, "Print", "#Print Book", "");
    CDialogPanelLayout form(model);
    TolEasyPanelLink link(handle);
    std::vector<int32_t> results;
    // Takes the place of the panel's own sending, so each return code can be kept in the order of
    // the clicks.
    form.setCommandSender([&](const std::string& text) {
        results.push_back(SendPanelCommand(link, model.actionName(), text));
    });
    // Scans the full 10 x 7, not just the 3 x 2 in use, so a stray button outside the used grid
    // would show up.
    std::vector<std::pair<int, int>> buttons;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 10; ++c)
            if (form.button(c, r) != nullptr) buttons.emplace_back(c, r);
    EXPECT_EQ(buttons, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}}));
    EXPECT_EQ(form.size(), QSize(model.geometry().clientWidthFor(3),
                                 model.geometry().clientHeightFor(2)));
    form.show();
    QTest::mouseClick(form.button(1, 0), Qt::LeftButton);
    // The menu's actions carry their command id in decimal as object name, which is how they are
    // found here.
    for (uint32_t id : {kMenuShowBook, kMenuHideBook, kMenuQuitExcel})
        form.menu()->findChild<QAction*>(QString::number(id))->trigger();
    // One click and three menu entries make four sends, each returning 0.
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(writes(), (std::vector<std::string>{"12\t#Copy Book,Morning", "12\t#Show",
                                                  "12\t#Hide", "12\t#Close"}));
    EXPECT_TRUE(boxes.shown().empty());
    // The handle's own wait type is back after each send.
    EXPECT_EQ(EasyGetWaitTypeM(handle), waitType);
    // Without this the check above would prove nothing: a send that left its own wait type behind
    // would look the same.
    EXPECT_NE(waitType, kSendWaitType);
    EXPECT_EQ(DeleteTollanHandle(handle), 0);
}

TEST_F(RuntimePanelPlantTest, AWriteToAnUnknownActionShowsMessage36WithoutThePlaceholder) {
    platform::MessageBoxRecorder boxes;
    const uint32_t handle = CreateTollanHandle();
    ASSERT_NE(handle, 0u);
    TolEasyPanelLink link(handle);
    const int32_t code = SendPanelCommand(link, "NoSuchAction", "#Show");
    EXPECT_NE(code, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The expected text is built from the returned code, so the box must show the message
    // belonging to this very error.
    char text[504] = {};
    EasyLoadErrorMessage(code, text, sizeof text);
    EXPECT_EQ(boxes.shown()[0].text, SendFailureText(text));
    EXPECT_EQ(boxes.shown()[0].text.find("(%s)"), std::string::npos);
    EXPECT_EQ(boxes.shown()[0].caption, "Excel Report Action");
    // The failed write never reached the test action, so its file was not created.
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(DeleteTollanHandle(handle), 0);
}

}  // namespace
