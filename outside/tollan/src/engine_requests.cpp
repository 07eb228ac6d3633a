// Clients' database requests through the engine's accesses. A ball's database handle is a key
// that must name an access this server handed out and the engine still lists; the held ball's
// copy carries the request's arguments (device specification, values, surface block) until the
// engine answers. Ball layouts: doc/formats/tolapi-request-balls.md,
// doc/formats/toleasy-database-control.md.
#include "engine_link.h"

#include "tollan_catcher.h"

#include "tollan/tollan_server.h"

#include "tolapi/ball_command.h"
#include "tolapi/system_log.h"

#include "platform/window.h"

#include <cstring>

namespace outside::tollan {

using platform::DWORD;

namespace {

// Ball kinds of the database requests.
constexpr uint16_t kOpen = 263;
constexpr uint16_t kShow = 264;
constexpr uint16_t kSave = 265;
constexpr uint16_t kSurface = 266;
constexpr uint16_t kControl = 267;
constexpr uint16_t kCatalogue = 268;

// Control codes of kind 267 (doc/formats/toleasy-database-control.md).
enum ControlCode : DWORD {
    kStartPolling = 1,
    kStopPolling = 2,
    kOneTimePolling = 3,
    kTestPolling = 4,
    kFileCount = 5,
    kRecordCount = 6,
    kPositionByTime = 7,
    kTimeOfPosition = 8,
    kPollingStatus = 9,
    kGatheringStatus = 10,
    kLockSurface = 11,
};

// Kind 267's status block and its query fields.
constexpr uint32_t kStatusAt = 48;
// The query fields sit at ball offsets 349, 353, 357 and 361. They carry arguments in and results
// out: a record count reads the file number from kQueryFile and puts its answer in kQueryIndex.
constexpr uint32_t kQueryTime = kStatusAt + 301;
constexpr uint32_t kQueryTolerance = kStatusAt + 305;
constexpr uint32_t kQueryFile = kStatusAt + 309;
constexpr uint32_t kQueryIndex = kStatusAt + 313;

constexpr uint32_t kTextField = 261;  // path fields of kinds 263 and 265
constexpr DWORD kNoHandle = 0xFFFFFFFF;
constexpr DWORD kRightRead = 2;
constexpr DWORD kRightWrite = 4;
constexpr DWORD kRefusedRead = 9368;
constexpr DWORD kRefusedWrite = 9369;
constexpr DWORD kNameNotGiven = 9581;  // "Database name is not designated."
// Database files of the gathering settings that keep a ring of records (gathering status).
constexpr DWORD kRingMode = 2;

// The bounds test comes first so that memchr stays inside the ball. A zero within the field is
// required because callers then read it as a C string, so a path has at most 260 characters.
bool textFits(BallView& ball, uint32_t at, uint32_t size) {
    return ball.fits(at, size) && std::memchr(ball.at(at), 0, size) != nullptr;
}

// Controls that need the write right. The counts, positions and status queries are left out and
// pass without it.
bool isWriteControl(DWORD code) {
    return code == kStartPolling || code == kStopPolling || code == kOneTimePolling ||
           code == kTestPolling || code == kLockSurface;
}

}  // namespace

bool EngineLink::isEngineBall(BallView ball) {
    const uint16_t kind = ball.u16(4);
    if (kind >= kOpen && kind <= kCatalogue) return true;
    // Reads and writes of a database carry its handle in their SDBBall.
    if (kind == tolapi::BallReadDevice) return ball.u32(32) != 0;
    if (kind == tolapi::BallWriteDevice) return ball.u32(36) != 0;
    // The length is tested before the handle is read, so a ball too short to hold one is not taken
    // for a database request. Write balls carry the handle four bytes later, at 36.
    if (kind == tolapi::BallReadTLItems) return ball.fits(32, 4) && ball.u32(32) != 0;
    if (kind == tolapi::BallWriteTLItems) return ball.fits(36, 4) && ball.u32(36) != 0;
    return false;
}

// Turns a client's key into a live access, or null. A stale entry is erased on the way, so the
// next request with that key already fails at the lookup.
dbengine::CDBAccess* EngineLink::accessOf(DWORD key) {
    auto it = m_accesses.find(key);
    if (it == m_accesses.end()) return nullptr;
    // The engine may have closed the database (its status window, a deletion): the pointer is
    // only compared until the engine confirms it is still an access, then its key is checked.
    dbengine::CDBAccess* access = it->second.access;
    // The order matters: GetKey() goes through the pointer and runs only after the engine has
    // confirmed it. The key comparison then catches a new access that happens to lie at the
    // address of a closed one.
    if (m_engine->CheckDBAccessExistency(access) == 0 || access->GetKey() != key) {
        m_accesses.erase(it);
        return nullptr;
    }
    return access;
}

void EngineLink::releaseDeadClients() {
    if (m_engine == nullptr) return;
    for (auto it = m_accesses.begin(); it != m_accesses.end();) {
        // A client that gave no window cannot be told dead from alive: its access stays.
        if (it->second.window == 0 || platform::IsWindow(it->second.window)) {
            ++it;
            continue;
        }
        // An access the engine has already closed must not be released again, so in that case only
        // the map entry goes.
        if (m_engine->CheckDBAccessExistency(it->second.access) != 0)
            m_engine->ReleaseDataBase(it->second.access);
        it = m_accesses.erase(it);
    }
}

// The path field takes bytes 32 to 292, the window follows at 293 (32 + 261) and the message at
// 297. On success the ball carries the access's key at 32, which accessOf() looks up for later
// requests.
uint32_t EngineLink::openDatabase(BallView ball, platform::HWND& window) {
    if (!textFits(ball, 32, kTextField) || !ball.fits(0, 302)) return kMalformedBallCode;
    // The path is copied out before the handle field is written, because both begin at offset 32.
    const std::string path(reinterpret_cast<const char*>(ball.at(32)));
    window = ball.u32(293);
    const DWORD message = ball.u32(297);
    // Set before anything can fail, so an open refused from here on leaves the client with the
    // no-handle value instead of the first bytes of its path.
    ball.put32(32, kNoHandle);
    if (path.empty()) return kNameNotGiven;
    void* handle = nullptr;
    // A client's open registers the status window too, so the window lists the database.
    const DWORD code = m_engine->CreateDataBase(
        handle, path.c_str(), dbengine::CDataBaseEngineAPI::kOpenWithStatusWindow, message, window);
    if (code != 0) return code;
    if (handle == nullptr) return kEngineOutOfMemory;  // the access could not be registered
    auto* access = static_cast<dbengine::CDBAccess*>(handle);
    // The window is kept so that releaseDeadClients() can tell when the client has gone.
    m_accesses[access->GetKey()] = ClientAccess{access, window};
    ball.put32(32, access->GetKey());
    return 0;
}

uint32_t EngineLink::saveDatabases(BallView ball) {
    if (!textFits(ball, 32, kTextField)) return kMalformedBallCode;
    std::filesystem::path path(reinterpret_cast<const char*>(ball.at(32)));
    if (path.empty()) return kNameNotGiven;
    // The engine's status goes beside the project under our own extension; the project file
    // itself (a SQLite database) is never written.
    path.replace_extension(kProjectStatusExtension);
    return m_engine->SaveNPJ_DBs(path.c_str());
}

// Returns true when the request is held and a completion will answer it later. False means it is
// finished now, with `code` as its outcome and any answer already written into the caller's ball.
bool EngineLink::submit(TollanCatcher& catcher, DWORD throwerSlot,
                        const tolapi::CConnectorContents& slot, BallView ball, uint32_t& code) {
    m_catcher = &catcher;
    code = 0;
    if (m_engine == nullptr || m_stopping.load()) {
        code = m_engine == nullptr ? kNotAvailableCode : kServerTerminated;
        return false;
    }
    const uint16_t kind = ball.u16(4);
    switch (kind) {
        case kOpen: {
            platform::HWND window = 0;
            code = openDatabase(ball, window);
            return false;
        }
        case kShow:
            m_engine->DispDB();
            return false;
        case kSave:
            code = saveDatabases(ball);
            return false;
        default:
            break;
    }
    // Everything else names a database and is answered by a completion.
    uint32_t handleAt = 32;
    if (kind == tolapi::BallWriteDevice || kind == tolapi::BallWriteTLItems) handleAt = 36;
    if (!ball.fits(handleAt, 4)) {
        code = kMalformedBallCode;
        return false;
    }
    auto held = std::make_unique<Pending>();
    held->kind = kind;
    if (kind == kControl) {
        // Checked before the engine is involved, because the status answers below and the
        // completions write into this block at fixed offsets.
        if (!ball.fits(0, kStatusAt + sizeof(tolapi::SDataBaseStatus))) {
            code = kMalformedBallCode;
            return false;
        }
        held->control = ball.u32(36);
        // The right is tested before the handle, so a client without it gets the refusal even when
        // its database is not open.
        if (isWriteControl(held->control) && (m_server.accessLevel() & kRightWrite) == 0) {
            code = kRefusedWrite;
            return false;
        }
    }
    dbengine::CDBAccess* access = accessOf(ball.u32(handleAt));
    if (access == nullptr) {
        code = kDatabaseNotOpen;
        return false;
    }
    // Requests answered from the information block need no completion.
    if (kind == kControl && (held->control == kPollingStatus || held->control == kGatheringStatus)) {
        void* block = nullptr;
        access->GetDBInfo(&block);
        const auto* info = static_cast<const dbengine::SDBInfo*>(block);
        if (info == nullptr) {
            code = kDatabaseNotOpen;
            return false;
        }
        if (held->control == kPollingStatus) {
            ball.put32(kStatusAt, info->pollingState);
        } else {
            ball.put32(kStatusAt + 4, info->fileMode == kRingMode ? 2 : 1);
        }
        return false;
    }
    // The completion works on this copy, since the caller's ball is not used after submit()
    // returns. Arguments are read from the copy and results are written back into it.
    held->request.ball.assign(ball.at(0), ball.at(0) + ball.size());
    held->request.throwerSlot = throwerSlot;
    held->request.connectorId = slot.connectorId;
    held->request.generation = slot.generation;
    Pending* raw = held.get();
    {
        // The request is registered before the engine is called: a completion may arrive on the
        // engine's worker before startHeld() returns, and it has to find its ticket. Zero is
        // skipped when the counter wraps, so 0xFFFFFFFF is followed by 1.
        std::lock_guard lock(m_mutex);
        raw->ticket = m_nextTicket++;
        if (m_nextTicket == 0) m_nextTicket = 1;
        m_pending[raw->ticket] = std::move(held);
    }
    // Called without the mutex, which startItems() and the completions take themselves.
    code = startHeld(*raw, access);
    if (code == 0) return true;
    // A nonzero code means nothing was handed to the engine, so no completion can have taken the
    // entry and `raw` still points to it.
    std::lock_guard lock(m_mutex);
    m_pending.erase(raw->ticket);
    return false;
}

// Checks the held ball and passes the request to the engine. Buffers the engine gets by pointer
// live in `held`, not on this stack, because the work goes on after the return. A `break` out of
// the outer switch means a malformed ball and ends at the common exit, which deletes the
// completion; paths that reach the engine leave the completion to it.
uint32_t EngineLink::startHeld(Pending& held, dbengine::CDBAccess* access) {
    BallView ball(held.request.ball.data(), static_cast<uint32_t>(held.request.ball.size()));
    // The completion forwards to this object's result operations with the ticket.
    auto* completion = new dbengine::TolAPI_DBCtrlBlock(this, held.ticket);
    switch (held.kind) {
        case kSurface: {
            const uint32_t size = ball.u32(44);
            // The block is a 24-byte head followed by its data, with the operation at 16 and the
            // data length at 20. Testing size against 24 first keeps `size - 24` from wrapping.
            // With a size of 40, a length of 16 passes and 17 is refused.
            if (size < 24 || !ball.fits(48, size)) break;
            const DWORD length = ball.u32(48 + 20);
            const DWORD operation = ball.u32(48 + 16);
            if (length > size - 24 || operation > dbengine::kSurfaceApplyDeletions) break;
            // A path of deletions must end inside its data.
            if (operation == dbengine::kSurfaceApplyDeletions &&
                std::memchr(ball.at(48 + 24), 0, length) == nullptr)
                break;
            held.data.assign(ball.at(48), ball.at(48) + 24 + length);
            // One zero past the data, so that text in it is terminated whatever the operation.
            held.data.push_back(0);
            if ((m_server.accessLevel() & kRightWrite) == 0) {
                delete completion;
                return kRefusedWrite;
            }
            access->UpdateSurface(completion,
                                  reinterpret_cast<dbengine::SDBSurfaceBlock*>(held.data.data()));
            return 0;
        }
        case kControl:
            switch (held.control) {
                case kStartPolling:
                    m_engine->StartPolling(completion, dbengine::kPollingContinuous, access);
                    return 0;
                case kOneTimePolling:
                    m_engine->StartPolling(completion, dbengine::kPollingOneTime, access);
                    return 0;
                case kTestPolling:
                    m_engine->StartPolling(completion, dbengine::kPollingTest, access);
                    return 0;
                case kStopPolling:
                    m_engine->StopPolling(completion, access);
                    return 0;
                case kFileCount:
                    access->GetMaxFileNo(completion);
                    return 0;
                case kRecordCount:
                    access->GetMaxIndex(completion, ball.u32(kQueryFile));
                    return 0;
                case kPositionByTime:
                    access->GetPositionByTime(completion, static_cast<int32_t>(ball.u32(kQueryTime)),
                                              ball.u32(kQueryTolerance));
                    return 0;
                case kTimeOfPosition:
                    access->GetPositionByIndex(completion, ball.u32(kQueryFile),
                                               ball.u32(kQueryIndex));
                    return 0;
                case kLockSurface:
                    access->LockSurface(completion, ball.u32(44));
                    return 0;
                // Unknown codes end here. The two status queries do not, as submit() answers them
                // from the information block.
                default:
                    delete completion;
                    return kNotAvailableCode;
            }
        case kCatalogue: {
            if (!ball.fits(0, 56)) break;
            const DWORD bits = ball.u32(52);
            // The bitmap needs one byte for each eight bits begun, so 10 bits take 2 bytes. The
            // sum is made in 64 bits because a count near 0xFFFFFFFF would wrap in 32 and pass as
            // a tiny bitmap.
            if (!ball.fits(56, (uint64_t{bits} + 7) / 8)) break;
            double step = 0;
            // Copied bytewise, since offset 44 is not a multiple of eight and a double may need
            // that alignment.
            std::memcpy(&step, ball.at(44), sizeof step);
            access->GetCatalog(completion, static_cast<int32_t>(ball.u32(36)), ball.u32(40), step,
                               bits);
            return 0;
        }
        case tolapi::BallReadDevice: {
            if (!ball.fits(0, 92)) break;
            const uint32_t n = ball.u32(88);
            // Dividing the room avoids the overflow that 40 * n could give for a large count. A
            // ball of 200 bytes has 108 after the fixed part and so takes at most 2 entries, which
            // puts the data at 92 + 80 = 172.
            if (n > (ball.size() - 92) / 40) break;
            held.entries = n;
            held.dataAt = 92 + 40 * n;
            // The device specification with its compound entries, as the engine reads them.
            held.spec.assign(ball.at(56), ball.at(56) + 36 + 40 * n);
            const auto* spec = reinterpret_cast<const tolapi::CDevSpecification*>(held.spec.data());
            // The ball must have room for the whole answer, because ReadResult() writes the data
            // into it behind the entries.
            if (!ball.fits(held.dataAt, tolapi::wd_GetDataPackSize(spec->packUnit, spec->count)))
                break;
            // The five words after the handle give the record position. It is stored in `held`
            // because the engine receives its address.
            held.position = {0, ball.u32(36), ball.u32(40), ball.u32(44), ball.u32(48), ball.u32(52)};
            access->ReadDeviceDB(&held.position, completion,
                                 reinterpret_cast<tolapi::CDevSpecification*>(held.spec.data()));
            return 0;
        }
        case tolapi::BallWriteDevice: {
            if (!ball.fits(0, 92)) break;
            // The handle at 36 shifts everything four bytes compared with a read: the
            // specification starts at 60 instead of 56. No compound entries are taken here, and
            // the values start at 92.
            held.spec.assign(ball.at(60), ball.at(60) + sizeof(tolapi::CDevSpecification));
            const auto* spec = reinterpret_cast<const tolapi::CDevSpecification*>(held.spec.data());
            const uint32_t bytes = tolapi::wd_GetDataPackSize(spec->packUnit, spec->count);
            if (!ball.fits(92, bytes)) break;
            held.data.assign(ball.at(92), ball.at(92) + bytes);
            held.position = {0, ball.u32(40), ball.u32(44), ball.u32(48), ball.u32(52), ball.u32(56)};
            access->WriteDeviceDB(&held.position, completion,
                                  reinterpret_cast<tolapi::CDevSpecification*>(held.spec.data()),
                                  held.data.data());
            return 0;
        }
        case tolapi::BallReadTLItems:
        case tolapi::BallWriteTLItems:
            delete completion;  // each item gets its own
            return startItems(held, access);
        default:
            delete completion;
            return kNotAvailableCode;
    }
    delete completion;
    return kMalformedBallCode;
}

// Splits one item request into one engine request per known item, each with its own ticket
// pointing back to the parent. itemDone() collects the outcomes, and the last one finishes the
// parent. All checks that can refuse the ball come before the first ticket is made.
uint32_t EngineLink::startItems(Pending& held, dbengine::CDBAccess* access) {
    BallView ball(held.request.ball.data(), static_cast<uint32_t>(held.request.ball.size()));
    const bool read = held.kind == tolapi::BallReadTLItems;
    const uint32_t dbAt = read ? 32 : 36;  // the SDBBall: the handle, then the record position
    std::vector<tolapi::CTLItemHandle> handles;
    // The item handles follow the database handle and five position words, 24 bytes in all: 32 +
    // 24 = 56 for a read and 36 + 24 = 60 for a write.
    if (!tlHandlesOf(ball, read ? 56 : 60, handles)) return kMalformedBallCode;
    if (!read && !tlWriteValuesOf(ball, handles, held.itemValues)) return kMalformedBallCode;
    const size_t n = handles.size();
    // The answer must fit the ball before anything is asked of the engine.
    uint64_t answer = read ? 60 + 8ull * n : 64 + 4ull * n;
    for (const tolapi::CTLItemHandle& handle : handles) answer += read ? handle.DataSize : 0;
    if (!ball.fits(0, answer)) return kMalformedBallCode;
    held.position = {0, ball.u32(dbAt + 4), ball.u32(dbAt + 8), ball.u32(dbAt + 12),
                     ball.u32(dbAt + 16), ball.u32(dbAt + 20)};
    // These lists have one place per item in ball order, unknown items included, so an index means
    // the same in all of them.
    held.items.assign(n, TLItemOutcome{});
    held.itemSpecs.assign(n, {});
    held.itemSizes.assign(n, 0);
    std::vector<std::pair<platform::DWORD, size_t>> asked;
    {
        std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < n; ++i) {
            const std::optional<tolapi::CDevSpecification> spec =
                m_server.tlItems().find(handles[i]);
            if (!spec) {
                // An unknown item gets its own result and no ticket; the other items are still
                // asked for.
                held.items[i].result = kTLItemUnknown;
                continue;
            }
            const auto* bytes = reinterpret_cast<const uint8_t*>(&*spec);
            held.itemSpecs[i].assign(bytes, bytes + sizeof *spec);
            held.itemSizes[i] = handles[i].DataSize;
            // Item tickets come from the same counter as request tickets, which lets ReadResult()
            // and WriteResult() tell from the number alone whether an item or a whole request was
            // answered.
            const platform::DWORD ticket = m_nextTicket++;
            if (m_nextTicket == 0) m_nextTicket = 1;
            m_itemTickets[ticket] = {held.ticket, static_cast<uint32_t>(i)};
            asked.emplace_back(ticket, i);
        }
        // Set under the lock and before any item is started, so an early completion counts down
        // from the full number and cannot finish the request too soon.
        held.itemsLeft = asked.size();
        if (asked.empty()) {
            // No item names one the server knows: answered without the engine.
            auto it = m_pending.find(held.ticket);
            if (it != m_pending.end()) finishItemsLocked(it);
        }
    }
    if (asked.empty()) {
        // Without an engine request there is no completion to wake the serving thread, so the
        // message is posted here. Returning 0 still makes submit() report the request as held.
        platform::PostMessage(m_window, kCompletionsReady, 0, 0);
        return 0;
    }
    // The items' requests run in this order on the engine's worker; `held` stays alive until the
    // serving thread answers it, after the last completion.
    for (const auto& [ticket, i] : asked) {
        auto* completion = new dbengine::TolAPI_DBCtrlBlock(this, ticket);
        auto* spec = reinterpret_cast<tolapi::CDevSpecification*>(held.itemSpecs[i].data());
        if (read)
            access->ReadDeviceDB(&held.position, completion, spec);
        else
            access->WriteDeviceDB(&held.position, completion, spec, held.itemValues[i].data());
    }
    return 0;
}

