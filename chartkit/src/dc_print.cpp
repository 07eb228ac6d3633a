// Window image printing: scaling, the print, preview, page setup and clipboard flows, and the
// memory contexts.
#include "chartkit/dc_print.h"

#include "dc_print_preview.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace chartkit {

namespace {

// Turns the clip area of a memory context into an RGB picture and sends it to a printer, a preview
// window or the clipboard. Printing and preview share the path from area check through printer
// choice and ChangeScale to copyArea; the clipboard needs neither printer nor scale. The printer
// chosen in the setup dialog is remembered and used in place of the default one. A preview ends in
// a state that decides whether to stop, print or build the preview again. The create methods make
// contexts from a window or another context and hand them to the caller, who gives them back
// through PrintDCDelete.
constexpr const char* kDefaultDocument = "TallyScope";

bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

// Works in 64 bits and rounds down. Landscape paper of 2970 x 2100 in print mode leaves 2370 x
// 1700 printable; an 800 x 600 source is then bound by the height and becomes 2266 x 1700.
DWORD ChangeScale(int mode, int paperWidth, int paperHeight, const RECT& source,
                  SPrintScale& out) {
    int64_t num = 1, den = 1;
    if (mode == kScalePreview) {
        // The preview divides margins and paper alike by 5, so the same sheet becomes 594 x 420
        // with 474 x 340 printable.
        den = 5;
    } else if (mode != kScalePrint) {
        return kPrintBadScaleMode;
    }
    // Square paper counts as landscape. DCPrintOut and showPreview make the same comparison, and
    // all three must agree for the picture to sit within its margins.
    const bool landscape = paperWidth >= paperHeight;
    const int64_t marginW = landscape ? 600 : 400;
    const int64_t marginH = landscape ? 400 : 200;
    out.printableWidth = static_cast<int>((paperWidth - marginW) * num / den);
    out.printableHeight = static_cast<int>((paperHeight - marginH) * num / den);
    out.paperWidth = static_cast<int>(paperWidth * num / den);
    out.paperHeight = static_cast<int>(paperHeight * num / den);
    const int64_t sw = source.right - source.left;
    const int64_t sh = source.bottom - source.top;
    // The paper sizes in out are already filled at this point, but the picture sizes are not.
    if (sw <= 0 || sh <= 0) return kPrintEmptyClipBox;
    // printable width / source width <= printable height / source height, without division.
    if (int64_t(out.printableWidth) * sh <= int64_t(out.printableHeight) * sw) {
        out.pictureWidth = out.printableWidth;
        out.pictureHeight = static_cast<int>(sh * out.printableWidth / sw);
    } else {
        out.pictureHeight = out.printableHeight;
        out.pictureWidth = static_cast<int>(sw * out.printableHeight / sh);
    }
    return 0;
}

// Fits the page into the panel with at least 5 units free on each side and centers it. A panel of
// 210 x 110 with paper of 2100 x 2970 gives a page of 70 x 100 at 70, 5.
RECT PreviewPageRect(const RECT& panel, int paperWidth, int paperHeight) {
    const int64_t w = panel.right - panel.left - 10;
    const int64_t h = panel.bottom - panel.top - 10;
    // Returns an empty rectangle when there is no room, which also keeps the divisions below away
    // from 0.
    if (w <= 0 || h <= 0 || paperWidth <= 0 || paperHeight <= 0) return RECT{0, 0, 0, 0};
    int64_t pw = w;
    int64_t ph = w * paperHeight / paperWidth;
    if (ph > h) {
        ph = h;
        pw = h * paperWidth / paperHeight;
    }
    const int left = panel.left + static_cast<int>((panel.right - panel.left - pw) / 2);
    const int top = panel.top + static_cast<int>((panel.bottom - panel.top - ph) / 2);
    return RECT{left, top, left + static_cast<int>(pw), top + static_cast<int>(ph)};
}

// The printer system is not owned and has to outlive this object; null selects the shared Qt one.
CDCPrint::CDCPrint(QWidget* parent, IPrinterSystem* system)
    : m_parent(parent), m_system(system != nullptr ? system : &QtPrinterSystem()) {}

CDCPrint::~CDCPrint() = default;

// Passes the code through, so callers can record and return in one statement. A success does not
// clear the last error.
DWORD CDCPrint::fail(DWORD code) {
    if (code != 0) m_lastError = code;
    return code;
}

// Without a size the window's own size is used. The caller owns the result.
CDC* CDCPrint::SizeDCCreate(QWidget* window, const SIZE* size) {
    if (window == nullptr) return fail(kPrintNoWindow), nullptr;
    if (size != nullptr && size->cx < 1) return fail(kPrintBadWidth), nullptr;
    int cx = size != nullptr ? size->cx : window->width();
    int cy = size != nullptr ? size->cy : window->height();
    // A bad height in a given size reports kPrintBadWidth too; an empty window has its own code.
    if (cx < 1 || cy < 1) return fail(size != nullptr ? kPrintBadWidth : kPrintEmptyClient), nullptr;
    auto dc = CDC::CreateCompatible(window);
    CBitmap bitmap;
    if (!CreateDeviceBitmap(&bitmap, dc.get(), cx, cy)) return fail(kPrintNoNewContext), nullptr;
    dc->SelectBitmap(bitmap);
    return dc.release();
}

CDC* CDCPrint::WndCopyDCCreate(QWidget* window, const RECT* rect) {
    if (window == nullptr) return fail(kPrintNoWindow), nullptr;
    const RECT client{0, 0, window->width(), window->height()};
    if (IsEmpty(client)) return fail(kPrintEmptyClient), nullptr;
    RECT area = rect != nullptr ? *rect : client;
    // A rectangle that reaches outside the window is refused, not clipped.
    if (area.left < client.left || area.top < client.top || area.right > client.right ||
        area.bottom > client.bottom || IsEmpty(area)) {
        return fail(kPrintRectOutside), nullptr;
    }
    // grab has the widget paint itself, so windows lying over it on the screen do not appear in
    // the copy.
    QImage grabbed = window->grab(QRect(area.left, area.top, area.right - area.left,
                                        area.bottom - area.top))
                         .toImage();
    if (grabbed.isNull()) return fail(kPrintCopyFailed), nullptr;
    auto dc = CDC::CreateCompatible(window);
    CBitmap bitmap;
    // Sized by the grabbed image and not by the area, since the two can differ on a scaled
    // display.
    if (!CreateDeviceBitmap(&bitmap, dc.get(), grabbed.width(), grabbed.height())) {
        return fail(kPrintNoNewContext), nullptr;
    }
    {
        // The inner block ends the painter before the bitmap is selected into the context.
        QPainter painter(bitmap.GetImage());
        painter.drawImage(0, 0, grabbed);
    }
    dc->SelectBitmap(bitmap);
    return dc.release();
}

CDC* CDCPrint::DCCopyDCCreate(CDC* source) {
    if (source == nullptr) return fail(kPrintNoSource), nullptr;
    RECT box{};
    if (!source->GetClipBox(box)) return fail(kPrintNoClipBox), nullptr;
    if (IsEmpty(box)) return fail(kPrintEmptyClipBox), nullptr;
    auto dc = std::make_unique<CDC>(source->GetDepth());
    CBitmap bitmap;
    // Sized by the right and bottom edges, so the copied area keeps its coordinates: a box from
    // 10, 20 to 110, 70 needs a bitmap of 110 x 70.
    if (!CreateDeviceBitmap(&bitmap, dc.get(), box.right, box.bottom)) {
        return fail(kPrintNoNewContext), nullptr;
    }
    {
        QPainter painter(bitmap.GetImage());
        if (!painter.isActive()) return fail(kPrintCopyFailed), nullptr;
        const QRect area(box.left, box.top, box.right - box.left, box.bottom - box.top);
        painter.drawImage(area, *source->GetImage(), area);
    }
    dc->SelectBitmap(bitmap);
    return dc.release();
}

DWORD CDCPrint::PrintDCDelete(CDC* dc) {
    if (dc == nullptr) return fail(kPrintNoContext);
    if (dc->GetImage() == nullptr) {
        // The context is deleted even when it has no image and an error is returned, so the
        // pointer must not be used after either result.
        delete dc;
        return fail(kPrintDeleteNoHandle);
    }
    delete dc;
    return 0;
}

// The paper size is asked for on each call, because another printer may have been chosen since the
// last one.
DWORD CDCPrint::accessPrinter(SPrinterChoice& printer) {
    if (m_chosen) {
        printer = *m_chosen;
    } else if (!m_system->GetDefaultPrinter(printer)) {
        return kPrintNoPrinter;
    }
    return m_system->GetPaperSize(printer, m_paperWidth, m_paperHeight);
}

DWORD CDCPrint::sourceArea(CDC* source, RECT& area) {
    if (source == nullptr) return kPrintNoContext;
    if (!source->GetClipBox(area)) return kPrintNoClipBox;
    if (IsEmpty(area)) return kPrintEmptyClipBox;
    return 0;
}

// The source area as a device-independent picture.
DWORD CDCPrint::copyArea(CDC* source, const RECT& area, QImage& out) {
    const QImage* image = source->GetImage();
    if (image == nullptr) return kPrintNoCopyContext;
    QImage copy = image->copy(area.left, area.top, area.right - area.left, area.bottom - area.top);
    if (copy.isNull()) return kPrintCopyFailed;
    // The fixed 24-bit format drops any alpha channel and the source's own depth.
    out = copy.convertToFormat(QImage::Format_RGB888);
    return out.isNull() ? kPrintNoBitmap : 0;
}

DWORD CDCPrint::DCPrintOut(CDC* source, const char* document) {
    const std::string name = document != nullptr && *document ? document : kDefaultDocument;
    RECT area{};
    if (DWORD r = sourceArea(source, area)) return fail(r);
    SPrinterChoice printer;
    if (DWORD r = accessPrinter(printer)) return fail(r);
    SPrintScale scale;
    if (DWORD r = ChangeScale(kScalePrint, m_paperWidth, m_paperHeight, area, scale)) {
        return fail(r);
    }
    QImage picture;
    if (DWORD r = copyArea(source, area, picture)) return fail(r);
    const bool landscape = m_paperWidth >= m_paperHeight;
    // Centers the picture in the printable area and then moves it in by the margin. The 2266 x
    // 1700 picture on 2970 x 2100 paper starts at x = 104 / 2 + 200 = 252 and y = 0 + 200 = 200.
    const int x = (scale.printableWidth - scale.pictureWidth) / 2 + 200;
    const int y = (scale.printableHeight - scale.pictureHeight) / 2 + (landscape ? 200 : 0);
    const RECT target{x, y, x + scale.pictureWidth, y + scale.pictureHeight};
    return fail(m_system->PrintPicture(printer, name, picture, target));
}

DWORD CDCPrint::showPreview(CDC* source) {
    RECT area{};
    if (DWORD r = sourceArea(source, area)) return r;
    SPrinterChoice printer;
    if (DWORD r = accessPrinter(printer)) return r;
    SPrintScale scale;
    if (DWORD r = ChangeScale(kScalePreview, m_paperWidth, m_paperHeight, area, scale)) return r;
    QImage picture;
    if (DWORD r = copyArea(source, area, picture)) return r;
    if (scale.paperWidth < 1 || scale.paperHeight < 1) return kPrintNoCopyContext;
    m_preview = std::make_unique<QImage>(scale.paperWidth, scale.paperHeight,
                                         QImage::Format_RGB32);
    if (m_preview->isNull()) return kPrintNoCopyContext;
    m_preview->fill(Qt::white);
    // The shift of 40 is the print offset of 200 at the preview's scale of one fifth. It is added
    // before halving, so it moves the picture by 20.
    const int d = m_paperWidth >= m_paperHeight ? 40 : 0;
    const int x = (scale.paperWidth - scale.pictureWidth + 40) / 2;
    const int y = (scale.paperHeight - scale.pictureHeight + d) / 2;
    {
        QPainter painter(m_preview.get());
        if (!painter.isActive()) return kPrintStretchFailed;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(x, y, scale.pictureWidth, scale.pictureHeight), picture);
    }
    // Reset before the window opens, so that closing it without a choice ends the preview even if
    // an earlier call left another state.
    m_state = kPreviewClosed;
    RunPreviewWindow(*this, m_parent);
    // The page image lives only while the window runs, so the window must be finished with it when
    // RunPreviewWindow returns.
    m_preview.reset();
    return 0;
}

