// One filing upload action (see filing_action.h): the trigger's steps and log lines, the three
// uploads with the texts of CardKit's codes, and the conversion that follows them.
#include "actions/filing/filing_action.h"

#include "actions/filing/data_mem.h"
#include "actions/filing/filing_texts.h"
#include "actions/filing/trigger_text.h"

#include "actions/common/action_helpers.h"


#include "platform/utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace actions::filing {
namespace {

constexpr const char* kSettingsKey = "Software\\VANTARO\\Corvane_Net\\TolFiling";
// Both file limits are inclusive and numbering starts at 1, as WriteAction checks.
constexpr int32_t kMaxCardFile = 8999;
constexpr int32_t kMaxFlashFile = 64;
constexpr int32_t kSramKind = 1;
constexpr size_t kIpTextSize = 50;

// A CardKit code's text id, and whether each source reports it by that text.
struct CodeText {
    int32_t code;
    uint32_t text;
    bool sram, card, flash;
};
// A flag of false, like a code that isn't listed, makes codeText fall back to the hexadecimal
// number. kCodeFileRead, for example, has a text for SRAM and flash but shows as a number for a
// card.
constexpr CodeText kCodeTexts[] = {
    {kCodeSocketOpen, kTextSocketOpenError, false, true, true},
    {kCodeConnection, kTextConnectionError, false, true, true},
    {kCodeFileNumber, kTextFileNumberError, true, true, true},
    {kCodeOffline, kTextOfflineError, false, true, true},
    {kCodeMemoryRequest, kTextMemoryRequest, true, false, true},
    {kCodeUnknown, kTextUnknownError, true, false, true},
    {kCodeNoFilingData, kTextNoFilingData, true, true, true},
    {kCodeFileOpen, kTextFileOpenError, true, false, true},
    {kCodeFileRead, kTextFileReadError, true, false, true},
};

bool endsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

}  // namespace

