// Tables published at start and republished when a project is loaded, files that are no project,
// balls that lie about their sizes, logon levels, the database kinds without an engine, and
// the end of the server as its clients see it.
#include "server_fixture.h"

#include "planbase/npj_records.h"
#include "tolapi/access_level.h"
#include "tolapi/ball_command.h"
#include "tolapi/controller_types.h"
#include "tolapi/environment.h"
#include "tolapi/published_tables.h"

#include <fstream>

namespace tollan_test {
namespace {

using tolapi::EConnector_Kind;

// A Look on one of the server's tables.
class TableLook {
public:
    // Opens a Look connector and enters it on the table. The checks are EXPECT because a
    // constructor cannot hold gtest's ASSERT; a failure here is recorded and the test runs on.
    TableLook(tolapi::CWYRMaster& master, uint32_t tableId) {
        EXPECT_EQ(m_look.Init(&master, 0, 0x30000, EConnector_Kind::Look), 0);
        EXPECT_EQ(m_look.Entrance(tableId), 0);
    }
    // A copy of the table as it is now; `reopened` tells whether it was republished.
    Bytes read(bool* reopened = nullptr) {
        bool again = false;
        // A failed attach returns no bytes and leaves `*reopened` as the caller set it. A caller
        // therefore presets the flag to the opposite of what it expects, so a read that never
        // happened cannot pass for the right answer.
        if (m_look.AttachProgram(again) != 0) return {};
        const auto* data = static_cast<const uint8_t*>(m_look.GetBlock()->MemAccess());
        // The bytes are copied between attach and detach, so callers can go on examining a table
        // after the server has published a newer one.
        Bytes copy(data, data + m_look.GetBlock()->GetMemSize());
        m_look.DetachProgram();
        if (reopened != nullptr) *reopened = again;
        return copy;
    }
    tolapi::CConnector& connector() { return m_look; }

private:
    tolapi::CConnector m_look;
};

std::vector<std::string> nodeNames(const Bytes& table) {
    std::vector<std::string> names;
    // Returning true keeps the walk going, so every node of the table lands in the list, in table
    // order. A table without nodes gives an empty list, which is how the tests recognise that no
    // project is loaded.
    tolapi::ForEachNodeProperty(table.data(), table.size(), [&](const tolapi::CNodeProperty& node) {
        names.emplace_back(node.NodeName);
        return true;
    });
    return names;
}

class ProjectAndLifecycleTest : public TollanServerTest {
protected:
    // A project of two nodes, one symbol and one action, made with the project file database.
    std::string makeProject() {
        planbase::CActionDB action;
        action.ActionName = "Report";
        action.AttachmentObject = "TolCsv.ActionContent";
        // The number doubles as the device address of the action: the republish test writes to
        // 0xF000 under kActionDevCode and expects this action to be found there.
        action.ActionNo = 0xF000;
        action.Parameter = "file=report.csv";
        return makeTwoNodeProject({.pressSymbols = {{"Speed", "D100"}}, .actions = {action}});
    }

    // The server still answers: a node search finds both nodes.
    void expectServerAnswers() {
        // BallBytes takes the kind, the size of the whole ball and the size of the request. The
        // request starts after 24 bytes of head, so the 7213 bytes of the search come on top of
        // those 24.
        const Answer search = throwBall(BallBytes(13, 7213 + 24, 16));
        // An ASSERT in a helper leaves only the helper. The calling test goes on, though it is
        // already marked as failed.
        ASSERT_EQ(search.throwResult, 0);
        EXPECT_EQ(search.answerCode, 0u);
        EXPECT_EQ(search.u32(40), 2u);
    }

