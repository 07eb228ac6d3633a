// Sockets and links: the record's caller fields, events with the owner, addresses outside the
// plant, freed sockets, a node program that ended and started again, the PC address choice.
#include "tolnet_fixture.h"

#include "platform/profile.h"
#include "platform/system_home.h"

#include <cstring>
#include <thread>

namespace outside::tolnet::test {
namespace {

// Drives TolNet's C calls against the fixture's node programs and checks the result code, the last
// error and the fields of the socket record together. A socket goes through create, open, request,
// close and free; a request without an open link is refused, and so is a socket that was freed or
// not made by TolNet. Events reach recordEvent, which collects them in g_events for the first test
// to compare. The last test needs no node and runs without the fixture.
struct Event {
    uint32_t owner, event, a, b, lastError;
};
std::vector<Event> g_events;

// Reads the owner as the editor's callback does, and calls TolNet on the socket from inside the
// callback (which must not dead-lock on the call that raised the event).
void recordEvent(MtoMSocket* socket, uint32_t event, uint32_t a, uint32_t b) {
    uint32_t owner = 0;
    std::memcpy(&owner, reinterpret_cast<const uint8_t*>(socket) + 12, sizeof owner);
    g_events.push_back({owner, event, a, b, MtoMGetLastError(socket)});
}

TEST_F(TolNetTest, CallersOwnTheRecordsOwnerAndPortFields) {
    // The list is global and outlives a test, so it starts empty here for the count and indexes
    // below to hold.
    g_events.clear();
    MtoMSocket* socket = CreateMtoMSocket(2);
    ASSERT_NE(socket, nullptr);
    // Handed to the fixture before the next assertion that can leave the test, so TearDown frees
    // it either way.
    m_sockets.push_back(socket);
    auto* bytes = reinterpret_cast<uint8_t*>(socket);
    const uint32_t owner = 0xC0FFEE01;
    std::memcpy(bytes + 12, &owner, sizeof owner);
    EXPECT_EQ(SetMtoMEventCallBack(socket, &recordEvent), kMtoMResultOk);
    EXPECT_EQ(MtoMSetPortNum(socket, 8000), kMtoMResultOk);
    uint32_t port = 0;
    // Offset 1256 is read and written as raw bytes, as a caller without the struct would; the
    // check of socket->port ties that offset to the field, so moving either breaks this test.
    std::memcpy(&port, bytes + 1256, sizeof port);
    EXPECT_EQ(port, 8000u);
    const uint32_t written = 8001;  // as the editor writes it
    std::memcpy(bytes + 1256, &written, sizeof written);
    EXPECT_EQ(socket->port, 8001u);

    ASSERT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultOk);
    EXPECT_EQ(socket->openChannels, 1u);
    // The four octets are packed with the first one highest: 10, 3, 0, 1 give 0x0A, 0x03, 0x00,
    // 0x01.
    EXPECT_EQ(socket->nodeAddress, 0x0A030001u);
    ASSERT_EQ(CloseMtoM(socket, 0), kMtoMResultOk);
    EXPECT_EQ(CloseMtoM(socket, 0), kMtoMResultNotOpen);
    EXPECT_EQ(MtoMGetLastError(socket), kMtoMErrorNotOpen);
    // One open and one successful close make two events; the refused second close must raise none.
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].owner, owner);
    EXPECT_EQ(g_events[0].event, kMtoMEventOpened);
    EXPECT_EQ(g_events[0].a, 0x0A030001u);
    EXPECT_EQ(g_events[0].lastError, 0u);
    EXPECT_EQ(g_events[1].event, kMtoMEventClosed);
    EXPECT_EQ(g_events[1].owner, owner);
}

