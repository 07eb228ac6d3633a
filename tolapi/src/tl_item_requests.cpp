// CPitcCncSvr's TL-item requests (register, delete, read and write items by handle, kinds 258 to
// 261) and the polling view (262): queued copies, ball bodies, and answers copied to the caller's
// arrays only after every count and length in them has been checked against the request.
#include "tolapi/pitcher_requests.h"

#include "tl_item_queue.h"
#include "tolapi/safe_master_lock.h"

#include "platform/window.h"

#include <cstring>

namespace tolapi {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;

namespace {

// Sends item requests as balls and hands their answers back to the caller. A call with wait 0
// stores a copy under a key and posts that key to the window; handleQueuedTLItems later takes the
// copy and runs the matching direct form. A direct form fills the single ball buffer under the
// master lock, records the out-pointers and item counts in members, and throws. answerTLItems
// checks the reply against those members, copies it out, stores m_lastBallResult and calls the
// finish handler.
constexpr DWORD kServerError = 9332;
constexpr DWORD kInFlight = 9366;
constexpr DWORD kNoReadRight = 9368;
constexpr DWORD kNoWriteRight = 9369;
constexpr DWORD kIllegalParameter = 9406;
constexpr DWORD kDatabaseClosed = 9585;
// A ball larger than this is never asked for (its size must fit the 32-bit size fields).
constexpr uint64_t kLargestBall = 0x7FFFFFFFu;

// Copies bytes instead of casting the pointer, because a length word that follows an item of odd
// size isn't aligned.
DWORD readDword(const BYTE* p) {
    DWORD value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

// A null database is not closed: it means that the request names none, and a zeroed SDBBall is
// sent in its place.
bool closed(const SDBBall* db) {
    return db != nullptr && db->Value[0] == kClosedDatabase;
}

// Adds in 64 bits so that many large sizes can't wrap round and pass the limit test. With n 0 the
// handles aren't touched and may be null.
uint64_t sumOfSizes(DWORD n, const CTLItemHandle* handles) {
    uint64_t sum = 0;
    for (DWORD i = 0; i < n; ++i) sum += handles[i].DataSize;
    return sum;
}

}  // namespace

// ---- queued forms ----

int CPitcCncSvr::RegistTLItems(DWORD n, CDevSpecification* specs, CTLItemHandle* handlesOut,
                               int wait) {
    // A return of 0 from the queued path means only that the request was posted; its outcome comes
    // later through OnRegistTLItemsFinish.
    if (m_owner->CheckAccessRight(kRightRead) == 0) return kNoReadRight;
    if (wait != 0) return RegistTLItemsDirect(n, specs, handlesOut, wait);
    if (n != 0 && (specs == nullptr || handlesOut == nullptr)) return kIllegalParameter;
    // A 12-byte body start plus 32 bytes for each specification. The ull keeps the product in 64
    // bits: n = 134217728 gives 4294967296, which would be 0 in 32 bits. The largest n that passes
    // is 67108863.
    if (32ull * n + 12 > kLargestBall) return kIllegalParameter;
    auto block = std::make_unique<QueuedTLItems>();
    block->count = n;
    block->specs.assign(specs, specs + n);
    block->handlesOut = handlesOut;
    // When the counter wraps to 0 it moves on to 1, so a wrap never hands out key 0.
    const DWORD key = m_nextPostedKey++;
    if (m_nextPostedKey == 0) m_nextPostedKey = 1;
    // Stored before the post, because the handler finds the request by this key alone. If the post
    // fails, the entry is erased again, as no message would ever come to collect it.
    m_queuedTL[key] = std::move(block);
    if (!platform::PostMessage(GetSafeHwnd(), kQueRegistTLItems, key, 0)) {
        m_queuedTL.erase(key);
        return kServerError;
    }
    return 0;
}

int CPitcCncSvr::DeleteTLItems(DWORD n, CTLItemHandle* handles, int wait) {
    // Deleting handles asks for the read right, the same as registering them; only writing values
    // needs the write right.
    if (m_owner->CheckAccessRight(kRightRead) == 0) return kNoReadRight;
    if (wait != 0) return DeleteTLItemsDirect(n, handles, wait);
    if (n != 0 && handles == nullptr) return kIllegalParameter;
    if (16ull * n + 12 > kLargestBall) return kIllegalParameter;
    auto block = std::make_unique<QueuedTLItems>();
    block->count = n;
    block->handles.assign(handles, handles + n);
    const DWORD key = m_nextPostedKey++;
    if (m_nextPostedKey == 0) m_nextPostedKey = 1;
    m_queuedTL[key] = std::move(block);
    if (!platform::PostMessage(GetSafeHwnd(), kQueDeleteTLItems, key, 0)) {
        m_queuedTL.erase(key);
        return kServerError;
    }
    return 0;
}

int CPitcCncSvr::ReadTLItems(DWORD n, CTLItemHandle* handles, DWORD* results, void** buffers,
                             DWORD option, int wait, SDBBall* db) {
    if (m_owner->CheckAccessRight(kRightRead) == 0) return kNoReadRight;
    if (closed(db)) return kDatabaseClosed;
    if (wait != 0) return ReadTLItemsDirect(n, handles, results, buffers, option, wait, db);
    if (n != 0 && (handles == nullptr || results == nullptr || buffers == nullptr))
        return kIllegalParameter;
    // Adds the request and answer sizes together, while the direct form takes the larger of the
    // two, so whatever passes here also passes there. One item of 100 bytes counts 56 + 144 = 200
    // here and 144 there.
    if (16ull * n + 40 + 8ull * n + 36 + sumOfSizes(n, handles) > kLargestBall)
        return kIllegalParameter;
    auto block = std::make_unique<QueuedTLItems>();
    block->count = n;
    block->handles.assign(handles, handles + n);
    block->results = results;
    // Only the array's address is kept. Its entries are read when the answer arrives, so the array
    // itself must live that long, as well as the memory its entries point to.
    block->buffers = buffers;
    block->option = option;
    block->hasDb = db != nullptr;
    // Copied by value, so the caller's SDBBall may go away once this call returns.
    if (db != nullptr) block->db = *db;
    const DWORD key = m_nextPostedKey++;
    if (m_nextPostedKey == 0) m_nextPostedKey = 1;
    m_queuedTL[key] = std::move(block);
    if (!platform::PostMessage(GetSafeHwnd(), kQueReadTLItems, key, 0)) {
        m_queuedTL.erase(key);
        return kServerError;
    }
    return 0;
}

int CPitcCncSvr::WriteTLItems(DWORD n, CTLItemHandle* handles, DWORD* results, void** data,
                              int wait, SDBBall* db) {
    if (m_owner->CheckAccessRight(kRightWrite) == 0) return kNoWriteRight;
    if (closed(db)) return kDatabaseClosed;
    if (wait != 0) return WriteTLItemsDirect(n, handles, results, data, wait, db);
    if (n != 0 && (handles == nullptr || results == nullptr || data == nullptr))
        return kIllegalParameter;
    if (20ull * n + 40 + sumOfSizes(n, handles) > kLargestBall) return kIllegalParameter;
    // The values are copied now: the caller's buffers may change before the loop sends them.
    auto block = std::make_unique<QueuedTLItems>();
    block->count = n;
    block->handles.assign(handles, handles + n);
    block->results = results;
    // Both vectors get their full length first, so the inner vectors stay where they are while
    // dataPointers collects their addresses. Moving the unique_ptr into the map later doesn't move
    // them either.
    block->data.resize(n);
    block->dataPointers.resize(n);
    for (DWORD i = 0; i < n; ++i) {
        const DWORD size = handles[i].DataSize;
        // The block isn't in the map yet, so this early return frees it together with the values
        // already copied.
        if (size != 0 && data[i] == nullptr) return kIllegalParameter;
        const auto* bytes = static_cast<const BYTE*>(data[i]);
        if (size != 0) block->data[i].assign(bytes, bytes + size);
        // For an item of size 0 this may be null, which the direct form accepts because it demands
        // a pointer only for a nonzero size.
        block->dataPointers[i] = block->data[i].data();
    }
    block->hasDb = db != nullptr;
    if (db != nullptr) block->db = *db;
    const DWORD key = m_nextPostedKey++;
    if (m_nextPostedKey == 0) m_nextPostedKey = 1;
    m_queuedTL[key] = std::move(block);
    if (!platform::PostMessage(GetSafeHwnd(), kQueWriteTLItems, key, 0)) {
        m_queuedTL.erase(key);
        return kServerError;
    }
    return 0;
}

// Returns false for a message that isn't one of the four queued kinds, so that the caller can go
// on with it, and true once the message has been dealt with, even if sending failed.
bool CPitcCncSvr::handleQueuedTLItems(platform::UINT message, platform::WPARAM wParam) {
    WORD kind = 0;
    switch (message) {
        case kQueRegistTLItems:
            kind = BallRegistTLItems;
            break;
        case kQueDeleteTLItems:
            kind = BallDeleteTLItems;
            break;
        case kQueReadTLItems:
            kind = BallReadTLItems;
            break;
        case kQueWriteTLItems:
            kind = BallWriteTLItems;
            break;
        default:
            return false;
    }
    auto it = m_queuedTL.find(static_cast<DWORD>(wParam));
    if (it == m_queuedTL.end()) return true;  // a stray or foreign key
    // Taken out of the map before sending, so each key is served once and a handler that queues
    // more requests can't disturb this one. The block lives to the end of this function, which is
    // long enough: the direct forms copy specifications, handles and values into the ball before
    // they return.
    std::unique_ptr<QueuedTLItems> block = std::move(it->second);
    m_queuedTL.erase(it);
    SDBBall* db = block->hasDb ? &block->db : nullptr;
    int sent = 0;
    switch (kind) {
        case BallRegistTLItems:
            sent = RegistTLItemsDirect(block->count, block->specs.data(), block->handlesOut, 0);
            break;
        case BallDeleteTLItems:
            sent = DeleteTLItemsDirect(block->count, block->handles.data(), 0);
            break;
        case BallReadTLItems:
            sent = ReadTLItemsDirect(block->count, block->handles.data(), block->results,
                                     block->buffers, block->option, 0, db);
            break;
        default:
            sent = WriteTLItemsDirect(block->count, block->handles.data(), block->results,
                                      block->dataPointers.data(), 0, db);
            break;
    }
    // The caller already received 0 when the request was queued, so the finish handler is the only
    // way left to report a failure to send, such as 9366 when another ball is in flight.
    if (sent != 0) finishTLItems(kind, static_cast<DWORD>(sent));
    return true;
}

// Reached from answerTLItems for an answered ball and from handleQueuedTLItems for one that
// couldn't be sent. A new kind needs a case here, or its result is dropped silently.
void CPitcCncSvr::finishTLItems(WORD kind, DWORD result) {
    switch (kind) {
        case BallRegistTLItems:
            OnRegistTLItemsFinish(result);
            break;
        case BallDeleteTLItems:
            OnDeleteTLItemsFinish(result);
            break;
        case BallReadTLItems:
            OnReadTLItemsFinish(result);
            break;
        case BallWriteTLItems:
            OnWriteTLItemsFinish(result);
            break;
        case BallPollingView:
            OnPollingViewFinish(result);
            break;
        default:
            break;
    }
}

// ---- direct forms ----

int CPitcCncSvr::RegistTLItemsDirect(DWORD n, CDevSpecification* specs, CTLItemHandle* handlesOut,
                                     int mode) {
    // For a queued request this tests the right as it stands when the message is handled, which
    // may differ from when the call was made.
    if (m_owner->CheckAccessRight(kRightRead) == 0) return kNoReadRight;
    if (n != 0 && (specs == nullptr || handlesOut == nullptr)) return kIllegalParameter;
    const uint64_t size = 32ull * n + 12;
    if (size > kLargestBall) return kIllegalParameter;
    // Held from the in-flight test to the throw: the ball buffer and the out-pointer members exist
    // once per object, so a second request in between would overwrite them.
    CSafeMasterLock lock(this);
    if (CheckThrowBall()) return kInFlight;
    m_currentRequest = BallRegistTLItems;
    // Must succeed before anything is written to m_ball. A nonzero code ends the request with
    // nothing thrown and the out-pointers not yet set.
    if (int setUp = SetupBall(static_cast<DWORD>(size), 0)) return setUp;
    markRequest(BallRegistTLItems);
    CRegistTLItemsBody body{{static_cast<DWORD>(size), 0}, n};
    std::memcpy(m_ball + kBallHeadSize, &body, sizeof(body));
    if (n != 0) std::memcpy(m_ball + kBallHeadSize + sizeof(body), specs, sizeof(*specs) * n);
    // Set before the throw, because answerTLItems copies through this pointer and sizes the copy
    // by m_sentItemCount.
    m_outHandles = handlesOut;
    m_sentItemCount = n;
    const int thrown = ThrowBall(mode, false);
    // A failure to throw takes priority; otherwise the result is the one answerTLItems left in
    // m_lastBallResult.
    return thrown != 0 ? thrown : static_cast<int>(m_lastBallResult);
}

// Follows the same steps as RegistTLItemsDirect but sets no out-pointer, since the answer to a
// delete carries only a result code.
int CPitcCncSvr::DeleteTLItemsDirect(DWORD n, CTLItemHandle* handles, int mode) {
    if (m_owner->CheckAccessRight(kRightRead) == 0) return kNoReadRight;
    if (n != 0 && handles == nullptr) return kIllegalParameter;
    // 12 bytes of body start and 16 for each handle, so three handles make 60.
    const uint64_t size = 16ull * n + 12;
    if (size > kLargestBall) return kIllegalParameter;
    CSafeMasterLock lock(this);
    if (CheckThrowBall()) return kInFlight;
    m_currentRequest = BallDeleteTLItems;
    if (int setUp = SetupBall(static_cast<DWORD>(size), 0)) return setUp;
    markRequest(BallDeleteTLItems);
    CDeleteTLItemsBody body{{static_cast<DWORD>(size), 0}, n};
    std::memcpy(m_ball + kBallHeadSize, &body, sizeof(body));
    if (n != 0) std::memcpy(m_ball + kBallHeadSize + sizeof(body), handles, sizeof(*handles) * n);
    m_sentItemCount = n;
    const int thrown = ThrowBall(mode, false);
    return thrown != 0 ? thrown : static_cast<int>(m_lastBallResult);
}

int CPitcCncSvr::ReadTLItemsDirect(DWORD n, CTLItemHandle* handles, DWORD* results, void** buffers,
                                   DWORD option, int mode, SDBBall* db) {
    if (m_owner->CheckAccessRight(kRightRead) == 0) return kNoReadRight;
    if (closed(db)) return kDatabaseClosed;
    if (n != 0 && (handles == nullptr || results == nullptr || buffers == nullptr))
        return kIllegalParameter;
    const uint64_t request = 16ull * n + 40;
    // The answer holds n results and, per item, a length word and the data.
    const uint64_t answer = 8ull * n + 36 + sumOfSizes(n, handles);
    // One buffer serves both directions, so it's sized for the larger. Two items of 4 and 8 bytes
    // need 72 for the request and 64 for the answer, giving 72; two of 100 bytes need 252 for the
    // answer, giving 252.
    const uint64_t size = request > answer ? request : answer;
    if (size > kLargestBall) return kIllegalParameter;
    CSafeMasterLock lock(this);
    if (CheckThrowBall()) return kInFlight;
    m_currentRequest = BallReadTLItems;
    if (int setUp = SetupBall(static_cast<DWORD>(size), 0)) return setUp;
    markRequest(BallReadTLItems);
    // The body states the length of the request itself, not the buffer size, which may be larger
    // to leave room for the answer.
    CReadTLItemsBody body{
        {static_cast<DWORD>(request), 0}, db != nullptr ? *db : SDBBall{}, n, option};
    std::memcpy(m_ball + kBallHeadSize, &body, sizeof(body));
    if (n != 0) std::memcpy(m_ball + kBallHeadSize + sizeof(body), handles, sizeof(*handles) * n);
    m_outResults = results;
    m_outBuffers = buffers;
    m_sentItemCount = n;
    // The sizes are kept because answerTLItems limits each returned length by them, and the
    // handles of a queued request may be freed before the answer comes. Clearing first drops those
    // of the previous read.
    m_sentItemSizes.clear();
    for (DWORD i = 0; i < n; ++i) m_sentItemSizes.push_back(handles[i].DataSize);
    const int thrown = ThrowBall(mode, false);
    return thrown != 0 ? thrown : static_cast<int>(m_lastBallResult);
}

int CPitcCncSvr::WriteTLItemsDirect(DWORD n, CTLItemHandle* handles, DWORD* results, void** data,
                                    int mode, SDBBall* db) {
    if (m_owner->CheckAccessRight(kRightWrite) == 0) return kNoWriteRight;
    if (closed(db)) return kDatabaseClosed;
    if (n != 0 && (handles == nullptr || results == nullptr || data == nullptr))
        return kIllegalParameter;
    // Checked before the lock and SetupBall, so that a missing value can't stop the request with
    // the ball half filled.
    for (DWORD i = 0; i < n; ++i) {
        if (handles[i].DataSize != 0 && data[i] == nullptr) return kIllegalParameter;
    }
    // Each item costs a 16-byte handle, a 4-byte length word and its data. Two items of 4 and 8
    // bytes make 40 + 40 + 12 = 92: handles end at 72, the first item at 80 and the second at 92.
    const uint64_t size = 20ull * n + 40 + sumOfSizes(n, handles);
    if (size > kLargestBall) return kIllegalParameter;
    CSafeMasterLock lock(this);
    if (CheckThrowBall()) return kInFlight;
    m_currentRequest = BallWriteTLItems;
    if (int setUp = SetupBall(static_cast<DWORD>(size), 0)) return setUp;
    markRequest(BallWriteTLItems);
    // m_writeMode is read here, not when the call was queued, so a queued write goes out with the
    // mode in force at sending time.
    CWriteTLItemsBody body{
        {static_cast<DWORD>(size), 0}, m_writeMode, db != nullptr ? *db : SDBBall{}, n};
    BYTE* at = m_ball + kBallHeadSize;
    std::memcpy(at, &body, sizeof(body));
    at += sizeof(body);
    if (n != 0) std::memcpy(at, handles, sizeof(*handles) * n);
    at += sizeof(*handles) * n;
    for (DWORD i = 0; i < n; ++i) {
        const DWORD length = handles[i].DataSize;
        // Copied bytewise because `at` loses its alignment after an item of odd length.
        std::memcpy(at, &length, sizeof(length));
        at += sizeof(length);
        if (length != 0) std::memcpy(at, data[i], length);
        at += length;
    }
    m_outResults = results;
    m_sentItemCount = n;
    const int thrown = ThrowBall(mode, false);
    return thrown != 0 ? thrown : static_cast<int>(m_lastBallResult);
}

// Has no queued form and no wait argument: the throw mode is fixed. It also checks no access
// right.
int CPitcCncSvr::PollingView(const char* name, DWORD value, CDevSpecification* spec) {
    // Zeroed first, so a null spec goes out as zeros and no stray bytes follow the name.
    CPollingViewBody body{};
    body.Head = {sizeof(CPollingViewBody), 0};
    // The body is built before the lock is taken, so a refused name returns its code without
    // touching the ball or the current request.
    if (DWORD refused = CopyBallText(body.Name, sizeof(body.Name), name))
        return static_cast<int>(refused);
    body.Value = value;
    if (spec != nullptr) body.Spec = *spec;
    CSafeMasterLock lock(this);
    if (CheckThrowBall()) return kInFlight;
    m_currentRequest = BallPollingView;
    if (int setUp = SetupBall(sizeof(CPollingViewBody), 0)) return setUp;
    markRequest(BallPollingView);
    std::memcpy(m_ball + kBallHeadSize, &body, sizeof(body));
    const int thrown = ThrowBall(kThrowPumpAll, false);
    return thrown != 0 ? thrown : static_cast<int>(m_lastBallResult);
}

// ---- answers ----

bool CPitcCncSvr::answerTLItems(WORD kind, DWORD ballResult, BYTE* ball) {
    // Relies on the five kinds being consecutive, 258 to 262. Other kinds return false with
    // nothing changed.
    if (kind < BallRegistTLItems || kind > BallPollingView) return false;
    const DWORD ballSize = GetBallSize();  // from offset 0, head included
    // The count comes from the request, never from the answer, so a reply can't enlarge the copies
    // below.
    const DWORD n = m_sentItemCount;
    DWORD result = ballResult;
    if (kind == BallPollingView && result == 0) result = readDword(ball + 28);
    // A nonzero result skips all copying and leaves the caller's arrays as they were, but the
    // pointers are still cleared and the finish handler still runs.
    if (result == 0) {
        switch (kind) {
            case BallRegistTLItems:
                // The handles start at offset 36, so two of them need a ball of at least 68 bytes.
                // A longer ball is accepted and the rest ignored.
                if (ballSize < 36 + 16ull * n) {
                    result = kServerError;
                } else if (m_outHandles != nullptr && n != 0) {
                    std::memcpy(m_outHandles, ball + 36, 16ull * n);
                }
                break;
            case BallReadTLItems: {
                // Every length is checked against its handle and the ball before anything is
                // copied, so a bad answer leaves the caller's buffers as they were.
                uint64_t at = 60 + 4ull * n;
                bool fits = ballSize >= at && readDword(ball + 56) == n;
                for (DWORD i = 0; fits && i < n; ++i) {
                    // Makes sure that the length word itself lies inside the ball before it is
                    // read.
                    if (at + 4 > ballSize) {
                        fits = false;
                        break;
                    }
                    const DWORD length = readDword(ball + at);
                    // An item may come back shorter than its handle's size but not longer, as the
                    // caller's buffer is only known to hold DataSize bytes.
                    fits = i < m_sentItemSizes.size() && length <= m_sentItemSizes[i] &&
                           at + 4 + length <= ballSize;
                    at += 4ull + length;
                }
                if (!fits) {
                    result = kServerError;
                    break;
                }
                if (m_outResults != nullptr && n != 0)
                    std::memcpy(m_outResults, ball + 60, 4ull * n);
                at = 60 + 4ull * n;
                // Walks the same offsets as the checking pass, so both loops must advance alike. A
                // null buffer skips the copy but still steps over the item's data.
                for (DWORD i = 0; i < n; ++i) {
                    const DWORD length = readDword(ball + at);
                    if (m_outBuffers != nullptr && m_outBuffers[i] != nullptr && length != 0)
                        std::memcpy(m_outBuffers[i], ball + at + 4, length);
                    at += 4ull + length;
                }
                break;
            }
            case BallWriteTLItems:
                // The count is at offset 60 and the results start at 64, so three items need 76
                // bytes. A count that differs from the request is refused.
                if (ballSize < 64 + 4ull * n || readDword(ball + 60) != n) {
                    result = kServerError;
                } else if (m_outResults != nullptr && n != 0) {
                    std::memcpy(m_outResults, ball + 64, 4ull * n);
                }
                break;
            default:
                break;
        }
    }
    // Cleared before the finish handler runs: a handler may start a new request, and clearing
    // afterwards would wipe the pointers which that request had just set.
    m_outHandles = nullptr;
    m_outResults = nullptr;
    m_outBuffers = nullptr;
    // This is what a direct form returns when its throw succeeded. It can be 9332 although the
    // ball's own result was 0, if the answer failed a check above.
    m_lastBallResult = result;
    finishTLItems(kind, result);
    return true;
}

}  // namespace tolapi
