// RunMsgMission's handlers: one request against its database, answered once through its
// completion on the worker.
#include "dbengine/data_base_engine.h"
#include "dbengine/db_manager.h"
#include "dbengine/engine_status_file.h"
#include "dbengine/system_error_codes.h"

#include "tolapi/device_access_record.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace dbengine {
namespace {

// Carries out one request against the database behind its handle. runRequest takes the engine
// lock, confirms the handle, then branches on the request kind; each branch works out a result
// code and reports it through the completion, if there is one. AnswerRequest sends the answers
// that carry no data, such as those for a missing handle or a stopping engine. Time and index
// lookups go through the database's file set, and the value calls that follow take no position of
// their own, so the lookup has to come directly before them.
constexpr LONG kNoTime = -1;

// Slot i of a catalogue: start + the integer part of (i * step + 0.5).
LONG slotTime(LONG start, double step, DWORD i) {
    // The sum is formed in 64 bits and narrowed only at the end. With start 1000 and step 0.4,
    // slots 0 to 3 give 1000, 1000, 1001 and 1001, so neighbouring slots can share a time when the
    // step is below 1.
    return static_cast<LONG>(static_cast<int64_t>(start) +
                             static_cast<int64_t>(std::floor(i * step + 0.5)));
}

// Accepts a record at or before the asked time and less than the tolerance older. Asked 100 with
// tolerance 5 accepts 96 to 100 but not 95 or 101, and tolerance 0 accepts nothing, not even an
// exact hit. The 64-bit difference cannot overflow for times far apart.
bool withinTolerance(LONG asked, DWORD found, DWORD tolerance) {
    if (found == kNoRecord) return false;
    const int64_t difference = int64_t{asked} - int64_t{static_cast<LONG>(found)};
    return difference >= 0 && difference < int64_t{tolerance};
}

}  // namespace

// Chooses the finish call by kind, because the completions differ in their arguments, and fills
// the rest with null, zero or no-record values. A kind added to runRequest needs its case here
// too, or its early failures end in the default branch and the caller hears nothing.
void CDataBaseEngine::AnswerRequest(SDBMSG_DATA* request, DWORD result) {
    IDBCtrlBlock* c = request->completion;
    if (c == nullptr) return;
    switch (request->kind) {
        case kReqLockSurface:
            c->LockSurfaceFinish(result, nullptr);
            break;
        case kReqUpdateSurface:
            c->UpdateSurfaceFinish(result);
            break;
        case kReqFindRecord:
            c->FindRecordFinish(result, kNoTime, kNoRecord, kNoRecord);
            break;
        case kReqReadByTime:
        case kReqReadByIndex:
        case kReqReadTestSample:
            c->ReadDeviceDBFinish(result, kNoTime, kNoRecord, kNoRecord, nullptr, 0);
            break;
        case kReqWriteByTime:
        case kReqWriteByIndex:
        case kReqWriteTestSample:
            c->WriteDeviceDBFinish(result, kNoTime, kNoRecord, kNoRecord);
            break;
        case kReqCatalog:
            c->GetCatalogFinish(result, nullptr, 0);
            break;
        case kReqPositionByTime:
        case kReqPositionByIndex:
            c->GetPositionFinish(result, kNoTime, kNoRecord, kNoRecord);
            break;
        case kReqMaxFileNo:
            c->GetMaxFileNoFinish(result, kNoRecord);
            break;
        case kReqMaxIndex:
            c->GetMaxIndexFinish(result, kNoRecord);
            break;
        // An absent or unknown handle is never handed on: the completion could look into it.
        case kReqStartPolling:
            c->StartPollingFinish(result, nullptr);
            break;
        case kReqStopPolling:
            c->StopPollingFinish(result, nullptr);
            break;
        default:
            break;
    }
}

