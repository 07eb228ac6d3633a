// CPitcCncSvr: a client's pitcher to the data server's catcher 0x10001. It sets up request balls,
// sends device, node, logon and status requests now (a ThrowBall mode) or later from the message
// loop (wait 0), throws a ball again, and hands every answer to a virtual result operation.
#pragma once

#include "tolapi/ball_command.h"
#include "tolapi/connector.h"
#include "tolapi/controller_types.h"
#include "tolapi/dev_specification.h"
#include "tolapi/export.h"
#include "tolapi/published_tables.h"
#include "tolapi/wyr_ctrl_link.h"

#include "platform/win_types.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tolapi {

// Messages a pitcher posts to its own window to send a request later. wParam and lParam carry a
// key of the pitcher's table of posted blocks (never a pointer: the fields are 32 bits).
inline constexpr platform::UINT WM_CNC_QUEREQUEST = 0x23FB;
inline constexpr platform::UINT kQueReadDevice = 0x23FB;
inline constexpr platform::UINT kQueWriteDevice = 0x23FC;
inline constexpr platform::UINT kQueRetry = 0x23FD;
inline constexpr platform::UINT kQueBackupRead = 0x23FE;
inline constexpr platform::UINT kQueRegistTLItems = 0x23FF;
inline constexpr platform::UINT kQueDeleteTLItems = 0x2400;
inline constexpr platform::UINT kQueReadTLItems = 0x2401;
inline constexpr platform::UINT kQueWriteTLItems = 0x2402;
inline constexpr platform::UINT kQueBackupWrite = 0x2405;
inline constexpr platform::UINT kQueIs = 0x2406;

// Access rights of the current level.
inline constexpr platform::DWORD kRightRead = 2;
inline constexpr platform::DWORD kRightWrite = 4;
inline constexpr platform::DWORD kRightAdministrator = 8;

class CORVANE_TOLAPI_EXPORT CPitcCncSvr : public CConnector {
public:
    explicit CPitcCncSvr(WyrCtrlLink* owner);
    ~CPitcCncSvr() override;

    // Registers the pitcher on the calling thread (owner's master, window, application id with the
    // low word cleared): 0 or the code of Init.
    int InitBall();

