// An in-memory database behind the export's server calls: data files of records (time and the
// values of item fields by item name), TolEasy's time-bar position rules (a look-up by time
// finds the newest record at or before the time within the look-back span; 9416 outside the
// data), and counters of what a run opened and released.
#pragma once

#include "chartkit/db_exporter.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace chartkit_test {

using chartkit::CGDBField;
using chartkit::CGDBTable;
using chartkit::DWORD;

// One record of a data file. Tests fill these directly, and a position call selects the one that
// ReadRecord and FieldText then answer from.
struct FakeRecord {
    int32_t time = 0;
    // Item name -> value text; a missing name or nullopt is a failed field (status 9506).
    std::map<std::string, std::optional<std::string>> values;
    // Makes ReadRecord fail with 9506, while positioning on the record still succeeds.
    bool readFails = false;
};

// SetPositionTime and SetPositionIndex choose the current record, and the reading calls use it
// without a range check, so a test must have positioned on an existing record first. Handles
// passed in are ignored; whether a run released what it opened shows in the counters.
class FakeExportDatabase : public chartkit::IExportCalls {
public:
    static constexpr uint32_t kBar = 0x77;
    static constexpr uint32_t kServer = 0x55;

    // The outer index is the file number and the inner one the record index. Times must rise
    // through all files in order, since GetRange and SetPositionTime take the last record they
    // meet as the newest.
    std::vector<std::vector<FakeRecord>> files;
    uint32_t gathering = 0;
    uint32_t polling = 0;
    // Reaches the caller through the opened argument; CreateTimeBar itself still returns 0 and
    // counts the bar as made.
    int32_t openResult = 0;
    // Counted from 0 over the SetPositionIndex calls, failed ones included; -1 matches none.
    int32_t failPositionAt = -1;  // SetPositionIndex fails for the n-th positioned record
    // Runs inside SetPositionIndex before its failure checks, so a test can change the database or
    // cancel in the middle of a run.
    std::function<void(int positioned)> onPosition;

    int serversMade = 0, serversDeleted = 0, barsMade = 0, barsDestroyed = 0, links = 0,
        unlinks = 0, extractionsEnded = 0, positioned = 0;

