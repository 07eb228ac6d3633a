// Small helpers that ChartKit's dialogs, printing and view framework share: the program folder,
// a date text, number alignment for lists, blank trimming, combo-box filling and selection, the
// length of a month and a message pump.
#pragma once

#include "chartkit/export.h"
#include "platform/win_types.h"

#include <string>

namespace chartkit {

using platform::DWORD;
using platform::UINT;

// The combo box of whatever window system shows it, as far as these helpers use it.
class ComboBoxList {
public:
    virtual ~ComboBoxList() = default;
    virtual int GetCount() const = 0;
    virtual std::string GetItemText(int index) const = 0;
    // The new item's index.
    virtual int AddItem(const std::string& text) = 0;
    virtual void SetItemData(int index, DWORD data) = 0;
    virtual void SetCurSel(int index) = 0;
};

// One entry of a combo table; a table ends with an entry whose string id is 0.
struct SComboTableEntry {
    DWORD code;
    UINT stringId;
    DWORD itemData;
};

// The folder of the running program, ending with "/"; computed once.
CORVANE_CHARTKIT_EXPORT const char* GetExeDirectory();
// Local time as "%Y/%m/%d %H:%M:%S"; empty for a negative time.
CORVANE_CHARTKIT_EXPORT std::string FormatDateTime(int64_t time);
// Writes `text` to `out` so that decimal points of a column line up for `decimals` places; `out`
// must hold strlen(text) + decimals + 2 bytes. The result's length.
CORVANE_CHARTKIT_EXPORT int AlignDecimalText(char* out, const char* text, int decimals);
// Removes the blanks at the end; the new length.
CORVANE_CHARTKIT_EXPORT int TrimRightBlanks(char* text);
// When no item equals `text` and `add` is set, appends it and returns its index, else -1; then
// selects the first item that begins with `text`.
CORVANE_CHARTKIT_EXPORT int SelectComboText(ComboBoxList& combo, const char* text, bool add);
// Appends the string of each entry (ChartKit's table) with the entry's item data.
CORVANE_CHARTKIT_EXPORT void FillComboFromTable(ComboBoxList& combo, const SComboTableEntry* table);
// 28 to 31 by the Gregorian rule; 0 for a month outside 1 to 12.
CORVANE_CHARTKIT_EXPORT int GetDaysInMonth(int year, int month);

// Dispatches every window message waiting for the calling thread, and the Qt events waiting
// when the thread runs Qt's application, and returns when none is left.
CORVANE_CHARTKIT_EXPORT void PumpWaitingMessages();

}  // namespace chartkit