void CDataBaseEngine::runRequest(SDBMSG_DATA* request) {
    const DWORD kind = request->kind;
    const bool polling = kind == kReqStartPolling || kind == kReqStopPolling;
    if (!polling && (kind < kReqLockSurface || kind > kReqMaxIndex)) return;  // unknown: dropped
    // Held until the function returns, so the handle check, the database work and the completion
    // call all run under it. The mutex is recursive, so code called from here may take it again on
    // the same thread.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Polling requests carry their handle in parameter 3, the other kinds in the access field.
    CDBAccess* access = polling ? request->pointer<CDBAccess>(3) : request->access;
    // The handle is confirmed before GetKey or GetDatabase is called on it, since the object may
    // be gone by the time the request runs.
    bool present = access != nullptr && CheckDBAccessExistency(access) != 0;
    // The key tells apart two accesses that have had the same address one after the other, so a
    // request does not reach a later one by accident.
    if (present && !polling) present = access->GetKey() == request->accessKey;
    if (!present) {
        AnswerRequest(request, kErrorNotOpened);
        return;
    }
    CDBManager* db = access->GetDatabase();
    IDBCtrlBlock* c = request->completion;
    // Read once, so that the work done and the result reported within one request rest on the same
    // answer.
    const bool stopping = IsStopping();
    CDeviceDataFileSet& files = db->Files();

    switch (kind) {
        case kReqLockSurface: {
            const DWORD r = stopping ? kErrorTerminated : db->Optimaize().Lock(request->dword(3));
            if (c != nullptr) c->LockSurfaceFinish(r, access);
            break;
        }
        case kReqUpdateSurface: {
            // Noted before the read is cancelled, because the restart at the end of this branch
            // depends on what was running at the start.
            const bool wasSampling = db->GetPollingState() == kStateSampling;
            db->CancelRead();
            db->WaitCancelled();
            DWORD r = kErrorTerminated;
            if (!stopping) {
                const auto* block = request->pointer<SDBSurfaceBlock>(3);
                if (block != nullptr && block->operation == kSurfaceApplyDeletions) {
                    // The data is taken as text up to the first zero byte or the block's length,
                    // whichever comes first, so it needs no terminator of its own. The std::string
                    // supplies one for ApplyDeletions.
                    const size_t n = strnlen(reinterpret_cast<const char*>(block->data),
                                             block->length);
                    r = db->ApplyDeletions(
                        std::string(reinterpret_cast<const char*>(block->data), n).c_str());
                } else {
                    r = db->Optimaize().UpdateSurface(block);
                }
            }
            if (c != nullptr) c->UpdateSurfaceFinish(r);
            // The read is restarted after the answer, and only if one was running before and the
            // database is still in the polling state. A database that has left polling in the
            // meantime is left alone.
            if (!stopping && wasSampling && db->GetPollingState() == kStatePolling)
                db->RestartRead();
            break;
        }
        case kReqFindRecord: {
            if (stopping) {
                AnswerRequest(request, kErrorTerminated);
                break;
            }
            const LONG time = request->slong(3);
            const LONG direction = request->slong(4);
            DWORD file = kNoRecord;
            DWORD index = kNoRecord;
            const DWORD found =
                files.FindByTime(static_cast<DWORD>(time), direction, &file, &index);
            // Direction 0 asks for a record at exactly this time; with another direction any
            // record found will do. On a miss the time and position from the lookup are still
            // passed along beside the error.
            const bool ok = index != kNoRecord && (direction != 0 || found == static_cast<DWORD>(time));
            if (c != nullptr)
                c->FindRecordFinish(ok ? 0 : kErrorNoDataAtTime, static_cast<LONG>(found), file,
                                    index);
            break;
        }
        case kReqReadByTime:
        case kReqReadByIndex:
        case kReqReadTestSample: {
            if (stopping) {
                AnswerRequest(request, kErrorTerminated);
                break;
            }
            const auto* spec = request->pointer<tolapi::CDevSpecification>(9);
            if (spec == nullptr) {
                AnswerRequest(request, kErrorIllegalParameter);
                break;
            }
            std::vector<BYTE> block;
            try {
                // The block gets the size the specification asks for, and resize fills it with
                // zeros. Running out of memory becomes an answer instead of an exception that
                // leaves the handler.
                block.resize(tolapi::wd_GetDataPackSize(spec->packUnit, spec->count));
            } catch (const std::bad_alloc&) {
                AnswerRequest(request, kErrorNoMemory);
                break;
            }
            const DWORD size = static_cast<DWORD>(block.size());
            DWORD r = 0;
            DWORD file = kNoRecord;
            DWORD index = kNoRecord;
            DWORD time = kNoRecord;
            CDBRecordCache* cache = access->GetCache();
            if (kind == kReqReadTestSample) {
                CDBRecordCache& test = db->TestSample();
                uint8_t* body = nullptr;
                DWORD length = 0;
                test.Get(&body, &length, &file, &index, &time);
                // A length of 0 means that no test sample is held. Otherwise the values come from
                // its body in memory, and the reported time and position are those stored with it.
                r = length == 0 ? kErrorNotCollected
                                : db->Optimaize().ExtractValues(body, length, spec, block.data(),
                                                                size);
            } else {
                // A cached record must have exactly the asked time; the tolerance plays no part
                // here. If the cache holds time 100 and the request asks for 102 with tolerance 5,
                // the lookup in the files runs and may arrive at the same record. The strict match
                // also demands a known file number and time, since both are reported in the
                // answer.
                const bool cached =
                    kind == kReqReadByTime
                        ? cache->MatchesTime(request->dword(3), true)
                        : cache->MatchesPosition(request->dword(5), request->dword(6), true);
                if (cached) {
                    uint8_t* body = nullptr;
                    DWORD length = 0;
                    cache->Get(&body, &length, &file, &index, &time);
                    r = db->Optimaize().ExtractValues(body, length, spec, block.data(), size);
                } else if (kind == kReqReadByTime) {
                    time = files.FindByTime(request->dword(3), -1, &file, &index);
                    r = withinTolerance(request->slong(3), time, request->dword(4))
                            ? db->ReadCurrentValues(spec, block.data(), size, cache)
                            : kErrorNoDataAtTime;
                } else {
                    file = request->dword(5);
                    // The asked index is replaced by the result of the lookup, so a miss reports
                    // kNoRecord as the index together with the error.
                    index = files.FindByIndex(file, request->dword(6), &time);
                    r = index != kNoRecord
                            ? db->ReadCurrentValues(spec, block.data(), size, cache)
                            : kErrorNoDataAtTime;
                }
            }
            // The block is handed over whatever the result is; after a failed lookup it holds only
            // zeros. It is released when this branch ends, so a completion has to copy what it
            // wants to keep.
            if (c != nullptr)
                c->ReadDeviceDBFinish(r, static_cast<LONG>(time), file, index, block.data(), size);
            break;
        }
        case kReqWriteByTime:
        case kReqWriteByIndex:
        case kReqWriteTestSample: {
            if (stopping) {
                AnswerRequest(request, kErrorTerminated);
                break;
            }
            const auto* spec = request->pointer<tolapi::CDevSpecification>(8);
            const void* data = request->pointer<void>(7);
            if (spec == nullptr || data == nullptr) {
                AnswerRequest(request, kErrorIllegalParameter);
                break;
            }
            DWORD r = 0;
            DWORD file = kNoRecord;
            DWORD index = kNoRecord;
            DWORD time = kNoRecord;
            if (kind == kReqWriteTestSample) {
                CDBRecordCache& test = db->TestSample();
                uint8_t* body = nullptr;
                DWORD length = 0;
                // Get returns a pointer into the test sample's own buffer, so ReplaceValues
                // changes the held sample in place and no Store has to follow.
                test.Get(&body, &length, &file, &index, &time);
                r = length == 0 ? kErrorNotCollected
                                : db->Optimaize().ReplaceValues(body, length, spec, data);
            } else if (kind == kReqWriteByTime) {
                time = files.FindByTime(request->dword(3), -1, &file, &index);
                r = withinTolerance(request->slong(3), time, request->dword(4))
                        ? db->WriteCurrentValues(spec, data)
                        : kErrorNoDataAtTime;
            } else {
                file = request->dword(5);
                index = files.FindByIndex(file, request->dword(6), &time);
                r = index != kNoRecord ? db->WriteCurrentValues(spec, data) : kErrorNoDataAtTime;
            }
            if (c != nullptr) c->WriteDeviceDBFinish(r, static_cast<LONG>(time), file, index);
            break;
        }
        case kReqCatalog: {
            if (stopping) {
                if (c != nullptr) c->GetCatalogFinish(kErrorTerminated, nullptr, 0);
                break;
            }
            const LONG start = request->slong(3);
            // Raised to at least 1, because withinTolerance accepts nothing at 0 and even a record
            // at exactly the slot's time would be missed.
            const DWORD tolerance = std::max<DWORD>(1, request->dword(4));
            const double step = request->step();
            const DWORD count = request->dword(7);
            std::vector<BYTE> bitmap;
            try {
                // One bit per slot, rounded up to whole bytes: 10 slots take 2 bytes. The sum is
                // made in 64 bits so that a very large count does not wrap to a tiny bitmap. Bits
                // left at zero mean that the slot has no record.
                bitmap.assign((uint64_t{count} + 7) / 8, 0);
            } catch (const std::bad_alloc&) {
                if (c != nullptr) c->GetCatalogFinish(kErrorNoMemory, nullptr, 0);
                break;
            }
            DWORD i = 0;
            // Moves from record to record instead of looking up each slot. With start 100, step
            // 10, tolerance 5, five slots and records at 98 and 138, slot 0 is marked by 98. Slot
            // 1 (110) is too far from it, the next record is 138, so slots 2 and 3 are skipped,
            // and slot 4 (140) is marked by 138. The bitmap byte is 0x11.
            while (i < count) {
                DWORD file = 0;
                DWORD index = 0;
                const DWORD found =
                    files.FindByTime(static_cast<DWORD>(slotTime(start, step, i)), -1, &file, &index);
                if (withinTolerance(slotTime(start, step, i), found, tolerance)) {
                    // The same record covers the following slots as long as it is near enough.
                    while (i < count && withinTolerance(slotTime(start, step, i), found, tolerance)) {
                        bitmap[i / 8] = static_cast<BYTE>(bitmap[i / 8] | (1u << (i % 8)));
                        ++i;
                    }
                    continue;
                }
                const DWORD later = files.FindByTime(static_cast<DWORD>(slotTime(start, step, i)),
                                                     1, &file, &index);
                // With no later record the remaining slots cannot be covered, and their bits stay
                // zero.
                if (later == kNoRecord) break;
                // This step comes before the skipping loop so that the outer loop advances even
                // when that loop skips nothing.
                ++i;
                while (i < count && slotTime(start, step, i) < static_cast<LONG>(later)) ++i;
            }
            if (c != nullptr)
                c->GetCatalogFinish(0, bitmap.empty() ? nullptr : bitmap.data(),
                                    static_cast<DWORD>(bitmap.size()));
            break;
        }
        case kReqPositionByTime:
        case kReqPositionByIndex: {
            if (stopping) {
                AnswerRequest(request, kErrorTerminated);
                break;
            }
            DWORD file = kNoRecord;
            DWORD index = kNoRecord;
            DWORD time = kNoRecord;
            DWORD r = 0;
            if (kind == kReqPositionByTime) {
                time = files.FindByTime(request->dword(3), -1, &file, &index);
                // A record outside the tolerance sets the error, but its time and position still
                // go into the answer.
                if (!withinTolerance(request->slong(3), time, request->dword(4)))
                    r = kErrorNoDataAtTime;
            } else {
                file = request->dword(3);
                index = files.FindByIndex(file, request->dword(4), &time);
                if (index == kNoRecord) {
                    r = kErrorNoDataAtTime;
                    // The lookup has overwritten the index, so the asked one is put back. A miss
                    // on file 2, index 7 is answered with 2 and 7 here, while the read and write
                    // branches report kNoRecord.
                    index = request->dword(4);
                }
            }
            if (c != nullptr) c->GetPositionFinish(r, static_cast<LONG>(time), file, index);
            break;
        }
        case kReqMaxFileNo: {
            if (stopping) {
                if (c != nullptr) c->GetMaxFileNoFinish(kErrorTerminated, 0);
                break;
            }
            DWORD count = files.GetFileCount();
            // A file count that cannot be had is answered as 0 files with result 0, whereas the
            // kReqMaxIndex branch reports kErrorCorrupted for the same condition.
            if (count == kNoRecord) count = 0;
            if (c != nullptr) c->GetMaxFileNoFinish(0, count);
            break;
        }
        case kReqMaxIndex: {
            if (stopping) {
                if (c != nullptr) c->GetMaxIndexFinish(kErrorTerminated, 0);
                break;
            }
            const DWORD count = files.GetFileCount();
            const DWORD file = request->dword(3);
            DWORD r = 0;
            DWORD records = 0;
            // Tested before the range check, because kNoRecord would otherwise be compared as if
            // it were a real number of files. File numbers start at 0, so with 3 files the valid
            // ones are 0 to 2. The answer is the file's record count.
            if (count == kNoRecord) {
                r = kErrorCorrupted;
            } else if (file >= count) {
                r = kErrorNoSuchFile;
            } else {
                records = files.GetRecordCount(file);
            }
            if (c != nullptr) c->GetMaxIndexFinish(r, records);
            break;
        }
        case kReqStartPolling: {
            DWORD r = kErrorTerminated;
            if (!stopping) {
                static constexpr DWORD kMap[] = {kDbPollingTest, kDbPollingOneTime,
                                                 kDbPollingContinuous};
                const DWORD asked = request->dword(4);
                // The asked values 0, 1 and 2 pick the test, one-time and continuous modes by
                // their place in kMap; a larger value becomes kDbPollingNone. The status is noted
                // whether or not the start succeeds.
                r = db->StartPolling(asked < 3 ? kMap[asked] : kDbPollingNone);
                noteStatusChanged();
            }
            if (c != nullptr) c->StartPollingFinish(r, access);
            break;
        }
        case kReqStopPolling: {
            // Stops also while the engine stops, so the settings file loses its lock mark.
            db->StopPolling();
            if (!stopping) noteStatusChanged();
            // During a stop of the engine the caller gets kErrorTerminated although polling has
            // been ended just above.
            if (c != nullptr) c->StopPollingFinish(stopping ? kErrorTerminated : 0, access);
            break;
        }
        default:
            break;
    }
}

void CDataBaseEngine::noteStatusChanged() {
    // The cast yields null when there is no status window or when it does not keep a status, and
    // then nothing is saved.
    if (auto* keeper = dynamic_cast<CEngineStatusKeeper*>(m_statusWindow))
        keeper->SaveStatus(m_statusPath.c_str(), false);
}

}  // namespace dbengine
