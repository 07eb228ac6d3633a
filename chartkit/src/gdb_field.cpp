// CGDBField: a field's properties, their getters and setters, value texts by data type, likeness
// and its archive group.
#include "chartkit/gdb_field.h"

#include "chartkit/system_error_codes.h"

#include "field_keys.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace chartkit {
namespace {

// Manages the properties of one field: it finds, adds, replaces and copies them by id, and turns
// values into text by device data type. The typed add methods meet in AddFieldPropretySub, which
// uses these kinds to read an untyped value pointer. The field deletes the properties in its list,
// so a replaced or rejected one must be deleted on the spot. Getters fall back to a fixed value
// when a property is missing, and most setters change just what is already there. Saving writes
// the properties one by one, and loading appends them through OnLoadClass.
enum Kind { kWordKind = 1, kDWordKind = 2, kDoubleKind = 3, kTextKind = 4 };

// The double truncated toward zero, kept inside the 64-bit range (NaN gives 0).
int64_t truncated(double value) {
    if (std::isnan(value)) return 0;
    // Converting a double outside the 64-bit range is undefined in C++, so values are capped a
    // little below the limit of about 9.22e18.
    if (value >= 9.2e18) return INT64_MAX;
    if (value <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(value);
}

std::string formatByType(WORD type, double value, bool border) {
    // Large enough for the longest result: the greatest double with five decimals takes 309 digits
    // before the point.
    char text[512];
    int64_t whole = truncated(value);
    switch (type) {
        case 1:
            // The test uses the truncated value, so 0.5 gives 0 and -3 gives 1.
            return whole != 0 ? "1" : "0";
        case 2:
            // Keeps the low 16 bits and reads them as signed: 65535 is shown as -1. Types 3 and 5
            // below read the same bits as unsigned, so -1 is shown there as 65535.
            std::snprintf(text, sizeof(text), "%d", static_cast<int16_t>(whole & 0xFFFF));
            break;
        case 3:
        case 5:
            std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(whole & 0xFFFF));
            break;
        case 4:
            std::snprintf(text, sizeof(text), "%04x", static_cast<unsigned>(whole & 0xFFFF));
            break;
        case 6:
            std::snprintf(text, sizeof(text), "%d", static_cast<int32_t>(whole & 0xFFFFFFFF));
            break;
        case 7:
        case 9:
            std::snprintf(text, sizeof(text), "%u", static_cast<uint32_t>(whole & 0xFFFFFFFF));
            break;
        case 8:
            std::snprintf(text, sizeof(text), "%08x", static_cast<uint32_t>(whole & 0xFFFFFFFF));
            break;
        case 10:
            // Types 10 and 11 print the double itself, as the truncated value would lose the
            // decimals.
            std::snprintf(text, sizeof(text), "%.3f", value);
            break;
        case 11:
            std::snprintf(text, sizeof(text), "%.5lf", value);
            break;
        default:
            return {};
    }
    (void)border;
    return text;
}

}  // namespace

CGDBField::CGDBField(DWORD type, DWORD id) : m_id(id), m_type(type) {}

CGDBField::~CGDBField() {
    // Done before the properties are deleted, so the field is still complete when ForgetFieldKey
    // receives its address.
    if (m_keyed) ForgetFieldKey(this);
    deleteProperties();
}

void CGDBField::deleteProperties() {
    m_properties.DeleteAll();
}

// The caller owns the returned field and must delete it.
CGDBField* CGDBField::clone() const {
    auto* copy = new CGDBField(m_type, m_id);
    CopyTo(*copy);
    return copy;
}

void CGDBField::CopyTo(CGDBField& dest) const {
    // Copying a field onto itself would delete the very properties that are to be cloned.
    if (&dest == this) return;
    dest.m_id = m_id;
    dest.m_type = m_type;
    dest.deleteProperties();
    for (DWORD i = 0; i < m_properties.GetCount(); ++i) {
        CGDBProperty* copy = m_properties.GetAt(i)->clone();
        // When the list does not take the clone, nobody else owns it, so it is deleted here and
        // the copy lacks that property.
        if (!dest.m_properties.Add(copy)) delete copy;
    }
}

