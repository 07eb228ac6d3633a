// The road of one request, shown by the demo: a report action of the installed report module in a
// project of the plant's nodes, loaded by the server; the press writes the action's command and
// the module fills a workbook from the press's live values (and prints it to PDF files when
// CORVANE_PRINT_TO_PDF names a folder).
#pragma once

#include "demo_client.h"

#include "nodes/plant_file.h"

#include "spreadsheet/worksheet.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace demo {

// The workbook and the folder of the road's files, under the system home.
std::filesystem::path reportRoadFolder();
inline constexpr const char* kReportBookName = "DemoReport.xls";

// Adds an action-area control of a value area over `cells` of `sheet`: `properties` over neutral
// defaults (no stamps, no clearing, append, a record per row). False when it cannot be added.
bool addValueArea(const spreadsheet::Worksheet& sheet, const std::string& cells, const std::string& name,
                  const std::map<std::string, std::string>& properties);

// `node` writes `text` to the action at `actionAddress` on the PC configured at `pc`, through the
// node program whose port map is `portMap`: the PC's answer code (0, or the action's error), or
// -1 when the node could not be reached or could not reach the PC.
int64_t nodeWritesToPc(const std::filesystem::path& portMap, const std::string& node, const std::string& pc,
                       uint16_t actionAddress, const std::string& text);

// Runs the road with the server behind `client` and the node program's port map `portMap`:
// 0, or the failure's exit code (the failure printed).
int runReportRoad(DemoClient& client, const outside::nodes::PlantConfig& plant,
                  const std::filesystem::path& portMap);

}  // namespace demo
