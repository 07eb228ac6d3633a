// The Command List window's logic: composing a report command from command buttons, sheet names
// and group names (items joined by ",", a sheet name after one blank), removing the last item,
// and the 255-byte limit on OK; and the worksheet chooser's OK rule.
#pragma once

#include "report_panel/command_lines.h"

#include <cstdint>
#include <string>
#include <vector>

namespace report_panel {

// Longest command the OK button hands back, in bytes.
inline constexpr size_t kMaxCommandBytes = 255;

// Which sheet a command button asks for.
enum class SheetChoice { None, Copy, Print };

// A command button of the window: control id, report command, hint string, sheet choice.
struct CommandButton {
    int id;
    const char* command;
    uint32_t hintId;
    SheetChoice sheet;
};
// The nine report command buttons in the window's order (BS and CLR are apart).
const std::vector<CommandButton>& CommandButtons();

// Control ids of the window's other controls.
inline constexpr int kCommandEditId = 2116;
inline constexpr int kGroupListId = 2018;
inline constexpr int kBackSpaceId = 2019;
inline constexpr int kClearId = 2020;
inline constexpr int kCommandOkId = 2115;
inline constexpr int kHintWindowId = 2112;

class CommandComposer {
public:
    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }

    // Appends "," (unless the command is empty), the word, and " " + sheet when a sheet is given.
    void Append(const std::string& word, const std::string& sheet = {});
    // Removes everything from the last "," on; a command of one item becomes empty.
    void BackSpace();
    void Clear() { m_text.clear(); }
    // True when the command may be handed back; otherwise shows string 39 (top-most) first.
    bool Accept() const;

private:
    std::string m_text;
};

// The worksheet chooser: copy or print prompt, the picked index, OK enabled once one is picked.
class SelectSheetModel {
public:
    SelectSheetModel(const CTextArray& texts, SheetChoice mode) : m_texts(texts), m_mode(mode) {}
    uint32_t promptId() const;
    const CTextArray& texts() const { return m_texts; }
    void select(int index) { m_picked = index; }
    int picked() const { return m_picked; }
    bool okEnabled() const { return m_picked >= 0; }

private:
    const CTextArray& m_texts;
    SheetChoice m_mode;
    int m_picked = -1;
};

}  // namespace report_panel
