// CWyrCtrl: a client program's handle on the data server. It starts the server when needed,
// owns the pitcher and the six Look connectors of the published tables, receives the server's
// notices, and looks up and edits the node, symbol, device-limit and action tables in place.
#pragma once

#include "tolapi/combo_box_items.h"
#include "tolapi/controller_types.h"
#include "tolapi/device_access_record.h"
#include "tolapi/environment.h"
#include "tolapi/export.h"
#include "tolapi/look_tables.h"
#include "tolapi/master_image.h"
#include "tolapi/pitcher_requests.h"
#include "tolapi/published_tables.h"
#include "tolapi/wyr_ctrl_link.h"

#include "automation/variant.h"
#include "platform/win_types.h"

#include <memory>
#include <string>
#include <vector>

namespace tolapi {

// Set in the environment of a program that a client starts (the server through ForkServer): such a
// program reports a lost start race only in the log.
inline constexpr const char* kStartedByClientVariable = "CORVANE_STARTED_BY_CLIENT";

class ITollanAttachment;

// A 32-byte name (node, symbol or action) as the lookups take it.
struct CName {
    char text[32];
};

// One item of an action menu (command id, action name), in menu order.
struct SActionMenuItem {
    platform::UINT commandId;
    std::string text;
};

// Waits of ForkProcess (ms).
inline constexpr platform::DWORD kForkWaitMs = 180000;

class CORVANE_TOLAPI_EXPORT CWyrCtrl : public WyrCtrlLink {
public:
    CWyrCtrl();
    ~CWyrCtrl() override;
    CWyrCtrl(const CWyrCtrl&) = delete;
    CWyrCtrl& operator=(const CWyrCtrl&) = delete;

    // Virtual operations, in the order derived handles rely on.
    virtual int ForkServer();
    void OnLoadNetworkProjectFinish(platform::DWORD ballResult, platform::DWORD answerCode,
                                    platform::DWORD flags) override {}
    virtual void MenberDelete();
    void OnServerStoped() override {}
    void OnSomeoneLoadNPJ(platform::DWORD flags) override {}

    // Start and stop.
    int Init(platform::HWND owner, platform::DWORD applicationId);
    int CheckServerFork();
    int ForkStudio();
    int CheckStudioFork();
    platform::DWORD GetServerStatus(platform::DWORD index);
    platform::DWORD GetMaxConCount();
    platform::DWORD GetUsedConnectorCount();
    int CheckAccessRight(platform::DWORD bit) override;
    void GetRunModeMessage(std::string& out);
    int LoadNetworkProject(const char* path, platform::DWORD flags, int wait);
    void InformsSomeoneLoadNPJ(platform::DWORD flags) override;

    // Attaching: each holds one master-lock level until its Detach.
    int AttachNodeProperty();
    int DetachNodeProperty();
    int AttachSymbol();
    int DetachSymbol();
    int AttachDevLimitTbl();
    int DetachDevLimitTbl();
    int AttachAction();
    int DetachAction();

    // Nodes.
    int GetIPAdr(const char* node, platform::DWORD* ip, platform::DWORD* plcType) override;
    int GetNodeName(platform::DWORD ip, char* name, platform::DWORD* plcType);
    int IPAdrToNodeName(platform::DWORD ip, char* out);
    // In place (attached).
    CNodeProperty* FindNodeProperty(platform::DWORD ip, const CName* name);
    CNodeProperty* FindNodeProperty(platform::DWORD ip);
    CNodeProperty* FindNodeProperty(const CName* name);
    CNodeProperty* FindNodeProperty(const char* name);
    int AddNodeProperty(const CNodeProperty* record);
    int AdjustmentNodeProperty(const CNodeProperty* newRecord, const CNodeProperty* oldRecord);
    void DeleteNodeProperty(platform::DWORD ip, const CName* name);
    void DeleteNodePropertyDirect(CNodeProperty* record);  // in place
    platform::DWORD GetProjectFlags();
    int GetPortNo(platform::WORD* port, platform::DWORD* flags);
    int FindALLNodesProperty(CComboBox& box);
    int GetAllNodesNo(platform::WORD* count);
    int GetSpecifiedNodeProperty(platform::WORD index, char* name);
    int GetAllNodesPropertyToStr(char names[][32], platform::WORD max, platform::WORD* count);
    int GetAllNodesPropertyToVariant(automation::Variant* out);
    // The combo box behind `combo` (combo_window.h) refilled, keeping its text; 9406 when the
    // handle stands for no combo box.
    int GetAllNodesPropertyToCmb(platform::HWND combo);

