// One filing download action (see download_action.h): the trigger's checks and log lines, the
// conversion of the chosen source, the three downloads with the texts of CardKit's codes, and the
// temporary files.
#include "actions/filing_download/download_action.h"

#include "actions/filing_download/download_texts.h"

#include "actions/filing/trigger_text.h"

#include "actions/common/run_time_error.h"

#include <cstdio>
#include <filesystem>
#include <new>

namespace fs = std::filesystem;

namespace actions::filing_download {
namespace {

// Handles one trigger from the settings text to the finished transfer. InitAction has to come
// first, since it creates the server handle and the log tag that the later steps use. WriteAction
// unpacks the settings, checks the trigger number and looks up the node's address; FilingWriteWork
// then takes a binary file as it is or has an image built from a workbook or CSV set, and passes
// it to the SRAM, card or flash routine. These steps share m_record for the settings and m_state
// for the current trigger, so each trigger overwrites the values of the one before.
constexpr int32_t kMaxCardFile = 8999;
constexpr int32_t kMaxFlashFile = 64;
constexpr int32_t kSramKind = 1;
constexpr size_t kIpTextSize = 50;
constexpr const char* kOnlineCardPrefix = "ZF";

// A CardKit code's text id, and whether each download reports it by that text.
struct CodeText {
    int32_t code;
    uint32_t text;
    bool sram, card, flash;
};
constexpr CodeText kCodeTexts[] = {
    {filing::kCodeSocketOpen, kTextSocketOpenError, false, true, true},
    {filing::kCodeConnection, kTextConnectionError, false, true, true},
    {filing::kCodeFileNumber, kTextFileNumberError, true, true, true},
    {filing::kCodeOffline, kTextOfflineError, false, true, true},
    {filing::kCodeMemoryRequest, kTextMemoryRequest, true, false, true},
    {filing::kCodeUnknown, kTextUnknownError, true, false, true},
    {filing::kCodeFileOpen, kTextFileOpenError, true, false, true},
    {filing::kCodeFileRead, kTextFileReadError, true, false, true},
};

// Both slash styles count, so a folder typed with a trailing backslash does not get a second
// separator.
bool endsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

}  // namespace

// Returns the path itself if it is free, otherwise the first free one with a number at the very
// end: "a.bin", then "a.bin1", "a.bin2". symlink_status looks at the link and not its target, so a
// dangling link also counts as taken.
std::string freshTemporaryPath(const std::string& path) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) return path;
    for (int i = 1;; ++i) {
        const std::string candidate = path + std::to_string(i);
        if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
    }
}

// The two interfaces are held by pointer, not owned, and must outlive the action.
FilingDownloadAction::FilingDownloadAction(TolEasyApi& easy, CardKitApi& cardKit, OfficeFactory office)
    : m_easy(&easy), m_cardKit(&cardKit), m_office(std::move(office)) {}

void FilingDownloadAction::log(uint8_t level, const std::string& text) {
    m_easy->EasyOutputLog(level, m_state.LogTag, text);
}

RangeSetLog FilingDownloadAction::rangeLog() const {
    return RangeSetLog{m_easy, m_state.LogTag, &downloadTexts()};
}

int32_t FilingDownloadAction::InitAction(int32_t hWyrCtrl, const std::string& actionName) {
    m_hWyrCtrl = hWyrCtrl;
    m_serverHandle = m_easy->CreateTollanHandle();
    // Set before the first log call, which puts this tag on its line.
    m_state.LogTag = "TolFilingW:" + actionName + ":";
    if (m_serverHandle != 0) log(kLogInformation, "Init Action success!");
    else log(kLogError, "Can't create Tollan handle.");
    // Success is returned even without a handle; WriteAction then refuses each trigger with
    // kResultNoHandle.
    return 0;
}

int32_t FilingDownloadAction::DeleteAction() {
    if (m_serverHandle != 0) {
        m_easy->DeleteTollanHandle(m_serverHandle);
        // Zeroed so that a second call does not delete the same handle again.
        m_serverHandle = 0;
        log(kLogInformation, "Delete Tollan Handle");
    }
    log(kLogInformation, "Delete Action End");
    return 0;
}

int32_t FilingDownloadAction::ParameterSheet(const std::string& in, std::string& out,
                                             ParameterForm& form) {
    m_parameterText = in;
    // Cleared so that an OK left from an earlier showing cannot accept this one.
    m_state.dialog = DialogFlags{};
    ParseParameter(*m_easy, m_parameterText, m_record);
    form.ShowParameterForm(*this);
    // Both flags are needed to accept. In the other case the incoming text goes back unchanged and
    // the edited record is not packed.
    if (m_state.dialog.continueFlag && m_state.dialog.okFlag) {
        m_parameterText = MakeParameter(*m_easy, m_record);
        out = m_parameterText;
        return kSheetAccepted;
    }
    out = in;
    return kSheetCancelled;
}

