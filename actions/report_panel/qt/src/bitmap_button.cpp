// The owner-drawn buttons and the library's own images.
#include "report_panel_qt/bitmap_button.h"

#include "report_panel/bitmap_button_layout.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QStyleOptionFocusRect>

namespace report_panel::qt {

namespace {

// Draws the Settings dialog's small images in code, with no image files, and paints buttons that
// show such an image above their text. An image is built from its resource id when a button is
// constructed and is then kept by that button. Until owner drawing is switched on, painting goes
// to Qt's own button code. After that each paint composes background, image, text, edge and focus
// marks in that order in a memory image and copies it to the widget in one step.
constexpr int kBitmapSize = 32;
constexpr int kFocusInset = 4;

// A sheet of paper, the base of the command images.
void drawPage(QPainter& p) {
    // Changes the painter's pen and brush and leaves them changed (grey pen, white brush), so a
    // caller sets its own before drawing outlines on top.
    p.setPen(QColor(Qt::black));
    p.setBrush(QColor(Qt::white));
    p.drawPolygon(QPolygon({QPoint(5, 2), QPoint(19, 2), QPoint(25, 8), QPoint(25, 29), QPoint(5, 29)}));
    p.drawPolyline(QPolygon({QPoint(19, 2), QPoint(19, 8), QPoint(25, 8)}));
    p.setPen(QColor(Qt::gray));
    for (int y = 12; y <= 24; y += 4) p.drawLine(8, y, 21, y);
}

}  // namespace

QPixmap PanelBitmap(int id) {
    QImage image(kBitmapSize, kBitmapSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    switch (id) {
    case kBitmapAdd:
        drawPage(p);
        // The two bars share the centre (23, 22): x 17 to 28 by y 20 to 23, and x 21 to 24 by y 16
        // to 27. fillRect ignores the pen that drawPage left.
        p.fillRect(17, 20, 12, 4, QColor(Qt::darkGreen));
        p.fillRect(21, 16, 4, 12, QColor(Qt::darkGreen));
        break;
    case kBitmapEdit:
        drawPage(p);
        p.setPen(QPen(QColor(Qt::darkBlue), 1));
        p.setBrush(QColor(Qt::yellow));
        p.drawPolygon(QPolygon({QPoint(14, 27), QPoint(15, 22), QPoint(27, 10), QPoint(31, 14),
                                QPoint(19, 26)}));
        p.setBrush(QColor(Qt::black));
        p.drawPolygon(QPolygon({QPoint(14, 27), QPoint(15, 24), QPoint(17, 26)}));
        break;
    case kBitmapDelete:
        drawPage(p);
        p.setPen(QPen(QColor(Qt::red), 3));
        p.drawLine(15, 16, 28, 29);
        p.drawLine(28, 16, 15, 29);
        break;
    case kBitmapPanelLayout: {
        p.setPen(QColor(Qt::black));
        p.setBrush(QColor(Qt::lightGray));
        p.drawRect(1, 3, 29, 25);
        p.fillRect(2, 4, 28, 4, QColor(Qt::darkBlue));
        const QColor buttons[] = {Qt::white, Qt::cyan, Qt::white, Qt::green, Qt::white, Qt::yellow};
        for (int i = 0; i < 6; ++i) {
            p.setBrush(buttons[i]);
            // Three columns 9 apart and two rows 8 apart. Entry 4 lands at (13, 19); with its
            // outline a cell covers 8 x 7 pixels, which leaves one pixel between neighbours.
            p.drawRect(4 + (i % 3) * 9, 11 + (i / 3) * 8, 7, 6);
        }
        break;
    }
    case kBitmapWizard:
        p.setPen(QPen(QColor(Qt::black), 3));
        p.drawLine(4, 28, 19, 13);
        p.setPen(QPen(QColor(Qt::white), 1));
        p.drawLine(5, 27, 18, 14);
        p.setPen(QColor(Qt::darkYellow));
        p.setBrush(QColor(Qt::yellow));
        p.drawPolygon(QPolygon({QPoint(23, 1), QPoint(25, 7), QPoint(31, 8), QPoint(26, 12),
                                QPoint(28, 18), QPoint(23, 14), QPoint(18, 18), QPoint(20, 12),
                                QPoint(15, 8), QPoint(21, 7)}));
        break;
    case kIconCommandList: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(Qt::darkBlue));
        p.setBrush(QColor(Qt::blue));
        p.drawEllipse(2, 2, 28, 28);
        QFont font;
        font.setBold(true);
        // A pixel size, not a point size, keeps the glyph fitted to the 32-pixel circle whatever
        // the screen's resolution.
        font.setPixelSize(22);
        p.setFont(font);
        p.setPen(QColor(Qt::white));
        p.drawText(QRect(0, 0, kBitmapSize, kBitmapSize), Qt::AlignCenter, "?");
        break;
    }
    default:
        return {};
    }
    // Painting must be finished before the image is converted.
    p.end();
    return QPixmap::fromImage(image);
}

