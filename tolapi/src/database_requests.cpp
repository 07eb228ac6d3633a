// CPitcCncSvr's requests to the data server's database engine (kinds 263 to 268): open, show, save,
// surface update, control with its four status queries, and the catalogue, all sent in mode 4 so
// that the answer has arrived when the call returns.
#include "tolapi/pitcher_requests.h"

#include "tolapi/safe_master_lock.h"

#include <cstdint>
#include <cstring>

namespace tolapi {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;

namespace {

constexpr DWORD kInFlight = 9366;
constexpr DWORD kIllegalParameter = 9406;
constexpr DWORD kDatabaseClosed = 9585;
constexpr size_t kStatusOffset = 48;   // of the status block in a control ball
constexpr size_t kCatalogOffset = 56;  // of the bit map in a catalogue answer

// The server's database handle travels as a 32-bit value; the caller keeps it in a pointer.
DWORD handleValue(const void* handle) {
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(handle));
}

// Copies the object's raw memory, so Body must be a plain structure without pointers to data of
// its own.
template <typename Body>
std::vector<BYTE> bytesOf(const Body& body) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&body);
    return std::vector<BYTE>(bytes, bytes + sizeof(body));
}

// Copied bytewise so that the offset in the ball need not be aligned.
DWORD readDword(const BYTE* p) {
    DWORD value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

}  // namespace

// Common path of all the database requests. The outputs are parked in members because the answer
// handlers, not this method, fill them while ThrowBall runs. A failed throw returns its own code;
// otherwise the result is the one the handler left in m_lastBallResult.
int CPitcCncSvr::databaseRequest(WORD noted, WORD kind, const std::vector<BYTE>& body,
                                 DWORD ballSize, void** outDatabase, SDataBaseStatus* outStatus,
                                 BYTE* outCatalog, DWORD catalogBits) {
    CSafeMasterLock lock(this);
    // There is one ball and one set of output members, so a second request has to wait until the
    // first is finished.
    if (CheckThrowBall()) return kInFlight;
    m_currentRequest = noted;
    if (int setUp = SetupBall(ballSize, 0)) return setUp;
    markRequest(kind);
    // The body can be shorter than ballSize: the catalogue request reserves extra room for the bit
    // map of the answer. It must never be longer.
    std::memcpy(m_ball + kBallHeadSize, body.data(), body.size());
    m_outDatabase = outDatabase;
    m_outStatus = outStatus;
    m_outCatalog = outCatalog;
    m_sentCatalogBits = catalogBits;
    const int thrown = ThrowBall(kThrowPollNoPost, false);
    // Mode 4 has handled its answer, or will have none: the caller's outputs are not kept.
    m_outDatabase = nullptr;
    m_outStatus = nullptr;
    m_outCatalog = nullptr;
    return thrown != 0 ? thrown : static_cast<int>(m_lastBallResult);
}

// A name that CopyBallText refuses ends the call before anything is sent. The handle is written by
// OnOpenDBFinish during the request.
int CPitcCncSvr::OpenDB(void** handle, const char* name, platform::HWND window, DWORD message,
                        bool flag) {
    COpenDBBody body{};
    body.Head = {sizeof(body), 0};
    if (DWORD refused = CopyBallText(body.Name, sizeof(body.Name), name))
        return static_cast<int>(refused);
    body.Window = window;
    body.Message = message;
    body.Flag = flag ? 1 : 0;
    return databaseRequest(BallOpenDB, BallOpenDB, bytesOf(body), sizeof(body), handle, nullptr,
                           nullptr, 0);
}

int CPitcCncSvr::DispDB() {
    CBallBodyHead body{sizeof(CBallBodyHead), 0};
    return databaseRequest(BallDispDB, BallDispDB, bytesOf(body), sizeof(body), nullptr, nullptr,
                           nullptr, 0);
}

