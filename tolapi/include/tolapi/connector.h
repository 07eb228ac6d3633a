// CConnector: a hidden window registered in a slot of the master image through which two processes
// meet, in one of four kinds (Look, Show, Pitcher, Catcher), with the five window messages of the
// layer, request balls (throw, catch, release) and published tables (publish, enter, attach, grow).
#pragma once

#include "tolapi/comemory.h"
#include "tolapi/export.h"
#include "tolapi/master_image.h"
#include "tolapi/queue_connector.h"

#include "platform/win_types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace tolapi {

enum class EConnector_Kind : int { None = 0, Look = 1, Show = 2, Pitcher = 3, Catcher = 4 };

// Window messages of the connector layer ("slot" is a slot number of the master image).
inline constexpr platform::UINT WM_CNC_CLOSECONNECTOR = 0x23F4;  // wParam sender's slot; returns 1
inline constexpr platform::UINT WM_CNC_THROWBALL =
    0x23F5;  // wParam thrower's slot; OnCatchBall's result
inline constexpr platform::UINT WM_CNC_RELEASEBALL = 0x23F6;  // wParam catcher's slot; returns 0
inline constexpr platform::UINT WM_CNC_CHANGEPROGRAM =
    0x23F7;  // wParam sender's slot, lParam its value
inline constexpr platform::UINT WM_CNC_INTERRUPTCONTACT = 0x2403;  // OnInterrupt's result

// ThrowBall modes.
inline constexpr int kThrowNoWait = 0;      // the answer arrives later as WM_CNC_RELEASEBALL
inline constexpr int kThrowPumpAll = 1;     // pump every message of the thread until answered
inline constexpr int kThrowPumpOwn = 2;     // pump only the connector window's messages
inline constexpr int kThrowQueue = 3;       // through the shared queue, then poll every 1 ms
inline constexpr int kThrowPollNoPost = 4;  // send, then poll every 1 ms; no posted answer

class CORVANE_TOLAPI_EXPORT CConnector {
public:
    CConnector();
    // Ends the connector as its kind does, frees its slot (closed flag set) and destroys its
    // window. Call on the thread that called Init.
    virtual ~CConnector();
    CConnector(const CConnector&) = delete;
    CConnector& operator=(const CConnector&) = delete;

    // Makes the hidden window (owned by `owner`, 0 for none) on the calling thread and registers
    // it: 0, 9332 when already initialised, 9342 no window, 9341 or 9343 from the slot
    // registration.
    virtual int Init(CWYRMaster* master, platform::HWND owner, platform::DWORD id,
                     EConnector_Kind kind);
    // Throws the ball to the partner (Pitcher only) in `mode` (kThrow*): 0 or an error code.
    virtual int ThrowBall(int mode, bool continues);
    virtual void OnCheckBall(platform::DWORD state, void* ball);
    virtual int OnCatchBall(platform::DWORD throwerSlot, void* ball);
    virtual int OnInitShowMemory(int value);
    virtual void OnClosedConnector();
    virtual void OnChangedProgram(platform::UINT wParam, platform::LONG lParam);
    virtual platform::LONG OnInterrupt(platform::UINT wParam, platform::LONG lParam);
    // Messages other than the layer's own (e.g. the requests a pitcher posts to itself).
    virtual platform::LRESULT WindowProc(platform::UINT message, platform::WPARAM wParam,
                                         platform::LPARAM lParam);

    // Identity.
    platform::HWND GetSafeHwnd() const { return m_hwnd; }
    EConnector_Kind GetKind() const { return m_kind; }
    platform::DWORD GetConnectorId() const { return m_connectorId; }
    platform::DWORD GetSlotNo() const { return m_slotNo; }
    CWYRMaster* GetMaster() const { return m_master; }
    CConnectorContents* GetConnector() const;
    CConnectorContents* GetPartner() const;
    CConnectorContents* WyrGetConnector(platform::DWORD slot) const;
    CConnectorContents* WyrFind(platform::DWORD id) const;
    platform::DWORD GetConnectorNo(const CConnectorContents* slot) const;
    CConnectorContents* WyrGetPartner(const CConnectorContents* slot,
                                      platform::DWORD& cursor) const;
    CWYRMemImage* GetMasterImage() const;

    // Locks: the connector's critical section (Pitcher and Catcher), one master-lock level.
    void CriticalLock();
    void CriticalUnlock();
    int _MasterLock();
    int _MasterUnlock();
    int DetachProgram() { return _MasterUnlock(); }
    int GetMasterLockCount() const;

