// The filing image reader of CDataMem (see data_mem.h): the headers in CardKit's order, then per
// file its work range filled with labels, mode rows, block names and items in their display form.
#include "actions/filing/data_mem.h"

#include "actions/filing/filing_texts.h"

#include "actions/common/action_helpers.h"
#include "actions/common/run_time_error.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace actions::filing {
namespace {

// Labels for rows 1 to 10 of column 1. MakeFileRange, SetModeRows and the block readers put the
// values beside them by row number, so a change of order here must be made there too.
const char* const kRowLabels[] = {"FILING DATA",    "Description",     "No of Data Blocks",
                                  "No of Data Items", "Address",       "Data Format",
                                  "Display Format",  "Code",           "Send Block Name",
                                  "Send Block Number"};
// Must equal the number of labels, since the loop in MakeFileRange uses it to index them.
constexpr int32_t kLabelRows = 10;
constexpr int32_t kFirstItemRow = 13;
constexpr uint16_t kKindWord = 2;
constexpr uint16_t kKindLong = 6;

// Upper-case digits without prefix or leading zeros: 255 gives FF and 0 gives 0.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%" PRIX32, value);
    return text;
}

// Cells are filled with text throughout, numbers included.
automation::Variant text(const std::string& value) {
    return automation::Variant(value);
}

// The item count of a 32-bit file of `devices` device words: one per word, or half as many with a
// half going to the even count.
int32_t longItemCount(const FILEHDR& file) {
    if ((file.Device_code & kDeviceCodeItemPerWord) != 0) return file.Device_counts;
    // In the default rounding mode, 5 words give 2.5 and so 2 items, while 7 words give 3.5 and so
    // 4.
    return static_cast<int32_t>(std::nearbyint(file.Device_counts / 2.0));
}

}  // namespace

