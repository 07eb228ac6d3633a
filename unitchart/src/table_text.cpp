// Table texts, horizontal or in a vertical face.
#include "unitchart/table_text.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace unitchart {
namespace {

struct SRange {
    char32_t first;
    char32_t last;
};

// Wide and full-width characters of the East Asian scripts.
constexpr SRange kWide[] = {
    {0x1100, 0x115F},   // Hangul leading consonants
    {0x2E80, 0x303E},   // radicals, ideographic description, CJK symbols and punctuation
    {0x3041, 0x33FF},   // kana, bopomofo, compatibility jamo, kanbun, enclosed and squared CJK
    {0x3400, 0x4DBF},   // CJK extension A
    {0x4E00, 0x9FFF},   // CJK unified ideographs
    {0xA000, 0xA4CF},   // Yi
    {0xAC00, 0xD7A3},   // Hangul syllables
    {0xF900, 0xFAFF},   // CJK compatibility ideographs
    {0xFE30, 0xFE4F},   // CJK compatibility forms
    {0xFF00, 0xFF60},   // full-width forms
    {0xFFE0, 0xFFE6},   // full-width signs
    {0x20000, 0x3FFFD}, // CJK extensions B and on
};

// Full-width marks that a vertical face draws along the line: long marks, dashes, brackets.
constexpr char32_t kTurned[] = {
    0x2015, 0x2025, 0x2026, 0x3008, 0x3009, 0x300A, 0x300B, 0x300C, 0x300D, 0x300E, 0x300F,
    0x3010, 0x3011, 0x3014, 0x3015, 0x3016, 0x3017, 0x3018, 0x3019, 0x301A, 0x301B, 0x301C,
    0x30FC, 0xFF08, 0xFF09, 0xFF0D, 0xFF1C, 0xFF1D, 0xFF1E, 0xFF3B, 0xFF3D, 0xFF3F, 0xFF5B,
    0xFF5C, 0xFF5D, 0xFF5E, 0xFF5F, 0xFF60,
};

bool isWide(char32_t c) {
    return std::any_of(std::begin(kWide), std::end(kWide),
                       [c](const SRange& r) { return c >= r.first && c <= r.last; });
}

}  // namespace

STableFace TableFaceOf(const std::string& faceName) {
    STableFace face;
    const bool vertical = !faceName.empty() && faceName.front() == '@';
    face.vertical = vertical;
    face.family = QString::fromStdString(vertical ? faceName.substr(1) : faceName);
    return face;
}

bool StandsUprightInVerticalText(char32_t c) {
    if (!isWide(c)) return false;
    return std::find(std::begin(kTurned), std::end(kTurned), c) == std::end(kTurned);
}

QRect DrawTableText(QPainter& painter, const QFont& font, bool vertical, int x, int top,
                    const QString& text) {
    const QFontMetrics metrics(font);
    painter.save();
    painter.setFont(font);
    if (!vertical) {
        painter.drawText(x, top + metrics.ascent(), text);
        painter.restore();
        return QRect(x, top, metrics.horizontalAdvance(text), metrics.height());
    }
    // The line is as wide as the font is high; the characters go down it in runs: an upright
    // character alone, the turned ones together so that they keep their spacing.
    const int lineWidth = metrics.height();
    int y = top;
    const QList<uint> codes = text.toUcs4();
    for (qsizetype i = 0; i < codes.size();) {
        const char32_t first = static_cast<char32_t>(codes[i]);
        const bool upright = StandsUprightInVerticalText(first);
        qsizetype end = i + 1;
        while (!upright && end < codes.size() &&
               !StandsUprightInVerticalText(static_cast<char32_t>(codes[end])))
            ++end;
        const QString run = QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.data() + i),
                                              end - i);
        const int advance = metrics.horizontalAdvance(run);
        if (upright) {
            // Centred across the line, one em down it.
            painter.drawText(x + (lineWidth - advance) / 2, y + metrics.ascent(), run);
            y += std::max(advance, lineWidth);
        } else {
            // A quarter turn to the right: the tops of the letters face right, the run goes down.
            painter.save();
            painter.translate(x + lineWidth, y);
            painter.rotate(90);
            painter.drawText(0, metrics.ascent(), run);
            painter.restore();
            y += advance;
        }
        i = end;
    }
    painter.restore();
    return QRect(x, top, lineWidth, y - top);
}

}  // namespace unitchart
