// The plant kept between opens: read again when "Tollan.INI" or the port map changes, and the
// node's identity checked along with the first request at a port whose node answered before.
#include "tolnet_fixture.h"

#include "platform/profile.h"
#include "platform/system_home.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace outside::tolnet::test {
namespace {

using namespace std::chrono_literals;

// Longer than the file clock's tick that TolNet waits for before it keeps a plant read.
void letFilesSettle() {
    std::this_thread::sleep_for(150ms);
}

uint16_t portInMap(const std::filesystem::path& map, const std::string& address) {
    nodes::NodeDirectory directory;
    std::string error;
    EXPECT_TRUE(directory.loadPortMap(map, error)) << error;
    return directory.port(address);
}

uint32_t readCard(MtoMSocket* socket, const std::filesystem::path& target, uint32_t& count) {
    const uint32_t request[3] = {0x4C5A, 7, 7};
    uint32_t info[4] = {};
    return MtoMDLE_FileReadCard(socket, 0, request, &count, info, "", target.c_str(), "");
}

TEST_F(TolNetTest, AKeptPlantIsReadAgainWhenTheSettingsOrThePortMapChange) {
    letFilesSettle();
    MtoMSocket* socket = openSocket(kKx1);
    ASSERT_NE(socket, nullptr);
    const uint16_t kx1 = portInMap(mapPath(), kKx1);
    const uint16_t kx2 = portInMap(mapPath(), kKx2);
    EXPECT_EQ(socket->nodePort, kx1);
    ASSERT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultOk);  // kept, and the node met before
    EXPECT_EQ(socket->nodePort, kx1);

    // Another port map (a new file replacing the old one): KX1 is no longer in the plant.
    {
        std::ofstream out(home() / "ports.new");
        out << kKx2 << " = " << kx2 << "\n";
    }
    std::filesystem::rename(home() / "ports.new", mapPath());
    EXPECT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultLink);
    EXPECT_EQ(MtoMGetLastError(socket), uint32_t(nodes::NodeStatus::NotInPlant));
    ASSERT_EQ(OpenDorERID(socket, 0, kKx2), kMtoMResultOk);

    // The settings changed in place, right after a read: naming no plant at all is seen at once.
    const auto ini = platform::installDir() / "Tollan.INI";
    letFilesSettle();
    ASSERT_EQ(OpenDorERID(socket, 0, kKx2), kMtoMResultOk);
    ASSERT_TRUE(platform::WritePrivateProfileString("Plant", "PortMap", "", ini));
    ASSERT_TRUE(platform::WritePrivateProfileString("Plant", "File", "", ini));
    EXPECT_EQ(OpenDorERID(socket, 0, kKx2), kMtoMResultLink);
    EXPECT_EQ(MtoMGetLastError(socket), kMtoMErrorNoPlant);

    // Naming the old map's file again: KX1 back at its port.
    {
        std::ofstream out(home() / "ports.new");
        out << kKx1 << " = " << kx1 << "\n" << kKx2 << " = " << kx2 << "\n";
    }
    std::filesystem::rename(home() / "ports.new", mapPath());
    ASSERT_TRUE(platform::WritePrivateProfileString("Plant", "PortMap", mapPath().c_str(), ini));
    EXPECT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultOk);
    EXPECT_EQ(socket->nodePort, kx1);
}

// The resets a node counts (the identity's last field).
uint32_t resetsOf(uint16_t port) {
    nodes::NodeClient client;
    EXPECT_EQ(client.connectPort(port), nodes::NodeStatus::Ok);
    const nodes::Reply identity = client.request(nodes::RequestKind::Identity, {});
    EXPECT_EQ(identity.status, nodes::NodeStatus::Ok);
    nodes::ByteReader in(identity.payload);
    in.text(64);
    in.text(64);
    in.u16();
    in.text(256);
    in.u8();
    in.u32();
    in.u32();
    in.u32();
    const uint32_t resets = in.u32();
    EXPECT_TRUE(in.done());
    return resets;
}

TEST_F(TolNetTest, AnotherNodeAtAPortMetBeforeIsRefusedAtTheFirstRequest) {
    letFilesSettle();
    MtoMSocket* socket = openSocket(kKx1);  // each node answers at its port: met
    ASSERT_NE(socket, nullptr);
    ASSERT_EQ(OpenDorERID(socket, 0, kKx2), kMtoMResultOk);
    // At a met port of the right node, the answer is read with the first request's.
    ASSERT_EQ(OpenDorERID(socket, 0, kKx2), kMtoMResultOk);
    EXPECT_EQ(MtoMDLE_Support(socket, 0, "ONLINEUPLOAD "), kMtoMResultNode);  // KX2 has none
    ASSERT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultOk);
    EXPECT_EQ(MtoMDLE_Support(socket, 0, "ONLINEUPLOAD "), kMtoMResultOk);
    const std::filesystem::path folder = home() / "data";
    std::filesystem::create_directories(folder);
    uint32_t count = 0;
    ASSERT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultOk);
    ASSERT_EQ(readCard(socket, folder / "met.csv", count), kMtoMResultOk);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(CloseMtoM(socket, 0), kMtoMResultOk);

    // The node program ends without a new map, and another plant's nodes take the two ports with
    // the addresses the other way round.
    const uint16_t kx1 = portInMap(mapPath(), kKx1);
    const uint16_t kx2 = portInMap(mapPath(), kKx2);
    stopNodes();
    {
        std::ofstream out(home() / "other.plant");
        out << "[node A]\naddress = " << kKx2 << "\ntype = 16\nport = " << kx1
            << "\ncard-file = LOG/ZL00007.CSV csv 5\n"
            << "[node B]\naddress = " << kKx1 << "\ntype = 16\nport = " << kx2 << "\n";
    }
    testing_support::ChildProcess other = testing_support::ChildProcess::start(
        "node_program", {(home() / "other.plant").string(), "--tables", NODES_TABLES_DIR});
    ASSERT_TRUE(other.waitForLine("READY", 20s)) << other.output();

    // The open does not wait for the node's answer; the card read finds it is another node, uses
    // nothing of its reply and drops the link.
    ASSERT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultOk);
    EXPECT_EQ(readCard(socket, folder / "other.csv", count), kMtoMResultLink);
    EXPECT_EQ(MtoMGetLastError(socket), uint32_t(nodes::NodeStatus::ConnectFailed));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(std::filesystem::exists(folder / "other.csv"));
    EXPECT_EQ(socket->openChannels, 0u);
    EXPECT_EQ(readCard(socket, folder / "other.csv", count), kMtoMResultNotOpen);
    // From then on the open itself asks, and refuses.
    EXPECT_EQ(OpenDorERID(socket, 0, kKx1), kMtoMResultLink);
    EXPECT_EQ(MtoMGetLastError(socket), uint32_t(nodes::NodeStatus::ConnectFailed));
    EXPECT_EQ(socket->openChannels, 0u);

    // A request that changes the node is sent only once the node proved to be the right one.
    ASSERT_EQ(OpenDorERID(socket, 0, kKx2), kMtoMResultOk);
    EXPECT_EQ(MtoMDLE_Reset(socket, 0), kMtoMResultLink);
    EXPECT_EQ(MtoMGetLastError(socket), uint32_t(nodes::NodeStatus::ConnectFailed));
    EXPECT_EQ(resetsOf(kx2), 0u);
}

}  // namespace
}  // namespace outside::tolnet::test
