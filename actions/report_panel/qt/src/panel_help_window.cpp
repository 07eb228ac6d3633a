// The help window of the library's dialogs.
#include "report_panel_qt/panel_help_window.h"

#include "report_panel/panel_help.h"

#include <QApplication>
#include <QTextBrowser>
#include <QThread>
#include <QUrl>

#include <filesystem>

namespace report_panel::qt {

// Opens the help file at the section for one dialog, in a browser window that deletes itself when
// closed, so a caller must not use the pointer after that. It returns nullptr without a
// QApplication, outside the application's thread, or when the path is empty or names no regular
// file.
QTextBrowser* ShowPanelHelp(uint32_t dialogId) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return nullptr;
    const std::string path = PanelHelpPath();
    // With an error code passed in, is_regular_file returns false on failure instead of throwing.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return nullptr;
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    url.setFragment(QString::number(PanelHelpContext(dialogId)));
    auto* browser = new QTextBrowser;
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setObjectName("TolExRptHelp");
    browser->setSource(url, QTextDocument::HtmlResource);
    browser->resize(520, 420);
    browser->show();
    return browser;
}

}  // namespace report_panel::qt
