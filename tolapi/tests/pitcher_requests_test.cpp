// The pitcher against a catcher in another process: every request kind's body byte by byte, the
// answers as the result operations receive them, queued and direct sending in each mode, access
// refusals, device limits, bounded answers, retries and the refusals while a ball is in flight.
#include "pitcher_catcher_support.h"

#include "tolapi/ball_header.h"
#include "tolapi/comemory.h"
#include "tolapi/connector.h"

#include "platform/window.h"

#include "testing/child_process.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>

using namespace tolapi;
using namespace pitcher_test;
using testing_support::ChildProcess;

// Starts a child process that catches each request, prints it as a text line and replies as a
// script tells it to, while the test process throws requests through a RecordingPitcher. Tests
// write the script, send a request, then compare what the pitcher recorded in its results with the
// line the child printed. The two processes share the script and the connector master, so the
// fixture starts the child before opening the master and destroys the pitcher before telling the
// child to stop. Expected bodies are built from raw offsets instead of the library's structs, so a
// shifted field shows up as a different line.
CORVANE_TEST_CHILD(script_catcher) {
    return runScriptCatcher();
}

namespace {

// Value-initialises the specification first, so fields that are not passed in, such as
// bitContinuity, are zero and the expected bytes stay predictable.
CDevSpecification makeSpec(DWORD ip, WORD code, WORD address, BYTE unit, BYTE deviceClass,
                           WORD count) {
    CDevSpecification spec{};
    spec.nodeAddress = ip;
    spec.device = DEVADRSTR{code, address};
    spec.packUnit = unit;
    spec.deviceClass = deviceClass;
    spec.count = count;
    return spec;
}

// The 32 bytes of a specification at `offset`, by raw offsets; sampling and life time as given.
void putSpec(Body& body, size_t offset, const CDevSpecification& spec, DWORD sampling, DWORD life) {
    body.u32(offset, spec.nodeAddress)
        .u16(offset + 4, spec.device.devCode)
        .u16(offset + 6, spec.device.address)
        .u8(offset + 8, spec.packUnit)
        .u8(offset + 9, spec.deviceClass)
        .u16(offset + 10, spec.count)
        .u32(offset + 12, sampling)
        .u32(offset + 16, life)
        .u16(offset + 20, spec.bitContinuity);
}

// Builds the data expected in a device answer: 1, 8, 15 and so on, cut to a byte, so index 37
// gives 260 - 256 = 4. The step of 7 is odd, so the values repeat after 256 bytes, and data
// shifted by a few bytes does not match.
std::vector<BYTE> pattern(size_t n) {
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(i * 7 + 1);
    return bytes;
}

class PitcherRequestsTest : public testing_support::SystemHomeTest {
protected:
    // An ASSERT that fails here leaves SetUp early with m_pitcher still null, which is why
    // TearDown tests both the pitcher and the child before using them.
    void SetUp() override {
        SystemHomeTest::SetUp();
        // The script has to exist before the first request arrives. Tests may write it again while
        // the child runs, and later requests are then answered by the new script.
        writeCatcherScript(CatcherAct::Answer);
        m_catcher = ChildProcess::start("script_catcher");
        // Waiting for READY keeps a test from throwing at a catcher that is not listening yet; on
        // a timeout the child's output is added to the failure message.
        ASSERT_TRUE(m_catcher.waitForLine("READY", 30s)) << m_catcher.output();
        ASSERT_EQ(m_owner.master.Open(), 0u);
        m_pitcher = std::make_unique<RecordingPitcher>(&m_owner);
        ASSERT_EQ(m_pitcher->InitBall(), 0);
    }
    // The order matters: the pitcher goes first, while the catcher can still answer it, then the
    // catcher is told to stop, and the home is taken down once the child has been waited for.
    void TearDown() override {
        if (m_pitcher) {
            // The pitcher's closing notice is a blocking send the catcher answers from its loop.
            m_pitcher.reset();
        }
        if (m_catcher.pid() > 0) {
            // The catcher's slot is looked up by the low 16 bits of its id. If no slot is found,
            // nothing is posted, and the wait below fails after 30 seconds unless the child ends
            // by itself.
            if (CConnectorContents* slot = m_owner.master.FindSlot(kServerCatcherId & 0xFFFF)) {
                platform::PostMessage(slot->window, WM_CNC_INTERRUPTCONTACT, 0, 0);
            }
            std::optional<int> code;
            // Polls the child in steps of 1 ms from inside the message loop, so this process keeps
            // handling messages while the child shuts down. If the child does not end in time,
            // code stays empty, which is unequal to 0 and fails the check.
            pumpFor([&] { return (code = m_catcher.wait(1ms)).has_value(); }, 30s);
            EXPECT_EQ(code, 0) << m_catcher.output();
        }
        SystemHomeTest::TearDown();
    }