    int ThrowBall(int mode, bool continues) override;
    void OnCheckBall(platform::DWORD ballResult, void* ball) override;
    void OnClosedConnector() override {}
    platform::LRESULT WindowProc(platform::UINT message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

    // Result operations (do nothing unless overridden). Pointers are valid only during the call.
    virtual void OnReadDeviceFinish(platform::DWORD ballResult, platform::DWORD answerCode,
                                    void* data, platform::DWORD length, SCompoundDevice* compound);
    virtual void OnWriteDeviceFinish(platform::DWORD ballResult, platform::DWORD answerCode);
    virtual void OnOtherLoadNetworkProject() {}
    virtual void OnBackupDataReadRelay(platform::DWORD, platform::DWORD, CBackupDataReadResponse*) {
    }
    virtual void OnBackupDataReadFinish(platform::DWORD, platform::DWORD) {}
    virtual void OnBackupDataWriteRelay(platform::DWORD, platform::DWORD,
                                        CBackupDataWriteResponse*) {}
    virtual void OnBackupDataWriteFinish(platform::DWORD, platform::DWORD) {}
    virtual void OnRegistTLItemsFinish(platform::DWORD) {}
    virtual void OnDeleteTLItemsFinish(platform::DWORD) {}
    virtual void OnReadTLItemsFinish(platform::DWORD) {}
    virtual void OnWriteTLItemsFinish(platform::DWORD) {}
    virtual void OnPollingViewFinish(platform::DWORD) {}
    virtual void OnIsFinish(platform::DWORD ballResult, platform::DWORD answerCode,
                            CIsResponse* block);
    virtual void LinkDB(void* link) { m_linkDB = link; }
    virtual void UnlinkDB() { m_linkDB = nullptr; }
    virtual void OnGetNodePropertyFinish(platform::DWORD ballResult, platform::DWORD answerCode,
                                         CGetNodePropertyResponse* block);
    virtual void OnFindNodeFinish(platform::DWORD ballResult, platform::DWORD answerCode,
                                  platform::DWORD value, platform::BYTE* block);
    // Stores both codes as the last ball result and answer code.
    virtual void OnRemoteLogonoffFinish(platform::DWORD ballResult, platform::DWORD answerCode);

    // Ball set-up: 0, 9347 when the held ball cannot be taken again, or CreateBall's code.
    int SetupBall(platform::DWORD size, int keepNumber);

    // Device reads (read right, else 9368). wait 0 queues the request; otherwise the ThrowBall
    // mode.
    int ReadDeviceDevSpec(CDevSpecification* spec, int wait, SDBBall* db);
    void CreateReadDeviceBallCmd(const CDevSpecification* spec, platform::DWORD n);
    void SetCompoundDevice(platform::DWORD i, const CDevSpecification* spec, platform::DWORD value);
    platform::DWORD ReadCompoundDevice(int wait, SDBBall* db);
    void FreeReadDeviceBallCmd();
    // The result word of compound entry i in the answered ball; 0 beyond the entries sent.
    platform::DWORD GetReadCompoundDeviceResult(platform::DWORD i);
    // Sends a prepared command block (68 + 40·n bytes with n at its offset 64).
    int ReadDeviceDirect(CReadDeviceBallCmd* command, int mode);

    // Device writes (write right, else 9369). The data are copied when the request is queued.
    int WriteDeviceDevSpec(CDevSpecification* spec, const void* data, int wait, int otherForm,
                           SDBBall* db);
    int WriteDeviceDirect(SDBDevSpecification* target, const void* data, int mode);

    // Limits of device-symbol requests.
    platform::WORD GetS1AccessCount(const CDevSpecification* spec, bool read);
    static platform::WORD GetS1AccessCount1(platform::BYTE packUnit, platform::WORD kind,
                                            bool read);
    bool S1DeviceCountCheck(const CDevSpecification* spec, bool read);

    int Retry(int keepNumber, int wait);
    int RetryDirect(int keepNumber, int mode);

    int GetNodePropertyDirect(platform::DWORD ip, int mode, platform::DWORD option);
    int FindNodeDirect(int mode);
    // Kind 14 with a code (its bytes up to the terminator, at most 8), 15 with null.
    int RemoteLogonoff(platform::DWORD ip, const char* code, int mode);
    int Is(const char* node, int kind, int wait);
    int IsDirect(platform::WORD kind, platform::DWORD ip, int mode);

    void SetWriteMode(platform::DWORD mode) {
        if (mode <= 3) m_writeMode = mode;
    }
    platform::DWORD GetWriteMode() const { return m_writeMode; }
    platform::DWORD GetLastError() const {
        return m_lastBallResult != 0 ? m_lastBallResult : m_lastAnswerCode;
    }
    bool IsLinkDB() const { return m_linkDB != nullptr; }
    WyrCtrlLink* GetOwner() const { return m_owner; }
    platform::WORD GetCurrentRequest() const { return m_currentRequest; }

    // Device-address operations over the controller-type tables (controller_types.h).
    CLadderTabDLL* PLCTypeToTblDLL(platform::DWORD type);
    static int ToAddCodeType(platform::WORD kind) { return kind == 1 ? 1 : 0; }
    bool StrToDevAdr(const char* text, DEVADRSTR* out, platform::DWORD type, platform::WORD kind);
    bool DevAdrToStr(char* out, size_t outSize, DEVADRSTR* address, platform::DWORD type,
                     platform::WORD kind);
    bool GetDevNameList(CComboBox& box, platform::DWORD type, platform::WORD kind);
    bool SplitDevAddr(const char* text, std::string& name, std::string& address,
                      std::string& station, platform::DWORD type, platform::WORD kind);
    bool MergeDevAddr(const char* name, const char* address, const char* station, std::string& out,
                      platform::DWORD type);
    bool IsMachineMode(platform::DWORD type, int* lowest, int* highest);
    const Devtbl* GetDevTbl(platform::DWORD type, platform::WORD kind, DEVADRSTR address);
    // The limit entry of an address; the fixed QMR and "~DEV#" entries are this pitcher's own
    // copies, valid until the next call.
    const CDevLimit* GetDevLimit(platform::DWORD key, platform::WORD kind, DEVADRSTR address);
    int MakeDeviceName(std::string& out, platform::DWORD ip, DEVADRSTR address, platform::WORD kind,
                       platform::DWORD type);

protected:
    // The ball's data area while a request is set up or answered; null otherwise.
    platform::BYTE* ballData() const { return m_ball; }

private:
    struct PostedBlock;
    int postBlock(platform::UINT message, std::unique_ptr<PostedBlock> block);
    std::unique_ptr<PostedBlock> takePosted(platform::DWORD key);
    int refusedWhileContinued() const { return CheckThrowBall() ? 9366 : 0; }
    void answerReadDevice(platform::DWORD ballResult, platform::BYTE* ball);
    void answerFindNode(platform::DWORD ballResult, platform::BYTE* ball);
    void failCurrentRequest(platform::DWORD code);
    void markRequest(platform::WORD kind);

    WyrCtrlLink* m_owner;
    std::vector<std::unique_ptr<CLadderTabDLL>> m_ladderTabs;
    platform::DWORD m_requestSize = 0;
    platform::WORD m_currentRequest = 0;
    platform::DWORD m_lastBallResult = 0;
    platform::DWORD m_lastAnswerCode = 0;
    void* m_linkDB = nullptr;
    platform::DWORD m_writeMode = 0;
    std::vector<platform::BYTE> m_readCommand;  // the read command block while it is prepared
    platform::BYTE* m_ball = nullptr;
    // What was sent with the request in flight, to bound the answer.
    platform::DWORD m_sentCompoundCount = 0;
    platform::DWORD m_sentDataBytes = 0;
    std::map<platform::DWORD, std::unique_ptr<PostedBlock>> m_posted;
    platform::DWORD m_nextPostedKey = 1;
    CDevLimit m_fixedLimit{};
};

}  // namespace tolapi
