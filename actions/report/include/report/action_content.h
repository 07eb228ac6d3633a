// ActionContent ("TolExRpt.ActionContent"): the report action object the data server drives by
// member name: Parameter, DefaultAppKind, InitAction, WriteAction, ReadAction, ShowAction,
// DeleteAction. It keeps the action's template book, output folder, name pattern and start-visible
// flag, owns its output book and the rest of its parts (action_parts.h), and builds the runtime
// command panel through TolPrPnl.
#pragma once

#include "report/action_parts.h"

#include "automation/member_table.h"
#include "platform/dynamic_library.h"

#include <cstdint>
#include <string>

namespace report {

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
    ~ActionContent() override = default;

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

    const std::string& templateBook() const { return m_strTemplateBook; }
    const std::string& outputFolder() const { return m_strOutputFolder; }
    const std::string& outputFileName() const { return m_strOutputFileName; }
    const std::string& startVisible() const { return m_strStartVisible; }
    const std::string& contentFolder() const { return m_strContentFolder; }
    uint32_t panelHandle() const { return m_hPanel; }

private:
    void UnpackParameter(const std::string& text);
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
    uint32_t m_hPanel = 0;
    ActionParts m_parts;
    platform::HMODULE m_hPanelLibrary = nullptr;
    std::string m_actionName;
};

// A new ActionContent with parts from the installed factory.
automation::DispatchPtr makeActionContent();

}  // namespace report
