// The report settings record: defaults, the parameter text's settings part, the settings file,
// the panel's buttons and the provider sheets.
#include "report/temporary_data.h"

#include "report/error_model.h"
#include "report/panel_library.h"
#include "report/routines.h"

#include <charconv>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace report {
namespace {

constexpr int16_t kDefaultColumns = 5;
constexpr int16_t kDefaultRows = 4;
constexpr int32_t kClearedColumns = 10;
constexpr int32_t kClearedRows = 7;
// Default command i takes its comment from text 600 + i and its name from text 700 + i, so command
// 2 uses texts 602 and 702.
constexpr uint32_t kFirstDefaultComment = 600;
constexpr uint32_t kFirstDefaultName = 700;
// A settings file larger than this is not one (a full record is a few kilobytes).
constexpr off_t kLargestSettingsFile = 16 << 20;

// The order counts: the position pairs each command with its name and comment texts, and the
// default grid puts the first five on the panel's top row.
const char* const kDefaultCommandTexts[kDefaultCommandCount] = {
    "#Copy Book", "#Close",     "#Print Book",        "#Show",       "#Hide",
    "#Print Sheet Sheet1", "#New Book", "#Copy Sheet Sheet1", "#Copy Sheets"};

// A decimal integer within [low, high], blanks around it allowed; none otherwise.
std::optional<int32_t> parseNumber(const std::string& text, int32_t low, int32_t high) {
    const std::string t = TrimBlanks(text);
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over here.
    if (first != last && *first == '+') ++first;
    // Parsed in 64 bits so that a number just past the 32-bit range is still read and then refused
    // by the range check; one too long even for this sets the error code.
    int64_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // The whole text must be the number: "12" passes, while "12x" and an empty text give none.
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<int32_t> parseShort(const std::string& text) {
    return parseNumber(text, std::numeric_limits<int16_t>::min(),
                       std::numeric_limits<int16_t>::max());
}

std::optional<int32_t> parseLong(const std::string& text) {
    return parseNumber(text, std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::max());
}

// A count as a list reads it: negative counts as 0.
int32_t listCount(int32_t count) { return count < 0 ? 0 : count; }

}  // namespace

// Keeps a value on one line, because the settings file is read by counting lines and a break
// inside a value would shift everything after it. A CR LF pair becomes one blank, not two.
std::string SettingsLine(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r') {
            if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
            out += ' ';
        } else if (c == '\n') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Splits at CR LF, CR or LF. Empty lines are kept, since an empty value is a line of its own, but
// a line end at the very end adds no further line: "a", an empty line and "b" give three entries,
// with or without a final line end.
std::vector<std::string> SettingsFileLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // A CR LF pair counts as one line end and is passed in one step; otherwise each pair would
        // add an empty line.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

// Returns false when the file cannot be opened, is not a regular file or is larger than the limit;
// the text is then empty.
bool ReadSettingsFile(const std::string& path, std::string* text) {
    text->clear();
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool read = false;
    struct stat info{};
    // The checks use the open descriptor and not the path, so they apply to the very file that is
    // read.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestSettingsFile) {
        text->resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        while (got < text->size()) {
            const ssize_t n = ::read(fd, text->data() + got, text->size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // The loop also ends when the file is shorter than its reported size or a read fails. The
        // text is then cut to the bytes that arrived, so no filler zeros reach the parser.
        text->resize(got);
        read = true;
    }
    ::close(fd);
    return read;
}

// Replaces the whole content through a descriptor that stays open and belongs to the caller. A
// negative descriptor gives false, which lets a failed open be reported the same way as a failed
// write.
bool RewriteDescriptor(int fd, const std::string& text) {
    if (fd < 0 || ::ftruncate(fd, 0) != 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n =
            ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {

// The lines of a settings file, read one after the other.
class LineSource {
public:
    // Splits the text at once and keeps its own copy of the lines.
    explicit LineSource(const std::string& text) : m_lines(SettingsFileLines(text)) {}
    bool next(std::string* line) {
        if (m_next >= m_lines.size()) return false;
        *line = m_lines[m_next++];
        return true;
    }
    // The line is used up even when it holds no valid 16-bit number; the target is then left as it
    // was.
    bool nextShort(int32_t* value) {
        std::string line;
        if (!next(&line)) return false;
        const auto number = parseShort(line);
        if (!number) return false;
        *value = *number;
        return true;
    }

private:
    std::vector<std::string> m_lines;
    size_t m_next = 0;
};

}  // namespace

// ---- Accessors -------------------------------------------------------------------------------

CommandLineEntry c_TemporaryData::GetCommandLineEntry(int32_t i) const {
    return i >= 0 && i < GetCommandLineCount() ? m_CommandLines[static_cast<size_t>(i)]
                                               : CommandLineEntry{};
}

std::string c_TemporaryData::GetGroupName(int32_t i) const {
    return i >= 0 && i < GetGroupCount() ? m_GroupNames[static_cast<size_t>(i)] : std::string();
}

int32_t c_TemporaryData::GetGridCell(int32_t i) const {
    // An index outside the held cells answers -1, the same value that marks a cell without a
    // button.
    return i >= 0 && i < GetGridCellsHeld() ? m_ButtonGrid[static_cast<size_t>(i)] : -1;
}

ProviderSheetEntry c_TemporaryData::GetProviderSheet(int32_t i) const {
    return i >= 0 && i < GetProviderSheetCount() ? m_ProviderSheets[static_cast<size_t>(i)]
                                                 : ProviderSheetEntry{};
}

void c_TemporaryData::SetGroupNames(const std::vector<std::string>& names, int16_t n) {
    // Takes at most n names and no more than there are; a negative n gives an empty list.
    const size_t count = std::min(names.size(), static_cast<size_t>(listCount(n)));
    m_GroupNames.assign(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(count));
}

// ---- Defaults --------------------------------------------------------------------------------

void c_TemporaryData::ClearSettings() {
    // Unlike SetDefaults, this also clears the action name, leaves the panel off and holds no
    // commands.
    m_ActionName.clear();
    m_NoSettings = true;
    m_AutoRegister = true;
    m_UsePanel = false;
    m_PanelX = 0;
    m_PanelY = 0;
    m_CommandLines.clear();
    m_GroupNames.clear();
    m_ColumnCount = kClearedColumns;
    m_RowCount = kClearedRows;
    // Zero would name the first command, but the command list was just emptied, so ButtonOf finds
    // no button in any cell.
    m_ButtonGrid.assign(kFullGridCells, 0);
    m_ProviderSheets.clear();
    // Restores the built-in command texts, which SetDefaultCommandLines uses to build its entries.
    m_DefaultCommands.assign(std::begin(kDefaultCommandTexts), std::end(kDefaultCommandTexts));
}

// Leaves the action name and the default command texts alone. ReadParameterFields relies on this
// when it falls back to the defaults after storing the name.
void c_TemporaryData::SetDefaults() {
    m_NoSettings = true;
    m_UsePanel = true;
    m_AutoRegister = true;
    m_PanelX = 0;
    m_PanelY = 0;
    SetDefaultCommandLines();
    m_GroupNames.clear();
    m_ColumnCount = kDefaultColumns;
    m_RowCount = kDefaultRows;
    FillDefaultGrid();
    m_ProviderSheets.clear();
}

void c_TemporaryData::SetDefaultCommandLines() {
    m_CommandLines.clear();
    for (int i = 0; i < kDefaultCommandCount; ++i) {
        const size_t at = static_cast<size_t>(i);
        m_CommandLines.push_back({ReportText(kFirstDefaultName + at),
                                  at < m_DefaultCommands.size() ? m_DefaultCommands[at] : "", "",
                                  ReportText(kFirstDefaultComment + at)});
    }
}

// Fills the full grid size with -1 and then the first row with commands 0 to 4. Index and column
// agree here because the default width equals the number of buttons set.
void c_TemporaryData::FillDefaultGrid() {
    m_ButtonGrid.assign(kFullGridCells, -1);
    for (int32_t i = 0; i < kDefaultColumns; ++i) m_ButtonGrid[static_cast<size_t>(i)] = i;
}

void c_TemporaryData::FitGridToCells() {
    // A zero column count would be divided by below, so an empty grid is left as it is.
    if (m_ColumnCount <= 0 || m_RowCount <= 0) return;
    // Compares by division so that a large row count times a large column count cannot overflow.
    // With 5 columns, 4 rows and 13 cells held, 13 / 5 = 2 full rows are kept and the grid is cut
    // to 10 cells.
    if (GetGridCellsHeld() / m_ColumnCount >= m_RowCount) return;
    m_RowCount = GetGridCellsHeld() / m_ColumnCount;
    m_ButtonGrid.resize(static_cast<size_t>(m_RowCount) * static_cast<size_t>(m_ColumnCount));
}

// ---- The parameter text ----------------------------------------------------------------------

void c_TemporaryData::ReadParameterFields(uint32_t reader) {
    // Wraps the field reader's handle in a function, so the same parsing serves any other source
    // of fields.
    ReadParameterFields([reader](std::string* field) { return ReadCsvField(reader, field); });
}

void c_TemporaryData::ReadParameterFields(const ParameterFieldReader& next) {
    std::string field;
    auto take = [&] { return next(&field); };
    // False means only that no field was left. A field that is not a valid number is used up and
    // the target keeps its value, so later fields stay in step.
    auto takeNumber = [&](auto parse, auto& target) {
        if (!take()) return false;
        if (const auto number = parse(field)) target = static_cast<std::remove_reference_t<decltype(target)>>(*number);
        return true;
    };
    if (take()) m_ActionName = field;
    // When the second field is missing or empty, the record takes the defaults but keeps the
    // action name just read. The flag set by SetDefaults is turned back, because parameters were
    // given.
    if (!take() || field.empty()) {
        SetDefaults();
        m_NoSettings = false;
        return;
    }
    m_NoSettings = false;
    // Only the exact text "1" switches this on; a missing field leaves the earlier value.
    if (take()) m_UsePanel = field == "1";
    takeNumber(parseShort, m_PanelX);
    takeNumber(parseShort, m_PanelY);
    if (take()) m_AutoRegister = field == "1";

    // Each list holds only the entries whose fields are there.
    int32_t count = GetCommandLineCount();
    // The count starts as the length of the present list, and that length is used when the count
    // field is missing or no number.
    takeNumber(parseShort, count);
    std::vector<CommandLineEntry> lines;
    for (int32_t i = 0; i < listCount(count); ++i) {
        CommandLineEntry entry;
        // An entry needs all four of its fields; one that breaks off partway is not added.
        if (!next(&entry.Name) || !next(&entry.Command) || !next(&entry.ProviderSheet) ||
            !next(&entry.Comment))
            break;
        lines.push_back(std::move(entry));
    }
    // The new list replaces the old one even when it is shorter than its count or empty.
    m_CommandLines = std::move(lines);

    count = GetGroupCount();
    takeNumber(parseShort, count);
    std::vector<std::string> groups;
    for (int32_t i = 0; i < listCount(count) && take(); ++i) groups.push_back(field);
    m_GroupNames = std::move(groups);

    takeNumber(parseLong, m_ColumnCount);
    takeNumber(parseLong, m_RowCount);
    // Multiplied in 64 bits, since two 32-bit counts can exceed 32 bits. A huge product does no
    // harm to the loop below, which ends with the last field.
    const int64_t cells = static_cast<int64_t>(listCount(m_ColumnCount)) * listCount(m_RowCount);
    std::vector<int32_t> grid;
    for (int64_t i = 0; i < cells && take(); ++i) {
        const auto cell = parseLong(field);
        // A field that is no number still takes its place as 0, so the cells after it keep their
        // positions.
        grid.push_back(cell ? *cell : 0);
    }
    m_ButtonGrid = std::move(grid);
    // The text may end before all cells were given, so the row count is lowered to the complete
    // rows.
    FitGridToCells();

    count = GetProviderSheetCount();
    takeNumber(parseShort, count);
    std::vector<ProviderSheetEntry> sheets;
    for (int32_t i = 0; i < listCount(count); ++i) {
        ProviderSheetEntry entry;
        if (!take()) break;
        // Flags that cannot be read leave the entry's initial value; the sheet name is still taken
        // from the next field.
        if (const auto flags = parseShort(field)) entry.Flags = static_cast<int16_t>(*flags);
        if (!next(&entry.SheetName)) break;
        sheets.push_back(std::move(entry));
    }
    m_ProviderSheets = std::move(sheets);
}

// ---- The settings file -----------------------------------------------------------------------

bool c_TemporaryData::LoadFromText(const std::string& text) {
    // Reads the layout that SaveToText writes, in the same order, so the two must change together.
    // A failing part clears ok but does not end the reading, so the record can be partly updated
    // when false is returned.
    LineSource in(text);
    std::string line;
    int32_t number = 0;
    bool ok = true;
    // Lines 1 to 6, each on its own.
    if (in.next(&line)) m_ActionName = line; else ok = false;
    // The file holds the opposite of the member: "0" means that there are no settings.
    if (in.next(&line)) m_NoSettings = line == "0"; else ok = false;
    if (in.next(&line)) m_UsePanel = line == "1"; else ok = false;
    if (in.nextShort(&number)) {
        m_PanelX = static_cast<int16_t>(number);
        if (in.nextShort(&number)) m_PanelY = static_cast<int16_t>(number); else ok = false;
    } else {
        ok = false;
    }
    if (in.next(&line)) m_AutoRegister = line == "1"; else ok = false;

    // The lists: a count, then entry after entry; a list that ends early keeps what it read.
    if (in.nextShort(&number)) {
        // The old list is dropped only after the new count was read; with an unreadable count it
        // stays.
        m_CommandLines.clear();
        for (int32_t i = 0; i < listCount(number); ++i) {
            CommandLineEntry entry;
            if (!in.next(&entry.Name) || !in.next(&entry.Command) ||
                !in.next(&entry.ProviderSheet) || !in.next(&entry.Comment)) {
                ok = false;
                break;
            }
            m_CommandLines.push_back(std::move(entry));
        }
    } else {
        ok = false;
    }
    if (in.nextShort(&number)) {
        m_GroupNames.clear();
        for (int32_t i = 0; i < listCount(number); ++i) {
            if (!in.next(&line)) {
                ok = false;
                break;
            }
            m_GroupNames.push_back(line);
        }
    } else {
        ok = false;
    }
    int32_t columns = 0, rows = 0;
    // Both sizes must be read before the grid is replaced, so the old sizes and cells stay
    // together when either one fails.
    if (in.nextShort(&columns) && in.nextShort(&rows)) {
        m_ColumnCount = columns;
        m_RowCount = rows;
        m_ButtonGrid.clear();
        const int64_t cells = static_cast<int64_t>(listCount(columns)) * listCount(rows);
        for (int64_t i = 0; i < cells; ++i) {
            if (!in.nextShort(&number)) {
                ok = false;
                break;
            }
            m_ButtonGrid.push_back(number);
        }
        // Runs also after the cells ended early, so the row count matches the complete rows that
        // were read.
        FitGridToCells();
    } else {
        ok = false;
    }
    if (in.nextShort(&number)) {
        m_ProviderSheets.clear();
        for (int32_t i = 0; i < listCount(number); ++i) {
            ProviderSheetEntry entry;
            int32_t flags = 0;
            if (!in.nextShort(&flags) || !in.next(&entry.SheetName)) {
                ok = false;
                break;
            }
            entry.Flags = static_cast<int16_t>(flags);
            m_ProviderSheets.push_back(std::move(entry));
        }
    } else {
        ok = false;
    }
    return ok;
}

void c_TemporaryData::LoadFromFile(const std::string& path) {
    // Without a path nothing is read, nothing is logged and the record keeps its values.
    if (path.empty()) return;
    std::string text;
    if (ReadSettingsFile(path, &text) && LoadFromText(text)) return;
    // A failed or incomplete reading is logged and its error cleared again, so the caller gets no
    // error and goes on with the values the record now has.
    LatchError(kSettingsReadFailed);
    runStep([] { WriteLog(kLogError, ReportText(kSettingsReadMessage)); });
    ClearPendingError();
}

std::string c_TemporaryData::SaveToText() const {
    std::string out;
    auto line = [&](const std::string& value) {
        // Every value passes through SettingsLine, so one value always makes exactly one line,
        // even when it is empty.
        out += SettingsLine(value);
        out += "\r\n";
    };
    auto number = [&](int64_t value) { line(std::to_string(value)); };
    line(m_ActionName);
    // Written the other way round than the member, as LoadFromText expects it.
    line(m_NoSettings ? "0" : "1");
    line(m_UsePanel ? "1" : "0");
    number(m_PanelX);
    number(m_PanelY);
    line(m_AutoRegister ? "1" : "0");
    number(GetCommandLineCount());
    for (const CommandLineEntry& e : m_CommandLines) {
        line(e.Name);
        line(e.Command);
        line(e.ProviderSheet);
        line(e.Comment);
    }
    number(GetGroupCount());
    for (const std::string& name : m_GroupNames) line(name);
    number(m_ColumnCount);
    number(m_RowCount);
    const int64_t cells = static_cast<int64_t>(listCount(m_ColumnCount)) * listCount(m_RowCount);
    // FitGridToCells keeps the cells within what the record holds.
    for (int64_t i = 0; i < cells; ++i)
        number(i < GetGridCellsHeld() ? m_ButtonGrid[static_cast<size_t>(i)] : -1);
    number(GetProviderSheetCount());
    for (const ProviderSheetEntry& e : m_ProviderSheets) {
        number(e.Flags);
        line(e.SheetName);
    }
    return out;
}

void c_TemporaryData::SaveToDescriptor(int fd) {
    // Returns early on success; a failure is logged and cleared, and is not passed to the caller.
    // The descriptor stays open for its owner.
    if (RewriteDescriptor(fd, SaveToText())) return;
    LatchError(kSettingsWriteFailed);
    runStep([] { WriteLog(kLogError, ReportText(kSettingsWriteMessage)); });
    ClearPendingError();
}

void c_TemporaryData::SaveToFile(const std::string& path) {
    // Opens without truncating, since RewriteDescriptor empties the file itself. The mode 0600
    // applies only to a newly created file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A failed open is passed on as a negative descriptor, so it is logged as a write failure like
    // any other.
    SaveToDescriptor(fd);
    if (fd >= 0) ::close(fd);
}

// ---- The panel and the provider sheets -------------------------------------------------------

const CommandLineEntry* c_TemporaryData::ButtonOf(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= m_ColumnCount || y >= m_RowCount) return nullptr;
    // Cells lie row after row: with 5 columns, x 2 and y 1 give index 1 * 5 + 2 = 7. The product
    // is made in 64 bits before it is compared with the cells held.
    const int64_t index = static_cast<int64_t>(y) * m_ColumnCount + x;
    if (index >= GetGridCellsHeld()) return nullptr;
    const int32_t v = m_ButtonGrid[static_cast<size_t>(index)];
    // A cell of -1 means no button, and a number past the command list is treated the same way.
    // The returned pointer leads into the command list, so it is good only until that list
    // changes.
    if (v < 0 || v >= GetCommandLineCount()) return nullptr;
    return &m_CommandLines[static_cast<size_t>(v)];
}

void c_TemporaryData::SendButtonToPanel(PanelLibrary& panel, uint32_t panelHandle, int32_t x,
                                        int32_t y) {
    // A cell without a command is passed over and nothing is sent to the panel for it.
    if (const CommandLineEntry* e = ButtonOf(x, y))
        panel.SetRuntimeDialogProcessData(panelHandle, x, y, e->Name, e->Command, e->ProviderSheet,
                                          e->Comment);
}

void c_TemporaryData::ClearProviderFlags(int16_t bits) {
    // Only the given bits are cleared: flags 5 with bits 4 become 1. The cast is needed because
    // the operation is done in int.
    for (ProviderSheetEntry& e : m_ProviderSheets) e.Flags = static_cast<int16_t>(e.Flags & ~bits);
}

void c_TemporaryData::DeleteFlaggedProviderSheets(int16_t bits,
                                                  const ProviderSheetDeleter& deleteSheet) {
    std::vector<ProviderSheetEntry> kept;
    size_t i = 0;
    for (; i < m_ProviderSheets.size(); ++i) {
        ProviderSheetEntry& e = m_ProviderSheets[i];
        // An entry with none of the bits is kept without calling the deleter. With bits 2 and
        // flags 2, 1, 2, a deletion that works first and then fails leaves the second and third
        // entries.
        if ((e.Flags & bits) == 0) {
            kept.push_back(std::move(e));
            continue;
        }
        // A failed deletion ends the pass; the rest stays for a later one.
        if (!deleteSheet || !deleteSheet(e.SheetName)) break;
    }
    // The index still stands on the entry whose deletion failed, so that entry and all behind it
    // are kept in their old order. After a complete pass there is nothing left to move.
    for (; i < m_ProviderSheets.size(); ++i) kept.push_back(std::move(m_ProviderSheets[i]));
    m_ProviderSheets = std::move(kept);
}

void c_TemporaryData::CopyFrom(const c_TemporaryData& source) {
    // The assignment copies every member, so this record's own default command texts are set aside
    // first and put back afterwards.
    const std::vector<std::string> defaults = m_DefaultCommands;
    *this = source;
    m_DefaultCommands = defaults;
}

}  // namespace report
