// Fuzz entry point for the readers of the published tables: the first byte picks the table, the
// rest is its data area as the server (or a damaged block) might have left it. Readers must stay
// inside the area whatever its counts, sizes and end flags say.
#include "tolapi/controller_types.h"
#include "tolapi/published_tables.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int pick = data[0] % 5;
    // A private copy of exactly the input's size, so any read past it is caught by the sanitizers.
    std::vector<tolapi::BYTE> area(data + 1, data + size);
    const tolapi::BYTE* bytes = area.empty() ? nullptr : area.data();
    switch (pick) {
        case 0:
            tolapi::ForEachNodeProperty(bytes, area.size(), [](const tolapi::CNodeProperty& node) {
                return node.Size == tolapi::kNodePropertyFullSize || node.Size != 0;
            });
            break;
        case 1:
            if (area.size() >= 4) {
                const auto* table = reinterpret_cast<const tolapi::CProgramATTImage*>(bytes);
                table->GetObjectNo("TolCsv.ActionContent", area.size());
                if (table->GetAttachment(table->usableCount(area.size()) + 1, area.size()) !=
                    nullptr)
                    std::abort();
            }
            tolapi::UsableSymbolCount(bytes, area.size());
            break;
        case 2: {
            const tolapi::CDevLimitTbl* table = tolapi::FindDevLimitTbl(bytes, area.size(), 16);
            tolapi::FindDevLimitEntry(table, 0, 0x1000);
            tolapi::FindDevLimitEntry(table, 1, 0x0600);
            break;
        }
        default: {
            // One controller-type record: its table block.
            tolapi::CLadderTab table;
            table.Init("fuzz", bytes, area.size());
            table.GetDevTbl(0, tolapi::DEVADRSTR{0x1000, 0});
            table.GetDevTbl(1, tolapi::DEVADRSTR{0x0600, 0});
            table.GetDefaultExtendedChgAscii();
            tolapi::CLadderTab::DeleteDevLImitTbl(table.CreateDevLimitTbl());
            break;
        }
    }
    return 0;
}