    // Symbols (a null or empty node text: the global symbols).
    int AddSymbol(const CSymbol* symbol);
    int AdjustmentSymbol(const CSymbol* newSymbol, const CSymbol* oldSymbol);
    void DeleteSymbol(const CSymbol* symbol);
    void DeleteSymbolDirect(CSymbol* symbol);  // in place
    int AdjustmentSymbolIPAdr(platform::DWORD newIp, platform::DWORD oldIp);
    platform::DWORD DeleteQMRSymbol(platform::DWORD ip);
    platform::DWORD DeleteS1Symbol(platform::DWORD ip);
    // In place (attached).
    CSymbol* FindSymbol(platform::DWORD ip, const CName* name, bool alsoGlobal, platform::DWORD);
    CSymbol* FindSymbol(platform::DWORD ip, platform::DWORD& index, bool alsoGlobal,
                        platform::DWORD);
    CSymbol* FindSymbol(platform::DWORD& index);
    // A copy, under the pitcher's lock with its own attach.
    bool FindSymbol(CSymbol& out, platform::DWORD ip, const CName* name, bool alsoGlobal,
                    platform::DWORD);
    int GetAllSymbolsPropertyToCmb(const char* node, platform::HWND combo);
    int GetAllSymbolsNo(const char* node, platform::WORD* count);
    int GetSpecifiedSymbolProperty(CSymbol* out, const char* node, platform::WORD index);
    int GetAllSymbolsProperty(CSymbol* out, const char* node, platform::WORD max,
                              platform::WORD* count);
    int DevToS1Symbol(char* name, platform::DWORD ip, DEVADRSTR address) override;
    // Whether a symbol of the node names its device by a "~" text (the "~DEV#" and "~QMR#" forms
    // that device names are looked up by); true when the table cannot be read.
    bool HasDeviceSymbols(platform::DWORD ip);
    bool S1DevCheck(DEVADRSTR address, char* out) override;
    int DevToQMRSymbol(char* name, platform::DWORD ip, DEVADRSTR address,
                       platform::WORD kind) override;
    using QMRSymbolCallback = void (*)(void* context1, void* context2, const CSymbol* symbol,
                                       platform::WORD i, platform::WORD address);
    bool FindQMRSymbol(platform::DWORD ip, platform::WORD firstAddress, platform::WORD count,
                       QMRSymbolCallback callback, void* context1, void* context2, bool alsoGlobal);
    const CSymbol* FindQMRSymbol(platform::DWORD ip, platform::WORD address, platform::DWORD& hint,
                                 bool alsoGlobal);
    int GetCorrectLSName(const char* node, char* name, platform::WORD* kind);

    // Device limits.
    int AddDevLimitTbl(const CDevLimitTbl* table);

    // Actions. In place (attached) unless noted; null when none or the table cannot be attached.
    CAction* FindActionOnline(const char* name);
    CAction* FindActionOnline(const CName* name);
    CAction* FindActionOnline(const CAction* action);
    bool FindAction(const CName* name);  // attaches itself
    // Appends, for each action whose module has ShowAction, an item (ActionNo - 32768, name).
    int ActionInsertMenu(std::vector<SActionMenuItem>& menu);
    int CreateObject(const CAction* action, ITollanAttachment** out);

    // Parts.
    CPitcCncSvr* GetPitcher() const { return m_pitcher.get(); }
    CLookCncNpj* GetLookNpj() const { return m_lookNpj.get(); }
    CLookCncSym* GetLookSym() const { return m_lookSym.get(); }
    CLookCncAtt* GetLookAtt() const { return m_lookAtt.get(); }
    CLookCncAct* GetLookAct() const { return m_lookAct.get(); }
    CEnvironment& GetEnvironment() { return m_environment; }
    platform::DWORD GetServerValue(int i) const {
        return i >= 0 && i < kServerValues ? m_serverValues[i] : 0;
    }

    // WyrCtrlLink.
    CWYRMaster* GetWyrMaster() override { return &m_master; }
    platform::HWND GetOwnerWindow() override { return m_owner; }
    platform::DWORD GetApplicationId() override { return m_applicationId; }
    platform::DWORD GetFirstServerValue() override { return m_serverValues[0]; }
    CLookCncPlc* GetLookPlc() override { return m_lookPlc.get(); }
    CLookCncDev* GetLookDev() override { return m_lookDev.get(); }
    bool IsInitialised() override { return m_initialised != 0; }
    void ClearInitialised() override { m_initialised = 0; }

protected:
    // Makes the pitcher; a derived handle may give one of its own kind.
    virtual std::unique_ptr<CPitcCncSvr> MakePitcher();

    // Starts the program at `path` when the slot `id` is not running; 0 running, 1 failed.
    int ForkProcess(const std::string& path, platform::DWORD id, platform::DWORD index,
                    const char* argument);
    int CheckProcessFork(platform::DWORD id, platform::DWORD index);

private:
    // The table's data area while attached (null when none).
    BYTE* area(CConnector* look, size_t& size) const;
    CNodeProperty* nodeEnd(size_t& endOffset);
    int growTable(CConnector* look, platform::DWORD size);
    int symbolsOfNode(const char* node, platform::DWORD* ip);

    platform::HWND m_owner = 0;
    platform::DWORD m_applicationId = 0;
    platform::DWORD m_serverWord = 0;
    platform::DWORD m_serverValueCount = 0;
    platform::DWORD m_serverValues[kServerValues] = {};
    CEnvironment m_environment;
    CWYRMaster m_master;
    platform::BYTE m_initialised = 0;
    std::unique_ptr<CPitcCncSvr> m_pitcher;
    std::unique_ptr<CLookCncPlc> m_lookPlc;
    std::unique_ptr<CLookCncNpj> m_lookNpj;
    std::unique_ptr<CLookCncSym> m_lookSym;
    std::unique_ptr<CLookCncDev> m_lookDev;
    std::unique_ptr<CLookCncAtt> m_lookAtt;
    std::unique_ptr<CLookCncAct> m_lookAct;
};

}  // namespace tolapi