// Looks for the exact id. The index is written only when a property is found, so callers must not
// use it after a null result.
CGDBProperty* CGDBField::FindFieldProperty(DWORD id, DWORD& index) const {
    for (DWORD i = 0; i < m_properties.GetCount(); ++i) {
        if (m_properties.GetAt(i)->GetID() == id) {
            index = i;
            return m_properties.GetAt(i);
        }
    }
    return nullptr;
}

// Compares only bits 8 to 15 of the id, so 0x0102 and 0x0105 count as the same property in
// different variants.
CGDBProperty* CGDBField::FindFieldProperty2(DWORD id, DWORD& index) const {
    for (DWORD i = 0; i < m_properties.GetCount(); ++i) {
        if ((m_properties.GetAt(i)->GetID() & 0xFF00) == (id & 0xFF00)) {
            index = i;
            return m_properties.GetAt(i);
        }
    }
    return nullptr;
}

// Keeps one property per id group: if 0x0102 is present and 0x0105 is added, the new one takes its
// place. With the same id, just the value is set. A null numeric value returns success without
// setting anything.
DWORD CGDBField::AddFieldPropretySub(DWORD id, const void* value, int kind) {
    DWORD index = 0;
    CGDBProperty* property = FindFieldProperty2(id, index);
    if (property == nullptr) {
        if (DWORD r = CGDBProperty::NewFieldProprety(id, property)) return r;
        if (!m_properties.Add(property)) {
            delete property;
            return kErrorFileStructure;
        }
    } else if (property->GetID() != id) {
        CGDBProperty* replacement = nullptr;
        // The replacement is created before the old property is deleted, so a failure here leaves
        // the field as it was.
        if (DWORD r = CGDBProperty::NewFieldProprety(id, replacement)) return r;
        delete property;
        // The new property goes into the same slot, which keeps the order of the list and
        // therefore the order in which it is saved.
        m_properties.GetData()[index] = replacement;
        property = replacement;
        if (value == nullptr) return 0;
    }
    switch (kind) {
        case kWordKind:
            if (value == nullptr) return 0;
            return property->SetValue(*static_cast<const WORD*>(value));
        case kDWordKind:
            if (value == nullptr) return 0;
            return property->SetValue(*static_cast<const DWORD*>(value));
        case kDoubleKind:
            if (value == nullptr) return 0;
            return property->SetValue(*static_cast<const double*>(value));
        default:
            return property->SetValue(static_cast<const char*>(value));
    }
}

DWORD CGDBField::AddFieldProprety(DWORD id, const char* text) {
    return AddFieldPropretySub(id, text, kTextKind);
}
// The static type of the argument selects the overload and with it the kind. The address of the
// parameter may be passed on because the value is read before the call returns.
DWORD CGDBField::AddFieldProprety(DWORD id, WORD value) {
    return AddFieldPropretySub(id, &value, kWordKind);
}
DWORD CGDBField::AddFieldProprety(DWORD id, DWORD value) {
    return AddFieldPropretySub(id, &value, kDWordKind);
}
DWORD CGDBField::AddFieldProprety(DWORD id, double value) {
    return AddFieldPropretySub(id, &value, kDoubleKind);
}
// The initial value is text whatever the property holds, so a numeric property receives it through
// its text overload of SetValue.
DWORD CGDBField::AddFieldProprety(const SPropertyFoundation& foundation) {
    return AddFieldPropretySub(foundation.dwPropertyID, foundation.pInitialValue, kTextKind);
}

