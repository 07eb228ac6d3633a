// The TemporarySettingsFile as the Settings dialog reads and writes it.
#include "report_panel/settings_file.h"

#include "report_panel/blanks.h"
#include "report_panel/panel_texts.h"

#include "toleasy/toleasy.h"

#include "platform/utf8.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace report_panel {

namespace {

// The buffer a sheet name is fetched into, as the server's table holds it.
constexpr uint32_t kSheetNameBuffer = 32;
// An error text shown after string 37 is cut to this many bytes (whole characters).
constexpr size_t kMaxErrorTextBytes = 255;
// A file larger than this is refused as a read error rather than held in memory.
constexpr off_t kMaxFileBytes = 64 * 1024 * 1024;

// One line of the file: every CR LF, CR or LF inside becomes one blank.
std::string oneLine(const std::string& value) {
    // The file has one value per line and no field names, so a line break inside a value would
    // shift every value after it. NUL is replaced too, because the reader also ends a line there.
    // "a\r\nb" becomes "a b".
    std::string line;
    line.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
            line.push_back(' ');
        } else if (c == '\0') {
            line.push_back(' ');
        } else {
            line.push_back(c);
        }
    }
    return line;
}

// A blank line leaves the field as it was, so the defaults in data survive. An action name already
// set by the caller wins over the stored one. When the file ends early, more becomes false and
// ParseSettings reads no further section.
void readHeader(SettingsLineReader& in, SettingsFileData& data, bool& more) {
    const std::string name = in.next();
    if (data.actionName.empty() && !name.empty()) data.actionName = name;
    if (in.atEnd()) return (void)(more = false);
    in.next();  // the settings-present flag: always "1" from this writer, not used
    if (in.atEnd()) return (void)(more = false);
    if (const std::string v = in.next(); !v.empty()) data.usePanel = v == "1";
    if (in.atEnd()) return (void)(more = false);
    // No end test is needed between these three: past the end next() gives an empty text, which
    // changes nothing.
    if (const std::string v = in.next(); !v.empty()) data.panelX = LeadingInteger(v);
    if (const std::string v = in.next(); !v.empty()) data.panelY = LeadingInteger(v);
    if (const std::string v = in.next(); !v.empty()) data.autoRegister = v == "1";
    more = !in.atEnd();
}

// Returns the command line each stored index names: null for a dropped entry.
std::vector<CommandLinePtr> readCommandLines(SettingsLineReader& in, SettingsFileData& data,
                                             const SheetExistsFn& sheetExists) {
    // Has one slot per stored entry, dropped ones included, because the layout refers to lines by
    // stored position. If entry 1 of 0 to 2 is dropped, stored index 2 still finds its line,
    // although that line is now second in the list.
    std::vector<CommandLinePtr> byStoredIndex;
    // A missing, unreadable or negative count gives no entries; one that is too large ends with
    // the file.
    const int32_t count = LeadingInteger(in.next());
    for (int32_t i = 0; i < count && !in.atEnd(); ++i) {
        auto entry = std::make_shared<CCommandLineEntry>();
        entry->name = in.next();
        entry->command = in.next();
        const std::string provider = in.next();
        entry->comment = in.next();
        // Tested only after all four lines of the entry have been read, so the next entry starts
        // at the right line.
        if (entry->name.empty() || entry->command.empty()) {
            byStoredIndex.push_back(nullptr);
            continue;
        }
        // The link to a sheet is kept only if the check confirms the sheet. Otherwise, or when no
        // check was given, the line stays but has no provider.
        if (!provider.empty() && sheetExists && sheetExists(provider)) entry->providerName = provider;
        data.commandLines.Add(entry);
        byStoredIndex.push_back(std::move(entry));
    }
    return byStoredIndex;
}

// A blank name ends the section even if the count promises more. Repeated names are entered once.
void readGroups(SettingsLineReader& in, SettingsFileData& data) {
    const int32_t count = LeadingInteger(in.next());
    for (int32_t i = 0; i < count && !in.atEnd(); ++i) {
        std::string name = in.next();
        if (name.empty()) return;
        data.groups.AddUnique(CNameEntry{std::move(name)});
    }
}

