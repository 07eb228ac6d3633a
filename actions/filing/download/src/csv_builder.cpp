// The image from a CSV set (see image_builder.h): the headers from the header file, the blocks
// from one CSV file per filing file, decoded as the workbook's sheets are; and the check of the
// set's CSV files that the settings dialog shares.
#include "actions/filing_download/image_builder.h"

#include "actions/filing_download/download_texts.h"

#include "actions/common/run_time_error.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

namespace fs = std::filesystem;

namespace actions::filing_download {
namespace {

// Builds a filing image from a CSV set in two passes: the header file fills the builder's header
// members, then one CSV file for each entry of m_files supplies the blocks written after them.
// MakeFilingFromCSV drives this and checks the set before it opens the image, so a missing CSV
// file stops the work with no image created. The open CardKit handle goes on to
// MakeFilingBlocksFromCSV, which neither closes it nor deletes the image; its nonzero return makes
// the caller do both. CheckCsvSetFiles works from a header that has already been read and touches
// no builder state.
constexpr int32_t kFirstRowAfterBlockRow = 10;
constexpr int32_t kFirstRowAfterSendRows = 12;
// The most device words a CSV range of the two readings may take.
constexpr int32_t kMaxCsvWordsFirst = 32757;
// Each limit plus the rows above the items in its layout comes to 32767, the largest signed 16-bit
// value: 32757 + 10 and 32755 + 12.
constexpr int32_t kMaxCsvWordsSecond = 32755;

// The header file's path without its ".cvg".
std::string csvFolderOf(const std::string& headerFile) {
    // "sets/a.cvg" gives "sets/a". The length test keeps size() - 4 from wrapping round on a
    // shorter name.
    return headerFile.size() >= 4 ? headerFile.substr(0, headerFile.size() - 4) : std::string();
}

// Case is ignored and only the start counts: "BLOCK 1" matches, "Send Block" does not. That
// difference tells the two row layouts apart.
bool startsWithBlock(const std::string& text) {
    return text.size() >= 5 && ::strncasecmp(text.c_str(), "Block", 5) == 0;
}

}  // namespace

// A directory gives false, and so does a file system error, because the error_code overload
// reports it without throwing.
bool fileExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

// Answers twice: a code in result and the matching text as the return value, 0 and an empty text
// when each listed file was found. The header is tested first because the file list comes from it,
// then the folder. With logOn each missing file is logged and joined to the text by CRLF; without
// it the loop stops at the first one.
std::string CheckCsvSetFiles(const CCsvHeader* holder, const std::string& folder, int32_t& result,
                             bool logOn, const RangeSetLog& log) {
    const platform::StringTable& texts = downloadTexts();
    result = 0;
    try {
        if (holder == nullptr || !holder->IsRead()) {
            result = kCsvNoHeader;
            if (logOn) log.line(kLogError, texts.text(kTextSystemError));
            return texts.text(kTextSystemError);
        }
        if (!folderExists(folder)) {
            result = kCsvFolderMissing;
            const std::string text = folder + " : " + texts.text(kTextFolderNotThere);
            if (logOn) log.line(kLogError, text);
            return text;
        }
        std::string text;
        const int16_t zero = holder->GetZeroSupress();
        for (int32_t i = 1; i <= holder->GetFILEHDRCounts(); ++i) {
            const std::string path = csvFilePath(folder, holder->GetFileHeader(i).File_number, zero);
            if (fileExists(path)) continue;
            result = kCsvFileMissing;
            const std::string missing = path + " : " + texts.text(kTextFileMissing);
            text += text.empty() ? missing : "\r\n" + missing;
            if (!logOn) break;
            log.line(kLogError, missing);
        }
        return text;
    } catch (const std::exception&) {
        // A check that could not run never passes.
        result = kCsvNoHeader;
        return "False";
    }
}

int32_t CImageBuilder::MakeFilingFromCSV(const std::string& headerFile, const std::string& image) {
    const platform::StringTable& texts = downloadTexts();
    if (!fileExists(headerFile)) {
        m_context->logLine(kLogError, headerFile + " : " + texts.text(kTextFileMissing));
        return kResultSourceMissing;
    }
    int16_t zero = 0;
    {
        CCsvHeader holder(m_context->log);
        if (holder.GetFlash(headerFile) != 0) return kResultCsvSetFailed;
        int32_t check = 0;
        // Only the code is used here, as the call has logging on and writes each missing file to
        // the log itself.
        CheckCsvSetFiles(&holder, csvFolderOf(headerFile), check, true, m_context->log);
        if (check != 0) return kResultSourceMissing;
        m_graph = holder.GetGraphHeader();
        m_esc = holder.GetESCHeader();
        m_folder = holder.GetFolderHeader();
        // A negative count is taken as 0 so that the cast to size_t cannot turn it into a huge
        // size. The holder numbers its entries from 1, hence the i + 1 below: m_dles[0] takes
        // entry 1.
        m_dles.assign(static_cast<size_t>(std::max(holder.GetDLECounts(), 0)), DLEHDR{});
        for (size_t i = 0; i < m_dles.size(); ++i)
            holder.GetDLEHeader(static_cast<int32_t>(i + 1), m_dles[i]);
        // Sized from m_folder, which therefore has to be filled before this line.
        m_files.assign(static_cast<size_t>(std::max<int16_t>(m_folder.File_counts, 0)), FILEHDR{});
        for (size_t i = 0; i < m_files.size(); ++i)
            m_files[i] = holder.GetFileHeader(static_cast<int32_t>(i + 1));
        // Kept beyond the holder's scope because the block pass must form the same file names that
        // the check has just looked for.
        zero = holder.GetZeroSupress();
    }
    CardKitApi& kit = *m_context->cardKit;
    const int32_t handle = kit.CardKitFileOpen(image, filing::kImageWrite);
    if (handle == 0) {
        m_context->logLine(kLogError, image + " : " + texts.text(kTextFileOpenError));
        return kResultCsvSetFailed;
    }
    // Discards a half-written image. The handle is closed before the file is removed, and close is
    // false where the handle is already closed, so that it is not closed twice.
    const auto fail = [&](bool close) {
        if (close) kit.CardKitFileClose(handle);
        std::error_code error;
        fs::remove(image, error);
        return kResultCsvSetFailed;
    };
    if (int32_t code = writeHeaders(handle)) {
        kit.CardKitFileClose(handle);
        m_context->logLine(kLogError, codeText(code, image));
        return fail(false);
    }
    if (MakeFilingBlocksFromCSV(csvFolderOf(headerFile), zero, handle, image) != 0) return fail(true);
    if (int32_t code = kit.CardKitEndHdrWrite(handle)) {
        m_context->logLine(kLogError, codeText(code, image));
        return fail(false);  // the library closed the image
    }
    return 0;
}

int32_t CImageBuilder::MakeFilingBlocksFromCSV(const std::string& folder, int16_t zeroSuppress,
                                               int32_t handle, const std::string& image) {
    const platform::StringTable& texts = downloadTexts();
    CardKitApi& kit = *m_context->cardKit;
    for (const FILEHDR& file : m_files) {
        const std::string path = csvFilePath(folder, file.File_number, zeroSuppress);
        try {
            // At least two columns are read even when the file has a single block.
            const int32_t columns = std::max<int32_t>(file.Block_counts, 2);
            if (file.Device_counts > kMaxCsvWordsFirst) throw RunTimeError(kErrOverflow, "Overflow");
            // One reading serves both layouts: the two rows more that a file with the "Send Block"
            // rows needs are read anyway (a file ends where it ends).
            CRangeSet range(kDownloadRangeBuild);
            // Sized for the longer layout: 100 device words give 112 rows.
            range.SetWorkRange(1, 1, file.Device_counts + 12, columns);
            if (range.GetFlashCSV(path, m_context->log) != 0) return filing::kHeaderReadError;
            std::string label;
            range.GetValue(9, 1, label);
            // The row just above the first item. Under a "Block" label in row 9 the items start at
            // row 11, otherwise at row 13.
            int32_t r0 = kFirstRowAfterBlockRow;
            if (!startsWithBlock(label)) {
                if (file.Device_counts > kMaxCsvWordsSecond) throw RunTimeError(kErrOverflow, "Overflow");
                r0 = kFirstRowAfterSendRows;
            }
            // A file cut short would send zeros for its missing items: refused.
            const int32_t n = itemCount(file);
            // r0 + n is the row of the last item, so 50 items below a "Block" row are probed at
            // row 60.
            if (range.cell(r0 + n, 1).type() == automation::VarType::Empty) {
                m_context->logLine(kLogError, path + " : " + texts.text(filing::kHeaderReadError));
                return filing::kHeaderReadError;
            }
            int32_t code = kit.CardKitFileHdrWrite(handle, file);
            bool decodeFailed = false;
            if (code == 0) code = writeBlocks(range, file, 1, file.Block_counts, r0, handle, decodeFailed);
            // Tested before code because the two failures blame different files: a value that
            // cannot be decoded is logged with the CSV path, a CardKit code with the image.
            if (decodeFailed) {
                m_context->logLine(kLogError, path + " : " + texts.text(filing::kHeaderReadError));
                return filing::kHeaderReadError;
            }
            if (code != 0) {
                m_context->logLine(kLogError, codeText(code, image));
                return filing::kHeaderReadError;
            }
        } catch (const RunTimeError& error) {
            m_context->logLine(kLogError, path + " : " + std::to_string(error.number) + " : " + error.what());
            return filing::kHeaderReadError;
        }
    }
    return 0;
}

}  // namespace actions::filing_download
