// TolEasy's client handle and pitchers. The client handle is made once per process; each thread
// that calls a function without a server handle gets a pitcher of its own (a pitcher's window
// belongs to the thread that made it), and each server handle is a pitcher of the thread that
// created it.
#include "easy_client.h"
#include "device_access.h"

#include "tollan/own_requests.h"

#include "tolapi/ball_header.h"
#include "tolapi/safe_master_lock.h"
#include "tolapi/system_log.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <map>

namespace toleasy {

using platform::DWORD;

namespace {

constexpr int kDualCalled = 9400;  // "TolEasy.DLL Function dual called..."

struct HandleEntry {
    std::unique_ptr<EasyPitcher> pitcher;
    std::thread::id thread;
};

struct ProcessState {
    std::unique_ptr<EasyClient> client;
    bool initialisedByCall = false;
    std::map<std::thread::id, std::unique_ptr<EasyPitcher>> threadPitchers;
    std::map<uint32_t, HandleEntry> handles;
    uint32_t nextHandle = 1;
};

ProcessState& state() {
    static ProcessState* s = new ProcessState;  // lives to the end of the process
    return *s;
}

}  // namespace

std::recursive_mutex& stateMutex() {
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}

// ---- pitcher ----

void EasyPitcher::record(DWORD ballResult, DWORD answerCode) {
    last.arrived = true;
    last.ballResult = ballResult;
    last.answerCode = answerCode;
}

void EasyPitcher::OnReadDeviceFinish(DWORD ballResult, DWORD answerCode, void* data, DWORD length,
                                     tolapi::SCompoundDevice* compound) {
    record(ballResult, answerCode);
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes != nullptr) last.data.assign(bytes, bytes + length);
    if (compound != nullptr) {
        DWORD count = 0;
        std::memcpy(&count, &compound->Count, sizeof count);
        for (DWORD i = 0; i < count; ++i) last.compound.push_back(GetReadCompoundDeviceResult(i));
    }
    if (compoundRunning) {
        if (compoundBuffer != nullptr && bytes != nullptr) {
            std::memcpy(compoundBuffer, bytes, length < compoundBytes ? length : compoundBytes);
            decodeCompoundBcd();
        }
        compoundRunning = false;
    }
}

void EasyPitcher::decodeCompoundBcd() {
    auto* data = static_cast<uint8_t*>(compoundBuffer);
    for (size_t i = 0; i < compoundRecords.size(); ++i) {
        const CompoundRecord& record = compoundRecords[i];
        const uint8_t deviceClass = record.spec.deviceClass;
        if (deviceClass != tolapi::DeviceClassBcd16 && deviceClass != tolapi::DeviceClassBcd32)
            continue;
        if (i < last.compound.size() && last.compound[i] != 0) continue;
        const size_t width = deviceClass == tolapi::DeviceClassBcd16 ? 2 : 4;
        // A 32-bit BCD record counts 16-bit units when its pack unit is 16 bits.
        const size_t values = record.spec.packUnit == tolapi::PackUnitWord16 && width == 4
                                  ? record.spec.count / 2u
                                  : record.spec.count;
        for (size_t v = 0; v < values; ++v) {
            const size_t at = record.offset + v * width;
            if (at + width > compoundBytes) break;
            uint32_t raw = 0;
            std::memcpy(&raw, data + at, width);
            uint32_t value = 0;
            // A word that holds no BCD digits stays as it came.
            if (toleasy::bcdToBinary(raw, static_cast<int>(2 * width), value))
                std::memcpy(data + at, &value, width);
        }
    }
}

void EasyPitcher::OnWriteDeviceFinish(DWORD ballResult, DWORD answerCode) {
    record(ballResult, answerCode);
}

void EasyPitcher::OnBackupDataReadFinish(DWORD ballResult, DWORD answerCode) {
    record(ballResult, answerCode);
}

void EasyPitcher::OnBackupDataWriteFinish(DWORD ballResult, DWORD answerCode) {
    record(ballResult, answerCode);
}

void EasyPitcher::OnCheckBall(DWORD ballResult, void* ball) {
    auto* data = static_cast<uint8_t*>(ball);
    const DWORD size = GetBallSize();
    if (data == nullptr || size < 32 ||
        !outside::tollan::isOwnRequestKind(reinterpret_cast<tolapi::CBallHeader*>(data)->command)) {
        CPitcCncSvr::OnCheckBall(ballResult, ball);
        return;
    }
    DWORD answer = 0;
    std::memcpy(&answer, data + 28, 4);
    record(ballResult, answer);
    last.data.assign(data + 32, data + size);
}