// The caller must hold m_mutex, and `it` is invalid afterwards. The ball's code is 0 even when
// single items failed, as their results travel in the answer itself.
void EngineLink::finishItemsLocked(std::map<DWORD, std::unique_ptr<Pending>>::iterator it) {
    Pending& held = *it->second;
    BallView ball(held.request.ball.data(), static_cast<uint32_t>(held.request.ball.size()));
    const bool fits = held.kind == tolapi::BallReadTLItems ? putTLReadAnswer(ball, held.items)
                                                           : putTLWriteAnswer(ball, held.items);
    held.request.code = fits ? 0 : kMalformedBallCode;
    // Only ownership moves to m_done; the map entry left behind is empty and is erased next.
    m_done.push_back(std::move(it->second));
    m_pending.erase(it);
}

// Returns true when the ticket belonged to an item, even if its parent is already gone. False
// tells the caller to treat it as the ticket of a whole request.
bool EngineLink::itemDone(DWORD ticket, DWORD result, const void* data, DWORD size) {
    bool answered = false;
    {
        std::lock_guard lock(m_mutex);
        auto item = m_itemTickets.find(ticket);
        if (item == m_itemTickets.end()) return false;
        const auto [parent, index] = item->second;
        m_itemTickets.erase(item);
        auto it = m_pending.find(parent);
        if (it == m_pending.end()) return true;  // answered already (the server stopped)
        Pending& held = *it->second;
        TLItemOutcome& outcome = held.items[index];
        outcome.result = result;
        if (result == 0 && data != nullptr && held.kind == tolapi::BallReadTLItems) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            // Clipped to the size the client's handle declared, because startItems() measured the
            // answer's room with those sizes. If the engine delivers 8 bytes for an item declared
            // as 4, the first 4 are kept.
            outcome.data.assign(bytes, bytes + std::min<DWORD>(size, held.itemSizes[index]));
        }
        // With three items asked, the count goes 3, 2, 1, 0 and the third completion builds the
        // answer, in whatever order they come.
        if (--held.itemsLeft != 0) return true;
        finishItemsLocked(it);
        answered = true;
    }
    if (answered) platform::PostMessage(m_window, kCompletionsReady, 0, 0);
    return true;
}

