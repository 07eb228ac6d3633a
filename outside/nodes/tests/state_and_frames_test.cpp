// What survives a restart (state file on request and at SIGTERM), malformed frames refused
// without bringing the program down, and the clock.
#include "node_fixture.h"

#include <sys/socket.h>

namespace outside::nodes::test {
namespace {

using namespace std::chrono_literals;

// Builds a frame whose head can lie. `length` is written as given and is not derived from
// `payload`, so a case can announce 5000 bytes and send none, which the ordinary request calls are
// not used for here.
std::vector<uint8_t> rawFrame(uint32_t magic, uint32_t id, uint16_t kind, uint32_t length,
                              const std::vector<uint8_t>& payload = {}) {
    FrameHead head;
    head.magic = magic;
    head.id = id;
    head.kind = kind;
    head.length = length;
    // The buffer gets its full head size first because `encodeHead` writes through a bare pointer;
    // the payload is then appended behind it.
    std::vector<uint8_t> frame(kFrameHeadSize);
    encodeHead(head, frame.data());
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// Changes one thing of each kind that has to survive a restart: words, a bit, backup bytes, a new
// card file and a deleted one. `expectEverything` checks exactly these values, so the two must be
// changed together. A failed ASSERT leaves this helper, not the calling test.
void writeEverything(NodeProgramTest* t, NodeClient& press, const DEVADRSTR& d500, const DEVADRSTR& m200) {
    ASSERT_EQ(press.writeDevice(d500, DeviceUnit::Word16, {500, 501}), NodeStatus::Ok);
    ASSERT_EQ(press.writeDevice(m200, DeviceUnit::Bit, {1}), NodeStatus::Ok);
    ASSERT_EQ(press.writeBackup(1000, {9, 8, 7}), NodeStatus::Ok);
    std::vector<uint8_t> file = {'h', 'i'};
    ASSERT_EQ(press.cardFile(RequestKind::CardWrite, "NEW.TXT", file), NodeStatus::Ok);
    ASSERT_EQ(press.cardFile(RequestKind::CardDelete, "LOG00001.CSV", file), NodeStatus::Ok);
}

// The counterpart of `writeEverything`, run against a newly started program. The deletion is
// checked as well: LOG00001.CSV must stay gone although the program has read its plant again.
void expectEverything(NodeClient& press, const DEVADRSTR& d500, const DEVADRSTR& m200) {
    std::vector<uint32_t> values;
    ASSERT_EQ(press.readDevice(d500, DeviceUnit::Word16, 2, values), NodeStatus::Ok);
    EXPECT_EQ(values, (std::vector<uint32_t>{500, 501}));
    ASSERT_EQ(press.readDevice(m200, DeviceUnit::Bit, 1, values), NodeStatus::Ok);
    EXPECT_EQ(values, std::vector<uint32_t>{1});
    std::vector<uint8_t> bytes;
    ASSERT_EQ(press.readBackup(1000, 3, bytes), NodeStatus::Ok);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 8, 7}));
    ASSERT_EQ(press.cardFile(RequestKind::CardRead, "NEW.TXT", bytes), NodeStatus::Ok);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'h', 'i'}));
    EXPECT_EQ(press.cardFile(RequestKind::CardRead, "LOG00001.CSV", bytes), NodeStatus::NoSuchFile);
}

// The kill gives the program no chance to write at its end, so what is found afterwards can only
// come from the SaveState request.
TEST_F(NodeProgramTest, StateSavedOnRequestIsThereAfterAKill) {
    startProgram();
    const DEVADRSTR d500 = device(16, "D500", 0), m200 = device(16, "M200", 1);
    {
        NodeClient press = connect(kPress);
        writeEverything(this, press, d500, m200);
        ASSERT_EQ(press.request(RequestKind::SaveState, {}).status, NodeStatus::Ok);
    }
    m_program.kill();  // no chance to save again
    startProgram();
    NodeClient press = connect(kPress);
    expectEverything(press, d500, m200);
}

// The same round trip without a SaveState request: here the orderly stop alone has to write the
// state, and exit code 0 is required before the second start means anything.
TEST_F(NodeProgramTest, StateSavedAtSigtermIsThereAfterARestart) {
    startProgram();
    const DEVADRSTR d500 = device(16, "D500", 0), m200 = device(16, "M200", 1);
    {
        NodeClient press = connect(kPress);
        writeEverything(this, press, d500, m200);
    }
    ASSERT_EQ(stopProgram(), 0) << m_program.output();
    startProgram();
    NodeClient press = connect(kPress);
    expectEverything(press, d500, m200);
}

