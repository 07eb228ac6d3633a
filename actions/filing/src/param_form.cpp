// The settings dialog's model (see param_form.h).
#include "actions/filing/param_form.h"

#include "actions/filing/filing_texts.h"
#include "actions/filing/folders.h"
#include "actions/filing/settings_folder.h"

#include "actions/common/action_helpers.h"
#include "actions/common/run_time_error.h"

#include "platform/message_box.h"
#include "platform/utf8.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace actions::filing {
namespace {

// Holds the values of the settings dialog and moves them between the form and the action's record.
// prepare comes first: it loads the record, after settling the stored folder with the user, or
// sets defaults when there is no parameter text. Clicks, drive choices and folder moves then
// change the fields, and ok checks them and writes them to the record, while cancel clears the
// flag and hides the form. Wherever folder changes, drive is set with it. A refused step shows a
// one-button message.
void message(const std::string& text) {
    platform::MessageBox(0, text, "", platform::MB_OK);
}

}  // namespace

// The filing texts must be set before the common function uses the chooser; the actions:: prefix
// picks that function over this one of the same name.
bool MakeNewFolder(FolderChooser& chooser) {
    chooser.setNewFolderTexts(kFilingNewFolderTexts);
    return actions::MakeNewFolder(chooser);
}

FormParamModel::FormParamModel(FilingAction& action, ChooserShower chooser, DriveLister drives,
                               DriveProbe ready)
    : m_action(action),
      m_chooser(std::move(chooser)),
      m_drives(drives ? drives() : mountedDrives()),
      m_ready(ready ? std::move(ready) : DriveProbe(driveReadable)) {
    // driveOf falls back to "/", so the list must offer it even when the lister leaves it out.
    if (std::find(m_drives.begin(), m_drives.end(), "/") == m_drives.end())
        m_drives.insert(m_drives.begin(), "/");
    const char* home = std::getenv("HOME");
    folder = home != nullptr && folderExists(home) ? home : "/";
    drive = driveOf(folder);
    fileName = kDefaultSaveName;
}

std::string FormParamModel::text(uint32_t id) const {
    return filingTexts().text(id);
}

std::string FormParamModel::driveOf(const std::string& path) const {
    std::string best = "/";
    // The longest matching drive wins, and the added slash keeps whole names apart: with /mnt/a
    // and /mnt/a/b, the path /mnt/a/b/c gives /mnt/a/b, while /mnt/ab gives "/".
    for (const std::string& d : m_drives)
        if (d.size() > best.size() && (path == d || path.rfind(d + "/", 0) == 0)) best = d;
    return best;
}

bool FormParamModel::prepare() {
    const FilingUploadParameter& p = m_action.record();
    if (!m_action.parameterText().empty()) {
        // The form's load: the option and the three boxes from the record.
        source = p.source >= kSourceSram && p.source <= kSourceFlash ? p.source : kSourceSram;
        excel = p.excel != 0;
        binary = p.binary != 0;
        csv = p.csv != 0;
        return LoadParameterForm();
    }
    // Without a parameter text the form's defaults stand.
    source = kSourceSram;
    excel = false;
    binary = true;
    csv = false;
    zero = true;
    return true;
}

bool FormParamModel::LoadParameterForm() {
    FilingUploadParameter& p = m_action.record();
    StoredFolderCheck check{&filingTexts(), m_chooser, m_ready,
                            [this](const std::string& path) { return driveOf(path); }};
    // The record's own folder and drive go in by reference, so a folder picked instead is already
    // stored there when fill reads it back.
    switch (MakeSureOfStoredFolder(p.folder, p.drive, m_action.state().dialog, check)) {
    case StoredFolder::GaveUp: return false;
    case StoredFolder::Ready: fill(); return true;
    case StoredFolder::NotReady: return true;  // the form shows what it holds
    }
    return true;
}

void FormParamModel::fill() {
    const FilingUploadParameter& p = m_action.record();
    folder = p.folder;
    drive = driveOf(p.folder);
    fileName = p.saveName;
    // The record counts the other way round: 0 there is a ticked zero here, and ok turns it back.
    zero = p.zeroSuppress == 0;
}

std::vector<std::string> FormParamModel::folderEntries() const {
    return folderListEntries(folder, folder != drive);
}

// The tick reaches the record at once, without waiting for ok, which writes the same field again.
void FormParamModel::clickExcel(bool checked) {
    excel = checked;
    m_action.record().excel = checked ? 1 : 0;
}

void FormParamModel::clickBinary(bool checked) {
    binary = checked;
    m_action.record().binary = checked ? 1 : 0;
}

void FormParamModel::chooseDrive(const std::string& newDrive) {
    if (!m_ready(newDrive)) {
        message(newDrive + text(kTextDeviceNotPrepared));
        return;
    }
    drive = newDrive;
    folder = newDrive;
}

void FormParamModel::openFolder(const std::string& entryOrPath) {
    fs::path target = entryOrPath == ".." ? fs::path(folder).parent_path()
                      : entryOrPath.rfind('/', 0) == 0 ? fs::path(entryOrPath)
                                                        : fs::path(folder) / entryOrPath;
    std::string path = target.lexically_normal().string();
    // Normalising keeps a trailing slash, as in /a/b/, which would make the folder differ from the
    // drive /a/b; the root keeps its only character.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!folderExists(path)) return;
    folder = path;
    drive = driveOf(path);
}

std::string FormParamModel::helpFile() const {
    return GetHelpPath("TolFiling");
}

bool FormParamModel::ok() {
    FilingUploadParameter& p = m_action.record();
    DialogFlags& flags = m_action.state().dialog;
    flags.okFlag = true;
    p.source = static_cast<int16_t>(source);
    fileNameFocused = false;
    // Trimming serves this test alone: a name of blanks is refused, but the record gets the name
    // as typed.
    if (trimmed(fileName).empty()) {
        fileNameFocused = true;
        message(text(kTextSaveName));
        return false;
    }
    if (fileName.find_first_of(kForbiddenNameCharacters) != std::string::npos) {
        message(text(kTextNameIncorrect));
        fileNameFocused = true;
        return false;
    }
    p.saveName = fileName;
    p.excel = excel ? 1 : 0;
    p.binary = binary ? 1 : 0;
    p.csv = csv ? 1 : 0;
    if (!excel && !binary && !csv) {
        message(text(kTextNoFormat));
        return false;
    }
    p.drive = drive;
    p.folder = folder;
    p.zeroSuppress = zero ? 0 : 1;
    m_hidden = true;
    return true;
}

void FormParamModel::cancel() {
    m_action.state().dialog.okFlag = false;
    m_hidden = true;
}

}  // namespace actions::filing