std::string sheetPasswordSetting() {
    std::string value;
    // Only a value of exactly four digits is accepted: "0042" passes, while "12a4" or "123" gives
    // the default. The cast is needed because isdigit is undefined for negative char values.
    if (GetRegString(kSettingsKey, "SheetPassword", value) && value.size() == 4 &&
        std::all_of(value.begin(), value.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return value;
    return kDefaultSheetPassword;
}

// The sheet password is read once here, so a changed setting reaches only actions constructed
// later. The two APIs are kept as pointers and must outlive the action.
FilingAction::FilingAction(TolEasyApi& easy, CardKitApi& cardKit, OfficeFactory office)
    : m_easy(&easy), m_cardKit(&cardKit), m_office(std::move(office)),
      m_sheetPassword(sheetPasswordSetting()) {}

void FilingAction::log(uint8_t level, const std::string& text) {
    m_easy->EasyOutputLog(level, m_state.LogTag, text);
}

// Returns 0 even when no handle was created. The failure is only logged here, and WriteAction
// later answers kResultNoHandle. The log tag is set before the first log line, which uses it.
int32_t FilingAction::InitAction(int32_t hWyrCtrl, const std::string& actionName) {
    m_hWyrCtrl = hWyrCtrl;
    m_serverHandle = m_easy->CreateTollanHandle();
    m_state.LogTag = "TolFiling:" + actionName + ":";
    if (m_serverHandle != 0) log(kLogInformation, "Init Action success!");
    else log(kLogError, "Can't create Tollan handle.");
    return 0;
}

int32_t FilingAction::DeleteAction() {
    if (m_serverHandle != 0) {
        m_easy->DeleteTollanHandle(m_serverHandle);
        // Zeroed after the release, so a second DeleteAction doesn't free the handle again and a
        // late WriteAction finds that there is none.
        m_serverHandle = 0;
        log(kLogInformation, "Delete Tollan Handle");
    }
    log(kLogInformation, "Delete Action End");
    return 0;
}

// The form edits m_record through the action passed to it. Only when both dialog flags are set is
// the record packed into new text; otherwise the caller gets its input back unchanged.
int32_t FilingAction::ParameterSheet(const std::string& in, std::string& out, ParameterForm& form) {
    m_parameterText = in;
    m_state.dialog = DialogFlags{};
    ParseParameter(*m_easy, m_parameterText, m_record);
    form.ShowParameterForm(*this);
    if (m_state.dialog.continueFlag && m_state.dialog.okFlag) {
        m_parameterText = MakeParameter(*m_easy, m_record);
        out = m_parameterText;
        return kSheetAccepted;
    }
    out = in;
    return kSheetCancelled;
}

// Handles one trigger: checks kind, file number and handle in that order, looks up the node's
// address and hands over to FilingWork. Every outcome passes the closing log line.
int32_t FilingAction::WriteAction(const std::string& node, int16_t appKind,
                                  const automation::Variant& data, int16_t /*inDataCount*/) {
    log(kLogStart, "Write Action Start");
    // Parsed anew for each trigger because FilingWork overwrites saveName with its expanded form
    // and the folder may gain a separator. Without this, a pattern such as "%D" would stay fixed
    // at the first upload's day.
    ParseParameter(*m_easy, m_parameterText, m_record);
    int32_t result = 0;
    if (appKind == kKindString) {
        log(kLogError, filingTexts().text(kTextKindNotSupported));
        result = kResultKindNotSupported;
    } else {
        m_state.NodeName = node;
        m_state.TriggerText = triggerText(data);
        m_state.ServerHandle = m_serverHandle;
        int32_t number = 0;
        automation::Variant(m_state.TriggerText).toI4(&number);
        // The trigger's number selects the file for card and flash only. The starting value 0 is
        // outside both ranges. Other sources pass here, and FilingWork turns away the ones it
        // doesn't know.
        const bool inRange = m_record.source == kSourceCard    ? number >= 1 && number <= kMaxCardFile
                             : m_record.source == kSourceFlash ? number >= 1 && number <= kMaxFlashFile
                                                               : true;
        if (!inRange) {
            log(kLogError, " Node = " + node + " / File Number Error!");
            result = kResultOutOfRange;
        } else if (m_serverHandle == 0) {
            log(kLogError, "Write Action Tollan handle error");
            result = kResultNoHandle;
        } else {
            // The lookup gets a text already 49 characters long, filled with spaces. It also fills
            // NodeValue, which context() passes on to the conversion.
            m_state.NodeIp.assign(kIpTextSize - 1, ' ');
            if (int32_t code = m_easy->EasyGetIPAdrM(m_serverHandle, node, m_state.NodeIp, m_state.NodeValue)) {
                log(kLogError, m_easy->EasyLoadErrorMessage(code));
                result = kResultUploadFailed;
            } else {
                result = FilingWork();
            }
        }
    }
    log(kLogEnd, "Write Action End");
    return result;
}

// Changes the record as well as building the path: the folder keeps the added separator. "up" and
// "0012" give "up/0012.bin".
std::string FilingAction::imagePath() {
    if (!endsWithSeparator(m_record.folder)) m_record.folder += "/";
    return m_record.folder + m_record.saveName + ".bin";
}

// Runs one upload: expand the name, fetch the image, convert it, then drop the image if it isn't
// wanted. A failed upload returns before the conversion and the clean-up.
int32_t FilingAction::FilingWork() {
    // Expanded once, ahead of everything else, so the image, the workbook and the CSV set share
    // one name even if the clock moves on during the upload.
    m_record.saveName = ExpandFileName(m_record.saveName, m_record.zeroSuppress, m_clock);
    int32_t result = 0;
    switch (m_record.source) {
        case kSourceSram: result = SRAM_Filing(); break;
        case kSourceCard: result = CF_Filing(); break;
        case kSourceFlash: result = FROM_Filing(); break;
        default:
            // A source the settings cannot give uploads nothing, and says so.
            log(kLogError, " Node = " + m_state.NodeName + " / Source Error! (" +
                               std::to_string(m_record.source) + ")");
            return kResultBadSource;
    }
    if (result != 0) return result;
    bool converted = true;
    if (m_record.excel != 0 || m_record.csv != 0) {
        result = ConvertFiling(m_record.excel != 0, m_record.csv != 0);
        converted = result == 0;
    }
    // The image is the only local copy of the upload: it goes only after a conversion made the
    // other forms (or when none was asked for).
    const std::string image = imagePath();
    std::error_code error;
    // With binary 0 and a failed conversion the image stays. A removal that fails is ignored and
    // doesn't change the result.
    if (m_record.binary == 0 && converted && fs::exists(image, error)) fs::remove(image, error);
    return result;
}

std::string FilingAction::codeText(int32_t code, bool sram, bool card) {
    for (const CodeText& entry : kCodeTexts) {
        if (entry.code != code) continue;
        // The SRAM flag wins over the card flag, and flash is meant when both are false.
        const bool shown = sram ? entry.sram : card ? entry.card : entry.flash;
        if (shown) return filingTexts().text(entry.text);
        break;
    }
    char hex[16];
    // The cast prints a negative code as its 32-bit pattern: -1 becomes FFFFFFFF, at most 8 digits
    // and so well within the buffer.
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(code));
    return std::string(" DORERID ERROR No = ") + " (0x" + hex + ")";
}

// Works in two steps on the same file: the backup read is told to store the image, then CardKit
// changes it. The node is addressed by name, so neither NodeIp nor a port is used.
int32_t FilingAction::SRAM_Filing() {
    const std::string image = imagePath();
    if (int32_t code = m_easy->EasyBackupDataReadM(m_serverHandle, image, m_state.NodeName, kSramKind, 0)) {
        log(kLogError, " Node = " + m_state.NodeName + " / " + m_easy->EasyLoadErrorMessage(code));
        return kResultUploadFailed;
    }
    const int32_t code = m_cardKit->CardKitSRAMFilingChange(image);
    if (code == 0) {
        log(kLogInformation, " Node = " + m_state.NodeName + " / SRAM upload success!");
        return 0;
    }
    log(kLogError, m_state.NodeName + "/SRAM Upload/" + codeText(code, true, false));
    std::error_code error;
    // When the change is refused the image is deleted, so a backup that hasn't become filing data
    // isn't left under the save name.
    fs::remove(image, error);
    return kResultUploadFailed;
}

int32_t FilingAction::CF_Filing() {
    int32_t port = 0;
    int32_t other = 0;
    if (int32_t code = m_easy->EasyGetPortNo(port, other)) {
        log(kLogError, platform::utf8Truncate(m_easy->EasyLoadErrorMessage(code), 127));
        return kResultUploadFailed;
    }
    imagePath();  // the folder gains its closing separator
    int16_t number = 0;
    // The 16-bit conversion is wide enough because WriteAction has already limited card numbers to
    // 8999.
    automation::Variant(m_state.TriggerText).toI2(&number);
    // CardKit takes folder, name and extension as separate texts here, unlike the flash read,
    // which gets the whole path.
    const int32_t code = m_cardKit->CardKitFilingReadCard(number, m_state.NodeIp, m_record.folder,
                                                          m_record.saveName, ".bin", port);
    if (code == 0) {
        log(kLogInformation, " Node = " + m_state.NodeName + " / CF Card upload success!");
        return 0;
    }
    log(kLogError, m_state.NodeName + "/CFcard Upload/" + codeText(code, false, true));
    return kResultUploadFailed;
}

int32_t FilingAction::FROM_Filing() {
    // Read as 32 bits and checked before the narrowing below; cast straight to 16 bits, 65537
    // would become 1 and name a real file.
    int32_t number32 = 0;
    automation::Variant(m_state.TriggerText).toI4(&number32);
    if (number32 > kMaxFlashFile) {
        log(kLogError, " Node = " + m_state.NodeName + " / File Number Error!");
        return kResultOutOfRange;
    }
    int32_t port = 0;
    int32_t other = 0;
    if (int32_t code = m_easy->EasyGetPortNo(port, other)) {
        log(kLogError, platform::utf8Truncate(m_easy->EasyLoadErrorMessage(code), 127));
        return kResultUploadFailed;
    }
    const int32_t code = m_cardKit->CardKitFilingReadFROM(static_cast<int16_t>(number32),
                                                          m_state.NodeIp, imagePath(), port);
    if (code == 0) {
        log(kLogInformation, " Node = " + m_state.NodeName + " / FROM upload success!");
        return 0;
    }
    log(kLogError, m_state.NodeName + "/FROM Upload/" + codeText(code, false, false));
    return kResultUploadFailed;
}

// Call after WriteAction has set the node state and FilingWork the save name, since the handle,
// node value and settings are taken as they stand now.
FilingContext FilingAction::context() {
    FilingContext c;
    c.easy = m_easy;
    c.cardKit = m_cardKit;
    c.log = RangeSetLog{m_easy, m_state.LogTag, &filingTexts()};
    c.serverHandle = m_state.ServerHandle;
    c.nodeValue = m_state.NodeValue;
    c.source = m_record.source;
    c.zeroSuppress = m_record.zeroSuppress;
    c.sheetPassword = m_sheetPassword;
    c.office = m_office;
    return c;
}

int32_t FilingAction::ConvertFiling(bool excel, bool csv) {
    if (!endsWithSeparator(m_record.folder)) m_record.folder += "/";
    const std::string base = m_record.folder + m_record.saveName;
    const FilingContext c = context();
    // The context is declared before data and so outlives it; CDataMem keeps reaching its settings
    // through m_context while it writes.
    CDataMem data(c);
    const int32_t read = data.ReadBinFile(base + ".bin");
    if (read != 0) return read;
    // A failed workbook doesn't stop the CSV set; both are tried, and the workbook's error is
    // returned first when both fail. A failed read returns earlier, before either writer runs.
    const int32_t e1 = excel ? data.MakeEXCELFiling(base + ".xls") : 0;
    const int32_t e2 = csv ? data.MakeCSVFiling(base) : 0;
    return e1 != 0 ? e1 : e2;
}

}  // namespace actions::filing
