// Reads the server's shared log the way an action's plant test checks what a module wrote: the
// entries since the last call (continuations joined to their entry) whose text holds a marker.
#pragma once

#include "tolapi/system_log.h"

#include <cstddef>
#include <string>
#include <vector>

namespace actions::testing {

struct LogLine {
    int level = 0;
    std::string text;
};

class SharedLogLines {
public:
    explicit SharedLogLines(std::string marker) : m_marker(std::move(marker)) {}

    // The entries written since the last call whose text holds the marker.
    std::vector<LogLine> next() {
        tolapi::CLog* log = tolapi::GetLogSystemCtrl();
        std::vector<LogLine> lines;
        log->Lock();
        const int count = log->GetHaveCount();
        for (int n = 1; n <= count; ++n) {
            const tolapi::CLogRecord* record = log->GetOldLog(n);
            if (record == nullptr) continue;
            if (record->continuation != 0 && !lines.empty()) {
                lines.back().text += record->Text();
            } else {
                lines.push_back({record->kind, record->Text()});
            }
        }
        log->Unlock();
        std::vector<LogLine> ours;
        for (size_t i = m_seen; i < lines.size(); ++i)
            if (lines[i].text.find(m_marker) != std::string::npos) ours.push_back(lines[i]);
        m_seen = lines.size();
        return ours;
    }

    static bool has(const std::vector<LogLine>& lines, int level, const std::string& part) {
        for (const LogLine& l : lines)
            if (l.level == level && l.text.find(part) != std::string::npos) return true;
        return false;
    }

private:
    std::string m_marker;
    size_t m_seen = 0;
};

}  // namespace actions::testing
