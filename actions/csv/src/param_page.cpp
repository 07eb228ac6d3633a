// The first settings page (see param_page.h).
#include "actions/csv/param_page.h"

#include "actions/csv/csv_texts.h"
#include "run_time_error.h"

#include "platform/message_box.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <unistd.h>

namespace actions::csv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIllegalCharacters = "/\\><*?\"|:;";

int16_t option(bool selected) {
    return selected ? kOptionOn : 0;
}

// The error-code form keeps an unreachable path from throwing; it simply counts as no folder, and
// so does an empty path.
bool folderExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

// Falls back to the root when the working folder cannot be read, for instance because it was
// removed, so load() has a folder to start from.
std::string currentFolder() {
    std::error_code error;
    const fs::path path = fs::current_path(error);
    return error ? std::string("/") : path.string();
}

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int showText(uint32_t id, platform::UINT flags = platform::MB_OK) {
    return platform::MessageBox(0, csvTexts().text(id), "", flags);
}

}  // namespace

// A folder needs read permission to be listed and execute permission to be entered, so both are
// asked for.
bool driveReadable(const std::string& drive) {
    return ::access(drive.c_str(), R_OK | X_OK) == 0;
}

ParamPage::ParamPage(CsvActionState& state, ChooserShower chooser, DriveLister drives,
                     DriveProbe ready)
    : m_state(state),
      m_chooser(std::move(chooser)),
      m_drives(drives ? drives() : mountedDrives()),
      m_ready(ready ? std::move(ready) : DriveProbe(driveReadable)) {
    // driveOf answers "/" when nothing longer matches, so the root must be in the list for that
    // answer to be one of its entries.
    if (std::find(m_drives.begin(), m_drives.end(), "/") == m_drives.end())
        m_drives.insert(m_drives.begin(), "/");
}

// The longest mount point that holds the path wins. With "/", "/media" and "/media/usb" listed,
// "/media/usb/data" gives "/media/usb", while "/media/usb2" gives "/media", because a match must
// be the whole path or end at a separator.
std::string ParamPage::driveOf(const std::string& path) const {
    std::string best = "/";
    for (const std::string& drive : m_drives)
        if (drive.size() > best.size() && (path == drive || path.rfind(drive + "/", 0) == 0))
            best = drive;
    return best;
}

void ParamPage::load() {
    dataKinds.clear();
    for (uint32_t id = kTextLoggingData; id <= kTextAlarmBlock3; ++id)
        dataKinds.push_back(csvTexts().text(id));
    saveFolder = currentFolder();
    saveDrive = driveOf(saveFolder);
    templateFolder = saveFolder;
    templateDrive = saveDrive;
    fileNames.text = kDefaultTemplate;
    enableTemplatePick(false);
    // With a stored parameter string the list is not filled here; fill() does that for the
    // record's own save folder.
    if (m_state.ParameterString.empty()) FillFileNameList(saveFolder, fileNames);
    listTemplates();
    m_hidden = false;
}

