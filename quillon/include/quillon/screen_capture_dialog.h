// CScreenCaptureDlg (dialog 2121, "Screen Capture & Save"): has a KX node save its screen as a JPEG
// file on its memory card and copies that file into a folder of the PC under a name made from a
// pattern, all over the direct node link. Folder, pattern and "open afterwards" are kept in the
// editor's registry section "JPEG Save". A plain model; what it asks of the windows and of TolEasy
// are function members the form and tests set.
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

inline constexpr uint32_t IDD_SCREEN_CAPTURE = 2121;
inline constexpr int IDC_CAPTURE_NODE = 3109;
inline constexpr int IDC_CAPTURE_STATUS = 3110;
inline constexpr int IDC_CAPTURE_FOLDER = 3111;
inline constexpr int IDC_CAPTURE_PATTERN = 3112;
inline constexpr int IDC_CAPTURE_SHOW = 3113;
inline constexpr int IDC_CAPTURE_BROWSE = 3052;
inline constexpr int IDC_CAPTURE_DEFAULT = 1016;
inline constexpr const char* kCaptureDefaultPattern = "%NODE%Y%M%D%h%m%s";
inline constexpr const char* kCaptureCardFile = "VM00001.JPG";
inline constexpr int kCaptureTries = 3;
inline constexpr uint32_t kCaptureBusy = 98;
inline constexpr uint32_t kCaptureCardKind = 0x4D56;  // "VM"

// The process-wide settings (g_strCaptureFolder, g_strCaptureName, g_bCaptureShow).
struct CaptureSettings {
    std::string folder;
    std::string pattern;
    bool show = false;
};
CORVANE_QUILLON_EXPORT CaptureSettings& CaptureSettingsOfProcess();
// Reads "Dir", "FileName" and "Browse" of "JPEG Save" (defaults: `corvaneDir` + "NPJDataBase",
// the default pattern, 0) when the folder is still empty.
CORVANE_QUILLON_EXPORT void LoadCaptureSettings(const std::string& corvaneDir);

class CORVANE_QUILLON_EXPORT CScreenCaptureDlg {
public:
    CScreenCaptureDlg(const std::string& corvaneDir, const std::string& node);

    // False when the dialog is cancelled (40034, or 40028 for an empty list).
    bool OnInitDialog();
    void OnDefault();
    void SaveSettings();
    void OnSave();
    // Without a running capture: true (the dialog closes). During one: the first click asks to stop.
    bool OnCancel();
    void OnChooseFolder();

    uint32_t PrepareTarget(const std::string& node, std::string& ip);
    // 0 or the message id (41019, 41002, 41001, 41000, 41008); m_nResult and m_nNodeError kept.
    uint32_t Capture(const std::string& ip, const std::string& node);
    // -1 to ask again, 0, or a message id.
    int SaveAs();

    // Controls.
    std::vector<std::string> nodes;  // 3109
    int nodeIndex = -1;
    std::string m_strNamePattern;  // 3112
    std::string m_strStatus;       // 3110
    std::string m_strFolder;       // 3111
    bool m_bShow = false;          // 3113

    uint32_t m_nNodeError = 0;
    uint32_t m_nResult = 0;
    std::string m_strPath;
    std::string m_strName;
    std::string m_strFolderSep;
    bool m_bRunning = false;
    uint8_t m_bCancel = 0;
    uint32_t port = 0;

    // What the dialog asks of its surroundings.
    std::function<int32_t(std::vector<std::string>& names)> nodeNames;
    // TolEasy's EasyGetIPAdr: 0 with the dotted address and the node type (255 a PC).
    std::function<int32_t(const std::string& node, std::string& ip, int32_t& type)> nodeAddress;
    std::function<bool(const std::string& path)> openFile;  // "Open" (xdg-open); false when it failed
    // The save-file dialog: true and the chosen path.
    std::function<bool(const std::string& initial, const std::string& filter, std::string& chosen)> chooseFile;
    // The folder browser: true and the chosen folder (empty: one without a file-system path).
    std::function<bool(const std::string& title, const std::string& start, std::string& chosen)> chooseFolder;
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };
    std::function<void()> pumpMessages;

private:
    std::string selectedNode() const;
    void status(uint32_t id);
    uint32_t testTarget(const std::string& path, bool fromSaveAs);

    std::string m_corvaneDir;
    std::string m_strNode;
};

// How the program shows the dialog for a node (the node slot 25); tests set scripted ones.
using ScreenCapturePresenter = std::function<int(const std::string& node)>;
CORVANE_QUILLON_EXPORT void SetScreenCapturePresenter(ScreenCapturePresenter presenter);
CORVANE_QUILLON_EXPORT int RunScreenCaptureDialog(const std::string& node);

}  // namespace quillon
