// The save-style file dialog of the view framework: a Qt file dialog when the process has a widget
// application, else nothing is chosen. Tests and hosts may install their own.
#include "chartkit/chart_kit.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace chartkit {
namespace {

SaveFileDialogHook& saveFileDialogHook() {
    static SaveFileDialogHook hook;
    return hook;
}

// "Name (*.x)|*.x|All (*.*)|*.*||" as Qt's name filters.
QStringList NameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString name = parts[i];
        if (!name.contains('(')) name += " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
        filters << name;
    }
    return filters;
}

bool QtSaveFileDialog(const SFileDialogRequest& request, std::string& path) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    QFileDialog dialog(nullptr, QString(), QString::fromStdString(request.folder));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(NameFilters(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    dialog.selectFile(QString::fromStdString(request.fileName));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

}  // namespace

void SetSaveFileDialogHook(SaveFileDialogHook hook) {
    saveFileDialogHook() = std::move(hook);
}

bool ShowSaveFileDialog(const SFileDialogRequest& request, std::string& path) {
    if (saveFileDialogHook()) return saveFileDialogHook()(request, path);
    return QtSaveFileDialog(request, path);
}

}  // namespace chartkit