void ParamPage::listTemplates() {
    templateFiles.clear();
    // The index points into the list just cleared, so the choice goes with it; fill() looks the
    // recorded name up again afterwards.
    templateFile = -1;
    std::error_code error;
    // A folder that cannot be read ends the loop without throwing, and the names found so far stay
    // in the list.
    for (fs::directory_iterator it(templateFolder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        if (!it->is_regular_file(kindError)) continue;
        const std::string name = it->path().filename().string();
        if (name.size() >= 4 && lowerAscii(name.substr(name.size() - 4)) == kTemplatePattern)
            templateFiles.push_back(name);
    }
    std::sort(templateFiles.begin(), templateFiles.end());
}

// Returns true with a usable choice: the folder exists, or the user confirmed another in the
// chooser. Both Yes and No lead to the chooser and differ only in FolderCreateChoice. On a refusal
// folder and drive keep their values and the state's FolderDialogOK becomes 0.
bool ParamPage::resolveFolder(std::string& folder, std::string& drive, int16_t target,
                              uint32_t missingText) {
    if (folderExists(folder)) return true;
    FolderChoice choice;
    choice.FolderTarget = target;
    const int answer = platform::MessageBox(
        0, csvTexts().text(missingText) + "\r" + folder + "\r\r" + csvTexts().text(kTextCreateFolder),
        "", platform::MB_YESNOCANCEL | platform::MB_ICONWARNING);
    if (answer == platform::IDCANCEL) {
        m_state.FolderDialogOK = 0;
        return false;
    }
    choice.FolderCreateChoice = answer == platform::IDYES ? -1 : 0;
    if (m_chooser) m_chooser(choice);
    // Without a chooser nobody can confirm a folder, so that ends like a refused dialog.
    if (choice.FolderDialogOK == 0 || !m_chooser) {
        m_state.FolderDialogOK = 0;
        return false;
    }
    folder = choice.ChosenFolder;
    drive = choice.ChosenDrive;
    return true;
}

// Checks both folders and then fills the page, again and again while the user answers Retry. The
// folders are passed by reference from the record, so a replacement chosen in one turn is what the
// next turn checks and what fill() shows.
void ParamPage::loadFromRecord() {
    CsvActionParameter& p = m_state.Parameter;
    for (;;) {
        if (!resolveFolder(p.SaveFolder, p.SaveDrive, 1, kTextSaveFolderMissing)) return;
        if (!resolveFolder(p.TemplateFolder, p.TemplateDrive, 2, kTextTemplateFolderMissing))
            return;
        std::string message;
        try {
            fill();
            return;
        } catch (const RunTimeError& error) {
            // The text for an unavailable device already names the drive and is shown as it is;
            // other errors get their number in front.
            message = error.number == kErrDeviceUnavailable
                          ? error.what()
                          : " ERR No = " + std::to_string(error.number) + ", " + error.what();
        }
        // The box's field holds 256 characters; a character is never split.
        size_t end = 0;
        // n counts characters while end is a byte offset, so the limit is in characters and the
        // cut falls between two of them.
        for (size_t n = 0; n < kLoadErrorLength && end < message.size(); ++n)
            end = platform::utf8Next(message, end);
        message.resize(end);
        const int answer = platform::MessageBox(0, message, "",
                                                platform::MB_RETRYCANCEL | platform::MB_SETFOREGROUND);
        if (answer != platform::IDRETRY) return;  // the pages show what was filled so far
    }
}

// A drive of the record that is not ready stops the filling (the message names the drive).
void ParamPage::requireReady(const std::string& drive) const {
    if (!m_ready(drive))
        throw RunTimeError(kErrDeviceUnavailable, "Device unavailable ( " + drive + " )");
}

// Copies the record into the page. The order matters: lists are filled before a choice is looked
// up in them, and the template flag is set before the form checks that may clear it. A drive that
// is not ready throws part way, leaving the earlier fields filled.
void ParamPage::fill() {
    CsvActionParameter& p = m_state.Parameter;
    // With both source flags clear, or both set, backup memory is taken; only a lone FromCard
    // selects the card.
    fromSram = p.FromSram != 0 || p.FromCard == 0;
    requireReady(driveOf(p.SaveFolder));
    saveDrive = driveOf(p.SaveFolder);
    saveFolder = p.SaveFolder;
    FillFileNameList(saveFolder, fileNames);
    fileNames.text = p.FileNameTemplate;
    newBook = p.NewBook != 0 || p.AppendBook == 0;
    // A record without a template drive keeps the folder and list that load() prepared.
    if (!p.TemplateDrive.empty()) {
        requireReady(driveOf(p.TemplateFolder));
        templateDrive = driveOf(p.TemplateFolder);
        templateFolder = p.TemplateFolder;
        listTemplates();
    }
    if (!templateFiles.empty()) {
        // A template no longer in the folder leaves the index at -1, which next() refuses while a
        // template is in use.
        const auto found = std::find(templateFiles.begin(), templateFiles.end(), p.TemplateFile);
        if (found != templateFiles.end()) templateFile = static_cast<int>(found - templateFiles.begin());
    }
    skipWhenOpen = p.SkipWhenOpen != 0 || p.TemporaryWhenOpen == 0;
    // A record that names no output form gets the workbook form, written into the record itself
    // and not only the page.
    if (p.XlsForm == 0 && p.CsvForm == 0) p.XlsForm = kCheckOn;
    // Setting the values runs the same rules a user's clicks would.
    useTemplate = p.UseTemplate != 0;
    // The workbook check comes first because setCsv reads xls. When it is off, setXls also clears
    // useTemplate, so the branch below then takes the no-template path.
    setXls(p.XlsForm == kCheckOn);
    setCsv(p.CsvForm == kCheckOn);
    if (useTemplate) clickUseTemplate();
    else clickNoTemplate();
    const auto kind = std::find(dataKinds.begin(), dataKinds.end(), p.DataKindText);
    if (kind != dataKinds.end()) dataKind = static_cast<int>(kind - dataKinds.begin());
    // The page value is the opposite of the stored one: ZeroFill 0 means zero is true, and next()
    // turns it back the same way.
    zero = p.ZeroFill == 0;
}

void ParamPage::clickNoTemplate() {
    useTemplate = false;
    enableTemplatePick(false);
}

void ParamPage::clickUseTemplate() {
    if (!useTemplateEnabled) return;
    useTemplate = true;
    enableTemplatePick(xls);
}

// A template belongs to the workbook form, so clearing that form drops the template choice and
// locks the option. Checking it again unlocks the option but does not bring the choice back.
void ParamPage::setXls(bool checked) {
    xls = checked;
    if (checked) {
        useTemplateEnabled = true;
        enableTemplatePick(useTemplate);
    } else {
        useTemplateEnabled = false;
        useTemplate = false;
        enableTemplatePick(false);
    }
}

// The CSV form alone cannot use a template. With the workbook form also checked, checking CSV
// changes nothing about the template.
void ParamPage::setCsv(bool checked) {
    csv = checked;
    if (checked) {
        if (!xls) {
            enableTemplatePick(false);
            useTemplate = false;
        }
    } else {
        enableTemplatePick(xls && useTemplate);
    }
}

void ParamPage::chooseSaveDrive(const std::string& drive) {
    if (!m_ready(drive)) {
        platform::MessageBox(0, drive + csvTexts().text(actions::kTextDeviceNotReady), "", platform::MB_OK);
        // The refused drive must not stay selected, so the selection returns to the drive of the
        // folder still open.
        saveDrive = driveOf(saveFolder);
        return;
    }
    saveDrive = drive;
    openSaveFolder(drive);
}

void ParamPage::chooseTemplateDrive(const std::string& drive) {
    if (!m_ready(drive)) {
        platform::MessageBox(0, drive + csvTexts().text(actions::kTextDeviceNotReady), "", platform::MB_OK);
        templateDrive = driveOf(templateFolder);
        return;
    }
    templateDrive = drive;
    openTemplateFolder(drive);
}

void ParamPage::openSaveFolder(const std::string& path) {
    if (!folderExists(path)) return;
    saveFolder = fs::path(path).lexically_normal().string();
    // Normalising "/data/./logs/" gives "/data/logs/", and the end separator is then removed. The
    // size test keeps the root "/" from becoming empty.
    if (saveFolder.size() > 1 && saveFolder.back() == '/') saveFolder.pop_back();
    saveDrive = driveOf(saveFolder);
    FillFileNameList(saveFolder, fileNames);  // the typed text stays
}

void ParamPage::openTemplateFolder(const std::string& path) {
    if (!folderExists(path)) return;
    templateFolder = fs::path(path).lexically_normal().string();
    if (templateFolder.size() > 1 && templateFolder.back() == '/') templateFolder.pop_back();
    templateDrive = driveOf(templateFolder);
    listTemplates();
}

// Every check comes before the first write to the record, so a refused page leaves the record as
// it was. The first failed check shows its message and ends the call.
bool ParamPage::next() {
    fileNameFocused = false;
    std::string copy;
    // The result of the length check doubles as the id of the text to show.
    if (const int32_t check = CheckFileNameLength(fileNames.text, &copy); check != kNameOk) {
        showText(static_cast<uint32_t>(check));
        return false;
    }
    if (trimBlanks(fileNames.text).empty()) {
        fileNameFocused = true;
        showText(kTextEnterFileName);
        return false;
    }
    // The search runs on the copy handed back by the length check, not on the typed text.
    if (copy.find_first_of(kIllegalCharacters) != std::string::npos) {
        showText(kTextIllegalCharacter);
        fileNameFocused = true;
        return false;
    }
    if (useTemplate && templateFile < 0) {
        showText(kTextSpecifyTemplate);
        return false;
    }
    if (!xls && !csv) {
        showText(kTextSpecifySaveFile);
        return false;
    }
    if (dataKind < 0 || dataKind >= static_cast<int>(dataKinds.size())) {
        showText(kTextChooseData);
        return false;
    }
    CsvActionParameter& p = m_state.Parameter;
    // Each pair of options is written as opposites, so a record saved here never has both or
    // neither of a pair set.
    p.FromSram = option(fromSram);
    p.FromCard = option(!fromSram);
    p.DataKindText = dataKinds[static_cast<size_t>(dataKind)];
    p.SaveDrive = saveDrive;
    p.SaveFolder = saveFolder;
    p.FileNameTemplate = fileNames.text;
    p.NewBook = option(newBook);
    p.AppendBook = option(!newBook);
    p.NoTemplate = option(!useTemplate);
    p.UseTemplate = option(useTemplate);
    p.TemplateDrive = templateDrive;
    p.TemplateFolder = templateFolder;
    p.ZeroFill = zero ? 0 : 1;
    // Without a template the name is stored empty, which makes the range pick open a new book.
    p.TemplateFile = useTemplate && templateFile >= 0 ? templateFiles[static_cast<size_t>(templateFile)] : "";
    p.SkipWhenOpen = option(skipWhenOpen);
    p.TemporaryWhenOpen = option(!skipWhenOpen);
    p.XlsForm = xls ? kCheckOn : 0;
    p.CsvForm = csv ? kCheckOn : 0;
    m_state.SheetStep = kStepSecondPage;
    m_hidden = true;
    return true;
}

// Only the step changes; the values on the page are not copied into the record.
void ParamPage::cancel() {
    m_state.SheetStep = kStepCancelled;
    m_hidden = true;
}

}  // namespace actions::csv
