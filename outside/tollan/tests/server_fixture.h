// Fixture of the server tests: a plant of two nodes served by the node program, TOLLAN.EXE on that
// plant (both child processes in the test's own CORVANE_HOME), and a client pitcher that throws
// raw balls to the server's catcher and reads the answers by ball offsets.
#pragma once

#include "tollan/tollan_server.h"

#include "planbase/npj_records.h"

#include "tolapi/connector.h"
#include "tolapi/device_access_record.h"
#include "tolapi/master_image.h"

#include "testing/child_process.h"
#include "testing/message_pump.h"
#include "testing/system_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tollan_test {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kPressIp = 0x0A010001;   // 10.1.0.1, type 16
inline constexpr uint32_t kRelayIp = 0x0A010002;   // 10.1.0.2, type 77
inline constexpr uint32_t kAbsentIp = 0x0A010063;  // in no plant

// An answered (or refused) ball: the result of the throw and the ball's bytes afterwards.
struct Answer {
    int throwResult = -1;
    uint32_t answerCode = 0xFFFFFFFF;
    Bytes ball;
    uint32_t u32(size_t offset) const;
    uint16_t u16(size_t offset) const;
};

// Ball bytes written by raw offsets (offset 0 is the head).
class BallBytes {
public:
    BallBytes(uint16_t kind, uint32_t size, uint32_t requestSize);
    BallBytes& u32(size_t offset, uint32_t value);
    BallBytes& u16(size_t offset, uint16_t value);
    BallBytes& raw(size_t offset, const void* data, size_t size);
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// Pumps this thread's messages until `done` or the time-out; false on time-out.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
    return testing_support::pumpUntil(done, timeout);
}

// What a test project holds besides the plant's two nodes.
struct ProjectParts {
    std::vector<std::pair<const char*, const char*>> pressSymbols{};  // symbol, device of PRESS1
    std::vector<planbase::CActionDB> actions{};
    std::vector<planbase::CSyncScheduleDB> sheets{};  // provide sheets
};

class TollanServerTest : public testing_support::SystemHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path plantPath() const { return home() / "test.plant"; }
    std::filesystem::path portMapPath() const { return home() / "ports.map"; }

    void startNodes();
    void startServer();
    // Runs the server on a thread of the test program instead (with m_withChildren false);
    // `prepare` runs on that thread before the server starts. TearDown ends it.
    void startInProcess(outside::tollan::ServerOptions options,
                        std::function<void(outside::tollan::TollanServer&)> prepare = {});
    // SIGTERM to the server while pumping (its closing notices are sent to our windows); the
    // exit code.
    int stopServer();

    // Throws `ball` (its whole size is the ball's data area) in mode 1 and returns the answer.
    Answer throwBall(const BallBytes& ball);
    // A specification of `count` devices of the text on a node of `type` (16 or 77).
    tolapi::CDevSpecification device(uint32_t ip, uint16_t type, const std::string& text,
                                     uint8_t unit, uint16_t count);
    // Reads and writes through balls of kinds 5 and 6.
    Answer readDevices(const tolapi::CDevSpecification& spec);
    Answer writeDevices(const tolapi::CDevSpecification& spec, const Bytes& data);
    Answer loadProject(const std::string& path);

    // "plant.npj" in the test's home, made with the project file database: the nodes PRESS1
    // (type 16) and RELAY2 (type 77) and `parts`. Its path.
    std::string makeTwoNodeProject(const ProjectParts& parts = {});

    bool m_withChildren = true;  // false: the test runs the server itself
    std::vector<std::string> m_moreNodeArguments;  // given to the node program after the others
    std::thread m_inProcess;
    std::atomic<bool> m_inProcessStop{false};
    std::atomic<bool> m_inProcessEnded{false};
    testing_support::ChildProcess m_nodes;
    testing_support::ChildProcess m_server;
    tolapi::CWYRMaster m_master;
    std::unique_ptr<tolapi::CConnector> m_pitcher;
};

}  // namespace tollan_test
