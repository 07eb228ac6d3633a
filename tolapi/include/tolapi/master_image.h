// The master image "Corvane_Net_": program status words, the access level and 2000 connector
// slots shared by every process of the system, and CWYRMaster, a process's accessor of it with
// the slot services of the connector layer. Layout: doc/formats/tolapi-master-image.md.
#pragma once

#include "tolapi/comemory.h"
#include "tolapi/export.h"

#include "platform/win_types.h"

#include <cstddef>
#include <string>

namespace tolapi {

#pragma pack(push, 1)
// One connector slot (22 bytes).
struct CConnectorContents {
    platform::DWORD connectorId;  // application id (high word) | slot number (low word)
    platform::DWORD window;       // the connector's hidden window; 0: the slot is free
    platform::DWORD partner;      // slot number of the partner (a Look's Show, a Pitcher's Catcher)
    platform::WORD flags;         // kSlot* bits
    platform::WORD generation;    // of the connector's current block; part of the block's name
    platform::WORD sequence;      // 1 .. 65534, then 1 again
    platform::DWORD catcherHandle;  // the catcher process's own index of this slot's ball block
};

inline constexpr int kProgramStatusWords = 4;
inline constexpr int kServerValues = 10;
inline constexpr int kMaxSlots = 2000;

// The data area of the master image: an 84-byte header and the slots.
struct CWYRMemImage {
    platform::DWORD programStatus[kProgramStatusWords];  // 0 not running, 1 starting, 2 running
    platform::WORD serverValueCount;  // published server values (a client copies <= 10)
    platform::WORD serverWord;
    platform::DWORD serverValues[kServerValues];
    platform::DWORD accessLevel;  // 15, 7, 3 or 1
    platform::WORD version;       // kMasterImageVersion
    platform::WORD reserved1;
    platform::DWORD slotsInUse;
    // Advanced by every change of a published table (see CWYRMaster::NoteTableChange); was a
    // reserved DWORD, 0 in an image whose processes never change a table.
    platform::DWORD tableChanges;
    platform::DWORD slotCount;  // 0 until the creator has initialised the image
    platform::DWORD nextFree;   // where the search for a free slot starts
    CConnectorContents slots[kMaxSlots];
};
#pragma pack(pop)

static_assert(sizeof(CConnectorContents) == 4 + 4 + 4 + 2 + 2 + 2 + 4, "connector slot: 22 bytes");
static_assert(offsetof(CConnectorContents, flags) == 12 &&
                  offsetof(CConnectorContents, generation) == 14 &&
                  offsetof(CConnectorContents, sequence) == 16 &&
                  offsetof(CConnectorContents, catcherHandle) == 18,
              "connector slot offsets");
inline constexpr platform::DWORD kMasterHeaderSize =
    4 * 4 + 2 + 2 + 4 * 10 + 4 + 2 + 2 + 4 + 4 + 4 + 4;
static_assert(kMasterHeaderSize == 84, "master header: 84 bytes");
static_assert(offsetof(CWYRMemImage, serverValueCount) == 16 &&
                  offsetof(CWYRMemImage, serverValues) == 20 &&
                  offsetof(CWYRMemImage, accessLevel) == 60 &&
                  offsetof(CWYRMemImage, version) == 64 &&
                  offsetof(CWYRMemImage, slotsInUse) == 68 &&
                  offsetof(CWYRMemImage, tableChanges) == 72 &&
                  offsetof(CWYRMemImage, slotCount) == 76 &&
                  offsetof(CWYRMemImage, nextFree) == 80 && offsetof(CWYRMemImage, slots) == 84,
              "master header offsets");
inline constexpr platform::DWORD kMasterImageSize = kMasterHeaderSize + 22 * kMaxSlots;
static_assert(sizeof(CWYRMemImage) == kMasterImageSize && kMasterImageSize == 44084,
              "master image: 44084 bytes");

inline constexpr const char* kMasterImageName = "Corvane_Net_";
inline constexpr platform::WORD kMasterImageVersion = 4100;
inline constexpr platform::DWORD kFirstFreeSlot = 16;  // slots 1 to 15 are fixed identities

// Slot flags.
inline constexpr platform::WORD kSlotEntered = 1;       // a Look has opened its partner's table
inline constexpr platform::WORD kSlotClosed = 2;        // the link is dead
inline constexpr platform::WORD kSlotPublished = 8;     // owns a published table block
inline constexpr platform::WORD kSlotAnswered = 16;     // the ball is free: answered, or new
inline constexpr platform::WORD kSlotThrown = 32;       // a ball waits to be caught
inline constexpr platform::WORD kSlotRenewed = 64;      // the ball block was made anew
inline constexpr platform::WORD kSlotNoPostBack = 128;  // the thrower polls for the answer

// Fixed connector ids of the data server.
inline constexpr platform::DWORD kServerCatcherId = 0x10001;
inline constexpr platform::DWORD kEditorCatcherId = 0x20001;

// The name of a connector's block: "Corvane_Net_" + id in lower-case hex + "_" + generation in hex.
CORVANE_TOLAPI_EXPORT std::string ConnectorBlockName(platform::DWORD connectorId,
                                                     platform::WORD generation);

// The sequence counter after `sequence`: 1 .. 65534, then 1 (never 0 or 65535).
CORVANE_TOLAPI_EXPORT platform::WORD NextSequence(platform::WORD sequence);

class CORVANE_TOLAPI_EXPORT CWYRMaster {
public:
    CWYRMaster() = default;
    CWYRMaster(const CWYRMaster&) = delete;
    CWYRMaster& operator=(const CWYRMaster&) = delete;