    // Sends one request and waits for its result: in mode 0 from the message loop, otherwise the
    // result has arrived when the call returns.
    const Result& sendAndWait(int mode, const std::function<int()>& send) {
        const size_t before = m_pitcher->results.size();
        EXPECT_EQ(send(), 0);
        if (mode == 0) {
            EXPECT_TRUE(pumpFor([&] { return m_pitcher->results.size() > before; }));
        }
        EXPECT_EQ(m_pitcher->results.size(), before + 1);
        // An empty result stands in when nothing arrived, so the caller's checks fail in the
        // normal way instead of calling back() on an empty list.
        static const Result none;
        return m_pitcher->results.size() > before ? m_pitcher->results.back() : none;
    }

    // Compares the whole printed line, so kind, flag and every body byte must agree. The wait is
    // needed because the child's output reaches this process separately from the answer.
    bool caught(WORD kind, BYTE flag, const Body& body) {
        return m_catcher.waitForLine(requestLine(kind, flag, body.bytes()), 10s);
    }

    // Counts the output lines that start with "REQ ". It barely waits, so a test that wants to
    // show that a request was not sent should first wait for the line of a later known request.
    size_t requestsCaught() {
        m_catcher.waitForLine("never printed", 1ms);  // drains what the child printed so far
        std::istringstream lines(m_catcher.output());
        size_t count = 0;
        for (std::string line; std::getline(lines, line);)
            count += line.rfind("REQ ", 0) == 0 ? 1 : 0;
        return count;
    }

    // Reads the header in the shared block of the current ball. The reference sees later changes
    // and belongs to that block, so copy a value that must be compared across requests, and call
    // again after the ball may have been replaced.
    const CBallHeader& head() {
        return *static_cast<const CBallHeader*>(m_pitcher->GetBlock()->MemAccess());
    }