DWORD CDCPrint::DCPrintPreview(CDC* source, const char* document) {
    for (;;) {
        if (DWORD r = showPreview(source)) return fail(r);
        switch (m_state) {
        case kPreviewClosed:
            return 0;
        case kPreviewPrint:
            return DCPrintOut(source, document);
        case kPreviewPrinterChanged:
            // Goes back to the for loop, which draws the preview again with the paper size of the
            // newly chosen printer.
            continue;
        default:
            return fail(m_lastError != 0 ? m_lastError : kPrintStretchFailed);
        }
    }
}

DWORD CDCPrint::DCPrintSetting() {
    SPrinterChoice printer;
    if (m_chosen) {
        printer = *m_chosen;
    } else if (!m_system->GetDefaultPrinter(printer)) {
        return fail(kPrintNoPrinter);
    }
    // A cancelled dialog keeps the earlier choice and still returns 0. After a confirmed one, the
    // state makes a running DCPrintPreview start over.
    if (m_system->SetupDialog(printer, m_parent)) {
        m_chosen = std::make_unique<SPrinterChoice>(printer);
        m_state = kPreviewPrinterChanged;
    }
    return 0;
}

// The picture keeps the size of the clip area, as no paper is involved, and the call works without
// a printer.
DWORD CDCPrint::DCPrintClipboard(CDC* source) {
    RECT area{};
    if (DWORD r = sourceArea(source, area)) return fail(r);
    QImage picture;
    if (DWORD r = copyArea(source, area, picture)) return fail(r);
    return fail(m_system->SetClipboardImage(picture));
}

}  // namespace chartkit
