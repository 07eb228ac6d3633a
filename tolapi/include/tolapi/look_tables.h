// The Look connectors of the published tables (nodes, symbols, actions, device limits, action
// modules) and their lookups. Pointers they hand out point into the shared block and are valid
// only between an attach and a detach of the table.
#pragma once

#include "tolapi/connector.h"
#include "tolapi/device_access_record.h"
#include "tolapi/export.h"
#include "tolapi/published_tables.h"
#include "tolapi/wyr_ctrl_link.h"

#include "platform/win_types.h"

#include <string>

namespace tolapi {

// The node table's Look: tells its owner when the server stops and when a project was loaded.
class CORVANE_TOLAPI_EXPORT CLookCncNpj : public CConnector {
public:
    explicit CLookCncNpj(WyrCtrlLink* owner) : m_owner(owner) {}
    // Once per Init of the owner: clears its initialised byte and calls its OnServerStoped.
    void OnClosedConnector() override;
    // lParam: the flags word of the load request that made the server load a project.
    void OnChangedProgram(platform::UINT wParam, platform::LONG lParam) override;

private:
    WyrCtrlLink* m_owner;
};

class CORVANE_TOLAPI_EXPORT CLookCncSym : public CConnector {};
class CORVANE_TOLAPI_EXPORT CLookCncAct : public CConnector {};

class CORVANE_TOLAPI_EXPORT CLookCncDev : public CConnector {
public:
    // The first record of the attached table whose key words equal key's; null when none. Call
    // between AttachProgram and DetachProgram.
    const CDevLimitTbl* FindDevLimitTbl(DWORD key);
    // The limit entry of an address: the fixed action-device entry for an action device of a
    // Windows PC type (null for other types, without reading the table), else the entry of the
    // address's class in the type's record. Attaches and detaches the table itself; the entry
    // points into the shared block.
    const CDevLimit* GetDevLimit(DWORD key, int bitDevices, DEVADRSTR address);
};

class CORVANE_TOLAPI_EXPORT CLookCncAtt : public CConnector {
public:
    // Enters the table 0x10007 and keeps its data pointer: 0 or Entrance's code.
    int CreateTable();
    DWORD GetAttachmentCount();
    // Counted from 1; null for 0 or beyond the count.
    const CAttachment* GetAttachment(DWORD n);
    // The title, or string 7004 when there is no such record.
    void GetAttachmentTitle(DWORD n, std::string& out);
    DWORD GetObjectNo(const char* progId);

private:
    const CProgramATTImage* table(size_t& areaSize) const;
    CProgramATTImage* m_image = nullptr;
};

}  // namespace tolapi
