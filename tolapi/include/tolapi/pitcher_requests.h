// CPitcCncSvr: a client's pitcher to the data server's catcher 0x10001. It sets up request balls,
// sends device, node, logon and status requests now (a ThrowBall mode) or later from the message
// loop (wait 0), throws a ball again, and hands every answer to a virtual result operation.
#pragma once

#include "tolapi/ball_command.h"
#include "tolapi/connector.h"
#include "tolapi/controller_types.h"
#include "tolapi/device_access_record.h"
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

class BackupFile;
struct QueuedTLItems;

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
    // Each answered block of a backup transfer: by default appends the block to the file (read)
    // or sends the next block of the file (write), and calls the finish operation at the end.
    virtual void OnBackupDataReadRelay(platform::DWORD ballResult, platform::DWORD answerCode,
                                       CBackupDataReadResponse* block);
    virtual void OnBackupDataReadFinish(platform::DWORD, platform::DWORD) {}
    virtual void OnBackupDataWriteRelay(platform::DWORD ballResult, platform::DWORD answerCode,
                                        CBackupDataWriteResponse* block);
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

    // Backup-memory transfers (backup_transfer.cpp). A read copies data type 1 to 7 of the node's
    // backup memory into `path` (replaced on success only, or appended to); a write sends a file of
    // type 1 back. Read right (9368) for a read, write right (9369) for a write; 9357 unknown node,
    // 9354 type, 9366 a transfer already open, 9356 the file cannot be opened, 9359 a file of
    // 98305 bytes or more, 9355 the file cannot be written or read. wait 0 queues the transfer;
    // otherwise the ThrowBall mode of every block. The end reaches OnBackupData*Finish.
    int BackupDataRead(const char* path, const char* node, int type, int append, int wait);
    int BackupReadDirect(platform::WORD itemCode, platform::DWORD ip, int mode);
    int BackupDataWrite(const char* path, const char* node, int type, int wait);
    int BackupWriteDirect(platform::WORD itemCode, platform::DWORD ip, int mode);
    // True while a transfer file is open.
    bool IsBackupFileOpen() const { return m_backupFile != nullptr; }

    // TL items (tl_item_requests.cpp). The out arrays belong to the caller and must stay valid
    // until the answer; n of them each. wait 0 queues the request, otherwise the ThrowBall mode.
    // Result: the ball result of the answer when it was waited for, 0 when queued, or the code of
    // the refusal (9368, 9369, 9585, 9366, 9406) or of the transport.
    int RegistTLItems(platform::DWORD n, CDevSpecification* specs, CTLItemHandle* handlesOut,
                      int wait);
    int RegistTLItemsDirect(platform::DWORD n, CDevSpecification* specs, CTLItemHandle* handlesOut,
                            int mode);
    int DeleteTLItems(platform::DWORD n, CTLItemHandle* handles, int wait);
    int DeleteTLItemsDirect(platform::DWORD n, CTLItemHandle* handles, int mode);
    int ReadTLItems(platform::DWORD n, CTLItemHandle* handles, platform::DWORD* results,
                    void** buffers, platform::DWORD option, int wait, SDBBall* db);
    int ReadTLItemsDirect(platform::DWORD n, CTLItemHandle* handles, platform::DWORD* results,
                          void** buffers, platform::DWORD option, int mode, SDBBall* db);
    int WriteTLItems(platform::DWORD n, CTLItemHandle* handles, platform::DWORD* results,
                     void** data, int wait, SDBBall* db);
    int WriteTLItemsDirect(platform::DWORD n, CTLItemHandle* handles, platform::DWORD* results,
                           void** data, int mode, SDBBall* db);
    int PollingView(const char* name, platform::DWORD value, CDevSpecification* spec);

    // Database requests (database_requests.cpp), sent in mode 4: the result is the first non-zero
    // of ball result and answer code, 9585 for a closed handle, or the transport's code.
    int OpenDB(void** handle, const char* name, platform::HWND window, platform::DWORD message,
               bool flag);
    int DispDB();
    int SaveDB(const char* path);
    int UpdateSurface(void* handle, platform::BYTE* data, platform::DWORD size,
                      platform::HWND window, platform::DWORD message);
    int DBCtrl(void* handle, platform::DWORD code, SDataBaseStatus* status, platform::HWND window,
               platform::DWORD message);
    int GetMaxFileNo(void* handle, platform::DWORD* file);
    int GetMaxIndex(void* handle, platform::DWORD file, platform::DWORD* index);
    int GetPositionTimeToIndex(void* handle, platform::LONG time, platform::DWORD value,
                               platform::DWORD* file, platform::DWORD* index);
    int GetPositionIndexToTime(void* handle, platform::DWORD file, platform::DWORD index,
                               platform::LONG* time);
    int GetCatalog(void* handle, platform::LONG from, platform::DWORD option, double value,
                   int bits, platform::BYTE* out);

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
    // The name of a device: its QMR or "~DEV#" symbol's, else the controller type's text. A caller
    // that knows the node has no such symbol (CWyrCtrl::HasDeviceSymbols) may skip their look-up.
    int MakeDeviceName(std::string& out, platform::DWORD ip, DEVADRSTR address, platform::WORD kind,
                       platform::DWORD type, bool lookUpSymbols = true);

