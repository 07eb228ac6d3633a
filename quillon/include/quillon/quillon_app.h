// CQuillonApp without its windows: the program-wide state every part of the editor reaches (busy
// state, message-box gate, server-fault latch, the "N" flag, the pointers to the document, the
// server control and the status window) and the services on it: dropped files routed by their
// extension, the start-folder check, the gateway configurator test and the help file.
#pragma once

#include "quillon/command_line.h"
#include "quillon/export.h"

#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tolapi {
class CEnvironment;
}

namespace quillon {

class CQuillonDoc;
class CServerControl;
class CStatusWindow;

inline constexpr uint32_t kBusyIdle = 0;
inline constexpr uint32_t kBusyActionSettings = 1;  // an action module's settings sheet is open

// The editor's settings key under HKEY_CURRENT_USER.
inline constexpr const char* kSettingsKey = "Software\\VANTARO\\Quillon";
inline constexpr int kRecentFileCount = 4;

// Files the main window takes when they are dropped outside the items, by upper-cased extension.
enum class DroppedFileKind {
    LbeSymbols,      // "LBE": the drawing software's symbol file
    LinquoSymbols,   // "LQS": the editor's own symbol file
    Project,         // "NPJ": a network project, opened
    DrawingProject,  // "DFW": a drawing-software project, registered as a new node
    Illegal,         // anything else: message 11500
};
inline constexpr size_t kDroppedFileKinds = 5;

CORVANE_QUILLON_EXPORT DroppedFileKind droppedFileKind(const std::string& upperExtension);

// The extension of the path's file name without its dot, upper-cased (ASCII); empty without one.
CORVANE_QUILLON_EXPORT std::string upperExtensionOf(const std::string& path);

class CORVANE_QUILLON_EXPORT CQuillonApp {
public:
    using FileHandler = std::function<void(const std::string& path)>;

    // Takes the command line's flag and switches; the remaining start steps belong to the program.
    void ApplyCommandLine(const CQuillonCommandLineInfo& info) { m_bExtendedNode = info.m_bExtendedNode; }

    // Busy state: EnterBusyState sets `state` when idle and returns the previous state; while busy
    // it shows 62113 and changes nothing. ReportBusyState shows 62113 and returns true while busy,
    // so callers refuse their work.
    uint32_t EnterBusyState(uint32_t state);
    void LeaveBusyState() { m_nBusyState = kBusyIdle; }
    bool ReportBusyState() const;
    uint32_t BusyState() const { return m_nBusyState; }

    // The gate in front of every library message: 0 and nothing shown while closed.
    int DoMessageBox(const std::string& text, platform::UINT type);
    void SetMessageBoxes(bool open) { m_bMessageBoxes = open; }

    // Shows the error box of `code` and latches the server fault: from then on the server control
    // attaches no node or action image.
    int ReportServerError(uint32_t code);
    bool ServerFault() const { return m_bServerFault; }

    // Every route that opens a project ends here: marks the open as the user's and hands the path
    // to the document's open handler (which asks the server to load it). Returns false when no
    // document has connected its handler.
    bool OpenDocumentFile(const std::string& path);
    void SetDocumentOpenHandler(FileHandler handler) { m_openDocument = std::move(handler); }

    // The last handler of a dropped file: NPJ opens it, LBE, LQS and DFW go to the handler of their
    // kind, anything else shows 11500 with the path. Returns true when the file was taken.
    bool OpenDroppedFile(const std::string& path, const std::string& upperExtension);
    void SetDroppedFileHandler(DroppedFileKind kind, FileHandler handler);

    // Opens the status window with the text of `textId` unless one is open (then null). The
    // presenter (the Qt layer) shows a form for it; closing it runs the close hook (the frame
    // enables saving again).
    CStatusWindow* OpenStatusWindow(uint32_t textId);
    void SetStatusWindowPresenter(std::function<void(CStatusWindow&)> presenter) {
        m_statusWindowPresenter = std::move(presenter);
    }
    void SetStatusWindowClosedHook(std::function<void()> hook) { m_statusWindowClosed = std::move(hook); }

    uint8_t m_bPortwickConfig = 0;
    bool m_bServerFault = false;
    bool m_bOpenedByUser = false;
    bool m_bNewerFileVersion = false;
    std::string m_strRequestedProject;
    CQuillonDoc* m_pDocument = nullptr;
    CServerControl* m_pServerControl = nullptr;
    CStatusWindow* m_pStatusWindow = nullptr;
    bool m_bExtendedNode = false;
    uint32_t m_nBusyState = kBusyIdle;
    bool m_bMessageBoxes = true;

private:
    FileHandler m_openDocument;
    std::function<void(CStatusWindow&)> m_statusWindowPresenter;
    std::function<void()> m_statusWindowClosed;
    std::array<FileHandler, kDroppedFileKinds> m_droppedFileHandlers;
};

// True when the gateway configurator "PWKConfig.exe" lies in the install folder.
CORVANE_QUILLON_EXPORT bool HasPortwickConfig(const std::string& installFolder);

// True when the two folders are different places: both are made absolute with symbolic links
// resolved, and letter case counts as it does in Linux paths. A final separator means nothing.
CORVANE_QUILLON_EXPORT bool StartFolderDiffers(const std::string& programFolder, const std::string& installFolder);

// The start-folder check: when the program's folder is not the install folder, asks 61486 and on
// Yes records the program's folder as the install folder. Returns true when it was recorded.
CORVANE_QUILLON_EXPORT bool CheckStartFolder(const std::string& programFolder, tolapi::CEnvironment& environment);

// The install folder followed by the help file's name (string 61493) in the user's language.
CORVANE_QUILLON_EXPORT std::string HelpFilePath(const std::string& installFolder);

}  // namespace quillon