    uint32_t CreateServer() override {
        ++serversMade;
        return kServer;
    }
    void DeleteServer(uint32_t) override { ++serversDeleted; }
    int32_t CreateTimeBar(uint32_t* bar, uint32_t* opened, const char*, platform::HWND) override {
        ++barsMade;
        *bar = kBar;
        *opened = static_cast<uint32_t>(openResult);
        return 0;
    }
    void DestroyTimeBar(uint32_t) override { ++barsDestroyed; }
    int32_t Link(uint32_t, uint32_t) override {
        ++links;
        return 0;
    }
    void Unlink(uint32_t, uint32_t) override { ++unlinks; }
    int32_t GetRange(uint32_t, int32_t* first, int32_t* last) override {
        *first = *last = 0;
        bool any = false;
        for (const auto& file : files) {
            for (const FakeRecord& r : file) {
                // The first record met sets the start, and each later one moves the end. Empty
                // files add nothing, and without any record both ends stay 0.
                if (!any) *first = r.time;
                *last = r.time;
                any = true;
            }
        }
        return 0;
    }
    int32_t GetGatheringStatus(uint32_t, uint32_t* first) override {
        *first = gathering;
        return 0;
    }
    int32_t GetPollingStatus(uint32_t, uint32_t* status) override {
        *status = polling;
        return 0;
    }
    int32_t SetPositionTime(uint32_t bar, int32_t time) override {
        int32_t first = 0, last = 0;
        GetRange(bar, &first, &last);
        if (time < first || time > last) return chartkit::kEasyTimeOutsideData;
        bool found = false;
        for (uint32_t f = 0; f < files.size(); ++f) {
            for (uint32_t i = 0; i < files[f].size(); ++i) {
                const int32_t t = files[f][i].time;
                // A negative span looks back without limit. With a span of 5 and time 12, a record
                // at 8 is found (4 < 5) but one at 7 is not.
                if (t <= time && (m_span < 0 || time - t < m_span)) {
                    m_file = f, m_index = i, found = true;
                }
            }
        }
        // When nothing is found, the earlier position stays in force.
        return found ? 0 : chartkit::kEasyTimeOutsideData;
    }
    // The span holds for all later look-ups by time until it is set again.
    int32_t BackwardConfirmation(uint32_t, int32_t span) override {
        m_span = span;
        return 0;
    }
    int32_t GetPositionIndex(uint32_t, uint32_t* file, uint32_t* index) override {
        *file = m_file;
        *index = m_index;
        return 0;
    }
    int32_t GetMaxIndex(uint32_t, uint32_t file, uint32_t* count) override {
        if (file >= files.size()) return chartkit::kEasyTimeOutsideData;
        *count = static_cast<uint32_t>(files[file].size());
        return 0;
    }
    int32_t SetPositionIndex(uint32_t, uint32_t file, uint32_t index) override {
        // Counted before the checks below, so refused calls use up a number too.
        const int n = positioned++;
        if (onPosition) onPosition(n);
        if (n == failPositionAt) return 9506;
        if (file >= files.size() || index >= files[file].size()) return 9416;
        m_file = file, m_index = index;
        return 0;
    }
    int32_t GetPositionTime(uint32_t, int32_t* time) override {
        *time = files[m_file][m_index].time;
        return 0;
    }
    // "D100" + 2 -> "D102".
    int32_t AddDevName(const char*, const char* start, std::string& name, int32_t offset,
                       chartkit::WORD) override {
        std::string s(start);
        size_t digits = s.find_first_of("0123456789");
        if (digits == std::string::npos) return 9416;
        // The number is built anew, so leading zeros and anything after the digits are lost:
        // "D007" + 1 gives "D8".
        name = s.substr(0, digits) + std::to_string(std::stoi(s.substr(digits)) + offset);
        return 0;
    }
    std::string ErrorText(int32_t code) override { return "Error " + std::to_string(code); }
    bool PrepareExtraction(CGDBTable&, uint32_t) override { return true; }
    DWORD ReadRecord() override { return files[m_file][m_index].readFails ? 9506 : 0; }
    DWORD FieldText(const CGDBField& field, std::string& text) override {
        const auto& values = files[m_file][m_index].values;
        auto it = values.find(field.GetPropertyItemName());
        // A failed field leaves text as the caller passed it.
        if (it == values.end() || !it->second) return 9506;
        text = *it->second;
        return 0;
    }
    void EndExtraction() override { ++extractionsEnded; }

private:
    uint32_t m_file = 0;
    uint32_t m_index = 0;
    // The initial span of 1 accepts an exact time match alone, as 0 < 1 holds but 1 < 1 does not.
    int32_t m_span = 1;
};

// A progress that records what the run told it and may cancel at a given record.
class RecordingProgress : public chartkit::IExportProgress {
public:
    DWORD total = 0;
    std::vector<platform::UINT> statuses;
    std::vector<DWORD> progress;
    int hostHidden = 0, hostShown = 0, ends = 0;
    // With 2, IsCancelled turns true after the second SetProgress call; 0 cancels from the start,
    // and -1 never does.
    int cancelAt = -1;  // cancelled once this many records were shown
    std::optional<std::string> chosenFile;  // answer of the save-file dialog

    void Start(DWORD t) override { total = t; }
    void SetStatus(platform::UINT id) override { statuses.push_back(id); }
    void SetProgress(DWORD done) override { progress.push_back(done); }
    bool IsCancelled() const override {
        return cancelAt >= 0 && static_cast<int>(progress.size()) >= cancelAt;
    }
    void End() override { ++ends; }
    void ShowHost(bool show) override { show ? ++hostShown : ++hostHidden; }
    bool ChooseFile(std::string& name) override {
        // No chosen file stands for a cancelled dialog: the result is false and name stays
        // unchanged.
        if (!chosenFile) return false;
        name = *chosenFile;
        return true;
    }
};

}  // namespace chartkit_test
