// `CDataMem`: one decoded filing image. ReadBinFile decodes an image file through CardKit into a
// `CCsvHeader` and one work range per filing file (the layout below); the writers turn them into
// the filing workbook and the CSV set with its header file.
//
// Work range of file i (rows = item count + 12, columns = the larger of Block_counts and 2):
// rows 1-10 labels and values ("FILING DATA", "Description", "No of Data Blocks", "No of Data
// Items", "Address", "Data Format", "Display Format", "Code", "Send Block Name", "Send Block
// Number"), row 11 "Block" + (b - 1) per block, row 12 the block names, then the items.
#pragma once

#include "actions/filing/csv_header.h"
#include "actions/filing/filing_context.h"

#include "actions/common/range_set.h"

#include "automation/dispatch_ptr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace actions::filing {

// Results.
inline constexpr int32_t kResultOpenBinary = 9872;
inline constexpr int32_t kResultAnalyseBinary = 9873;
inline constexpr int32_t kResultWriteExcel = 9874;
inline constexpr int32_t kResultWriteCsv = 9875;
// A decoding step that logged its own unexpected error.
inline constexpr int32_t kStepLogged = -1;

// Files with more blocks than a sheet of the workbook can take.
inline constexpr int32_t kMaxSheetBlocks = 256;
// The largest item count whose row count (items + 12) fits 16 bits signed.
inline constexpr int32_t kMaxItemCount = 32755;
// The largest work range a file may need; beyond it the image is refused as out of memory.
inline constexpr int64_t kMaxRangeCells = int64_t{1} << 24;

class CDataMem {
public:
    // `context` outlives the object.
    explicit CDataMem(const FilingContext& context) : m_context(&context) {}

    // Decodes the image: 0, 9872 (missing or not opened) or 9873 (decoding failed).
    int32_t ReadBinFile(const std::string& sBinPath);
    // The workbook: 0, 9873 (a file with more than 256 blocks) or 9874.
    int32_t MakeEXCELFiling(const std::string& sExcelPath);
    // The CSV set and its header file (folder + ".cvg"): 0 or 9875.
    int32_t MakeCSVFiling(const std::string& sCSVDir);

    bool isRead() const { return m_read; }
    int32_t fileCount() const { return m_fileCount; }
    bool tooManyBlocks() const { return m_tooManyBlocks; }
    int32_t tooManyBlocksFile() const { return m_tooManyBlocksFile; }
    const CCsvHeader* header() const { return m_header.get(); }
    // The work range of file i (1 .. file count); null when not made.
    CRangeSet* range(int32_t i);
    bool longFile(int32_t i) const;

private:
    int32_t ReadGrafHdr();
    int32_t ReadDLEHdrs();
    int32_t ReadFoldHdr();
    int32_t ReadFileHdrs();
    int32_t MakeFileRange(const FILEHDR& file, int32_t i);
    int32_t ReadWordBlocks(const FILEHDR& file, CRangeSet& range, int32_t items);
    int32_t ReadLongBlocks(const FILEHDR& file, CRangeSet& range, int32_t items);
    void SetModeRows(CRangeSet& range, int16_t mode);
    void ClearData();
    // The device address text of a file (kind 2 or 6), cut at its NUL, trailing blanks dropped.
    std::string addressText(const FILEHDR& file, bool longItems) const;
    int32_t logged(const std::string& prefix, int32_t number, const std::string& description);

    // Workbook parts.
    int32_t writeFileSheet(const automation::DispatchPtr& book, int32_t i);
    int32_t MakeHeaderSheet(const automation::DispatchPtr& book);

    const FilingContext* m_context;
    std::unique_ptr<CCsvHeader> m_header;
    std::vector<std::unique_ptr<CRangeSet>> m_ranges;
    int32_t m_fileCount = 0;
    int32_t m_handle = 0;
    std::vector<int32_t> m_longFlags;
    bool m_read = false;
    bool m_tooManyBlocks = false;
    int32_t m_tooManyBlocksFile = 0;
};

// The text of a filing text buffer: up to its first NUL, trailing blanks dropped.
std::string bufferText(const std::string& buffer);

// The name of a file of a CSV set ("12.csv", or "0012.csv" when the zero-suppress word is set),
// shared by the writers and the download's readers.
std::string csvFileName(int16_t fileNumber, int16_t zeroSuppress);

}  // namespace actions::filing