int CPitcCncSvr::SaveDB(const char* path) {
    CSaveDBBody body{};
    body.Head = {sizeof(body), 0};
    if (DWORD refused = CopyBallText(body.Path, sizeof(body.Path), path))
        return static_cast<int>(refused);
    return databaseRequest(BallSaveDB, BallSaveDB, bytesOf(body), sizeof(body), nullptr, nullptr,
                           nullptr, 0);
}

int CPitcCncSvr::UpdateSurface(void* handle, BYTE* data, DWORD size, platform::HWND window,
                               DWORD message) {
    if (handleValue(handle) == kClosedDatabase) return kDatabaseClosed;
    // The limit is written as a subtraction so that the sum below cannot wrap; the total stays
    // within 0x7FFFFFFF. A null pointer is accepted when the size is 0.
    if ((data == nullptr && size != 0) || size > 0x7FFFFFFFu - sizeof(CUpdateSurfaceBody))
        return kIllegalParameter;
    const DWORD total = static_cast<DWORD>(sizeof(CUpdateSurfaceBody)) + size;
    CUpdateSurfaceBody head{{total, 0}, handleValue(handle), window, message, size};
    // The data follows the fixed part directly in one buffer, and the head's first field states
    // the length of both together.
    std::vector<BYTE> body(total);
    std::memcpy(body.data(), &head, sizeof(head));
    if (size != 0) std::memcpy(body.data() + sizeof(head), data, size);
    return databaseRequest(BallUpdateSurface, BallUpdateSurface, body, total, nullptr, nullptr,
                           nullptr, 0);
}

// The status goes both ways: its contents are sent as the query's input, and the answer overwrites
// the same structure. The four queries below depend on this. Without a status, zeros are sent and
// nothing is copied back.
int CPitcCncSvr::DBCtrl(void* handle, DWORD code, SDataBaseStatus* status, platform::HWND window,
                        DWORD message) {
    if (handleValue(handle) == kClosedDatabase) return kDatabaseClosed;
    CDBCtrlBody body{};
    body.Head = {sizeof(body), 0};
    body.Database = handleValue(handle);
    body.Control = code;
    body.Message = message;
    body.Window = window;
    if (status != nullptr) body.Status = *status;
    return databaseRequest(BallDBCtrl, BallDBCtrl, bytesOf(body), sizeof(body), nullptr, status,
                           nullptr, 0);
}

// The answer lands in a local status first, so the caller's value changes only when the result is
// 0. The other queries follow the same pattern.
int CPitcCncSvr::GetMaxFileNo(void* handle, DWORD* file) {
    SDataBaseStatus status{};
    const int result = DBCtrl(handle, 5, &status, 0, 0);
    if (result == 0 && file != nullptr) *file = status.FileNo;
    return result;
}

// Control 6 takes the file number in the status and answers in Index.
int CPitcCncSvr::GetMaxIndex(void* handle, DWORD file, DWORD* index) {
    SDataBaseStatus status{};
    status.FileNo = file;
    const int result = DBCtrl(handle, 6, &status, 0, 0);
    if (result == 0 && index != nullptr) *index = status.Index;
    return result;
}

// Control 7 turns a time into a position. Either output may be null if the caller needs just the
// other one.
int CPitcCncSvr::GetPositionTimeToIndex(void* handle, platform::LONG time, DWORD value, DWORD* file,
                                        DWORD* index) {
    SDataBaseStatus status{};
    status.Time = time;
    status.TimeExtra = value;
    const int result = DBCtrl(handle, 7, &status, 0, 0);
    if (result == 0) {
        if (file != nullptr) *file = status.FileNo;
        if (index != nullptr) *index = status.Index;
    }
    return result;
}

// Control 8 is the reverse of control 7: file and index go in, the time comes back.
int CPitcCncSvr::GetPositionIndexToTime(void* handle, DWORD file, DWORD index,
                                        platform::LONG* time) {
    SDataBaseStatus status{};
    status.FileNo = file;
    status.Index = index;
    const int result = DBCtrl(handle, 8, &status, 0, 0);
    if (result == 0 && time != nullptr) *time = status.Time;
    return result;
}

