// The help file's path.
#include "report_panel/panel_help.h"

#include "toleasy/toleasy.h"

namespace report_panel {

// Joins the folder from EasyGetCorvaneDir with the help file's name; a failed or empty answer
// gives an empty path.
std::string PanelHelpPath() {
    char folder[4096] = {};
    if (EasyGetCorvaneDir(folder, sizeof folder) != 0 || folder[0] == '\0') return {};
    return std::string(folder) + "Content/TolExRpt/" + kHelpFileName;
}

}  // namespace report_panel
