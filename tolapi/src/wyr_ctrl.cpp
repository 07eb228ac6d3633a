// CWyrCtrl: start and stop of a client's link to the data server (starting the server program,
// making the pitcher and the Looks), the server's status, access rights and project loads.
#include "tolapi/wyr_ctrl.h"

#include "tolapi/ball_command.h"
#include "tolapi/ball_header.h"
#include "tolapi/error_texts.h"
#include "tolapi/safe_master_lock.h"

#include "platform/process.h"
#include "platform/system_time.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace tolapi {

namespace {

// Brings a client up in stages that build on each other: the constructor opens the master memory,
// Init makes sure the server program runs, then creates the pitcher and, under the master lock,
// the Looks on the shared tables. Whether a program runs is decided from two things in shared
// memory, its status word and a connector slot whose owner is alive. Later calls use what Init
// left behind: LoadNetworkProject fills the pitcher's ball, and the attach, detach and area
// helpers give the table code access to the blocks in place. Init, ForkServer and ForkStudio
// return 0 for success and an error number otherwise.
constexpr int kServerCannotStart = 9348;
constexpr int kStudioCannotStart = 9349;
constexpr int kNotAdministrator = 9370;
constexpr int kIllegalParameter = 9406;
constexpr int kBallInFlight = 9366;
constexpr int kNotPublished = 9344;

using Clock = std::chrono::steady_clock;

// The error_code overload turns a missing or unreachable path into false instead of an exception.
bool runnableFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec) &&
           ::access(path.c_str(), X_OK) == 0;
}

// A wait that has lasted exactly the limit counts as expired. The steady clock keeps the waits
// independent of changes to the system time.
bool expired(Clock::time_point since, DWORD ms) {
    return Clock::now() - since >= std::chrono::milliseconds(ms);
}

// The status words are written by other processes: read each once, as it stands.
DWORD readStatus(const CWYRMemImage* image, DWORD index) {
    // No image, or an index past the status words, reads as 0, the same value ForkProcess takes
    // for a program that has not announced itself.
    if (image == nullptr || index >= kProgramStatusWords) return 0;
    return LoadSharedWord(&image->programStatus[index]);
}

}  // namespace

CWyrCtrl::CWyrCtrl() {
    // A failed Open is not reported here; Init notices it through IsOpen and returns
    // kServerCannotStart.
    if (m_master.Open() == 0) m_master.AddRef();
}

CWyrCtrl::~CWyrCtrl() {
    // The Looks were initialised with the address of m_master, so they are destroyed before its
    // reference is released.
    CWyrCtrl::MenberDelete();
    if (m_master.IsOpen()) m_master.Release();
}

std::unique_ptr<CPitcCncSvr> CWyrCtrl::MakePitcher() {
    return std::make_unique<CPitcCncSvr>(this);
}

// Also the first step of Init, so a repeated Init starts from nothing. Resetting an empty pointer
// does nothing, so this may be called in any state.
void CWyrCtrl::MenberDelete() {
    m_lookNpj.reset();
    m_pitcher.reset();
    m_lookPlc.reset();
    m_lookSym.reset();
    m_lookDev.reset();
    m_lookAct.reset();
    m_lookAtt.reset();
    m_initialised = 0;
}