// Blanks are taken off the end only; a text of nothing but blanks becomes empty.
std::string bufferText(const std::string& buffer) {
    std::string out = TrimNull(buffer);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Counts from 1. The pointer is borrowed and ends with the next ClearData or read; it is null for
// a number out of range and for a file whose range was not made.
CRangeSet* CDataMem::range(int32_t i) {
    if (i < 1 || static_cast<size_t>(i) > m_ranges.size()) return nullptr;
    return m_ranges[static_cast<size_t>(i) - 1].get();
}

bool CDataMem::longFile(int32_t i) const {
    return i >= 1 && static_cast<size_t>(i) <= m_longFlags.size() &&
           m_longFlags[static_cast<size_t>(i) - 1] != 0;
}

// Writes the log line itself and returns kStepLogged, which tells ReadBinFile not to log the
// failure a second time.
int32_t CDataMem::logged(const std::string& prefix, int32_t number, const std::string& description) {
    m_context->logLine(kLogError, prefix + std::to_string(number) + " : " + description);
    return kStepLogged;
}

void CDataMem::ClearData() {
    m_read = false;
    m_tooManyBlocks = false;
    m_tooManyBlocksFile = 0;
    m_header.reset();
    m_ranges.clear();
    m_longFlags.clear();
    m_fileCount = 0;
}

// Returns 0, kResultOpenBinary when the image cannot be opened, or kResultAnalyseBinary when a
// step fails. An unreadable path is turned away before ClearData, so earlier data survives it;
// after that point a failure leaves partial data with m_read false.
int32_t CDataMem::ReadBinFile(const std::string& sBinPath) {
    const platform::StringTable& texts = filingTexts();
    if (GetFileAttrib(sBinPath) == kAttribUnreadable) {
        m_context->logLine(kLogInformation, sBinPath + " : " + texts.text(kTextCantOpenFile));
        return kResultOpenBinary;
    }
    ClearData();
    CardKitApi& kit = *m_context->cardKit;
    m_handle = kit.CardKitFileOpen(sBinPath, kImageRead);
    if (m_handle == 0) {
        m_context->logLine(kLogError, sBinPath + texts.text(kTextFileOpenError));
        return kResultOpenBinary;
    }
    // The steps follow the order of the image and build on each other: the first creates m_header
    // and the DLE count, the third sets the file count. A nonzero code skips the rest.
    int32_t code = ReadGrafHdr();
    if (code == 0) code = ReadDLEHdrs();
    if (code == 0) code = ReadFoldHdr();
    if (code == 0) code = ReadFileHdrs();
    // Closes the image once for success and failure alike, before the code is turned into a
    // message.
    kit.CardKitFileClose(m_handle);
    m_handle = 0;
    if (code == 0) {
        m_read = true;
        return 0;
    }
    switch (code) {
        case kCodeMemoryRequest:
            m_context->logLine(kLogError, "CardKit.dll/" + texts.text(kTextMemoryRequest));
            break;
        case kCodeUnknown:
            m_context->logLine(kLogError, "CardKit.dll/" + texts.text(kTextUnknownError));
            break;
        case kCodeFileOpen:
            m_context->logLine(kLogError, sBinPath + texts.text(kTextFileOpenError));
            break;
        case kCodeFileRead:
            m_context->logLine(kLogError, sBinPath + texts.text(kTextFileReadError));
            break;
        case kStepLogged:
            break;
        default:
            m_context->logLine(kLogError, " UNKNOW ERROR No =  (0x" + hex(static_cast<uint32_t>(code)) + ")");
            break;
    }
    return kResultAnalyseBinary;
}

// A nonzero code from CardKit is passed up unchanged. The count becomes a table size in the next
// step, so a negative one is refused here.
int32_t CDataMem::ReadGrafHdr() {
    GRAFHDR graph{};
    ESCHDR esc{};
    int32_t dleCount = 0;
    if (int32_t code = m_context->cardKit->CardKitGrafHdrRead(m_handle, graph, esc, dleCount)) return code;
    if (dleCount < 0) return logged("READ Error:ErrorNo. = ", kErrOverflow, "Overflow");
    m_header = std::make_unique<CCsvHeader>(m_context->log);
    m_header->SetGraphHeader(graph);
    m_header->SetESCHeader(esc);
    m_header->SetDLECounts(dleCount);
    return 0;
}

int32_t CDataMem::ReadDLEHdrs() {
    const int32_t n = m_header->GetDLECounts();
    // An empty table needs no read, and the call would get no usable buffer.
    if (n == 0) return 0;
    std::vector<DLEHDR> headers(static_cast<size_t>(n));
    if (int32_t code = m_context->cardKit->CardKitDLEHdrRead(m_handle, headers.data())) return code;
    // The vector counts from 0 and the header from 1, so record 1 is headers[0].
    for (int32_t i = 1; i <= n; ++i) m_header->SetDLEHeader(headers[static_cast<size_t>(i) - 1], i);
    return 0;
}

int32_t CDataMem::ReadFoldHdr() {
    FOLDHDR folder{};
    if (int32_t code = m_context->cardKit->CardKitFoldHdrRead(m_handle, folder)) return code;
    m_header->SetFolderHeader(folder);
    m_fileCount = folder.File_counts > 0 ? folder.File_counts : 0;
    m_longFlags.assign(static_cast<size_t>(m_fileCount), 0);
    m_ranges.clear();
    // Makes one empty slot for each file. The slots own their ranges and cannot be copied, hence
    // resize and not assign.
    m_ranges.resize(static_cast<size_t>(m_fileCount));
    return 0;
}

// The CardKit calls carry no position, so the reads must follow the image: one file header, then
// all the blocks of that file, then the next header.
int32_t CDataMem::ReadFileHdrs() {
    for (int32_t i = 1; i <= m_fileCount; ++i) {
        FILEHDR file{};
        int32_t flag = 0;
        if (int32_t code = m_context->cardKit->CardKitFileHdrRead(m_handle, file, flag)) return code;
        // Must be stored before MakeFileRange, which asks longFile(i) how to read the items.
        m_longFlags[static_cast<size_t>(i) - 1] = flag;
        // Only the first file over the limit is remembered, and reading goes on.
        if (file.Block_counts > kMaxSheetBlocks && !m_tooManyBlocks) {
            m_tooManyBlocks = true;
            m_tooManyBlocksFile = file.File_number;
        }
        if (int32_t code = MakeFileRange(file, i)) return code;
    }
    return 0;
}

// The casts keep codes and addresses above 32767 from arriving as negative numbers.
std::string CDataMem::addressText(const FILEHDR& file, bool longItems) const {
    std::string textOut;
    m_context->easy->EasyDevAdrToStrM(m_context->serverHandle, textOut,
                                      static_cast<uint16_t>(file.Device_code),
                                      static_cast<uint16_t>(file.Start_adr), m_context->nodeValue,
                                      longItems ? kKindLong : kKindWord);
    return bufferText(textOut);
}

// Stores the header, checks the size, fills the upper rows of the sheet and then reads the blocks
// into it. Item counts are in items, so a 32-bit file may have half as many as its device words.
int32_t CDataMem::MakeFileRange(const FILEHDR& file, int32_t i) {
    m_header->SetFileHeader(file, i);
    const bool longItems = longFile(i);
    const int32_t items = longItems ? longItemCount(file) : file.Device_counts;
    // The row count is a 16-bit quantity.
    if (items < 0 || items > kMaxItemCount) return logged("READ Error:ErrorNo. = ", kErrOverflow, "Overflow");
    // The header values go into column 2, so two columns are needed even for a file with one block
    // or none.
    const int32_t columns = Max(file.Block_counts, 2);
    // Twelve rows stand above the items: ten labels, the block title and the block name. With 100
    // items and 3 blocks that makes 112 * 3 = 336 cells. The product is taken in 64 bits so it
    // cannot overflow before the check.
    if (int64_t{items + 12} * columns > kMaxRangeCells)
        return logged("READ Error:ErrorNo. = ", kErrOutOfMemory, "Out of memory");
    auto range = std::make_unique<CRangeSet>();
    if (int32_t error = range->SetWorkRange(1, 1, items + 12, columns))
        return logged("READ Error:ErrorNo. = ", error, range->lastError());
    for (int32_t row = 1; row <= kLabelRows; ++row)
        range->SetValue(row, 1, text(kRowLabels[row - 1]));

    // The first DLE header of the same file number gives the description.
    std::string description = "File no. " + std::to_string(file.File_number);
    for (int32_t d = 1; d <= m_header->GetDLECounts(); ++d) {
        // Cleared on each round, because GetDLEHeader leaves it alone when the index does not fit.
        DLEHDR dle{};
        m_header->GetDLEHeader(d, dle);
        if (dle.File_number == file.File_number) {
            description = bufferText(m_context->cardKit->CardKitByteToStr(dle.Comment, kCommentBytes));
            break;
        }
    }
    range->SetValue(2, 2, text(description));
    range->SetValue(3, 2, text(std::to_string(file.Block_counts)));
    range->SetValue(4, 2, text(std::to_string(items)));
    range->SetValue(5, 2, text(addressText(file, longItems)));
    // Moving the owner does not move the range itself, so this reference stays good. The range is
    // stored before its blocks are read, so a failed block leaves it partly filled.
    CRangeSet& filled = *range;
    m_ranges[static_cast<size_t>(i) - 1] = std::move(range);
    return longItems ? ReadLongBlocks(file, filled, items) : ReadWordBlocks(file, filled, items);
}

// Format 0 writes "0" and lets the code bit choose row 8. Other formats write their number and
// "0", except 3, which leaves rows 7 and 8 unset. Rows 9 and 10 are written in every case.
void CDataMem::SetModeRows(CRangeSet& range, int16_t mode) {
    const int format = mode & kModeDisplayFormat;
    if (format == 0) {
        range.SetValue(7, 2, text("0"));
        range.SetValue(8, 2, text((mode & kModeCode) != 0 ? "1" : "0"));
    } else if (format != 3) {
        range.SetValue(7, 2, text(std::to_string(format)));
        range.SetValue(8, 2, text("0"));
    }
    range.SetValue(9, 2, text((mode & kModeSendBlockName) != 0 ? "1" : "0"));
    range.SetValue(10, 2, text((mode & kModeSendBlockNumber) != 0 ? "1" : "0"));
}

namespace {

// Reads every block of a file with `readBlock` (one CardKit block read into the values) and puts
// row 11 "Block" + (b - 1), row 12 the block's name and each item's display text (`shown`) into
// column b.
template <class Item, class Read, class Show>
int32_t putBlocks(const FILEHDR& file, CRangeSet& range, int32_t items, Read readBlock, Show shown) {
    // One buffer serves all the blocks, each read overwriting the last.
    std::vector<Item> values(static_cast<size_t>(items));
    for (int32_t b = 1; b <= file.Block_counts; ++b) {
        FilingBlockName name{};
        if (int32_t code = readBlock(name, values.data())) return code;
        // A name may fill its whole field, so the closing zero is forced before it is used as a C
        // string.
        name.text[sizeof name.text - 1] = '\0';
        // Titles count from 0 and columns from 1, so column 1 is headed Block0.
        range.SetValue(11, b, text("Block" + std::to_string(b - 1)));
        range.SetValue(12, b, text(bufferText(name.text)));
        // Item k goes to row k + 12, which puts the first item in row 13, right below the block
        // name.
        for (int32_t k = items; k >= 1; --k)
            range.SetValue(k + 12, b, text(shown(values[static_cast<size_t>(k) - 1])));
    }
    return 0;
}

}  // namespace

int32_t CDataMem::ReadWordBlocks(const FILEHDR& file, CRangeSet& range, int32_t items) {
    range.SetValue(6, 2, text("0"));
    SetModeRows(range, file.mode);
    // Any format other than 0 means hexadecimal, and the code bit then has no effect on the items.
    const bool hexadecimal = (file.mode & kModeDisplayFormat) != 0;
    const bool signedItems = (file.mode & kModeCode) != 0;
    return putBlocks<int16_t>(
        file, range, items,
        [&](FilingBlockName& name, int16_t* values) {
            return m_context->cardKit->CardKitiBlockDataRead(m_handle, name, values, items);
        },
        [&](int16_t v) {
            // The cast to 16 bits comes before the widening, so -1 shows as FFFF and not FFFFFFFF.
            // Without hexadecimal it shows as -1 when signed and 65535 when not.
            return hexadecimal   ? hex(static_cast<uint16_t>(v))
                   : signedItems ? std::to_string(v)
                                 : std::to_string(static_cast<uint16_t>(v));
        });
}

int32_t CDataMem::ReadLongBlocks(const FILEHDR& file, CRangeSet& range, int32_t items) {
    range.SetValue(6, 2, text("1"));
    SetModeRows(range, file.mode);
    const bool hexadecimal = (file.mode & kModeDisplayFormat) != 0;
    const bool signedItems = (file.mode & kModeCode) != 0;
    const bool swapped = (file.Device_code & kDeviceCodeSwappedHalves) != 0;
    return putBlocks<int32_t>(
        file, range, items,
        [&](FilingBlockName& name, int32_t* values) {
            return m_context->cardKit->CardKitlBlockDataRead(m_handle, name, values, items);
        },
        [&](int32_t item) {
            auto v = static_cast<uint32_t>(item);
            // Exchanges the two 16-bit halves before any sign is applied: 0x12345678 becomes
            // 0x56781234. The value is unsigned here, so the right shift brings in zeros and not
            // copies of the sign bit.
            if (swapped) v = (v << 16) | (v >> 16);
            return hexadecimal   ? hex(v)
                   : signedItems ? std::to_string(static_cast<int32_t>(v))
                                 : std::to_string(v);
        });
}

}  // namespace actions::filing