CBitmapButton::CBitmapButton(const QString& text, int bitmapId, QWidget* parent)
    : QPushButton(text, parent), m_bitmap(PanelBitmap(bitmapId)) {}

void CBitmapButton::paintEvent(QPaintEvent* event) {
    if (!m_ownerDrawn) return QPushButton::paintEvent(event);
    const QPalette& pal = palette();
    const int w = width();
    const int h = height();
    const bool pressed = isDown();
    const bool focus = hasFocus();
    QImage memory(w, h, QImage::Format_ARGB32_Premultiplied);
    memory.fill(pal.color(QPalette::Button));
    QPainter p(&memory);
    p.setFont(font());
    const QFontMetrics metrics(font());
    // The layout gets the pressed state too, so image and text positions both come from this one
    // call.
    const BitmapButtonLayout layout = LayOutBitmapButton(
        w, h, m_bitmap.width(), m_bitmap.height(), metrics.height(), metrics.descent(), pressed);
    p.drawPixmap(layout.bitmap.left, layout.bitmap.top, m_bitmap);
    const QRect line(layout.textLine.left, layout.textLine.top, layout.textLine.width,
                     layout.textLine.height);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic;
    if (isEnabled()) {
        p.setPen(QColor(Qt::black));
        p.drawText(line, flags, text());
    } else {
        // Disabled text looks engraved: the light copy, one pixel right and down, goes first so
        // that the darker copy lies over it.
        p.setPen(pal.color(QPalette::Light));
        p.drawText(line.translated(1, 1), flags, text());
        p.setPen(pal.color(QPalette::Mid));
        p.drawText(line, flags, text());
    }
    // The edge, one pixel further in while the button has the focus.
    const int in = focus ? 1 : 0;
    const QColor light = pal.color(QPalette::Light);
    const QColor dark = pal.color(QPalette::Shadow);
    const QRect edge(in, in, w - 2 * in, h - 2 * in);
    if (!pressed) {
        p.fillRect(edge.left(), edge.top(), edge.width(), 1, light);
        p.fillRect(edge.left(), edge.top(), 1, edge.height(), light);
        // QRect's bottom() and right() are the last pixels inside, hence the -1 for a two-pixel
        // edge. With w = 80 and focus, the dark columns are 77 and 78, and column 79 stays free
        // for the focus frame. Dark is drawn after light and so wins the shared corners.
        p.fillRect(edge.left(), edge.bottom() - 1, edge.width(), 2, dark);
        p.fillRect(edge.right() - 1, edge.top(), 2, edge.height(), dark);
    } else {
        p.fillRect(edge.left(), edge.bottom(), edge.width(), 1, light);
        p.fillRect(edge.right(), edge.top(), 1, edge.height(), light);
        p.fillRect(edge.left(), edge.top(), edge.width(), 3, dark);
        p.fillRect(edge.left(), edge.top(), 3, edge.height(), dark);
    }
    if (focus) {
        p.setPen(dark);
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one pixel beyond the given width and height, so w - 1 and h - 1
        // keep the frame's right and bottom lines inside the image.
        p.drawRect(0, 0, w - 1, h - 1);
        QPen dotted(pal.color(QPalette::WindowText), 1, Qt::DotLine);
        p.setPen(dotted);
        p.drawRect(kFocusInset, kFocusInset, w - 2 * kFocusInset - 1, h - 2 * kFocusInset - 1);
    }
    p.end();
    QPainter onto(this);
    onto.drawImage(0, 0, memory);
}

}  // namespace report_panel::qt
