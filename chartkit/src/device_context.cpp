// Memory device contexts and bitmaps over QImage.
#include "chartkit/device_context.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace chartkit {
namespace {

// Keeps drawing surfaces in memory: a CBitmap owns one QImage, and a CDC owns the image now
// selected into it. CreateDeviceBitmap makes a white image in the pixel format that fits the
// context's depth, SelectBitmap swaps it into the context, and GetImage then lends it out without
// giving up ownership. The clip rectangle stays with the context and survives a swap of images.
QImage::Format FormatOfDepth(int depth) {
    if (depth >= 24) return QImage::Format_RGB32;
    if (depth >= 15) return QImage::Format_RGB16;
    if (depth >= 8) return QImage::Format_Grayscale8;
    return QImage::Format_Mono;
}

}  // namespace

CBitmap::CBitmap() = default;
CBitmap::~CBitmap() = default;

void CBitmap::Attach(std::unique_ptr<QImage> image) {
    m_image = std::move(image);
}

std::unique_ptr<QImage> CBitmap::Detach() {
    return std::move(m_image);
}

CDC::CDC(int depth) : m_depth(depth) {}
CDC::~CDC() = default;

std::unique_ptr<CDC> CDC::CreateCompatible(const QWidget* window) {
    int depth = 32;
    if (window != nullptr) {
        depth = window->depth();
    } else if (QGuiApplication::primaryScreen() != nullptr) {
        depth = QGuiApplication::primaryScreen()->depth();
    }
    return std::make_unique<CDC>(depth);
}

QImage* CDC::GetImage() const {
    return m_image.get();
}

// Swaps the two images, so the bitmap leaves with what the context held before, possibly nothing;
// a second call with the same bitmap undoes the first.
void CDC::SelectBitmap(CBitmap& bitmap) {
    std::unique_ptr<QImage> previous = std::move(m_image);
    m_image = bitmap.Detach();
    bitmap.Attach(std::move(previous));
}

bool CDC::GetClipBox(RECT& box) const {
    if (!m_image || m_image->isNull()) return false;
    box = RECT{0, 0, m_image->width(), m_image->height()};
    if (m_clipped) {
        box.left = std::max(box.left, m_clip.left);
        box.top = std::max(box.top, m_clip.top);
        box.right = std::min(box.right, m_clip.right);
        box.bottom = std::min(box.bottom, m_clip.bottom);
        // A clip outside the image gives an empty box, not a negative width: clip 120 to 150 on a
        // width of 100 gives left 120 and right 100, then right 120.
        if (box.right < box.left) box.right = box.left;
        if (box.bottom < box.top) box.bottom = box.top;
    }
    return true;
}

void CDC::SetClipRect(const RECT* rect) {
    m_clipped = rect != nullptr;
    if (rect != nullptr) m_clip = *rect;
}

bool CreateDeviceBitmap(CBitmap* bitmap, CDC* dc, int cx, int cy) {
    if (bitmap == nullptr || dc == nullptr || cx < 1 || cy < 1) return false;
    auto image = std::make_unique<QImage>(cx, cy, FormatOfDepth(dc->GetDepth()));
    if (image->isNull()) return false;
    image->fill(Qt::white);
    bitmap->Attach(std::move(image));
    return true;
}

}  // namespace chartkit
