// The shared request queue "Corvane_Net_QueConnector": a ring of 20-byte entries (CQueConnectorMSG)
// in one shared block that any number of producers fill and one consumer drains, and CQueConnector,
// a connector's accessor of it. Layout: doc/formats/tolapi-queue-connector.md.
#pragma once

#include "tolapi/comemory.h"
#include "tolapi/export.h"

#include "platform/win_types.h"

#include <cstddef>
#include <functional>
#include <string>

namespace tolapi {

#pragma pack(push, 1)
struct CQueConnectorMSG {
    platform::DWORD state;  // kQueFree, kQueWaiting, kQueDoneZero, or the handler's result
    platform::DWORD hwnd;   // the connector window the message is meant for (not used to dispatch)
    platform::DWORD message;
    platform::DWORD wParam;
    platform::DWORD lParam;
};
struct CQueConnectorHead {
    platform::DWORD writePos;  // the entry the next put uses
    platform::DWORD readPos;   // the entry the consumer handles next
    platform::DWORD entries;
};
#pragma pack(pop)
static_assert(sizeof(CQueConnectorMSG) == 5 * 4, "queue entry: 20 bytes");
static_assert(offsetof(CQueConnectorMSG, message) == 8 && offsetof(CQueConnectorMSG, lParam) == 16,
              "queue entry offsets");
static_assert(sizeof(CQueConnectorHead) == 3 * 4, "queue head: 12 bytes");

inline constexpr const char* kQueConnectorName = "Corvane_Net_QueConnector";
inline constexpr int kQueConnectorEntries = 2000;
inline constexpr platform::DWORD kQueFree = 0;
inline constexpr platform::DWORD kQueWaiting = 0xFFFFFFFEu;
inline constexpr platform::DWORD kQueDoneZero = 0xFFFFFFFFu;  // handled with result 0

// Data size of a queue block of `entries` entries.
constexpr platform::DWORD QueBlockSize(int entries) {
    return static_cast<platform::DWORD>(sizeof(CQueConnectorHead) +
                                        sizeof(CQueConnectorMSG) * entries);
}
static_assert(QueBlockSize(kQueConnectorEntries) == 40012, "queue block of 2000 entries");

class CORVANE_TOLAPI_EXPORT CQueConnector {
public:
    // Called about every millisecond while a sender waits: 0 keeps waiting, any other value ends
    // the wait with that result.
    using WaitCheck = std::function<platform::DWORD()>;
    // Tells whether the producer of a handled entry is gone, so that its entry may be reused.
    using ProducerGone = std::function<bool(const CQueConnectorMSG& entry)>;

    // Opens the queue block `name` with room for `entries` entries, creating it (QueInit) when it
    // does not exist. 0, or 9342 when it can be neither created nor opened or is not a usable
    // queue.
    platform::DWORD QueCreate(const std::string& name, int entries);

    // Puts a waiting entry; 0 with its index, 9341 when the queue is full or the entry at the write
    // position is still taken, 9342 for a damaged queue.
    platform::DWORD QuePut(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                           platform::LPARAM lParam, platform::DWORD* index);
    // Puts (retrying every 1 ms while full) and waits, polling every 1 ms, for the entry's result,
    // which it collects (the entry is free again). `check` may end either wait; without one the
    // wait ends with 9346 once `hwnd` is no longer a window. An entry given up while still waiting
    // is withdrawn: its message becomes 0, so it does nothing when handled and is reused after.
    platform::DWORD QueSend(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                            platform::LPARAM lParam, const WaitCheck& check = {});
    // Copies the entry at the read position; false when the queue is empty or damaged.
    bool QuePeek(CQueConnectorMSG* out);
    // Stores the result of the entry at the read position (0 as 0xFFFFFFFF) and advances.
    void QueDone(platform::DWORD result);

    void setProducerGone(ProducerGone producerGone) { m_producerGone = std::move(producerGone); }
    bool IsOpen() const { return m_block.IsOpen(); }
    // The entry count actually usable: the head's count bounded by the block's real size.
    platform::DWORD EntryCount() const;

private:
    CQueConnectorHead* head() const { return static_cast<CQueConnectorHead*>(m_block.MemAccess()); }
    CQueConnectorMSG* entry(platform::DWORD index) const;
    bool positionsValid(platform::DWORD count) const;
    void withdraw(platform::DWORD index);

    CComemory m_block;
    ProducerGone m_producerGone;
};

}  // namespace tolapi
