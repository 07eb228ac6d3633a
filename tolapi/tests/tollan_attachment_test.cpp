// The action-module driver with the test modules installed under the install folder's "Content":
// creation by the ProgID of the installed-modules table, members called by name, the kind
// announced, missing members, raised errors shown once as 9427, and modules refused.
#include "wyr_ctrl_test_support.h"

#include "tolapi/action_content.h"
#include "tolapi/tollan_attachment.h"
#include "tolapi/wyr_ctrl.h"

#include "automation/class_registry.h"
#include "automation/safe_array.h"
#include "platform/message_box_recorder.h"
#include "platform/system_home.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace tolapi;
using namespace wyr_test;
namespace ac = tolapi::action_content;

namespace {

// Tests the driver that binds an action module by ProgID and forwards calls to its members by
// name. The fixture installs the test module, registers its library, then starts a server and a
// client. Most tests get a driver from an action in the server's table, while the refusal tests
// hand a record straight to a driver object. Failures are judged by the returned code together
// with the message boxes recorded since the test began.
CAttachment recordOf(const char* progId) {
    CAttachment record{};
    std::snprintf(record.ProgID, sizeof(record.ProgID), "%s", progId);
    return record;
}

// Makes a one-dimensional array of 32-bit integers with lower bound 0. The array is moved into the
// returned variant, which then owns it.
automation::Variant arrayOf(std::initializer_list<int32_t> values) {
    automation::SafeArray array;
    automation::SafeArray::create(automation::VarType::I4,
                                  {{0, static_cast<uint32_t>(values.size())}}, &array);
    int32_t i = 0;
    for (int32_t v : values) *array.at(i++) = automation::Variant(v);
    return automation::Variant(std::move(array));
}

// The client is declared after the server and TearDown also resets it explicitly, so it is gone
// before the server stops and before the system home is taken down.
class ActionDriverTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override {
        SystemHomeTest::SetUp();
        // The order of the steps matters: the module is copied into the folder before its library
        // is registered from there, and the server runs before the client's Init.
        const auto content = platform::installDir() / "Content";
        std::filesystem::create_directories(content);
        m_module = content / "WyrTestActions.so";
        std::filesystem::copy_file(TOLAPI_TEST_ACTION_MODULE, m_module);
        ASSERT_EQ(automation::registerServerLibrary(m_module.string()), automation::S_OK);
        ASSERT_EQ(m_server.start(), 0);
        m_client = std::make_unique<CWyrCtrl>();
        ASSERT_EQ(m_client->Init(0, 0x20000), 0);
    }
    void TearDown() override {
        m_client.reset();
        SystemHomeTest::TearDown();
    }

    // The driver of an action of the test server's table, made by the client handle.
    std::unique_ptr<ITollanAttachment> driverOf(const char* actionName) {
        EXPECT_EQ(m_client->AttachAction(), 0);
        const CAction* action = m_client->FindActionOnline(actionName);
        EXPECT_NE(action, nullptr);
        // The action found is copied while the table is still attached, because the pointer refers
        // to table data that must not be used after DetachAction.
        const CAction copy = *action;
        m_client->DetachAction();
        ITollanAttachment* driver = nullptr;
        EXPECT_EQ(m_client->CreateObject(&copy, &driver), 0) << actionName;
        // CreateObject hands over a raw pointer that the caller must delete, so it is wrapped at
        // once. It stays null if nothing was created.
        return std::unique_ptr<ITollanAttachment>(driver);
    }

    // Returns the texts of the boxes shown since the test began, not just the new ones, and checks
    // on the way that they are topmost.
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : m_boxes.shown()) {
            EXPECT_NE(box.flags & platform::MB_TOPMOST, 0u) << box.text;
            texts.push_back(box.text);
        }
        return texts;
    }

    platform::MessageBoxRecorder m_boxes;
    std::filesystem::path m_module;
    TestServer m_server;
    std::unique_ptr<CWyrCtrl> m_client;
};

TEST_F(ActionDriverTest, FullModuleIsCreatedByItsInstalledProgIdAndCalledByName) {
    auto driver = driverOf("REPORT");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetState(), ITollanAttachment::kBound);
    EXPECT_TRUE(driver->IsParameterSheet2Spport());
    // WriteActionPtr is optional: the module lacks it, its id stays -1, and the driver is bound
    // all the same.
    EXPECT_EQ(static_cast<int32_t>(driver->GetRecord().DispIds[ac::kWriteActionPtr]), -1);

    struct KindCase {
        const char* parameter;
        int16_t kind;
    };
    // Kinds 1 to 12 pass unchanged, with 1 and 12 testing the edges. The values 0, 13 and -1 lie
    // outside and become 2.
    for (const KindCase& c :
         {KindCase{"kind=7", 7}, KindCase{"kind=1", 1}, KindCase{"kind=12", 12},
          KindCase{"kind=0", 2}, KindCase{"kind=13", 2}, KindCase{"kind=-1", 2}}) {
        driver->SetParameter(c.parameter);
        EXPECT_EQ(driver->GetDefaultAppKind(), c.kind) << c.parameter;
    }
    EXPECT_EQ(driver->InitAction(5, "REPORT"), 5 + 6);
    EXPECT_EQ(driver->ShowAction(), 55);
    automation::Variant data;
    ASSERT_EQ(driver->ReadAction("LINE1", 3, &data, 3), 0);
    ASSERT_TRUE(data.isArray());
    int32_t last = 0;
    ASSERT_EQ(data.asArray()->at(2)->toI4(&last), automation::S_OK);
    EXPECT_EQ(last, 23);
    automation::Variant written = arrayOf({1, 2, 3});
    EXPECT_EQ(driver->WriteAction("LINE1", 6, &written, 3), 6);
    EXPECT_EQ(driver->ReadActionPtr("LINE1", 2, 0x1234, 1), 0x1234);
    std::string out;
    EXPECT_EQ(driver->ParameterSheet("p", &out), ac::kSheetConfirmed);
    EXPECT_EQ(out, "sheet:p");
    // The text comes back through the out parameter even when the sheet is cancelled, so only the
    // return code tells the two outcomes apart.
    EXPECT_EQ(driver->ParameterSheet2("p", &out, "REPORT"), ac::kSheetCancelled);
    EXPECT_EQ(out, "REPORT:p");
    driver->DeleteAction();
    EXPECT_TRUE(m_boxes.shown().empty()) << "no call above failed";
}

