// The second settings page, the write pattern page, as a plain model: the four patterns, the
// whole sheet or a designated range (typed, or picked in the spreadsheet program through a
// seam), the display, time-stamp and item-name options, and the OK checks. It writes into the
// action's parameter record as the user works; a thin Qt form (actions/csv/qt) binds to it.
#pragma once

#include "actions/csv/csv_action_state.h"

#include <cstdint>
#include <functional>
#include <string>

namespace actions::csv {

inline constexpr uint32_t kDesignHelpContext = 222001;

class DesignPage {
public:
    // Picks a range in the spreadsheet program: opens it, calls `waitForUser` (the page's text
    // 117 while the user selects), then fills StartRow/StartColumn/EndRow/EndColumn of the record
    // from the selection (what it cannot read keeps its value).
    using RangePicker =
        std::function<void(CsvActionState&, const std::function<void()>& waitForUser)>;

    explicit DesignPage(CsvActionState& state) : m_state(state) {}

    // The page's load: defaults from the record (whole-sheet numbers when StartRow is 0, pattern
    // 1 for 0, "A1" .. "IV65536" for an empty StartCell) with View, TimeStamp and Item selected.
    void load();
    // LoadDesignForm: the load's choices again from the record, and the display, time-stamp and
    // item options as stored.
    void loadFromRecord();

    // Control values.
    int16_t pattern() const { return m_pattern; }
    bool useAllCells() const { return m_useAll; }
    std::string cellStart;
    std::string cellEnd;
    bool cellBoxesEnabled() const { return !m_useAll; }
    bool templEnabled() const { return m_templEnabled; }
    bool view = true;
    bool timeStamp = true;
    bool item = true;

    // A pattern option or its picture: DataWritePattern at once.
    void clickPattern(int16_t pattern);
    // "Use all cells": whole-sheet numbers at once, the boxes and the pick disabled.
    void clickAllCells();
    // "Use designated range" (also a click into a cell box): boxes and pick enabled.
    void clickDesignatedRange();
    // The pick button follows "Use designated range".
    void SetTemplEnabled() { m_templEnabled = !m_useAll; }
    // The page is shown: text 98 when the CSV form is checked.
    void activate();
    // "Use Excel sheet": the picker opens the spreadsheet program, text 117 is shown while the
    // user selects, then the picked range goes to the record and the boxes. Without a picker the
    // text is shown and the boxes name the record's range.
    void pickRange(const RangePicker& picker);
    // OK: false with text 123 or 129 shown and the page kept open; true with SheetStep 0.
    bool ok();
    // Return: SheetStep 2.
    void back();
    bool hidden() const { return m_hidden; }
    void show() { m_hidden = false; }

private:
    void applyRecordChoices();

    CsvActionState& m_state;
    int16_t m_pattern = 1;
    bool m_useAll = true;
    bool m_templEnabled = false;
    bool m_hidden = false;
};

}  // namespace actions::csv