int32_t FilingDownloadAction::WriteAction(const std::string& node, int16_t appKind,
                                          const automation::Variant& data, int16_t /*inDataCount*/) {
    log(kLogStart, "Write Action Start");
    // Unpacked anew for each trigger, so changes made to m_record during a download, such as the
    // added separator, do not reach the stored text.
    ParseParameter(*m_easy, m_parameterText, m_record);
    int32_t result = 0;
    if (appKind == kKindString) {
        log(kLogError, downloadTexts().text(kTextKindNotSupported));
        result = kResultKindNotSupported;
    } else {
        m_state.TriggerText = filing::triggerText(data);
        m_state.NodeName = node;
        m_state.ServerHandle = m_serverHandle;
        int32_t number = 0;
        automation::Variant(m_state.TriggerText).toI4(&number);
        // A card takes 1 to 8999 and flash 1 to 64, so 65 passes for a card but not for flash.
        // Other targets are not limited here, as the SRAM transfer uses no file number.
        const bool inRange = m_record.target == kTargetCard    ? number >= 1 && number <= kMaxCardFile
                             : m_record.target == kTargetFlash ? number >= 1 && number <= kMaxFlashFile
                                                               : true;
        if (!inRange) {
            log(kLogError, " Node = " + node + " / File Number Error!");
            result = kResultOutOfRange;
        } else if (m_serverHandle == 0) {
            log(kLogError, "Write Action Tollan handle error");
            result = kResultNoHandle;
        } else {
            // The address text is handed over as 49 blanks, one less than kIpTextSize.
            m_state.NodeIp.assign(kIpTextSize - 1, ' ');
            if (int32_t code =
                    m_easy->EasyGetIPAdrM(m_serverHandle, node, m_state.NodeIp, m_state.NodeValue)) {
                log(kLogError, m_easy->EasyLoadErrorMessage(code));
                result = code;
            } else {
                result = FilingWriteWork();
            }
        }
    }
    log(kLogEnd, "Write Action End");
    return result;
}

// The 16-bit conversion is enough because WriteAction has limited card numbers to 8999.
int16_t FilingDownloadAction::fileNumber() const {
    int16_t number = 0;
    automation::Variant(m_state.TriggerText).toI2(&number);
    return number;
}

int32_t FilingDownloadAction::FilingWriteWork() {
    const platform::StringTable& texts = downloadTexts();
    // The result follows the stage reached: an exception while the image is being made returns
    // this value, one during the transfer returns kResultDownloadFailed, set below.
    int32_t result = kResultImageNotMade;
    std::string image;
    bool temporary = false;
    try {
        if (!endsWithSeparator(m_record.folder)) m_record.folder += "/";
        const std::string& name = m_record.fileName;
        // The last four characters are taken as the extension: "plan.xls" becomes "plan" plus
        // kTempSuffix. A shorter name leaves only the suffix.
        const std::string base = (name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string()) +
                                 kTempSuffix;
        const std::string source = m_record.folder + name;
        BuilderContext context{m_easy, m_cardKit, rangeLog(), m_state.ServerHandle,
                               m_state.NodeValue, m_office};
        int32_t converted = 0;
        switch (m_record.sourceKind) {
            case kSourceBinary:
                // The user's own file is sent directly. temporary stays false for it, which keeps
                // the cleanup below from deleting it.
                image = source;
                if (!fileExists(image)) {
                    log(kLogError, image + " : " + texts.text(kTextFileMissing));
                    return kResultSourceMissing;
                }
                break;
            case kSourceWorkbook:
            case kSourceCsvSet: {
                image = freshTemporaryPath(m_record.folder + base);
                // Set before the builder runs, so that the handlers below also remove a partly
                // written image.
                temporary = true;
                CImageBuilder builder(context);
                converted = m_record.sourceKind == kSourceWorkbook
                                ? builder.MakeFilingFromEXCEL(source, image)
                                : builder.MakeFilingFromCSV(source, image);
                break;
            }
            default:
                log(kLogError, texts.text(kTextParameterError));
                return kResultBadSource;
        }
        if (converted != 0) {
            log(kLogError, name + texts.text(kTextCantConvert));
            // No test of temporary is needed: converted can be nonzero only after a builder ran,
            // and then image is the temporary path.
            DeleteTempFiling(image);
            return converted;
        }
        result = kResultDownloadFailed;
        switch (m_record.target) {
            case kTargetSram:
                // The leading "t" keeps this second temporary file apart from the converted image,
                // which still exists at this point.
                result = SRAM_FilingWrite(image, freshTemporaryPath(m_record.folder + "t" + base));
                break;
            case kTargetCard: result = CF_FilingWrite(image); break;
            case kTargetFlash: result = FROM_FilingWrite(image); break;
            default: break;
        }
        if (temporary) DeleteTempFiling(image);
    } catch (const RunTimeError& error) {
        log(kLogError, "Error No = " + std::to_string(error.number) + " : " + error.what());
        if (temporary) DeleteTempFiling(image);
    } catch (const std::bad_alloc&) {
        log(kLogError, "Error No = " + std::to_string(kErrOutOfMemory) + " : Out of memory");
        if (temporary) DeleteTempFiling(image);
    }
    return result;
}

