// One filing download action: what the object "TolFilingW.ActionContent" does for the data server
// (init, a parameter text, triggers, delete) and for the editor (the settings dialog), as a plain
// class. A trigger's file number names the filing file; the chosen source (a filing image, a
// workbook or a CSV set) is turned into a filing image when it is none, then written into the
// node's backup memory, memory card (directly or through the server) or flash memory, and the
// temporary files removed. Everything a trigger works with is kept per object.
#pragma once

#include "actions/filing_download/download_parameter.h"
#include "actions/filing_download/image_builder.h"

#include "automation/variant.h"

#include <cstdint>
#include <string>

namespace actions::filing_download {

// WriteAction's results besides 0, the builders' codes and TolEasy's lookup codes.
inline constexpr int32_t kResultBadSource = 9800;
inline constexpr int32_t kResultNoHandle = 9827;
inline constexpr int32_t kResultKindNotSupported = 9859;
inline constexpr int32_t kResultDownloadFailed = 9870;
inline constexpr int32_t kResultImageNotMade = 9876;
inline constexpr int32_t kResultOutOfRange = 9880;

inline constexpr int16_t kDefaultAppKind = 2;
inline constexpr int16_t kActionType = 1;
inline constexpr int32_t kSheetAccepted = 1;
inline constexpr int32_t kSheetCancelled = 2;

// The temporary image beside the source: base + "___temp", and the backup-memory image "t" +
// base + "___temp".
inline constexpr const char* kTempSuffix = "___temp";

// The dialog state of one settings sheet.
// The settings dialog's flags, as the upload's.
using DialogFlags = filing::DialogFlags;

// What a trigger of this object works with.
struct DownloadRunState {
    std::string LogTag;
    std::string NodeName;
    std::string TriggerText;
    std::string NodeIp;
    int32_t NodeValue = 0;
    uint32_t ServerHandle = 0;
    DialogFlags dialog;
};

class FilingDownloadAction;

// Shows the settings form modally for the action's record; sets the dialog flags as the user
// leaves it.
class ParameterForm {
public:
    virtual ~ParameterForm() = default;
    virtual void ShowParameterForm(FilingDownloadAction& action) = 0;
};

class FilingDownloadAction {
public:
    // `easy` and `cardKit` outlive the action.
    FilingDownloadAction(TolEasyApi& easy, CardKitApi& cardKit,
                         OfficeFactory office = filing::officeApplication());

    int32_t InitAction(int32_t hWyrCtrl, const std::string& actionName);
    void Parameter(const std::string& parameterText) { m_parameterText = parameterText; }
    int32_t ReadAction() const { return 0; }
    int32_t WriteAction(const std::string& node, int16_t appKind, const automation::Variant& data,
                        int16_t inDataCount);
    int16_t DefaultAppKind() const { return kDefaultAppKind; }
    int16_t ActionType() const { return kActionType; }
    int32_t DeleteAction();
    int32_t ParameterSheet(const std::string& in, std::string& out, ParameterForm& form);

    // The download of the record's source: 0 or a result code.
    int32_t FilingWriteWork();
    int32_t SRAM_FilingWrite(const std::string& image, const std::string& sramImage);
    int32_t CF_FilingWrite(const std::string& image);
    int32_t FROM_FilingWrite(const std::string& image);
    int32_t CF_OnlineTransfer(const std::string& image);
    static void DeleteTempFiling(const std::string& path);

    FilingDownloadParameter& record() { return m_record; }
    DownloadRunState& state() { return m_state; }
    const std::string& parameterText() const { return m_parameterText; }
    uint32_t serverHandle() const { return m_serverHandle; }
    void setServerHandle(uint32_t handle) { m_serverHandle = handle; }
    TolEasyApi& easy() { return *m_easy; }
    CardKitApi& cardKit() { return *m_cardKit; }
    // The log of this action (tag, texts, TolEasy) for the builders and the dialog's header check.
    RangeSetLog rangeLog() const;

private:
    void log(uint8_t level, const std::string& text);
    std::string codeText(int32_t code, bool sram, bool card) const;
    int16_t fileNumber() const;

    TolEasyApi* m_easy;
    CardKitApi* m_cardKit;
    OfficeFactory m_office;
    std::string m_parameterText;
    FilingDownloadParameter m_record;
    DownloadRunState m_state;
    int32_t m_hWyrCtrl = 0;
    uint32_t m_serverHandle = 0;
};

// A temporary file name beside the user's files: `path` itself when nothing is there, else
// `path` with the first free number appended, so no user's file is overwritten or removed.
std::string freshTemporaryPath(const std::string& path);

}  // namespace actions::filing_download
