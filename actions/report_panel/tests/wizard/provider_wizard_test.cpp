// The provider wizard driver against a stand-in of the editor's object registered in the test's
// home: members by id, the delete export's answers (0 and 62110 TRUE, -1 FALSE), and message 30
// once when the editor is not registered. The export is called from the installed library.
#include "installed_library.h"

#include "report_panel/panel_texts.h"
#include "report_panel/provider_wizard_driver.h"

#include "automation/class_registry.h"

#include "platform/message_box_recorder.h"
#include "platform/system_home.h"

#include "testing/system_home.h"

#include "wizard_stand_in.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace report_panel;
using report_panel_test::InstalledLibrary;

namespace {

using DeleteFn = uint8_t (*)(const char*);

class ProviderWizardTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // The box text and caption are compared literally in English, so the language is fixed
        // before each test body runs.
        setenv("CORVANE_LANGUAGE", "en", 1);
    }
    void TearDown() override {
        unsetenv("CORVANE_LANGUAGE");
        SystemHomeTest::TearDown();
    }
    static void registerEditor() { report_panel_test::registerWizardStandIn(); }
    static std::vector<std::string> calls() { return report_panel_test::wizardCalls(); }
};

// Leaves out registerEditor(), so this home has no class to create the wizard object from.
TEST_F(ProviderWizardTest, DeleteWithoutTheEditorShowsMessage30OnceAndGivesFalse) {
    InstalledLibrary lib;
    ASSERT_TRUE(lib.loaded());
    auto deleteSheet = lib.bind<DeleteFn>("TolPrPnl_DeleteProviderSheet");
    ASSERT_NE(deleteSheet, nullptr);
    platform::MessageBoxRecorder boxes;
    EXPECT_EQ(deleteSheet("Sheet1"), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Failed to call up Provider Information Creation Wizard.");
    EXPECT_EQ(boxes.shown()[0].caption, "Excel Report Action");
    EXPECT_EQ(boxes.shown()[0].flags, platform::MB_TOPMOST | platform::MB_ICONEXCLAMATION);
}

TEST_F(ProviderWizardTest, DeleteIsTrueForADeletedOrUnknownSheetAndFalseWithoutADocument) {
    registerEditor();
    InstalledLibrary lib;
    ASSERT_TRUE(lib.loaded());
    auto deleteSheet = lib.bind<DeleteFn>("TolPrPnl_DeleteProviderSheet");
    platform::MessageBoxRecorder boxes;
    const struct {
        const char* sheet;
        uint8_t want;
    } cases[] = {{"Sheet1", 1}, {"Gone", 1}, {"NoDocument", 0}};
    for (const auto& c : cases) EXPECT_EQ(deleteSheet(c.sheet), c.want) << c.sheet;
    // The box is for an editor that can't be reached; a FALSE answer from a running one stays
    // silent.
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(calls(), (std::vector<std::string>{"DeleteProviderSheet Sheet1",
                                                 "DeleteProviderSheet Gone",
                                                 "DeleteProviderSheet NoDocument"}));
}

TEST_F(ProviderWizardTest, DriverCallsTheSixMembersByIdAndCarriesTheEditorsErrors) {
    registerEditor();
    CProviderWizardDriver driver;
    // Create comes first, since the calls below need the object it obtains.
    ASSERT_EQ(driver.Create(), automation::S_OK);
    EXPECT_EQ(driver.SetActionName("Daily"), automation::S_OK);
    std::string sheet;
    EXPECT_EQ(driver.ProviderWizardStart(&sheet), automation::S_OK);
    // The name is built from the action set just before. The first sheet made in a home has no
    // number; a second start would give "Daily sheet 2".
    EXPECT_EQ(sheet, "Daily sheet");
    int32_t result = 99;
    EXPECT_EQ(driver.SetCommandStyring("#Show,#Print Book", sheet, &result), automation::S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(driver.CreateProviderSheetDlg("Old", &result), automation::S_OK);
    std::string edited;
    EXPECT_EQ(driver.GetEditedNewPvdSheetName(&edited), automation::S_OK);
    EXPECT_EQ(edited, "Old renamed");
    EXPECT_EQ(driver.DeleteProviderSheet("NoDocument", &result), automation::S_OK);
    // A missing document is an ordinary result: the call succeeds and -1 arrives in the result.
    EXPECT_EQ(result, -1);
    // A raised error comes back as the general exception code; the specific 62110 has to be told
    // apart through the driver's stored error.
    EXPECT_EQ(driver.DeleteProviderSheet("Gone", &result), automation::DISP_E_EXCEPTION);
    EXPECT_TRUE(driver.lastErrorWasNoSuchSheet());
    EXPECT_EQ(driver.error().description, "The designated Provider Sheet is not registered.");
    // A cancelled wizard gives an empty name.
    EXPECT_EQ(driver.SetActionName("Cancel"), automation::S_OK);
    // The string still holds "Daily sheet", so the empty value below proves it was overwritten.
    EXPECT_EQ(driver.ProviderWizardStart(&sheet), automation::S_OK);
    EXPECT_EQ(sheet, "");
    driver.Release();
    // With the object released the call fails locally, which is why "ActionName x" is absent from
    // the list below.
    EXPECT_EQ(driver.SetActionName("x"), automation::E_POINTER);
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "ActionName Daily", "ProviderWizardStart",
                           "SetCommandStyring #Show,#Print Book | Daily sheet",
                           "CreateProviderSheetDlg Old", "DeleteProviderSheet NoDocument",
                           "DeleteProviderSheet Gone", "ActionName Cancel",
                           "ProviderWizardStart"}));
}

}  // namespace
