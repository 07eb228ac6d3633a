// The work range's CSV members (see range_set.h): each row one CSV record through TolEasy's
// packed strings, whose dialect is the files' format; the file written and read as UTF-8 text
// with CR LF line ends. Every error is caught here and turned into a message id.
#include "actions/common/range_set.h"

#include "actions/common/run_time_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <new>
#include <string>
#include <system_error>

namespace actions {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCsvWrite = "CSV Write :";
constexpr const char* kLineEnd = "\r\n";

// True when `text` leaves a quoted field open (an odd number of double quotes).
bool insideQuotes(const std::string& text) {
    // Most records hold no quote at all: one memchr tells.
    const char* at = static_cast<const char*>(std::memchr(text.data(), '"', text.size()));
    if (at == nullptr) return false;
    const size_t quotes = static_cast<size_t>(std::count(at, text.data() + text.size(), '"'));
    return quotes % 2 == 1;
}

// True when the file ends inside a line (its last byte is no line feed).
bool endsInsideLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() <= 0) return false;
    in.seekg(-1, std::ios::end);
    char last = '\n';
    in.get(last);
    return last != '\n';
}

// The lines of a file as getline gives them (without their line feed; a last line without one
// too), read from it in large blocks: a line is one search and one copy, not a read per character.
class LineReader {
public:
    explicit LineReader(std::istream& in) : m_in(in), m_block(new char[kBlock]) {}

    // The next line into `line`: false at the end of the file.
    bool next(std::string& line) {
        line.clear();
        bool any = false;
        for (;;) {
            if (m_at == m_size && !refill()) return any;
            const char* start = m_block.get() + m_at;
            const size_t left = m_size - m_at;
            if (const void* feed = std::memchr(start, '\n', left)) {
                const size_t length = static_cast<size_t>(static_cast<const char*>(feed) - start);
                line.append(start, length);
                m_at += length + 1;
                return true;
            }
            line.append(start, left);
            m_at = m_size;
            any = true;
        }
    }

private:
    static constexpr size_t kBlock = 64 * 1024;

    bool refill() {
        m_at = 0;
        m_size = 0;
        if (!m_in.read(m_block.get(), kBlock) && m_in.gcount() == 0) return false;
        m_size = static_cast<size_t>(m_in.gcount());
        return m_size > 0;
    }

    std::istream& m_in;
    std::unique_ptr<char[]> m_block;
    size_t m_at = 0;
    size_t m_size = 0;
};

}  // namespace

void RangeSetLog::line(uint8_t level, const std::string& text) const {
    if (easy != nullptr) easy->EasyOutputLog(level, tag, text);
}

std::string RangeSetLog::text(uint32_t id) const {
    return texts != nullptr ? texts->text(id) : std::string();
}

int32_t CRangeSet::writeCsvRow(int32_t row, std::string& out, const RangeSetLog& log) {
    TolEasyApi& easy = *log.easy;
    const uint32_t builder = easy.ToCSVStart();
    if (builder == 0) {
        if (m_build.csvWriteLines) log.line(kLogError, kCsvWrite + log.text(kTextWriteDataError));
        return kTextWriteDataError;
    }
    std::string text;
    for (int32_t c = 0; c < m_columns; ++c) {
        text.clear();
        m_cells.toText(static_cast<size_t>(row - 1) * m_columns + c, &text);
        if (int32_t code = easy.StrToCSV(builder, text)) {
            const std::string reason = easy.EasyLoadErrorMessage(code);
            std::string ended;
            easy.ToCSVEnd(builder, ended);
            if (m_build.csvWriteLines)
                log.line(kLogError, kCsvWrite + log.text(kTextWriteDataError) + reason);
            return kTextWriteDataError;
        }
    }
    std::string line;
    if (int32_t code = easy.ToCSVEnd(builder, line)) {
        if (m_build.csvWriteLines)
            log.line(kLogError, kCsvWrite + log.text(kTextWriteDataError) + easy.EasyLoadErrorMessage(code));
        return kTextWriteDataError;
    }
    out = std::move(line);
    return 0;
}