    // A blocking send to the slot's window with all master-lock levels dropped meanwhile.
    platform::LRESULT SendPartner(const CConnectorContents* slot, platform::UINT message,
                                  platform::WPARAM wParam, platform::LPARAM lParam);
    bool CheckThrowBall() const { return m_inFlight != 0 || m_continues != 0; }

    // Pitcher side.
    int CreateBall(platform::DWORD size, platform::DWORD partnerId);
    // The ball's data area for a new request; nullptr when the ball was marked invalid. A ball that
    // holds an earlier answer code is reset to 0 and reused.
    void* TakeBall();
    platform::DWORD GetBallSize() const { return m_block ? m_block->GetMemSize() : 0; }
    void PitcherEnd();

    // Catcher side.
    void* GatReleaseBall(platform::DWORD throwerSlot);
    // The data size of the thrower's ball as the catcher holds it (0 when none).
    platform::DWORD GetCaughtBallSize(platform::DWORD throwerSlot);
    // Writes `state` as the ball's answer code, marks it answered and, unless the thrower polls,
    // posts WM_CNC_RELEASEBALL to it. 0, or 9346 when the thrower's slot is not in use.
    int ReleaseBall(platform::DWORD throwerSlot, platform::DWORD state);
    void CatchEnd();
    // Frees the slots of partners (throwers of a Catcher, Looks of a Show) whose process died
    // without closing, with the balls held for them; returns how many. Call now and then.
    platform::DWORD ReleaseDeadPartners();
    // Whether the thrower in `throwerSlot` is still the one whose ball of `connectorId` and
    // `generation` this catcher holds (an answer finished later goes only to its own request).
    bool HoldsBall(platform::DWORD throwerSlot, platform::DWORD connectorId,
                   platform::WORD generation);

    // Show side.
    int CreateProgram(platform::DWORD size);
    int NewProgram(platform::DWORD size);
    int RefrashProgram();
    void ShowEnd();

    // Look side.
    int Entrance(platform::DWORD partnerId);
    // Takes one master-lock level and keeps it on success (release with DetachProgram).
    int AttachProgram(bool& reopened);
    int SpradProgram(platform::DWORD size);
    void LookEnd();

    // The current block (ball or table) of this connector; nullptr when none.
    CComemory* GetBlock() const { return m_block.get(); }

    // Any kind.
    int ChangedProgram(platform::LONG value);
    int QueCreate(const char* name, int entries);
    void QueConnectorCheck();
    platform::LONG SelfDispach(CQueConnectorMSG* message);
    CQueConnector* GetQueue() const { return m_queue.get(); }

    // Handlers of the layer's messages (also called by SelfDispach).
    platform::LRESULT OnCloseConnector(platform::DWORD senderSlot);
    platform::LRESULT OnThrowBall(platform::DWORD throwerSlot);
    platform::LRESULT OnReleaseBall(platform::DWORD slot);
    platform::LRESULT OnChangeProgram(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnInterruptContact(platform::WPARAM wParam, platform::LPARAM lParam);

protected:
    // Cleared by a pitcher's final result handling of a request that needs several balls.
    void ClearContinuation() { m_continues = 0; }

private:
    friend class CSafeMasterLock;

    // The catcher's own handle of one thrower's ball block (the slot's catcher-handle field holds
    // its key; the field is checked against the entry, as another process may have written it).
    struct CaughtBall {
        platform::DWORD throwerSlot = 0;
        platform::DWORD connectorId = 0;
        platform::WORD generation = 0;
        std::unique_ptr<CComemory> block;
    };

    platform::LRESULT dispatch(platform::UINT message, platform::WPARAM wParam,
                               platform::LPARAM lParam);
    CaughtBall* heldBall(const CConnectorContents* slot);
    void dropBall(CConnectorContents* slot, bool invalidate);
    platform::WORD ownFlags();
    bool partnerGone();
    void markClosed();
    void serviceSentMessages();
    int waitPumping(int mode);
    int waitPolling();
    platform::DWORD queueWaitCheck(uint64_t& lastAliveCheck);

    CWYRMaster* m_master = nullptr;
    EConnector_Kind m_kind = EConnector_Kind::None;
    platform::DWORD m_connectorId = 0;
    platform::DWORD m_slotNo = 0;
    platform::DWORD m_partnerId = 0;
    std::unique_ptr<CComemory> m_block;
    uint8_t m_inFlight = 0;
    uint8_t m_continues = 0;
    std::unique_ptr<std::recursive_mutex> m_critical;
    int m_criticalDepth = 0;
    std::unique_ptr<CQueConnector> m_queue;

    platform::HWND m_hwnd = 0;
    platform::DWORD m_threadId = 0;
    std::map<platform::DWORD, CaughtBall> m_caught;
    platform::DWORD m_nextCaughtKey = 1;
};

}  // namespace tolapi
