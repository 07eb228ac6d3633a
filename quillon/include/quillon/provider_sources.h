// What the Provider Information dialog, its pages and the provider wizard ask of the server and
// the open project: a node's symbols with their data kinds, the project's actions with their
// modules' access bits, the administrator right, the network's action time-out and the check of
// a stored sheet. The editor answers through its server control and action list
// (quillon/provider_server_sources.h); tests answer with a plain table.
#pragma once

#include "quillon/export.h"

#include "planbase/pvd_sheet.h"

#include "platform/win_types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

// One entry a device combo offers: a name and its data kind (with kKindConstant or kKindAction).
struct DeviceChoice {
    std::string name;
    platform::WORD kind = 0;
    bool operator==(const DeviceChoice&) const = default;
};

// An action of the project with its data kind and its module's access bits (1 reads, 2 writes);
// `installed` false when its module is not installed (never offered then).
struct ActionChoice {
    std::string name;
    platform::WORD kind = 0;
    platform::DWORD access = 0;
    bool installed = true;
};

// A node as the provider dialog sees it: name, [IPAdr] and controller type.
struct ProviderNodeRef {
    std::string name;
    platform::DWORD address = 0;
    platform::DWORD plcType = 0;
};

class CProviderSources {
public:
    virtual ~CProviderSources() = default;
    // The node's symbols (and the global ones) whose device text is valid for `plcType`, in the
    // server's order, with their data kinds. False when the symbol table cannot be attached (the
    // failure has been reported).
    virtual bool NodeSymbols(platform::DWORD address, platform::DWORD plcType, std::vector<DeviceChoice>& out) = 0;
    // The data kind of the node's symbol `name`, 0 when it has none.
    virtual platform::WORD SymbolKind(platform::DWORD address, const std::string& name) = 0;
    // The project's actions in list order.
    virtual std::vector<ActionChoice> Actions() = 0;
    // The administrator right (CheckAccessRight(8)); false shows nothing.
    virtual bool HasAdministratorRight() = 0;
    // The network's action time-out, or -1 when the server's node table cannot be reached.
    virtual long NetworkTimeout() = 0;
    // Whether the controller type is a Windows PC's.
    virtual bool IsWindowsPC(platform::DWORD plcType) = 0;
    // Checks a sheet as the project's check does with action names as devices; false with *page
    // the dialog page to show (or -1) after the check's own message.
    virtual bool CheckSheet(planbase::CPvdSheet& sheet, int* page) = 0;
    // The symbol registration of the node (a node button of the dialog): the item's result bits;
    // the views follow a registered symbol.
    virtual uint32_t RegisterSymbols(const std::string& /*node*/) { return 0; }
    // TolEasy's GetSpecifiedNodeName(index): 0 and the index-th name of the server's node table,
    // or a code (past the last node, or TolEasy not answering).
    virtual int NodeName(uint16_t /*index*/, std::string& /*name*/) { return -1; }
};

}  // namespace quillon
