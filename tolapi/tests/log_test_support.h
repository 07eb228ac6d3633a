// Helpers of the shared log tests: a CLog with a file under the system home, and a reader that
// puts a ring's records back together into entries so tests can check that none is torn.
#pragma once

#include "tolapi/shared_log.h"

#include "platform/system_home.h"

#include <string>
#include <vector>

namespace log_test {

inline std::string logFilePath() {
    return (platform::systemHome() / "System.log").string();
}

class FileLog : public tolapi::CLog {
public:
    std::string GetLogFileName() override { return logFilePath(); }
};

struct Entry {
    platform::BYTE kind = 0;
    platform::DWORD time = 0;
    std::string text;
    int records = 0;
};

// The entries of an image from its oldest record; `torn` is set when a record of an entry
// differs from its first in kind or time, or the ring begins inside an entry.
inline std::vector<Entry> readEntries(tolapi::CLogImage* image, bool& torn) {
    std::vector<Entry> entries;
    torn = false;
    for (int n = 1;; ++n) {
        int index = 0;
        const tolapi::CLogRecord* record = image->GetOldLog(n, index);
        if (record == nullptr) break;
        if (record->continuation == 0) {
            entries.push_back(Entry{record->kind, record->time, {}, 0});
        } else if (entries.empty() || entries.back().kind != record->kind ||
                   entries.back().time != record->time) {
            torn = true;
            if (entries.empty()) continue;
        }
        entries.back().text += record->Text();
        ++entries.back().records;
    }
    return entries;
}

// The text writer `writer` gives its entry `seq`: up to three records of 40 bytes.
inline std::string entryText(int writer, int seq) {
    std::string text = "w" + std::to_string(writer) + "#" + std::to_string(seq) + ":";
    text.append(static_cast<size_t>(seq * 7 % 90), static_cast<char>('a' + (writer + seq) % 26));
    return text;
}

// Reads "w<writer>#<seq>:" back; false when the text is not exactly what entryText gives.
inline bool parseEntry(const std::string& text, int& writer, int& seq) {
    if (std::sscanf(text.c_str(), "w%d#%d:", &writer, &seq) != 2) return false;
    return writer >= 0 && writer < 100 && seq >= 0 && text == entryText(writer, seq);
}

}  // namespace log_test
