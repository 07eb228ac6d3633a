// "TolPrPnlHost.EXE": the host program of one runtime command panel (see panel_host.h).
#include "report_panel_qt/panel_host.h"

int main(int argc, char** argv) {
    return report_panel::qt::RunPanelHost(argc, argv);
}
