// Writes to an action device reach the action's module through the server's own writer: the test
// action modules are installed under the install folder's "Content" and registered before
// TOLLAN.EXE starts, so its installed-modules table lists them; a project with an action of the
// full test module is loaded, and the module's WriteAction result (the sum of the values it was
// given) comes back as the write's answer code.
#include "server_fixture.h"

#include "planbase/base_project.h"
#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"
#include "tolapi/published_tables.h"

#include "automation/class_registry.h"
#include "platform/system_home.h"

#include <algorithm>
#include <cstring>

namespace tollan_test {
namespace {

namespace fs = std::filesystem;

class ActionModuleTest : public TollanServerTest {
protected:
    ActionModuleTest() { m_withChildren = false; }
    void SetUp() override {
        TollanServerTest::SetUp();
        const fs::path content = platform::installDir() / "Content";
        fs::create_directories(content);
        const fs::path module = content / "WyrTestActions.so";
        fs::copy_file(TOLLAN_TEST_ACTION_MODULE, module);
        ASSERT_EQ(automation::registerServerLibrary(module.string()), automation::S_OK);
        // A class whose library lies outside "Content" is no installed module.
        ASSERT_EQ(automation::registerInprocClass("Elsewhere.ActionContent",
                                                  "{6b1e0c52-0d1a-4c6e-9f31-5a0a7e3c1f00}",
                                                  (home() / "Elsewhere.so").string()),
                  automation::S_OK);
        startNodes();
        startServer();
    }

    std::vector<std::string> installedProgIds() {
        tolapi::CConnector look;
        EXPECT_EQ(look.Init(&m_master, 0, 0x30000, tolapi::EConnector_Kind::Look), 0);
        EXPECT_EQ(look.Entrance(tolapi::kAttachmentTableId), 0);
        bool again = false;
        std::vector<std::string> ids;
        if (look.AttachProgram(again) != 0) return ids;
        const auto* table =
            static_cast<const tolapi::CProgramATTImage*>(look.GetBlock()->MemAccess());
        const size_t size = look.GetBlock()->GetMemSize();
        for (tolapi::DWORD n = 1; n <= table->usableCount(size); ++n)
            ids.emplace_back(table->GetAttachment(n, size)->ProgID);
        look.DetachProgram();
        return ids;
    }

    // The data-kind word of the first record of the published action table; -1 when unread.
    int firstActionKind() {
        tolapi::CConnector look;
        EXPECT_EQ(look.Init(&m_master, 0, 0x30000, tolapi::EConnector_Kind::Look), 0);
        EXPECT_EQ(look.Entrance(tolapi::kActionTableId), 0);
        bool again = false;
        if (look.AttachProgram(again) != 0) return -1;
        const auto* area = static_cast<const uint8_t*>(look.GetBlock()->MemAccess());
        int kind = -1;
        if (look.GetBlock()->GetMemSize() >= sizeof(tolapi::CProgramACTImage) + tolapi::kActionFixedSize) {
            tolapi::CAction record;
            std::memcpy(&record, area + sizeof(tolapi::CProgramACTImage), sizeof record);
            kind = record.Reserved181;
        }
        look.DetachProgram();
        return kind;
    }

    std::string makeProject() {
        const std::string path = (home() / "actions.npj").string();
        EXPECT_EQ(planbase::createBaseProject(path), 0);
        NpjTableHandle handle = nullptr;
        EXPECT_TRUE(CDBActionWriteOpen(&handle, path.c_str()));
        planbase::CActionDB action;
        action.ActionName = "Summer";
        action.AttachmentObject = "WyrTest.ActionContent";
        action.ActionNo = 0xF000;
        action.Parameter = "kind=3";
        EXPECT_TRUE(CDBActionRecordWrite(handle, &action));
        EXPECT_TRUE(CDBActionClose(handle));
        return path;
    }

    Answer writeWords(const Bytes& data, uint16_t count) {
        tolapi::CDevSpecification spec{};
        spec.nodeAddress = 0x0A0100FE;
        spec.device = {tolapi::kActionDevCode, 0xF000};
        spec.packUnit = tolapi::PackUnitWord16;
        spec.count = count;
        return writeDevices(spec, data);
    }
};

TEST_F(ActionModuleTest, InstalledModulesAreTheActionClassesUnderContent) {
    std::vector<std::string> ids = installedProgIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"WyrTest.ActionContent",
                                             "WyrTestBroken.ActionContent",
                                             "WyrTestLean.ActionContent"}));
}

TEST_F(ActionModuleTest, WriteToTheActionDeviceReachesItsModule) {
    EXPECT_EQ(writeWords({1, 0}, 1).answerCode, 9426u) << "no project, no action";
    const std::string path = makeProject();
    ASSERT_EQ(loadProject(path).answerCode, 0u);

    EXPECT_EQ(firstActionKind(), 3) << "the module's data kind for its parameter \"kind=3\"";

    // 5 + 7 + 30: the module summed what it was given.
    Answer answer = writeWords({5, 0, 7, 0, 30, 0}, 3);
    ASSERT_EQ(answer.throwResult, 0);
    EXPECT_EQ(answer.answerCode, 42u);
    // Signed 16-bit values reach the module as such.
    EXPECT_EQ(writeWords({0xFF, 0xFF, 3, 0}, 2).answerCode, 2u);

    // A reload tears the module's object down and makes a new one.
    ASSERT_EQ(loadProject(path).answerCode, 0u);
    EXPECT_EQ(writeWords({9, 0}, 1).answerCode, 9u);
    EXPECT_EQ(stopServer(), 0);
}

}  // namespace
}  // namespace tollan_test
