// CWriteDataAna: the parser of a report command string. Items are separated by "," (no quoting),
// trimmed of blanks, empty ones skipped; an item starting with "#" is a command keyword, any other
// names a group of action areas with an optional parameter after its first blank.
#pragma once

#include <cstdint>
#include <string>

namespace report {

// Item codes of Analysis (there is no 7).
enum CommandCode : int16_t {
    kCmdNone = 0,
    kCmdGroup = 1,
    kCmdNewBook = 2,
    kCmdCopyBook = 3,
    kCmdCopySheets = 4,
    kCmdCopySheet = 5,
    kCmdPrintBook = 6,
    kCmdPrintSheet = 8,
    kCmdRun = 9,
    kCmdRunWithParameter = 10,
    kCmdShow = 11,
    kCmdHide = 12,
    kCmdClose = 13,
    kCmdUnknown = 99,
};

// Longest command text, in characters (positions are 16-bit).
inline constexpr size_t kMaxCommandText = 32767;

class CWriteDataAna {
public:
    // Keeps the text (cut to kMaxCommandText bytes, never inside a character) for Analysis.
    void Ready(const std::string& text);
    // The next non-empty item's code, with Cmd, Param1 and Param2 set; kCmdNone when none is left.
    int16_t Analysis();

    const std::string& Cmd() const { return m_cmd; }
    const std::string& Param1() const { return m_param1; }
    const std::string& Param2() const { return m_param2; }

private:
    std::string m_text;
    size_t m_next = 0;  // 0-based start of the next item
    bool m_done = true;
    std::string m_cmd, m_param1, m_param2;
};

}  // namespace report