TEST_F(TolNetTest, AddressesOutsideThePlantAreRefused) {
    MtoMSocket* socket = CreateMtoMSocket(2);
    ASSERT_NE(socket, nullptr);
    m_sockets.push_back(socket);
    // Well-formed addresses that the plant lacks fail as a link error carrying the node status,
    // while malformed text or a channel other than 0 fails as a parameter error. One socket serves
    // all cases, so each refusal must also leave it closed and usable for the next.
    const struct {
        const char* name;
        const char* address;
        uint32_t channel;
        uint32_t result, error;
    } cases[] = {
        {"no node there", "10.3.0.99", 0, kMtoMResultLink, uint32_t(nodes::NodeStatus::NotInPlant)},
        {"loopback itself", "127.0.0.1", 0, kMtoMResultLink,
         uint32_t(nodes::NodeStatus::NotInPlant)},
        {"not an address", "KX1", 0, kMtoMResultParameter, kMtoMErrorParameter},
        {"address with a port", "10.3.0.1:80", 0, kMtoMResultParameter, kMtoMErrorParameter},
        {"empty", "", 0, kMtoMResultParameter, kMtoMErrorParameter},
        {"another channel", kKx1, 1, kMtoMResultParameter, kMtoMErrorParameter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpenDorERID(socket, c.channel, c.address), c.result);
        EXPECT_EQ(MtoMGetLastError(socket), c.error);
        EXPECT_EQ(socket->openChannels, 0u);
    }
    EXPECT_EQ(OpenDorERID(socket, 0, nullptr), kMtoMResultParameter);
    // Every request needs an open link.
    uint32_t isProtected = 0;
    const uint32_t list[3] = {83, 8, 8};
    EXPECT_EQ(MtoMDLE_List(socket, 0, list, &isProtected, nullptr, nullptr), kMtoMResultNotOpen);
    EXPECT_EQ(MtoMDLE_Support(socket, 0, "ONLINEUPLOAD "), kMtoMResultNotOpen);

    // Without a plant in "Tollan.INI" no node is reached at all.
    std::filesystem::remove(platform::installDir() / "Tollan.INI");
    // The same address opened in other tests now fails, and with its own error instead of
    // NotInPlant, so a caller can tell a missing plant from a missing node.
    EXPECT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultLink);
    EXPECT_EQ(MtoMGetLastError(socket), kMtoMErrorNoPlant);
}

TEST_F(TolNetTest, FreedAndUnknownSocketsAreRefused) {
    MtoMSocket* socket = CreateMtoMSocket(2);
    ASSERT_NE(socket, nullptr);
    // The socket is not put in m_sockets because the test frees it itself; a failure here would
    // leave it allocated.
    ASSERT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultOk);
    EXPECT_EQ(FreeMtoMSoket(socket), kMtoMResultOk);  // the spelling the editor links
    EXPECT_EQ(FreeMtoMSocket(socket), kMtoMResultParameter);
    EXPECT_EQ(MtoMGetLastError(socket), kMtoMErrorParameter);
    EXPECT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultParameter);
    EXPECT_EQ(MtoMSetPortNum(nullptr, 1), kMtoMResultParameter);
    // A zeroed record on the stack, never returned by CreateMtoMSocket: it is refused as a
    // parameter error, not reported as a socket that is merely not open.
    MtoMSocket stranger{};
    EXPECT_EQ(MtoMDLE_Reset(&stranger, 0), kMtoMResultParameter);
    EXPECT_EQ(CloseMtoM(&stranger, 0), kMtoMResultParameter);
}

TEST_F(TolNetTest, SocketsRunOutAtTheTableLimitAndComeBackWhenFreed) {
    std::vector<MtoMSocket*> made;
    for (MtoMSocket* s = CreateMtoMSocket(2); s != nullptr; s = CreateMtoMSocket(2)) {
        made.push_back(s);
        // Ends the loop if creation never returns null; the exact limit is checked after it.
        ASSERT_LE(made.size(), 4096u);
    }
    // Exact only while no other socket is alive in the process, so every earlier test must have
    // freed its own.
    EXPECT_EQ(made.size(), 1024u);
    EXPECT_EQ(FreeMtoMSocket(made.back()), kMtoMResultOk);
    made.pop_back();
    // One freed place is enough for the next create to succeed.
    MtoMSocket* again = CreateMtoMSocket(2);
    EXPECT_NE(again, nullptr);
    made.push_back(again);
    for (MtoMSocket* s : made) EXPECT_EQ(FreeMtoMSocket(s), kMtoMResultOk);
}

