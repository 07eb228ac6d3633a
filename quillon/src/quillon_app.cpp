// The application object's services that do not need a window.
#include "quillon/quillon_app.h"

#include "quillon/message_boxes.h"
#include "quillon/status_window.h"
#include "quillon/strings.h"

#include "tolapi/environment.h"
#include "tolapi/mbcs.h"
#include "tolapi/message_boxes.h"

#include "platform/message_box.h"
#include "platform/text_format.h"
#include "platform/utf8.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace quillon {
namespace {

namespace fs = std::filesystem;

struct DroppedExtension {
    const char* extension;
    DroppedFileKind kind;
};
// The extensions are kept in upper case and without the dot, the form upperExtensionOf returns; an
// entry in lower case would not match its result.
constexpr DroppedExtension kDroppedExtensions[] = {
    {"LBE", DroppedFileKind::LbeSymbols},
    {"LQS", DroppedFileKind::LinquoSymbols},
    {"NPJ", DroppedFileKind::Project},
    {"DFW", DroppedFileKind::DrawingProject},
};

// The folder as one comparable path: absolute, symbolic links resolved as far as the folder
// exists, no final separator.
fs::path comparablePath(const std::string& folder) {
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::absolute(folder, error), error);
    // When the file system cannot resolve the folder, the path is still cleaned of "." and ".." as
    // text, with symbolic links left as they are.
    if (error) path = fs::path(folder).lexically_normal();
    // Trailing separators go so that "/opt/q/" and "/opt/q" compare equal; the size test keeps the
    // root "/" from becoming an empty path.
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

}  // namespace

DroppedFileKind droppedFileKind(const std::string& upperExtension) {
    for (const auto& entry : kDroppedExtensions) {
        if (upperExtension == entry.extension) return entry.kind;
    }
    return DroppedFileKind::Illegal;
}

// Looks for the last dot in the file name alone, so "/a.b/plant.v2.npj" gives "NPJ". A name with
// no dot, one ending in a dot, or one whose sole dot comes first, such as ".npj", gives an empty
// string, which droppedFileKind answers with Illegal.
std::string upperExtensionOf(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = name.substr(dot + 1);
    platform::asciiUpperInPlace(extension.data());
    return extension;
}

// The state is taken only from idle. A caller learns from the returned previous state whether it
// got it: kBusyIdle means yes, another value means the earlier state is still in force.
uint32_t CQuillonApp::EnterBusyState(uint32_t state) {
    const uint32_t previous = m_nBusyState;
    if (previous == kBusyIdle) {
        m_nBusyState = state;
    } else {
        ReportBusyState();
    }
    return previous;
}

// True means the user has already been told and the caller should give up quietly. Busy states
// other than kBusyActionSettings give false and show nothing.
bool CQuillonApp::ReportBusyState() const {
    if (m_nBusyState != kBusyActionSettings) return false;
    tolapi::ResErrorBox(quillonStrings(), kStringBusyWithActions);
    return true;
}

int CQuillonApp::DoMessageBox(const std::string& text, platform::UINT type) {
    if (!m_bMessageBoxes) return 0;
    return platform::MessageBox(0, text, program_invocation_short_name, type);
}

int CQuillonApp::ReportServerError(uint32_t code) {
    const int result = ErrorBox(code);
    m_bServerFault = true;
    return result;
}

CStatusWindow* CQuillonApp::OpenStatusWindow(uint32_t textId) {
    // The callback looks up m_statusWindowClosed when the window closes, so a handler set after
    // opening is still called. It holds this, so the application object has to outlive the window.
    CStatusWindow* window = CStatusWindow::Open(*this, textId, [this] {
        if (m_statusWindowClosed) m_statusWindowClosed();
    });
    if (window != nullptr && m_statusWindowPresenter) m_statusWindowPresenter(*window);
    return window;
}

bool CQuillonApp::OpenDocumentFile(const std::string& path) {
    // Set before the command runs, because CQuillonDoc::LoadFromServer reads this flag to decide
    // whether to tell the user about an earlier or later file version.
    m_bOpenedByUser = true;
    if (!m_openDocument) return false;
    m_openDocument(path);
    return true;
}

void CQuillonApp::SetDroppedFileHandler(DroppedFileKind kind, FileHandler handler) {
    m_droppedFileHandlers[static_cast<size_t>(kind)] = std::move(handler);
}

bool CQuillonApp::OpenDroppedFile(const std::string& path, const std::string& upperExtension) {
    const DroppedFileKind kind = droppedFileKind(upperExtension);
    if (kind == DroppedFileKind::Project) return OpenDocumentFile(path);
    // The handler is looked up before the kind is tested, so the array needs a slot for Illegal
    // too.
    const FileHandler& handler = m_droppedFileHandlers[static_cast<size_t>(kind)];
    if (kind == DroppedFileKind::Illegal || !handler) {
        tolapi::ResErrorBox(quillonStrings(), kStringIllegalFile, path);
        return false;
    }
    handler(path);
    return true;
}

bool HasPortwickConfig(const std::string& installFolder) {
    std::error_code error;
    // The name is joined without a separator, so installFolder must end in one. The error_code
    // overload turns a missing or unreadable path into false instead of an exception.
    return fs::is_regular_file(platform::formatText("%s%s.exe", {installFolder, "PWKConfig"}), error);
}

bool StartFolderDiffers(const std::string& programFolder, const std::string& installFolder) {
    return comparablePath(programFolder) != comparablePath(installFolder);
}

bool CheckStartFolder(const std::string& programFolder, tolapi::CEnvironment& environment) {
    const std::string installFolder = environment.GetCorvaneDir();
    if (!StartFolderDiffers(programFolder, installFolder)) return false;
    if (!YesNoBox(kStringStartFolderChanged, installFolder, programFolder, programFolder)) return false;
    std::string recorded = programFolder;
    // HasPortwickConfig and HelpFilePath append a file name directly to the install folder, so the
    // recorded folder must end in a separator.
    tolapi::AddPathSeparator(recorded);
    environment.SetCorvaneDir(recorded.c_str());
    return true;
}

std::string HelpFilePath(const std::string& installFolder) {
    return installFolder + quillonStrings().text(kStringHelpFile);
}

}  // namespace quillon
