// platform::MessageBox shown as a QMessageBox: Win32 button sets, icons, default button and the
// top-most flag mapped to Qt; calls from other threads are shown on the application's thread.
#include "platform_qt_widgets/qt_message_box_presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <map>
#include <vector>

namespace platform::qt {
namespace {

// Shows a message box request as a modal QMessageBox and turns the button that ended it back into
// a Win32 id. Requests enter through presentWithQMessageBox, which falls back to standard error
// without a QApplication and otherwise has showBox run on the application's thread. showBox adds
// one button per id of the requested set and remembers which button stands for which id, so the
// answer is found by button and not by Qt's own result code.
QMessageBox::Icon iconOf(UINT flags) {
    switch (flags & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// Try Again and Continue have no QMessageBox standard button, so they are added by text. The box
// owns the buttons; an id not listed here gives nullptr, which showBox skips.
QAbstractButton* addButtonFor(QMessageBox& box, int id) {
    switch (id) {
        case IDOK:
            return box.addButton(QMessageBox::Ok);
        case IDCANCEL:
            return box.addButton(QMessageBox::Cancel);
        case IDABORT:
            return box.addButton(QMessageBox::Abort);
        case IDRETRY:
            return box.addButton(QMessageBox::Retry);
        case IDIGNORE:
            return box.addButton(QMessageBox::Ignore);
        case IDYES:
            return box.addButton(QMessageBox::Yes);
        case IDNO:
            return box.addButton(QMessageBox::No);
        case IDTRYAGAIN:
            return box.addButton(QStringLiteral("Try Again"), QMessageBox::AcceptRole);
        case IDCONTINUE:
            return box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
        default:
            return nullptr;
    }
}

// Runs on the application's thread.
int showBox(const MessageBoxRequest& request) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(request.caption));
    box.setText(QString::fromStdString(request.text));
    box.setIcon(iconOf(request.flags));
    if ((request.flags & (MB_TOPMOST | MB_SYSTEMMODAL)) != 0) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    const std::vector<int> ids = messageBoxButtons(request.flags);
    const int defaultId = messageBoxDefaultButton(request.flags);
    // Both text buttons share AcceptRole, so only the button's address tells IDTRYAGAIN from
    // IDCONTINUE.
    std::map<QAbstractButton*, int> idOf;
    for (int id : ids) {
        QAbstractButton* button = addButtonFor(box, id);
        if (button == nullptr) continue;
        idOf[button] = id;
        if (id == defaultId) {
            if (auto* push = qobject_cast<QPushButton*>(button)) box.setDefaultButton(push);
        }
        if (id == IDCANCEL) box.setEscapeButton(button);
    }
    box.exec();
    const auto found = idOf.find(box.clickedButton());
    if (found != idOf.end()) return found->second;
    // Closed without a button: Cancel when the set has one, else the only button, else No.
    if (std::find(ids.begin(), ids.end(), IDCANCEL) != ids.end()) return IDCANCEL;
    if (ids.size() == 1) return ids.front();
    if (std::find(ids.begin(), ids.end(), IDNO) != ids.end()) return IDNO;
    // Reached by a set such as Abort, Retry, Ignore, which has three ids and neither Cancel nor
    // No.
    return defaultId;
}

}  // namespace

int presentWithQMessageBox(const MessageBoxRequest& request) {
    // The cast also gives null for a plain QCoreApplication, which cannot show widgets.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) return presentOnStandardError(request);
    // Must come before the blocking call below, which would deadlock if made from the
    // application's own thread.
    if (QThread::currentThread() == app->thread()) return showBox(request);
    int result = messageBoxDefaultButton(request.flags);
    // The caller sleeps until showBox has returned, so capturing its locals by reference holds.
    // The application's thread has to be running an event loop for the call to be taken up.
    QMetaObject::invokeMethod(
        app, [&] { result = showBox(request); }, Qt::BlockingQueuedConnection);
    return result;
}

// Hands back what setMessageBoxPresenter returns, so that a caller can put the earlier presenter
// back.
MessageBoxPresenter installQtMessageBoxPresenter() {
    return setMessageBoxPresenter(presentWithQMessageBox);
}

}  // namespace platform::qt