// Common end of requests with a single completion: `fill` writes the results into the held ball,
// then the request moves to m_done. `fill` runs under m_mutex, so it must not take that lock, and
// it also runs for failed results, so it has to test `result` where that matters. A ticket no
// longer pending is ignored.
template <typename Fill>
void EngineLink::complete(DWORD ticket, DWORD result, Fill fill) {
    {
        std::lock_guard lock(m_mutex);
        auto it = m_pending.find(ticket);
        if (it == m_pending.end()) return;
        Pending& held = *it->second;
        BallView ball(held.request.ball.data(), static_cast<uint32_t>(held.request.ball.size()));
        fill(held, ball);
        held.request.code = result;
        m_done.push_back(std::move(it->second));
        m_pending.erase(it);
    }
    // The serving thread answers the ball (the completion came on the engine's worker).
    platform::PostMessage(m_window, kCompletionsReady, 0, 0);
}

void EngineLink::SurfaceResult(DWORD ticket, DWORD result) {
    complete(ticket, result, [](Pending&, BallView&) {});
}

void EngineLink::ControlResult(DWORD ticket, DWORD result, const dbengine::SDBInfo* info) {
    complete(ticket, result, [&](Pending& held, BallView& ball) {
        // The block is copied whenever the engine supplies one, whatever the result code.
        if (info != nullptr && held.kind == kControl && ball.fits(kStatusAt, sizeof *info))
            std::memcpy(ball.at(kStatusAt), info, sizeof *info);
    });
}