int EasyPitcher::throwOwnRequest(platform::WORD kind, const std::vector<uint8_t>& body,
                                 DWORD answerRoom) {
    tolapi::CSafeMasterLock lock(this);
    if (CheckThrowBall()) return 9366;
    const DWORD requestSize = static_cast<DWORD>(8 + body.size());
    const DWORD room = requestSize > 8 + answerRoom ? requestSize : 8 + answerRoom;
    if (int code = SetupBall(room, 0)) return code;
    uint8_t* data = ballData();
    auto* head = reinterpret_cast<tolapi::CBallHeader*>(data);
    head->command = kind;
    std::memcpy(data + 24, &requestSize, 4);
    const DWORD zero = 0;
    std::memcpy(data + 28, &zero, 4);
    if (!body.empty()) std::memcpy(data + 32, body.data(), body.size());
    last.clear();
    const int mode = waitType == tolapi::kThrowNoWait ? kDefaultWaitType : waitType;
    if (int code = ThrowBall(mode, false)) return code;
    return last.code();
}

tolapi::CCmdLine* EasyPitcher::keptSplit(const char* node, const char* start, uint16_t kind, int& code,
                                         bool& deviceSymbols) {
    const char* nodeText = node != nullptr ? node : "";
    tolapi::CWYRMaster* master = GetMaster();
    if (master == nullptr) {
        code = 9451;  // no node without the server's tables
        return nullptr;
    }
    // A plain load: every table writer advances the counter under the master lock, and what is
    // kept was made under it, so an unchanged counter means unchanged tables.
    const platform::DWORD changes = master->TableChanges();
    ++m_keptUses;
    auto fits = [&](const KeptSplit& kept) {
        return kept.valid && kept.kind == kind && kept.tableChanges == changes &&
               std::strcmp(kept.start.c_str(), start) == 0 && std::strcmp(kept.node.c_str(), nodeText) == 0;
    };
    // The one used last first: a backup names a whole chunk's values from one split.
    KeptSplit* found = fits(m_kept[m_lastKept]) ? &m_kept[m_lastKept] : nullptr;
    KeptSplit* oldest = &m_kept[0];
    for (size_t i = 0; i < m_kept.size() && found == nullptr; ++i) {
        if (fits(m_kept[i])) found = &m_kept[i];
        if (m_kept[i].lastUse < oldest->lastUse) oldest = &m_kept[i];
    }
    if (found != nullptr) {
        found->lastUse = m_keptUses;
        m_lastKept = static_cast<size_t>(found - m_kept.data());
        code = 0;
        deviceSymbols = found->deviceSymbols;
        return found->line.get();
    }
    KeptSplit& kept = *oldest;
    m_lastKept = static_cast<size_t>(oldest - m_kept.data());
    tolapi::CSafeMasterLock lock(this);
    kept.valid = false;
    kept.lastUse = m_keptUses;
    kept.tableChanges = master->TableChanges();
    if (!kept.line) kept.line = std::make_unique<tolapi::CCmdLine>(this);
    code = kept.line->SplitCmdLine(nodeText[0] != '\0' ? nodeText : nullptr, start, kind, 0);
    if (code != 0) return nullptr;
    kept.node = nodeText;
    kept.start = start;
    kept.kind = kind;
    auto* owner = dynamic_cast<tolapi::CWyrCtrl*>(GetOwner());
    kept.deviceSymbols = owner == nullptr || owner->HasDeviceSymbols(kept.line->GetIPAdr());
    deviceSymbols = kept.deviceSymbols;
    kept.valid = true;
    return kept.line.get();
}

std::unique_ptr<tolapi::CPitcCncSvr> EasyClient::MakePitcher() {
    return std::make_unique<EasyPitcher>(this);
}

// ---- process state ----

EasyClient* client(int& code) {
    std::lock_guard lock(stateMutex());
    ProcessState& s = state();
    if (!s.client) {
        auto made = std::make_unique<EasyClient>();
        code = made->Init(0, kTolEasyApplicationId);
        if (code != 0) return nullptr;
        s.client = std::move(made);
    }
    code = 0;
    return s.client.get();
}

bool initialisedByCall() {
    std::lock_guard lock(stateMutex());
    return state().initialisedByCall;
}

