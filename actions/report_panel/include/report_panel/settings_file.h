// The Settings dialog's own reader and writer of the TemporarySettingsFile (the report family's
// line file of an action's command-panel settings, doc/formats/temporary-settings-file.md): the
// header lines, the command lines, the groups, the button layout and the provider sheets.
//
// Lines end with one CR LF, CR, LF or NUL. Values are trimmed; an empty value keeps what the
// setting holds. Layout cells name command lines by their index in the file, also when the reader
// dropped an entry (empty name or command): such a cell stays empty.
#pragma once

#include "report_panel/command_lines.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace report_panel {

// Everything the Settings dialog exchanges through the file. Defaults are the dialog's at start.
struct SettingsFileData {
    std::string actionName;  // kept when not empty; else line 1 fills it
    bool usePanel = false;   // check box 2003
    bool autoRegister = false;  // check box 2109
    int32_t panelX = 0;
    int32_t panelY = 0;
    CCommandLineList commandLines;
    CNameList groups;
    CPanelGrid grid;
    CProviderSheetList providerSheets;
};

// Whether the data server knows a provider sheet of that name.
using SheetExistsFn = std::function<bool(const std::string& name)>;
// Through TolEasy: GetAllSheetsCount, then GetSpecifiedSheetName for each index into a 32-byte
// buffer (failing indexes skipped); true at the first name equal byte by byte. False for "".
bool SheetExistsThroughTolEasy(const std::string& name);

enum class SettingsFileStatus {
    Done,        // read or written
    NoPath,      // no path was given: nothing read; writing fails (string 37)
    OpenFailed,  // cannot be opened or created (string 37)
    IoFailed,    // a file error while reading or writing (string 37, " : " and its text)
};

struct SettingsFileResult {
    SettingsFileStatus status = SettingsFileStatus::Done;
    std::string errorText;  // the file error's text for IoFailed
    bool ok() const { return status == SettingsFileStatus::Done; }
    // The text the dialog shows: empty when ok (and for NoPath on reading).
    std::string message() const;
};

// Splits file data into lines: one CR LF, CR, LF or NUL ends a line; a UTF-8 character is never
// split. Past the end every line reads as empty.
class SettingsLineReader {
public:
    explicit SettingsLineReader(std::string_view data) : m_data(data) {}
    bool atEnd() const { return m_pos >= m_data.size(); }
    // The next line with leading and trailing white space removed.
    std::string next();

private:
    std::string_view m_data;
    size_t m_pos = 0;
};

// Decimal integer from the value's leading digits (optional sign); no digits gives 0, values
// beyond 32 bits are clamped.
int32_t LeadingInteger(const std::string& value);

// Fills `data` from the file's content, section by section; what the data does not reach keeps
// its value. Layout cells past 10 x 7 are read and dropped.
void ParseSettings(std::string_view content, SettingsFileData& data, const SheetExistsFn& sheetExists);
// Reads the file at `path` (created empty when missing) into `data`. An empty path reads nothing
// (NoPath).
SettingsFileResult ReadTemporaryFile(const std::string& path, SettingsFileData& data,
                                     const SheetExistsFn& sheetExists);

// The file's text, every value followed by CR LF; `clearFlags` are cleared in the provider sheet
// flags written (the in-memory entries are not touched). A line break inside a value is written
// as one blank, so no value shifts the lines after it.
std::string FormatSettings(const SettingsFileData& data, int32_t clearFlags = 0);
// Creates or empties the file and writes FormatSettings into it.
SettingsFileResult WriteTemporaryFile(const std::string& path, const SettingsFileData& data,
                                      int32_t clearFlags = 0);

}  // namespace report_panel
