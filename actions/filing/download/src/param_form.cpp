// The download settings dialog's model (see param_form.h).
#include "actions/filing_download/param_form.h"

#include "actions/filing_download/download_texts.h"

#include "actions/common/action_helpers.h"
#include "actions/filing/filing_texts.h"
#include "actions/filing/settings_folder.h"

#include "platform/message_box.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <strings.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace actions::filing_download {
namespace {

void message(const std::string& text) {
    platform::MessageBox(0, text, "", platform::MB_OK);
}

// Takes the last four characters, not what follows the last dot: "a.bin" gives ".BIN" and
// "data.json" gives "JSON". A name shorter than four characters is compared whole, so it matches
// no extension.
std::string upperExtension(const std::string& name) {
    std::string tail = name.size() >= 4 ? name.substr(name.size() - 4) : name;
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tail;
}

// Every trailing separator goes, but a lone "/" stays: "/mnt/usb//" becomes "/mnt/usb". Folders
// and drives are compared as plain strings, so both must be in this form.
std::string withoutSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

bool isSourceFileName(const std::string& name) {
    const std::string tail = upperExtension(name);
    // The size test refuses a name that is nothing but an extension, such as ".bin".
    return name.size() > 4 && (tail == ".BIN" || tail == ".XLS" || tail == ".CVG");
}

FormParamModel::FormParamModel(FilingDownloadAction& action, ChooserShower chooser,
                               DriveLister drives, DriveProbe ready)
    : m_action(action),
      m_chooser(std::move(chooser)),
      m_drives(drives ? drives() : mountedDrives()),
      m_ready(ready ? std::move(ready) : DriveProbe(filing::driveReadable)) {
    // driveOf falls back to "/", so the root has to be in the list even when the lister does not
    // give it.
    if (std::find(m_drives.begin(), m_drives.end(), "/") == m_drives.end())
        m_drives.insert(m_drives.begin(), "/");
    const char* home = std::getenv("HOME");
    showFolder(home != nullptr && folderExists(home) ? home : "/");
}

std::string FormParamModel::text(uint32_t id) const {
    return downloadTexts().text(id);
}

// Finds the longest listed drive that holds the path. With "/mnt" and "/mnt/usb" listed,
// "/mnt/usb/a" belongs to "/mnt/usb". The added "/" in the comparison keeps "/mnt/usb2" from
// matching "/mnt/usb".
std::string FormParamModel::driveOf(const std::string& path) const {
    std::string best = "/";
    for (const std::string& d : m_drives)
        if (d.size() > best.size() && (path == d || path.rfind(d + "/", 0) == 0)) best = d;
    return best;
}

void FormParamModel::showFolder(const std::string& path) {
    // The folder has to be set first: the drive is derived from it, and fileEntries lists it.
    folder = withoutSeparator(path);
    drive = driveOf(folder);
    // The stored file is selected when the folder holds it, else the label is emptied.
    const std::vector<std::string> files = fileEntries();
    const std::string& stored = m_action.record().fileName;
    if (!stored.empty() && std::find(files.begin(), files.end(), stored) != files.end()) {
        selectedFile = stored;
        fileLabel = stored;
    } else {
        selectedFile.clear();
        fileLabel.clear();
    }
}

// An action without parameter text gets the defaults and no folder check. Otherwise the result is
// that of LoadParameterForm.
bool FormParamModel::prepare() {
    const FilingDownloadParameter& p = m_action.record();
    fileLabel = p.fileName;
    if (m_action.parameterText().empty()) {
        target = kTargetSram;
        online = false;
        return true;
    }
    // A stored target outside the range is shown as kTargetSram. The record itself keeps its value
    // until clickOption or ok writes it.
    target = p.target >= kTargetSram && p.target <= kTargetFlash ? p.target : kTargetSram;
    online = p.online != 0;
    return LoadParameterForm();
}

// Gives false only when the folder check gave up. In the NotReady case showFolder is not called,
// so the folder, drive and selection stay as they were.
bool FormParamModel::LoadParameterForm() {
    // The shared check is handed this action's text table, so both ids must be the same number in
    // the two actions.
    static_assert(kTextFolderMissing == filing::kTextFolderMissing &&
                  kTextCreateFolder == filing::kTextCreateFolder);
    FilingDownloadParameter& p = m_action.record();
    filing::StoredFolderCheck check{&downloadTexts(), m_chooser, m_ready, [this](const std::string& path) {
                                        return driveOf(withoutSeparator(path));
                                    }};
    switch (filing::MakeSureOfStoredFolder(p.folder, p.drive, m_action.state().dialog, check)) {
    case filing::StoredFolder::GaveUp: return false;
    case filing::StoredFolder::Ready: showFolder(p.folder); return true;
    case filing::StoredFolder::NotReady: return true;  // the dialog shows what it holds
    }
    return true;
}

std::vector<std::string> FormParamModel::folderEntries() const {
    // The second argument is false at the top of a drive, where driveOf returns the folder itself.
    return folderListEntries(folder, folder != drive);
}

// Errors end the listing without an exception: a folder that cannot be read gives an empty list,
// and a failure on the way keeps the names found so far. The sort is by bytes, so "B.bin" comes
// before "a.bin".
std::vector<std::string> FormParamModel::fileEntries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // A separate error code, so that an entry whose type cannot be read is skipped and does
        // not end the loop.
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        const std::string name = it->path().filename().string();
        if (isSourceFileName(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The choice goes into the record at once, while the online setting waits for ok.
void FormParamModel::clickOption(int index) {
    if (index < kTargetSram || index > kTargetFlash) return;
    target = index;
    m_action.record().target = static_cast<int16_t>(index);
}

void FormParamModel::clickOnline(bool checked) {
    online = checked;
    if (checked) platform::MessageBox(0, text(kTextOnlineNote), "", platform::MB_OK | platform::MB_ICONINFORMATION);
}

void FormParamModel::chooseDrive(const std::string& newDrive) {
    if (!m_ready(newDrive)) return;
    showFolder(newDrive);
}

// Takes "..", an absolute path or the name of a subfolder. From "/mnt/usb", ".." leads to "/mnt"
// and "a" to "/mnt/usb/a"; at "/" the parent is "/" again. A path that is no folder leaves the
// view unchanged.
void FormParamModel::openFolder(const std::string& entryOrPath) {
    fs::path next = entryOrPath == ".." ? fs::path(folder).parent_path()
                    : entryOrPath.rfind('/', 0) == 0 ? fs::path(entryOrPath)
                                                      : fs::path(folder) / entryOrPath;
    const std::string path = withoutSeparator(next.lexically_normal().string());
    if (folderExists(path)) showFolder(path);
}

void FormParamModel::clickFile(const std::string& name) {
    selectedFile = name;
    fileLabel = name;
}

std::string FormParamModel::helpFile() const {
    return GetHelpPath("TolFilingW");
}

// Target, drive, folder and file name reach the record only after the source has passed its
// checks. A refusal shows a message and returns false without setting m_hidden, so the user can
// choose again.
bool FormParamModel::ok() {
    FilingDownloadParameter& p = m_action.record();
    m_action.state().dialog.okFlag = true;
    p.online = online ? 1 : 0;
    const std::string name = filing::trimmed(selectedFile);
    if (name.empty()) {
        message(text(kTextFileName));
        return false;
    }
    const std::string tail = upperExtension(name);
    if (tail == ".XLS") {
        p.sourceKind = kSourceWorkbook;
    } else if (tail == ".BIN") {
        p.sourceKind = kSourceBinary;
    } else if (tail == ".CVG") {
        const RangeSetLog log = m_action.rangeLog();
        CCsvHeader holder(log);
        // The holder's log is switched off and the check below is told not to log, because the
        // user gets the error in a message box here.
        holder.SetLog(false);
        const std::string path = folder + "/" + name;
        if (int32_t code = holder.GetFlash(path)) {
            // The code from GetFlash serves as the id of its text as well.
            message(path + " : " + text(static_cast<uint32_t>(code)));
            return false;
        }
        int32_t result = 0;
        // Dropping the four characters of the extension gives the folder of the set: "/d/set.cvg"
        // leads to "/d/set".
        const std::string missing =
            CheckCsvSetFiles(&holder, path.substr(0, path.size() - 4), result, false, log);
        if (result != 0) {
            message(missing);
            return false;
        }
        p.sourceKind = kSourceCsvSet;
    } else {
        p.sourceKind = kSourceUnknown;
        message(text(kTextSelectFile));
        return false;
    }
    p.target = static_cast<int16_t>(target);
    p.drive = drive;
    p.folder = folder;
    p.fileName = name;
    m_hidden = true;
    return true;
}

void FormParamModel::cancel() {
    m_action.state().dialog.okFlag = false;
    m_hidden = true;
}

}  // namespace actions::filing_download