void EngineLink::CatalogResult(DWORD ticket, DWORD result, const platform::BYTE* bitmap,
                               DWORD size) {
    complete(ticket, result, [&](Pending&, BallView& ball) {
        const DWORD bits = ball.u32(52);
        const uint64_t room = (uint64_t{bits} + 7) / 8;
        // Limited to the room startHeld() checked for the client's bit count. For 10 bits that is
        // 2 bytes, even if the engine hands over 4.
        const uint64_t copy = result == 0 && bitmap != nullptr ? std::min<uint64_t>(size, room) : 0;
        if (copy != 0) std::memcpy(ball.at(56), bitmap, copy);
        // A bit count of 0 tells the client that no bitmap was copied; otherwise its own count
        // stays.
        ball.put32(52, copy != 0 ? bits : 0);
    });
}

void EngineLink::MaxFileNoResult(DWORD ticket, DWORD result, DWORD count) {
    complete(ticket, result, [&](Pending&, BallView& ball) { ball.put32(kQueryFile, count); });
}

void EngineLink::MaxIndexResult(DWORD ticket, DWORD result, DWORD count) {
    complete(ticket, result, [&](Pending&, BallView& ball) { ball.put32(kQueryIndex, count); });
}

void EngineLink::PositionResult(DWORD ticket, DWORD result, platform::LONG time, DWORD fileNumber,
                                DWORD index) {
    complete(ticket, result, [&](Pending& held, BallView& ball) {
        if (result != 0) return;
        // A search by time found the file and index, so they are returned. A search by position
        // got both from the client, and just the time is new.
        if (held.control == kPositionByTime) {
            ball.put32(kQueryFile, fileNumber);
            ball.put32(kQueryIndex, index);
        }
        ball.put32(kQueryTime, static_cast<DWORD>(time));
    });
}