DWORD CGDBField::AddFieldPropretys(const SPropertyFoundation* set) {
    // The table ends with an entry whose id is 0, and a null table adds nothing. On an error the
    // entries added before it stay.
    for (const SPropertyFoundation* p = set; p != nullptr && p->dwPropertyID != 0; ++p) {
        if (DWORD r = AddFieldProprety(*p)) return r;
    }
    return 0;
}

DWORD CGDBField::AddCopyFieldProprety(const CGDBField* source, DWORD id) {
    DWORD at = 0;
    CGDBProperty* original = source->FindFieldProperty(id, at);
    CGDBProperty* copy = nullptr;
    if (original != nullptr) {
        // The clone is made before the old property is deleted below, so the source may be this
        // same field.
        copy = original->clone();
    } else if (DWORD r = CGDBProperty::NewFieldProprety(id, copy)) {
        return r;
    }
    DWORD index = 0;
    if (CGDBProperty* old = FindFieldProperty(id, index)) {
        delete old;
        m_properties.GetData()[index] = copy;
    } else if (!m_properties.Add(copy)) {
        delete copy;
        return kErrorFileStructure;
    }
    return 0;
}

std::string CGDBField::textOf(DWORD id) const {
    DWORD at = 0;
    CGDBProperty* p = FindFieldProperty(id, at);
    return p != nullptr ? p->toString() : std::string();
}

WORD CGDBField::GetPropertyDeviceDataType() const {
    DWORD at = 0;
    // The cast gives null both for a missing property and for one of another class; either way the
    // type falls back to 2, the signed 16-bit form. The getters below work alike with their own
    // fallback values.
    auto* p = dynamic_cast<CFieldPropertyWord*>(FindFieldProperty(kPropDeviceDataType, at));
    return p != nullptr ? p->GetValue() : 2;
}

DWORD CGDBField::GetPropertyStatus() const {
    DWORD at = 0;
    auto* p = dynamic_cast<CFieldPropertyDWord*>(FindFieldProperty(kPropStatus, at));
    return p != nullptr ? p->GetValue() : 2;
}

double CGDBField::GetPropertyValue() const {
    return GetPropertyBorderValue(kPropValue);
}

WORD CGDBField::GetDeviceCount() const {
    DWORD at = 0;
    auto* p = dynamic_cast<CFieldPropertyWord*>(FindFieldProperty(kPropDeviceCount, at));
    return p != nullptr ? p->GetValue() : 1;
}

double CGDBField::GetPropertyBorderValue(DWORD id) const {
    DWORD at = 0;
    auto* p = dynamic_cast<CFieldPropertyDouble*>(FindFieldProperty(id, at));
    return p != nullptr ? p->GetValue() : 0.0;
}

DWORD CGDBField::GetErrorCode() const {
    DWORD at = 0;
    auto* p = dynamic_cast<CFieldPropertyDWord*>(FindFieldProperty(kPropError, at));
    return p != nullptr ? p->GetValue() : 0;
}

// Changes the value only if the property exists; it does not add one. AddNewDeviceData is the way
// to create it.
void CGDBField::SetPropertyValue(double value) {
    DWORD at = 0;
    if (CGDBProperty* p = FindFieldProperty(kPropValue, at)) p->SetValue(value);
}

void CGDBField::SetPropertyValueString(const char* text, WORD length) {
    DWORD at = 0;
    // The SetValue that takes a length is called on the string class, hence the cast. If the
    // property is of another class, nothing is changed.
    if (auto* p = dynamic_cast<CFieldPropertyString*>(FindFieldProperty(kPropValueString, at))) {
        p->SetValue(text, length);
    }
}

void CGDBField::SetErrorCode(DWORD code) {
    DWORD at = 0;
    if (CGDBProperty* p = FindFieldProperty(kPropError, at)) p->SetValue(code);
}

void CGDBField::SetOther() {
    DWORD at = 0;
    // The braces make the constant a DWORD and so choose that overload of SetValue.
    if (CGDBProperty* p = FindFieldProperty(kPropStatus, at)) p->SetValue(DWORD{3});
}

