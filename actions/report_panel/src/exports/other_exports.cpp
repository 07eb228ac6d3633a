// The message pump, the folder chooser and the provider sheet delete.
#include "tolprpnl/tolprpnl.h"

#include "report_panel/provider_wizard_driver.h"

#include "platform_qt_widgets/widget_windows.h"

#include "platform/window.h"

#include <QApplication>
#include <QFileDialog>
#include <QThread>

#include <cstring>
#include <string>

namespace {

// Folder paths longer than this (in bytes, without the terminator) are not handed back.
constexpr size_t kMaxFolderPath = 259;

bool onQtApplicationThread() {
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

extern "C" {

int32_t CheckMessagePump(void) {
    platform::MSG msg;
    while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE))
        platform::DispatchMessage(&msg);
    // The editor's automation server is served from Qt's event loop: without these the editor
    // and a program waiting on it here would wait for each other.
    if (onQtApplicationThread()) QCoreApplication::processEvents();
    return 0;
}

uint8_t TolPrPnl_SelectFolder(uint32_t owner, const char* title, char* path) {
    if (path == nullptr || !onQtApplicationThread() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    std::string initial(path, strnlen(path, kMaxFolderPath + 1));
    while (!initial.empty() && initial.back() == ' ') initial.pop_back();
    QWidget* parent = platform::qt::widgetOfWindow(owner);
    const QString chosen = QFileDialog::getExistingDirectory(
        parent, QString::fromUtf8(title != nullptr ? title : ""), QString::fromStdString(initial),
        QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return 0;
    const QByteArray bytes = chosen.toUtf8();
    if (static_cast<size_t>(bytes.size()) > kMaxFolderPath) return 0;
    std::memcpy(path, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return 1;
}

uint8_t TolPrPnl_DeleteProviderSheet(const char* sheetName) {
    return report_panel::DeleteProviderSheetThroughEditor(sheetName != nullptr ? sheetName : "")
               ? 1
               : 0;
}

}  // extern "C"
