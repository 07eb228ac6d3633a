// CGraphCalculator: the update flags of the two screens and the simple-type result block.
#include "chartkit/chart_kit.h"
#include "chartkit/data_source.h"

#include <cstdlib>
#include <cstring>

namespace chartkit {

// Hands out the values of the item fields as one block per screen and rebuilds it only when
// something has changed. Dirty asks for a new read and a new block, UpdateData only for a new
// block; both notify the graph display. CalculateSimpleType then works off the flags: first the
// read, then the block. The caller holds the block and passes it in again for reuse.
CGraphCalculator::CGraphCalculator() = default;
CGraphCalculator::~CGraphCalculator() = default;

DWORD CGraphCalculator::OnAttach(STallyScope* view, platform::HWND parent) {
    CTallyScopeObject::OnAttach(view, parent);
    m_pointers.InitDBPtr(view);
    return 0;
}

DWORD CGraphCalculator::CalculateSimpleType(int screen, SSimpleTypeResult*& block) {
    DWORD& flags = m_flags[index(screen)];
    if ((flags & kFlagRead) != 0) {
        if (DWORD r = OneTimeRead(screen, (flags & kFlagOption) != 0)) return r;
    }
    // A block belongs to one screen; with another screen's block the changed flag stays set for a
    // later call.
    if (block != nullptr && block->screen != static_cast<DWORD>(screen)) return kOtherScreen;
    // flags refers to the element that OneTimeRead has just updated. Without a change the caller's
    // block is still current.
    if ((flags & kFlagChanged) == 0) return 0;
    CGDBTable* table = m_pointers.m_table;
    const DWORD fields = table != nullptr ? table->GetFieldCount() : 0;
    // Room is made for all fields, though only item fields are entered, so the entries cannot
    // overrun the block.
    const size_t needed = kHeaderSize + sizeof(SSimpleTypeEntry) * static_cast<size_t>(fields);
    if (block == nullptr || block->size < needed) {
        auto* made = static_cast<SSimpleTypeResult*>(std::malloc(needed));
        // The old block and the changed flag are untouched here, so the next call tries again.
        if (made == nullptr) return 9579;
        FreeCalculateSimpleTypeResult(block);
        block = made;
        std::memset(block, 0, kHeaderSize);
        block->size = static_cast<DWORD>(needed);
        block->screen = static_cast<DWORD>(screen);
    }
    DWORD count = 0;
    if (table != nullptr) {
        SSimpleTypeEntry* entries = block->entries();
        CAutoIndex cursor;
        while (CGDBField* field = table->FindField(kFieldTypeItem, cursor)) {
            // Only fields with status 0 are entered, so count can be smaller than the number of
            // item fields.
            if (field->GetPropertyStatus() != 0) continue;
            SSimpleTypeEntry entry{FieldKey(field), field->GetPropertyValue()};
            std::memcpy(&entries[count++], &entry, sizeof(entry));
        }
    }
    block->count = count;
    flags &= ~kFlagChanged;
    return 0;
}

void CGraphCalculator::FreeCalculateSimpleTypeResult(SSimpleTypeResult* block) {
    std::free(block);
}

DWORD CGraphCalculator::OneTimeRead(int screen, bool option) {
    CChartKit* framework = m_pointers.m_framework;
    CDataSource* source = m_pointers.m_source;
    DWORD r = 1;
    if (framework != nullptr && source != nullptr)
        r = source->OneTimeRead(framework->DisplayScreenTypeToDSHnale(screen), option);
    // The read request is cleared even when the read failed; it is repeated only after a new
    // request such as Dirty.
    m_flags[index(screen)] &= ~(kFlagRead | kFlagOption);
    return r;
}

void CGraphCalculator::Dirty(int screen) {
    m_flags[index(screen)] |= kFlagRead | kFlagChanged;
    changed();
}

void CGraphCalculator::UpdateData(int screen) {
    m_flags[index(screen)] |= kFlagChanged;
    changed();
}

void CGraphCalculator::UpdateDatas() {
    UpdateData(0);
    UpdateData(1);
}

void CGraphCalculator::changed() {
    CChartKit* framework = m_pointers.m_framework;
    if (framework != nullptr && framework->GetGraphDisplay() != nullptr)
        framework->GetGraphDisplay()->OnChangedData();
}

}  // namespace chartkit
