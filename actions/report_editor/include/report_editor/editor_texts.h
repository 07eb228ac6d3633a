// LayoutForge's own texts (window, list columns, directions, questions, the font) in English and
// Japanese; ids the program does not hold come from the report family's table.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class StringTable;
}

namespace report_editor {

// Questions of the template book and sheets.
inline constexpr uint32_t kTextMakeTemplateBook = 104;
inline constexpr uint32_t kTextMakeTemplateSheet = 105;
inline constexpr uint32_t kTextMakeWorksheet = 106;
// List column headers 201 to 208.
inline constexpr uint32_t kTextFirstColumn = 201;
// Window captions.
inline constexpr uint32_t kTextWindow = 400;
inline constexpr uint32_t kTextAddArea = 402;
inline constexpr uint32_t kTextAreaDisplay = 403;
inline constexpr uint32_t kTextOk = 404;
inline constexpr uint32_t kTextCancel = 405;
inline constexpr uint32_t kTextSettings = 406;
inline constexpr uint32_t kTextHelp = 407;
// Directions of an area.
inline constexpr uint32_t kTextToRight = 500;
inline constexpr uint32_t kTextToBottom = 501;
// The font name and, after it, its size ("8" gives 8 points, anything else 9).
inline constexpr uint32_t kTextFontName = 1100;
inline constexpr uint32_t kTextFontSize = 1101;
// An area taller than 1500 rows.
inline constexpr uint32_t kTextRowLimit = 9001;

// The text of `id` in the user's language; empty when neither table has it.
std::string EditorText(uint32_t id);
const platform::StringTable& editorStringTableForTest();

}  // namespace report_editor