// Item tickets are tried first; what itemDone() does not know is a plain device read.
void EngineLink::ReadResult(DWORD ticket, DWORD, DWORD result, const void* data, DWORD size) {
    if (itemDone(ticket, result, data, size)) return;
    complete(ticket, result, [&](Pending& held, BallView& ball) {
        // The entries' own results, written by the engine into its CDevSpecification copy.
        if (held.entries != 0 && held.spec.size() > 32)
            std::memcpy(ball.at(88), held.spec.data() + 32, held.spec.size() - 32);
        if (result != 0 || data == nullptr) return;
        const uint64_t room = ball.size() - held.dataAt;
        const uint64_t copy = std::min<uint64_t>(size, room);
        std::memcpy(ball.at(held.dataAt), data, copy);
        // The length at 24 counts from that offset to the end of the data: 92 - 24 = 68 fixed
        // bytes, 40 per entry, then the data. One entry and 8 data bytes give 116, and 24 + 116 =
        // 140 is where the data ends.
        ball.put32(24, static_cast<DWORD>(68 + 40 * held.entries + copy));
    });
}

void EngineLink::WriteResult(DWORD ticket, DWORD, DWORD result) {
    // A write brings no data back, so an item's outcome is its result code alone.
    if (itemDone(ticket, result, nullptr, 0)) return;
    complete(ticket, result, [](Pending&, BallView&) {});
}

}  // namespace outside::tollan