// The first start and stop leave a state file made for the test plant; the program is then run on
// a changed plant with that same file and must refuse it.
TEST_F(NodeProgramTest, StateOfAnotherPlantIsRefused) {
    startProgram();
    ASSERT_EQ(stopProgram(), 0);
    // The same node name on another type: its device areas differ.
    std::string other = kTestPlant;
    // The 9 is the length of "type = 77"; the replacement is one character longer, which `replace`
    // allows.
    other.replace(other.find("type = 77"), 9, "type = 160");
    {
        std::ofstream out(plantPath());
        out << other;
    }
    auto [code, output] = testing_support::runChild(
        "node_program", {plantPath().string(), "--tables", NODES_TABLES_DIR, "--any-port", "--state",
                         statePath().string()},
        30s);
    EXPECT_EQ(code, 1);
    EXPECT_NE(output.find("device areas do not match"), std::string::npos) << output;
}

// The second argument `false` starts the program without a state file, so there is nowhere to save
// and the request must say so.
TEST_F(NodeProgramTest, SaveStateWithoutAStateFileIsRefused) {
    startProgram(kTestPlant, false);
    NodeClient press = connect(kPress);
    EXPECT_EQ(press.request(RequestKind::SaveState, {}).status, NodeStatus::NoStateFile);
}

// `id` is the number written into the frame's head, used to wait for the matching reply. `closes`
// tells whether the node is expected to end the connection after refusing the frame.
struct BadFrame {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t id;
    NodeStatus expected;
    bool closes;
};