// Cells are stored row by row as indexes into the stored command lines. The size is set after the
// last cell, so a layout that breaks off keeps the grid's earlier size.
void readLayout(SettingsLineReader& in, SettingsFileData& data,
                const std::vector<CommandLinePtr>& byStoredIndex) {
    const std::string columnsText = in.next();
    if (columnsText.empty()) return;
    const std::string rowsText = in.next();
    if (rowsText.empty()) return;
    const int32_t columns = LeadingInteger(columnsText);
    const int32_t rows = LeadingInteger(rowsText);
    // Every stored cell is read, also past 10 x 7, so the section after the layout starts
    // where it was written; only the cells of the 10 x 7 grid are kept.
    const int64_t cells = columns > 0 && rows > 0 ? int64_t{columns} * rows : 0;
    for (int64_t k = 0; k < cells; ++k) {
        if (in.atEnd()) return;
        const std::string value = in.next();
        if (value.empty()) return;
        // With 12 columns, cell 25 is column 1 of row 2, while cell 11 is column 11 and is read
        // but not kept. The stored width is used here, not the grid's, or later rows would slip.
        const int64_t column = k % columns;
        const int64_t row = k / columns;
        if (column >= CPanelGrid::kMaxColumns || row >= CPanelGrid::kMaxRows) continue;
        const int32_t index = LeadingInteger(value);
        // The cell stays empty for a negative index, one past the stored entries, or one whose
        // entry was dropped.
        CommandLinePtr entry;
        if (index >= 0 && static_cast<size_t>(index) < byStoredIndex.size())
            entry = byStoredIndex[static_cast<size_t>(index)];
        data.grid.Set(static_cast<int>(column), static_cast<int>(row), entry);
    }
    data.grid.SetSize(columns, rows);
}

// Each sheet has its flags line before its name line; a blank in either ends the list.
void readProviderSheets(SettingsLineReader& in, SettingsFileData& data) {
    const int32_t count = LeadingInteger(in.next());
    for (int32_t i = 0; i < count && !in.atEnd(); ++i) {
        const std::string flags = in.next();
        if (flags.empty()) return;
        std::string name = in.next();
        if (name.empty()) return;
        CProviderSheetEntry entry;
        entry.name = std::move(name);
        entry.flags = LeadingInteger(flags);
        data.providerSheets.AddUnique(std::move(entry));
    }
}

// Takes the error number as an argument because close() may change errno, so callers save it
// first. An error of 0 leaves the text empty.
SettingsFileResult failure(SettingsFileStatus status, int error = 0) {
    SettingsFileResult result;
    result.status = status;
    if (error != 0) result.errorText = std::strerror(error);
    return result;
}

}  // namespace

std::string SettingsFileResult::message() const {
    switch (status) {
    case SettingsFileStatus::Done:
        return {};
    case SettingsFileStatus::NoPath:
    case SettingsFileStatus::OpenFailed:
        return panelText(kTextTemporaryFileFailed);
    case SettingsFileStatus::IoFailed:
        return panelText(kTextTemporaryFileFailed) + " : " + platform::utf8Truncate(errorText, kMaxErrorTextBytes);
    }
    return {};
}

// Asks for the sheet names one by one and compares them exactly. A failed count means the sheet is
// not found, while a failure for a single name just skips it.
bool SheetExistsThroughTolEasy(const std::string& name) {
    if (name.empty()) return false;
    uint16_t count = 0;
    if (GetAllSheetsCount(&count) != 0 || count == 0) return false;
    for (uint16_t i = 0; i < count; ++i) {
        char buffer[kSheetNameBuffer] = {};
        if (GetSpecifiedSheetName(i, buffer, sizeof buffer) != 0) continue;
        // The length is bounded by the buffer, so a name that fills all 32 bytes without a closing
        // NUL is still read correctly.
        if (name == std::string(buffer, strnlen(buffer, sizeof buffer))) return true;
    }
    return false;
}

// Ends a line at CR LF, CR, LF or NUL and steps past that ending, CR LF counting as one.
// "a\r\n\r\nb" gives "a", an empty text and "b". Past the end it also gives an empty text, so
// callers must ask atEnd() to tell the two apart.
std::string SettingsLineReader::next() {
    if (m_pos >= m_data.size()) return {};
    size_t end = m_pos;
    while (end < m_data.size() && m_data[end] != '\r' && m_data[end] != '\n' && m_data[end] != '\0')
        ++end;
    std::string line = trimmed(m_data.substr(m_pos, end - m_pos));
    m_pos = end;
    if (m_pos < m_data.size()) {
        if (m_data[m_pos] == '\r' && m_pos + 1 < m_data.size() && m_data[m_pos + 1] == '\n') ++m_pos;
        ++m_pos;
    }
    return line;
}

