// A project naming the one-node plant's node, loaded into its server as the editor loads one.
// Header only; the benchmark links planbase.
#pragma once

#include "one_node_plant.h"

#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"

#include "platform/system_home.h"

#include <filesystem>
#include <string>

namespace bench_plant {

// Writes "bench.npj" in the plant's home from the installed empty project, with node "B" of
// controller type `type`, and loads it: "" or what failed.
inline std::string loadProjectNamingNode(OneNodePlant& plant, int type = 16) {
    namespace fs = std::filesystem;
    const fs::path project = plant.home / "bench.npj";
    std::error_code ec;
    fs::copy_file(platform::installDir() / "BaseNPJ.CVB", project, ec);
    if (ec) return "the empty project cannot be copied: " + ec.message();
    NpjTableHandle handle = nullptr;
    planbase::CNodePropertyDB row;
    row.My = kNodeName;
    row.IPAdr = static_cast<planbase::LONG>(kNodeIp);
    row.PLCType = type;
    if (!CDBNodePropertyWriteOpen(&handle, project.c_str()) ||
        !CDBNodePropertyRecordWrite(handle, &row) || !CDBNodePropertyClose(handle))
        return "the project cannot be written";
    if (int code = plant.client->LoadNetworkProject(project.c_str(), 0, 1))
        return "project load: " + std::to_string(code);
    return {};
}

}  // namespace bench_plant
