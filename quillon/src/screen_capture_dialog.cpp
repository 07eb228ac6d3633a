// Screen capture: the target file, the capture over the node link, and the messages.
#include "quillon/screen_capture_dialog.h"

#include "quillon/device_backup_path.h"
#include "quillon/device_backup_strings.h"
#include "quillon/message_boxes.h"
#include "quillon/node_link.h"
#include "quillon/node_link_strings.h"
#include "quillon/strings.h"

#include "tolapi/message_boxes.h"
#include "tolapi/pro_file.h"

#include "platform/message_box.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace quillon {
namespace {

constexpr int32_t kPcType = 255;
const char* const kSection = "JPEG Save";
const char* const kOnlineUpload = "ONLINEUPLOAD ";

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Accepts either kind of slash as an existing end: "/tmp" becomes "/tmp/", while "/tmp/" stays as
// it is. An empty folder becomes "/".
std::string withSeparator(const std::string& folder) {
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder;
    return folder + "/";
}

tolapi::CProFile profile() {
    tolapi::CProFile store;
    store.Init("VANTARO", "Quillon", true);
    return store;
}

// The last error's character chooses the precise text of a failed screen save.
uint32_t saveFailureText(uint32_t lastError) {
    // The digits map to consecutive text ids, so '3' gives kCaptureResponse1 + 2. The seven ids
    // must stay in one unbroken run.
    if (lastError >= '1' && lastError <= '7') return kCaptureResponse1 + (lastError - '1');
    if (lastError == 'a') return kCaptureResponseA;
    if (lastError == 'b') return kCaptureResponseB;
    if (lastError == 'c') return kCaptureResponseC;
    // OnSave compares against this value to learn that no precise text exists.
    return kCaptureSaveFailed;
}

}  // namespace

CaptureSettings& CaptureSettingsOfProcess() {
    static CaptureSettings settings;
    return settings;
}

// Fills the settings shared by the process once: as soon as a folder is set, later calls return
// without reading the profile, even with another directory. The default folder is joined without a
// separator, so corvaneDir must bring its own.
void LoadCaptureSettings(const std::string& corvaneDir) {
    CaptureSettings& settings = CaptureSettingsOfProcess();
    if (!settings.folder.empty()) return;
    tolapi::CProFile store = profile();
    store.GetString(settings.folder, kSection, "Dir", (corvaneDir + "NPJDataBase").c_str());
    store.GetString(settings.pattern, kSection, "FileName", kCaptureDefaultPattern);
    settings.show = store.GetInt(kSection, "Browse", 0) != 0;
}

// The dialog works on copies of the shared settings; edits reach them and the profile only through
// SaveSettings.
CScreenCaptureDlg::CScreenCaptureDlg(const std::string& corvaneDir, const std::string& node)
    : m_corvaneDir(corvaneDir), m_strNode(node) {
    LoadCaptureSettings(corvaneDir);
    const CaptureSettings& settings = CaptureSettingsOfProcess();
    m_strFolder = settings.folder;
    m_strNamePattern = settings.pattern;
    m_bShow = settings.show;
}

// Returns false, after a message, when the nodes cannot be listed or there are none. A node that
// is not in the list leaves nodeIndex at -1, which selectedNode turns into an empty name.
bool CScreenCaptureDlg::OnInitDialog() {
    nodes.clear();
    nodeIndex = -1;
    if (nodeNames) {
        if (nodeNames(nodes) != 0) {
            ErrorBox(kBackupNodesNotListed);
            return false;
        }
    }
    if (nodes.empty()) {
        ErrorBox(kBackupNoNodes);
        return false;
    }
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i] == m_strNode) nodeIndex = static_cast<int>(i);
    return true;
}

std::string CScreenCaptureDlg::selectedNode() const {
    return nodeIndex >= 0 && nodeIndex < static_cast<int>(nodes.size()) ? nodes[static_cast<size_t>(nodeIndex)]
                                                                          : std::string();
}

