// CGDBTable: the ordered fields of a view or database, their ids, searches, merging of surface
// fields, the exchange with the field dialogs and the archive format with its load modes.
#include "chartkit/gdb_field.h"

#include "chartkit/data_source.h"
#include "chartkit/permancence_stream.h"
#include "chartkit/text_permancence.h"

#include "chartkit/system_error_codes.h"

#include <filesystem>
#include <vector>

namespace chartkit {

// Keeps an ordered list of fields and properties that the table owns: what is added belongs to it
// and is deleted on removal. AddField numbers fields from m_idBase, so ids follow the order of
// adding while positions shift on removal. Loading runs through callbacks: OnPermancence stores
// the mode and data source in members, and OnLoadClass then adds each stored field as it is or
// merges it with the fields already there. A cache remembers the last search by type and rank, so
// code that changes m_fields has to empty it.
CGDBTable::CGDBTable() = default;

CGDBTable::~CGDBTable() {
    m_fields.DeleteAll();
    m_properties.DeleteAll();
}

// Rank and position 0xFFFFFFFF stand for "before the first": adding one wraps to 0, so the next
// ranked search starts at position 0.
void CGDBTable::emptyCache() {
    m_cacheType = 0;
    m_cacheField = nullptr;
    m_cacheRank = 0xFFFFFFFFu;
    m_cachePosition = 0xFFFFFFFFu;
}

// The caller owns the returned copy.
CGDBTable* CGDBTable::clone() const {
    auto* copy = new CGDBTable;
    CopyTo(*copy);
    return copy;
}

void CGDBTable::CopyTo(CGDBTable& dest) const {
    // Copying onto itself would delete the source's fields before they are read.
    if (&dest == this) return;
    // Taking the id base along lets fields added to the copy continue the numbering of the source.
    dest.m_idBase = m_idBase;
    dest.emptyCache();
    dest.m_properties.DeleteAll();
    dest.m_fields.DeleteAll();
    for (DWORD i = 0; i < m_properties.GetCount(); ++i) {
        CGDBProperty* p = m_properties.GetAt(i)->clone();
        if (!dest.m_properties.Add(p)) delete p;
    }
    for (DWORD i = 0; i < m_fields.GetCount(); ++i) {
        CGDBField* f = m_fields.GetAt(i)->clone();
        if (!dest.m_fields.Add(f)) delete f;
    }
}

DWORD CGDBTable::AddField(DWORD type, CGDBField*& out) {
    auto* field = new CGDBField(type, m_idBase);
    if (!m_fields.Add(field)) {
        delete field;
        out = nullptr;
        return kErrorFileStructure;
    }
    // The base moves only once the field is in the table, so a failed add uses up no id.
    ++m_idBase;
    emptyCache();
    out = field;
    return 0;
}

DWORD CGDBTable::AddField(DWORD type, const SPropertyFoundation* set, CGDBField*& out) {
    if (DWORD r = AddField(type, out)) return r;
    if (DWORD r = out->AddFieldPropretys(set)) {
        // The table stays as it was, id base included.
        removeAt(m_fields.GetCount() - 1);
        --m_idBase;
        out = nullptr;
        return r;
    }
    return 0;
}

// The set ends at the first entry with field type 0, and a null set adds nothing. Fields added
// before a failing entry stay in the table.
DWORD CGDBTable::AddFields(const SFieldFoundation* set) {
    for (const SFieldFoundation* f = set; f != nullptr && f->dwFieldType != 0; ++f) {
        CGDBField* field = nullptr;
        if (DWORD r = AddField(f->dwFieldType, f->pProperties, field)) return r;
    }
    return 0;
}

DWORD CGDBTable::GetFieldCount(DWORD type) const {
    DWORD n = 0;
    for (DWORD i = 0; i < m_fields.GetCount(); ++i) n += m_fields.GetAt(i)->GetFieldType() == type;
    return n;
}

// The search starts one behind the cursor and leaves the cursor on the match, so repeated calls
// walk through the fields of one type. After the last match the cursor stands at the count, and
// further calls keep returning null.
CGDBField* CGDBTable::FindField(DWORD type, CAutoIndex& cursor) const {
    for (DWORD i = cursor.m_index + 1; i < m_fields.GetCount(); ++i) {
        if (m_fields.GetAt(i)->GetFieldType() == type) {
            cursor.m_index = i;
            return m_fields.GetAt(i);
        }
    }
    cursor.m_index = m_fields.GetCount();
    return nullptr;
}

CGDBField* CGDBTable::FindField(DWORD id) const {
    DWORD count = m_fields.GetCount();
    m_lastLooks = 0;
    if (count == 0) return nullptr;  // no modulo by an empty table
    // Ids count from 1 after AllReset, so without removals id 7 stands at position 6 and the first
    // look hits. After removals the search wraps round: with ids 1, 2, 4, 5, id 4 starts at
    // position 3 and is found at position 2 on the fourth look.
    DWORD start = (id - 1) % count;
    for (DWORD look = 0; look < count; ++look) {
        CGDBField* f = m_fields.GetAt((start + look) % count);
        m_lastLooks = look + 1;
        if (f->GetFieldID() == id) return f;
    }
    return nullptr;
}

// Finds the field with zero-based rank n among those of one type. Going upwards, it resumes at the
// cached position: after rank 2, rank 3 only looks at the fields behind it.
CGDBField* CGDBTable::FindField(DWORD type, DWORD n) {
    if (m_cacheType == type && m_cacheRank == n && m_cacheField != nullptr) return m_cacheField;
    // The cached walk only runs forwards, so another type or a smaller rank starts again from the
    // front.
    if (m_cacheType != type || m_cacheRank == 0xFFFFFFFFu || n < m_cacheRank) {
        m_cacheRank = 0xFFFFFFFFu;
        m_cachePosition = 0xFFFFFFFFu;
        m_cacheField = nullptr;
    }
    m_cacheType = type;
    CAutoIndex cursor;
    cursor.m_index = m_cachePosition;
    while (CGDBField* f = FindField(type, cursor)) {
        // From the start value 0xFFFFFFFF this wraps to 0 on the first match.
        ++m_cacheRank;
        m_cachePosition = cursor.m_index;
        if (m_cacheRank == n) {
            m_cacheField = f;
            return f;
        }
    }
    emptyCache();
    return nullptr;
}

// Returns the first field from position start on that EquField takes as equal; the merges use it
// to recognise duplicates.
CGDBField* CGDBTable::FindField(const CGDBField* like, DWORD start) const {
    for (DWORD i = start; i < m_fields.GetCount(); ++i) {
        if (m_fields.GetAt(i)->EquField(like)) return m_fields.GetAt(i);
    }
    return nullptr;
}

void CGDBTable::removeAt(DWORD index) {
    CGDBField* f = m_fields.GetAt(index);
    if (f == nullptr) return;
    // The list only lets go of the pointer here; the delete that follows ends the field itself.
    m_fields.RemoveAt(index);
    delete f;
    emptyCache();
}

void CGDBTable::RemoveField(DWORD id) {
    for (DWORD i = 0; i < m_fields.GetCount(); ++i) {
        if (m_fields.GetAt(i)->GetFieldID() == id) return removeAt(i);
    }
}

// Compares addresses without touching the field, so a pointer that is not in the table changes
// nothing.
void CGDBTable::RemoveField(CGDBField* field) {
    for (DWORD i = 0; i < m_fields.GetCount(); ++i) {
        if (m_fields.GetAt(i) == field) return removeAt(i);
    }
}

void CGDBTable::RemoveFieldIndex(DWORD index) {
    removeAt(index);
}

// Replaces the fields of one type by the list, while fields of other types keep their order. With
// A1 B1 A2 B2 and the list A2 A3 A1 the result is A2 B1 A3 B2 A1. Places beyond a shorter list
// close up. The table owns the listed fields afterwards.
void CGDBTable::Exchange(DWORD type, CGDBField* const list[], DWORD n) {
    std::vector<CGDBField*> places;
    DWORD count = m_fields.GetCount();
    DWORD searchFrom = 0;
    for (DWORD i = 0; i < count; ++i) {
        CGDBField* f = m_fields.GetAt(i);
        if (f->GetFieldType() != type) {
            places.push_back(f);
            continue;
        }
        bool listed = false;
        for (DWORD k = 0; k < n && !listed; ++k) {
            // The search goes on behind the last hit, so a list in table order needs one
            // comparison per field. With n 0 the loop body, and with it the modulo, is not
            // reached.
            DWORD at = (searchFrom + k) % n;
            if (list[at] == f) {
                listed = true;
                searchFrom = at + 1;
            }
        }
        // Fields of this type that the list leaves out are dropped for good; listed ones live on
        // and are only put in a new place.
        if (!listed) delete f;
        places.push_back(nullptr);
    }
    DWORD next = 0;
    std::vector<CGDBField*> result;
    for (CGDBField* f : places) {
        if (f != nullptr) {
            result.push_back(f);
        } else if (next < n) {
            result.push_back(list[next++]);
        }
    }
    while (next < n) result.push_back(list[next++]);
    while (m_fields.GetCount() > 0) m_fields.RemoveAt(m_fields.GetCount() - 1);
    for (CGDBField* f : result) {
        if (!m_fields.Add(f)) delete f;
    }
    emptyCache();
}

bool CGDBTable::RemoveOtherField() {
    bool removed = false;
    // Runs backwards, because removeAt shifts the positions behind the removed field. Status 3 is
    // the one OnLoadClass hands to DataSourceMarge in mode 2.
    for (DWORD i = m_fields.GetCount(); i-- > 0;) {
        CGDBField* f = m_fields.GetAt(i);
        if (f->GetFieldType() == kFieldTypeItem && f->GetPropertyStatus() == 3) {
            removeAt(i);
            removed = true;
        }
    }
    return removed;
}

void CGDBTable::AllReset() {
    m_properties.DeleteAll();
    m_fields.DeleteAll();
    m_idBase = 1;
    emptyCache();
}

// Adds a copy of the field unless an equal one stands at or behind start. The copy gets a new id
// from this table and only the names, device data and error property of the original.
DWORD CGDBTable::SurfaceMarge(const CGDBField* field, DWORD start) {
    if (FindField(field, start) != nullptr) return 0;
    CGDBField* added = nullptr;
    DWORD r = AddField(field->GetFieldType(), added);
    // The r == 0 tests also guard the pointer: after a failed AddField, added is null.
    for (DWORD id : {kPropItemName, kPropNodeName, kPropDeviceName}) {
        if (r == 0) r = added->AddCopyFieldProprety(field, id);
    }
    if (r == 0)
        r = added->AddNewDeviceData(field->GetPropertyDeviceDataType(), field->GetDeviceCount(),
                                    nullptr);
    if (r == 0) r = added->AddCopyFieldProprety(field, kPropError);
    return r;
}

// A field already present is only marked as in use and keeps its properties; a new one is also
// given the status.
DWORD CGDBTable::DataSourceMarge(const CGDBField* field, DWORD status) {
    if (CGDBField* same = FindField(field, 0)) {
        same->SetFlags(same->GetFlags() | kFieldFlagInUse);
        return 0;
    }
    CGDBField* added = nullptr;
    DWORD r = AddField(field->GetFieldType(), added);
    if (r != 0) return r;
    added->SetFlags(kFieldFlagInUse);
    if (m_dataSource != nullptr) r = m_dataSource->InitFieldProperties(added);
    for (DWORD id : {kPropItemName, kPropNodeName, kPropDeviceName}) {
        if (r == 0) r = added->AddCopyFieldProprety(field, id);
    }
    if (r == 0)
        r = added->AddNewDeviceData(field->GetPropertyDeviceDataType(), field->GetDeviceCount(),
                                    nullptr);
    if (r == 0) r = added->AddCopyFieldProprety(field, kPropError);
    if (r == 0) r = added->AddFieldProprety(kPropStatus, status);
    return r;
}

DWORD CGDBTable::LoadSurfaceToDataSource(const char* path, CDataSource* source) {
    std::filesystem::path surface(path != nullptr ? path : "");
    // The surface file lies beside the given path with its extension exchanged: "plots/a.dat"
    // becomes "plots/a.#SR".
    surface.replace_extension(".#SR");
    CPermancenceFile stream(false);
    if (DWORD r = stream.Open(surface.string().c_str())) return r;
    CTextPermancence archive(&stream);
    if (DWORD r = archive.FileSign("Tollan_DataSource")) return r;
    return OnPermancence(&archive, 2, source);
}

DWORD CGDBTable::OnPermancence(CPermancence* a, int mode, CDataSource* source) {
    // OnLoadClass receives only the archive and a key, so mode and source have to be set before
    // the first ClassField call.
    m_dataSource = source;
    m_mode = mode;
    SPermancenceGroup group;
    // The base passes through a local, so a failed load does not take over the file's value. Mode
    // 3 keeps the table's own base even on success.
    DWORD base = m_idBase;
    DWORD r = a->BeginGroup(&group, 0, "1DataSourceTable");
    if (r == 0) r = a->DWordField("2FieldIDBase", &base, 1);
    if (a->IsSaving()) {
        for (DWORD i = 0; i < m_properties.GetCount() && r == 0; ++i) {
            CGDBProperty* p = m_properties.GetAt(i);
            r = CGDBProperty::OnPermancence(a, "3DataSourceTableProperty", p);
        }
        for (DWORD i = 0; i < m_fields.GetCount() && r == 0; ++i) {
            r = m_fields.GetAt(i)->OnPermancence(a, "4DataSourceField");
        }
    } else {
        if (r == 0) r = a->ClassField("3DataSourceTableProperty", this);
        if (r == 0) r = a->ClassField("4DataSourceField", this);
    }
    // The group is closed even after an error, and the earlier error takes precedence in the
    // result.
    DWORD end = a->EndGroup();
    if (!a->IsSaving() && mode != 3 && r == 0 && end == 0) m_idBase = base;
    return r != 0 ? r : end;
}

DWORD CGDBTable::OnLoadClass(CPermancence* a, const char* key) {
    // The leading digit of the key tells the object's kind: '3' is a property, '4' a field.
    char kind = key != nullptr ? key[0] : '\0';
    if (kind == '3') {
        CGDBProperty* p = nullptr;
        DWORD r = CGDBProperty::OnPermancence(a, key, p);
        // A property created before a failing read still goes to the table or is deleted, so it
        // does not leak.
        if (p != nullptr && !m_properties.Add(p)) delete p;
        return r;
    }
    if (kind != '4') return kErrorUnsupportedParameter;
    // Mode 0 adds to m_fields directly, without the emptying that AddField does.
    emptyCache();
    if (m_mode == 0) {
        auto* field = new CGDBField(0, 0);
        if (!m_fields.Add(field)) {
            delete field;
            return kErrorFileStructure;
        }
        return field->OnPermancence(a, key);
    }
    // When merging, the stored field is read into a temporary that only serves as the pattern; the
    // merge makes its own field if one is needed.
    CGDBField temporary(0, 0);
    DWORD r = temporary.OnPermancence(a, key);
    if (r != 0) return r;
    if (m_mode == 1 || m_mode == 3) return SurfaceMarge(&temporary, m_lockIndex);
    if (m_mode == 2) return DataSourceMarge(&temporary, 3);
    return kErrorUnsupportedParameter;
}

}  // namespace chartkit
