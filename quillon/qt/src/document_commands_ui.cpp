// The document commands in the main window. The server control's headers come first: a field of
// theirs has a name Qt defines as a macro.
#include "quillon/document_commands.h"
#include "quillon/node_item.h"
#include "quillon/node_settings_dialogs.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"

#include "quillon_qt/document_commands_ui.h"
#include "quillon_qt/main_window.h"
#include "quillon_qt/node_link_forms.h"
#include "quillon_qt/symbol_export_form.h"

#include <QPointer>

#include <memory>

namespace quillon_qt {

using namespace quillon;

namespace {

constexpr uint32_t kCommandDeleteSymbol = 32794;
constexpr uint32_t kCommandDeleteNode = 32791;

// Answers the document commands' requests with dialogs over the main window. The QPointer turns
// null when that window is destroyed, and each method tests it first, so a late command does
// nothing or gets false.
class QtDocumentCommandUi : public CDocumentCommandUi {
public:
    explicit QtDocumentCommandUi(MainWindow& window) : m_window(&window) {}
    bool ChooseViewFile(const std::string& folder, const std::string& filter, const std::string& extension,
                        std::string& path) override {
        return !m_window.isNull() && chooseSymbolFile(m_window.data(), false, filter, folder, extension, path);
    }
    void ShowKXView(CNodeListItem& nodes) override {
        if (m_window.isNull()) return;
        CKXViewDlg model(nodes);
        KXViewForm form(model, m_window.data());
        form.exec();
    }
    void ToggleSystemVariables() override {
        if (m_window.isNull()) return;
        // A reference into the frame: the symbol folder holds this flag's address and the View
        // menu reads it for its check mark. Nothing is redrawn here.
        bool& shown = m_window->frame().m_bShowSystemVariables;
        shown = !shown;
    }

private:
    QPointer<MainWindow> m_window;
};

// commands is given the address of ui, so ui is declared first: it is built before commands and
// destroyed after it.
struct Installed {
    explicit Installed(MainWindow& window, CQuillonApp& app, CQuillonDoc& doc)
        : ui(window), commands(app, doc, &ui) {}
    QtDocumentCommandUi ui;
    CDocumentCommands commands;
};

}  // namespace

void installDocumentCommands(MainWindow& window, CQuillonApp& app, CQuillonDoc& doc) {
    // Both callbacks below share ownership, so the object lives until the window and the document
    // have both dropped theirs.
    auto installed = std::make_shared<Installed>(window, app, doc);
    window.setDocumentCommands([installed](uint32_t command) { return installed->commands.OnCommand(command); });
    // The Delete key: the node's question for a node, the general one otherwise.
    doc.SetDeleteCommand([installed] {
        // Looked up when the key is pressed, not at installation. A null target fails the cast and
        // takes the general command.
        CNpjTreeItem* target = installed->commands.FocusTarget();
        installed->commands.OnCommand(dynamic_cast<CNodeItem*>(target) != nullptr ? kCommandDeleteNode
                                                                                   : kCommandDeleteSymbol);
    });
}

}  // namespace quillon_qt