protected:
    // The ball's data area while a request is set up or answered; null otherwise.
    platform::BYTE* ballData() const { return m_ball; }

private:
    struct PostedBlock;
    // Handlers of the transfer, TL-item and database answers and queued requests; false when the
    // kind or message is not theirs.
    bool answerTransfer(platform::WORD kind, platform::DWORD ballResult, platform::BYTE* ball);
    bool answerTLItems(platform::WORD kind, platform::DWORD ballResult, platform::BYTE* ball);
    bool answerDatabase(platform::WORD kind, platform::DWORD ballResult, platform::BYTE* ball);
    bool handleQueuedTransfer(platform::UINT message, platform::WPARAM wParam,
                              platform::LPARAM lParam);
    bool handleQueuedTLItems(platform::UINT message, platform::WPARAM wParam);
    void finishTLItems(platform::WORD kind, platform::DWORD result);
    // Sends a database request in mode 4; `body` is the request from offset 24 on.
    int databaseRequest(platform::WORD noted, platform::WORD kind,
                        const std::vector<platform::BYTE>& body, platform::DWORD ballSize,
                        void** outDatabase, SDataBaseStatus* outStatus, platform::BYTE* outCatalog,
                        platform::DWORD catalogBits);
    // Answers of the database requests (kinds 263, 264 to 266, 267, 268).
    void OnOpenDBFinish(platform::DWORD ballResult, platform::BYTE* ball);
    void OnDispDBFinish(platform::DWORD ballResult, platform::BYTE* ball);
    void OnDBCtrlFinish(platform::DWORD ballResult, platform::BYTE* ball);
    void OnGetCatalogFinish(platform::DWORD ballResult, platform::BYTE* ball);
    void endBackupRead(platform::DWORD ballResult, platform::DWORD answerCode);
    void endBackupWrite(platform::DWORD ballResult, platform::DWORD answerCode);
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
    // Backup transfers: the open file and, for a write, the file bytes still to send.
    std::unique_ptr<BackupFile> m_backupFile;
    platform::DWORD m_backupRemaining = 0;
    bool m_backupWriteFailed = false;  // a read block could not be written: the read ends in 9355
    // TL-item and database requests in flight: the caller's out-pointers, and what was sent.
    CTLItemHandle* m_outHandles = nullptr;
    platform::DWORD* m_outResults = nullptr;
    void** m_outBuffers = nullptr;
    void** m_outDatabase = nullptr;
    SDataBaseStatus* m_outStatus = nullptr;
    platform::BYTE* m_outCatalog = nullptr;
    platform::DWORD m_sentItemCount = 0;
    std::vector<platform::DWORD> m_sentItemSizes;  // each item's handle size
    platform::DWORD m_sentCatalogBits = 0;
    std::map<platform::DWORD, std::unique_ptr<QueuedTLItems>> m_queuedTL;
};

}  // namespace tolapi