// A code gets its text only if the table marks it for the current download. Otherwise the number
// is shown in hexadecimal: 26 gives 0x1A, and -1 gives 0xFFFFFFFF through the unsigned cast.
std::string FilingDownloadAction::codeText(int32_t code, bool sram, bool card) const {
    for (const CodeText& entry : kCodeTexts) {
        if (entry.code != code) continue;
        const bool shown = sram ? entry.sram : card ? entry.card : entry.flash;
        if (shown) return downloadTexts().text(entry.text);
        break;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(code));
    return std::string(" DORERID ERROR No = (0x") + hex + ")";
}

int32_t FilingDownloadAction::SRAM_FilingWrite(const std::string& image, const std::string& sramImage) {
    const int32_t code = m_cardKit->CardKitSRAMBinaryChange(image, sramImage);
    if (code != 0) {
        log(kLogError, codeText(code, true, false));
        DeleteTempFiling(sramImage);
        return kResultImageNotMade;
    }
    const int32_t written = m_easy->EasyBackupDataWriteM(m_state.ServerHandle, sramImage,
                                                         m_state.NodeName, kSramKind);
    // Removed before the result is looked at, so that success and failure both leave no copy
    // behind.
    DeleteTempFiling(sramImage);
    if (written != 0) {
        log(kLogError, " Node = " + m_state.NodeName + " / " + m_easy->EasyLoadErrorMessage(written));
        return kResultDownloadFailed;
    }
    log(kLogInformation, " Node = " + m_state.NodeName + " / SRAM download success!");
    return 0;
}

int32_t FilingDownloadAction::CF_FilingWrite(const std::string& image) {
    // The online way addresses the node by name, so it needs neither the port nor the address.
    if (m_record.online != 0) return CF_OnlineTransfer(image);
    int32_t port = 0;
    int32_t other = 0;
    if (int32_t code = m_easy->EasyGetPortNo(port, other)) {
        log(kLogError, m_easy->EasyLoadErrorMessage(code));
        return kResultDownloadFailed;
    }
    const fs::path path(image);
    const std::string folder = path.parent_path().string() + "/";
    // CardKit takes the path in three parts: "/work/plan.bin" goes in as "/work/", "plan" and
    // ".bin".
    const int32_t code = m_cardKit->CardKitFilingWriteCard(fileNumber(), m_state.NodeIp, folder,
                                                           path.stem().string(),
                                                           path.extension().string(), port);
    if (code == 0) {
        log(kLogInformation, " Node = " + m_state.NodeName + " / CF Card download success!");
        return 0;
    }
    log(kLogError, codeText(code, false, true));
    return kResultDownloadFailed;
}

int32_t FilingDownloadAction::FROM_FilingWrite(const std::string& image) {
    int32_t number = 0;
    automation::Variant(m_state.TriggerText).toI4(&number);
    // Keeps the 16-bit cast below exact. Numbers under 1 were already refused by WriteAction for
    // this target.
    if (number > kMaxFlashFile) {
        log(kLogError, " Node = " + m_state.NodeName + " / File Number Error!");
        return kResultOutOfRange;
    }
    int32_t port = 0;
    int32_t other = 0;
    if (int32_t code = m_easy->EasyGetPortNo(port, other)) {
        log(kLogError, m_easy->EasyLoadErrorMessage(code));
        return kResultDownloadFailed;
    }
    const int32_t code = m_cardKit->CardKitFilingWriteFROM(static_cast<int16_t>(number),
                                                           m_state.NodeIp, image, port);
    if (code == 0) {
        log(kLogInformation, " Node = " + m_state.NodeName + " / FROM download success!");
        return 0;
    }
    log(kLogError, codeText(code, false, false));
    return kResultDownloadFailed;
}

int32_t FilingDownloadAction::CF_OnlineTransfer(const std::string& image) {
    const int32_t code = m_easy->EasyFileWriteCard(m_state.NodeName, image, kOnlineCardPrefix, fileNumber());
    if (code == 0) {
        log(kLogInformation, " Node = " + m_state.NodeName + " / CF Card Online download success!");
        return 0;
    }
    // This code comes from the Easy interface, so its text is loaded there and not through
    // codeText.
    log(kLogError, " Node = " + m_state.NodeName + "/CFcard Online download/" +
                       m_easy->EasyLoadErrorMessage(code));
    return kResultDownloadFailed;
}

// Does nothing for an empty path or a file that was never created, so callers need not know how
// far the work got. A failed removal is ignored.
void FilingDownloadAction::DeleteTempFiling(const std::string& path) {
    std::error_code error;
    if (!path.empty() && fs::is_regular_file(path, error)) fs::remove(path, error);
}

}  // namespace actions::filing_download
