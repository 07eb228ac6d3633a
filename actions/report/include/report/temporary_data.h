// c_TemporaryData: a report action's command-panel settings: the action's name, the panel's use and
// place, the command lines (named command texts that become panel buttons), the template's group
// names, the button grid and the provider sheets made while the settings were edited. Read from the
// settings part of the action's parameter text, and kept in the TemporarySettingsFile while the
// template editor works on it (doc/formats/temporary-settings-file.md).
//
// Counts and sizes come from stored texts and files: lists hold only the entries really read
// (nothing is allocated ahead of the data), negative counts read as 0, and an index outside a list
// reads as no entry. Used on its owner's thread only.
#pragma once

#include "report/action_parts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace report {

inline constexpr int32_t kSettingsWriteFailed = 1019;
inline constexpr int32_t kSettingsReadFailed = 1020;
inline constexpr uint32_t kSettingsWriteMessage = 824;
inline constexpr uint32_t kSettingsReadMessage = 825;
inline constexpr int kDefaultCommandCount = 9;
// Cells of the largest panel grid (10 columns x 7 rows).
inline constexpr int kFullGridCells = 70;
// Provider-sheet flag bits: the editing levels that can make provider sheets.
inline constexpr int16_t kProviderFlagCommandLineDialog = 1;
inline constexpr int16_t kProviderFlagSettingsDialog = 2;
inline constexpr int16_t kProviderFlagTemplateEditor = 4;
inline constexpr int16_t kProviderFlagSettingsForm = 8;

struct CommandLineEntry {
    std::string Name;
    std::string Command;
    std::string ProviderSheet;
    std::string Comment;
    bool operator==(const CommandLineEntry&) const = default;
};

struct ProviderSheetEntry {
    int16_t Flags = 0;
    std::string SheetName;
    bool operator==(const ProviderSheetEntry&) const = default;
};

// A value as one line of the settings file: each line break (CR LF, CR or LF) becomes a blank.
std::string SettingsLine(const std::string& value);
// The lines of a settings file's text (CR LF, or LF or CR alone, ends a line).
std::vector<std::string> SettingsFileLines(const std::string& text);
// Reads a settings file without following a link; false when it cannot be read or is too large.
bool ReadSettingsFile(const std::string& path, std::string* text);
// Replaces the whole content of an open file with `text`; false when that failed.
bool RewriteDescriptor(int fd, const std::string& text);

// The fields of a parameter text one after the other: true and the next field, false when they
// are used up.
using ParameterFieldReader = std::function<bool(std::string*)>;
// Deletes a provider sheet of the open project; false when it could not (the library has said so).
using ProviderSheetDeleter = std::function<bool(const std::string&)>;

class c_TemporaryData : public ITemporaryData {
public:
    c_TemporaryData() { ClearSettings(); }

    const std::string& GetActionName() const { return m_ActionName; }
    bool GetNoSettings() override { return m_NoSettings; }
    bool GetUsePanel() override { return m_UsePanel; }
    int32_t GetPanelX() override { return m_PanelX; }
    int32_t GetPanelY() override { return m_PanelY; }
    bool GetAutoRegister() const { return m_AutoRegister; }
    int16_t GetCommandLineCount() const { return static_cast<int16_t>(m_CommandLines.size()); }
    // A copy of entry i; an empty entry outside the list.
    CommandLineEntry GetCommandLineEntry(int32_t i) const;
    int16_t GetGroupCount() const { return static_cast<int16_t>(m_GroupNames.size()); }
    std::string GetGroupName(int32_t i) const;
    int32_t GetColumnCount() override { return m_ColumnCount; }
    int32_t GetRowCount() override { return m_RowCount; }
    // Cell i of the button grid; -1 (no button) outside the cells held.
    int32_t GetGridCell(int32_t i) const;
    int32_t GetGridCellsHeld() const { return static_cast<int32_t>(m_ButtonGrid.size()); }
    int16_t GetProviderSheetCount() const { return static_cast<int16_t>(m_ProviderSheets.size()); }
    ProviderSheetEntry GetProviderSheet(int32_t i) const;

    void SetActionName(const std::string& name) { m_ActionName = name; }
    // The group names become the first `n` of `names` (fewer when the list is shorter).
    void SetGroupNames(const std::vector<std::string>& names, int16_t n);
    void SetCommandLines(std::vector<CommandLineEntry> lines) { m_CommandLines = std::move(lines); }
    void SetUsePanel(bool use) { m_UsePanel = use; }
    void AddProviderSheet(ProviderSheetEntry entry) { m_ProviderSheets.push_back(std::move(entry)); }

    void ClearSettings();
    void SetDefaults() override;
    void SetDefaultCommandLines();
    void FillDefaultGrid();

    // Reads the settings part (field 5 on) of a parameter text from a TolEasy reading handle.
    void ReadParameterFields(uint32_t reader) override;
    void ReadParameterFields(const ParameterFieldReader& next);
    // Reads a TemporarySettingsFile. An empty path changes nothing; a missing file, an unreadable
    // line or number, or a list that ends early latches 1020 and logs string 825 (what was read
    // stays, the rest keeps its old values).
    void LoadFromFile(const std::string& path);
    // Reads the settings file's text itself (the same rules; true when every section was read).
    bool LoadFromText(const std::string& text);
    // Writes the record as a TemporarySettingsFile (no link followed, made 0600 when new); a
    // failure latches 1019 and logs string 824.
    void SaveToFile(const std::string& path);
    // The same, through an open descriptor: the file is emptied and rewritten from its start.
    void SaveToDescriptor(int fd);
    // The file's text: one value per line, CR LF after each; a line break inside a value is
    // written as a blank.
    std::string SaveToText() const;

    void SendButtonToPanel(PanelLibrary& panel, uint32_t panelHandle, int32_t x,
                           int32_t y) override;
    // The command line of cell (x, y), or null when the cell has no button: outside the grid,
    // a negative cell, or an index that is not below the command-line count.
    const CommandLineEntry* ButtonOf(int32_t x, int32_t y) const;

    void ClearProviderFlags(int16_t bits);
    void DeleteFlaggedProviderSheets(int16_t bits, const ProviderSheetDeleter& deleteSheet);
    // Every field but the default commands.
    void CopyFrom(const c_TemporaryData& source);

private:
    // A grid whose cells ended before columns x rows keeps the whole rows it has.
    void FitGridToCells();

    std::string m_ActionName;
    bool m_NoSettings = true;
    int16_t m_PanelX = 0;
    int16_t m_PanelY = 0;
    bool m_UsePanel = false;
    bool m_AutoRegister = true;
    std::vector<CommandLineEntry> m_CommandLines;
    std::vector<std::string> m_GroupNames;
    int32_t m_ColumnCount = 10;
    int32_t m_RowCount = 7;
    std::vector<int32_t> m_ButtonGrid;
    std::vector<ProviderSheetEntry> m_ProviderSheets;
    std::vector<std::string> m_DefaultCommands;
};

}  // namespace report
