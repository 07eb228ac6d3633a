// A small data server for the client-handle tests: it marks the server running in the master
// image, catches requests on 0x10001 (answering each at once with 0) and publishes the six tables
// (nodes of every shipped controller type, symbols, device limits, controller types, action
// modules, actions) through Show connectors. It runs in the test's own process or as a child
// that a test, or a client's ForkServer, starts.
#pragma once

#include "tolapi/connector.h"
#include "tolapi/master_image.h"
#include "tolapi/published_tables.h"

#include "tolapi/look_tables.h"
#include "tolapi/wyr_ctrl.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace wyr_test {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;

// Nodes of the test plant: name, IP and controller type.
struct TestNode {
    const char* name;
    DWORD ip;
    DWORD type;
};
inline constexpr DWORD ipOf(int a, int b, int c, int d) {
    return static_cast<DWORD>(a) << 24 | static_cast<DWORD>(b) << 16 | static_cast<DWORD>(c) << 8 |
           static_cast<DWORD>(d);
}
inline constexpr TestNode kNodes[] = {
    {"LINE1", ipOf(192, 168, 0, 5), 16},     {"STATION", ipOf(192, 168, 0, 6), 0xA021},
    {"PCNODE", ipOf(192, 168, 0, 7), 255},   {"RELAY", ipOf(192, 168, 0, 8), 77},
    {"REGISTER", ipOf(192, 168, 0, 9), 160},
};

// Progids of the installed test modules (the module library is built beside the tests).
inline constexpr const char* kFullModule = "WyrTest.ActionContent";
inline constexpr const char* kLeanModule = "WyrTestLean.ActionContent";
inline constexpr const char* kBrokenModule = "WyrTestBroken.ActionContent";

tolapi::CNodeProperty makeNode(const char* name, DWORD ip, DWORD type);
tolapi::CSymbol makeSymbol(DWORD ip, const char* name, const char* device, WORD kind,
                           DWORD sampling = 0);

// The image bytes of each table as the test server first publishes it (each exactly full).
std::vector<BYTE> nodeImage();
std::vector<BYTE> symbolImage();
std::vector<BYTE> controllerTypeImage();
std::vector<BYTE> devLimitImage();
std::vector<BYTE> attachmentImage();
std::vector<BYTE> actionImage();

class TestServer {
public:
    TestServer();
    ~TestServer();  // ends the Shows and the catcher in order; status word back to 0
    // Opens the master image, publishes the tables, registers the catcher and sets the status
    // word to 2 and the access level to 15: 0 or the first failing code.
    int start();
    void setAccessLevel(DWORD level);
    tolapi::CWYRMaster& master() { return m_master; }
    tolapi::CConnector* show(DWORD id);
    // Services the shared request queue of the catcher.
    void serviceQueue();
    // Requests caught so far, by kind.
    const std::vector<WORD>& caughtKinds() const;

private:
    struct Catcher;
    tolapi::CWYRMaster m_master;
    std::unique_ptr<Catcher> m_catcher;
    std::vector<std::unique_ptr<tolapi::CConnector>> m_shows;
};

// A client that records the server's notices.
class NoticeClient : public tolapi::CWyrCtrl {
public:
    std::vector<std::string> notices;
    void OnServerStoped() override { notices.push_back("stopped"); }
    void OnSomeoneLoadNPJ(DWORD flags) override {
        notices.push_back("loaded " + std::to_string(flags));
    }
    bool saw(const std::string& notice) const {
        for (const auto& n : notices)
            if (n == notice) return true;
        return false;
    }
};

// What the first of two clients adds and the second looks for.
inline constexpr int kAddedNodes = 30;
inline constexpr int kAddedSymbols = 60;
inline std::string addedNode(int i) {
    return "ADDED" + std::to_string(i);
}
inline DWORD addedIp(int i) {
    return ipOf(10, 2, 0, static_cast<BYTE>(i + 1));
}

// Prints a line for the parent test and flushes it.
void say(const std::string& line);

// Serves messages until the file "stop-server" appears in the system home (then ends in order).
int serveUntilStopped(TestServer& server);
std::filesystem::path stopFile();

// Writes the program that the client handle starts as "TOLLAN.EXE": a script that runs this test
// program's child routine "wyr_test_server".
void installServerProgram();

}  // namespace wyr_test