// An error return leaves the members made so far in place with m_initialised at 0; the next Init
// or the destructor clears them. The server is started before the pitcher and the Looks are made.
int CWyrCtrl::Init(platform::HWND owner, DWORD applicationId) {
    m_owner = owner;
    m_applicationId = applicationId;
    MenberDelete();
    if (!m_master.IsOpen()) return kServerCannotStart;
    if (int forked = ForkServer()) return forked;

    m_pitcher = MakePitcher();
    if (int ball = m_pitcher->InitBall()) return ball;

    // Held to the end of the function, so the Looks are set up and the server's values copied
    // under one lock. It is built from the pitcher and therefore comes after InitBall.
    CSafeMasterLock lock(m_pitcher.get());
    // Keeps the upper 16 bits and clears the lower ones: 0x00120034 becomes 0x00120000.
    const DWORD lookId = applicationId & 0xFFFF0000u;
    auto initLook = [&](CConnector& look) {
        return look.Init(&m_master, owner, lookId, EConnector_Kind::Look);
    };
    m_lookNpj = std::make_unique<CLookCncNpj>(this);
    if (int code = initLook(*m_lookNpj)) return code;
    if (int code = m_lookNpj->Entrance(kNodeTableId)) return code;
    m_lookDev = std::make_unique<CLookCncDev>();
    if (int code = initLook(*m_lookDev)) return code;
    if (int code = m_lookDev->Entrance(kDevLimitTableId)) return code;
    m_lookPlc = std::make_unique<CLookCncPlc>();
    if (int code = initLook(*m_lookPlc)) return code;
    if (int code = m_lookPlc->CreateTable()) return code;
    m_lookSym = std::make_unique<CLookCncSym>();
    if (int code = initLook(*m_lookSym)) return code;
    if (int code = m_lookSym->Entrance(kSymbolTableId)) return code;
    m_lookAtt = std::make_unique<CLookCncAtt>();
    if (int code = initLook(*m_lookAtt)) return code;
    if (int code = m_lookAtt->CreateTable()) return code;
    m_lookAct = std::make_unique<CLookCncAct>();
    if (int code = initLook(*m_lookAct)) return code;
    if (int code = m_lookAct->Entrance(kActionTableId)) return code;

    const CWYRMemImage* image = m_master.GetImage();
    m_serverWord = image->serverWord;
    m_serverValueCount = image->serverValueCount;
    // m_serverValueCount keeps the number as found in the image, while the copy is limited to the
    // kServerValues places held here. With a count of 2, entries 0 and 1 are copied and the rest
    // become 0.
    const DWORD copied = m_serverValueCount < kServerValues ? m_serverValueCount : kServerValues;
    for (DWORD i = 0; i < kServerValues; ++i)
        m_serverValues[i] = i < copied ? image->serverValues[i] : 0;
    // Set last, so it is 1 only after all the steps above have succeeded.
    m_initialised = 1;
    return 0;
}

int CWyrCtrl::ForkServer() {
    return ForkProcess(m_environment.CorvaneServer(), kServerCatcherId, 0, nullptr) != 0
               ? kServerCannotStart
               : 0;
}

int CWyrCtrl::ForkStudio() {
    return ForkProcess(m_environment.CorvaneStudio(), kEditorCatcherId, 1, nullptr) != 0
               ? kStudioCannotStart
               : 0;
}

// Turns round the sense of CheckProcessFork, where 0 means running: here 1 means running.
int CWyrCtrl::CheckServerFork() {
    return CheckProcessFork(kServerCatcherId, 0) == 0 ? 1 : 0;
}
int CWyrCtrl::CheckStudioFork() {
    return CheckProcessFork(kEditorCatcherId, 1) == 0 ? 1 : 0;
}

// Returns 0 for a running program and 1 otherwise, also when the master is closed. The slot, the
// status 2 and a living owner must all be there, because the first two can outlast a killed
// program.
int CWyrCtrl::CheckProcessFork(DWORD id, DWORD index) {
    if (!m_master.IsOpen()) return 1;
    m_master.ComLock();
    const CConnectorContents* slot = m_master.FindSlot(id & 0xFFFF);
    const bool running = slot != nullptr && readStatus(m_master.GetImage(), index) == 2 &&
                         CWYRMaster::SlotOwnerAlive(*slot);
    m_master.ComUnlock();
    return running ? 0 : 1;
}