int CPitcCncSvr::GetCatalog(void* handle, platform::LONG from, DWORD option, double value, int bits,
                            BYTE* out) {
    if (handleValue(handle) == kClosedDatabase) return kDatabaseClosed;
    if (bits < 0) return kIllegalParameter;
    // Rounded up to whole bytes: 20 bits need 27 / 8 = 3 bytes. The caller's buffer must hold that
    // many, and the ball is made larger by the same amount so that the answer fits.
    const DWORD mapBytes = (static_cast<DWORD>(bits) + 7) / 8;
    CGetCatalogBody body{};
    body.Head = {sizeof(body), 0};
    body.Database = handleValue(handle);
    body.From = from;
    body.Option = option;
    body.Value = value;
    body.Bits = static_cast<DWORD>(bits);
    // The control kind is noted as current; the catalogue kind goes out in the ball.
    return databaseRequest(BallDBCtrl, BallGetCatalog, bytesOf(body),
                           mapBytes + static_cast<DWORD>(sizeof(body)), nullptr, nullptr, out,
                           static_cast<DWORD>(bits));
}

// ---- answers ----

bool CPitcCncSvr::answerDatabase(WORD kind, DWORD ballResult, BYTE* ball) {
    // False means the kind is not a database answer, so the caller can still route it elsewhere.
    // Display, save and surface update bring back a result code and nothing more, hence the shared
    // handler.
    switch (kind) {
        case BallOpenDB:
            OnOpenDBFinish(ballResult, ball);
            return true;
        case BallDispDB:
        case BallSaveDB:
        case BallUpdateSurface:
            OnDispDBFinish(ballResult, ball);
            return true;
        case BallDBCtrl:
            OnDBCtrlFinish(ballResult, ball);
            return true;
        case BallGetCatalog:
            OnGetCatalogFinish(ballResult, ball);
            return true;
        default:
            return false;
    }
}

void CPitcCncSvr::OnOpenDBFinish(DWORD ballResult, BYTE* ball) {
    OnDispDBFinish(ballResult, ball);
    // The handle is handed back whatever the answer code says.
    if (m_outDatabase != nullptr && GetBallSize() >= 36)
        *m_outDatabase = reinterpret_cast<void*>(static_cast<uintptr_t>(readDword(ball + 32)));
}

void CPitcCncSvr::OnDispDBFinish(DWORD ballResult, BYTE* ball) {
    // An error of the ball itself takes precedence; the server's code at offset 28 is read only
    // when the ball came back with 0. The other finish handlers call this first, so the result is
    // set even if their own data is missing.
    m_lastBallResult = ballResult != 0 ? ballResult : readDword(ball + 28);
}

void CPitcCncSvr::OnDBCtrlFinish(DWORD ballResult, BYTE* ball) {
    OnDispDBFinish(ballResult, ball);
    // An answer too short to hold the whole status leaves the caller's structure as it was.
    if (m_outStatus != nullptr && GetBallSize() >= kStatusOffset + sizeof(SDataBaseStatus))
        std::memcpy(m_outStatus, ball + kStatusOffset, sizeof(SDataBaseStatus));
}

void CPitcCncSvr::OnGetCatalogFinish(DWORD ballResult, BYTE* ball) {
    OnDispDBFinish(ballResult, ball);
    if (m_outCatalog == nullptr) return;
    // At most the bits the caller asked for, and only what the ball holds.
    DWORD bits = readDword(ball + 52);
    // If the caller asked for 20 bits and the answer states 100, 20 are used. That makes 3 bytes,
    // and the ball must then be at least 56 + 3 = 59 bytes long, or nothing is copied.
    if (bits > m_sentCatalogBits) bits = m_sentCatalogBits;
    const uint64_t bytes = (static_cast<uint64_t>(bits) + 7) / 8;
    if (GetBallSize() >= kCatalogOffset + bytes && bytes != 0)
        std::memcpy(m_outCatalog, ball + kCatalogOffset, bytes);
}

}  // namespace tolapi
