// The input wizard's pages offscreen over TOLLAN.EXE with a loaded project (PRESS1, RELAY2) and
// the node program: the node list comes from the server, an unknown node is refused, the
// devices are named by the server, and Finish hands the fields to the view's source;
// screenshots of the three pages in the process's language.
#include "engine_plant_fixture.h"

#include "chartkit/code_text_table.h"
#include "chartkit/device_registration.h"
#include "chartkit/edit_list_ctrl.h"

#include "wizard_test_support.h"

#include "platform/message_box_recorder.h"
#include "testing_qt/offscreen_widgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace tollan_test;
using namespace chartkit;

using chartkit_test::WizardSource;

template <typename T>
T* child(QWidget* window, platform::UINT id) {
    return chartkit_test::formChild<T>(window, id);
}

void shot(QWidget& window, const std::string& name, const char* language) {
    EXPECT_FALSE(
        testing_support::saveScreenshot(window, "chartkit-input-" + name + "-server-" + language)
            .empty());
}

class RegistrationWizardServerTest : public EnginePlantTest {
protected:
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        EnginePlantTest::TearDown();
    }
};

TEST_F(RegistrationWizardServerTest, ThePagesOverTheServerWithScreenshots) {
    testing_support::offscreenApplication();
    // The table's property names and data types follow the process's user language, fixed when
    // the process starts: a run takes the screenshots of its own language (CTest runs this test
    // a second time in Japanese).
    {
        const char* language = IsJapaneseUser() ? "ja" : "en";
        SCOPED_TRACE(language);
        setenv("CORVANE_LANGUAGE", language, 1);
        RegistrationMemory() = SRegistrationMemory{};
        platform::MessageBoxRecorder boxes;
        WizardSource source;
        std::unique_ptr<IRegistrationCalls> calls = EasyRegistrationCalls();
        testing_support::onNextModal([&](QWidget* sheet) {
            shot(*sheet, "method", language);
            child<QRadioButton>(sheet, kCtlServerInput)->click();
            child<QPushButton>(sheet, 6006)->click();
            // The node list is the loaded project's.
            auto* node = child<QComboBox>(sheet, kCtlInputNode);
            ASSERT_NE(node, nullptr);
            EXPECT_NE(node->findText("PRESS1"), -1);
            EXPECT_NE(node->findText("RELAY2"), -1);
            node->setEditText("LINE7");
            child<QLineEdit>(sheet, kCtlInputDevice)->setText("D100");
            child<QLineEdit>(sheet, kCtlInputCount)->setText("3");
            child<QPushButton>(sheet, 6006)->click();
            ASSERT_EQ(boxes.shown().size(), 1u) << "an unknown node: the page stays";
            node->setEditText("PRESS1");
            shot(*sheet, "device", language);
            child<QPushButton>(sheet, 6006)->click();
            auto* list = child<CEditListCtrl>(sheet, kCtlManualList);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->rowCount(), 3);
            EXPECT_EQ(list->GetItemText(2, 3), "D102");
            shot(*sheet, "table", language);
            child<QPushButton>(sheet, 6009)->click();
        });
        EXPECT_EQ(RunInputWizard(source, *calls), platform::IDOK);
        CGDBTable& table = source.GetTable();
        ASSERT_EQ(table.GetFieldCount(kFieldTypeItem), 3u);
        EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{0})->GetPropertyNodeName(), "PRESS1");
        EXPECT_EQ(table.FindField(kFieldTypeItem, DWORD{2})->GetPropertyDeviceName(), "D102");
    }
}

}  // namespace
