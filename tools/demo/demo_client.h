// The demo's client of the data server: a CWyrCtrl whose pitcher keeps the last answer, with the
// few requests the demo makes (node search, one device read or write) waited for in place, and
// the server's end by SIGTERM.
#pragma once

#include "tolapi/cmd_line.h"
#include "tolapi/wyr_ctrl.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace demo {

// The application id of a client program (high word), as the device monitor uses it.
inline constexpr platform::DWORD kDemoApplicationId = 0x30000;

struct FoundNode {
    platform::DWORD ip = 0;
    bool answered = false;
};

// A device of a node, as a command line names it ("PRESS1!D100"), resolved once.
struct DemoDevice {
    std::string text;
    bool bit = false;  // a bit device, read as 0 or 1
    tolapi::CDevSpecification spec{};
};

class DemoClient : public tolapi::CWyrCtrl {
public:
    // Starts the server when none runs (ForkServer) and links to it: 0 or the result code.
    int start() { return Init(0, kDemoApplicationId); }

    // Every node of the plant with its state: 0 or the result code.
    int searchNodes(std::vector<FoundNode>& out);
    // Resolves `text` as one word device (unsigned 16 bits), else as one bit device; `offset`
    // devices further on: 0 or the code of the word resolution.
    int resolve(const std::string& text, int offset, DemoDevice& out);
    // The devices of `spec`, waited for: 0 with `data` holding the answer's bytes (packed as the
    // specification packs them), or the result code.
    int readDevices(tolapi::CDevSpecification& spec, std::vector<uint8_t>& data);
    // One value (16 bits, or 0 and 1 for a bit device): 0 or the result code.
    int readWord(DemoDevice& device, uint16_t& value);
    int writeWord(DemoDevice& device, uint16_t value);

    // Asks the server to end (SIGTERM to the catcher's process) and waits, pumping, until its
    // status word falls to 0: 0, or 1 with `error`.
    int stopServer(std::chrono::milliseconds timeout, std::string& error);

protected:
    std::unique_ptr<tolapi::CPitcCncSvr> MakePitcher() override;
};

// The server publishes no nodes until a project is loaded: enters every node of the plant file
// `plantFile` into the server's node table (those already there are left), so command lines,
// views and databases can name them. 0, or the first failure's code with `error` naming it.
int enterPlantNodes(tolapi::CWyrCtrl& client, const std::filesystem::path& plantFile,
                    std::string& error);

}  // namespace demo
