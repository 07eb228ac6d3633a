// The editor's answers to the provider dialogs' questions: the server control's symbol table,
// pitcher and access level, the node image's network settings and the document's action list.
#pragma once

#include "quillon/export.h"
#include "quillon/provider_sources.h"

namespace quillon {

class CQuillonApp;

class CORVANE_QUILLON_EXPORT CServerProviderSources : public CProviderSources {
public:
    // `app` (its server control and document of the moment) outlives the sources.
    explicit CServerProviderSources(CQuillonApp& app) : m_app(app) {}

    bool NodeSymbols(platform::DWORD address, platform::DWORD plcType, std::vector<DeviceChoice>& out) override;
    platform::WORD SymbolKind(platform::DWORD address, const std::string& name) override;
    std::vector<ActionChoice> Actions() override;
    bool HasAdministratorRight() override;
    long NetworkTimeout() override;
    bool IsWindowsPC(platform::DWORD plcType) override;
    bool CheckSheet(planbase::CPvdSheet& sheet, int* page) override;
    uint32_t RegisterSymbols(const std::string& node) override;
    // Asked of TolEasy through the installed wizard sources; -1 while none are installed.
    int NodeName(uint16_t index, std::string& name) override;

private:
    CQuillonApp& m_app;
};

}  // namespace quillon
