// The database settings page (`FormParam`) as a plain model, shared by the write and the read
// action: the connection part of the record (login, password, server, driver, kept connections
// and the idle disconnect) and the mapping source (direct: a worksheet of a workbook; indirect: a
// table of a mapping file), with its drive, folder, file and table lists. A thin Qt form
// (actions/database/qt) binds to it. Messages go through the platform's message box; texts come
// from the module's own table (`PageModule`).
#pragma once

#include "actions/common/folder_chooser.h"
#include "actions/database/db_action_parameter.h"
#include "actions/database/detail_page.h"
#include "actions/database/write_call.h"

#include "platform/string_table.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace actions::database {

inline constexpr uint32_t kParamHelpContext = 111001;
// The file list's patterns: workbooks in direct mode, mapping files in indirect mode.
inline constexpr const char* kWorkbookPattern = "*.xls";
inline constexpr const char* kMappingFilePattern = "*.mdb";
// Driver names the page treats apart.
inline constexpr const char* kDriverSqlServer = "SQL Server";
// Table names of the mapping file that are never offered.
inline constexpr const char* kSystemTablePrefix = "MSys";
inline constexpr const char* kSqliteTablePrefix = "sqlite_";
inline constexpr const char* kPageVersion = "Version 4.11";

// What differs between the write and the read module's page: the texts, the ids of the
// missing-folder question and the help file.
struct PageModule {
    std::function<std::string(uint32_t id)> text;
    const platform::StringTable* chooserTexts = nullptr;  // the folder chooser's (same ids in both)
    uint32_t folderMissingText = 0;
    uint32_t createFolderText = 0;
    std::string helpName;  // "TolDbw" or "TolDbr"
};
PageModule writePageModule();

// Whether a drive (a mount point) can be read; one that cannot is "not ready".
using DriveProbe = std::function<bool(const std::string& drive)>;
bool driveReady(const std::string& drive);

// Whether `name` is listed under `pattern` (kWorkbookPattern: the books the spreadsheet program
// opens, ".xls", ".xlsx", ".ods"; kMappingFilePattern: ".mdb"), letter case aside.
bool matchesFilePattern(const std::string& name, const std::string& pattern);

class FormParam {
public:
    // Shows the folder chooser modally over `choice`; it sets FolderDialogOK 0 when cancelled.
    using ChooserShower = std::function<void(FolderChoice& choice)>;
    // Shows the details page modally over the record; true when it was closed with OK.
    using DetailShower = std::function<bool(DbActionParameter& record)>;

    struct Seams {
        ChooserShower chooser;
        DetailShower details;
        SpreadsheetFactory spreadsheet;
        DriveLister drives = mountedDrives;
        DriveProbe ready = driveReady;
        std::function<std::string()> environmentDir = GetEnvironmentDir;
    };

    // `details` is the details page's model, which the load fills and Next shows.
    FormParam(PageModule module, DetailPage& details, Seams seams);

    const PageModule& module() const { return m_module; }

    // The page's first use: drivers, the details page's three numbers, the disconnect display,
    // the lists at the current folder.
    void Form_Load(const DbActionParameter& record);
    bool loaded() const { return m_loaded; }
    // Fills the page from the record: the missing-folder question first (Cancel there or in the
    // chooser sets folderDialogOK 0 and stops); a failure while filling asks Retry/Cancel.
    void LoadParameterForm(DbActionParameter& record, int16_t& folderDialogOK);
    void FillDriverList();
    // The tables of the chosen mapping file into the table list (none selected).
    void TableName_set();

    // Events as the user causes them.
    void Option1_Click();  // set Option1 first (true: direct)
    void Option2_Click();  // set Option1 first (false: indirect)
    void chooseDirect(bool direct) {
        Option1 = direct;
        direct ? Option1_Click() : Option2_Click();
    }
    // A drive chosen in the drive list: the folder list moves to it, or text 205 and back.
    void Drive1_Change(const std::string& drive);
    // A folder opened in the folder list (an entry or a path).
    void openFolder(const std::string& entryOrPath);
    // The file list follows the folder; the table list empties.
    void Dir1_Change();
    // A file chosen (-1: none).
    void File1_Click(int index);
    void Combo1_Click(int index);
    void CheckContinuousConnection_Click(bool checked);
    // Stores drive and folder, shows the details page; its OK shows the new disconnect time here.
    void Next_Click(DbActionParameter& record);
    // Checks (224, 225); stores into the record and sets settingsAccepted -1. False: a message was
    // shown and the page stays open.
    bool OK_Click(DbActionParameter& record, int16_t& settingsAccepted);
    void Cancel_Click(int16_t& settingsAccepted);

    // The folder list's entries: ".." unless at a drive's top, then the subfolders in name order.
    std::vector<std::string> folderEntries() const;
    const std::vector<std::string>& drives() const { return m_drives; }
    std::string driverText() const;
    std::string fileText() const;
    std::string tableText() const;
    bool hidden() const { return m_hidden; }
    void show() { m_hidden = false; }

    // Controls.
    std::string LoginName;
    std::string PassWord;
    std::string ServerName;
    bool serverNameEnabled = true;
    std::vector<std::string> drivers;  // Combo1
    int driver = -1;
    bool CheckContinuousConnection = false;
    bool CheckDisconnectTime = false;
    bool disconnectTimeEnabled = false;  // CheckDisconnectTime and LabelMinute
    std::string TextDisconnectTime;      // a display only
    bool Option1 = true;                 // direct access; Option2 is its opposite
    std::string filePattern = kWorkbookPattern;
    std::string drive;
    std::string folder;
    std::vector<std::string> files;  // File1
    int file = -1;
    std::vector<std::string> tables;  // List1
    int table = -1;

private:
    void fill(DbActionParameter& record);
    bool resolveFolder(DbActionParameter& record, int16_t& folderDialogOK);
    void listFiles();
    void listSheets();
    std::string driveOf(const std::string& path) const;
    std::string filePath() const;

    PageModule m_module;
    DetailPage& m_details;
    Seams m_seams;
    std::vector<std::string> m_drives;
    bool m_loaded = false;
    bool m_hidden = false;
};

}  // namespace actions::database
