// The folder chooser (see folder_chooser.h).
#include "actions/common/folder_chooser.h"

#include "actions/common/action_helpers.h"

#include "platform/message_box.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

namespace actions {

namespace fs = std::filesystem;

namespace {

// Filesystems that hold no user folders.
const std::set<std::string> kPseudoFilesystems = {
    "proc",   "sysfs",    "devpts",  "cgroup", "cgroup2", "mqueue",  "debugfs", "tracefs",
    "securityfs", "pstore", "bpf", "autofs", "hugetlbfs", "configfs", "fusectl", "binfmt_misc",
    "nsfs",   "rpc_pipefs", "devtmpfs", "efivarfs", "selinuxfs"};

// Octal escapes of /proc/self/mounts ("\040" for a blank).
std::string unescapeMount(const std::string& text) {
    // Copies the text, turning each backslash with three octal digits into one byte: "\134" is
    // 1*64 + 3*8 + 4 = 92, a backslash. Anything else, such as a backslash too near the end, is
    // copied as it stands.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(),
                                                  [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                // Skips the digits; the loop's own step passes the backslash.
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Listing a folder needs read permission and entering it needs search permission, so both are
// asked for.
bool readable(const std::string& folder) {
    return ::access(folder.c_str(), R_OK | X_OK) == 0;
}

void message(const std::string& text) {
    platform::MessageBox(0, text, "", platform::MB_OK);
}

// The error_code form answers false for a missing or unreachable path instead of throwing.
bool isDirectory(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

}  // namespace

// "/" comes first even if the mount table cannot be read; the other mount points follow sorted and
// without duplicates, since they pass through a set.
std::vector<std::string> mountedDrives() {
    std::vector<std::string> drives{"/"};
    std::ifstream mounts("/proc/self/mounts");
    std::set<std::string> others;
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type)) continue;
        // Unescaped only after the line is split, as a blank in a mount point would otherwise end
        // the field early.
        point = unescapeMount(point);
        if (point == "/" || kPseudoFilesystems.count(type) != 0) continue;
        if (point.rfind("/proc", 0) == 0 || point.rfind("/sys", 0) == 0 || point.rfind("/dev", 0) == 0)
            continue;
        others.insert(point);
    }
    drives.insert(drives.end(), others.begin(), others.end());
    return drives;
}

FolderChooser::FolderChooser(FolderChoice& choice, const platform::StringTable& texts,
                             DriveLister drives)
    : m_choice(choice), m_texts(texts), m_lister(std::move(drives)) {}

// Resets the caller's choice to "/" as well as the dialog's own state, so an earlier choice is not
// carried over. The drive list is read here and kept until the next load().
void FolderChooser::load() {
    m_choice.ChosenFolder = "/";
    m_choice.ChosenDrive = "/";
    m_drives = m_lister();
    // driveOf() falls back to "/", so the list must contain it even if the lister leaves it out.
    if (std::find(m_drives.begin(), m_drives.end(), "/") == m_drives.end())
        m_drives.insert(m_drives.begin(), "/");
    m_drive = m_choice.ChosenDrive;
    m_folder = m_choice.ChosenFolder;
    text = m_folder;
    m_hidden = false;
}

std::string FolderChooser::title() const {
    return m_texts.text(createMode() ? kTextMakeDirectory : kTextSelectFolder);
}

std::string FolderChooser::newLabel() const {
    return createMode() ? m_texts.text(kTextMakeDirectoryName) : std::string();
}

std::string FolderChooser::placeLabel() const {
    return m_texts.text(m_choice.FolderTarget == 1 ? kTextSaveToFolder : kTextTemplateLocation);
}

// The longest drive that holds the path wins. With "/", "/mnt" and "/mnt/usb", the path
// "/mnt/usb/a" gives "/mnt/usb", while "/mnt/usb2" gives "/mnt" because the match must end at a
// separator.
std::string FolderChooser::driveOf(const std::string& path) const {
    std::string best = "/";
    for (const std::string& drive : m_drives) {
        if (drive.size() <= best.size()) continue;
        if (path == drive || path.rfind(drive + "/", 0) == 0) best = drive;
    }
    return best;
}

// Lists subfolders only, sorted by name after the optional "..". A folder that cannot be read
// gives no children, and an error midway ends the list with what was found.
std::vector<std::string> folderListEntries(const std::string& folder, bool withParent) {
    std::vector<std::string> entries;
    if (withParent) entries.push_back("..");
    std::vector<std::string> children;
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        // Each entry has its own error code, so one that cannot be examined is left out without
        // ending the loop.
        std::error_code kindError;
        if (it->is_directory(kindError)) children.push_back(it->path().filename().string());
    }
    std::sort(children.begin(), children.end());
    entries.insert(entries.end(), children.begin(), children.end());
    return entries;
}

