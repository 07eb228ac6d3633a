// The Settings dialog family: an edit is a record in this process's table (the dialog's model,
// and its window while it runs) until it is deleted.
#include "tolprpnl/tolprpnl.h"

#include "report_panel/settings_dialog_model.h"
#include "report_panel_qt/settings_form.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <map>
#include <memory>
#include <mutex>
#include <string>

using namespace report_panel;

namespace {

// Keeps Settings dialog edits in a process-wide table and offers them to C callers by numeric key.
// A caller creates an edit, fills its model through the setters, runs the dialog and finally
// deletes the key. Setter calls with an unknown key do nothing. The mutex guards the table alone,
// not the models inside it; lookups hand out shared ownership, so an edit deleted during a call
// lives until that call ends.
struct SettingsEdit {
    CSettingsDialogModel model;
    QPointer<qt::CDialogSettings> form;  // while DoModal runs
};

std::mutex& tableMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<uint32_t, std::shared_ptr<SettingsEdit>>& edits() {
    static std::map<uint32_t, std::shared_ptr<SettingsEdit>> table;
    return table;
}

// Copies the shared pointer while the lock is held, so the caller can use the edit after
// unlocking.
std::shared_ptr<SettingsEdit> findEdit(uint32_t key) {
    std::lock_guard lock(tableMutex());
    const auto it = edits().find(key);
    return it != edits().end() ? it->second : nullptr;
}

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

// The cast yields null when there is no application object or just a QCoreApplication, neither of
// which can show widgets.
bool onQtApplicationThread() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

extern "C" {

uint32_t TolPrPnl_CreateProcessEdit(void) {
    static uint32_t lastKey = 0;
    std::lock_guard lock(tableMutex());
    // Zero is skipped when the counter wraps, because it is reserved as "no edit"; keys still in
    // the table are skipped too.
    do {
        ++lastKey;
    } while (lastKey == 0 || edits().count(lastKey) != 0);
    edits()[lastKey] = std::make_shared<SettingsEdit>();
    return lastKey;
}

void TolPrPnl_AddGroupData(uint32_t edit, const char* groupName) {
    if (auto e = findEdit(edit)) e->model.AddGroupData(text(groupName), true);
}

void TolPrPnl_AddWorkSheetData(uint32_t edit, const char* sheetName) {
    if (auto e = findEdit(edit)) e->model.AddWorkSheetData(text(sheetName));
}

void TolPrPnl_SetActionName(uint32_t edit, const char* actionName) {
    if (auto e = findEdit(edit)) e->model.SetActionName(text(actionName));
}

void TolPrPnl_SetProcessEditTemporary(uint32_t edit, const char* path) {
    if (auto e = findEdit(edit)) e->model.SetProcessEditTemporary(text(path));
}

void TolPrPnl_SetActionMode(uint32_t edit, uint8_t on) {
    if (auto e = findEdit(edit)) e->model.SetActionMode(on != 0);
}

int32_t TolPrPnl_ProcessEditDoModal(uint32_t edit) {
    const auto e = findEdit(edit);
    // Refuses a second run while this edit's form is open, as well as unknown keys and foreign
    // threads.
    if (!e || e->form || !onQtApplicationThread()) return kSettingsNotWritten;
    {
        qt::CDialogSettings form(e->model, QApplication::activeWindow());
        e->form = &form;
        form.exec();
    }
    return e->model.result();
}

void TolPrPnl_EndDialog(uint32_t edit) {
    if (auto e = findEdit(edit); e && e->form) e->form->EndChildDialog();
}

void TolPrPnl_DeleteProcessEdit(uint32_t edit) {
    if (edit == 0) return;
    // Declared outside the locked block so that the edit, if this is its last owner, is destroyed
    // after the mutex is released.
    std::shared_ptr<SettingsEdit> gone;
    {
        std::lock_guard lock(tableMutex());
        const auto it = edits().find(edit);
        if (it == edits().end()) return;
        gone = std::move(it->second);
        edits().erase(it);
    }
}

}  // extern "C"
