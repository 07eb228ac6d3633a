// Memory device contexts of the printing code and of the displays' page drawing: a CDC holds a
// picture (a QImage of the depth of the window it is compatible with) and an optional clip
// rectangle; a CBitmap holds a picture before it is selected into a context. Displays draw into
// CDC::GetImage() with a QPainter.
#pragma once

#include "chartkit/export.h"
#include "chartkit/graph_display.h"

#include <memory>

class QImage;
class QWidget;

namespace chartkit {

class CORVANE_CHARTKIT_EXPORT CBitmap {
public:
    CBitmap();
    ~CBitmap();
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    // The picture, null while none is attached.
    QImage* GetImage() const { return m_image.get(); }
    void Attach(std::unique_ptr<QImage> image);
    std::unique_ptr<QImage> Detach();

private:
    std::unique_ptr<QImage> m_image;
};

class CORVANE_CHARTKIT_EXPORT CDC {
public:
    // A context of `depth` bits per pixel (32, 24, 16, 8 or 1) without a picture.
    explicit CDC(int depth = 32);
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A context compatible with the widget (its depth); the screen's depth for null.
    static std::unique_ptr<CDC> CreateCompatible(const QWidget* window);

    int GetDepth() const { return m_depth; }
    // The selected picture, null when none is selected.
    QImage* GetImage() const;
    // Selects `bitmap`'s picture into the context (the bitmap is left empty); the previous one
    // is given back to `bitmap`.
    void SelectBitmap(CBitmap& bitmap);
    // The clip box: the picture's bounds cut by the clip rectangle; false without a picture.
    bool GetClipBox(RECT& box) const;
    // Limits drawing and the clip box to `rect` (null: the whole picture).
    void SetClipRect(const RECT* rect);

private:
    int m_depth;
    std::unique_ptr<QImage> m_image;
    bool m_clipped = false;
    RECT m_clip{};
};

// A white picture of cx x cy pixels with the depth of `dc`, attached to `bitmap`; false when
// either is null, a size is below 1, or the picture cannot be made.
CORVANE_CHARTKIT_EXPORT bool CreateDeviceBitmap(CBitmap* bitmap, CDC* dc, int cx, int cy);

}  // namespace chartkit
