// Button labels and font of the command panel.
#include "report_panel/panel_button_label.h"

#include "report_panel/panel_texts.h"

#include <cstdint>

namespace report_panel {

namespace {

// Length of the valid UTF-8 character at `pos` (1 to 4), 0 when the bytes there are not one:
// a stray continuation byte, an overlong or surrogate form, a cut sequence or a code point
// beyond U+10FFFF.
size_t validCharLength(std::string_view text, size_t pos) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[pos + i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead < 0x80) return lead == 0 ? 0 : 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string EscapeButtonLabel(std::string_view source) {
    std::string out;
    out.reserve(source.size() * 2);
    for (size_t pos = 0; pos < source.size();) {
        const size_t length = validCharLength(source, pos);
        if (length == 0) break;
        if (source[pos] == '&') out += '&';
        out.append(source.substr(pos, length));
        pos += length;
    }
    return out;
}

std::string DisplayedButtonLabel(std::string_view escaped) {
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        out += escaped[i];
        if (escaped[i] == '&' && i + 1 < escaped.size() && escaped[i + 1] == '&') ++i;
    }
    return out;
}

ButtonFont CreateButtonFont() {
    return {panelText(kButtonFontFace), panelText(kButtonFontSize) == "8" ? 8.0 : 9.0};
}

}  // namespace report_panel