TEST_F(TolNetTest, ALinkToAnEndedNodeProgramFailsAndARestartedOneIsFound) {
    MtoMSocket* socket = openSocket(kKx1);
    ASSERT_NE(socket, nullptr);
    stopNodes();
    EXPECT_EQ(MtoMDLE_Support(socket, 0, "ONLINEUPLOAD "), kMtoMResultLink);
    // The failure may show as ConnectFailed or as a status numbered above it, so the check sets
    // only a lower bound.
    EXPECT_GE(MtoMGetLastError(socket), uint32_t(nodes::NodeStatus::ConnectFailed));
    // The failed request itself drops the link, which is why the same request next reports NotOpen
    // instead of a link error.
    EXPECT_EQ(socket->openChannels, 0u);
    EXPECT_EQ(MtoMDLE_Support(socket, 0, "ONLINEUPLOAD "), kMtoMResultNotOpen);
    EXPECT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultLink);  // the old map's port is dead

    startNodes();  // new ports, a new map: read again at the next open
    ASSERT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultOk);
    EXPECT_EQ(MtoMDLE_Support(socket, 0, "ONLINEUPLOAD "), kMtoMResultOk);
}

TEST_F(TolNetTest, SocketsOnTwoThreadsWorkAtOnce) {
    auto work = [&](const char* address, int& failures) {
        MtoMSocket* socket = CreateMtoMSocket(2);
        if (socket == nullptr) {
            ++failures;
            return;
        }
        for (int i = 0; i < 20; ++i) {
            if (OpenDorERID(socket, 0, address) != kMtoMResultOk) ++failures;
            // Starts at a value that is neither 0 nor 1, so a result of 1 proves the call wrote
            // it.
            uint32_t isProtected = 7;
            const uint32_t list[3] = {83, 8, 8};
            const uint32_t r = MtoMDLE_List(socket, 0, list, &isProtected, nullptr, nullptr);
            // KX1 must answer with 0 and report protection; KX2 is set up without protection
            // information, so its node must refuse the request. Any other outcome counts as a
            // failure.
            if (address == std::string(kKx1) ? (r != 0 || isProtected != 1) : r != kMtoMResultNode)
                ++failures;
            if (CloseMtoM(socket, 0) != kMtoMResultOk) ++failures;
        }
        FreeMtoMSocket(socket);
    };
    int failures1 = 0, failures2 = 0;
    // std::thread copies its arguments, so std::ref is needed for the counts to come back. Each
    // thread has its own counter, read only after both joins, so no lock is needed.
    std::thread one(work, kKx1, std::ref(failures1));
    std::thread two(work, kKx2, std::ref(failures2));
    one.join();
    two.join();
    EXPECT_EQ(failures1, 0);
    EXPECT_EQ(failures2, 0);
}

TEST(TolNetInsideAddress, TheChoiceIsKeptForTheProcess) {
    EXPECT_EQ(MtoM_GetInsideIPAdr(), 0u);  // the default
    EXPECT_EQ(MtoM_SetInsideIPAdr(0xC0A80A05), kMtoMResultOk);
    EXPECT_EQ(MtoM_GetInsideIPAdr(), 0xC0A80A05u);
    // Puts the default back, since the value lasts as long as the process and the first check
    // expects 0.
    EXPECT_EQ(MtoM_SetInsideIPAdr(0), kMtoMResultOk);
    EXPECT_EQ(MtoM_GetInsideIPAdr(), 0u);
}

}  // namespace
}  // namespace outside::tolnet::test