TEST_F(ActionDriverTest, ErrorsOfTheModuleAreShownOnceAndBecome9427) {
    auto driver = driverOf("REPORT");
    ASSERT_NE(driver, nullptr);
    automation::Variant written = arrayOf({1});
    // The module raises an error for this name. The driver turns it into a return code and one box
    // with the source, the description and the error number in hex.
    EXPECT_EQ(driver->WriteAction("FAIL", 2, &written, 1), ac::kInterfaceError);
    EXPECT_EQ(boxTexts(),
              (std::vector<std::string>{"WyrTest.WriteAction write refused #80040201h"}));

    // With this parameter the module raises an error when asked for its kind. That yields the
    // error code, not the fallback 2 used for kinds out of range.
    driver->SetParameter("fail");
    EXPECT_EQ(driver->GetDefaultAppKind(), ac::kInterfaceError);
    EXPECT_EQ(driver->WriteActionPtr("LINE1", 2, 0, 1), ac::kInterfaceError) << "missing member";
    // A plain integer where an array is expected makes the call fail with a system error. That
    // text can vary, so only its start and the '#' are compared.
    automation::Variant notAnArray(int32_t{4});
    EXPECT_EQ(driver->WriteAction("LINE1", 2, &notAnArray, 1), ac::kInterfaceError);
    const auto texts = boxTexts();
    // Four boxes are expected: the one from the first write plus one for each of the three
    // failures after it.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1], "WyrTest.DefaultAppKind kind unknown #80004005h");
    EXPECT_EQ(texts[2], "WyrTest.ActionContent Action Member(WriteActionPtr) is cannot cognition");
    EXPECT_EQ(texts[3].rfind("WriteAction ", 0), 0u)
        << "a system error names the member: " << texts[3];
    EXPECT_NE(texts[3].find('#'), std::string::npos);
}

TEST_F(ActionDriverTest, LeanModuleHasOnlyTheRequiredMembers) {
    auto driver = driverOf("QUIET");
    ASSERT_NE(driver, nullptr);
    EXPECT_FALSE(driver->IsParameterSheet2Spport());
    EXPECT_EQ(driver->GetDefaultAppKind(), 2) << "13 is taken as 2";
    EXPECT_EQ(driver->InitAction(1, "QUIET"), 0);
    driver->DeleteAction();
    std::string out = "old";
    // A missing ParameterSheet2 returns the error code silently, whereas the missing ShowAction
    // below also shows a box.
    EXPECT_EQ(driver->ParameterSheet2("p", &out, "QUIET"), ac::kInterfaceError);
    EXPECT_TRUE(m_boxes.shown().empty()) << "missing optional members that are skipped say nothing";
    EXPECT_EQ(driver->ShowAction(), ac::kInterfaceError);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                              "WyrTestLean.ActionContent Action Member(ShowAction) is cannot "
                              "cognition"}));
}

TEST_F(ActionDriverTest, ModuleWithoutARequiredMemberIsRefusedOnce) {
    const CAttachment broken = recordOf(kBrokenModule);
    // The driver is used directly here, so its state can still be read after the creation has
    // failed.
    ITollanAttachment driver;
    EXPECT_EQ(driver.CreateObjectInterface(&broken), 0);
    EXPECT_EQ(driver.GetState(), ITollanAttachment::kFailed);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                              "WyrTestBroken.ActionContent Action Member(DefaultAppKind) is cannot "
                              "cognition"}));
    // The failed state is kept in the driver, so the second attempt returns 0 without looking at
    // the module again and without a second box.
    EXPECT_EQ(driver.CreateObjectInterface(&broken), 0);
    EXPECT_EQ(m_boxes.shown().size(), 1u) << "a failed driver is not tried again";
    EXPECT_EQ(driver.ShowAction(), ac::kInterfaceError);
}

TEST_F(ActionDriverTest, OnlyInstalledInProcessModulesAreCreated) {
    // The same classes registered from a library outside "Content".
    ASSERT_EQ(automation::registerServerLibrary(TOLAPI_TEST_ACTION_MODULE), automation::S_OK);
    // The first ProgID is registered, but its library lies outside the content folder, so
    // registration alone is not enough. The second names a class that the test never registers.
    for (const char* progId : {kFullModule, "Nobody.ActionContent", ""}) {
        const CAttachment record = recordOf(progId);
        ITollanAttachment driver;
        EXPECT_EQ(driver.CreateObjectInterface(&record), 0) << progId;
    }
    EXPECT_TRUE(m_boxes.shown().empty()) << "creation failures show nothing";
    // Registered back in place, it is created again.
    ASSERT_EQ(automation::registerServerLibrary(m_module.string()), automation::S_OK);
    const CAttachment record = recordOf(kFullModule);
    // A new driver is needed, since one that has failed does not try again.
    ITollanAttachment driver;
    EXPECT_EQ(driver.CreateObjectInterface(&record), 1);
    // The bound state is answered before the record is looked at, which is why a null record does
    // no harm here.
    EXPECT_EQ(driver.CreateObjectInterface(nullptr), 1) << "bound stays bound";
}

}  // namespace
