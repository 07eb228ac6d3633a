// The database settings page's model (see form_param.h).
#include "actions/database/form_param.h"

#include "actions/common/run_time_error.h"
#include "actions/database/ado.h"
#include "actions/database/db_texts.h"
#include "actions/database/driver_list.h"
#include "actions/database/office_calls.h"

#include "platform/message_box.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <unistd.h>

namespace actions::database {

namespace fs = std::filesystem;

namespace {

// Holds the state of the database settings page and moves it to and from a parameter record. The
// choices cascade: a drive sets the folder, the folder lists the files, and a chosen file lists
// its worksheets or tables. Selections are indices into the current lists with -1 for none, so
// they are reset whenever their list is rebuilt. LoadParameterForm relies on the driver list that
// Form_Load fills, and OK_Click writes the page back once its checks pass.
constexpr const char* kWorkbookExtensions[] = {".xls", ".xlsx", ".ods"};
constexpr const char* kMappingFileExtension = ".mdb";
constexpr int32_t kErrPathNotFound = 76;

std::string lowerAscii(std::string text) {
    // The byte is taken as unsigned char because tolower is undefined for negative values, which
    // non-ASCII bytes are where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The error_code form does not throw on a failed lookup, so a folder that cannot be examined
// counts as missing.
bool folderExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

std::string currentFolder() {
    std::error_code error;
    const fs::path path = fs::current_path(error);
    return error ? std::string("/") : path.string();
}

// Makes paths comparable with the drive list: "/data/x/../books/" becomes "/data/books/" and then
// "/data/books". The root keeps its slash, because cutting it would leave an empty path.
std::string normalFolder(const std::string& path) {
    std::string folder = fs::path(path).lexically_normal().string();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

int indexOf(const std::vector<std::string>& list, const std::string& text) {
    const auto found = std::find(list.begin(), list.end(), text);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

std::string entryAt(const std::vector<std::string>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : std::string();
}

}  // namespace

PageModule writePageModule() {
    return PageModule{&dbText, &dbTexts(), kTextFolderMissing, kTextCreateFolder, "TolDbw"};
}

// Ready means this process may list and enter the mount point; write access is not asked for.
bool driveReady(const std::string& drive) {
    return ::access(drive.c_str(), R_OK | X_OK) == 0;
}

// The name must be longer than the extension: "Book.XLS" matches, a file called just ".xls" does
// not. Any pattern other than the mapping file one is treated as the workbook pattern.
bool matchesFilePattern(const std::string& name, const std::string& pattern) {
    const std::string lower = lowerAscii(name);
    const auto endsWith = [&lower](const std::string& end) {
        return lower.size() > end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0;
    };
    if (pattern == kMappingFilePattern) return endsWith(kMappingFileExtension);
    return std::any_of(std::begin(kWorkbookExtensions), std::end(kWorkbookExtensions), endsWith);
}

FormParam::FormParam(PageModule module, DetailPage& details, Seams seams)
    : m_module(std::move(module)), m_details(details), m_seams(std::move(seams)) {
    // These two functions are called without a test later, so they need a default here. The
    // chooser and details functions may stay empty and are tested before use.
    if (!m_seams.ready) m_seams.ready = driveReady;
    if (!m_seams.environmentDir) m_seams.environmentDir = GetEnvironmentDir;
    m_drives = m_seams.drives ? m_seams.drives() : mountedDrives();
    // The root must be in the list so that every absolute folder has a drive to show, which is
    // also what driveOf starts from.
    if (std::find(m_drives.begin(), m_drives.end(), "/") == m_drives.end()) m_drives.insert(m_drives.begin(), "/");
}

// The longest mount point containing the path wins. With "/", "/mnt" and "/mnt/usb", the path
// "/mnt/usb2/a" gives "/mnt": the slash added to the candidate keeps "/mnt/usb" from matching a
// mere name prefix.
std::string FormParam::driveOf(const std::string& path) const {
    std::string best = "/";
    for (const std::string& candidate : m_drives)
        if (candidate.size() > best.size() && (path == candidate || path.rfind(candidate + "/", 0) == 0))
            best = candidate;
    return best;
}

void FormParam::Form_Load(const DbActionParameter& record) {
    FillDriverList();
    m_details.Text3 = std::to_string(record.ServerConnectionTime);
    m_details.Text4 = std::to_string(record.RetryCount);
    m_details.TextDisconnectTime = std::to_string(record.DisconnectTime);
    TextDisconnectTime = std::to_string(record.DisconnectTime);
    disconnectTimeEnabled = record.ContinuousConnection != 0;
    // The page starts in the process's working folder; the record's own folder is applied later by
    // fill.
    folder = currentFolder();
    drive = driveOf(folder);
    Option1 = true;
    // The pattern has to be set before Dir1_Change, which filters the file list with it.
    filePattern = kWorkbookPattern;
    Dir1_Change();
    m_loaded = true;
    m_hidden = false;
}

void FormParam::FillDriverList() {
    drivers = actions::database::FillDriverList(m_seams.environmentDir());
    driver = -1;
    // Goes through Combo1_Click so that serverNameEnabled agrees with the preselected first
    // driver.
    if (!drivers.empty()) Combo1_Click(0);
}

// Returns true when the record names an existing folder or the chooser supplied one. On false,
// folderDialogOK has been set to 0 and the record is unchanged. A chosen folder is not tested
// here; fill tests it again.
bool FormParam::resolveFolder(DbActionParameter& record, int16_t& folderDialogOK) {
    if (folderExists(record.Folder)) return true;
    const int answer = platform::MessageBox(0,
                                            m_module.text(m_module.folderMissingText) + "\r" + record.Folder + "\r\r" +
                                                m_module.text(m_module.createFolderText),
                                            "", platform::MB_YESNOCANCEL | platform::MB_ICONWARNING);
    if (answer == platform::IDCANCEL) {
        folderDialogOK = 0;
        return false;
    }
    FolderChoice choice;
    // Answering No is not a refusal: the chooser still opens, with 0 instead of -1 as its create
    // choice. Cancel alone ends the dialog before this point.
    choice.FolderCreateChoice = answer == platform::IDYES ? -1 : 0;
    if (m_seams.chooser) m_seams.chooser(choice);
    if (!m_seams.chooser || choice.FolderDialogOK == 0) {
        folderDialogOK = 0;
        return false;
    }
    // Stored in the caller's record at once, because fill takes the drive and folder from there.
    record.Drive = choice.ChosenDrive;
    record.Folder = choice.ChosenFolder;
    return true;
}

// Repeats the whole sequence on Retry, including the folder check, since the folder may have
// vanished or the drive come back in the meantime. When the user gives up on a fill error,
// folderDialogOK keeps the value the caller gave it.
void FormParam::LoadParameterForm(DbActionParameter& record, int16_t& folderDialogOK) {
    for (;;) {
        if (!resolveFolder(record, folderDialogOK)) return;
        std::string message;
        try {
            fill(record);
            return;
        } catch (const RunTimeError& error) {
            // An unavailable device is reported with its drive. Other errors carry their number,
            // for example " ERR No = 76, Path not found".
            message = error.number == kErrDeviceUnavailable
                          ? std::string(error.what()) + " ( " + record.Drive + " )"
                          : " ERR No = " + std::to_string(error.number) + ", " + error.what();
        }
        const int answer =
            platform::MessageBox(0, message, "", platform::MB_RETRYCANCEL | platform::MB_SETFOREGROUND);
        if (answer != platform::IDRETRY) return;  // the page shows what was filled so far
    }
}

// Copies the record into the page from the simple fields to those that depend on the disk. It
// throws RunTimeError when the drive or folder cannot be used; what was set before stays, and a
// retry simply sets it again.
void FormParam::fill(DbActionParameter& record) {
    LoginName = record.LoginName;
    PassWord = record.PassWord;
    ServerName = record.ServerName;
    CheckContinuousConnection_Click(record.ContinuousConnection != 0);
    CheckDisconnectTime = record.UseDisconnectTime != 0;
    TextDisconnectTime = std::to_string(record.DisconnectTime);
    chooseDirect(record.DirectAccess == kOptionOn);
    // The drive list takes the stored drive (its mount point; the folder's when none is stored).
    const std::string storedDrive = record.Drive.empty() ? driveOf(record.Folder) : record.Drive;
    // Tested before the assignment, so a failed drive leaves the page's present drive, folder and
    // lists in place.
    if (!m_seams.ready(storedDrive)) throw RunTimeError(kErrDeviceUnavailable, "Device unavailable");
    drive = storedDrive;
    if (!folderExists(record.Folder)) throw RunTimeError(kErrPathNotFound, "Path not found");
    folder = normalFolder(record.Folder);
    Dir1_Change();
    if (!files.empty()) {
        // The stored file is looked up by name because indices change with the folder's contents.
        // Its tables exist only after File1_Click has read the file, so the table lookup has to
        // follow.
        const int found = indexOf(files, record.MappingFile);
        if (found >= 0) File1_Click(found);
        if (!tables.empty()) {
            // If the stored name is gone, the selection made by File1_Click stays: the first
            // worksheet in direct mode, none for a mapping file.
            const int chosen = indexOf(tables, record.TableName);
            if (chosen >= 0) table = chosen;
        }
    }
    if (!drivers.empty()) {
        const int found = indexOf(drivers, record.DriverName);
        // An unknown driver name leaves the current selection, normally the first driver, in
        // place.
        if (found >= 0) Combo1_Click(found);
    }
}

void FormParam::Option1_Click() {
    // Option1 decides the pattern for both buttons. Relisting drops the chosen file and table,
    // which belonged to the other kind of file.
    filePattern = Option1 ? kWorkbookPattern : kMappingFilePattern;
    Dir1_Change();
}

void FormParam::Option2_Click() {
    Option1_Click();  // the same rule seen from the other button
}

void FormParam::Drive1_Change(const std::string& chosen) {
    if (!m_seams.ready(chosen)) {
        platform::MessageBox(0, chosen + m_module.text(actions::kTextDeviceNotReady), "", platform::MB_OK);
        // The refused drive is replaced by the one that holds the current folder; folder and lists
        // have not been touched yet.
        drive = driveOf(folder);
        return;
    }
    drive = chosen;
    // A mount point is itself a path, so choosing a drive opens its top folder.
    folder = chosen;
    Dir1_Change();
}

// Accepts "..", a name below the current folder, or an absolute path. In "/data", the entry
// "books" opens "/data/books" and ".." opens "/". A target that is not a folder changes nothing.
void FormParam::openFolder(const std::string& entryOrPath) {
    const fs::path base(folder);
    const std::string path = entryOrPath == ".." ? base.parent_path().string()
                             : entryOrPath.empty() || entryOrPath.front() != '/' ? (base / entryOrPath).string()
                                                                                 : entryOrPath;
    if (!folderExists(path)) return;
    folder = normalFolder(path);
    // Entering a folder or leaving it by ".." can cross a mount point, so the drive is worked out
    // again.
    drive = driveOf(folder);
    Dir1_Change();
}

void FormParam::listFiles() {
    files.clear();
    file = -1;
    std::error_code error;
    // With the error_code forms an unreadable folder gives an empty list, and an error on the way
    // ends the list with the names found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        const std::string name = it->path().filename().string();
        if (matchesFilePattern(name, filePattern)) files.push_back(name);
    }
    // Directory order is unspecified, so sorting gives a stable list. The comparison is by bytes,
    // which puts "B.xls" before "a.xls".
    std::sort(files.begin(), files.end());
}

void FormParam::Dir1_Change() {
    listFiles();
    // The tables belong to a file of the previous listing, and keeping them would let OK_Click
    // accept a table without its file.
    tables.clear();
    table = -1;
}

std::vector<std::string> FormParam::folderEntries() const {
    std::vector<std::string> entries;
    // No way up is offered at a mount point or at the root; going above a mount point is done by
    // choosing another drive.
    if (folder != drive && folder != "/") entries.push_back("..");
    std::vector<std::string> children;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (it->is_directory(kind)) children.push_back(it->path().filename().string());
    }
    std::sort(children.begin(), children.end());
    entries.insert(entries.end(), children.begin(), children.end());
    return entries;
}

// Needs a chosen file: without one the result is just the folder with a trailing slash, so the
// callers test file first.
std::string FormParam::filePath() const {
    return (fs::path(folder) / fileText()).string();
}

// An index outside the list means no file. The listing functions are still called then, because
// they clear the old tables before they return.
void FormParam::File1_Click(int index) {
    file = index >= 0 && index < static_cast<int>(files.size()) ? index : -1;
    if (!Option1) {
        TableName_set();
        return;
    }
    listSheets();
}

// Direct mode: the workbook's worksheet names through one spreadsheet program, quit after; a book
// that cannot be read ends the list quietly with what it holds so far.
void FormParam::listSheets() {
    tables.clear();
    table = -1;
    if (file < 0) return;
    try {
        MappingBook book(m_seams.spreadsheet);
        book.open(filePath());
        const int32_t count = book.sheetCount();
        // Worksheets are numbered from 1, not 0.
        for (int32_t i = 1; i <= count; ++i) tables.push_back(book.sheetName(i));
    } catch (const ado::AdoError&) {
    }
    // The first worksheet is preselected here, whereas TableName_set leaves the choice open and
    // OK_Click then asks for one.
    if (!tables.empty()) table = 0;
}

// Lists the tables of the chosen mapping database over a short connection of its own. Unlike
// listSheets, it shows a failure to the user.
void FormParam::TableName_set() {
    tables.clear();
    table = -1;
    if (file < 0) return;
    try {
        ado::Connection mapping;
        mapping.Provider = ado::kProviderJet;
        mapping.Open(filePath());
        for (const std::string& name : mapping.tableNames()) {
            // The engine's own tables are left out by name prefix, compared with exact case.
            if (name.rfind(kSystemTablePrefix, 0) == 0 || name.rfind(kSqliteTablePrefix, 0) == 0) continue;
            tables.push_back(name);
        }
        mapping.Close();
    } catch (const ado::AdoError& error) {
        // The driver's own text: never the connection text.
        platform::MessageBox(0, " ERR No = " + std::to_string(error.number()) + error.description(), "",
                             platform::MB_OK | platform::MB_SETFOREGROUND);
    }
}

void FormParam::Combo1_Click(int index) {
    driver = index >= 0 && index < static_cast<int>(drivers.size()) ? index : -1;
    // The server name field is closed for this driver, in line with OK_Click, which clears the
    // name.
    serverNameEnabled = driverText() != kDriverOracle;
}

void FormParam::CheckContinuousConnection_Click(bool checked) {
    CheckContinuousConnection = checked;
    disconnectTimeEnabled = checked;
}

// The details step receives the page's current drive and folder in the record. If it reports true,
// the page shows the disconnect time it left there.
void FormParam::Next_Click(DbActionParameter& record) {
    record.Drive = drive;
    record.Folder = folder;
    if (m_seams.details && m_seams.details(record)) TextDisconnectTime = std::to_string(record.DisconnectTime);
}

bool FormParam::OK_Click(DbActionParameter& record, int16_t& settingsAccepted) {
    // This also covers a missing file, since tables are listed only for a chosen one.
    if (tableText().empty()) {
        platform::MessageBox(0, m_module.text(kTextNoTableChosen), "", platform::MB_OK);
        return false;
    }
    // A name typed before the driver was changed is dropped here and so does not reach the record.
    if (driverText() == kDriverOracle) {
        ServerName.clear();
    } else if (driverText() == kDriverSqlServer && ServerName.empty()) {
        platform::MessageBox(0, m_module.text(kTextNoServerName), "", platform::MB_OK);
        return false;
    }
    record.LoginName = LoginName;
    record.PassWord = PassWord;
    record.ServerName = ServerName;
    record.DirectAccess = Option1 ? kOptionOn : 0;
    record.ContinuousConnection = CheckContinuousConnection ? kCheckOn : 0;
    // Only the switch is stored. The time itself is not written here; the details page puts it
    // into the record.
    record.UseDisconnectTime = CheckDisconnectTime ? kCheckOn : 0;
    record.Drive = drive;
    record.Folder = folder;
    record.MappingFile = fileText();
    record.TableName = tableText();
    record.DriverName = driverText();
    settingsAccepted = kOptionOn;
    m_hidden = true;
    return true;
}

// Takes no record, so whatever the folder dialog or Next_Click already stored there stays with the
// caller.
void FormParam::Cancel_Click(int16_t& settingsAccepted) {
    settingsAccepted = 0;
    m_hidden = true;
}

std::string FormParam::driverText() const {
    return entryAt(drivers, driver);
}

std::string FormParam::fileText() const {
    return entryAt(files, file);
}

std::string FormParam::tableText() const {
    return entryAt(tables, table);
}

}  // namespace actions::database