namespace {
// A program that died without ending (killed) leaves its fixed slot and its status word behind:
// both are cleared, so the program is started again as if it had never run.
void forgetDeadProgram(CWYRMaster& master, DWORD id, DWORD index) {
    master.ComLock();
    CConnectorContents* slot = master.FindSlot(id & 0xFFFF);
    // The owner is tested again under this lock: a slot taken by a living program in the meantime
    // stays as it is, together with its status word.
    if (slot != nullptr && !CWYRMaster::SlotOwnerAlive(*slot)) {
        master.FreeSlot(slot);
        StoreSharedWord(&master.GetImage()->programStatus[index], 0);
    }
    master.ComUnlock();
}
}  // namespace

// Returns 0 once the program runs and 1 on failure. Status 0 starts the program, 3 and 4 give up
// at once, and other values are polled each millisecond until CheckProcessFork agrees or the time
// is up. A normal start sees 0, starts the file, waits for a non-zero word and then rechecks until
// the word is 2 and the slot's owner lives.
int CWyrCtrl::ForkProcess(const std::string& path, DWORD id, DWORD index, const char* argument) {
    if (CheckProcessFork(id, index) == 0) return 0;
    forgetDeadProgram(m_master, id, index);
    const CWYRMemImage* image = m_master.GetImage();
    bool waitingSince = false;
    Clock::time_point firstRecheck;
    for (;;) {
        const DWORD status = readStatus(image, index);
        if (status == 0) {
            // Only a program file that exists is started: a missing or non-executable path is the
            // start failure, never a search along PATH or a shell.
            if (!runnableFile(path)) return 1;
            // The quotes keep a path with spaces together as one word of the command line.
            std::string commandLine = "\"" + path + "\"";
            if (argument != nullptr) commandLine += std::string(" \"") + argument + "\"";
            platform::Process program;
            // Clients started at once each start one; the losers end without a word on the
            // terminal the clients share.
            platform::ProcessOptions options;
            options.environment.emplace_back(kStartedByClientVariable, "1");
            if (!program.startCommandLine(commandLine, options)) return 1;
            // The program announces itself through its status word; one that ends before it
            // does will never start.
            const auto started = Clock::now();
            while (readStatus(image, index) == 0) {
                if (expired(started, kForkWaitMs) || !program.isRunning()) return 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } else if (status == 3 || status == 4) {
            return 1;
        }
        if (CheckProcessFork(id, index) == 0) return 0;
        // The second wait is timed from the first failed recheck, so the time spent waiting for
        // the status word does not count against it. A status that stays at 1 ends here after
        // kForkWaitMs.
        if (!waitingSince) {
            waitingSince = true;
            firstRecheck = Clock::now();
        } else if (expired(firstRecheck, kForkWaitMs)) {
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

DWORD CWyrCtrl::GetServerStatus(DWORD index) {
    return readStatus(m_master.GetImage(), index);
}
DWORD CWyrCtrl::GetMaxConCount() {
    return m_master.IsOpen() ? m_master.SlotCount() : 0;
}
DWORD CWyrCtrl::GetUsedConnectorCount() {
    return m_master.IsOpen() ? LoadSharedWord(&m_master.GetImage()->slotsInUse) : 0;
}

// Returns the masked bits, not 0 or 1: level 15 asked for bit 4 gives 4, and level 7 asked for bit
// 8 gives 0. A closed master grants nothing.
int CWyrCtrl::CheckAccessRight(DWORD bit) {
    if (!m_master.IsOpen()) return 0;
    return static_cast<int>(LoadSharedWord(&m_master.GetImage()->accessLevel) & bit);
}

void CWyrCtrl::GetRunModeMessage(std::string& out) {
    const DWORD level = m_master.IsOpen() ? m_master.GetImage()->accessLevel : 0;
    // The whole level must match, not single bits: 5 falls to "?", and so does the 0 used for a
    // closed master.
    switch (level) {
        case 15:
            out = tolapiStrings().text(7000);
            break;
        case 7:
            out = tolapiStrings().text(7001);
            break;
        case 3:
            out = tolapiStrings().text(7002);
            break;
        case 1:
            out = tolapiStrings().text(7003);
            break;
        default:
            out = "?";
            break;
    }
}

int CWyrCtrl::LoadNetworkProject(const char* path, DWORD flags, int wait) {
    if (CheckAccessRight(kRightAdministrator) == 0) return kNotAdministrator;
    if (m_pitcher == nullptr) return kServerCannotStart;
    // A path that does not fit the request is refused: a cut path would name another file.
    if (path == nullptr || std::strlen(path) >= sizeof(CLoadNetworkProjectBody::Path))
        return kIllegalParameter;
    // Covers the check, the fill and the throw as one step.
    CSafeMasterLock lock(m_pitcher.get());
    // The ball still holds a waiting request: writing into it would lose that request's answer.
    if (m_pitcher->CheckThrowBall()) return kBallInFlight;
    if (int code = m_pitcher->SetupBall(sizeof(CLoadNetworkProjectBody), 0)) return code;
    auto* ball = static_cast<BYTE*>(m_pitcher->GetBlock()->MemAccess());
    auto* head = reinterpret_cast<CBallHeader*>(ball);
    head->command = BallLoadNetworkProject;
    head->requestFlag = 0;
    // The body starts zeroed and strncpy writes at most all but the last byte of Path, so the path
    // stays terminated and no stray bytes follow it in the request.
    CLoadNetworkProjectBody body{};
    body.Head.RequestSize = sizeof(body);
    body.Flags = flags;
    std::strncpy(body.Path, path, sizeof(body.Path) - 1);
    std::memcpy(ball + kBallHeadSize, &body, sizeof(body));
    return m_pitcher->ThrowBall(wait, false);
}

void CWyrCtrl::InformsSomeoneLoadNPJ(DWORD flags) {
    if (m_lookNpj) m_lookNpj->ChangedProgram(static_cast<platform::LONG>(flags));
}

// ---- attaching ----

namespace {
// Before Init has made the Look there is nothing to attach, which is reported as kNotPublished;
// detach treats the same case as done. Each successful attach needs its own detach, and pairs
// nest: AdjustmentNodeProperty is attached while it calls AddNodeProperty, which attaches again.
int attach(CConnector* look) {
    if (look == nullptr) return kNotPublished;
    bool reopened = false;
    return look->AttachProgram(reopened);
}
int detach(CConnector* look) {
    return look != nullptr ? look->DetachProgram() : 0;
}
}  // namespace

int CWyrCtrl::AttachNodeProperty() {
    return attach(m_lookNpj.get());
}
int CWyrCtrl::DetachNodeProperty() {
    return detach(m_lookNpj.get());
}
int CWyrCtrl::AttachSymbol() {
    return attach(m_lookSym.get());
}
int CWyrCtrl::DetachSymbol() {
    return detach(m_lookSym.get());
}
int CWyrCtrl::AttachDevLimitTbl() {
    return attach(m_lookDev.get());
}
int CWyrCtrl::DetachDevLimitTbl() {
    return detach(m_lookDev.get());
}
int CWyrCtrl::AttachAction() {
    return attach(m_lookAct.get());
}
int CWyrCtrl::DetachAction() {
    return detach(m_lookAct.get());
}

// The pointer leads into the block itself, so writes through it change the table. On failure it is
// null and size is 0. Callers ask again after growTable, since the old address and size no longer
// count.
BYTE* CWyrCtrl::area(CConnector* look, size_t& size) const {
    size = 0;
    if (look == nullptr) return nullptr;
    CComemory* block = look->GetBlock();
    if (block == nullptr || !block->IsOpen()) return nullptr;
    size = block->GetMemSize();
    return static_cast<BYTE*>(block->MemAccess());
}

int CWyrCtrl::growTable(CConnector* look, DWORD size) {
    return look->SpradProgram(size);
}

}  // namespace tolapi
