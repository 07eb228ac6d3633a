// An in-memory database behind the Data Edit dialog's calls: data files of records (a time and
// the values of item fields by item name), a time-bar position, the surface lock and polling
// answers, and logs of what the dialog wrote and handed over.
#pragma once

#include "chartkit/data_edit.h"

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace chartkit_test {

using chartkit::BYTE;
using chartkit::CGDBField;
using chartkit::CGDBTable;
using chartkit::DWORD;

struct EditRecord {
    int32_t time = 0;
    // Item name -> value text; a missing name reads as 9506.
    std::map<std::string, std::string> values;
};

struct Overwritten {
    uint32_t file, index;
    std::string item, text;
};

// The time-bar position, m_file and m_index, ties the calls together: the SetPosition calls move
// it, and field reads and Overwrite act on the record it points at. Handles passed in are ignored,
// so one server and one bar are assumed.
class FakeDataEditDatabase : public chartkit::IDataEditCalls {
public:
    static constexpr uint32_t kServer = 0x51;
    static constexpr uint32_t kBar = 0x71;

    // The outer index is the file number and the inner one the record index, both from 0.
    std::vector<std::vector<EditRecord>> files;
    std::vector<uint32_t> unreadableFiles;  // their record counts cannot be read
    int32_t lockResult = 0;
    DWORD loadResult = 0;
    uint32_t polling = 0;
    DWORD updateResult = 0;
    // Makes the file count itself fail, whereas unreadableFiles fails the record count of single
    // files.
    bool filesUnreadable = false;
    std::vector<std::string> sampled{"D0", "D1", "D2"};

    int serversMade = 0, serversDeleted = 0, barsMade = 0, barsDestroyed = 0, unlinks = 0;
    int pollingStops = 0, surfaceUpdates = 0, surfaceCancels = 0, recalculations = 0;
    int modifiedMarks = 0;
    int reads = 0;
    std::vector<Overwritten> overwritten;
    std::vector<std::string> handedOver;      // names given to UpdateDataRecord
    std::vector<std::string> handedOverData;  // the history file's bytes at that moment

    uint32_t CreateServer() override { return ++serversMade, kServer; }
    void DeleteServer(uint32_t) override { ++serversDeleted; }
    void SetWaitType(uint32_t) override {}
    int32_t CreateTimeBar(uint32_t* bar, const char*, platform::HWND) override {
        ++barsMade;
        *bar = kBar;
        return 0;
    }
    void DestroyTimeBar(uint32_t) override { ++barsDestroyed; }
    void Link(uint32_t, uint32_t) override {}
    void Unlink(uint32_t, uint32_t) override { ++unlinks; }
    void SetWriteMode(uint32_t) override {}
    int32_t LockSurface(uint32_t, platform::HWND) override { return lockResult; }
    // Marks the fields the database samples (flag 1), as the surface's merge does.
    DWORD LoadSurface(CGDBTable& table, const char*, chartkit::CDataSource*) override {
        for (DWORD i = 0; i < table.GetFieldCount(); ++i) {
            CGDBField* field = table.GetField(i);
            // The flag is added with OR, so a field keeps its other flags. Fields not named in
            // sampled are left as they are.
            for (const std::string& name : sampled)
                if (field->GetPropertyItemName() == name) field->SetFlags(field->GetFlags() | 1);
        }
        return loadResult;
    }
    int32_t GetPollingStatus(uint32_t, uint32_t* status) override {
        *status = polling;
        return 0;
    }
    int32_t PollingStop(uint32_t) override {
        ++pollingStops;
        polling = 0;
        return 0;
    }
    int32_t GetMaxFileNo(uint32_t, uint32_t* count) override {
        if (filesUnreadable) return 9416;
        *count = static_cast<uint32_t>(files.size());
        return 0;
    }
    int32_t GetMaxIndex(uint32_t, uint32_t file, uint32_t* count) override {
        // On failure the count is not written, so the caller has to look at the result first.
        for (uint32_t f : unreadableFiles)
            if (f == file) return 9416;
        if (file >= files.size()) return 9416;
        *count = static_cast<uint32_t>(files[file].size());
        return 0;
    }
    int32_t SetPositionIndex(uint32_t, uint32_t file, uint32_t index) override {
        // A refused move leaves the position where it was. A caller that ignores the 9416 would go
        // on to read or overwrite the previous record.
        if (file >= files.size() || index >= files[file].size()) return 9416;
        m_file = file, m_index = index;
        return 0;
    }
    int32_t GetPositionIndex(uint32_t, uint32_t* file, uint32_t* index) override {
        *file = m_file, *index = m_index;
        return 0;
    }
    int32_t SetPositionTime(uint32_t, int32_t time) override {
        bool found = false;
        // The scan doesn't stop at the first match, so the last record in file order that is not
        // later than the time wins. With records at 0, 60 and 120 in file 0 and at 3600 and 3660
        // in file 1, time 3630 gives file 1, index 0. A time before all records returns 9416 and
        // moves nothing.
        for (uint32_t f = 0; f < files.size(); ++f)
            for (uint32_t i = 0; i < files[f].size(); ++i)
                if (files[f][i].time <= time) m_file = f, m_index = i, found = true;
        return found ? 0 : 9416;
    }
    int32_t GetPositionTime(uint32_t, int32_t* time) override {
        *time = current() != nullptr ? current()->time : 0;
        return 0;
    }
    void BackwardConfirmation(uint32_t) override {}
    bool PrepareRead(CGDBTable&, uint32_t, DWORD, DWORD) override { return true; }
    // Counts the read but does not advance the position; the caller must move it between records.
    DWORD ReadRecord() override { return ++reads, 0; }
    DWORD FieldText(const CGDBField& field, std::string& text) override {
        return value(field, text);
    }
    void EndRead() override {}
    DWORD ReadField(const CGDBField& field, uint32_t, std::string& text) override {
        return value(field, text);
    }
    DWORD Overwrite(CGDBField& field, uint32_t, const char* text) override {
        // The log entry is made before the record is looked up, so a write at a position without a
        // record is still logged. Where there is a record, its value changes too and later reads
        // return the new text.
        overwritten.push_back({m_file, m_index, field.GetPropertyItemName(), text});
        if (EditRecord* r = current()) r->values[field.GetPropertyItemName()] = text;
        return 0;
    }
    DWORD UpdateAndUnlockSurface(platform::HWND) override { return ++surfaceUpdates, 0; }
    DWORD UnlockCancelSurface(platform::HWND) override { return ++surfaceCancels, 0; }
    DWORD UpdateDataRecord(const BYTE* name, DWORD length) override {
        // The length includes the closing zero, which is dropped here. The check for 0 keeps the
        // unsigned subtraction from wrapping around.
        const std::string path(reinterpret_cast<const char*>(name), length ? length - 1 : 0);
        handedOver.push_back(path);
        // The bytes are copied during the call because the dialog deletes its history file
        // afterwards. A file that can't be opened adds an empty string, so handedOver and
        // handedOverData stay in step.
        std::ifstream in(path, std::ios::binary);
        handedOverData.emplace_back(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
        return updateResult;
    }
    void Recalculate() override { ++recalculations; }
    void MarkViewModified() override { ++modifiedMarks; }

    // `count` records a minute apart from `start`, value "10 * file + index" for each item.
    static std::vector<EditRecord> file(int count, int32_t start, int fileNo,
                                        const std::vector<std::string>& items) {
        std::vector<EditRecord> records;
        // For example, count 2 and fileNo 1 give the values "10" and "11" at start and start + 60.
        // Values stay distinct between files as long as a file has at most ten records.
        for (int i = 0; i < count; ++i) {
            EditRecord r;
            r.time = start + 60 * i;
            for (const std::string& item : items) r.values[item] = std::to_string(10 * fileNo + i);
            records.push_back(r);
        }
        return records;
    }

private:
    EditRecord* current() {
        // Tests may shrink files after the position was set, so both indexes are checked on each
        // use, the file first because the second test reads from it. The returned pointer holds
        // until files changes.
        if (m_file >= files.size() || m_index >= files[m_file].size()) return nullptr;
        return &files[m_file][m_index];
    }
    // Two failures are kept apart: 9416 when no record is at the position, 9506 when the record
    // lacks the item. The text is left untouched in both.
    DWORD value(const CGDBField& field, std::string& text) {
        EditRecord* r = current();
        if (r == nullptr) return 9416;
        // Looked up with find, since operator[] would insert an empty value and turn a missing
        // item into a present one.
        auto it = r->values.find(field.GetPropertyItemName());
        if (it == r->values.end()) return 9506;
        text = it->second;
        return 0;
    }

    uint32_t m_file = 0;
    uint32_t m_index = 0;
};

}  // namespace chartkit_test
