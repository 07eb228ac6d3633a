// The editor's start and end.
#include "quillon_qt/quillon_program.h"

#include "quillon_qt/editor_help.h"
#include "quillon_qt/document_commands_ui.h"
#include "quillon_qt/main_window.h"
#include "quillon_qt/node_commands.h"
#include "quillon_qt/node_forms.h"
#include "quillon_qt/symbol_form.h"
#include "quillon_qt/small_windows.h"
// After the main window's header, which brings the server's headers before Qt's "slots".
#include "quillon_qt/action_dialog_form.h"
#include "quillon_qt/device_backup_forms.h"
#include "quillon_qt/node_link_forms.h"
#include "quillon_qt/transfer_form.h"
#include "quillon_qt/provider_forms.h"
#include "quillon_qt/provider_wizard_object.h"
#include "quillon_qt/screen_capture_form.h"
#include "quillon_qt/settings_forms.h"
#include "quillon_qt/sram_backup_form.h"
#include "quillon_qt/symbol_export_form.h"

#include "quillon/command_line.h"
#include "quillon/help.h"
#include "quillon/message_boxes.h"
#include "quillon/node_settings_dialogs.h"
#include "quillon/provider_wizard_server.h"
#include "quillon/quillon_app.h"
#include "quillon/quillon_doc.h"
#include "quillon/strings.h"

#include "planbase/npj_tables.h"
#include "toleasy/toleasy.h"

#include "tolapi/environment.h"

#include "automation/class_registry.h"
#include "automation/local_server.h"
#include "automation/member_table.h"

#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform_qt/qt_message_pump.h"
#include "platform_qt_widgets/close_on_termination.h"
#include "platform_qt_widgets/qt_message_box_presenter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <poll.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace quillon_qt {

namespace {

namespace fs = std::filesystem;

// The document's automation object: an interface without members. While one exists the program
// stays (the application lock).
class DocumentObject : public automation::DispatchObject<DocumentObject> {
public:
    static const automation::MemberTable<DocumentObject>& memberTable() {
        static const auto table = automation::MemberTable<DocumentObject>(kDocumentProgId);
        return table;
    }
};

std::string programFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

// ".npj" opens with the document class.
void registerFileType() {
    platform::regWriteString(platform::HKEY_CLASSES_ROOT, ".npj", "", kDocumentProgId);
    platform::regWriteString(platform::HKEY_CLASSES_ROOT, std::string(kDocumentProgId), "",
                             "Network Project Document");
}

// The editor's automation classes: the document and the provider wizard. Calls are served one at
// a time on the main thread: while a member runs (a modal wizard or dialog pumps events) the
// notifiers are off, so a second call waits for the first instead of being served from inside it.
class AutomationServers {
public:
    explicit AutomationServers(quillon::CQuillonApp& app) : m_app(app) {}

    automation::HRESULT start() {
        const automation::HRESULT offered =
            m_document.start(kDocumentProgId, [] { return automation::makeObject<DocumentObject>(); });
        if (offered != automation::S_OK && offered != automation::CO_E_OBJISREG) return offered;
        if (m_wizard.start(quillon::kProviderWizardProgId, [this] { return makeProviderWizardObject(m_app); }) ==
            automation::S_OK)
            // A module's settings sheet in this editor creates the class on this thread.
            m_wizard.offerInProcess();
        return offered;
    }

    // Serves both whenever a client or a call waits.
    void watch() {
        for (automation::LocalServer* server : {&m_document, &m_wizard}) {
            if (server->eventFd() < 0) continue;
            auto notifier = std::make_unique<QSocketNotifier>(server->eventFd(), QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { serve(std::chrono::milliseconds(0)); });
            m_notifiers.push_back(std::move(notifier));
        }
    }

    void serve(std::chrono::milliseconds timeout) {
        if (m_busy) return;
        m_busy = true;
        for (auto& notifier : m_notifiers) notifier->setEnabled(false);
        std::vector<pollfd> fds;
        for (automation::LocalServer* server : {&m_document, &m_wizard})
            if (server->eventFd() >= 0) fds.push_back({server->eventFd(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) > 0) {
            m_document.serve(std::chrono::milliseconds(0));
            m_wizard.serve(std::chrono::milliseconds(0));
        }
        for (auto& notifier : m_notifiers) notifier->setEnabled(true);
        m_busy = false;
    }

    // A start for automation: serves until the last client has gone, or none came in 30 s.
    void runUntilUnused() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool hadClient = false;
        for (;;) {
            serve(std::chrono::milliseconds(200));
            const size_t clients = m_document.connectionCount() + m_wizard.connectionCount();
            hadClient = hadClient || clients > 0;
            if (hadClient ? clients == 0 : std::chrono::steady_clock::now() >= deadline) return;
        }
    }

    // The application lock: objects of the wizard class that clients hold keep the editor serving
    // after its window has closed.
    void serveWhileObjectsLive() {
        while (m_wizard.objectCount() > 0) serve(std::chrono::milliseconds(200));
    }

private:
    quillon::CQuillonApp& m_app;
    automation::LocalServer m_document;
    automation::LocalServer m_wizard;
    std::vector<std::unique_ptr<QSocketNotifier>> m_notifiers;
    bool m_busy = false;
};

// Registers the editor's classes with this program's path.
bool registerClasses(const std::string& self) {
    return automation::registerLocalClass(kDocumentProgId, kDocumentClassId, self) == automation::S_OK &&
           automation::registerLocalClass(quillon::kProviderWizardProgId, quillon::kProviderWizardClassId, self) ==
               automation::S_OK;
}

// The program's end: PlanBase's database use and TolEasy; the remote logon code is forgotten.
void exitInstance() {
    delete g_pSplashWindow;
    NpjTerm();
    EasyTerm();
    quillon::ClearRemoteCode();
}

}  // namespace

