// The command line dialog's logic (dialog 2002, "Process"): name, command and comment of one
// command line, and OK's checks in their order: the trimmed name (string 5; string 38 for a new
// command line whose name is taken), the trimmed command (string 6; string 39 past 255 bytes),
// then the editor's provider wizard object must be creatable (string 29) and takes the new
// command when the line belongs to a provider sheet. No automation error escapes: its text is
// shown and the dialog stays. Every box is topmost.
#pragma once

#include "report_panel/command_lines.h"
#include "report_panel/panel_layout.h"

#include "automation/result_codes.h"

#include <optional>
#include <string>

namespace report_panel {

// Control ids of dialog 2002.
inline constexpr int kProcessDialogId = 2002;
inline constexpr int kProcessCancelId = 2;
inline constexpr int kProcessNameEditId = 2011;
inline constexpr int kProcessCommandEditId = 2012;
inline constexpr int kProcessListButtonId = 2013;
inline constexpr int kProcessCommentEditId = 2016;
inline constexpr int kProcessOkId = 2017;
inline constexpr int kProcessHelpId = 2120;
inline constexpr int kProcessProviderNameId = 2033;  // hidden: the provider information name
inline constexpr int kProcessPanelFlagId = 2003;     // hidden: "Use panel above PC."

// The error text an automation call's failure is shown with: the error's description, or the
// code's text when the editor gave none (a vanished editor); at most 255 characters.
std::string AutomationFailureText(automation::HRESULT hr, const automation::ErrorInfo& error);

// Where the Command List window opens: its top-left at the "?" button's top-left, moved right
// or down onto the work area's left or top edge, then left or up until its right or bottom edge
// is inside (the size is kept). Without a work area the point is unchanged.
PanelPoint PlaceCommandList(PanelPoint button, int width, int height,
                            const std::optional<PanelRect>& workArea);

// What the command line dialog works on; the Settings dialog owns all of it.
struct ProcessDialogArgs {
    CommandLinePtr line;                        // the command line being edited
    const CCommandLineList* lines = nullptr;    // the action's command lines (name check)
    CPanelGrid* workingLayout = nullptr;        // held for the hidden layout button
    CPanelGrid* layout = nullptr;
    const CNameList* groups = nullptr;          // offered by the Command List window
    CProviderSheetList* providerSheets = nullptr;
    const CNameList* worksheets = nullptr;      // offered by the Command List window
    std::string actionName;
    bool isNew = false;
};

class CProcessDialogModel {
public:
    explicit CProcessDialogModel(ProcessDialogArgs args);

    const ProcessDialogArgs& args() const { return m_args; }

    // The controls' values: taken from the command line at construction.
    std::string name;
    std::string command;
    std::string comment;
    std::string providerName;  // control 2033
    bool panelFlag = true;     // control 2003

    enum class OkResult {
        Accepted,     // the command line took the values; the dialog ends with IDOK
        BadName,      // string 5 or 38 shown: the name edit gets the focus, all selected
        BadCommand,   // string 6 or 39 shown: the command edit gets the focus
        EditorFailed, // string 29 or the editor's error shown: the dialog stays
    };
    // OK (2017): the checks, then the editor; the command line changes only when Accepted.
    OkResult Ok();

private:
    ProcessDialogArgs m_args;
};

}  // namespace report_panel
