// The write pattern page (see design_page.h).
#include "actions/csv/design_page.h"

#include "actions/csv/cell_range.h"
#include "actions/csv/csv_texts.h"

#include "platform/message_box.h"

#include <algorithm>
#include <cctype>

namespace actions::csv {

namespace {

int16_t option(bool selected) {
    return selected ? kOptionOn : 0;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void wholeSheet(CsvActionParameter& p) {
    p.StartRow = 1;
    p.StartColumn = 1;
    p.EndRow = kSheetRows;
    p.EndColumn = kSheetColumns;
}

void showText(uint32_t textId, platform::UINT flags = platform::MB_OK) {
    platform::MessageBox(0, csvTexts().text(textId), "", flags);
}

}  // namespace

// Fills gaps in the record before the page shows it: a start row of 0 means no range yet, and a
// pattern outside 1 to 4 becomes 1.
void DesignPage::applyRecordChoices() {
    CsvActionParameter& p = m_state.Parameter;
    if (p.StartRow == 0) wholeSheet(p);
    if (p.DataWritePattern < 1 || p.DataWritePattern > 4) p.DataWritePattern = 1;
    m_pattern = p.DataWritePattern;
    if (p.UseAllCells == 0 && p.UseDesignatedRange == 0) p.UseAllCells = kOptionOn;
    if (p.StartCell.empty()) {
        p.StartCell = "A1";
        // IV is column 9 * 26 + 22 = 256.
        p.EndCell = "IV65536";
    }
    // All cells wins if both choices are set.
    if (p.UseAllCells != 0) {
        cellStart = "A1";
        cellEnd = "IV65536";
        clickAllCells();
    } else {
        cellStart = p.StartCell;
        cellEnd = p.EndCell;
        m_useAll = false;
        SetTemplEnabled();
    }
}

void DesignPage::load() {
    applyRecordChoices();
    view = true;
    m_hidden = false;
}

void DesignPage::loadFromRecord() {
    applyRecordChoices();
    const CsvActionParameter& p = m_state.Parameter;
    // Each pair of flags falls back to the first choice: with both at 0 the option is on, and it
    // is off only when just the second flag is set.
    item = p.ItemNamesUsed != 0 || p.ItemNamesNotUsed == 0;
    view = p.ShowExcel != 0 || p.HideExcel == 0;
    timeStamp = p.TimeStampUsed != 0 || p.TimeStampNotUsed == 0;
}

void DesignPage::clickPattern(int16_t pattern) {
    if (pattern < 1 || pattern > 4) return;
    m_pattern = pattern;
    m_state.Parameter.DataWritePattern = pattern;
}

// Overwrites the range numbers in the record at once, whereas choosing a designated range leaves
// them until ok parses the cell texts.
void DesignPage::clickAllCells() {
    m_useAll = true;
    m_templEnabled = false;
    wholeSheet(m_state.Parameter);
}

void DesignPage::clickDesignatedRange() {
    m_useAll = false;
    m_templEnabled = true;
}

void DesignPage::activate() {
    if (m_state.Parameter.CsvForm == kCheckOn) showText(kTextXlsOnly);
}

// The picker receives the prompt as a callback and decides when to show it. Either way the cell
// texts are rebuilt from the record's numbers, since ok parses those texts.
void DesignPage::pickRange(const RangePicker& picker) {
    const auto waitForUser = [] {
        showText(kTextPickRange, platform::MB_OK | platform::MB_SETFOREGROUND);
    };
    if (picker)
        picker(m_state, waitForUser);
    else
        waitForUser();
    const CsvActionParameter& p = m_state.Parameter;
    cellStart = CellAddressText(p.StartColumn, p.StartRow);
    cellEnd = CellAddressText(p.EndColumn, p.EndRow);
}

// On an error the step and visibility stay as they are, so the user can correct the entry and try
// again.
bool DesignPage::ok() {
    CsvActionParameter& p = m_state.Parameter;
    p.TimeStampUsed = option(timeStamp);
    p.TimeStampNotUsed = option(!timeStamp);
    if (!m_useAll) {
        // Lower case is for the parsers; the texts as typed are put back once the checks pass.
        p.StartCell = lower(cellStart);
        p.EndCell = lower(cellEnd);
        // Cleared so that numbers of an earlier range cannot stand in for a cell that was not
        // parsed.
        p.StartRow = p.StartColumn = p.EndRow = p.EndColumn = 0;
        ParseStartCell(m_state);
        // Only the numbers: the time-stamp move belongs to a trigger, not to the page's check.
        const int16_t keepTimeStamp = p.TimeStampUsed;
        p.TimeStampUsed = 0;
        ParseEndCell(m_state);
        p.TimeStampUsed = keepTimeStamp;
        if (p.StartRow > p.EndRow) {
            showText(kTextCellError);
            return false;
        }
        if (p.StartRow == p.EndRow && p.StartColumn > p.EndColumn) {
            // A start one column past the end, such as B1 to A1, gets the two-cell message when a
            // time stamp is used.
            showText(p.StartColumn == p.EndColumn + 1 && timeStamp ? kTextStampTwoCells : kTextCellError);
            return false;
        }
        // A single cell is refused here because the time stamp needs one of its own.
        if (timeStamp && p.StartRow == p.EndRow && p.StartColumn == p.EndColumn) {
            showText(kTextStampTwoCells);
            return false;
        }
        if (p.StartRow == 0 || p.StartColumn == 0 || p.EndRow == 0 || p.EndColumn == 0) {
            showText(kTextCellError);
            return false;
        }
        p.StartCell = cellStart;
        p.EndCell = cellEnd;
    } else {
        p.StartCell = CellAddressText(p.StartColumn, p.StartRow);
        p.EndCell = CellAddressText(p.EndColumn, p.EndRow);
    }
    p.UseAllCells = option(m_useAll);
    p.UseDesignatedRange = option(!m_useAll);
    p.ShowExcel = option(view);
    p.HideExcel = option(!view);
    p.ItemNamesUsed = option(item);
    p.ItemNamesNotUsed = option(!item);
    // Ends the loop in CsvAction::ParameterSheet, which then builds the parameter text from this
    // record.
    m_state.SheetStep = kStepAccepted;
    m_hidden = true;
    return true;
}

// Skips the checks and the copying done by ok; a pattern clicked meanwhile is already in the
// record.
void DesignPage::back() {
    m_state.SheetStep = kStepFirstPage;
    m_hidden = true;
}

}  // namespace actions::csv