std::vector<std::string> FolderChooser::folderEntries() const {
    return folderListEntries(m_folder, m_folder != "/");
}

void FolderChooser::chooseDrive(const std::string& drive) {
    if (!readable(drive)) {
        // Not ready: say so and go back to the drive of the folder shown.
        message(drive + m_texts.text(kTextDeviceNotReady));
        m_drive = driveOf(m_folder);
        return;
    }
    m_drive = drive;
    m_folder = drive;
    text = m_folder;
}

// Takes "..", an absolute path or a name below the current folder. If the result is no folder,
// nothing changes.
void FolderChooser::openFolder(const std::string& entryOrPath) {
    fs::path next;
    if (entryOrPath == "..") {
        next = fs::path(m_folder).parent_path();
    } else if (!entryOrPath.empty() && entryOrPath.front() == '/') {
        next = entryOrPath;
    } else {
        next = fs::path(m_folder) / entryOrPath;
    }
    // Works on the text alone: "/a/b/../c" becomes "/a/c" without following links.
    const std::string path = next.lexically_normal().string();
    if (!isDirectory(path)) return;
    // Drops a closing separator but keeps the top "/", so comparisons with drives and with "/"
    // hold.
    m_folder = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    m_drive = driveOf(m_folder);
    text = m_folder;
}

// Takes the path unchecked; MakeNewFolder() calls it once the folder is known to exist.
void FolderChooser::showFolder(const std::string& path) {
    m_folder = path;
    m_drive = driveOf(path);
    text = m_folder;
}

bool FolderChooser::ok() {
    if (text.empty()) {
        message(m_texts.text(kTextEnterDirectoryName));
        return false;
    }
    // On success MakeNewFolder() has already moved m_folder and m_drive to the new folder, so the
    // choice must be copied after it. In select mode the folder shown is taken and the text only
    // has to be non-empty.
    if (createMode() && !MakeNewFolder(*this)) return false;
    m_choice.ChosenDrive = m_drive;
    m_choice.ChosenFolder = m_folder;
    m_hidden = true;
    return true;
}

void FolderChooser::cancel() {
    m_choice.FolderDialogOK = 0;
    m_hidden = true;
}

// Checks the typed path in full before creating anything, then makes the missing levels from the
// top down. Each refusal shows its own message and returns false; success ends in showFolder(),
// also for a folder that was already there.
bool MakeNewFolder(FolderChooser& dialog) {
    const platform::StringTable& texts = dialog.texts();
    const NewFolderTexts& ids = dialog.newFolderTexts();
    std::string path = dialog.text;
    std::replace(path.begin(), path.end(), '\\', '/');
    // A closing separator goes; a second one means a doubled separator.
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
        if (path.back() == '/') {
            message(texts.text(ids.pathIncorrect));
            return false;
        }
    }
    // An absolute path takes the place of a drive letter.
    if (path.empty() || path.front() != '/') {
        message(texts.text(ids.driveIncorrect));
        return false;
    }
    // A doubled separator right after the top counts once.
    if (path.size() > 1 && path[1] == '/') path.erase(0, 1);
    const std::string drive = dialog.driveOf(path);
    if (!readable(drive)) {
        message(drive + texts.text(kTextDeviceNotReady));
        return false;
    }
    std::error_code error;
    if (fs::exists(path, error)) {
        // Only a folder will do: a plain file of that name is no place to save into.
        if (!isDirectory(path)) {
            message(texts.text(ids.pathIncorrect));
            return false;
        }
        dialog.showFolder(path);
        return true;
    }
    // A doubled separator is refused before any level is made, so a refused path leaves nothing.
    if (path.find("//") != std::string::npos) {
        message(texts.text(ids.pathIncorrect));
        return false;
    }
    // Starts at 1 to pass the leading separator. For "/a/b/c" it stops at 2 and 5 - 1 = 4, making
    // "/a" and "/a/b" where missing; the last level follows after the loop. If a level fails,
    // those made before it remain.
    for (size_t m = 1; m < path.size(); ++m) {
        if (path[m] != '/') continue;
        const std::string level = path.substr(0, m);
        if (!fs::exists(level, error) && !MakeOneFolder(level, texts)) return false;
    }
    if (!MakeOneFolder(path, texts)) return false;
    dialog.showFolder(path);
    return true;
}

}  // namespace actions