    // Opens or creates the master image: 0, or 9333 for an image older than version 4100, or 9346
    // when the image stays half made because its creator is gone. An image that cannot be created
    // or opened shows message 9330 and ends the process with 9330 (returns 9330 only when a test's
    // exit handler keeps the process alive).
    platform::DWORD Open();
    void Close();
    bool IsOpen() const { return m_image != nullptr; }

    // The reference count of the owning client handle; Release closes the image at 0.
    int AddRef() { return ++m_refCount; }
    int Release();

    CWYRMemImage* GetImage() const { return m_image; }
    // Slot count bounded by what the block holds: the header is written by other processes.
    platform::DWORD SlotCount() const;

    // The table change counter. Every writer of a published table (nodes, symbols, actions,
    // device limits, controller types, action modules: a block made anew or an edit in place)
    // calls NoteTableChange while it holds the master lock, so a reader that keeps what it derived
    // from the tables can tell with one load that they did not change since it looked (under the
    // master lock). The block's data area starts 8 bytes into a page, so the counter is aligned.
    void NoteTableChange() const;
    platform::DWORD TableChanges() const;

    // The master lock (recursive per thread; fatal 9331 after 20000 ms).
    int ComLock() { return m_memory.ComLock(); }
    int ComUnlock() { return m_memory.ComUnlock(); }
    int GetComLockCount() const { return m_memory.GetComLockCount(); }

    // Slot services; call them under the master lock.
    // Registers a connector: 0 with *connectorId and *slotNo, 9341 no free slot (or fewer than 17
    // slots, or a fixed slot beyond the slot count), 9343 the fixed slot is in use. A slot whose
    // owner process is gone counts as free.
    platform::DWORD RegisterConnector(platform::DWORD id, platform::HWND window,
                                      platform::DWORD* connectorId, platform::DWORD* slotNo);
    // Whether the process that registered the slot still lives (its window is still a window).
    static bool SlotOwnerAlive(const CConnectorContents& slot);
    // Frees a slot in use: no window, closed, no partner, one slot fewer in use.
    void FreeSlot(CConnectorContents* slot);
    // Frees every slot in use whose owner process is gone; returns how many.
    platform::DWORD ReclaimDeadSlots();
    // The slot `n` when n is below the slot count and the slot is in use, else nullptr.
    CConnectorContents* FindSlot(platform::DWORD n) const;
    // The next slot from `cursor` on that is in use, not closed and whose partner is `n`; the
    // cursor moves past it. Start the cursor at 1. nullptr at the end.
    CConnectorContents* EnumPartners(platform::DWORD n, platform::DWORD& cursor) const;
    // The number of a slot of this image; 0 for anything else.
    platform::DWORD SlotNumber(const CConnectorContents* slot) const;
    // Makes the next block of the slot's connector (generation + 1) with `size` data bytes. Only a
    // block that did not exist counts: then the slot's generation and sequence advance, `flags` are
    // ORed into its flags and `block` holds the new block (0). Otherwise 9342 and the slot, and
    // whatever block the caller held, stay as they were.
    platform::DWORD CreateBlock(CConnectorContents* slot, platform::DWORD size,
                                platform::WORD flags, CComemory& block) const;

private:
    platform::DWORD waitForCreator();

    CComemory m_memory;
    int m_refCount = 0;
    CWYRMemImage* m_image = nullptr;
};

}  // namespace tolapi