int RunQuillon(int argc, char** argv, const QuillonRunHooks& hooks) {
    // 1. The command line. Registration needs no window, so it runs before Qt starts.
    std::vector<std::string> parameters(argv + 1, argv + argc);
    const quillon::CQuillonCommandLineInfo info = quillon::CQuillonCommandLineInfo::Parse(parameters);
    std::error_code selfError;
    const std::string self = fs::read_symlink("/proc/self/exe", selfError).string();
    if (info.m_nShellCommand == quillon::ShellCommand::AppRegister) {
        const bool ok = registerClasses(self);
        if (ok) registerFileType();
        return ok ? 0 : 1;
    }
    if (info.m_nShellCommand == quillon::ShellCommand::AppUnregister) {
        automation::unregisterClass(kDocumentProgId);
        automation::unregisterClass(quillon::kProviderWizardProgId);
        return 0;
    }
    // Without a display (a start for automation on a server, a test) the windows are offscreen.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication application(argc, argv);
    // Without a display the boxes go to the log and standard error and take their default button.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) platform::qt::installQtMessageBoxPresenter();
    platform::qt::QtMessagePump pump;
    platform::qt::CloseOnTermination termination;  // the stop sequence runs
    quillon::CQuillonApp app;
    app.ApplyCommandLine(info);

    // 2. The splash, unless started for automation.
    if (info.showSplash()) {
        auto* splash = new SplashWindowForm();
        splash->show();
    }

    // 3, 4. The automation layer: the document class offered on its socket. Another editor that
    // offers it already keeps it; this one is then refused by the frame.
    AutomationServers servers(app);
    const automation::HRESULT offered = servers.start();
    if (offered != automation::S_OK && offered != automation::CO_E_OBJISREG) {
        quillon::ErrorBox(offered == automation::E_FAIL ? quillon::kStringSocketInitFailed
                                                        : quillon::kStringOleInitFailed);
        exitInstance();
        return 1;
    }
    servers.watch();

    // 6. The start folder.
    tolapi::CEnvironment environment;
    quillon::CheckStartFolder(hooks.programFolder.empty() ? programFolder() : hooks.programFolder, environment);

    // 8. Started for automation: serve and show nothing.
    if (info.startedForAutomation()) {
        servers.runUntilUnused();
        exitInstance();
        return 0;
    }

    // 9. The class registration, with the library's messages silenced.
    app.SetMessageBoxes(false);
    registerClasses(hooks.registeredProgram.empty() ? self : hooks.registeredProgram);
    registerFileType();
    app.SetMessageBoxes(true);

    // 10. The main frame and the document.
    quillon::CQuillonDoc document(app);
    app.SetDocumentOpenHandler([&document](const std::string& path) {
        document.LoadThroughServer(path, quillon::kStringLoadingProject, quillon::kEditorLoadFlags);
    });
    auto window = std::make_unique<MainWindow>(app, document);
    installNodeDialogForms(window.get());
    installSymbolDialogForm(window.get());
    installDeviceBackupForms(window.get(), app);
    installNodeLinkForms(window.get(), app);
    installTransferForm(window.get());
    installScreenCaptureForm(window.get(), app);
    installSramBackupForm(window.get(), app);
    installProviderForms(window.get());
    installSymbolFileForms(window.get());
    installSettingsForms(window.get());
    if (!window->Create([] { return EasyInit(); })) {
        window.reset();
        exitInstance();
        return 1;
    }
    // The actions' dialogs and the action menu commands.
    QtActionUi actionUi(window.get());
    ConnectActionWindows(*window, document, &actionUi);
    installNodeCommands(*window, document);
    installDocumentCommands(*window, app, document);
    document.OnNewDocument();
    if (info.m_nShellCommand == quillon::ShellCommand::FileOpen) app.OpenDocumentFile(info.m_strFileName);

    // 11. Shown, taking dropped files.
    window->show();

    // 12 to 14.
    std::error_code error;
    fs::create_directories(environment.GetNpjDatabaseDir(), error);
    if (::chdir(environment.GetNpjDatabaseDir().c_str()) != 0) {
        // The current folder only proposes where the Open dialog starts.
    }
    const std::string installFolder = environment.GetCorvaneDir();
    quillon::SetHelpFile(quillon::HelpFilePath(installFolder));
    installHelpViewer(window.get());
    app.m_bPortwickConfig = quillon::HasPortwickConfig(installFolder) ? 1 : 0;

    QObject::connect(&application, &QApplication::lastWindowClosed, &application, &QApplication::quit);
    if (hooks.started) hooks.started(*window, document);
    const int code = application.exec();
    servers.serveWhileObjectsLive();
    uninstallProviderForms();
    ConnectActionWindows(*window, document, nullptr);
    quillon::SetHelpPresenter(nullptr);
    window.reset();
    exitInstance();
    return code;
}

}  // namespace quillon_qt
