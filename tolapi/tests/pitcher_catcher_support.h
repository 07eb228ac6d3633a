// Pieces of the pitcher tests: a catcher child on the data server's id that prints every request
// it catches and answers it as the script file of the system home says, a fake client handle, a
// pitcher that records every result, and a byte builder for the expected request bodies.
#pragma once

#include "tolapi/look_tables.h"
#include "tolapi/master_image.h"
#include "tolapi/pitcher_requests.h"

#include "platform/win_types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pitcher_test {

using namespace std::chrono_literals;
using platform::BYTE;
using platform::DWORD;
using platform::WORD;

// Pumps this thread's messages until `done` or the time-out; false on time-out.
bool pumpFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s);

// What the catcher does with the next requests, read from "catcher.script" in the system home.
enum class CatcherAct : int {
    Answer = 0,    // answer as the kind lays out, with `state` and `answerCode`
    Refuse = 1,    // OnCatchBall returns `answerCode`
    Hold = 2,      // never answer
    Oversize = 3,  // answer with a length or count beyond the request and the ball
};
void writeCatcherScript(CatcherAct act, DWORD state = 0, DWORD answerCode = 0);

// The child routine's body: serves requests until interrupted. Registered by the test file.
int runScriptCatcher();

// The line the catcher prints for a request: "REQ <kind> <byte 6> <hex of the request bytes from
// offset 24, request-size long>".
std::string requestLine(WORD kind, BYTE flag, const std::vector<BYTE>& body);

// Ball bytes from offset 24 on, written by raw offsets of the ball (offset 24 is index 0).
class Body {
public:
    explicit Body(size_t requestSize) : m_bytes(requestSize, 0) {}
    Body& u32(size_t ballOffset, DWORD value);
    Body& u16(size_t ballOffset, WORD value);
    Body& u8(size_t ballOffset, BYTE value);
    Body& raw(size_t ballOffset, const void* data, size_t size);
    const std::vector<BYTE>& bytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

class FakeOwner : public tolapi::WyrCtrlLink {
public:
    tolapi::CWYRMaster master;
    DWORD accessLevel = 15;
    std::set<DWORD> deviceSymbols;  // DEVADRSTR as DWORD
    std::map<std::string, DWORD> nodes;
    tolapi::CLookCncPlc* lookPlc = nullptr;
    tolapi::CLookCncDev* lookDev = nullptr;
    std::vector<std::string> notices;
    bool initialised = true;

    tolapi::CWYRMaster* GetWyrMaster() override { return &master; }
    platform::HWND GetOwnerWindow() override { return 0; }
    DWORD GetApplicationId() override { return 0x30005; }
    DWORD GetFirstServerValue() override { return 0x5EED; }
    int CheckAccessRight(DWORD bit) override { return static_cast<int>(accessLevel & bit); }
    bool S1DevCheck(tolapi::DEVADRSTR address, char* out) override;
    int DevToS1Symbol(char* name, DWORD ip, tolapi::DEVADRSTR address) override;
    int DevToQMRSymbol(char*, DWORD, tolapi::DEVADRSTR, WORD) override { return 9455; }
    int GetIPAdr(const char* node, DWORD* ip, DWORD* plcType) override;
    tolapi::CLookCncPlc* GetLookPlc() override { return lookPlc; }
    tolapi::CLookCncDev* GetLookDev() override { return lookDev; }
    void OnLoadNetworkProjectFinish(DWORD ballResult, DWORD answerCode, DWORD flags) override;
    void InformsSomeoneLoadNPJ(DWORD flags) override;
    void OnServerStoped() override { notices.push_back("stopped"); }
    void OnSomeoneLoadNPJ(DWORD flags) override {
        notices.push_back("loaded " + std::to_string(flags));
    }
    bool IsInitialised() override { return initialised; }
    void ClearInitialised() override { initialised = false; }
};

// One result operation call, with copies of what it was handed.
struct Result {
    Result() = default;
    Result(WORD k, DWORD br, DWORD ac, bool b = false, DWORD v = 0)
        : kind(k), ballResult(br), answerCode(ac), block(b), value(v) {}
    WORD kind = 0;
    DWORD ballResult = 0;
    DWORD answerCode = 0;
    bool block = false;  // a data or answer block was handed
    std::vector<BYTE> data;
    DWORD value = 0;
    std::vector<DWORD> entryResults;  // compound results, or the IPs of found nodes
};

class RecordingPitcher : public tolapi::CPitcCncSvr {
public:
    explicit RecordingPitcher(FakeOwner* owner) : CPitcCncSvr(owner) {}
    std::vector<Result> results;

    void OnReadDeviceFinish(DWORD ballResult, DWORD answerCode, void* data, DWORD length,
                            tolapi::SCompoundDevice* compound) override;
    void OnWriteDeviceFinish(DWORD ballResult, DWORD answerCode) override;
    void OnGetNodePropertyFinish(DWORD ballResult, DWORD answerCode,
                                 tolapi::CGetNodePropertyResponse* block) override;
    void OnFindNodeFinish(DWORD ballResult, DWORD answerCode, DWORD value, BYTE* block) override;
    void OnRemoteLogonoffFinish(DWORD ballResult, DWORD answerCode) override;
    void OnIsFinish(DWORD ballResult, DWORD answerCode, tolapi::CIsResponse* block) override;
    // Ends a request thrown with the continuation flag, as a transfer's final step does.
    void endContinuation() { ClearContinuation(); }
};

}  // namespace pitcher_test
