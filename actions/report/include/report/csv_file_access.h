// CCSVFileAccess: a CSV file fetched from a node, read line by line. The first lines (its header
// lines) are kept apart and handed out on request; the following data lines come one at a time;
// the current line (or header line) is split into fields by TolEasy's CSV reader, so node files
// and parameter texts share one dialect. Lines end at CR, CR LF or LF; the ends are not part of
// the line.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace report {

inline constexpr int32_t kCsvFileNotOpened = 9855;   // "Unable to open designated CSV file (%s)."
inline constexpr int32_t kCsvHeaderCorrupted = 9854;  // "File header is corrupted - unable to read."

class CCSVFileAccess {
public:
    CCSVFileAccess() = default;
    ~CCSVFileAccess();
    CCSVFileAccess(const CCSVFileAccess&) = delete;
    CCSVFileAccess& operator=(const CCSVFileAccess&) = delete;

    // Opens the file and reads its first `headLineCount` lines (9855 with the path as the detail
    // text; 9854, the file closed, when it has fewer lines).
    void OpenCSVFile(const std::string& path, int16_t headLineCount);
    void StartHeadLine() { m_iHeadCursor = 0; }
    // The next header line becomes the field buffer; false past the last one.
    bool NextHeadLine();
    const std::string& CurrentHeadLine() const { return m_strHeadLine; }
    // The next line; false at the end of the file or when reading fails.
    bool ReadLine(std::string& line);
    // `line` becomes the field buffer (a new TolEasy reader; the previous one is ended).
    void SetBuffer(const std::string& line);
    // False before any SetBuffer; else true while the buffer holds another field.
    bool IsNextData();
    std::string GetNextData();
    void CloseCSVFile();
    // CloseCSVFile with the pending error kept.
    void DestoryObject();

    int16_t HeadLineCount() const { return m_iHeadCount; }

private:
    void endReader();

    std::ifstream m_file;
    std::vector<std::string> m_headLines;
    int16_t m_iHeadCount = 0;
    int16_t m_iHeadCursor = 0;
    std::string m_strHeadLine;
    uint32_t m_hParse = 0;
};

}  // namespace report