// Separates two degrees of refusal. A wrong magic, a length above `kMaxPayload` or a reply kind
// sent as a request gets FrameRefused and ends the connection. An unknown kind or a payload that
// does not fit its kind gets a status of its own, and the same connection goes on working.
TEST_F(NodeProgramTest, MalformedFramesAreRefusedAndTheProgramServesOn) {
    startProgram();
    const std::vector<BadFrame> cases = {
        {"wrong magic", rawFrame(0x12345678, 7, 1, 0), 7, NodeStatus::FrameRefused, true},
        {"absurd length", rawFrame(kFrameMagic, 8, 2, 0xFFFFFFF0u), 8, NodeStatus::FrameRefused, true},
        {"one byte above the limit", rawFrame(kFrameMagic, 9, 2, kMaxPayload + 1), 9, NodeStatus::FrameRefused, true},
        {"reply kind sent as request", rawFrame(kFrameMagic, 10, 0x8001, 0), 10, NodeStatus::FrameRefused, true},
        {"unknown kind", rawFrame(kFrameMagic, 11, 999, 0), 11, NodeStatus::UnknownKind, false},
        {"short device read", rawFrame(kFrameMagic, 12, 2, 3, {1, 2, 3}), 12, NodeStatus::BadPayload, false},
        {"device write with too few values",
         rawFrame(kFrameMagic, 13, 3, 10, {0x00, 0x10, 0, 0, 1, 0, 4, 0, 1, 0}), 13, NodeStatus::BadPayload, false},
        {"card name longer than its bytes", rawFrame(kFrameMagic, 14, 7, 2, {0xFF, 0xFF}), 14, NodeStatus::BadPayload, false},
        {"identity with a payload", rawFrame(kFrameMagic, 15, 1, 1, {0}), 15, NodeStatus::BadPayload, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case, since some cases end theirs.
        NodeClient client = connect(kPress);
        Reply r = client.requestRaw(c.bytes, c.id);
        EXPECT_EQ(r.status, c.expected);
        // The exact status is left open, as long as it is not Ok; the 2 seconds bound the wait.
        if (c.closes) {
            // The node closed its end: the next request finds the connection gone.
            EXPECT_NE(client.request(RequestKind::Identity, {}, 2s).status, NodeStatus::Ok);
        } else {
            EXPECT_EQ(client.request(RequestKind::Identity, {}).status, NodeStatus::Ok);
        }
    }
    // A frame cut off by a vanished peer leaves the program serving.
    {
        NodeClient client = connect(kPress);
        // The head announces 5000 bytes and none follow, so the node has an unfinished frame and
        // sends no reply within 200 ms. Leaving the block then drops the client in the middle of
        // that frame.
        auto frame = rawFrame(kFrameMagic, 1, 8, 5000);
        ASSERT_EQ(client.requestRaw(frame, 1, 200ms).status, NodeStatus::TimedOut);
    }
    // Asks a different node than the one that got the broken frames, which shows that the program
    // as a whole still serves.
    NodeClient client = connect(kRelay);
    Reply r = client.request(RequestKind::Identity, {});
    ASSERT_EQ(r.status, NodeStatus::Ok);
    ByteReader in(r.payload);
    EXPECT_EQ(in.text(64).value_or(""), "RELAY2");
    EXPECT_EQ(in.text(64).value_or(""), kRelay);
    EXPECT_EQ(in.u16(), 77);
}

// Sends two frames back to back and collects the replies afterwards by their ids. The node must
// take the second frame from the bytes that arrive behind the first.
TEST_F(NodeProgramTest, TwoRequestsSentInOneWriteAreAnsweredInOrder) {
    startProgram();
    NodeClient client = connect(kRelay);
    ByteWriter clockSet;
    // Milliseconds since 1970: 21915 days of 86400000 ms each.
    clockSet.i64(1893456000000);  // 2030-01-01
    uint32_t first = 0;
    uint32_t second = 0;
    // Starts with a value other than Ok, so the check below proves that `sendBoth` set it.
    NodeStatus status = NodeStatus::BadReply;
    ASSERT_TRUE(client.sendBoth(RequestKind::Identity, {}, RequestKind::ClockSet, clockSet.data(),
                                first, second, status));
    EXPECT_EQ(status, NodeStatus::Ok);
    EXPECT_NE(first, second);
    const Reply identity = client.receive(first);
    ASSERT_EQ(identity.status, NodeStatus::Ok);
    ByteReader in(identity.payload);
    EXPECT_EQ(in.text(64).value_or(""), "RELAY2");
    EXPECT_EQ(client.receive(second).status, NodeStatus::Ok);
    int64_t nodeMs = 0, programMs = 0;
    // Reading the clock back shows that the second request took effect and was not merely
    // acknowledged.
    ASSERT_EQ(client.clock(nodeMs, programMs), NodeStatus::Ok);
    EXPECT_GE(nodeMs, 1893456000000) << "the second request was served too";
    // A second pair where the second is refused: each reply keeps its own status.
    ASSERT_TRUE(client.sendBoth(RequestKind::Identity, {}, RequestKind::ClockSet, {}, first, second,
                                status));
    EXPECT_EQ(client.receive(first).status, NodeStatus::Ok);
    EXPECT_EQ(client.receive(second).status, NodeStatus::BadPayload);
    // On a closed connection nothing goes out.
    client.close();
    EXPECT_FALSE(client.sendBoth(RequestKind::Identity, {}, RequestKind::Identity, {}, first, second,
                                 status));
    EXPECT_EQ(status, NodeStatus::ConnectionClosed);
}

// The clock runs on after it is set, so the reading may be later than the set time, but by less
// than the minute allowed here.
TEST_F(NodeProgramTest, ClockKeepsTheTimeItWasSet) {
    startProgram();
    NodeClient client = connect(kLine);
    const int64_t set = 1893456000000;  // 2030-01-01
    ByteWriter w;
    w.i64(set);
    ASSERT_EQ(client.request(RequestKind::ClockSet, w.data()).status, NodeStatus::Ok);
    int64_t nodeMs = 0, programMs = 0;
    ASSERT_EQ(client.clock(nodeMs, programMs), NodeStatus::Ok);
    EXPECT_GE(nodeMs, set);
    EXPECT_LT(nodeMs, set + 60000);
    // Another node keeps its own clock.
    NodeClient other = connect(kRelay);
    ASSERT_EQ(other.clock(nodeMs, programMs), NodeStatus::Ok);
    // The other node must read more than a day, 86400000 ms, before the set time, so a setting
    // that reached both nodes would fail here.
    EXPECT_LT(nodeMs, set - 86400000);
}

// An address outside the plant gives NotInPlant, and the client left without a connection answers
// a later request with ConnectionClosed.
TEST_F(NodeProgramTest, ClientFindsOnlyNodesOfThePlant) {
    startProgram();
    NodeClient client;
    EXPECT_EQ(client.connect(m_directory, "10.1.0.99"), NodeStatus::NotInPlant);
    EXPECT_EQ(client.request(RequestKind::Identity, {}).status, NodeStatus::ConnectionClosed);
}

}  // namespace
}  // namespace outside::nodes::test