void CScreenCaptureDlg::OnDefault() {
    m_strNamePattern = kCaptureDefaultPattern;
}

void CScreenCaptureDlg::SaveSettings() {
    CaptureSettings& settings = CaptureSettingsOfProcess();
    settings.folder = m_strFolder;
    settings.pattern = m_strNamePattern;
    settings.show = m_bShow;
    tolapi::CProFile store = profile();
    store.WriteString(kSection, "Dir", settings.folder.c_str());
    store.WriteString(kSection, "FileName", settings.pattern.c_str());
    store.WriteInt(kSection, "Browse", settings.show ? 1 : 0);
}

void CScreenCaptureDlg::OnChooseFolder() {
    if (!chooseFolder) return;
    std::string chosen;
    if (!chooseFolder(quillonStrings().text(kBackupFolderTitle), m_strFolder, chosen)) return;
    if (chosen.empty()) {
        ErrorBox(kBackupBadFolder);
        return;
    }
    m_strFolder = chosen;
}

// Pumping messages here lets OnCancel run while Capture is still under way. That is why Capture
// looks at m_bCancel after its status calls.
void CScreenCaptureDlg::status(uint32_t id) {
    m_strStatus = quillonStrings().text(id);
    if (pumpMessages) pumpMessages();
}

// Steps 8 to 10 of the target: an existing writable file asks 40201, a file that cannot be
// written asks 41003, a new one is made and removed again.
uint32_t CScreenCaptureDlg::testTarget(const std::string& path, bool fromSaveAs) {
    if (::access(path.c_str(), F_OK) == 0) {
        if (::access(path.c_str(), W_OK) == 0) {
            struct stat info{};
            // The superuser passes the W_OK test even on a file without write bits, so the mode is
            // looked at as well. Such a file is treated as one that cannot be written.
            const bool readOnly = ::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
            if (!readOnly) return YesNoBox(kBackupAskReplace) ? 0 : kBackupStopped;
        }
        if (tolapi::showStringBox(quillonStrings(), kCaptureAccessDenied, {path},
                                  platform::MB_YESNO | platform::MB_TOPMOST) != platform::IDYES)
            return kBackupStopped;
        // When SaveAs is the caller, -1 hands control back to it instead of opening a second file
        // choice inside the first.
        if (fromSaveAs) return static_cast<uint32_t>(-1);
        int result = -1;
        // Each -1 means that another unwritable file was picked and the user wants to choose
        // again. Zero or a message id ends the loop.
        while ((result = SaveAs()) == -1) {
        }
        return static_cast<uint32_t>(result);
    }
    // Reached only when no file was found at the path, so opening for writing does not empty an
    // existing one. It proves that the folder and the name can be used before the node is asked
    // for anything.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return kBackupBadFileName;
    if (std::fclose(file) != 0) return kBackupUnscheduled;
    std::remove(path.c_str());
    return 0;
}