namespace {

// Advanced whenever thread pitchers are ended by another thread (EasyTerm): a thread's remembered
// pitcher is good only while it stays.
std::atomic<uint64_t> g_pitcherEpoch{1};

// The calling thread's pitcher as threadPitcher last found it, so that the calls made per value
// (AddDevName) skip the lock and the look-up.
struct RememberedPitcher {
    EasyPitcher* pitcher = nullptr;
    uint64_t epoch = 0;
};
thread_local RememberedPitcher t_pitcher;

// Ends, on the thread itself, what TolEasy made for a thread when the thread ends: its pitcher and
// the server handles it made (their windows belong to it, and a later thread may get its id).
struct ThreadExit {
    bool armed = false;
    ~ThreadExit() {
        if (!armed) return;
        t_pitcher = {};
        std::lock_guard lock(stateMutex());
        ProcessState& s = state();
        const auto self = std::this_thread::get_id();
        s.threadPitchers.erase(self);
        for (auto it = s.handles.begin(); it != s.handles.end();)
            it = it->second.thread == self ? s.handles.erase(it) : std::next(it);
    }
};

void armThreadExit() {
    thread_local ThreadExit exit;
    exit.armed = true;
}

}  // namespace

EasyPitcher* threadPitcher(int& code) {
    if (t_pitcher.pitcher != nullptr && t_pitcher.epoch == g_pitcherEpoch.load(std::memory_order_acquire)) {
        code = 0;
        return t_pitcher.pitcher;
    }
    std::lock_guard lock(stateMutex());
    const uint64_t epoch = g_pitcherEpoch.load(std::memory_order_relaxed);
    EasyClient* c = client(code);
    if (c == nullptr) return nullptr;
    ProcessState& s = state();
    const auto self = std::this_thread::get_id();
    auto& slot = s.threadPitchers[self];
    if (!slot) {
        auto made = std::make_unique<EasyPitcher>(c);
        code = made->InitBall();
        if (code != 0) {
            s.threadPitchers.erase(self);
            return nullptr;
        }
        slot = std::move(made);
        armThreadExit();
    }
    t_pitcher = {slot.get(), epoch};
    return slot.get();
}

EasyPitcher* handlePitcher(uint32_t handle) {
    std::lock_guard lock(stateMutex());
    auto it = state().handles.find(handle);
    if (it == state().handles.end() || it->second.thread != std::this_thread::get_id())
        return nullptr;
    return it->second.pitcher.get();
}

int withPitcher(uint32_t handle, const std::function<int(EasyPitcher&)>& work) {
    EasyPitcher* pitcher = nullptr;
    int code = 0;
    if (handle == 0) {
        pitcher = threadPitcher(code);
        if (pitcher == nullptr) return code;
    } else {
        pitcher = handlePitcher(handle);
        if (pitcher == nullptr) return 9401;  // "Appointed Access Handle is illegal data"
    }
    return work(*pitcher);
}

int initClient() {
    std::lock_guard lock(stateMutex());
    if (state().initialisedByCall) return kDualCalled;
    int code = 0;
    if (client(code) == nullptr) return code;
    state().initialisedByCall = true;
    return 0;
}

void terminateClient() {
    std::lock_guard lock(stateMutex());
    ProcessState& s = state();
    g_pitcherEpoch.fetch_add(1, std::memory_order_release);
    s.handles.clear();
    s.threadPitchers.clear();
    s.client.reset();
    s.initialisedByCall = false;
}

uint32_t createHandle() {
    std::lock_guard lock(stateMutex());
    int code = 0;
    EasyClient* c = client(code);
    if (c == nullptr) return 0;
    auto pitcher = std::make_unique<EasyPitcher>(c);
    if (pitcher->InitBall() != 0) return 0;
    ProcessState& s = state();
    uint32_t key = s.nextHandle;
    while (key == 0 || s.handles.count(key) != 0) ++key;
    s.nextHandle = key + 1;
    pitcher->key = key;
    s.handles[key] = HandleEntry{std::move(pitcher), std::this_thread::get_id()};
    armThreadExit();
    return key;
}

int deleteHandle(uint32_t handle) {
    std::lock_guard lock(stateMutex());
    auto it = state().handles.find(handle);
    if (it == state().handles.end() || it->second.thread != std::this_thread::get_id()) return 9401;
    state().handles.erase(it);
    return 0;
}

}  // namespace toleasy