std::string CGDBField::toPropertyValue() const {
    WORD type = GetPropertyDeviceDataType();
    if (type == 12) return GetPropertyValueString();
    return formatByType(type, GetPropertyValue(), false);
}

// A border is written in the format of the device data type, so it looks like the value it is
// compared with. For text, type 12, the result is empty.
std::string CGDBField::toPropertyBorderValue(DWORD id) const {
    return formatByType(GetPropertyDeviceDataType(), GetPropertyBorderValue(id), true);
}

// Sets the type, the count and the value in turn and stops at the first error, keeping what was
// set before. For type 12, data must be text ending in zero; for other types it must point to a
// double, even when the type is an integer.
DWORD CGDBField::AddNewDeviceData(WORD dataType, WORD count, const void* data) {
    if (DWORD r = AddFieldProprety(kPropDeviceDataType, dataType)) return r;
    if (DWORD r = AddFieldProprety(kPropDeviceCount, count)) return r;
    if (dataType == 12) {
        return AddFieldProprety(kPropValueString,
                                data != nullptr ? static_cast<const char*>(data) : "");
    }
    double value = 0.0;
    // Copying the bytes avoids any demand on the alignment of data. With a null pointer the value
    // stays 0.0.
    if (data != nullptr) std::memcpy(&value, data, sizeof(value));
    return AddFieldProprety(kPropValue, value);
}

bool CGDBField::EquProperty(DWORD id, const CGDBField* other) const {
    DWORD a = 0;
    DWORD b = 0;
    CGDBProperty* mine = FindFieldProperty(id, a);
    CGDBProperty* theirs = other->FindFieldProperty(id, b);
    // A property that both fields lack counts as equal; one that a single field lacks does not.
    if (mine == nullptr && theirs == nullptr) return true;
    if (mine == nullptr || theirs == nullptr) return false;
    return mine->equ(theirs);
}

// Compares what identifies the item and its data form. Id, value, status and error code are left
// out, so two readings of the same item are alike.
bool CGDBField::EquField(const CGDBField* other) const {
    if (m_type != other->m_type) return false;
    for (DWORD id :
         {kPropItemName, kPropNodeName, kPropDeviceName, kPropDeviceCount, kPropDeviceDataType}) {
        if (!EquProperty(id, other)) return false;
    }
    return true;
}

DWORD CGDBField::OnPermancence(CPermancence* a, const char* key) {
    SPermancenceGroup group;
    DWORD r = a->BeginGroup(&group, 1, key);
    if (r == 0) r = a->DWordField("2FiledID", &m_id, 0);
    if (r == 0) r = a->DWordField("3FiledType", &m_type, 0);
    if (a->IsSaving()) {
        for (DWORD i = 0; i < m_properties.GetCount() && r == 0; ++i) {
            CGDBProperty* p = m_properties.GetAt(i);
            // The properties share one key, and their order in the file is the order in the list.
            r = CGDBProperty::OnPermancence(a, "4FieldProperty", p);
        }
    } else if (r == 0) {
        // Loading appends to the list without clearing it, so the field should hold no properties
        // beforehand.
        r = a->ClassField("4FieldProperty", this);
    }
    DWORD end = a->EndGroup();
    return r != 0 ? r : end;
}

DWORD CGDBField::OnLoadClass(CPermancence* a, const char* key) {
    if (key == nullptr || key[0] != '4') return kErrorUnsupportedParameter;
    CGDBProperty* p = nullptr;
    DWORD r = CGDBProperty::OnPermancence(a, key, p);
    // A property that was created joins the list even if reading it failed, so that the field owns
    // it and deletes it later. The read error is still returned.
    if (p != nullptr && !m_properties.Add(p)) {
        delete p;
        return kErrorFileStructure;
    }
    return r;
}

}  // namespace chartkit
