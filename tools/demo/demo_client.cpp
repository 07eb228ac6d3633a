// The demo client's requests: each thrown in the pumping mode, so the answer has arrived when the
// throw returns; the pitcher below keeps what its result operation was given.
#include "demo_client.h"

#include "nodes/plant_file.h"
#include "tolapi/ball_command.h"

#include "platform/window.h"

#include <arpa/inet.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

namespace demo {

using platform::DWORD;

namespace {

// Turns the thrown requests of the data server's client into plain calls that return a code. A
// request clears the pitcher's last answer, throws in the pumping mode, and during that throw the
// matching finish operation fills the answer in, which the request then reads back. Because the
// one answer is shared by successive requests, its contents must be taken before the next request
// clears it. Devices are first resolved from text to a specification, which the reads and writes
// then use. Two further operations end the server's process and enter a plant's nodes into its
// table.
struct LastAnswer {
    bool arrived = false;
    DWORD ballResult = 0;
    DWORD answerCode = 0;
    std::vector<uint8_t> data;
    std::vector<FoundNode> nodes;

    // Keeps the room of the lists, so a read after the first allocates nothing.
    void clear() {
        arrived = false;
        ballResult = 0;
        answerCode = 0;
        data.clear();
        nodes.clear();
    }
    int code() const {
        if (!arrived) return 9346;  // the link closed before an answer
        // The ball's own result comes before the answer code: 5 and 7 give 5, 0 and 7 give 7, and
        // 0 only comes from two zeros.
        return static_cast<int>(ballResult != 0 ? ballResult : answerCode);
    }
};

class DemoPitcher : public tolapi::CPitcCncSvr {
public:
    explicit DemoPitcher(tolapi::WyrCtrlLink* owner) : CPitcCncSvr(owner) {}
    LastAnswer last;

