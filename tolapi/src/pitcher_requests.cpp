// CPitcCncSvr: setting up and throwing request balls, queued requests posted to the pitcher's own
// window, the dispatch of answers (every length and count from the server bounded by the request
// and the ball) and the device, node, logon and status requests.
#include "tolapi/pitcher_requests.h"

#include "backup_file.h"
#include "tl_item_queue.h"
#include "tolapi/ball_header.h"
#include "tolapi/comemory.h"
#include "tolapi/master_image.h"
#include "tolapi/safe_master_lock.h"

#include "platform/window.h"

#include <cstring>

namespace tolapi {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;

namespace {

// Byte offsets counted from the start of the ball, not from its body.
constexpr DWORD kAnswerCodeOffset = 28;
constexpr DWORD kRequestSizeOffset = 24;
constexpr DWORD kServerError = 9332;  // an answer that does not fit the request or the ball
constexpr DWORD kIllegalParameter = 9406;
constexpr DWORD kNotStarted = 9347;
constexpr DWORD kInFlight = 9366;
constexpr DWORD kNoReadRight = 9368;
constexpr DWORD kNoWriteRight = 9369;
constexpr DWORD kIsKindUnknown = 9373;
constexpr DWORD kIllegalLength = 9459;
constexpr DWORD kDatabaseClosed = 9585;

// Copying the bytes lets p be unaligned, which a cast to DWORD* would not allow.
DWORD readDword(const BYTE* p) {
    DWORD value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

void writeDword(BYTE* p, DWORD value) {
    std::memcpy(p, &value, sizeof(value));
}

// No database given counts as not closed, so requests without one pass this test.
bool databaseClosed(const SDBBall* db) {
    return db != nullptr && db->Value[0] == kClosedDatabase;
}

}  // namespace

// What a queued request carries until the message loop sends it: copies, never the caller's memory.
struct CPitcCncSvr::PostedBlock {
    std::vector<BYTE> command;  // the read command block
    // Filled for a queued write; a queued read leaves it zeroed and carries its database inside
    // the command block.
    SDBDevSpecification target{};
    std::vector<BYTE> data;  // the values of a queued write
};

CPitcCncSvr::CPitcCncSvr(WyrCtrlLink* owner) : m_owner(owner) {}

CPitcCncSvr::~CPitcCncSvr() {
    m_ladderTabs.clear();
    m_readCommand.clear();
    m_posted.clear();
}

int CPitcCncSvr::InitBall() {
    // The owner is tested here, before the calls below use it. Of the application id just the
    // upper half is passed on: 0x12345678 becomes 0x12340000.
    if (m_owner == nullptr) return kIllegalParameter;
    return Init(m_owner->GetWyrMaster(), m_owner->GetOwnerWindow(),
                m_owner->GetApplicationId() & 0xFFFF0000u, EConnector_Kind::Pitcher);
}

// ---- result operations: nothing by default, except the logon result that is kept ----

void CPitcCncSvr::OnReadDeviceFinish(DWORD, DWORD, void*, DWORD, SCompoundDevice*) {}
void CPitcCncSvr::OnWriteDeviceFinish(DWORD, DWORD) {}
void CPitcCncSvr::OnIsFinish(DWORD, DWORD, CIsResponse*) {}
void CPitcCncSvr::OnGetNodePropertyFinish(DWORD, DWORD, CGetNodePropertyResponse*) {}
void CPitcCncSvr::OnFindNodeFinish(DWORD, DWORD, DWORD, BYTE*) {}

// Keeps both codes so they can be asked for after the answer has been handled. ThrowBall resets
// the ball result at the next request.
void CPitcCncSvr::OnRemoteLogonoffFinish(DWORD ballResult, DWORD answerCode) {
    m_lastBallResult = ballResult;
    m_lastAnswerCode = answerCode;
}

// ---- balls ----

int CPitcCncSvr::SetupBall(DWORD size, int keepNumber) {
    // Makes m_ball ready for a body of size bytes, not counting the head. The request methods
    // already hold this lock when they call, so it has to nest. After a return of 0, m_ball points
    // to a ball with room for head and body, and the caller fills in the body.
    CSafeMasterLock lock(this);
    const DWORD wanted = size + static_cast<DWORD>(kBallHeadSize);
    CComemory* block = GetBlock();
    // A block that is large enough is used again, so the ball may be bigger than the request. This
    // is why the size of the ball alone does not show how much data was asked for.
    if (block != nullptr && block->IsOpen() && GetBallSize() >= wanted) {
        m_ball = static_cast<BYTE*>(TakeBall());
        if (m_ball == nullptr) return kNotStarted;
    } else {
        // Cleared first, so that a failed creation leaves no pointer to the earlier block.
        m_ball = nullptr;
        if (int created = CreateBall(wanted, kServerCatcherId)) return created;
        m_ball = static_cast<BYTE*>(GetBlock()->MemAccess());
        // Needed for a new block; a ball that is used again keeps the head it has.
        FillBallHead(*reinterpret_cast<CBallHeader*>(m_ball), m_owner->GetFirstServerValue(),
                     GetConnectorId());
    }
    auto* head = reinterpret_cast<CBallHeader*>(m_ball);
    // A new request gets the next sequence number, in the connector contents and in the head
    // alike. A nonzero keepNumber leaves the number in the head as it is, as a retry may want.
    if (keepNumber == 0) {
        if (CConnectorContents* own = GetConnector()) {
            own->sequence = NextSequence(own->sequence);
            head->requestNumber = own->sequence;
        }
    }
    // Counts each setup of the ball and wraps from 0xFFFF to 0.
    head->setupCount = static_cast<WORD>(head->setupCount + 1);
    return 0;
}

// Resets the results and notes the request's size before handing over to the base class. The body
// must already be in the ball, because the size is read from it here; RetryDirect uses the saved
// value.
int CPitcCncSvr::ThrowBall(int mode, bool continues) {
    m_lastBallResult = 0;
    if (m_ball != nullptr) {
        // Clears the code left by an earlier answer in a reused ball, so it cannot be taken for
        // the new one.
        writeDword(m_ball + kAnswerCodeOffset, 0);
        m_requestSize = readDword(m_ball + kRequestSizeOffset);
    }
    return CConnector::ThrowBall(mode, continues);
}

// ---- answers ----

void CPitcCncSvr::OnCheckBall(DWORD ballResult, void* ball) {
    // Sends an answer to the matching finish operation. The kind is read from the ball's head, not
    // from m_currentRequest, and each finish operation gets both the ball result and the answer
    // code from the server.
    auto* data = static_cast<BYTE*>(ball);
    const DWORD ballSize = GetBallSize();
    // A ball too small for the head and the start of a body is dropped without any finish
    // operation being called, since even the answer code could not be read from it.
    if (data == nullptr || ballSize < kBallHeadSize + sizeof(CBallBodyHead)) return;
    m_ball = data;
    const WORD kind = reinterpret_cast<const CBallHeader*>(data)->command;
    const DWORD answer = readDword(data + kAnswerCodeOffset);
    switch (kind) {
        case BallReadDevice:
            answerReadDevice(ballResult, data);
            break;
        case BallWriteDevice:
            OnWriteDeviceFinish(ballResult, answer);
            break;
        case BallGetNodeProperty:
            // An answer too short for the whole property response is reported as a server error
            // with a null response, so overriding methods must expect null.
            if (ballSize < kBallHeadSize + kGetNodePropertyBallSize) {
                OnGetNodePropertyFinish(kServerError, answer, nullptr);
            } else {
                OnGetNodePropertyFinish(ballResult, answer,
                                        reinterpret_cast<CGetNodePropertyResponse*>(data + 36));
            }
            break;
        case BallLoadNetworkProject: {
            const DWORD flags = readDword(data + 32);
            m_owner->OnLoadNetworkProjectFinish(ballResult, answer, flags);
            // Others are told of the loaded project only when both the transport and the server
            // report success.
            if (ballResult == 0 && answer == 0) m_owner->InformsSomeoneLoadNPJ(flags);
            break;
        }
        case BallFindNode:
            answerFindNode(ballResult, data);
            break;
        case BallRemoteLogon:
        case BallRemoteLogoff:
            OnRemoteLogonoffFinish(ballResult, answer);
            break;
        case BallIs:
            OnIsFinish(ballResult, answer, reinterpret_cast<CIsResponse*>(data + 36));
            break;
        // Each handler returns whether the kind was its own, and the first that accepts it ends
        // the chain.
        default:
            // The backup-memory, TL-item and database kinds have their own answer handling.
            if (!answerTransfer(kind, ballResult, data) && !answerTLItems(kind, ballResult, data))
                answerDatabase(kind, ballResult, data);
            break;
    }
}

// The size word covers the command with its compound entries plus the data behind them. If the
// fixed part is 100 bytes and 20 bytes of data were asked for, sizes from 100 to 120 pass,
// provided the ball holds them. The test for a size below the fixed part comes before the
// subtraction, which would otherwise wrap to a huge number.
void CPitcCncSvr::answerReadDevice(DWORD ballResult, BYTE* ball) {
    BYTE* command = ball + kBallHeadSize;
    const DWORD answer = readDword(command + 4);
    const DWORD sizeWord = readDword(command);
    const DWORD n = readDword(command + offsetof(CReadDeviceBallCmd, Compound.Count));
    // Worked out from the count that was sent, not from the one in the answer, so a changed count
    // cannot shift the start of the data.
    const size_t fixed = readDeviceCmdSize(m_sentCompoundCount);
    // The answer must keep the entries that were sent, and its data must fit what was asked for
    // and the ball.
    if (n != m_sentCompoundCount || sizeWord < fixed || sizeWord - fixed > m_sentDataBytes ||
        kBallHeadSize + sizeWord > GetBallSize()) {
        // The data and compound pointers are null here, while the server's answer code is still
        // passed on.
        OnReadDeviceFinish(kServerError, answer, nullptr, 0, nullptr);
        return;
    }
    OnReadDeviceFinish(
        ballResult, answer, command + fixed, static_cast<DWORD>(sizeWord - fixed),
        reinterpret_cast<SCompoundDevice*>(command + offsetof(CReadDeviceBallCmd, Compound)));
}

// Checks the entry count against the space left in the ball before the answer is handed on.
// Dividing the space by the entry size, instead of multiplying the count, avoids overflow with a
// very large count.
void CPitcCncSvr::answerFindNode(DWORD ballResult, BYTE* ball) {
    const DWORD answer = readDword(ball + kAnswerCodeOffset);
    const DWORD value = readDword(ball + 32);
    const size_t answerStart = 36;
    // This wraps when the ball is too small, but the size test comes first in the condition below,
    // so a wrapped value is never used.
    const size_t room = GetBallSize() - answerStart - sizeof(CFindNodeAnswerHead);
    if (GetBallSize() < answerStart + sizeof(CFindNodeAnswerHead) ||
        readDword(ball + answerStart + 4) > room / sizeof(CFindNodeEntry)) {
        OnFindNodeFinish(kServerError, answer, value, nullptr);
        return;
    }
    OnFindNodeFinish(ballResult, answer, value, ball + answerStart);
}

// Writes into m_ball, so it must follow a successful SetupBall.
void CPitcCncSvr::markRequest(WORD kind) {
    auto* head = reinterpret_cast<CBallHeader*>(m_ball);
    head->command = kind;
    // Byte 6 marks a remote logon or logoff; a reused ball must not carry it into another kind.
    head->requestFlag =
        (kind == BallRemoteLogon || kind == BallRemoteLogoff) ? kRemoteLogonHeadFlag : 0;
}

// Gives the result the server stored for compound entry i of the last read. It must be called
// before another request takes over the ball. A 0 also comes back for an index out of range or a
// ball of another kind, so it does not prove success.
DWORD CPitcCncSvr::GetReadCompoundDeviceResult(DWORD i) {
    if (m_ball == nullptr || i >= m_sentCompoundCount ||
        reinterpret_cast<const CBallHeader*>(m_ball)->command != BallReadDevice) {
        return 0;
    }
    return readDword(m_ball + compoundResultOffset(i));
}

// ---- queued requests ----

int CPitcCncSvr::postBlock(platform::UINT message, std::unique_ptr<PostedBlock> block) {
    // The message carries a key instead of a pointer, so a stray message cannot lead to a bad
    // address. When the counter wraps it skips 0.
    const DWORD key = m_nextPostedKey++;
    if (m_nextPostedKey == 0) m_nextPostedKey = 1;
    // Stored before the message is posted, so the handler can find it; if posting fails the entry
    // is removed again.
    m_posted[key] = std::move(block);
    if (!platform::PostMessage(GetSafeHwnd(), message, key, 0)) {
        m_posted.erase(key);
        return kServerError;
    }
    return 0;
}

// Hands ownership to the caller and removes the entry, so a second message with the same key finds
// nothing.
std::unique_ptr<CPitcCncSvr::PostedBlock> CPitcCncSvr::takePosted(DWORD key) {
    auto it = m_posted.find(key);
    if (it == m_posted.end()) return nullptr;
    std::unique_ptr<PostedBlock> block = std::move(it->second);
    m_posted.erase(it);
    return block;
}

// Carries out the requests queued with wait 0. Their callers were told only that the message was
// posted, so a request that cannot start now is reported through its finish operation. After a
// successful start the answer comes through OnCheckBall.
platform::LRESULT CPitcCncSvr::WindowProc(platform::UINT message, platform::WPARAM wParam,
                                          platform::LPARAM lParam) {
    switch (message) {
        case kQueReadDevice: {
            // A key that names no block (a stray or foreign message) is ignored.
            std::unique_ptr<PostedBlock> block = takePosted(wParam);
            if (block == nullptr) return 0;
            int sent =
                ReadDeviceDirect(reinterpret_cast<CReadDeviceBallCmd*>(block->command.data()), 0);
            // The block is released when this case ends; by then ReadDeviceDirect has copied the
            // command into the ball.
            if (sent != 0) OnReadDeviceFinish(static_cast<DWORD>(sent), 0, nullptr, 0, nullptr);
            return 0;
        }
        case kQueWriteDevice: {
            std::unique_ptr<PostedBlock> block = takePosted(wParam);
            if (block == nullptr) return 0;
            int sent = WriteDeviceDirect(&block->target, block->data.data(), 0);
            if (sent != 0) OnWriteDeviceFinish(static_cast<DWORD>(sent), 0);
            return 0;
        }
        case kQueRetry: {
            int sent = RetryDirect(static_cast<int>(wParam), 0);
            // The message does not say which request is being retried, so the failure goes to the
            // operation that m_currentRequest selects.
            if (sent != 0) failCurrentRequest(static_cast<DWORD>(sent));
            return 0;
        }
        case kQueIs: {
            int sent = IsDirect(static_cast<WORD>(wParam), static_cast<DWORD>(lParam), 0);
            if (sent != 0) OnIsFinish(static_cast<DWORD>(sent), 0, nullptr);
            return 0;
        }
        default:
            // The transfer and TL-item handlers are asked first; messages neither of them accepts
            // go to the base class.
            if (handleQueuedTransfer(message, wParam, lParam) ||
                handleQueuedTLItems(message, wParam)) {
                return 0;
            }
            return CConnector::WindowProc(message, wParam, lParam);
    }
}

// Reports a failure for the request last begun, with 0 as answer code and null pointers for its
// data. It relies on the request methods having set m_currentRequest.
void CPitcCncSvr::failCurrentRequest(DWORD code) {
    switch (m_currentRequest) {
        case BallReadDevice:
            OnReadDeviceFinish(code, 0, nullptr, 0, nullptr);
            break;
        case BallWriteDevice:
            OnWriteDeviceFinish(code, 0);
            break;
        case BallBackupDataRead:
            OnBackupDataReadRelay(code, 0, nullptr);
            break;
        case BallFindNode:
            OnFindNodeFinish(code, 0, 0, nullptr);
            break;
        case BallRemoteLogon:
        case BallRemoteLogoff:
            OnRemoteLogonoffFinish(code, 0);
            break;
        case BallBackupDataWrite:
            OnBackupDataWriteRelay(code, 0, nullptr);
            break;
        case BallIs:
            OnIsFinish(code, 0, nullptr);
            break;
        default:
            break;
    }
}

// ---- device reads ----

void CPitcCncSvr::CreateReadDeviceBallCmd(const CDevSpecification* spec, DWORD n) {
    // Begins a compound read: this call sizes the block for n entries, SetCompoundDevice fills
    // them, and ReadCompoundDevice sends and uses up the block. An earlier block is replaced. The
    // zero fill means entries never set, or a null spec, go out as zeros.
    m_readCommand.assign(readDeviceCmdSize(n), 0);
    auto* command = reinterpret_cast<CReadDeviceBallCmd*>(m_readCommand.data());
    command->Size = static_cast<DWORD>(readDeviceCmdSize(n));
    command->Compound.Count = n;
    if (spec != nullptr) command->Compound.Main = *spec;
}

// Valid indexes are 0 to Count - 1. A call without a block, without a spec or with an index beyond
// that does nothing and gives no sign of it.
void CPitcCncSvr::SetCompoundDevice(DWORD i, const CDevSpecification* spec, DWORD value) {
    if (m_readCommand.empty() || spec == nullptr) return;
    auto* command = reinterpret_cast<CReadDeviceBallCmd*>(m_readCommand.data());
    if (i >= command->Compound.Count) return;
    SCompoundDeviceEntry entry{*spec, value, 0};
    // Entries lie directly behind the fixed command, so entry 2 starts two entry sizes after its
    // end.
    std::memcpy(m_readCommand.data() + sizeof(CReadDeviceBallCmd) + i * sizeof(entry), &entry,
                sizeof(entry));
}

void CPitcCncSvr::FreeReadDeviceBallCmd() {
    m_readCommand.clear();
}

// Uses up the prepared command: past the first test, every way out leaves m_readCommand empty.
// Another read needs CreateReadDeviceBallCmd again.
DWORD CPitcCncSvr::ReadCompoundDevice(int wait, SDBBall* db) {
    if (m_readCommand.empty()) return kIllegalParameter;
    if (m_owner->CheckAccessRight(kRightRead) == 0) {
        FreeReadDeviceBallCmd();
        return kNoReadRight;
    }
    if (databaseClosed(db)) {
        FreeReadDeviceBallCmd();
        return kDatabaseClosed;
    }
    auto* command = reinterpret_cast<CReadDeviceBallCmd*>(m_readCommand.data());
    command->DB = db != nullptr ? *db : SDBBall{};
    if (wait == 0) {
        auto block = std::make_unique<PostedBlock>();
        block->command = std::move(m_readCommand);
        // The standard does not fix the contents of a vector moved from, and the test for empty()
        // at the top depends on it.
        m_readCommand.clear();
        return static_cast<DWORD>(postBlock(kQueReadDevice, std::move(block)));
    }
    // The command still points into m_readCommand, so the block may be freed only after this call.
    int sent = ReadDeviceDirect(command, wait);
    FreeReadDeviceBallCmd();
    return static_cast<DWORD>(sent);
}

// A plain read is a compound read with no entries, so both take the same path. The count is tested
// before the command block is built, so a refused read leaves a prepared block alone.
int CPitcCncSvr::ReadDeviceDevSpec(CDevSpecification* spec, int wait, SDBBall* db) {
    if (spec == nullptr) return kIllegalParameter;
    if (!S1DeviceCountCheck(spec, true)) return kIllegalLength;
    CreateReadDeviceBallCmd(spec, 0);
    return static_cast<int>(ReadCompoundDevice(wait, db));
}

// The right is tested again here because a queued read runs later than the call that asked for it.
int CPitcCncSvr::ReadDeviceDirect(CReadDeviceBallCmd* command, int mode) {
    if (m_owner->CheckAccessRight(kRightRead) == 0) return kNoReadRight;
    // The size must agree with the entry count, since it sets how many bytes are copied into the
    // ball below.
    if (command == nullptr || command->Size != readDeviceCmdSize(command->Compound.Count))
        return kIllegalParameter;
    CSafeMasterLock lock(this);
    // Tested before SetupBall, which could otherwise hand out the ball while its request is still
    // under way. m_currentRequest is set after this test, so a refused call does not replace the
    // kind of the request in flight.
    if (CheckThrowBall()) return kInFlight;
    m_currentRequest = BallReadDevice;
    const DWORD dataBytes =
        wd_GetDataPackSize(command->Compound.Main.packUnit, command->Compound.Main.count);
    // The ball also needs room for the data the server will put behind the command, although the
    // request sends just the command.
    if (int setUp = SetupBall(dataBytes + command->Size, 0)) return setUp;
    markRequest(BallReadDevice);
    std::memcpy(m_ball + kBallHeadSize, command, command->Size);
    writeDword(m_ball + kAnswerCodeOffset, 0);
    // Set before the throw, so the limits answerReadDevice checks against are in place when the
    // answer arrives.
    m_sentCompoundCount = command->Compound.Count;
    m_sentDataBytes = dataBytes;
    return ThrowBall(mode, false);
}

// ---- device writes ----

int CPitcCncSvr::WriteDeviceDevSpec(CDevSpecification* spec, const void* data, int wait,
                                    int otherForm, SDBBall* db) {
    // All the checks run before anything is queued, so a bad count, missing right, closed database
    // or missing data is reported to the caller at once, also with wait 0.
    if (spec == nullptr) return kIllegalParameter;
    if (!S1DeviceCountCheck(spec, false)) return kIllegalLength;
    if (m_owner->CheckAccessRight(kRightWrite) == 0) return kNoWriteRight;
    if (databaseClosed(db)) return kDatabaseClosed;
    const DWORD dataBytes = wd_GetDataPackSize(spec->packUnit, spec->count);
    // A null pointer is accepted only when the spec amounts to no data.
    if (data == nullptr && dataBytes != 0) return kIllegalParameter;
    SDBDevSpecification target{};
    if (db != nullptr) target.DB = *db;
    target.Spec = *spec;
    // otherForm 0 sets both time fields to 1 and any other value sets both to 0, whatever the
    // caller's spec held. The change is made in the copy, so the caller's spec stays as it was.
    target.Spec.samplingTime = otherForm != 0 ? 0 : 1;
    target.Spec.lifeTime = otherForm != 0 ? 0 : 1;
    if (wait == 0) {
        // The values are copied now: the caller's buffer may change before the loop sends them.
        auto block = std::make_unique<PostedBlock>();
        block->target = target;
        const auto* bytes = static_cast<const BYTE*>(data);
        block->data.assign(bytes, bytes + dataBytes);
        return postBlock(kQueWriteDevice, std::move(block));
    }
    return WriteDeviceDirect(&target, data, wait);
}

// The ball holds the head, then the write body, then the values. Right and arguments are tested
// again because queued writes arrive here without passing through WriteDeviceDevSpec a second
// time.
int CPitcCncSvr::WriteDeviceDirect(SDBDevSpecification* target, const void* data, int mode) {
    if (m_owner->CheckAccessRight(kRightWrite) == 0) return kNoWriteRight;
    if (target == nullptr) return kIllegalParameter;
    const DWORD dataBytes = wd_GetDataPackSize(target->Spec.packUnit, target->Spec.count);
    if (data == nullptr && dataBytes != 0) return kIllegalParameter;
    CSafeMasterLock lock(this);
    if (CheckThrowBall()) return kInFlight;
    m_currentRequest = BallWriteDevice;
    const DWORD size = static_cast<DWORD>(sizeof(CWriteDeviceBody)) + dataBytes;
    if (int setUp = SetupBall(size, 0)) return setUp;
    markRequest(BallWriteDevice);
    // m_writeMode is read now, so a queued write goes out with the mode in force when its message
    // is handled, not when it was asked for.
    CWriteDeviceBody body{{size, 0}, m_writeMode, *target};
    std::memcpy(m_ball + kBallHeadSize, &body, sizeof(body));
    if (dataBytes != 0) std::memcpy(m_ball + kBallHeadSize + sizeof(body), data, dataBytes);
    return ThrowBall(mode, false);
}

// ---- device-symbol limits ----

WORD CPitcCncSvr::GetS1AccessCount(const CDevSpecification* spec, bool read) {
    // 0 means that the device is not a device symbol and that no limit from here applies, not that
    // nothing may be transferred.
    if (spec == nullptr || !m_owner->S1DevCheck(spec->device, nullptr)) return 0;
    // Writes in pack unit 0 are held to one point at a time; the other units allow 40.
    if (spec->packUnit == 0) return read ? 255 : 1;
    return read ? 255 : 40;
}

WORD CPitcCncSvr::GetS1AccessCount1(BYTE packUnit, WORD kind, bool read) {
    struct Limit {
        WORD read;
        WORD write;
    };
    // Columns: kinds 1-5, 6-10, 11, 12.
    static const Limit table[3][4] = {
        {{255, 1}, {255, 1}, {255, 1}, {255, 1}},
        {{255, 40}, {127, 20}, {63, 10}, {510, 80}},
        {{255, 40}, {255, 40}, {127, 20}, {1020, 160}},
    };
    // Keeps the row index inside the three rows of the table.
    if (packUnit > 2) return read ? 255 : 40;
    // Kinds not listed fall into the first column. Pack unit 1 with kind 11 gives 63 for reads and
    // 10 for writes; kind 7 gives 127 and 20.
    const int column = kind == 12 ? 3 : kind == 11 ? 2 : (kind >= 6 && kind <= 10) ? 1 : 0;
    const Limit& limit = table[packUnit][column];
    return read ? limit.read : limit.write;
}

// Ordinary devices pass without a limit. A device symbol needs a count from 1 up to its limit: a
// write in pack unit 1 passes with 40 and fails with 41.
bool CPitcCncSvr::S1DeviceCountCheck(const CDevSpecification* spec, bool read) {
    if (spec == nullptr) return false;
    if (!m_owner->S1DevCheck(spec->device, nullptr)) return true;
    if (spec->count == 0) return false;
    return spec->count <= GetS1AccessCount(spec, read);
}

// ---- retry ----

int CPitcCncSvr::Retry(int keepNumber, int wait) {
    // A queued retry needs no stored block, as its one argument fits in the message and the
    // request is still in the ball.
    if (wait != 0) return RetryDirect(keepNumber, wait);
    return platform::PostMessage(GetSafeHwnd(), kQueRetry,
                                 static_cast<platform::WPARAM>(keepNumber), 0)
               ? 0
               : static_cast<int>(kServerError);
}

// Sends the request in the ball once more, using the size ThrowBall saved. Unlike the other
// requests it is not refused while one is in flight; that state is passed to ThrowBall instead.
int CPitcCncSvr::RetryDirect(int keepNumber, int mode) {
    CSafeMasterLock lock(this);
    if (int setUp = SetupBall(m_requestSize, keepNumber)) return setUp;
    // Puts the request's own size back, because an answer or a newly created ball may have left
    // another value there, and ThrowBall reads it again.
    writeDword(m_ball + kRequestSizeOffset, m_requestSize);
    return ThrowBall(mode, CheckThrowBall());
}

// ---- node, search, logon and status requests ----

int CPitcCncSvr::GetNodePropertyDirect(DWORD ip, int mode, DWORD option) {
    if (m_owner->CheckAccessRight(kRightRead) == 0) return kNoReadRight;
    CSafeMasterLock lock(this);
    if (CheckThrowBall()) return kInFlight;
    m_currentRequest = BallGetNodeProperty;
    // Sized for the answer, which is larger than or equal to what OnCheckBall demands, while the
    // size in the body below covers just the request.
    if (int setUp = SetupBall(kGetNodePropertyBallSize, 0)) return setUp;
    markRequest(BallGetNodeProperty);
    CGetNodePropertyBody body{{sizeof(CGetNodePropertyBody), 0}, ip, option};
    std::memcpy(m_ball + kBallHeadSize, &body, sizeof(body));
    return ThrowBall(mode, false);
}

int CPitcCncSvr::FindNodeDirect(int mode) {
    if (m_owner->CheckAccessRight(kRightRead) == 0) return kNoReadRight;
    CSafeMasterLock lock(this);
    if (CheckThrowBall()) return kInFlight;
    m_currentRequest = BallFindNode;
    // Reserves the space for the list of nodes as well; answerFindNode checks the returned count
    // against the real ball size.
    if (int setUp = SetupBall(kFindNodeBallSize, 0)) return setUp;
    markRequest(BallFindNode);
    CFindNodeBody body{{sizeof(CFindNodeBody), 0}, 0, 0};
    std::memcpy(m_ball + kBallHeadSize, &body, sizeof(body));
    return ThrowBall(mode, false);
}

// A null code asks for a logoff, any other for a logon, and both share one body layout. Even an
// empty text is a logon.
int CPitcCncSvr::RemoteLogonoff(DWORD ip, const char* code, int mode) {
    if (m_owner->CheckAccessRight(kRightRead) == 0) return kNoReadRight;
    CSafeMasterLock lock(this);
    if (CheckThrowBall()) return kInFlight;
    const WORD kind = code != nullptr ? BallRemoteLogon : BallRemoteLogoff;
    m_currentRequest = kind;
    if (int setUp = SetupBall(sizeof(CRemoteLogonBody), 0)) return setUp;
    markRequest(kind);
    CRemoteLogonBody body{{sizeof(CRemoteLogonBody), 0}, ip, {}};
    // The body starts zeroed, so a shorter code is padded with zeros. A code that fills the field
    // is sent without a terminator, and anything longer is cut.
    if (code != nullptr) std::memcpy(body.Code, code, strnlen(code, sizeof(body.Code)));
    std::memcpy(m_ball + kBallHeadSize, &body, sizeof(body));
    return ThrowBall(mode, false);
}

// The node is resolved first, so an unknown node is reported ahead of an unsupported kind. Kind 1
// is the one accepted.
int CPitcCncSvr::Is(const char* node, int kind, int wait) {
    DWORD ip = 0;
    DWORD plcType = 0;
    if (int found = m_owner->GetIPAdr(node, &ip, &plcType)) return found;
    if (kind != 1) return kIsKindUnknown;
    if (wait == 0) {
        // Kind and address fit in the message itself, so no block is stored.
        return platform::PostMessage(GetSafeHwnd(), kQueIs, 1, static_cast<platform::LPARAM>(ip))
                   ? 0
                   : static_cast<int>(kServerError);
    }
    return IsDirect(1, ip, wait);
}

// Asks for no access right, unlike the device, node and logon requests.
int CPitcCncSvr::IsDirect(WORD kind, DWORD ip, int mode) {
    CSafeMasterLock lock(this);
    if (CheckThrowBall()) return kInFlight;
    m_currentRequest = BallIs;
    if (int setUp = SetupBall(sizeof(CIsBody), 0)) return setUp;
    markRequest(BallIs);
    // The body already contains the response structure with its size and kind filled in, so the
    // ball has room for the answer that OnCheckBall passes on.
    CIsBody body{{sizeof(CIsBody), 0}, ip, {sizeof(CIsResponse), 0, kind, {}}};
    std::memcpy(m_ball + kBallHeadSize, &body, sizeof(body));
    return ThrowBall(mode, false);
}

}  // namespace tolapi
