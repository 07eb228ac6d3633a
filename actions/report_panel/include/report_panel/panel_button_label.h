// The labels and font of the panel's buttons: ampersands shown as themselves, long labels
// aligned to the top, the point size the language's string table asks for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace report_panel {

// From this many bytes on (after escaping) a label is top-aligned; shorter ones are centred.
inline constexpr size_t kTopAlignedLabelBytes = 19;

// Copies `source` with every "&" doubled; every valid UTF-8 character is copied whole, and the
// copy stops at the first byte that does not start a valid character.
std::string EscapeButtonLabel(std::string_view source);

// Whether an escaped label is drawn from the top of the button.
inline bool IsTopAlignedLabel(std::string_view escaped) {
    return escaped.size() >= kTopAlignedLabelBytes;
}

// The label as drawn: escaped "&&" shown as one "&".
std::string DisplayedButtonLabel(std::string_view escaped);

// The buttons' font: the face of string 43 and 8 points when string 44 is exactly "8", else 9.
struct ButtonFont {
    std::string face;
    double pointSize;
};
ButtonFont CreateButtonFont();

}  // namespace report_panel
