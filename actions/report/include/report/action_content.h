// ActionContent ("TolExRpt.ActionContent"): the report action object the data server drives by
// member name: Parameter, DefaultAppKind, InitAction, WriteAction, ReadAction, ShowAction,
// DeleteAction. It keeps the action's template book, output folder, name pattern and start-visible
// flag, owns its output book and the rest of its parts (action_parts.h), and builds the runtime
// command panel through TolPrPnl.
#pragma once

#include "report/action_parts.h"
#include "report/form_config.h"

#include "automation/member_table.h"
#include "platform/dynamic_library.h"

#include <cstdint>
#include <string>

namespace report {

class c_TemporaryData;

inline constexpr const char* kActionProgId = "TolExRpt.ActionContent";
inline constexpr int16_t kTextKind = 12;
inline constexpr int32_t kKindNotSupported = 9859;
inline constexpr int32_t kInitFailed = 822;
inline constexpr int32_t kInitCode = 1017;
inline constexpr uint32_t kInitMessage = 822;
// The panel grid the panel library can hold.
inline constexpr int32_t kMaxPanelColumns = 10;
inline constexpr int32_t kMaxPanelRows = 7;

class ActionContent : public automation::DispatchObject<ActionContent> {
public:
    explicit ActionContent(ActionParts parts);
    ~ActionContent() override;

    static const automation::MemberTable<ActionContent>& memberTable();

    // The members with plain arguments (the table's handlers unpack and call these). Parameter,
    // WriteAction, ReadAction and ShowAction throw ReportError when a step fails.
    void Parameter(const std::string& text);
    int16_t DefaultAppKind() const { return kTextKind; }
    int32_t InitAction(int32_t hWyrCtrl, const std::string& actionName);
    int32_t WriteAction(const std::string& nodeName, int16_t kind, const automation::Variant& data,
                        int16_t count);
    int32_t ReadAction(const std::string& nodeName, int16_t kind, automation::Variant& data,
                       int16_t count);
    int32_t ShowAction();
    void DeleteAction();
    // The settings sheet of an editor too old for this action: logs, warns, returns 0.
    int32_t ParameterSheet(const std::string& in, std::string& out);
    // The settings form, the template editor and the parameter text: 1 (OK, `out` the new text) or
    // 2 (cancelled, `out` = `in`). Runs on the editor's thread.
    int32_t ParameterSheet2(const std::string& in, std::string& out, const std::string& actionName);
    const std::string& temporaryFile() const { return m_strTemporaryFile; }
    ITemporaryData* settings() const { return m_parts.settings.get(); }

    const std::string& templateBook() const { return m_strTemplateBook; }
    const std::string& outputFolder() const { return m_strOutputFolder; }
    const std::string& outputFileName() const { return m_strOutputFileName; }
    const std::string& startVisible() const { return m_strStartVisible; }
    const std::string& contentFolder() const { return m_strContentFolder; }
    uint32_t panelHandle() const { return m_hPanel; }

private:
    void UnpackParameter(const std::string& text);
    // The settings sheet's routines (parameter_sheet.cpp).
    int32_t RunSettingsForm(const std::string& parameter);
    bool LoadSettingsForm(FormConfigModel& form, const std::string& parameter);
    void FillSettingsForm(FormConfigModel& form);
    void ReadSettingsForm(const FormConfigModel& form);
    bool ParameterToFile(const std::string& text);
    void FileToParameter(std::string& out);
    void EditTemplate();
    void PrepareWorkPaths();
    void MakeTemporaryFileName();
    // Writes the record into the temporary file through its descriptor (made again when the
    // template editor removed the file).
    void SaveSettingsFile();
    void RemoveTemporaryFile();
    c_TemporaryData& settingsRecord();
    void FindContentFolder();
    void BuildPanel(const std::string& actionName);
    // Makes this action's name the thread's current one (every member does, so log lines of two
    // actions on one thread carry their own names).
    void enter() const;

    std::string m_strTemplateBook;
    std::string m_strOutputFolder;
    std::string m_strOutputFileName;
    std::string m_strContentFolder;
    std::string m_strStartVisible;
    std::string m_strTemporaryFile;
    int m_temporaryFd = -1;  // the temporary file, made once and rewritten only through this
    uint32_t m_hPanel = 0;
    ActionParts m_parts;
    platform::HMODULE m_hPanelLibrary = nullptr;
    std::string m_actionName;
};

// A new ActionContent with parts from the installed factory.
automation::DispatchPtr makeActionContent();

}  // namespace report
