// Splitting a report command string into its items.
#include "report/write_data_ana.h"

#include "report/routines.h"

#include "platform/utf8.h"

#include <iterator>

namespace report {
namespace {

// Classifies a comma-separated command text one item at a time. Ready stores the text and rewinds
// the scan; each Analysis call resumes at m_next, clears both parameters and returns the code of
// the next non-blank item, leaving its details in m_cmd, m_param1 and m_param2. Once m_done is
// set, further calls return kCmdNone until Ready runs again.
struct Keyword {
    const char* text;
    int16_t code;
};

// In the order they are tried: "#Copy Sheets" before "#Copy Sheet".
constexpr Keyword kKeywords[] = {
    {"#New Book", kCmdNewBook},       {"#Copy Book", kCmdCopyBook},
    {"#Copy Sheets", kCmdCopySheets}, {"#Copy Sheet", kCmdCopySheet},
    {"#Print Book", kCmdPrintBook},   {"#Print Sheet", kCmdPrintSheet},
    {"#Run", kCmdRun},                {"#Show", kCmdShow},
    {"#Hide", kCmdHide},              {"#Close", kCmdClose},
};

}  // namespace

void CWriteDataAna::Ready(const std::string& text) {
    m_text = platform::utf8Truncate(text, kMaxCommandText);
    m_next = 0;
    m_done = false;
}

int16_t CWriteDataAna::Analysis() {
    m_param1.clear();
    m_param2.clear();
    while (!m_done) {
        const size_t comma = m_text.find(',', m_next);
        std::string item;
        // The last item has no comma after it. After a trailing comma it is empty, so the loop
        // skips it and ends with kCmdNone.
        if (comma == std::string::npos) {
            item = m_text.substr(m_next);
            m_done = true;
        } else {
            item = m_text.substr(m_next, comma - m_next);
            m_next = comma + 1;
        }
        std::string cmd = TrimBlanks(item);
        if (cmd.empty()) continue;
        m_cmd = cmd;
        if (m_cmd[0] == '#') {
            for (const Keyword& k : kKeywords) {
                std::string rest;
                if (!MatchKeyword(m_cmd, k.text, &rest)) continue;
                m_param1 = rest;
                if (k.code != kCmdRun) return k.code;
                // Only the first blank splits, so later blanks stay inside m_param2.
                const size_t blank = m_param1.find(' ');
                if (blank == std::string::npos) {
                    m_param1 = TrimBlanks(m_param1);
                    return kCmdRun;
                }
                m_param2 = TrimBlanks(m_param1.substr(blank + 1));
                m_param1 = TrimBlanks(m_param1.substr(0, blank));
                return kCmdRunWithParameter;
            }
            return kCmdUnknown;
        }
        // "G1 abc" gives m_cmd "G1" and m_param1 "abc"; the rest must be copied before resize cuts
        // it off.
        const size_t blank = m_cmd.find(' ');
        if (blank != std::string::npos) {
            m_param1 = m_cmd.substr(blank + 1);
            m_cmd.resize(blank);
        }
        return kCmdGroup;
    }
    return kCmdNone;
}

}  // namespace report