    ChildProcess m_catcher;
    // Declared before the pitcher, which holds a pointer to it: members are destroyed in reverse
    // order, so the owner outlives the pitcher even without TearDown's reset.
    FakeOwner m_owner;
    std::unique_ptr<RecordingPitcher> m_pitcher;
};

// The parameter is the sending mode, so every TEST_P below runs once per mode, each time with its
// own catcher process.
class PitcherModesTest : public PitcherRequestsTest, public ::testing::WithParamInterface<int> {};

TEST_P(PitcherModesTest, DeviceReadsAreLaidOutAndAnswered) {
    const int mode = GetParam();
    // The mode is part of the address, for example 0x0A000103 for mode 3, so the expected request
    // lines differ from mode to mode.
    const DWORD ip = 0x0A000100u + static_cast<DWORD>(mode);

    // A plain read: request size 68, data at 92.
    CDevSpecification spec = makeSpec(ip, 0x0C00, 100, 1, 1, 3);
    const Result& plain =
        sendAndWait(mode, [&] { return m_pitcher->ReadDeviceDevSpec(&spec, mode, nullptr); });
    EXPECT_EQ(plain.kind, BallReadDevice);
    EXPECT_EQ(plain.ballResult, 0u);
    EXPECT_EQ(plain.data, pattern(6));
    // The body covers ball offsets 24 to 91: its own size at 24, the specification at 56 to 87 and
    // an entry count at 88, which stays zero in a plain read. Three items of pack unit 1 take 2
    // bytes each, hence the 6 bytes of data expected above.
    Body plainBody(68);
    plainBody.u32(24, 68);
    putSpec(plainBody, 56, spec, 0, 0);
    EXPECT_TRUE(caught(BallReadDevice, 0, plainBody)) << m_catcher.output();

    // A compound read with two entries and a routing block.
    const CDevSpecification a = makeSpec(ip, 0x0200, 7, 0, 0, 1);
    const CDevSpecification b = makeSpec(ip, 0x0C80, 9, 2, 2, 1);
    SDBBall db{{1, 2, 3, 4, 5, 6}};
    const Result& compound = sendAndWait(mode, [&] {
        // The three calls build one request in steps: the base specification with room for two
        // entries, then each entry by index with its extra value, then the send. The routing block
        // goes in with the send.
        m_pitcher->CreateReadDeviceBallCmd(&spec, 2);
        m_pitcher->SetCompoundDevice(0, &a, 11);
        m_pitcher->SetCompoundDevice(1, &b, 22);
        return static_cast<int>(m_pitcher->ReadCompoundDevice(mode, &db));
    });
    EXPECT_EQ(compound.entryResults, (std::vector<DWORD>{100, 101}));
    EXPECT_EQ(compound.data, pattern(6));
    EXPECT_EQ(m_pitcher->GetReadCompoundDeviceResult(1), 101u);
    // Index 2 lies past the two entries and gives 0 instead of reading beyond them.
    EXPECT_EQ(m_pitcher->GetReadCompoundDeviceResult(2), 0u);
    Body compoundBody(148);
    // Each entry adds 40 bytes, a 32-byte specification and its extra value, so the size is 68 + 2
    // * 40 = 148. The entries start at 92 and 132 with their values 32 bytes further on, at 124
    // and 164. The routing block fills 32 to 55 and the entry count is at 88.
    compoundBody.u32(24, 148).raw(32, &db, 24).u32(88, 2).u32(124, 11).u32(164, 22);
    putSpec(compoundBody, 56, spec, 0, 0);
    putSpec(compoundBody, 92, a, 0, 0);
    putSpec(compoundBody, 132, b, 0, 0);
    EXPECT_TRUE(caught(BallReadDevice, 0, compoundBody)) << m_catcher.output();
}

// Covers both forms of a write in one pitcher: form 0 sends 1 for sampling and life, any other
// form sends 0 for both, although the caller's specification holds zeros either way.
TEST_P(PitcherModesTest, DeviceWritesCarryTheWriteModeTheFormAndTheData) {
    const int mode = GetParam();
    const DWORD ip = 0x0A000200u + static_cast<DWORD>(mode);
    m_pitcher->SetWriteMode(2);
    for (int otherForm : {0, 1}) {
        CDevSpecification spec = makeSpec(ip, 0x0C80, static_cast<WORD>(40 + otherForm), 2, 2, 2);
        const std::vector<BYTE> data = {1, 2, 3, 4, 5, 6, 7, 8};
        const Result& written = sendAndWait(mode, [&] {
            return m_pitcher->WriteDeviceDevSpec(&spec, data.data(), mode, otherForm, nullptr);
        });
        EXPECT_EQ(written.kind, BallWriteDevice);
        EXPECT_EQ(written.ballResult, 0u);
        Body body(76);
        // Two items of pack unit 2 are 8 bytes, so the size is 68 + 8 = 76. The write mode at 32
        // moves the specification to 60, four bytes later than in a read, and the data follow it
        // directly at 60 + 32 = 92.
        body.u32(24, 76).u32(32, 2).raw(92, data.data(), data.size());
        putSpec(body, 60, spec, otherForm != 0 ? 0 : 1, otherForm != 0 ? 0 : 1);
        EXPECT_TRUE(caught(BallWriteDevice, 0, body)) << "other form " << otherForm << "\n"
                                                      << m_catcher.output();
    }
}

TEST_P(PitcherModesTest, NodeSearchLogonAndStatusRequestsAreLaidOutAndAnswered) {
    const int mode = GetParam();
    const DWORD ip = 0x0A000300u + static_cast<DWORD>(mode);

    const Result& property =
        sendAndWait(mode, [&] { return m_pitcher->GetNodePropertyDirect(ip, mode, 77); });
    ASSERT_EQ(property.data.size(), 260u);
    // The answer's bytes depend on the address asked for, which ties the answer to this request:
    // in mode 3 the address ends in 0x03, so byte 5 holds 5 + 3 = 8.
    EXPECT_EQ(property.data[5], static_cast<BYTE>(5 + ip));
    EXPECT_TRUE(caught(BallGetNodeProperty, 0, Body(16).u32(24, 16).u32(32, ip).u32(36, 77)));

    const Result& found = sendAndWait(mode, [&] { return m_pitcher->FindNodeDirect(mode); });
    EXPECT_EQ(found.value, 0x1234u);
    EXPECT_EQ(found.entryResults, (std::vector<DWORD>{0x0A000001, 0x0A000002}));
    EXPECT_TRUE(caught(BallFindNode, 0, Body(16).u32(24, 16)));

    // A two-character code goes out as those two bytes and six zero bytes.
    writeCatcherScript(CatcherAct::Answer, 0, 9400);
    const Result& logon =
        sendAndWait(mode, [&] { return m_pitcher->RemoteLogonoff(ip, "ab", mode); });
    EXPECT_EQ(logon.answerCode, 9400u);
    EXPECT_EQ(m_pitcher->GetLastError(), 9400u);
    const BYTE code[8] = {'a', 'b', 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(caught(BallRemoteLogon, 128, Body(20).u32(24, 20).u32(32, ip).raw(36, code, 8)));
    // Back to a plain answer, so the logoff also shows that a successful request clears the 9400
    // left by the logon.
    writeCatcherScript(CatcherAct::Answer);
    // A null code turns the same call into a logoff: another kind with the same size and flag, and
    // with the 8 code bytes left zero.
    sendAndWait(mode, [&] { return m_pitcher->RemoteLogonoff(ip, nullptr, mode); });
    EXPECT_EQ(m_pitcher->GetLastError(), 0u);
    EXPECT_TRUE(caught(BallRemoteLogoff, 128, Body(20).u32(24, 20).u32(32, ip)));

    m_owner.nodes["Line1"] = ip;
    const Result& status = sendAndWait(mode, [&] { return m_pitcher->Is("Line1", 1, mode); });
    ASSERT_EQ(status.data.size(), sizeof(CIsResponse));
    EXPECT_EQ(status.data[12], 0x5A);
    EXPECT_TRUE(caught(BallIs, 0, Body(56).u32(24, 56).u32(32, ip).u32(36, 44).u32(44, 1)));
}

TEST_P(PitcherModesTest, ProjectLoadAnswerReachesTheOwner) {
    const int mode = GetParam();
    // This request is put together by hand: SetupBall has to come first because it provides the
    // block, then the command and the body are written into it, and ThrowBall sends it.
    ASSERT_EQ(m_pitcher->SetupBall(sizeof(CLoadNetworkProjectBody), 0), 0);
    auto* ball = static_cast<BYTE*>(m_pitcher->GetBlock()->MemAccess());
    reinterpret_cast<CBallHeader*>(ball)->command = BallLoadNetworkProject;
    // Flags varies with the mode and comes back in the owner's notices in decimal, so mode 2 sends
    // 0x23 and expects "informs 35".
    CLoadNetworkProjectBody body{{sizeof(body), 0}, 0x21u + static_cast<DWORD>(mode), "/p/a.npj"};
    std::memcpy(ball + kBallHeadSize, &body, sizeof(body));
    ASSERT_EQ(m_pitcher->ThrowBall(mode, false), 0);
    const std::string informs = "informs " + std::to_string(body.Flags);
    // The answer goes to the owner's notices instead of the pitcher's results, so sendAndWait
    // cannot be used. Waiting for the later of the two notices means both are there when the whole
    // list is compared.
    ASSERT_TRUE(
        pumpFor([&] { return !m_owner.notices.empty() && m_owner.notices.back() == informs; }));
    EXPECT_EQ(m_owner.notices,
              (std::vector<std::string>{"finish 0 0 " + std::to_string(body.Flags), informs}));
}

INSTANTIATE_TEST_SUITE_P(Modes, PitcherModesTest, ::testing::Values(0, 1, 2, 3, 4));

// Uses the direct calls with kThrowNoWait: they return 0 before the answer is in, so the helper is
// given mode 0 and pumps the loop until the result arrives.
TEST_F(PitcherRequestsTest, DirectDeviceRequestsThrownWithoutWaitAnswerFromTheLoop) {
    CDevSpecification spec = makeSpec(0x0A000401, 0x0C00, 5, 1, 1, 1);
    {
        CReadDeviceBallCmd prepared{68, 0, {}, {spec, 0}};
        const Result& read =
            sendAndWait(0, [&] { return m_pitcher->ReadDeviceDirect(&prepared, kThrowNoWait); });
        EXPECT_EQ(read.data, pattern(2));
    }
    SDBDevSpecification target{{}, spec};
    const WORD value = 0xBEEF;
    const Result& written =
        sendAndWait(0, [&] { return m_pitcher->WriteDeviceDirect(&target, &value, kThrowNoWait); });
    EXPECT_EQ(written.kind, BallWriteDevice);
    Body body(70);
    // One word of data gives 68 + 2 = 70 bytes. Unlike the write by specification, the prepared
    // one is sent with its sampling and life unchanged, here zeros.
    body.u32(24, 70).u16(92, 0xBEEF);
    putSpec(body, 60, spec, 0, 0);
    EXPECT_TRUE(caught(BallWriteDevice, 0, body)) << m_catcher.output();
}

TEST_F(PitcherRequestsTest, BallResultAndAnswerCodeReachTheResultOperation) {
    struct Case {
        DWORD state;
        DWORD answer;
        DWORD lastError;
    };
    // The ball state takes precedence over the answer code: 9351 with 77 leaves 9351 as last
    // error, while state 0 with 1234 leaves 1234. The final case of zeros shows that the earlier
    // error does not stick.
    for (Case c : {Case{9350, 0, 9350}, Case{0, 1234, 1234}, Case{9351, 77, 9351}, Case{0, 0, 0}}) {
        writeCatcherScript(CatcherAct::Answer, c.state, c.answer);
        const Result& r =
            sendAndWait(1, [&] { return m_pitcher->RemoteLogonoff(0x0A000501, "x", 1); });
        EXPECT_EQ(r.ballResult, c.state);
        EXPECT_EQ(r.answerCode, c.answer);
        EXPECT_EQ(m_pitcher->GetLastError(), c.lastError);
    }
}

// A queued call returns 0 before anything is sent, so a refusal can only be reported later,
// through the result operation for that kind. Such a result carries the code and, where checked,
// no block, so handlers must look at ballResult before touching the data.
TEST_F(PitcherRequestsTest, QueuedSendThatFailsReachesTheResultWithTheCode) {
    writeCatcherScript(CatcherAct::Refuse, 0, 9351);
    CDevSpecification spec = makeSpec(0x0A000601, 0x0C00, 1, 1, 1, 1);
    EXPECT_EQ(m_pitcher->ReadDeviceDevSpec(&spec, 0, nullptr), 0);  // queued: nothing sent yet
    EXPECT_TRUE(m_pitcher->results.empty());
    ASSERT_TRUE(pumpFor([&] { return m_pitcher->results.size() == 1; }));
    EXPECT_EQ(m_pitcher->results[0].kind, BallReadDevice);
    EXPECT_EQ(m_pitcher->results[0].ballResult, 9351u);
    EXPECT_FALSE(m_pitcher->results[0].block);

    const WORD value = 1;
    EXPECT_EQ(m_pitcher->WriteDeviceDevSpec(&spec, &value, 0, 0, nullptr), 0);
    ASSERT_TRUE(pumpFor([&] { return m_pitcher->results.size() == 2; }));
    EXPECT_EQ(m_pitcher->results[1].kind, BallWriteDevice);
    EXPECT_EQ(m_pitcher->results[1].ballResult, 9351u);

    m_owner.nodes["N"] = 0x0A000601;
    EXPECT_EQ(m_pitcher->Is("N", 1, 0), 0);
    ASSERT_TRUE(pumpFor([&] { return m_pitcher->results.size() == 3; }));
    EXPECT_EQ(m_pitcher->results[2].kind, BallIs);
    EXPECT_EQ(m_pitcher->results[2].ballResult, 9351u);
    EXPECT_FALSE(m_pitcher->results[2].block);
    // A direct request refused by the catcher returns the code at once.
    EXPECT_EQ(m_pitcher->FindNodeDirect(kThrowPumpAll), 9351);
}

// The pitcher has to copy the data when it queues the write. If it kept the caller's pointer, the
// child would print 0xDEAD and 0xBEEF in place of 0x1111 and 0x2222.
TEST_F(PitcherRequestsTest, QueuedWriteSendsTheDataAsTheyWereWhenQueued) {
    CDevSpecification spec = makeSpec(0x0A000701, 0x0C00, 8, 1, 1, 2);
    WORD values[2] = {0x1111, 0x2222};
    ASSERT_EQ(m_pitcher->WriteDeviceDevSpec(&spec, values, 0, 0, nullptr), 0);
    values[0] = 0xDEAD;  // the caller reuses its buffer before the loop sends the request
    values[1] = 0xBEEF;
    ASSERT_TRUE(pumpFor([&] { return m_pitcher->results.size() == 1; }));
    EXPECT_EQ(m_pitcher->results[0].ballResult, 0u);
    Body body(72);
    body.u32(24, 72).u16(92, 0x1111).u16(94, 0x2222);
    putSpec(body, 60, spec, 1, 1);
    EXPECT_TRUE(caught(BallWriteDevice, 0, body)) << m_catcher.output();
}

// Each case sets a level that lacks the right it needs, then makes the call. The read, search and
// logon calls are refused with 9368 and the writes with 9369, in queued and direct sending alike.
TEST_F(PitcherRequestsTest, MissingRightsRefuseEveryRequestAndSendNothing) {
    CDevSpecification spec = makeSpec(0x0A000801, 0x0C00, 1, 1, 1, 1);
    const WORD value = 3;
    struct Case {
        const char* what;
        DWORD level;
        std::function<int()> call;
        int expected;
    };
    RecordingPitcher& p = *m_pitcher;
    const Case cases[] = {
        {"queued read", 4, [&] { return p.ReadDeviceDevSpec(&spec, 0, nullptr); }, 9368},
        {"read", 4, [&] { return p.ReadDeviceDevSpec(&spec, 1, nullptr); }, 9368},
        {"compound read", 4,
         [&] {
             p.CreateReadDeviceBallCmd(&spec, 1);
             return static_cast<int>(p.ReadCompoundDevice(1, nullptr));
         },
         9368},
        {"prepared read", 4,
         [&] {
             CReadDeviceBallCmd command{68, 0, {}, {spec, 0}};
             return p.ReadDeviceDirect(&command, 1);
         },
         9368},
        {"node property", 4, [&] { return p.GetNodePropertyDirect(1, 1, 0); }, 9368},
        {"node search", 4, [&] { return p.FindNodeDirect(1); }, 9368},
        {"logon", 4, [&] { return p.RemoteLogonoff(1, "a", 1); }, 9368},
        {"logoff", 1, [&] { return p.RemoteLogonoff(1, nullptr, 1); }, 9368},
        {"queued write", 2, [&] { return p.WriteDeviceDevSpec(&spec, &value, 0, 0, nullptr); },
         9369},
        {"write", 2, [&] { return p.WriteDeviceDevSpec(&spec, &value, 1, 0, nullptr); }, 9369},
        {"direct write", 11,
         [&] {
             SDBDevSpecification target{{}, spec};
             return p.WriteDeviceDirect(&target, &value, 1);
         },
         9369},
    };
    for (const Case& c : cases) {
        // Set right before the call, since the level is asked for when a request is made, not when
        // the pitcher is created.
        m_owner.accessLevel = c.level;
        EXPECT_EQ(c.call(), c.expected) << c.what;
    }
    // Nothing queued either: the loop has nothing to send, and the next request is the first
    // caught.
    m_owner.accessLevel = 15;
    sendAndWait(1, [&] { return p.FindNodeDirect(1); });
    ASSERT_TRUE(caught(BallFindNode, 0, Body(16).u32(24, 16)));
    // The condition is never true, so this simply runs the loop for 50 ms, giving a request that
    // was wrongly queued the time to go out and be counted below.
    pumpFor([] { return false; }, 50ms);
    EXPECT_EQ(m_pitcher->results.size(), 1u);
    EXPECT_EQ(requestsCaught(), 1u) << m_catcher.output();
}

TEST_F(PitcherRequestsTest, LargestReadOfEachPackUnitFitsItsBall) {
    struct Case {
        BYTE unit;
        WORD count;
        size_t bytes;
    };
    // Bits are packed eight to a byte and rounded up, so 255 bits take 32 bytes; 1020 words and
    // 510 double words both take 2040. The ball must then hold at least 24 + 68 + 2040 = 2132
    // bytes.
    for (Case c : {Case{0, 255, 32}, Case{1, 1020, 2040}, Case{2, 510, 2040}}) {
        CDevSpecification spec = makeSpec(0x0A000900u + c.unit, 0x0C00, 0, c.unit, c.unit, c.count);
        const Result& r =
            sendAndWait(1, [&] { return m_pitcher->ReadDeviceDevSpec(&spec, 1, nullptr); });
        EXPECT_EQ(r.ballResult, 0u) << "unit " << int(c.unit);
        EXPECT_EQ(r.data, pattern(c.bytes)) << "unit " << int(c.unit);
        EXPECT_GE(m_pitcher->GetBallSize(), kBallHeadSize + 68 + c.bytes);
    }
}

// Registers two devices as symbols and tries counts on both sides of each limit: 255 for reads, 40
// for word writes and 1 for bit writes. A count of 0 is refused as well. A refused call returns
// 9459 and adds no result.
TEST_F(PitcherRequestsTest, DeviceSymbolCountsAreBoundedBeforeSending) {
    CDevSpecification word = makeSpec(0x0A000A01, 0x0C00, 12, 1, 1, 0);
    CDevSpecification bit = makeSpec(0x0A000A01, 0x0200, 3, 0, 0, 0);
    m_owner.deviceSymbols = {devAddressAsDword(word.device), devAddressAsDword(bit.device)};
    // Holds 64 words, enough for the largest write that is let through, 40 words.
    const WORD values[64] = {};
    struct Case {
        CDevSpecification* spec;
        WORD count;
        bool read;
        int expected;
    };
    const Case cases[] = {
        {&word, 0, true, 9459},   {&word, 256, true, 9459}, {&word, 255, true, 0},
        {&word, 41, false, 9459}, {&word, 40, false, 0},    {&bit, 2, false, 9459},
        {&bit, 1, false, 0},      {&bit, 256, true, 9459},  {&bit, 255, true, 0},
    };
    for (const Case& c : cases) {
        c.spec->count = c.count;
        const size_t before = m_pitcher->results.size();
        const int sent = c.read ? m_pitcher->ReadDeviceDevSpec(c.spec, 1, nullptr)
                                : m_pitcher->WriteDeviceDevSpec(c.spec, values, 1, 0, nullptr);
        EXPECT_EQ(sent, c.expected) << "count " << c.count << (c.read ? " read" : " write");
        EXPECT_EQ(m_pitcher->results.size(), before + (c.expected == 0 ? 1 : 0));
    }
    // A device that no symbol uses has no such limit.
    CDevSpecification plain = makeSpec(0x0A000A01, 0x0C00, 99, 1, 1, 300);
    EXPECT_EQ(m_pitcher->ReadDeviceDevSpec(&plain, 1, nullptr), 0);
    EXPECT_EQ(m_pitcher->GetS1AccessCount(&plain, true), 0);
}

TEST_F(PitcherRequestsTest, AnswerLengthsBeyondTheRequestAreRefused) {
    // The catcher now reports more than the request has room for. The pitcher must turn this into
    // 9332 and hand on no block, or a handler would read past the ball's data; it is checked for a
    // device read and for a node search.
    writeCatcherScript(CatcherAct::Oversize);
    CDevSpecification spec = makeSpec(0x0A000B01, 0x0C00, 1, 1, 1, 4);
    const Result& read =
        sendAndWait(1, [&] { return m_pitcher->ReadDeviceDevSpec(&spec, 1, nullptr); });
    EXPECT_EQ(read.ballResult, 9332u);
    EXPECT_FALSE(read.block);
    const Result& found = sendAndWait(1, [&] { return m_pitcher->FindNodeDirect(1); });
    EXPECT_EQ(found.ballResult, 9332u);
    EXPECT_FALSE(found.block);
}

TEST_F(PitcherRequestsTest, NewRequestIsRefusedWhileABallIsInFlightOrContinued) {
    // A ball in flight.
    writeCatcherScript(CatcherAct::Hold);
    ASSERT_EQ(m_pitcher->GetNodePropertyDirect(0x0A000C01, kThrowNoWait, 0), 0);
    EXPECT_EQ(m_pitcher->FindNodeDirect(kThrowPumpAll), 9366);
    EXPECT_EQ(m_pitcher->RemoteLogonoff(1, nullptr, kThrowPumpAll), 9366);
    // Waits for the first request's line before counting, so a count of 1 means that the two
    // refused calls sent nothing, not that the output was still on its way.
    ASSERT_TRUE(caught(BallGetNodeProperty, 0, Body(16).u32(24, 16).u32(32, 0x0A000C01)));
    EXPECT_EQ(requestsCaught(), 1u);
}

TEST_F(PitcherRequestsTest, NewRequestBetweenTwoBlocksOfAContinuedRequestIsRefused) {
    // The first block of a request that runs over several balls keeps the continuation set.
    ASSERT_EQ(m_pitcher->SetupBall(kGetNodePropertyBallSize, 0), 0);
    auto* ball = static_cast<BYTE*>(m_pitcher->GetBlock()->MemAccess());
    reinterpret_cast<CBallHeader*>(ball)->command = BallGetNodeProperty;
    CGetNodePropertyBody first{{16, 0}, 0x0A000D01, 1};
    std::memcpy(ball + kBallHeadSize, &first, sizeof(first));
    // (A blocking throw would wait over all blocks; this one returns and the answer comes later.)
    ASSERT_EQ(m_pitcher->ThrowBall(kThrowNoWait, true), 0);
    ASSERT_TRUE(pumpFor([&] { return m_pitcher->results.size() == 1; }));
    ASSERT_TRUE(m_pitcher->CheckThrowBall());

    CDevSpecification spec = makeSpec(0x0A000D01, 0x0C00, 1, 1, 1, 1);
    const WORD value = 1;
    EXPECT_EQ(m_pitcher->ReadDeviceDevSpec(&spec, 1, nullptr), 9366);
    EXPECT_EQ(m_pitcher->WriteDeviceDevSpec(&spec, &value, 1, 0, nullptr), 9366);
    EXPECT_EQ(m_pitcher->FindNodeDirect(1), 9366);
    // Reads through the pointer taken before the refused calls. They must neither write into the
    // ball nor replace it, because the next block of the continued request would be built on it.
    EXPECT_EQ(reinterpret_cast<CGetNodePropertyBody*>(ball + kBallHeadSize)->IPAdr, 0x0A000D01u)
        << "the continued request's ball must stay as it is";

    // Ending the continuation frees the pitcher again; the two requests counted are the first
    // block and this search.
    m_pitcher->endContinuation();
    sendAndWait(1, [&] { return m_pitcher->FindNodeDirect(1); });
    ASSERT_TRUE(caught(BallFindNode, 0, Body(16).u32(24, 16)));
    EXPECT_EQ(requestsCaught(), 2u);
}

// Compares header values copied before the retry with those after it. Retry(1, 1) keeps the
// request number and raises the setup count by one, while Retry(0, 0) takes a new number; both
// send the earlier request again without its arguments being given anew.
TEST_F(PitcherRequestsTest, RetryThrowsTheSameBallAgain) {
    sendAndWait(1, [&] { return m_pitcher->GetNodePropertyDirect(0x0A000E01, 1, 5); });
    const WORD number = head().requestNumber;
    const WORD setups = head().setupCount;

    sendAndWait(1, [&] { return m_pitcher->Retry(1, 1); });
    EXPECT_EQ(head().requestNumber, number);
    EXPECT_EQ(head().setupCount, setups + 1);

    sendAndWait(0, [&] { return m_pitcher->Retry(0, 0); });  // queued
    EXPECT_NE(head().requestNumber, number);
    EXPECT_EQ(m_pitcher->results.back().kind, BallGetNodeProperty);
    // The first send and the two retries.
    EXPECT_EQ(requestsCaught(), 3u);

    // A queued retry whose throw fails reaches the current kind's result with the code.
    sendAndWait(1, [&] { return m_pitcher->FindNodeDirect(1); });
    writeCatcherScript(CatcherAct::Refuse, 0, 9352);
    // The search is now the current request, so the failure is reported as BallFindNode and not as
    // the node property request retried earlier.
    const Result& failed = sendAndWait(0, [&] { return m_pitcher->Retry(0, 0); });
    EXPECT_EQ(failed.kind, BallFindNode);
    EXPECT_EQ(failed.ballResult, 9352u);
    EXPECT_FALSE(failed.block);
}

// The block's name tells whether the ball was kept. The logoff fits into the ball made for the
// node property and keeps the name; the node search needs a larger one, so a new block with
// another name appears. Pointers into the old ball must not be used after such a request.
TEST_F(PitcherRequestsTest, BallIsReusedWhileLargeEnoughAndReplacedWhenNot) {
    sendAndWait(1, [&] { return m_pitcher->GetNodePropertyDirect(1, 1, 0); });
    const std::string first = m_pitcher->GetBlock()->GetName();
    EXPECT_EQ(head().serverValue, 0x5EEDu);
    EXPECT_EQ(head().connectorId, m_pitcher->GetConnectorId());
    sendAndWait(1, [&] { return m_pitcher->RemoteLogonoff(1, nullptr, 1); });
    EXPECT_EQ(m_pitcher->GetBlock()->GetName(), first);
    sendAndWait(1, [&] { return m_pitcher->FindNodeDirect(1); });
    EXPECT_NE(m_pitcher->GetBlock()->GetName(), first);
    EXPECT_GE(m_pitcher->GetBallSize(), kBallHeadSize + kFindNodeBallSize);
    const BYTE magic[4] = {7, 10, 10, 1};
    EXPECT_EQ(std::memcmp(head().magic, magic, 4), 0);
}

TEST_F(PitcherRequestsTest, RequestArgumentsAreCheckedBeforeSending) {
    m_owner.nodes["Line1"] = 0x0A000F01;
    EXPECT_EQ(m_pitcher->Is("Line1", 2, 1), 9373);
    EXPECT_EQ(m_pitcher->Is("Nowhere", 1, 1), 9353);
    EXPECT_EQ(m_pitcher->Is("", 1, 1), 9406);
    CDevSpecification spec = makeSpec(1, 0x0C00, 1, 1, 1, 1);
    // A routing block whose first value is 0xFFFFFFFF is refused with 9585, and a queued write
    // reports this from the call itself, not later through a result.
    SDBBall closed{{0xFFFFFFFFu, 0, 0, 0, 0, 0}};
    const WORD value = 0;
    EXPECT_EQ(m_pitcher->ReadDeviceDevSpec(&spec, 1, &closed), 9585);
    EXPECT_EQ(m_pitcher->WriteDeviceDevSpec(&spec, &value, 0, 0, &closed), 9585);
    EXPECT_EQ(m_pitcher->WriteDeviceDevSpec(&spec, nullptr, 1, 0, nullptr), 9406);
    m_pitcher->SetWriteMode(3);
    // A write mode of 4 is ignored without an error, and the 3 set before it stays in force.
    m_pitcher->SetWriteMode(4);
    EXPECT_EQ(m_pitcher->GetWriteMode(), 3u);
    sendAndWait(1, [&] { return m_pitcher->FindNodeDirect(1); });
    // One line, from the search just sent, shows that the refused calls above did not reach the
    // catcher.
    EXPECT_EQ(requestsCaught(), 1u);
}

// Calls the static limit function directly, so no catcher or pitcher is needed.
TEST(PitcherLimitsTest, DeviceSymbolLimitPerPackUnitAndKind) {
    struct Case {
        BYTE unit;
        WORD kind;
        WORD read;
        WORD write;
    };
    // For words the base is 255 read and 40 written. Kind 7 halves both, kind 11 quarters them
    // with the remainder dropped (255 / 4 = 63), and kind 12 doubles them. Double words get 127
    // and 20 for kind 11, and 1020 and 160 for kind 12. Bits keep 255 and 1 for both kinds listed,
    // and units 3 and 9 fall back to 255 and 40.
    const Case cases[] = {
        {0, 1, 255, 1},   {0, 12, 255, 1},    {1, 3, 255, 40},  {1, 7, 127, 20},
        {1, 11, 63, 10},  {1, 12, 510, 80},   {2, 5, 255, 40},  {2, 10, 255, 40},
        {2, 11, 127, 20}, {2, 12, 1020, 160}, {3, 12, 255, 40}, {9, 1, 255, 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CPitcCncSvr::GetS1AccessCount1(c.unit, c.kind, true), c.read)
            << int(c.unit) << "/" << c.kind;
        EXPECT_EQ(CPitcCncSvr::GetS1AccessCount1(c.unit, c.kind, false), c.write)
            << int(c.unit) << "/" << c.kind;
    }
}

}  // namespace