    uint32_t accessLevel() { return m_master.GetImage()->accessLevel; }
};

TEST_F(ProjectAndLifecycleTest, InstallTablesArePublishedAtStart) {
    // Status 2 stands here while the server runs; the last test of this file expects 0 in the same
    // place after the stop.
    EXPECT_EQ(m_master.GetImage()->programStatus[0], 2u);
    tolapi::CLookCncPlc types;
    ASSERT_EQ(types.Init(&m_master, 0, 0x30000, EConnector_Kind::Look), 0);
    ASSERT_EQ(types.CreateTable(), 0);
    EXPECT_EQ(types.GetLadderTabCount(), 3);
    // 77 is the controller type the tests use for RELAY2, and 16, looked up in the limits below,
    // is the one of PRESS1.
    ASSERT_NE(types.PLCTypeToTbl(77), nullptr);
    TableLook limits(m_master, tolapi::kDevLimitTableId);
    const Bytes table = limits.read();
    const tolapi::CDevLimitTbl* uc16 = tolapi::FindDevLimitTbl(table.data(), table.size(), 16);
    ASSERT_NE(uc16, nullptr);
    EXPECT_GT(uc16->WordCount, 0u);
    TableLook nodes(m_master, tolapi::kNodeTableId);
    EXPECT_TRUE(nodeNames(nodes.read()).empty()) << "no project loaded yet";
}

TEST_F(ProjectAndLifecycleTest, LoadedProjectIsRepublishedToEveryLook) {
    TableLook nodes(m_master, tolapi::kNodeTableId);
    TableLook symbols(m_master, tolapi::kSymbolTableId);
    TableLook actions(m_master, tolapi::kActionTableId);
    // Preset to true so that the first read has to write false: entering a table and reading it
    // for the first time does not count as a republish.
    bool reopened = true;
    nodes.read(&reopened);
    EXPECT_FALSE(reopened);

    const std::string path = makeProject();
    const Answer load = loadProject(path);
    ASSERT_EQ(load.throwResult, 0);
    ASSERT_EQ(load.answerCode, 0u);
    EXPECT_EQ(load.u32(32), 7u) << "the flags come back unchanged";

    const Bytes nodeTable = nodes.read(&reopened);
    EXPECT_TRUE(reopened);
    // The node table begins with the path of the loaded project as zero-terminated text, so the
    // start of the table can be read as a C string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(nodeTable.data())), path);
    EXPECT_EQ(nodeNames(nodeTable), (std::vector<std::string>{"PRESS1", "RELAY2"}));
    const Bytes symbolTable = symbols.read(&reopened);
    EXPECT_TRUE(reopened);
    // The count is asserted before the copy below, because the first symbol record, at byte 4, is
    // there to be read only if the table holds one.
    ASSERT_EQ(tolapi::UsableSymbolCount(symbolTable.data(), symbolTable.size()), 1u);
    tolapi::CSymbol symbol;
    std::memcpy(&symbol, symbolTable.data() + 4, sizeof symbol);
    EXPECT_STREQ(symbol.Name, "Speed");
    const Bytes actionTable = actions.read(&reopened);
    EXPECT_TRUE(reopened);
    tolapi::CAction action;
    // The action records start at byte 8, and byte 4 tells how many there are: 1 here, 0 once the
    // project is dropped. The size is asserted first so that neither read runs past the copy.
    ASSERT_GE(actionTable.size(), 8 + sizeof action);
    EXPECT_EQ(actionTable[4], 1);
    std::memcpy(&action, actionTable.data() + 8, sizeof action);
    EXPECT_EQ(action.ActionNo, 0xF000u);
    EXPECT_STREQ(action.Name, "Report");

    // A write to the action device reaches the action's module only through the driver.
    tolapi::CDevSpecification spec{};
    spec.nodeAddress = 0x0A0100FE;
    spec.device = {tolapi::kActionDevCode, 0xF000};
    spec.packUnit = 1;
    spec.count = 1;
    // The two data bytes are one word, low byte first, so {1, 0} writes the value 1, matching unit
    // 1 and count 1. The action exists, yet the write is refused with 9425; the next address,
    // which has no action, gets the different code 9426.
    EXPECT_EQ(writeDevices(spec, {1, 0}).answerCode, 9425u);
    spec.device.address = 0xF001;
    EXPECT_EQ(writeDevices(spec, {1, 0}).answerCode, 9426u) << "no action at that position";
}

TEST_F(ProjectAndLifecycleTest, AnEmptyPathDropsTheLoadedProject) {
    ASSERT_EQ(loadProject(makeProject()).answerCode, 0u);
    TableLook nodes(m_master, tolapi::kNodeTableId);
    TableLook actions(m_master, tolapi::kActionTableId);
    // This read also takes note of the table as loaded, so the `reopened` seen after the second
    // load can only come from dropping the project.
    ASSERT_EQ(nodeNames(nodes.read()).size(), 2u);
    const Answer load = loadProject("");
    ASSERT_EQ(load.throwResult, 0);
    EXPECT_EQ(load.answerCode, 0u);
    bool reopened = false;
    const Bytes nodeTable = nodes.read(&reopened);
    EXPECT_TRUE(reopened);
    // An empty path at the start of the table is the sign that no project is loaded. The table
    // itself stays published and can still be read.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(nodeTable.data())), "");
    EXPECT_TRUE(nodeNames(nodeTable).empty());
    const Bytes actionTable = actions.read(&reopened);
    EXPECT_TRUE(reopened);
    ASSERT_GE(actionTable.size(), 8u);
    EXPECT_EQ(actionTable[4], 0) << "no action is left";
    expectServerAnswers();
}

TEST_F(ProjectAndLifecycleTest, FileThatIsNoProjectIsRefusedClearly) {
    const std::string text = (home() / "notes.npj").string();
    std::ofstream(text) << "this is a text file, not a project\n";
    const std::string empty = (home() / "empty.npj").string();
    // Opening the stream for output creates the file and closing it at once leaves it with no
    // bytes, a different case from a path that does not exist.
    std::ofstream(empty).close();
    const std::string folder = home().string();
    const std::string missing = (home() / "missing.npj").string();
    // This path goes through a regular file as if it were a folder, so opening it fails for
    // another reason than a missing name, but the answer must be the same 9340.
    const std::string underFile = text + "/plant.npj";
    struct Case {
        std::string path;
        uint32_t code;
    };
    // Content that is no project answers 9300; a file that cannot be reached the file-access code.
    const Case cases[] = {{text, 9300}, {empty, 9300}, {folder, 9300}, {missing, 9340},
                          {underFile, 9340}};
    TableLook nodes(m_master, tolapi::kNodeTableId);
    // The first read settles the Look on the current table; any republish by one of the refused
    // loads would then show up in the read after the loop.
    nodes.read();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Answer load = loadProject(c.path);
        ASSERT_EQ(load.throwResult, 0);
        EXPECT_EQ(load.answerCode, c.code);
    }
    bool reopened = true;
    nodes.read(&reopened);
    EXPECT_FALSE(reopened) << "a refused load leaves the tables as they were";
    EXPECT_FALSE(std::filesystem::exists(missing)) << "refusing makes no file";
    expectServerAnswers();
}

TEST_F(ProjectAndLifecycleTest, BallsWithAbsurdSizesGetAnErrorAndTheServerGoesOn) {
    struct Case {
        const char* what;
        BallBytes ball;
        uint32_t code;
    };
    tolapi::CDevSpecification huge{};
    huge.nodeAddress = kPressIp;
    huge.packUnit = 2;
    // The largest count a 16-bit field can hold, so the data it asks for cannot fit in the 100 or
    // 200 bytes of the balls below.
    huge.count = 0xFFFF;
    char longPath[256];
    // All 256 bytes are filled, with no terminating zero. Placed at byte 36 they end at 292,
    // exactly the end of that ball, so a reader looking for the end of the text would run out of
    // it.
    std::memset(longPath, 'a', sizeof longPath);
    // Offsets count from the start of the ball. In the compound case the 32-byte specification at
    // 56 ends at 88, where the false count is written, and the request ends at 24 + 68 = 92. The
    // backup case claims 0x40000000 bytes, 1 GiB, in a ball of 100.
    const Case cases[] = {
        {"compound count beyond the ball",
         BallBytes(5, 200, 68).raw(56, &huge, 32).u32(88, 0xFFFFFFFF), 9505},
        {"read data beyond the ball", BallBytes(5, 200, 68).raw(56, &huge, 32), 9505},
        {"request size beyond the ball", BallBytes(13, 100, 0x7FFFFFFF), 9505},
        {"write data beyond the ball", BallBytes(6, 100, 76).raw(60, &huge, 32), 9505},
        {"backup block beyond the ball",
         BallBytes(19, 100, 76).u32(32, kPressIp).u32(52, 0x40000000), 9505},
        {"project path without its end", BallBytes(11, 292, 268).raw(36, longPath, 256), 9505},
        {"a read ball too small for its command", BallBytes(5, 40, 16), 9505},
        {"no ball head", BallBytes(13, 100, 16).u32(0, 0), 9505},
        {"unit that is none", BallBytes(5, 200, 68).u32(64, 0x00010009), 9459},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = throwBall(c.ball);
        // The throw must succeed even for a malformed ball: the server takes it and puts the
        // refusal into the answer code, which is checked apart from the delivery.
        ASSERT_EQ(answer.throwResult, 0);
        EXPECT_EQ(answer.answerCode, c.code);
    }
    // A ball without room for an answer code is refused outright.
    ASSERT_EQ(m_pitcher->CreateBall(24, tolapi::kServerCatcherId), 0);
    std::memcpy(m_pitcher->GetBlock()->MemAccess(), BallBytes(13, 28, 0).bytes().data(), 24);
    EXPECT_EQ(m_pitcher->ThrowBall(tolapi::kThrowPumpAll, false), 9332);
    expectServerAnswers();
}

TEST_F(ProjectAndLifecycleTest, DatabaseKindsAnswerNotAvailable) {
    for (uint16_t kind = 263; kind <= 268; ++kind) {
        // This one kind succeeds without an engine, so it is left out here and has its own test
        // below.
        if (kind == static_cast<uint16_t>(tolapi::BallSaveDB)) continue;
        SCOPED_TRACE(kind);
        const Answer answer = throwBall(BallBytes(kind, 400, 12));
        ASSERT_EQ(answer.throwResult, 0);
        EXPECT_EQ(answer.answerCode, 9350u);
    }
}

// Without a database engine the server holds no database settings: saving them into a project
// file writes nothing and succeeds, but the path must be a text that ends within its field.
TEST_F(ProjectAndLifecycleTest, SavingDatabaseSettingsWithoutAnEngineWritesNothing) {
    const std::string path = (home() / "saved.npj").string();
    EXPECT_EQ(throwBall(BallBytes(static_cast<uint16_t>(tolapi::BallSaveDB), 300, 269).raw(32, path.c_str(), path.size())).answerCode, 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The path field starts at 32 and the request ends at 24 + 269 = 293, which leaves 261 bytes.
    // This text fills them all without a zero; the 7 spare bytes of the 300-byte ball do not count
    // as part of the field.
    const std::string endless(261, 'a');
    EXPECT_EQ(throwBall(BallBytes(static_cast<uint16_t>(tolapi::BallSaveDB), 300, 269).raw(32, endless.c_str(), endless.size())).answerCode,
              9505u);
    expectServerAnswers();
}

TEST_F(ProjectAndLifecycleTest, RemoteLogonSetsTheLevelOfTheCode) {
    EXPECT_EQ(accessLevel(), 15u) << "no code set: administrator";
    tolapi::CEnvironment environment;
    tolapi::CWP codes(&environment);
    // "boss" becomes the code for level 15 and "look" the one for level 3, as the logons below
    // show. Before any code is set, everyone has level 15.
    ASSERT_EQ(codes.SetCodeRegistry("boss", "", "look", "", 0), 1);
    auto logon = [&](const char* code) {
        // Kind 14 logs on with a code at byte 36; kind 15 logs off and carries only the node
        // address. Both use the same 44 bytes, 24 of head and 20 of request, leaving 8 for the
        // code.
        BallBytes ball(code != nullptr ? 14 : 15, 44, 20);
        ball.u32(32, kPressIp);
        if (code != nullptr) ball.raw(36, code, std::strlen(code));
        return throwBall(ball).answerCode;
    };
    EXPECT_EQ(logon("look"), 0u);
    EXPECT_EQ(accessLevel(), 3u);
    // Codes are compared with regard to case, so the right word in capitals is refused.
    EXPECT_EQ(logon("LOOK"), 9406u);
    EXPECT_EQ(accessLevel(), 3u) << "a wrong code changes nothing";
    // A logon may raise the level straight from 3 to 15, without a logoff in between.
    EXPECT_EQ(logon("boss"), 0u);
    EXPECT_EQ(accessLevel(), 15u);
    EXPECT_EQ(logon(nullptr), 0u);
    EXPECT_EQ(accessLevel(), 3u) << "logoff leaves read only, from which a user can log on";

    // The server checks the level itself, whatever a client checked before sending.
    const tolapi::CDevSpecification spec = device(kPressIp, 16, "D1", 1, 1);
    // At level 3 reading still works, while a device write and a project load are refused, each
    // with its own code.
    EXPECT_EQ(readDevices(spec).answerCode, 0u);
    EXPECT_EQ(writeDevices(spec, {1, 0}).answerCode, 9369u);
    EXPECT_EQ(loadProject(makeProject()).answerCode, 9370u);
}

TEST_F(ProjectAndLifecycleTest, StoppedServerClosesEveryConnector) {
    TableLook nodes(m_master, tolapi::kNodeTableId);
    TableLook actions(m_master, tolapi::kActionTableId);
    expectServerAnswers();  // the pitcher is the catcher's partner now
    EXPECT_EQ(stopServer(), 0);
    auto closed = [&](tolapi::CConnector& connector) {
        // The closed mark is read from the connector's own slot, so a client can learn of the
        // server's end without throwing a ball.
        return (connector.GetConnector()->flags & tolapi::kSlotClosed) != 0;
    };
    // The two Looks are given up to 10 seconds, with messages pumped meanwhile, rather than being
    // expected closed the moment the server has ended.
    EXPECT_TRUE(
        pumpUntil([&] { return closed(nodes.connector()) && closed(actions.connector()); }, 10s));
    EXPECT_TRUE(closed(*m_pitcher));
    EXPECT_EQ(m_master.GetImage()->programStatus[0], 0u);
    EXPECT_EQ(m_master.FindSlot(1), nullptr) << "the catcher's slot is free";
    // With no catcher left, the throw itself fails with 9346; there is no answer code to look at.
    EXPECT_EQ(throwBall(BallBytes(13, 7213 + 24, 16)).throwResult, 9346);
}

}  // namespace
}  // namespace tollan_test
