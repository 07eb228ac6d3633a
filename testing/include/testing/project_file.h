// A project file for tests, written as the editor writes one: a new base project, then its node,
// symbol, action and provide-sheet tables through the project file database's writers. Header
// only; the test program links planbase.
#pragma once

#include "planbase/base_project.h"
#include "planbase/npj_records.h"
#include "planbase/npj_tables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct ProjectNode {
    std::string name;
    uint32_t ip = 0;
    int type = 16;
};

struct ProjectSymbol {
    uint32_t ip = 0;  // its node's
    std::string name;
    std::string device;
    int property = 0;  // the data kind
};

struct ProjectContent {
    std::vector<ProjectNode> nodes{};
    std::vector<ProjectSymbol> symbols{};
    std::vector<planbase::CActionDB> actions{};
    std::vector<planbase::CSyncScheduleDB> sheets{};  // provide sheets
};

// Writes `rows` into a table of the project at `path` through its writer functions; false when
// the table could not be written (a failed row write has freed the handle already).
template <class Row>
bool writeProjectTable(int (*open)(NpjTableHandle*, const char*),
                       int (*write)(NpjTableHandle, const Row*), int (*close)(NpjTableHandle),
                       const std::string& path, const std::vector<Row>& rows) {
    NpjTableHandle handle = nullptr;
    if (!open(&handle, path.c_str())) return false;
    for (const Row& row : rows)
        if (!write(handle, &row)) return false;
    return close(handle) != 0;
}

// Writes a new project at `path` holding `content` (a table without rows is left as the base
// project has it): "" or what failed.
inline std::string writeProject(const std::string& path, const ProjectContent& content) {
    std::string message;
    if (planbase::createBaseProject(path, &message) != 0) return "base project: " + message;
    std::vector<planbase::CNodePropertyDB> nodes;
    for (const ProjectNode& n : content.nodes) {
        planbase::CNodePropertyDB row;
        row.My = n.name;
        row.IPAdr = static_cast<planbase::LONG>(n.ip);
        row.PLCType = n.type;
        nodes.push_back(row);
    }
    if (!writeProjectTable(CDBNodePropertyWriteOpen, CDBNodePropertyRecordWrite,
                           CDBNodePropertyClose, path, nodes))
        return "the nodes cannot be written";
    std::vector<planbase::CSymbolDB> symbols;
    for (const ProjectSymbol& s : content.symbols) {
        planbase::CSymbolDB row;
        row.IPAdr = static_cast<planbase::LONG>(s.ip);
        row.Symbol = s.name;
        row.Device = s.device;
        row.Property = s.property;
        symbols.push_back(row);
    }
    if (!symbols.empty() && !writeProjectTable(CDBSymbolWriteOpen, CDBSymbolRecordWrite,
                                               CDBSymbolClose, path, symbols))
        return "the symbols cannot be written";
    if (!content.actions.empty() &&
        !writeProjectTable(CDBActionWriteOpen, CDBActionRecordWrite, CDBActionClose, path,
                           content.actions))
        return "the actions cannot be written";
    if (!content.sheets.empty() &&
        !writeProjectTable(CDBSyncScheduleWriteOpen, CDBSyncScheduleRecordWrite,
                           CDBSyncScheduleClose, path, content.sheets))
        return "the provide sheets cannot be written";
    return {};
}

}  // namespace testing_support