// Reads an optional sign and the digits after it, stopping at the first other character: "12a45"
// gives 12, and "" or "-" gives 0. Values out of range end at the nearest limit, so "2147483648"
// gives 2147483647.
int32_t LeadingInteger(const std::string& value) {
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    int64_t number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10 + (value[i] - '0');
        // Capping at each digit keeps a long row of digits from overflowing 64 bits. The cap is
        // one above INT32_MAX so that the smallest negative value can still be reached.
        if (number > int64_t{INT32_MAX} + 1) number = int64_t{INT32_MAX} + 1;
    }
    if (negative) number = -number;
    if (number > INT32_MAX) number = INT32_MAX;
    return static_cast<int32_t>(number);
}

// The sections have no titles and are known by their order alone, which must match FormatSettings.
// The layout needs the index table from the command lines. A file ending between two sections
// leaves the later ones as data had them.
void ParseSettings(std::string_view content, SettingsFileData& data, const SheetExistsFn& sheetExists) {
    SettingsLineReader in(content);
    bool more = true;
    readHeader(in, data, more);
    if (!more) return;
    const std::vector<CommandLinePtr> byStoredIndex = readCommandLines(in, data, sheetExists);
    if (in.atEnd()) return;
    readGroups(in, data);
    if (in.atEnd()) return;
    readLayout(in, data, byStoredIndex);
    if (in.atEnd()) return;
    readProviderSheets(in, data);
}

// The whole file is read before parsing starts, so a read error leaves data unchanged.
SettingsFileResult ReadTemporaryFile(const std::string& path, SettingsFileData& data,
                                     const SheetExistsFn& sheetExists) {
    if (path.empty()) return failure(SettingsFileStatus::NoPath);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file is created empty, readable and writable by its owner only. It then parses as
    // no settings, which leaves the defaults.
    if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return failure(SettingsFileStatus::OpenFailed);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size > kMaxFileBytes) {
        // st starts zeroed, so after a failed fstat its size is 0 and errno is chosen; errno has
        // no meaning when just the size is too large.
        const int error = st.st_size > kMaxFileBytes ? EFBIG : errno;
        ::close(fd);
        return failure(SettingsFileStatus::IoFailed, error);
    }
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return failure(SettingsFileStatus::IoFailed, error);
        }
        // Checked again while reading, since the file may grow after fstat or report a size of 0
        // without being a regular file.
        if (content.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxFileBytes)) {
            ::close(fd);
            return failure(SettingsFileStatus::IoFailed, EFBIG);
        }
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    ParseSettings(content, data, sheetExists);
    return {};
}

// Writes the values in the order ParseSettings reads them, each ended by CR LF. Each list starts
// with its count and the layout with its columns and rows.
std::string FormatSettings(const SettingsFileData& data, int32_t clearFlags) {
    std::string out;
    const auto line = [&out](const std::string& value) {
        out += oneLine(value);
        out += "\r\n";
    };
    const auto number = [&line](int64_t value) { line(std::to_string(value)); };
    line(data.actionName);
    line("1");
    line(data.usePanel ? "1" : "0");
    number(data.panelX);
    number(data.panelY);
    line(data.autoRegister ? "1" : "0");
    number(data.commandLines.count());
    for (int i = 0; i < data.commandLines.count(); ++i) {
        const CommandLinePtr entry = data.commandLines.GetAt(i);
        line(entry->name);
        line(entry->command);
        line(entry->providerName);
        line(entry->comment);
    }
    number(data.groups.count());
    for (const CNameEntry& group : data.groups) line(group.name);
    number(data.grid.columns());
    number(data.grid.rows());
    // Columns run fastest, as readLayout expects. Each cell is written as its line's place in the
    // list just written, so the indexes fit that list.
    for (int row = 0; row < data.grid.rows(); ++row)
        for (int column = 0; column < data.grid.columns(); ++column)
            number(data.commandLines.IndexOf(data.grid.At(column, row).get()));
    number(data.providerSheets.count());
    for (const CProviderSheetEntry& sheet : data.providerSheets) {
        // The bits are removed from the written number only; the entry in data keeps them.
        number(sheet.flags & ~clearFlags);
        line(sheet.name);
    }
    return out;
}

SettingsFileResult WriteTemporaryFile(const std::string& path, const SettingsFileData& data,
                                      int32_t clearFlags) {
    if (path.empty()) return failure(SettingsFileStatus::NoPath);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failure(SettingsFileStatus::OpenFailed);
    const std::string text = FormatSettings(data, clearFlags);
    size_t written = 0;
    while (written < text.size()) {
        // write() may take only part of the text, so the loop goes on from the first byte not yet
        // written.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return failure(SettingsFileStatus::IoFailed, error);
        }
        written += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result decides whether the
    // file counts as written.
    if (::close(fd) != 0) return failure(SettingsFileStatus::IoFailed, errno);
    return {};
}

}  // namespace report_panel
