// The Settings dialog's owner-drawn buttons: a 32 x 32 bitmap of our own above the text, drawn
// in a memory image with the classic raised edge (pressed: sunk, focus: framed); and the images
// themselves by resource id.
#pragma once

#include <QPixmap>
#include <QPushButton>

namespace report_panel::qt {

// Resource ids of the library's images.
inline constexpr int kBitmapPanelLayout = 2109;
inline constexpr int kBitmapDelete = 2110;
inline constexpr int kBitmapAdd = 2111;
inline constexpr int kBitmapEdit = 2115;
inline constexpr int kIconCommandList = 2117;
inline constexpr int kBitmapWizard = 2120;

// The 32 x 32 image of a resource id (an empty pixmap for an unknown id).
QPixmap PanelBitmap(int id);

class CBitmapButton : public QPushButton {
public:
    CBitmapButton(const QString& text, int bitmapId, QWidget* parent = nullptr);
    // Owner drawing starts once the dialog has initialised; before that Qt draws the button.
    void setOwnerDrawn(bool on) {
        m_ownerDrawn = on;
        update();
    }
    bool ownerDrawn() const { return m_ownerDrawn; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_bitmap;
    bool m_ownerDrawn = false;
};

}  // namespace report_panel::qt
