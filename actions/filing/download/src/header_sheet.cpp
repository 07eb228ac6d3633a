// ReadHeaderSheet (see image_builder.h): the "Header" sheet of a filing workbook, by worksheet
// position, into the image headers; the counts a user may have edited are checked against the
// sheet before any array is sized by them.
#include "actions/filing_download/image_builder.h"

#include "actions/filing_download/download_texts.h"

#include <stdexcept>

namespace actions::filing_download {
namespace {

constexpr int32_t kValueColumn = 2;
constexpr uint16_t kKindWord = 2;
constexpr uint16_t kKindLong = 6;

struct SheetDataError : std::runtime_error {
    SheetDataError() : std::runtime_error("header sheet") {}
};

// Cells read the way the automation conversions read them: empty is 0, "&H" hexadecimal, out of
// range or not a number fails.
class HeaderCells {
public:
    explicit HeaderCells(CRangeSet& range) : m_range(range) {}

    int16_t word(int32_t row, int32_t column = kValueColumn) {
        int16_t value = 0;
        if (m_range.GetValueINT(row, column, value) != 0) throw SheetDataError();
        return value;
    }
    int32_t dword(int32_t row, int32_t column = kValueColumn) {
        int32_t value = 0;
        if (m_range.GetValueLNG(row, column, value) != 0) throw SheetDataError();
        return value;
    }
    uint8_t byte(int32_t row) {
        const int32_t value = dword(row);
        if (value < 0 || value > 255) throw SheetDataError();
        return static_cast<uint8_t>(value);
    }
    std::string text(int32_t row, int32_t column = kValueColumn) {
        std::string value;
        if (m_range.GetValue(row, column, value) != 0) throw SheetDataError();
        return value;
    }
    // A status cell: a text that must be the number 0 (an empty cell fails).
    void zeroStatus(int32_t row, int32_t column) {
        const std::string value = text(row, column);
        double number = 1;
        if (value.empty() || automation::FAILED(automation::Variant(value).toDouble(&number)) ||
            number != 0)
            throw SheetDataError();
    }
    // A count that sizes a table of one column per entry from column 2: never negative, never
    // beyond the sheet's used columns.
    void checkColumns(int32_t count) const {
        const int64_t lastColumn = int64_t{m_range.originColumn()} + m_range.columns() - 1;
        if (count < 0 || int64_t{count} + 1 > lastColumn) throw SheetDataError();
    }

private:
    CRangeSet& m_range;
};

}  // namespace

int16_t CImageBuilder::ReadHeaderSheet(CRangeSet& range) {
    CardKitApi& kit = *m_context->cardKit;
    HeaderCells cells(range);
    try {
        if (cells.dword(1) == 0) throw SheetDataError();  // "File Status"
        m_graph = GRAFHDR{};
        m_graph.Hdr_code = cells.byte(2);
        m_graph.Hdr_size = cells.byte(3);
        m_graph.Data_size = cells.dword(4);
        m_graph.File_attr = cells.word(5);
        m_graph.File_number = cells.word(6);
        m_graph.KX_Type = cells.word(7);
        m_graph.File_data = cells.dword(8);
        m_graph.dummy = cells.word(9);
        kit.CardKitStrToByte(cells.text(10), m_graph.Comment, kCommentBytes);
        m_esc = ESCHDR{cells.dword(11), cells.dword(12), cells.dword(13), cells.dword(14),
                       cells.dword(15)};

        const int32_t dleCount = cells.dword(16);
        cells.checkColumns(dleCount);
        m_dles.assign(static_cast<size_t>(dleCount), DLEHDR{});
        for (int32_t i = 1; i <= dleCount; ++i) {
            DLEHDR& d = m_dles[i - 1];
            d.DLE_Type = cells.word(17, i + 1);
            d.File_number = cells.word(18, i + 1);
            d.Device_code = cells.word(19, i + 1);
            d.Start_adr = cells.word(20, i + 1);
            kit.CardKitStrToByte(cells.text(21, i + 1), d.Comment, kCommentBytes);
        }

        cells.zeroStatus(22, kValueColumn);  // "Data status"
        m_folder = FOLDHDR{};
        m_folder.Fold_number = cells.word(23);
        m_folder.Fold_size = cells.dword(24);
        m_folder.File_counts = cells.word(25);
        m_folder.dummy = cells.word(26);
        cells.checkColumns(m_folder.File_counts);

        m_files.assign(static_cast<size_t>(m_folder.File_counts), FILEHDR{});
        for (int32_t j = 1; j <= m_folder.File_counts; ++j) {
            cells.zeroStatus(27, j + 1);
            FILEHDR& f = m_files[j - 1];
            f.File_number = cells.word(28, j + 1);
            f.File_size = cells.word(29, j + 1);
            f.Block_counts = cells.word(30, j + 1);
            f.Device_counts = cells.word(31, j + 1);
            f.mode = cells.word(32, j + 1);
            // The device text in the conversion of the file's width, as the upload wrote it.
            const uint16_t kind = (f.mode & kModeLongItems) != 0 ? kKindLong : kKindWord;
            uint16_t code = 0;
            uint16_t address = 0;
            if (m_context->easy->EasyStrToDevAdrM(m_context->serverHandle, cells.text(35, j + 1), code,
                                                  address, m_context->nodeValue, kind) == 0)
                throw SheetDataError();
            f.Device_code = static_cast<int16_t>(code);
            f.Start_adr = static_cast<int16_t>(address);
        }
        return kDecodeOk;
    } catch (const SheetDataError&) {
        dataError();
        return kDecodeDataError;
    }
}

}  // namespace actions::filing_download
