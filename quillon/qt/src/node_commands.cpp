// The node commands of the main window. The server control's headers come first: a field of
// theirs has a name Qt defines as a macro.
#include "quillon/main_frame.h"
#include "quillon/node_list_item.h"
#include "quillon/quillon_doc.h"
#include "quillon/remote_logon.h"
#include "quillon/search_nodes_dialog.h"

#include "quillon_qt/main_window.h"
#include "quillon_qt/node_commands.h"
#include "quillon_qt/node_link_forms.h"
#include "quillon_qt/search_nodes_form.h"
#include "quillon_qt/small_windows.h"

#include "platform/message_box.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace quillon_qt {

using namespace quillon;

void installNodeCommands(MainWindow& window, CQuillonDoc&) {
    installSearchNodesForm(&window);
    QPointer<MainWindow> owner(&window);
    // The text window lives while its request runs; the request pumps only its own messages.
    auto text = std::make_shared<std::unique_ptr<TextWindowForm>>();
    SetRemoteLogonUi({[owner](CRemoteConnectionDlg& dialog) {
                          RemoteConnectionForm form(dialog, owner.data());
                          return form.exec() == QDialog::Accepted;
                      },
                      [owner, text](uint32_t id) {
                          text->reset();
                          if (id == 0) return;
                          *text = std::make_unique<TextWindowForm>(id, owner.data());
                          (*text)->show();
                          QApplication::processEvents();
                      }});
}

}  // namespace quillon_qt
