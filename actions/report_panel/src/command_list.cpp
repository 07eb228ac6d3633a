// The Command List window's logic and the worksheet chooser's.
#include "report_panel/command_list.h"

#include "report_panel/panel_texts.h"

#include "platform/message_box.h"

namespace report_panel {

// Supplies the table of command buttons and composes the comma-separated text made from their
// words. CommandComposer keeps that text: Append adds a command, BackSpace takes the last one off,
// and Accept checks the length.
const std::vector<CommandButton>& CommandButtons() {
    static const std::vector<CommandButton> buttons = {
        {2023, "#Copy Book", kHintCopyBook, SheetChoice::None},
        {2025, "#Copy Sheet", kHintCopySheet, SheetChoice::Copy},
        {2024, "#Copy Sheets", kHintCopySheets, SheetChoice::None},
        {2022, "#New Book", kHintNewBook, SheetChoice::None},
        {2026, "#Show", kHintShow, SheetChoice::None},
        {2027, "#Hide", kHintHide, SheetChoice::None},
        {2028, "#Print Book", kHintPrintBook, SheetChoice::None},
        {2030, "#Print Sheet", kHintPrintSheet, SheetChoice::Print},
        {2031, "#Close", kHintClose, SheetChoice::None},
    };
    return buttons;
}

// After "#New Book", adding "#Copy Sheet" with sheet "S1" gives "#New Book,#Copy Sheet S1".
void CommandComposer::Append(const std::string& word, const std::string& sheet) {
    if (!m_text.empty()) m_text += ',';
    m_text += word;
    if (!sheet.empty()) m_text += ' ' + sheet;
}

// Cuts from the last comma on; without a comma the single command goes and the text is empty.
void CommandComposer::BackSpace() {
    const size_t comma = m_text.rfind(',');
    if (comma == std::string::npos) m_text.clear();
    else m_text.erase(comma);
}

// The limit counts bytes, not characters, and a text of exactly that size passes.
bool CommandComposer::Accept() const {
    if (m_text.size() <= kMaxCommandBytes) return true;
    PanelMessageBoxRes(kTextCommandTooLong, platform::MB_TOPMOST);
    return false;
}

uint32_t SelectSheetModel::promptId() const {
    return m_mode == SheetChoice::Print ? kTextSelectPrintSheet : kTextSelectCopySheet;
}

}  // namespace report_panel
