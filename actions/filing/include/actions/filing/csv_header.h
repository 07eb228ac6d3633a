// `CCsvHeader`: the headers of one filing image with the zero-suppress word of its CSV set, kept
// in the filing header file ".cvg" beside the set (doc/formats/filing-header-file.md). The upload
// action fills and writes it; the download action reads it back.
#pragma once

#include "actions/common/range_set.h"

#include "cardkit/filing_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace actions::filing {

// Results of Flash and GetFlash (message ids).
inline constexpr int32_t kHeaderWriteError = 150;
inline constexpr int32_t kHeaderReadError = 151;
inline constexpr int32_t kHeaderCantOpen = 152;
inline constexpr int32_t kHeaderMissing = 153;
inline constexpr int32_t kHeaderSystemError = 154;

// Counts a header file may hold: the DLE count and File_counts of a real image stay far below.
inline constexpr int32_t kMaxHeaderDleCount = 32767;

class CCsvHeader {
public:
    // `log` (tag, texts and TolEasy) outlives the object.
    explicit CCsvHeader(const RangeSetLog& log) : m_log(&log) {}

    bool IsRead() const { return m_read; }
    bool IsWrite() const { return m_write; }
    void SetLog(bool fLog) { m_logOn = fLog; }
    void SetZeroSupress(int16_t iZero) { m_zero = iZero; }
    int16_t GetZeroSupress() const { return m_zero; }
    void SetGraphHeader(const GRAFHDR& header) { m_graph = header; }
    GRAFHDR GetGraphHeader() const { return m_graph; }
    void SetESCHeader(const ESCHDR& header) { m_esc = header; }
    ESCHDR GetESCHeader() const { return m_esc; }
    // A new table of `lDleCounts` zeroed entries (none for 0 or less); the table is valid.
    void SetDLECounts(int32_t lDleCounts);
    int32_t GetDLECounts() const { return m_dleCount; }
    // Copies the record and makes a new file table of File_counts zeroed entries (none when not
    // above 0); the table is valid.
    void SetFolderHeader(const FOLDHDR& header);
    FOLDHDR GetFolderHeader() const { return m_folder; }
    int16_t GetFILEHDRCounts() const { return m_folder.File_counts; }
    // Ignored outside 1 .. the DLE count, or before SetDLECounts.
    void SetDLEHeader(const DLEHDR& header, int32_t lIndex);
    // Outside the table `header` is left unchanged.
    void GetDLEHeader(int32_t lIndex, DLEHDR& header) const;
    void SetFileHeader(const FILEHDR& header, int32_t lIndex);
    // All zero outside 1 .. File_counts or before SetFolderHeader.
    FILEHDR GetFileHeader(int32_t lIndex) const;

    // Writes the header file: 0; 154 before both tables are set (no file made); 152 when a
    // read-only file of that name exists (left as it is) or the file cannot be made; 150 when
    // writing fails. Every result but 0 and 154 is logged.
    int32_t Flash(const std::string& sPath);
    // Reads the header file: 0; 153 when there is none; 152 when it cannot be opened; 151 when
    // it ends early or holds a count that is negative or more than the rest of the file can
    // hold (checked before any table is made). Every failure is logged.
    int32_t GetFlash(const std::string& sPath);

private:
    void putLog(uint8_t level, const std::string& text) const;

    const RangeSetLog* m_log;
    int16_t m_zero = 0;
    GRAFHDR m_graph{};
    ESCHDR m_esc{};
    int32_t m_dleCount = 0;
    std::vector<DLEHDR> m_dles;
    FOLDHDR m_folder{};
    std::vector<FILEHDR> m_files;
    bool m_dleValid = false;
    bool m_fileValid = false;
    bool m_read = false;
    bool m_write = false;
    bool m_logOn = true;
};

}  // namespace actions::filing
