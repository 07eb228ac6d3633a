// The preview window 25057: Print, Page Setup and Close above a grey panel in which the page
// rectangle shows the preview picture.
#include "dc_print_preview.h"

#include "chartkit/strings.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace chartkit {

namespace {
QString text(platform::UINT id) {
    return QString::fromStdString(chartkitStrings().text(id));
}
constexpr int kPanelLeft = 10;
constexpr int kPanelTop = 50;
constexpr int kMinimumHeightForLayout = 60;
}  // namespace

// Reports its outcome through m_print.m_state, not through the dialog's return code: each way out
// that the window handles itself stores the state first and then closes. The print object is held
// by reference and must outlive the window.
class PreviewWindow : public QDialog {
public:
    PreviewWindow(CDCPrint& print, QWidget* parent) : QDialog(parent), m_print(print) {
        setObjectName(QString::number(kDlgPreview));
        setWindowTitle(text(kDlgPreview));
        auto* buttons = new QHBoxLayout;
        auto add = [&](platform::UINT id) {
            auto* b = new QPushButton(text(id), this);
            b->setObjectName(QString::number(id));
            buttons->addWidget(b);
            return b;
        };
        connect(add(kCtlPreviewPrint), &QPushButton::clicked, this, [this] {
            m_print.m_state = kPreviewPrint;
            accept();
        });
        connect(add(kCtlPreviewSetup), &QPushButton::clicked, this, [this] {
            // The setup runs while the preview stays open. Only a changed printer closes the
            // window; after any other outcome the user is back in the same preview.
            m_print.DCPrintSetting();
            if (m_print.m_state == kPreviewPrinterChanged) reject();
        });
        connect(add(kCtlPreviewClose), &QPushButton::clicked, this, [this] {
            m_print.m_state = kPreviewClosed;
            reject();
        });
        buttons->addStretch();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(kPanelLeft, 10, 10, 10);
        layout->addLayout(buttons);
        layout->addStretch();
        setMinimumSize(400, 480);
        resize(520, 600);
        computePage();
    }

    const RECT& page() const { return m_page; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        // At a height of 60 the panel's bottom is 60 - 10 = 50, equal to kPanelTop, so a lower
        // window would give a negative panel height. In that case, and when minimized, the last
        // rectangles are kept.
        if (!isMinimized() && event->size().height() >= kMinimumHeightForLayout) computePage();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const RECT& p = m_panel;
        painter.fillRect(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top),
                         QColor(128, 128, 128));
        const QRect page(m_page.left, m_page.top, m_page.right - m_page.left,
                         m_page.bottom - m_page.top);
        painter.fillRect(page, Qt::white);
        const QImage* picture = m_print.GetPreviewPicture();
        // Also reached when computePage found no picture, because m_page then still has its empty
        // starting size.
        if (picture == nullptr || picture->isNull() || page.isEmpty()) {
            m_print.m_lastError = kPrintStretchFailed;
            m_print.m_state = kPreviewDrawFailed;
            // Queued, so that the dialog closes from the event loop after this paint event has
            // returned and not while the painter is still active on the window.
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
            return;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(page, *picture);
    }

private:
    void computePage() {
        // The panel follows the window with a margin of 10 at the left, right and bottom. At 520
        // by 600 it is {10, 50, 510, 590}, that is 500 wide and 540 high.
        m_panel = RECT{kPanelLeft, kPanelTop, width() - 10, height() - 10};
        const QImage* picture = m_print.GetPreviewPicture();
        if (picture == nullptr) return;
        // Only the picture's width and height go in, so the page has to be computed again after a
        // resize but not for each repaint.
        m_page = PreviewPageRect(m_panel, picture->width(), picture->height());
    }

    CDCPrint& m_print;
    RECT m_panel{kPanelLeft, kPanelTop, 0, 0};
    RECT m_page{0, 55, 0, 0};
};

void RunPreviewWindow(CDCPrint& print, QWidget* parent) {
    // Without widgets there is nobody to ask: the preview ends as closed.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    PreviewWindow window(print, parent);
    // The return value is dropped on purpose: the caller reads the result from the state of the
    // print object.
    window.exec();
}

}  // namespace chartkit
