// The help viewer (see help_viewer.h).
#include "actions_qt/help_viewer.h"

#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace actions::qt {

// Loads a help page into a text browser and scrolls to the anchor named by the context number in
// decimal, so context 12 seeks "12". The constructor scrolls once, and showEvent() repeats it
// after layout.
HelpViewer::HelpViewer(const std::string& helpFile, uint32_t context, QWidget* parent)
    : QDialog(parent) {
    setObjectName("HelpViewer");
    auto* layout = new QVBoxLayout(this);
    m_browser = new QTextBrowser(this);
    layout->addWidget(m_browser);
    resize(sizeHint());
    if (!helpFile.empty()) {
        // The ".hlp" name keeps the original file name; its content is HTML.
        QUrl url = QUrl::fromLocalFile(QString::fromStdString(helpFile));
        // The type is given outright because the ".hlp" ending does not tell the browser that this
        // is HTML.
        m_browser->setSource(url, QTextDocument::HtmlResource);
        m_anchor = QString::number(context);
        m_browser->scrollToAnchor(m_anchor);
    }
    setWindowTitle(m_browser->documentTitle());
}

QSize HelpViewer::sizeHint() const {
    return QSize(560, 420);
}

void HelpViewer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_anchor.isEmpty()) return;
    // A zero timer runs once control is back in the event loop; `this` as context drops the call
    // if the viewer is destroyed first.
    QTimer::singleShot(0, this, [this] { m_browser->scrollToAnchor(m_anchor); });
}

HelpViewer* showHelp(const std::string& helpFile, uint32_t context, QWidget* parent) {
    auto* viewer = new HelpViewer(helpFile, context, parent);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
    return viewer;
}

}  // namespace actions::qt