int32_t CRangeSet::FlashCSV(const std::string& sPath, bool fAppend, const RangeSetLog& log) {
    if (m_columns < 1 || m_rows < 1 || log.easy == nullptr) return kTextWriteDataError;
    // The error line of this member: the upload build begins it with "CSV Write :".
    const auto errorLine = [&](int32_t number, const std::string& description) {
        const std::string body = " : ERR No = " + std::to_string(number) + ", " + description;
        log.line(kLogError, m_build.csvWriteLines ? kCsvWrite + sPath + body : sPath + body);
    };
    std::error_code error;
    if (fs::is_directory(sPath, error)) {
        errorLine(kErrPathFileAccess, "Path/File access error");
        return kTextWriteDataError;
    }
    const bool breakFirst = fAppend && endsInsideLine(sPath);
    std::ofstream out(sPath, std::ios::binary | (fAppend ? std::ios::app : std::ios::trunc));
    if (!out) {
        if (!m_build.csvWriteLines) {
            errorLine(kErrPathFileAccess, "Path/File access error");
            return kTextWriteDataError;
        }
        log.line(kLogError, kCsvWrite + sPath + log.text(kTextCantOpenFile));
        return kTextCantOpenFile;
    }
    if (breakFirst) out << kLineEnd;
    for (int32_t r = 1; r <= m_rows; ++r) {
        std::string line;
        if (writeCsvRow(r, line, log) != 0) {
            if (m_build.csvWriteLines)
                log.line(kLogError, kCsvWrite + sPath + log.text(kTextWriteDataError));
            return kTextWriteDataError;
        }
        out << line << kLineEnd;
        if (!out) {
            errorLine(kErrPathFileAccess, "Path/File access error");
            return kTextWriteDataError;
        }
    }
    out.close();
    if (!out) {
        errorLine(kErrPathFileAccess, "Path/File access error");
        return kTextWriteDataError;
    }
    log.line(kLogInformation, sPath + " : NEW");
    return 0;
}

int32_t CRangeSet::readCsvRow(int32_t row, const std::string& record, PackedRow& fields,
                              const RangeSetLog& log) {
    TolEasyApi& easy = *log.easy;
    // The row's fields at once: the packed-text reader's CSVToStr per column, as one call.
    const int32_t code = easy.CSVToStrs(record, static_cast<uint32_t>(m_columns), fields);
    if (code == kNoPackedReader) {
        log.line(kLogError, log.text(kTextReadDataError));
        return kTextReadDataError;
    }
    // Every field given is stored, the one that stopped the row too.
    const size_t first = static_cast<size_t>(row - 1) * m_columns;
    m_cells.setTexts(first, fields.texts, fields.ends.data(), fields.size());
    if (code != 0) {
        log.line(kLogError, log.text(kTextReadDataError) + easy.EasyLoadErrorMessage(code));
        return kTextReadDataError;
    }
    return 0;
}

int32_t CRangeSet::GetFlashCSV(const std::string& sPath, const RangeSetLog& log) {
    if (m_columns < 1 || m_rows < 1 || log.easy == nullptr) return kTextReadDataError;
    const auto errorLine = [&](int32_t number, const std::string& description) {
        log.line(kLogError, " ERR No = " + std::to_string(number) + ", " + description);
        return kTextReadDataError;
    };
    std::error_code error;
    if (!fs::is_regular_file(sPath, error)) return errorLine(kErrFileNotFound, "File not found");
    std::ifstream in(sPath, std::ios::binary);
    if (!in) return errorLine(kErrPathFileAccess, "Path/File access error");
    // The file's texts (less separators and line ends) fit in its size; the store takes that as
    // a capped hint, since the range may cover only the file's first rows.
    if (const auto size = fs::file_size(sPath, error); !error)
        m_cells.reserveTexts(static_cast<size_t>(std::min<uintmax_t>(size, SIZE_MAX)));
    // One record and one row of fields serve every row.
    LineReader lines(in);
    std::string record;
    PackedRow fields;
    for (int32_t r = 1; r <= m_rows; ++r) {
        // One record: a line, and the lines that follow while a quoted field is open.
        if (!lines.next(record)) {
            if (m_build.csvReadStopsAtEnd) return 0;
            return errorLine(kErrPastEndOfFile, "Input past end of file");
        }
        while (insideQuotes(record)) {
            std::string more;
            if (!lines.next(more)) break;
            record += '\n';
            record += more;
        }
        if (!record.empty() && record.back() == '\r') record.pop_back();
        try {
            if (readCsvRow(r, record, fields, log) != 0) return kTextReadDataError;
        } catch (const std::bad_alloc&) {
            return errorLine(kErrOutOfMemory, "Out of memory");
        }
    }
    return 0;
}

}  // namespace actions