// Checks the input and sets the target members for Capture, and returns 0 or a message id. The
// node's address and type come first, so a PC node is refused before the file system is touched.
uint32_t CScreenCaptureDlg::PrepareTarget(const std::string& node, std::string& ip) {
    if (node.empty()) return kBackupEnterNode;
    int32_t type = 0;
    if (!nodeAddress || nodeAddress(node, ip, type) != 0) return kBackupNoAddress;
    if (type == kPcType) return kCapturePcNode;
    if (m_strFolder.empty()) return kBackupEnterFolder;
    if (m_strNamePattern.empty()) return kBackupEnterFileName;
    m_strFolderSep = withSeparator(m_strFolder);
    m_strName = ExpandNameMacros(m_strNamePattern, node, nullptr, clock());
    m_strPath = m_strFolderSep + m_strName;
    // The path keeps its extension but the name loses it, because FileReadCard takes the extension
    // separately. "shot.jpg" in "/tmp" gives the path "/tmp/shot.jpg" and the name "shot"; plain
    // "shot" gives the same pair. Other spellings such as ".Jpg" do not match and get ".jpg"
    // added.
    if (endsWith(m_strName, ".jpg") || endsWith(m_strName, ".JPG")) m_strName.resize(m_strName.size() - 4);
    else m_strPath += ".jpg";
    // Checked after the macros are expanded, so a separator that comes from an expanded value is
    // refused too.
    if (m_strName.find_first_of("\\/") != std::string::npos) return kBackupBadFileName;
    // Removes the separator again for the folder test. The root "/" becomes empty here and skips
    // the test.
    std::string folder = m_strFolderSep.substr(0, m_strFolderSep.size() - 1);
    struct stat info{};
    if (!folder.empty() && (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) return kBackupBadFolder;
    return testTarget(m_strPath, false);
}

// Returns 0 for an accepted target, -1 when the user wants to choose again, or a message id. The
// members change only after testTarget has accepted the new path, so a refused choice leaves the
// earlier target in place.
int CScreenCaptureDlg::SaveAs() {
    std::string chosen;
    if (!chooseFile ||
        !chooseFile(m_strFolderSep + kCaptureDefaultPattern, quillonStrings().text(kCaptureFilter), chosen))
        return static_cast<int>(kBackupStopped);
    const size_t slash = chosen.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    // Macros are expanded in the name alone; the folder is used exactly as chosen.
    std::string name = ExpandNameMacros(chosen.substr(slash == std::string::npos ? 0 : slash + 1), selectedNode(),
                                        nullptr, clock());
    // The length test comes first because the comparison steps back four characters from the end.
    // "shot" becomes "shot.JPG" and "shot.jpg" stays. The name then has at least four characters,
    // which the cut for m_strName below relies on.
    if (name.size() < 4 || ::strcasecmp(name.c_str() + name.size() - 4, ".JPG") != 0) name += ".JPG";
    const std::string path = folder + name;
    const uint32_t tested = testTarget(path, true);
    if (tested == static_cast<uint32_t>(-1)) return -1;
    if (tested != 0) return static_cast<int>(tested);
    m_strPath = path;
    m_strName = name.substr(0, name.size() - 4);
    m_strFolderSep = folder;
    m_strFolder = folder;
    // The expanded name becomes the pattern and is saved, so later captures start from this fixed
    // name.
    m_strNamePattern = name;
    SaveSettings();
    return 0;
}

// Opens a link to the node, checks that it supports the upload, has it save the screen and reads
// the picture into the target. m_bRunning stays set throughout, which makes OnSave ignore a second
// start and OnCancel only ask for a stop.
uint32_t CScreenCaptureDlg::Capture(const std::string& ip, const std::string& /*node*/) {
    m_bRunning = true;
    auto link = std::make_unique<CMtoMLink>(kLinkKind);
    status(kCaptureConnecting);
    link->SetPort(port);
    m_nResult = link->Open(ip);
    if (m_nResult != 0) {
        m_nNodeError = link->GetLinkError();
        m_bRunning = false;
        return kCaptureNoConnection;
    }
    // Shared exit for failures once the link is open. The link error must be read before the link
    // is closed and destroyed. After a cancel the result is kCaptureInterrupted, whatever id the
    // step passed.
    auto fail = [&](uint32_t id) {
        if (!m_bCancel) m_nNodeError = link->GetLinkError();
        link->Close();
        link.reset();
        m_bRunning = false;
        return m_bCancel ? kCaptureInterrupted : id;
    };
    status(kCaptureChecking);
    if (m_bCancel) return fail(kCaptureInterrupted);
    if ((m_nResult = link->Support(kOnlineUpload)) != 0) return fail(kCaptureNoUpload);
    status(kCaptureCapturing);
    if (m_bCancel) return fail(kCaptureInterrupted);
    // Only a busy node is asked again, up to kCaptureTries times; success or another error leaves
    // the loop at once.
    for (int attempt = 1; attempt <= kCaptureTries; ++attempt) {
        m_nResult = link->JpegSave(kCaptureCardFile, 0);
        if (m_nResult == 0 || link->GetLinkError() != kCaptureBusy) break;
    }
    if (m_nResult != 0) return fail(kCaptureSaveFailed);
    status(kCaptureReading);
    if (m_bCancel) return fail(kCaptureInterrupted);
    const uint32_t request[3] = {kCaptureCardKind, 1, 1};
    uint32_t count = 1;
    uint32_t info[4] = {};
    // The copy gets the target's own extension (".jpg" or ".JPG"): on a case-sensitive file system
    // a fixed ".JPG" would be another file than the one tested, shown and opened.
    const std::string extension = m_strPath.size() >= 4 ? m_strPath.substr(m_strPath.size() - 4) : ".JPG";
    m_nResult = link->FileReadCard(request, &count, info, m_strFolderSep.c_str(), m_strName.c_str(), extension.c_str());
    // A call that succeeds but delivers no file counts as a failed read.
    if (m_nResult != 0 || count == 0) return fail(kCaptureReadFailed);
    link->Close();
    link.reset();
    m_bRunning = false;
    return 0;
}

// Returns true when the dialog may close. During a capture it only sets the flag and returns
// false; a request already sent to the node finishes first, and Capture stops at its next check.
bool CScreenCaptureDlg::OnCancel() {
    if (!m_bRunning) return true;
    if (!m_bCancel) {
        m_bCancel = 1;
        m_strStatus = quillonStrings().text(kCaptureInterrupting);
    }
    return false;
}

void CScreenCaptureDlg::OnSave() {
    if (m_bRunning) return;
    // Saved before the target is tested, so the entries are remembered even when the capture
    // fails.
    SaveSettings();
    const std::string node = selectedNode();
    if (node.empty()) {
        ErrorBox(kBackupEnterNode);
        return;
    }
    std::string ip;
    if (uint32_t code = PrepareTarget(node, ip); code != 0) {
        if (code == kCapturePcNode) ErrorBox(code, node);
        else ErrorBox(code);
        return;
    }
    // Clears a cancel left over from an earlier capture, which would otherwise stop this one at
    // its first check.
    m_bCancel = 0;
    const uint32_t code = Capture(ip, node);
    m_strStatus.clear();
    if (code == 0) {
        // With m_bShow set, opening the picture takes the place of the success message; without an
        // openFile callback the error appears.
        if (!m_bShow) ResInfoBox(kCaptureDone, m_strPath);
        else if (!openFile || !openFile(m_strPath)) ErrorBox(kCaptureCannotOpen);
        return;
    }
    switch (code) {
    case kCaptureSaveFailed:
        // The node's error is read as a character here: 'a' shows kCaptureResponseA, while an
        // unknown value shows the general text with both numbers.
        if (uint32_t precise = saveFailureText(m_nNodeError); precise != kCaptureSaveFailed) ErrorBox(precise);
        else ErrorBox(code, m_nResult, m_nNodeError);
        break;
    case kCaptureNoUpload:
    case kCaptureNoConnection: ErrorBox(code, node, m_nResult, m_nNodeError); break;
    case kCaptureReadFailed: ErrorBox(code, m_nResult, m_nNodeError); break;
    default: ErrorBox(code); break;
    }
}

namespace {

std::mutex& presenterMutex() {
    static std::mutex mutex;
    return mutex;
}

ScreenCapturePresenter& presenter() {
    static ScreenCapturePresenter instance;
    return instance;
}

}  // namespace

void SetScreenCapturePresenter(ScreenCapturePresenter shown) {
    std::lock_guard lock(presenterMutex());
    presenter() = std::move(shown);
}

// The presenter is copied so that the lock is not held while the dialog is open. With no presenter
// set, the result is the same as a cancel.
int RunScreenCaptureDialog(const std::string& node) {
    ScreenCapturePresenter shown;
    {
        std::lock_guard lock(presenterMutex());
        shown = presenter();
    }
    return shown ? shown(node) : platform::IDCANCEL;
}

}  // namespace quillon
