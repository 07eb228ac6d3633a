// Reading a node's CSV file line by line through TolEasy's CSV reader.
#include "report/csv_file_access.h"

#include "report/easy_functions.h"
#include "report/error_model.h"
#include "report/routines.h"

namespace report {

// Reads a text file line by line and splits single lines into fields with a TolEasy reader.
// OpenCSVFile holds back the head lines, which NextHeadLine later loads one at a time; ReadLine
// gives the lines after them, and SetBuffer loads a line for parsing. One reader handle is shared
// by head and data lines, so loading a line ends the reader of the one before. IsNextData is to be
// asked before GetNextData, which does not check the handle itself.
CCSVFileAccess::~CCSVFileAccess() {
    try {
        DestoryObject();
    } catch (...) {
        // TolEasy cannot be had any more: the reader went with it.
    }
}

void CCSVFileAccess::OpenCSVFile(const std::string& path, int16_t headLineCount) {
    CloseCSVFile();
    m_headLines.clear();
    m_iHeadCount = 0;
    m_iHeadCursor = 0;
    m_file.clear();
    m_file.open(path, std::ios::binary);
    if (!m_file.is_open()) {
        SetErrorDetailText(path);
        throw ReportError(kCsvFileNotOpened, "Unable to open designated CSV file (" + path + ").");
    }
    m_iHeadCount = headLineCount;
    for (int16_t i = 0; i < headLineCount; ++i) {
        std::string line;
        // A file with fewer lines than headLineCount is refused as a whole, blank lines counting
        // as lines.
        if (!ReadLine(line)) {
            CloseCSVFile();
            m_headLines.clear();
            throw ReportError(kCsvHeaderCorrupted, "File header is corrupted - unable to read.");
        }
        m_headLines.push_back(std::move(line));
    }
}

bool CCSVFileAccess::NextHeadLine() {
    // After a failed open the count can exceed the lines kept, so the list's size is checked too.
    if (m_iHeadCursor >= m_iHeadCount ||
        static_cast<size_t>(m_iHeadCursor) >= m_headLines.size())
        return false;
    m_strHeadLine = m_headLines[static_cast<size_t>(m_iHeadCursor)];
    SetBuffer(m_strHeadLine);
    ++m_iHeadCursor;
    return true;
}

bool CCSVFileAccess::ReadLine(std::string& line) {
    if (!m_file.is_open()) return false;
    std::streambuf* in = m_file.rdbuf();
    line.clear();
    using Traits = std::streambuf::traits_type;
    int c = in->sbumpc();
    // Only an end of file before the first byte means no line: "a\r\n\nb" gives "a", "" and "b",
    // the last without a line break.
    if (c == Traits::eof()) return false;
    for (; c != Traits::eof(); c = in->sbumpc()) {
        if (c == '\n') break;
        if (c == '\r') {
            if (in->sgetc() == '\n') in->sbumpc();
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    return true;
}

void CCSVFileAccess::endReader() {
    if (m_hParse == 0) return;
    const uint32_t handle = m_hParse;
    // Cleared before the call, so a call that throws cannot lead to the same handle being ended
    // twice.
    m_hParse = 0;
    easy::CSVToEnd(handle);
}

void CCSVFileAccess::SetBuffer(const std::string& line) {
    endReader();
    m_hParse = easy::CSVToStart(line);
}

bool CCSVFileAccess::IsNextData() {
    return m_hParse != 0 && easy::IsCSVEnd(m_hParse) == 0;
}

std::string CCSVFileAccess::GetNextData() {
    std::string field;
    easy::CSVToStr(m_hParse, &field);
    return field;
}

void CCSVFileAccess::CloseCSVFile() {
    endReader();
    if (m_file.is_open()) m_file.close();
}

void CCSVFileAccess::DestoryObject() {
    CErrCtrl keep;
    // An error already pending outlives the closing, even when the closing fails as well.
    keep.Push();
    runStep([&] { CloseCSVFile(); });
    keep.Pop();
}

}  // namespace report
