// The seam to the action modules: a write to an action device of the loaded project reaches the
// ActionWriter given to the server, with the action's record and the values written. The server
// runs on a thread of the test program here, so the test can hand it its writer.
#include "server_fixture.h"

#include "tollan/tollan_server.h"

#include "planbase/base_project.h"
#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"

namespace tollan_test {
namespace {

class RecordingWriter : public outside::tollan::ActionWriter {
public:
    uint32_t writeAction(const tolapi::CAction& action, const tolapi::CDevSpecification& spec,
                         const uint8_t* data, uint32_t size) override {
        name = action.Name;
        parameter = action.Parameter;
        address = spec.device.address;
        values.assign(data, data + size);
        return 0;
    }
    std::string name, parameter;
    uint16_t address = 0;
    Bytes values;
};

class ActionSeamTest : public TollanServerTest {
protected:
    ActionSeamTest() { m_withChildren = false; }

    RecordingWriter m_writer;
};

TEST_F(ActionSeamTest, WriteToAnActionDeviceReachesTheActionsModule) {
    startInProcess({}, [&](outside::tollan::TollanServer& server) {
        server.setActionWriter(&m_writer);
    });
    const std::string path = (home() / "actions.npj").string();
    ASSERT_EQ(planbase::createBaseProject(path), 0);
    NpjTableHandle handle = nullptr;
    ASSERT_TRUE(CDBActionWriteOpen(&handle, path.c_str()));
    for (auto [name, number] : {std::pair{"First", 0xF000}, std::pair{"Second", 0xF001}}) {
        planbase::CActionDB action;
        action.ActionName = name;
        action.AttachmentObject = "TolCsv.ActionContent";
        action.ActionNo = number;
        action.Parameter = std::string("param of ") + name;
        ASSERT_TRUE(CDBActionRecordWrite(handle, &action));
    }
    ASSERT_TRUE(CDBActionClose(handle));
    ASSERT_EQ(loadProject(path).answerCode, 0u);

    tolapi::CDevSpecification spec{};
    spec.nodeAddress = 0x0A0100FE;
    spec.device = {tolapi::kActionDevCode, 0xF001};
    spec.packUnit = 1;
    spec.count = 2;
    const Answer answer = writeDevices(spec, {1, 2, 3, 4});
    ASSERT_EQ(answer.throwResult, 0);
    EXPECT_EQ(answer.answerCode, 0u);
    EXPECT_EQ(m_writer.name, "Second");
    EXPECT_EQ(m_writer.parameter, "param of Second");
    EXPECT_EQ(m_writer.address, 0xF001);
    EXPECT_EQ(m_writer.values, (Bytes{1, 2, 3, 4}));
}

}  // namespace
}  // namespace tollan_test
