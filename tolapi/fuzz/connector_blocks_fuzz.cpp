// Fuzz entry point for the readers of the connector layer's shared blocks: the queue's head and
// entries, and the master image's header and slots, as another process might have left them.
// The first byte picks the block; the rest is written over its data area before it is used.
#include "tolapi/master_image.h"
#include "tolapi/queue_connector.h"

#include "testing/fuzz_home.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void fuzzQueue(const uint8_t* data, size_t size) {
    // Kept for the whole run and never destroyed: the platform's own tables may go first at exit.
    static auto& queue = *new tolapi::CQueConnector;
    static bool opened = queue.QueCreate("Corvane_Net_QueFuzz", 8) == 0;
    check(opened);
    static auto& raw = *new tolapi::CComemory;
    static bool rawOpened =
        raw.ComMemOpen(false, "Corvane_Net_QueFuzz", 0, false) == tolapi::kComMemOpened;
    check(rawOpened);
    std::memcpy(raw.MemAccess(), data, std::min<size_t>(size, raw.GetMemSize()));
    queue.setProducerGone(
        [](const tolapi::CQueConnectorMSG& entry) { return (entry.wParam & 1) != 0; });
    check(queue.EntryCount() <= 8);
    tolapi::CQueConnectorMSG entry{};
    for (int i = 0; i < 4 && queue.QuePeek(&entry); ++i)
        queue.QueDone(static_cast<platform::DWORD>(i));
    platform::DWORD index = 0xFFFFFFFF;
    if (queue.QuePut(1, 0x2403, 0, 0, &index) == 0) check(index < 8);
}

void fuzzMaster(const uint8_t* data, size_t size) {
    static auto& master = *new tolapi::CWYRMaster;
    static bool opened = master.Open() == 0;
    check(opened);
    auto* image = master.GetImage();
    std::memcpy(image, data, std::min<size_t>(size, tolapi::kMasterImageSize));
    check(master.SlotCount() <= tolapi::kMaxSlots);
    platform::DWORD id = 0, slot = 0;
    if (master.RegisterConnector(size > 1 ? data[1] : 0, 7, &id, &slot) == 0)
        check(slot < master.SlotCount());
    platform::DWORD cursor = 1;
    int found = 0;
    while (master.EnumPartners(size > 2 ? data[2] : 0, cursor) != nullptr)
        check(++found <= tolapi::kMaxSlots);
    for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
        platform::DWORD n = 0;
        std::memcpy(&n, data + i, 4);
        if (auto* slotFound = master.FindSlot(n)) check(master.SlotNumber(slotFound) == n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    testing_support::ensureFuzzHome();
    if (data[0] % 2 == 0) {
        fuzzQueue(data + 1, size - 1);
    } else {
        fuzzMaster(data + 1, size - 1);
    }
    return 0;
}