    void OnReadDeviceFinish(DWORD ballResult, DWORD answerCode, void* data, DWORD length,
                            tolapi::SCompoundDevice*) override {
        record(ballResult, answerCode);
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The bytes are copied so that they outlast this call. Without data the list stays empty,
        // as the clearing before the throw left it.
        if (bytes != nullptr) last.data.assign(bytes, bytes + length);
    }
    void OnWriteDeviceFinish(DWORD ballResult, DWORD answerCode) override {
        record(ballResult, answerCode);
    }
    void OnFindNodeFinish(DWORD ballResult, DWORD answerCode, DWORD,
                          platform::BYTE* block) override {
        record(ballResult, answerCode);
        // The codes are already recorded here, so a search without a block still reports its
        // result, with no nodes.
        if (block == nullptr) return;
        tolapi::CFindNodeAnswerHead head;
        std::memcpy(&head, block, sizeof head);
        for (DWORD i = 0; i < head.Count; ++i) {
            tolapi::CFindNodeEntry entry;
            // The entries follow the head without a gap: entry 2 starts after the head and two
            // entries. Copying into a local avoids relying on the alignment of the byte block.
            std::memcpy(&entry, block + sizeof head + i * sizeof entry, sizeof entry);
            last.nodes.push_back({entry.IPAdr, entry.State == 1});
        }
    }

private:
    void record(DWORD ballResult, DWORD answerCode) {
        last.arrived = true;
        last.ballResult = ballResult;
        last.answerCode = answerCode;
    }
};

DemoPitcher* demoPitcher(tolapi::CWyrCtrl& client) {
    // The cast holds because MakePitcher creates no other kind. A null pitcher stays null, and the
    // requests turn it into 9348.
    return static_cast<DemoPitcher*>(client.GetPitcher());
}

}  // namespace

std::unique_ptr<tolapi::CPitcCncSvr> DemoClient::MakePitcher() {
    return std::make_unique<DemoPitcher>(this);
}

int DemoClient::searchNodes(std::vector<FoundNode>& out) {
    DemoPitcher* pitcher = demoPitcher(*this);
    if (pitcher == nullptr) return 9348;
    pitcher->last.clear();
    // A throw that fails returns here with the caller's list untouched; an answer that carries an
    // error code still replaces the list.
    if (int code = pitcher->FindNodeDirect(tolapi::kThrowPumpAll)) return code;
    out = pitcher->last.nodes;
    return pitcher->last.code();
}

int DemoClient::resolve(const std::string& text, int offset, DemoDevice& out) {
    tolapi::CCmdLine line(GetPitcher());
    int code = line.CmdLineToDevSpecification(nullptr, text.c_str(), tolapi::AppKindUnsigned16,
                                              offset, 1);
    // The bit form is tried only after the word form failed. Its own code is only compared with 0,
    // so when both fail the caller gets the word form's code.
    out.bit = code != 0 && line.CmdLineToDevSpecification(nullptr, text.c_str(),
                                                          tolapi::AppKindBit, offset, 1) == 0;
    if (out.bit) code = 0;
    if (code != 0 || line.GetDevSpecification() == nullptr) return code != 0 ? code : 9505;
    // Copied out, since the command line object ends with this function.
    out.spec = *line.GetDevSpecification();
    out.text = text;
    if (offset == 0) return 0;
    // The device `offset` further on, named as the node's controller type writes it.
    std::string name;
    std::string node;
    // A name that cannot be made is no failure, because the specification already points at the
    // right device; the text then reads like "PRESS1!D100 +50".
    if (line.MakeNextDeviceName(name, offset, 1) != 0 || line.GetNodeName(node) != 0) {
        out.text = text + " +" + std::to_string(offset);
        return 0;
    }
    // A bare name gets its node in front, so "D150" on PRESS1 becomes "PRESS1!D150"; a name that
    // already holds a "!" is kept.
    out.text = name.find('!') == std::string::npos ? node + "!" + name : name;
    return 0;
}

int DemoClient::readDevices(tolapi::CDevSpecification& spec, std::vector<uint8_t>& data) {
    DemoPitcher* pitcher = demoPitcher(*this);
    if (pitcher == nullptr) return 9348;
    pitcher->last.clear();
    if (int code = pitcher->ReadDeviceDevSpec(&spec, tolapi::kThrowPumpAll, nullptr)) return code;
    // A request can fail twice over: at the throw above, or in the answer checked here. The
    // caller's data changes only when both are 0.
    if (int code = pitcher->last.code()) return code;
    // Swapping avoids a copy and leaves the caller's old buffer with the pitcher for the next
    // answer.
    data.swap(pitcher->last.data);
    return 0;
}

int DemoClient::readWord(DemoDevice& device, uint16_t& value) {
    std::vector<uint8_t> data;
    if (int code = readDevices(device.spec, data)) return code;
    // Guards the copy of two bytes below against a short or empty answer.
    if (data.size() < 2) return 9332;
    std::memcpy(&value, data.data(), 2);
    if (device.bit) value &= 1;  // the first bit of the packed bits
    return 0;
}

int DemoClient::writeWord(DemoDevice& device, uint16_t value) {
    DemoPitcher* pitcher = demoPitcher(*this);
    if (pitcher == nullptr) return 9348;
    pitcher->last.clear();
    // The address of the parameter is enough, since the throw waits for the answer before this
    // function returns.
    if (int code = pitcher->WriteDeviceDevSpec(&device.spec, &value, tolapi::kThrowPumpAll, 0,
                                               nullptr))
        return code;
    return pitcher->last.code();
}

int DemoClient::stopServer(std::chrono::milliseconds timeout, std::string& error) {
    tolapi::CWYRMaster* master = GetWyrMaster();
    DWORD processId = 0;
    master->ComLock();
    // The slot lies in shared memory, so it is looked up and used under the lock; only the process
    // id is carried out of it.
    if (const tolapi::CConnectorContents* slot = master->FindSlot(tolapi::kServerCatcherId & 0xFFFF))
        platform::GetWindowThreadProcessId(slot->window, &processId);
    master->ComUnlock();
    if (processId == 0) {
        error = "no server runs";
        return 1;
    }
    ::kill(static_cast<pid_t>(processId), SIGTERM);
    // The server's closing notices go to this client's windows: keep handling them while waiting.
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        platform::MSG msg;
        while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessage(&msg);
        // Looked at before the time limit, so a server that has ended by the last round counts as
        // ended.
        if (GetServerStatus(0) == 0) return 0;
        if (std::chrono::steady_clock::now() >= end) {
            error = "the server (pid " + std::to_string(processId) + ") did not end in time";
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int enterPlantNodes(tolapi::CWyrCtrl& client, const std::filesystem::path& plantFile,
                    std::string& error) {
    outside::nodes::PlantConfig plant;
    if (!outside::nodes::readPlantFile(plantFile, plant, error)) {
        error = "plant file " + plantFile.string() + ": " + error;
        return 1;
    }
    for (const auto& node : plant.nodes) {
        platform::DWORD ip = 0;
        // A name the server already knows is skipped, so the function can be repeated after a
        // failure: nodes entered before it stay and are passed over.
        if (client.GetIPAdr(node.name.c_str(), &ip, nullptr) == 0) continue;
        in_addr address{};
        if (inet_pton(AF_INET, node.address.c_str(), &address) != 1) {
            error = "node " + node.name + " has no IPv4 address";
            return 1;
        }
        tolapi::CNodeProperty record{};
        record.Size = tolapi::kNodePropertyFullSize;
        record.IPAdr = ntohl(address.s_addr);
        record.PLCType = node.type;
        // A name longer than the field is cut, and the field still ends with a zero.
        std::snprintf(record.NodeName, sizeof(record.NodeName), "%s", node.name.c_str());
        if (int code = client.AddNodeProperty(&record)) {
            error = "node " + node.name + " cannot be entered";
            return code;
        }
    }
    return 0;
}

}  // namespace demo
