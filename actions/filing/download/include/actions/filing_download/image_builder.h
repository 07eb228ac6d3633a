// `CImageBuilder`: builds a filing image (CardKit's writer) from the other two forms the upload
// action writes: a filing workbook ("Header" sheet and "Sheet" + n per filing file) or a CSV set
// (header file ".cvg" and one CSV file per filing file). The block decoding is shared: each cell
// text becomes a 16-bit or 32-bit value by the file's data format. The headers and value arrays
// belong to one builder, never to the module.
#pragma once

#include "actions/filing/settings_folder.h"

#include "actions/filing/card_kit.h"
#include "actions/filing/csv_header.h"
#include "actions/filing/filing_context.h"

#include "actions/common/range_set.h"
#include "actions/common/tol_easy.h"

#include <cstdint>
#include <string>
#include <vector>

namespace actions::filing_download {

using filing::CardKitApi;
using filing::CCsvHeader;
using filing::OfficeFactory;

// Results of the builders.
inline constexpr int32_t kResultSourceMissing = 9877;
inline constexpr int32_t kResultWorkbookFailed = 9878;
inline constexpr int32_t kResultCsvSetFailed = 9879;
// Results of CheckCsvSetFiles (message ids).
inline constexpr int32_t kCsvFileMissing = 153;
inline constexpr int32_t kCsvNoHeader = 154;
inline constexpr int32_t kCsvFolderMissing = 155;
// The results of the decoders and ReadHeaderSheet.
inline constexpr int16_t kDecodeOk = 0;
inline constexpr int16_t kDecodeDataError = 1;

// The largest item count a sheet part (n + 3 rows) may need.
inline constexpr int32_t kMaxSheetItems = 32764;
// Cells read from a sheet at once before it is read in parts.
inline constexpr int64_t kSheetPartCells = 128000;

// What the builders work with: the outside libraries, the action's log, and the server handle
// and node value the device texts are converted with.
struct BuilderContext {
    TolEasyApi* easy = nullptr;
    CardKitApi* cardKit = nullptr;
    RangeSetLog log;
    uint32_t serverHandle = 0;
    int32_t nodeValue = 0;
    OfficeFactory office;

    void logLine(uint8_t level, const std::string& text) const { log.line(level, text); }
};

// The item count of a file: half the device words (to even) for 32-bit data with two words per
// item, else the device words.
int32_t itemCount(const FILEHDR& file);

// How a sheet of `lastRow` rows is read from the first data row `firstRow`: `width` blocks per part
// and `parts` parts.
struct SheetParts {
    int32_t width = 1;
    int32_t parts = 0;
};
SheetParts sheetParts(int32_t lastRow, int32_t firstRow, int32_t blocks);

// True when `text` is not empty and, turned to upper case (in place), holds only 0-9 and A-F
// (IsHexText) or only 0-9 (IsDigitText).
bool IsHexText(std::string& text);
bool IsDigitText(std::string& text);

// A regular file is there (FileExists); a folder is there (FolderExists).
bool fileExists(const std::string& path);
using filing::folderExists;

// The CSV file of a filing file: `folder` + "/" + number (four digits when `zeroSuppress` is
// not 0) + ".csv".
std::string csvFilePath(const std::string& folder, int16_t fileNumber, int16_t zeroSuppress);

// Checks the CSV files a header file names: `result` 0, 154 (no header read), 155 (no folder) or
// 153 (a file missing); the text says what is missing. With `logOn` every problem is logged and
// every missing file named; without it the check stops at the first missing file. A check that
// cannot run answers "False" with result 154 (never 0).
std::string CheckCsvSetFiles(const CCsvHeader* holder, const std::string& folder, int32_t& result,
                             bool logOn, const RangeSetLog& log);

class CImageBuilder {
public:
    // `context` outlives the builder.
    explicit CImageBuilder(const BuilderContext& context) : m_context(&context) {}

    // The image from a workbook: 0, 9877 (no workbook) or 9878. No image is left on failure.
    int32_t MakeFilingFromEXCEL(const std::string& workbook, const std::string& image);
    // The image from a CSV set's header file: 0, 9877 (header file, CSV folder or a CSV file
    // missing) or 9879. No image is left on failure.
    int32_t MakeFilingFromCSV(const std::string& headerFile, const std::string& image);
    // The file headers and blocks of every filing file from its CSV file: 0 or 151 (logged).
    int32_t MakeFilingBlocksFromCSV(const std::string& folder, int16_t zeroSuppress, int32_t handle,
                                    const std::string& image);

    // The "Header" sheet's range into the headers: 0, or 1 after logging 325.
    int16_t ReadHeaderSheet(CRangeSet& range);
    // Block `b` (the range's worksheet column) of n items from row r0 + 1, its name from row r0,
    // into the value array and the block name: 0, or 1 after logging 325.
    int16_t ReadBlock16(CRangeSet& range, int32_t b, int32_t n, int16_t mode, int32_t r0);
    int16_t ReadBlock32(CRangeSet& range, int32_t b, int32_t n, int16_t mode, int32_t r0);

    // What the last conversion read.
    const GRAFHDR& graph() const { return m_graph; }
    const ESCHDR& esc() const { return m_esc; }
    const std::vector<DLEHDR>& dles() const { return m_dles; }
    const FOLDHDR& folder() const { return m_folder; }
    const std::vector<FILEHDR>& files() const { return m_files; }
    const std::vector<int16_t>& words() const { return m_words; }
    const std::vector<int32_t>& longs() const { return m_longs; }
    const FilingBlockName& blockName() const { return m_blockName; }

private:
    void dataError();
    void setBlockName(const std::string& text);
    // Decodes and writes the blocks of file `file` held in `range` (`first`..`last`).
    int32_t writeBlocks(CRangeSet& range, const FILEHDR& file, int32_t first, int32_t last,
                        int32_t r0, int32_t handle, bool& decodeFailed);
    int32_t writeHeaders(int32_t handle);
    std::string codeText(int32_t code, const std::string& image) const;

    const BuilderContext* m_context;
    GRAFHDR m_graph{};
    ESCHDR m_esc{};
    std::vector<DLEHDR> m_dles;
    FOLDHDR m_folder{};
    std::vector<FILEHDR> m_files;
    std::vector<int16_t> m_words;
    std::vector<int32_t> m_longs;
    FilingBlockName m_blockName{};
};

}  // namespace actions::filing_download
