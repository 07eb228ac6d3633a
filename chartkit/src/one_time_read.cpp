// The one-time read of a field table: preparing the groups, reading them one after the other,
// polling, storing the values and ending a work.
#include "chartkit/one_time_read.h"

#include "chartkit/common_helpers.h"
#include "chartkit/dlg_one_time_read.h"

#include "toleasy/toleasy.h"

#include "platform/window.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>

namespace chartkit {
namespace {

// Reads the device values of a table's item fields in groups, one group at a time.
// OneTimeReadFirstReady collects the fields into groups and lays out one shared buffer,
// OneTimeReadFirstGo starts the first group, and OneTimeReadFinishWait is called until the work
// has ended; each finished group starts the next. A read work stores values and error codes in the
// fields, whereas an extraction work leaves results in its records and buffer. Records point to
// fields of the table, so those fields have to outlive the work.
constexpr int32_t kWaitForEnd = 4;

// Values lie at arbitrary byte positions in the buffer; copying avoids a misaligned access.
template <class T>
T load(const BYTE* data) {
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

// Every record of the group, and of a read work its field, gets `code`.
void SetGroupError(SOneTimeWork& work, SOneTimeReadGroup& group, DWORD code) {
    group.status = code;
    for (CFieldReadInfo& record : group.records) {
        record.status = code;
        if (work.kind == kWorkOneTimeRead) record.field->SetErrorCode(code);
    }
}

void EndOneTimeWork(SOneTimeWork& work, DWORD code) {
    work.endCode = code;
    work.end = true;
    // The current group and those after it get the code, earlier ones keep their results: with
    // four groups and current 2, groups 2 and 3 are set. Before the first start all are set, and
    // after the last group none.
    const size_t from = work.current == kNoGroup ? 0 : work.current;
    for (size_t i = from; i < work.groups.size(); ++i) SetGroupError(work, *work.groups[i], code);
}

void StoreValue(const SOneTimeWork& work, const SOneTimeReadGroup& group,
                const CFieldReadInfo& record) {
    CGDBField* field = record.field;
    const WORD type = field->GetPropertyDeviceDataType();
    const BYTE* data = work.recordData(group, record);
    switch (type) {
        case 12:
            field->SetPropertyValueString(reinterpret_cast<const char*>(data),
                                          field->GetDeviceCount());
            return;
        case 1: {
            // For bit data the offset counts bits: offset 13 is bit 5 of byte 1, and recordData
            // has already gone to that byte.
            const DWORD bit = record.offset % 8;
            field->SetPropertyValue(((*data >> bit) & 1) != 0 ? 1.0 : 0.0);
            return;
        }
        case 2:
            field->SetPropertyValue(load<int16_t>(data));
            return;
        case 3:
        case 4:
        case 5:
            field->SetPropertyValue(load<uint16_t>(data));
            return;
        case 6:
            field->SetPropertyValue(load<int32_t>(data));
            return;
        case 7:
        case 8:
        case 9:
            field->SetPropertyValue(load<uint32_t>(data));
            return;
        case 10:
            field->SetPropertyValue(load<float>(data));
            return;
        case 11:
            field->SetPropertyValue(load<double>(data));
            return;
        default:
            // Any other type leaves the field's value as it was.
            return;
    }
}

// Returns as soon as one group is under way or the work has ended. A group whose read cannot be
// started is marked and skipped, but an error while describing a group to the server ends the
// whole work.
void ReadNextGroup(SOneTimeWork& work) {
    while (!work.end) {
        work.current = work.current == kNoGroup ? 0 : work.current + 1;
        if (work.current >= work.groups.size()) {
            EndOneTimeWork(work, 0);
            return;
        }
        SOneTimeReadGroup& group = *work.groups[work.current];
        if (work.dialog != nullptr) {
            work.dialog->SetPos(work.current);
            // A group is created together with its first record, so front() is valid.
            const CGDBField* first = group.records.front().field;
            work.dialog->ShowDevice(first->GetPropertyNodeName(), first->GetPropertyDeviceName());
        }
        const uint32_t key = ServerKey(work.server);
        int32_t status = EasyCreateCompoundDeviceM(key, &group.spec,
                                                   static_cast<uint32_t>(group.records.size()));
        for (uint32_t i = 0; status == 0 && i < group.records.size(); ++i)
            status = EasySetCompoundDeviceM(key, i, &group.records[i].spec, group.records[i].offset);
        if (status != 0) {
            EndOneTimeWork(work, static_cast<DWORD>(status));
            return;
        }
        // The data go straight into the shared buffer, which therefore has to stay in place until
        // the group has finished.
        status = EasyReadCompoundDeviceM(key, work.buffer + group.offset,
                                         work.synchronous ? kWaitForEnd : 0);
        if (status == 0) return;
        // This group failed; the next one is started at once.
        SetGroupError(work, group, static_cast<DWORD>(status));
    }
}

void AddReadInfo(SOneTimeWork& work, CFieldReadInfo& record) {
    // The newest group is tried first. If the record links to none, it opens a group of its own at
    // offset 0.
    for (size_t i = work.groups.size(); i-- > 0;) {
        SOneTimeReadGroup& group = *work.groups[i];
        uint32_t offset = 0;
        if (EasyCanLink(&group.spec, &record.spec, &offset) != 0) {
            record.offset = offset;
            group.records.push_back(record);
            return;
        }
    }
    auto group = std::make_unique<SOneTimeReadGroup>();
    group->spec = record.spec;
    record.offset = 0;
    group->records.push_back(record);
    work.groups.push_back(std::move(group));
}

// Places the groups' data one after the other; false when the buffer cannot be had.
bool LayoutReadGroups(SOneTimeWork& work) {
    DWORD total = 0;
    for (auto& group : work.groups) {
        group->offset = total;
        total += EasyGetDataSize(&group->spec);
    }
    if (total <= work.bufferSize && work.buffer != nullptr) return true;
    // At least one byte is requested, so null can only mean failure. The old buffer is freed only
    // once the new one exists.
    auto* buffer = static_cast<BYTE*>(std::calloc(total != 0 ? total : 1, 1));
    if (buffer == nullptr) return false;
    std::free(work.buffer);
    work.buffer = buffer;
    work.bufferSize = total;
    return true;
}

}  // namespace

SOneTimeWork::SOneTimeWork() = default;

SOneTimeWork::~SOneTimeWork() {
    delete dialog;
    std::free(buffer);
}

const BYTE* SOneTimeWork::recordData(const SOneTimeReadGroup& group,
                                     const CFieldReadInfo& record) const {
    const bool bits = record.field->GetPropertyDeviceDataType() == 1;
    return buffer + group.offset + (bits ? record.offset / 8 : record.offset);
}

// Fills info with the next readable item field up to position last, inclusive, and returns 1, or 0
// when there is none. A field whose device name cannot be converted gets the error code and is
// passed over, so it does not hold up the others.
int CGDBTable::FindFieldInfo(CFieldReadInfo* info, CAutoIndex& cursor, DWORD last) {
    while (CGDBField* field = FindField(kFieldTypeItem, cursor)) {
        if (cursor.m_index > last) return 0;
        tolapi::CDevSpecification spec{};
        int32_t status = EasyStrToDevSpec(field->GetPropertyNodeName().c_str(),
                                          field->GetPropertyDeviceName().c_str(),
                                          field->GetPropertyDeviceDataType(), 0,
                                          field->GetDeviceCount(), &spec, 0);
        if (status == 0) status = EasyChangeDevSpecDirect(&spec);
        if (status == 0) {
            info->field = field;
            info->status = 0;
            info->spec = spec;
            info->offset = 0;
            return 1;
        }
        field->SetErrorCode(static_cast<DWORD>(status));
    }
    return 0;
}

DWORD CGDBTable::OneTimeReadFirstReady(SOneTimeWork& work, void* server, bool synchronous,
                                       bool progress, DWORD first, DWORD last) {
    work.server = server;
    work.synchronous = synchronous;
    work.first = first;
    work.last = last;
    CAutoIndex cursor;
    // For first 5 the cursor is 4, and the search begins at position 5.
    cursor.m_index = first - 1;  // first 0 gives the start position
    CFieldReadInfo info;
    while (FindFieldInfo(&info, cursor, last) != 0) AddReadInfo(work, info);
    if (!LayoutReadGroups(work)) return 9579;
    if (progress) {
        delete work.dialog;
        // The dialog keeps the address of the cancel flag, so the work must not move while the
        // dialog exists.
        work.dialog = new CDlgOneTimeRead(static_cast<WORD>(work.groups.size()), &work.cancel);
    }
    return 0;
}

void CGDBTable::OneTimeReadFirstGo(SOneTimeWork& work) {
    // A work whose buffer went to an overwrite gets one of its own again.
    if (!LayoutReadGroups(work)) {
        // Without a current group, EndOneTimeWork marks all groups with the error.
        work.current = kNoGroup;
        EndOneTimeWork(work, 9579);
        return;
    }
    // Resetting the run state lets a prepared work be run again with the same groups.
    work.current = kNoGroup;
    work.end = false;
    work.cancel = 0;
    work.endCode = 0;
    for (auto& group : work.groups) {
        group->status = 0;
        for (CFieldReadInfo& record : group->records) record.status = 0;
    }
    ReadNextGroup(work);
}

void CGDBTable::OneTimeReadFinishWait(SOneTimeWork& work) {
    if (work.end) return;
    if (!work.synchronous) PumpWaitingMessages();
    // Handling messages can run other code, so the end is tested a second time.
    if (work.end) return;
    const uint32_t key = ServerKey(work.server);
    uint32_t status = 0;
    // Not finished yet: nothing has changed, and the caller polls again.
    if (EasyIsFinishM(key, &status) == 0) return;
    SOneTimeReadGroup& group = *work.groups[work.current];
    if (work.dialog != nullptr && status != 0) {
        const CGDBField* first = group.records.front().field;
        work.dialog->ShowError(first->GetPropertyNodeName(), first->GetPropertyDeviceName(),
                               status);
    }
    group.status = status;
    for (uint32_t i = 0; i < group.records.size(); ++i) {
        CFieldReadInfo& record = group.records[i];
        // A group error applies to all its records; otherwise each record has a result of its own.
        record.status = status != 0 ? status : EasyGetReadCompoundDeviceResultM(key, i);
        if (work.kind != kWorkOneTimeRead) continue;
        record.field->SetErrorCode(record.status);
        // After an error the field keeps its former value and shows only the code.
        if (record.status == 0) StoreValue(work, group, record);
    }
    // Cancelling takes effect between groups: the running one is finished first, and no other is
    // started.
    if (work.cancel != 0) {
        EndOneTimeWork(work, kWorkEndCancelled);
        return;
    }
    ReadNextGroup(work);
}

bool CGDBTable::IsOneTimeReadEnd(const SOneTimeWork& work) {
    return work.end;
}

// The code 0 says that the work went through all groups; a single group or record may still have
// failed, as its own status tells.
DWORD CGDBTable::GetOneTimeWorkEndCode(const SOneTimeWork& work) {
    return work.endCode;
}

// With progress the read runs asynchronously, so messages are handled and the dialog can react.
DWORD CGDBTable::OneTimeRead(void* server, bool progress) {
    SOneTimeWork work;
    work.kind = kWorkOneTimeRead;
    if (DWORD r = OneTimeReadFirstReady(work, server, !progress, progress, 0, kAllPositions))
        return r;
    return OneTimeReadForExtranction2(work);
}

// Prepares a synchronous work without a dialog for positions first to last. The caller owns it and
// gives it back through DeleteOneTimeWork; null means that preparing failed.
SOneTimeWork* CGDBTable::CreateOneTimeWorkForExtranction2(void* server, DWORD first, DWORD last) {
    auto* work = new (std::nothrow) SOneTimeWork;
    if (work == nullptr) return nullptr;
    work->kind = kWorkExtraction;
    if (OneTimeReadFirstReady(*work, server, true, false, first, last) != 0) {
        delete work;
        return nullptr;
    }
    return work;
}

void CGDBTable::DeleteOneTimeWork(SOneTimeWork* work) {
    delete work;
}

DWORD CGDBTable::OneTimeReadForExtranction2(SOneTimeWork& work) {
    // A work without groups has already ended after this call, and the loop is not entered.
    OneTimeReadFirstGo(work);
    while (!IsOneTimeReadEnd(work)) {
        OneTimeReadFinishWait(work);
        // Between polls the thread sleeps until a message comes, at most a millisecond.
        if (!work.synchronous && !work.end) {
            pollfd fd{platform::messageQueueFd(), POLLIN, 0};
            if (fd.fd >= 0) ::poll(&fd, 1, 1);
        }
    }
    return GetOneTimeWorkEndCode(work);
}

DWORD CGDBTable::ASyncOverwrite(SOneTimeWork& work, CGDBField* field, void* server,
                                const char* text) {
    // The field works with a local pointer, and the work takes it over only on success.
    const char* slot = reinterpret_cast<const char*>(work.buffer);
    const DWORD r = field->ASyncOverwrite(server, text, slot);
    if (r == 0) {
        // The converted data now stand in the buffer's place; a later layout must not take it
        // for a buffer of the old size.
        work.buffer = reinterpret_cast<BYTE*>(const_cast<char*>(slot));
        work.bufferSize = 0;
    }
    return r;
}

}  // namespace chartkit
