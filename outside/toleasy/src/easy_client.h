// TolEasy's process state: its own client handle on the data server (a CWyrCtrl with an application
// id of its own), the pitchers it throws requests with (one per thread for the calls without a
// handle, one per server handle), and the answer each pitcher keeps of its last request.
#pragma once

#include "tolapi/cmd_line.h"
#include "tolapi/pitcher_requests.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace toleasy {

// The application id of TolEasy's client handle (high word).
inline constexpr platform::DWORD kTolEasyApplicationId = 0x00E50000;

// The wait type new server handles start with: pump the thread's messages until the answer.
inline constexpr int kDefaultWaitType = tolapi::kThrowPumpAll;

// What a pitcher's result operations were given for the request in flight.
struct LastAnswer {
    bool arrived = false;
    platform::DWORD ballResult = 0;
    platform::DWORD answerCode = 0;
    std::vector<uint8_t> data;              // device values, or a request of our own's answer bytes
    std::vector<platform::DWORD> compound;  // each compound entry's result

    void clear() { *this = LastAnswer{}; }
    // 0, the first non-zero of ball result and answer code, or 9346 when nothing arrived.
    int code() const {
        if (!arrived) return 9346;
        return static_cast<int>(ballResult != 0 ? ballResult : answerCode);
    }
};

class EasyPitcher : public tolapi::CPitcCncSvr {
public:
    explicit EasyPitcher(tolapi::WyrCtrlLink* owner) : CPitcCncSvr(owner) {}

    LastAnswer last;
    int waitType = kDefaultWaitType;
    uint32_t key = 0;  // the handle's key (what a time bar links)
    // A started compound read: where its data go, and whether its answer has come.
    void* compoundBuffer = nullptr;
    platform::DWORD compoundBytes = 0;
    bool compoundRunning = false;
    // The records of the prepared compound read (their specifications and byte offsets), so that
    // BCD records reach the caller in binary form as every other read does.
    struct CompoundRecord {
        tolapi::CDevSpecification spec;
        uint32_t offset;
    };
    std::vector<CompoundRecord> compoundRecords;

    void OnReadDeviceFinish(platform::DWORD ballResult, platform::DWORD answerCode, void* data,
                            platform::DWORD length, tolapi::SCompoundDevice* compound) override;
    void OnWriteDeviceFinish(platform::DWORD ballResult, platform::DWORD answerCode) override;
    // Turns the BCD records of the finished compound read into binary values in place.
    void decodeCompoundBcd();
    void OnBackupDataReadFinish(platform::DWORD ballResult, platform::DWORD answerCode) override;
    void OnBackupDataWriteFinish(platform::DWORD ballResult, platform::DWORD answerCode) override;
    void OnCheckBall(platform::DWORD ballResult, void* ball) override;

    // The command-line split of (node, start, kind) that AddDevName names devices from: one of
    // the last few kept when it was of the same texts and kind and no published table changed
    // since (the master image's table change counter is where it was), else made now under the
    // master lock and kept in place of the one used longest ago. A backup alternates between its
    // start device (each chunk's first name) and the chunk's first device (the chunk's values).
    // null with `code` when the split fails (nothing kept).
    // `deviceSymbols`: whether the node has symbols that device names are looked up by (kept with
    // the split, under the same counter).
    tolapi::CCmdLine* keptSplit(const char* node, const char* start, uint16_t kind, int& code,
                                bool& deviceSymbols);

    // Throws a request of the server stand-in's own kinds: `body` from offset 32 of the ball (after
    // the request size and the answer code), `answerRoom` further bytes for the answer. The
    // answer's bytes from offset 32 land in `last.data`. 0 or the code.
    int throwOwnRequest(platform::WORD kind, const std::vector<uint8_t>& body,
                        platform::DWORD answerRoom);

private:
    void record(platform::DWORD ballResult, platform::DWORD answerCode);

    struct KeptSplit {
        bool valid = false;
        platform::DWORD tableChanges = 0;
        std::string node;  // empty: the node came with the start text
        std::string start;
        uint16_t kind = 0;
        bool deviceSymbols = true;  // the node has symbols that may name its devices
        uint64_t lastUse = 0;
        std::unique_ptr<tolapi::CCmdLine> line;
    };
    std::array<KeptSplit, 4> m_kept;
    size_t m_lastKept = 0;  // the one found or made last
    uint64_t m_keptUses = 0;
};

class EasyClient : public tolapi::CWyrCtrl {
protected:
    std::unique_ptr<tolapi::CPitcCncSvr> MakePitcher() override;
};

// The client handle, made (with the server started when none runs) on first use: null with `code`
// set when it cannot be made.
EasyClient* client(int& code);
// True once EasyInit made the client handle (a second EasyInit is refused).
bool initialisedByCall();

// The calling thread's pitcher for calls without a server handle: null with `code` set. It ends
// with the thread, as do the server handles the thread made.
EasyPitcher* threadPitcher(int& code);

// The pitcher of a server handle made on the calling thread; null for any other key.
EasyPitcher* handlePitcher(uint32_t handle);

// Runs `work` with the pitcher of `handle` (0: the calling thread's own), mapping a missing one to
// its code.
int withPitcher(uint32_t handle, const std::function<int(EasyPitcher&)>& work);

// The database record the handle's device reads and writes go to: a time bar the handle is
// linked to, with an open database and positioned at a record (not following the newest one).
// False when there is none: the reads and writes go to the nodes.
bool linkedRecord(uint32_t handle, tolapi::SDBBall& record);
// `record` when the pitcher's handle is linked to a positioned time bar, else null.
tolapi::SDBBall* linkedRecordOf(const EasyPitcher& pitcher, tolapi::SDBBall& record);

// Public lifecycle, behind the exports.
int initClient();
void terminateClient();
uint32_t createHandle();
int deleteHandle(uint32_t handle);

// The one lock of TolEasy's tables (handles, readers, time bars).
std::recursive_mutex& stateMutex();

}  // namespace toleasy
