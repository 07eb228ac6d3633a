// The road of one request, shown by the demo: a report action of the installed report module in a
// project of the plant's nodes, loaded by the server; the press writes the action's command and
// the module fills a workbook from the press's live values (and prints it to PDF files when
// CORVANE_PRINT_TO_PDF names a folder).
#pragma once

#include "demo_client.h"

#include "nodes/plant_file.h"

#include <filesystem>

namespace demo {

// The workbook and the folder of the road's files, under the system home.
std::filesystem::path reportRoadFolder();
inline constexpr const char* kReportBookName = "DemoReport.xls";

// Runs the road with the server behind `client` and the node program's port map `portMap`:
// 0, or the failure's exit code (the failure printed).
int runReportRoad(DemoClient& client, const outside::nodes::PlantConfig& plant,
                  const std::filesystem::path& portMap);

}  // namespace demo
