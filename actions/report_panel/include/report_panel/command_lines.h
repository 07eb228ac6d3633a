// The command panel library's small containers: an action's command lines, its group and
// worksheet names, the provider sheets made while a dialog is open, the texts a picker offers,
// and the panel's 10 x 7 button grid.
//
// Command lines are shared objects held by their list; a grid cell keeps only a weak reference,
// so a cell whose command line was removed from the list reads as empty and never dangles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace report_panel {

// One command line of a report action.
struct CCommandLineEntry {
    bool panelFlag = true;     // carried by the command line dialog; decides nothing
    std::string command;       // the report command text sent when the line runs
    std::string comment;       // free text for the Settings list
    std::string providerName;  // provider sheet that sends this command, or empty
    std::string name;          // button label and picker text

    // Takes the four texts and the panel flag of `other`.
    void CopyFrom(const CCommandLineEntry& other) { *this = other; }
};

using CommandLinePtr = std::shared_ptr<CCommandLineEntry>;

// An ordered list of owned command lines.
class CCommandLineList {
public:
    int count() const { return static_cast<int>(m_items.size()); }
    // The command line at `index`, null outside 0 .. count - 1.
    CommandLinePtr GetAt(int index) const;
    // Links `entry` in before `index`; appends when index is not below the count (a negative
    // index inserts first). Returns the new count.
    int InsertAt(int index, CommandLinePtr entry);
    int Add(CommandLinePtr entry) { return InsertAt(count(), std::move(entry)); }
    // Removes the command line at `index`; nothing when there is none.
    void RemoveAt(int index);
    // Position of `entry`, -1 when it is not in the list (also for null).
    int IndexOf(const CCommandLineEntry* entry) const;
    // Whether a command line of exactly that name (byte by byte) is in the list.
    bool Contains(const std::string& name) const;

private:
    std::vector<CommandLinePtr> m_items;
};

// A group or worksheet name.
struct CNameEntry {
    std::string name;
};

// A provider sheet made while an editing level was open, with one flag bit per level.
struct CProviderSheetEntry : CNameEntry {
    int32_t flags = 0;
};
inline constexpr int32_t kMadeInCommandLineDialog = 0x1;
inline constexpr int32_t kMadeInSettingsDialog = 0x2;
inline constexpr int32_t kMadeInTemplateEditor = 0x4;
inline constexpr int32_t kMadeInSettingsForm = 0x8;

// An ordered list of owned names with unique adding (byte by byte, case matters).
template <typename Entry>
class CNameListOf {
public:
    int count() const { return static_cast<int>(m_items.size()); }
    const Entry* GetAt(int index) const {
        return index >= 0 && index < count() ? &m_items[static_cast<size_t>(index)] : nullptr;
    }
    Entry* GetAt(int index) {
        return index >= 0 && index < count() ? &m_items[static_cast<size_t>(index)] : nullptr;
    }
    // Appends `entry` unless an entry of the same name is listed; true when it was added.
    bool AddUnique(Entry entry) {
        for (const Entry& item : m_items)
            if (item.name == entry.name) return false;
        m_items.push_back(std::move(entry));
        return true;
    }
    void RemoveAt(int index) {
        if (index >= 0 && index < count()) m_items.erase(m_items.begin() + index);
    }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<Entry> m_items;
};
using CNameList = CNameListOf<CNameEntry>;
using CProviderSheetList = CNameListOf<CProviderSheetEntry>;

// The texts a picker offers; reading past the end gives an empty text.
class CTextArray {
public:
    void Add(std::string text) { m_items.push_back(std::move(text)); }
    void Clear() { m_items.clear(); }
    int count() const { return static_cast<int>(m_items.size()); }
    const std::string& item(int index) const;

private:
    std::vector<std::string> m_items;
};

// The command panel's buttons: used columns (1 to 10) and rows (1 to 7) and 70 cells, row-major.
class CPanelGrid {
public:
    static constexpr int kMaxColumns = 10;
    static constexpr int kMaxRows = 7;
    static constexpr int kCells = kMaxColumns * kMaxRows;

    CPanelGrid() { Reset(); }

    // 10 x 7 with every cell empty.
    void Reset();
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    // Sets the used size, each clamped into 1..10 and 1..7 (sizes come from files and parameter
    // texts).
    void SetSize(int columns, int rows);

    static bool IsCell(int column, int row) {
        return column >= 0 && column < kMaxColumns && row >= 0 && row < kMaxRows;
    }
    // The command line of a cell, null when empty, outside the grid or removed from its list.
    CommandLinePtr At(int column, int row) const;
    // Sets a cell (null empties it); cells outside the grid are ignored.
    void Set(int column, int row, const CommandLinePtr& entry);
    // Swaps two cells' command lines.
    void Swap(int column1, int row1, int column2, int row2);

private:
    int m_columns = kMaxColumns;
    int m_rows = kMaxRows;
    std::array<std::weak_ptr<CCommandLineEntry>, kCells> m_cells;
};

}  // namespace report_panel
