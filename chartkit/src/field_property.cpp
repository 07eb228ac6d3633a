// The field property classes: value parsing and formatting, the code tables of the data types
// and item states, the edit checks with their messages, the factory and the archive group.
#include "chartkit/field_property.h"

#include "chartkit/gdb_field.h"
#include "chartkit/strings.h"
#include "chartkit/system_error_codes.h"
#include "platform/message_box.h"
#include "toleasy/toleasy.h"

#include <locale.h>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace chartkit {
namespace {

// Implements the properties of a field: each keeps one value, parses it from text, formats it back
// and names itself in Japanese or English. Text passes through two parsers, one for integers and
// one for doubles, or through code tables for data types and item states. CheckValue only tests a
// text, SetValue stores it, and CheckValue2 also shows the user a message on refusal. For
// archives, OnPermancence writes a property as an id and a text, and on loading creates the object
// through NewFieldProprety before giving it the text.
SCodeText kArchiveNames[] = {
    {kCodeTextOwnText, kPropItemName, "Item"},
    {kCodeTextOwnText, kPropNodeName, "Node"},
    {kCodeTextOwnText, kPropDeviceName, "Device"},
    {kCodeTextOwnText, kPropDeviceDataType, "DeviceType"},
    {kCodeTextOwnText, kPropTriggerDate, "Date"},
    {kCodeTextOwnText, kPropValue, "Value"},
    {kCodeTextOwnText, kPropStatus, "Status"},
    {kCodeTextOwnText, kPropValueString, "String"},
    {kCodeTextOwnText, kPropDeviceCount, "Count"},
    {kCodeTextOwnText, kPropUpperLimit, "UpperLimit"},
    {kCodeTextOwnText, kPropAlarmUpperLimit, "AlarmUpperLimit"},
    {kCodeTextOwnText, kPropAlarmLowerLimit, "AlarmLowerLimit"},
    {kCodeTextOwnText, kPropLowerLimit, "LowerLimit"},
    {kCodeTextOwnText, kPropError, "ErrorCode"},
    {0, 0, nullptr},
};

// The codes are the data type values used for device access, such as 1 for bits, 8 for 32-bit hex
// and 12 for strings. The entry with string id 0 ends the table; the lookup loops rely on it.
SCodeText kDataTypes[] = {
    {kCodeTextOwnText, 1, "Bit"},
    {kCodeTextOwnText, 2, "16 Bit(Signed)"},
    {kCodeTextOwnText, 3, "16 Bit(Unsigned)"},
    {kCodeTextOwnText, 4, "16 Bit(Hex)"},
    {kCodeTextOwnText, 5, "16 Bit(BCD)"},
    {kCodeTextOwnText, 6, "32 Bit(Signed)"},
    {kCodeTextOwnText, 7, "32 Bit(Unsigned)"},
    {kCodeTextOwnText, 8, "32 Bit(Hex)"},
    {kCodeTextOwnText, 9, "32 Bit(BCD)"},
    {kCodeTextOwnText, 10, "Float"},
    {kCodeTextOwnText, 11, "Double"},
    {kCodeTextOwnText, 12, "String"},
    {0, 0, nullptr},
};

// Code 0 has an empty text, which is also what an unknown code gives.
SCodeText kItemStates[] = {
    {kCodeTextOwnText, 0, ""},
    {kCodeTextOwnText, 1, "keyword"},
    {kCodeTextOwnText, 2, "invalid"},
    {kCodeTextOwnText, 3, "other"},
    {0, 0, nullptr},
};

// The tables are built with the library and live as long as it.
const CCodeTextTable g_archiveNames(kArchiveNames);
const CCodeTextTable g_dataTypes(kDataTypes);
const CCodeTextTable g_itemStates(kItemStates);

locale_t cLocale() {
    // Created once and kept. Number parsing uses it so that the decimal point stays "." whatever
    // locale the process runs in.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A table lookup that gives only real entries (no decimal fallback).
bool codeOfText(const SCodeText* table, const char* text, DWORD* code) {
    for (const SCodeText* e = table; e->stringId != 0; ++e) {
        // Case is ignored, so "float" finds "Float".
        if (e->text != nullptr && strcasecmp(e->text, text) == 0) {
            *code = e->code;
            return true;
        }
    }
    return false;
}

const char* textOfCode(const SCodeText* table, DWORD code) {
    for (const SCodeText* e = table; e->stringId != 0; ++e) {
        if (e->code == code) return e->text != nullptr ? e->text : "";
    }
    return "";
}

void fillCombo(const SCodeText* table, ComboBoxTarget& combo) {
    for (const SCodeText* e = table; e->stringId != 0; ++e) combo.AddString(e->text ? e->text : "");
}

// The arguments must match the placeholders in the string with this id, because that string is the
// format. Longer messages are cut to 511 characters.
template <class... Args>
void resErrorBox(DWORD id, Args... args) {
    char text[512];
    std::snprintf(text, sizeof(text), chartkitStrings().text(id).c_str(), args...);
    platform::MessageBox(0, text, "", platform::MB_OK | platform::MB_TOPMOST);
}

void inputValueErrorBox() {
    platform::MessageBox(0, chartkitStrings().text(kErrorInputValue), "",
                         platform::MB_OK | platform::MB_TOPMOST);
}

// 1 asks for Japanese and 2 for English; other values follow the user's language.
const char* alias(DWORD which, const char* japanese, const char* english) {
    if (which == 1) return japanese;
    if (which == 2) return english;
    return IsJapaneseUser() ? japanese : english;
}

}  // namespace

// Reads leading decimal digits and ignores whatever follows, so "12abc" gives 12. Blanks may stand
// before and after a minus sign, but a plus sign is refused. On failure *out is not touched.
bool ParseIntegerRule(const char* text, DWORD* out) {
    if (text == nullptr) return false;
    const char* p = text;
    while (isBlank(*p)) ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
        while (isBlank(*p)) ++p;
    }
    if (*p < '0' || *p > '9') return false;
    DWORD value = 0;
    // Unsigned arithmetic wraps modulo 2^32: "4294967297" gives 1, and "-5" ends as 0xFFFFFFFB.
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<DWORD>(*p - '0');
    *out = negative ? 0u - value : value;
    return true;
}

// Accepts two forms: a decimal number, or "0x" with hex digits that are the bit pattern of a
// double and not its numeric value. "0x3FF0000000000000" is therefore 1.0. The hex form is what
// toHighQualityString writes for values that its short decimal text would not restore.
bool ParseNumberRule(const char* text, double* out) {
    if (text == nullptr) return false;
    const char* p = text;
    while (isBlank(*p)) ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(p[2]))) {
        uint64_t bits = 0;
        for (p += 2; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
            // Setting bit 0x20 makes a letter lower case: 'B' becomes 'b', and 'b' - 'a' + 10 is
            // 11.
            int digit = *p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10;
            bits = (bits << 4) | static_cast<uint64_t>(digit);
        }
        // Copied byte for byte, since a cast would convert the integer to a number instead of
        // reusing its bits.
        std::memcpy(out, &bits, sizeof(bits));
        return true;
    }
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // A digit is required up front because strtod would also accept words such as "inf" and "nan".
    bool digit = *p >= '0' && *p <= '9';
    bool pointDigit = *p == '.' && p[1] >= '0' && p[1] <= '9';
    if (!digit && !pointDigit) return false;
    char* end = nullptr;
    double value = strtod_l(start, &end, cLocale());
    // The whole text must be used up, so "1.5x" and even "1.5 " are refused. A number too large
    // for a double, such as "1e999", comes back infinite and is refused too.
    if (end == start || *end != '\0' || std::isinf(value)) return false;
    *out = value;
    return true;
}

// ---- base ----

DWORD CGDBProperty::SetValue(double) {
    // The base class refuses every typed value; a property class overrides the forms it can take.
    return kErrorNonNumeric;
}
DWORD CGDBProperty::SetValue(WORD) {
    return kErrorNonNumeric;
}
DWORD CGDBProperty::SetValue(DWORD) {
    return kErrorNonNumeric;
}
DWORD CGDBProperty::CheckValue(const char*) const {
    return kErrorNonNumeric;
}

const SCodeText* CGDBProperty::GetArchiveNames() {
    return g_archiveNames.GetEntries();
}

// The caller owns the new object. An unknown id is no error: it becomes a CFieldPropertyStrange
// that is given the id, so the result is 0 for every id.
DWORD CGDBProperty::NewFieldProprety(DWORD id, CGDBProperty*& out) {
    switch (id) {
        case kPropItemName:
            out = new CFieldPropertyItemName;
            break;
        case kPropNodeName:
            out = new CFieldPropertyNodeName;
            break;
        case kPropDeviceName:
            out = new CFieldPropertyDeviceName;
            break;
        case kPropDeviceDataType:
            out = new CFieldPropertyDeviceDataType;
            break;
        case kPropTriggerDate:
            out = new CFieldPropertyTriggerDate;
            break;
        case kPropStatus:
            out = new CFieldPropertyStatus;
            break;
        case kPropValue:
            out = new CFieldPropertyValue;
            break;
        case kPropValueString:
            out = new CFieldPropertyValueString;
            break;
        case kPropDeviceCount:
            out = new CFieldPropertyDeviceCount;
            break;
        case kPropUpperLimit:
            out = new CFieldPropertyUpperLimit;
            break;
        case kPropAlarmUpperLimit:
            out = new CFieldPropertyAlarmUpperLimit;
            break;
        case kPropAlarmLowerLimit:
            out = new CFieldPropertyAlarmLowerLimit;
            break;
        case kPropLowerLimit:
            out = new CFieldPropertyLowerLimit;
            break;
        case kPropError:
            out = new CFieldPropertyError;
            break;
        default:
            out = new CFieldPropertyStrange(id);
            break;
    }
    return 0;
}

// Serves both directions. When saving, `prop` must exist and supplies id and text; when loading,
// the same field calls fill id and data, and `prop` receives a new object that the caller owns.
DWORD CGDBProperty::OnPermancence(CPermancence* a, const char* key, CGDBProperty*& prop) {
    DWORD id = 0xFFFFFFFFu;
    std::string data;
    if (a->IsSaving()) {
        if (prop == nullptr) return kErrorFileStructure;
        id = prop->GetOrgID();
        // The high-quality text is used so that a double comes back with exactly the same bits.
        data = prop->toHighQualityString();
    }
    SPermancenceGroup group;
    DWORD r = a->BeginGroup(&group, 1, key);
    if (r == 0) r = a->CodeField("2PropertyID", &id, 0xFFFFFFFFu, GetArchiveNames());
    if (r == 0) r = a->StringField("3PropertyData", &data, "");
    // The group is closed even after a failed field, and the earliest error is the one reported.
    DWORD end = a->EndGroup();
    if (r == 0) r = end;
    if (r != 0 || a->IsSaving()) return r;
    if (DWORD made = NewFieldProprety(id, prop)) return made;
    // The result is not passed on, so a text the property refuses does not make the load fail.
    prop->SetValue(data.c_str());
    return 0;
}

// ---- value classes ----

bool CFieldPropertyString::equ(const CGDBProperty* other) const {
    // The cast is unchecked: the caller must pass a property of this same class. The other equ
    // methods rely on this too.
    auto* o = static_cast<const CFieldPropertyString*>(other);
    return m_text == o->m_text;
}

DWORD CFieldPropertyString::SetValue(const char* text) {
    if (text == nullptr) {
        // A null text empties the property only if nothing was set before; afterwards it leaves
        // the stored text alone.
        if (!m_set) m_text.clear();
        m_set = true;
        return 0;
    }
    m_text = text;
    m_set = true;
    return 0;
}

DWORD CFieldPropertyString::SetValue(const char* text, WORD length) {
    if (text == nullptr) return SetValue(text);
    // strnlen stops at `length`, so the source need not be zero-terminated; an earlier zero ends
    // the text sooner.
    m_text.assign(text, strnlen(text, length));
    m_set = true;
    return 0;
}

DWORD CFieldPropertyString::CheckValue(const char* text) const {
    // Null passes the check. The limit is tested only here; SetValue stores longer texts as they
    // are.
    return text != nullptr && std::strlen(text) > kMaxPropertyText ? kErrorTooManyCharacters : 0;
}

bool CFieldPropertyWord::equ(const CGDBProperty* other) const {
    return m_value == static_cast<const CFieldPropertyWord*>(other)->m_value;
}

std::string CFieldPropertyWord::toString() const {
    return std::to_string(m_value);
}

DWORD CFieldPropertyWord::CheckValue(const char* text, WORD& out) const {
    DWORD value = 0;
    if (!ParseIntegerRule(text, &value)) return kErrorNonNumeric;
    // Only the low 16 bits are kept: "65537" gives 1 and "-1" gives 65535.
    out = static_cast<WORD>(value);
    return 0;
}

DWORD CFieldPropertyWord::CheckValue(const char* text) const {
    WORD ignored = 0;
    // The qualified name pins this class's numeric rule, even when a derived class has its own
    // two-argument CheckValue.
    return CFieldPropertyWord::CheckValue(text, ignored);
}

DWORD CFieldPropertyWord::SetValue(const char* text) {
    if (text == nullptr) return 0;
    // m_value is written directly, which works because CheckValue leaves its output alone when it
    // fails.
    return CFieldPropertyWord::CheckValue(text, m_value);
}

bool CFieldPropertyDWord::equ(const CGDBProperty* other) const {
    return m_value == static_cast<const CFieldPropertyDWord*>(other)->m_value;
}

std::string CFieldPropertyDWord::toString() const {
    return std::to_string(m_value);
}

DWORD CFieldPropertyDWord::CheckValue(const char* text, DWORD& out) const {
    return ParseIntegerRule(text, &out) ? 0 : kErrorNonNumeric;
}

DWORD CFieldPropertyDWord::CheckValue(const char* text) const {
    DWORD ignored = 0;
    return CFieldPropertyDWord::CheckValue(text, ignored);
}

DWORD CFieldPropertyDWord::SetValue(const char* text) {
    if (text == nullptr) return 0;
    DWORD value = 0;
    if (!ParseIntegerRule(text, &value)) return kErrorNonNumeric;
    m_value = value;
    return 0;
}

bool CFieldPropertyDouble::equ(const CGDBProperty* other) const {
    double o = static_cast<const CFieldPropertyDouble*>(other)->m_value;
    // Equal means neither smaller nor greater, so 0.0 equals -0.0, and a NaN equals everything.
    return !(m_value < o) && !(m_value > o);
}

std::string CFieldPropertyDouble::toString() const {
    // %f writes every integer digit: the largest double has 309 of them, plus sign, point and six
    // decimals, which fits.
    char text[512];
    std::snprintf(text, sizeof(text), "%f", m_value);
    return text;
}

// Tries the short %g text and keeps it only if parsing it restores the identical bits. 0.5 stays
// "0.5", but one third prints as "0.333333", which reads back differently, so it is saved as
// "0x3FD5555555555555". Infinities and NaN also take the hex form, since the parser refuses their
// words.
std::string CFieldPropertyDouble::toHighQualityString() const {
    char text[64];
    std::snprintf(text, sizeof(text), "%g", m_value);
    double back = 0.0;
    if (ParseNumberRule(text, &back) && std::memcmp(&back, &m_value, sizeof(back)) == 0)
        return text;
    uint64_t bits = 0;
    std::memcpy(&bits, &m_value, sizeof(bits));
    // Leading zeros are not written; the parser shifts digits in from the right, so a shorter text
    // still gives the same bits.
    std::snprintf(text, sizeof(text), "0x%" PRIX64, bits);
    return text;
}

DWORD CFieldPropertyDouble::CheckValue(const char* text, double& out) const {
    return ParseNumberRule(text, &out) ? 0 : kErrorNonNumeric;
}

DWORD CFieldPropertyDouble::CheckValue(const char* text) const {
    double ignored = 0;
    return CFieldPropertyDouble::CheckValue(text, ignored);
}

DWORD CFieldPropertyDouble::SetValue(const char* text) {
    if (text == nullptr) return 0;
    double value = 0;
    if (!ParseNumberRule(text, &value)) return kErrorNonNumeric;
    m_value = value;
    return 0;
}

// ---- id classes ----

const char* CFieldPropertyStrange::GetAlias(DWORD w) const {
    return alias(w, "プロパティ", "Property");
}
const char* CFieldPropertyItemName::GetAlias(DWORD w) const {
    return alias(w, "項目名", "Item name");
}
const char* CFieldPropertyNodeName::GetAlias(DWORD w) const {
    return alias(w, "局名", "Node name");
}
const char* CFieldPropertyDeviceName::GetAlias(DWORD w) const {
    return alias(w, "デバイス名", "Device name");
}
const char* CFieldPropertyDeviceDataType::GetAlias(DWORD w) const {
    return alias(w, "データタイプ", "Data Type");
}
const char* CFieldPropertyTriggerDate::GetAlias(DWORD w) const {
    return alias(w, "収集時刻", "Polling Date");
}
const char* CFieldPropertyStatus::GetAlias(DWORD w) const {
    return alias(w, "項目の状態", "Item Status");
}
const char* CFieldPropertyValue::GetAlias(DWORD w) const {
    return alias(w, "値", "Value");
}
const char* CFieldPropertyValueString::GetAlias(DWORD w) const {
    return alias(w, "値", "Value");
}
const char* CFieldPropertyDeviceCount::GetAlias(DWORD w) const {
    return alias(w, "データ数", "Data number");
}
const char* CFieldPropertyUpperLimit::GetAlias(DWORD w) const {
    return alias(w, "上限値", "Upper Limit");
}
const char* CFieldPropertyAlarmUpperLimit::GetAlias(DWORD w) const {
    return alias(w, "警報上限値", "Alarm Upper Limit");
}
const char* CFieldPropertyAlarmLowerLimit::GetAlias(DWORD w) const {
    return alias(w, "警報下限値", "Alarm Lower Limit");
}
const char* CFieldPropertyLowerLimit::GetAlias(DWORD w) const {
    return alias(w, "下限値", "Lower Limit");
}
const char* CFieldPropertyError::GetAlias(DWORD w) const {
    return alias(w, "エラー コード", "Error Code");
}

void CFieldPropertyNodeName::GetSelectItems(ComboBoxTarget& combo) const {
    // Empties the list first, so that repeated calls do not add the nodes twice. The loop ends
    // once the call no longer returns a positive value.
    while (combo.DeleteFirstItem() > 0) {
    }
    // The project's nodes, as the server's table lists them.
    tolapi::CComboBox nodes;
    GetAllNodesNameToCmb(&nodes);
    for (int i = 0; i < nodes.GetCount(); ++i) combo.AddString(nodes.GetLBText(i).c_str());
}

const SCodeText* CFieldPropertyDeviceDataType::GetTable() {
    return g_dataTypes.GetEntries();
}

// An unknown type name is not refused here but stored as 3, "16 Bit(Unsigned)". CheckValue below
// is the strict counterpart and reports kErrorNonNumeric for the same text.
DWORD CFieldPropertyDeviceDataType::SetValue(const char* text) {
    if (text == nullptr) return 0;
    DWORD code = 3;
    if (!codeOfText(GetTable(), text, &code)) code = 3;
    m_value = static_cast<WORD>(code);
    return 0;
}

DWORD CFieldPropertyDeviceDataType::CheckValue(const char* text, WORD& out) const {
    DWORD code = 0;
    if (text == nullptr || !codeOfText(GetTable(), text, &code)) return kErrorNonNumeric;
    out = static_cast<WORD>(code);
    return 0;
}

std::string CFieldPropertyDeviceDataType::toString() const {
    // The stored code is turned back into its table text, so the archived form is a name such as
    // "Float" and not a number.
    return textOfCode(GetTable(), m_value);
}

void CFieldPropertyDeviceDataType::GetSelectItems(ComboBoxTarget& combo) const {
    fillCombo(GetTable(), combo);
}

const SCodeText* CFieldPropertyStatus::GetTable() {
    return g_itemStates.GetEntries();
}

DWORD CFieldPropertyStatus::SetValue(const char* text) {
    if (text == nullptr) return 0;
    DWORD code = 0;
    // An unknown state name falls back to 0, the state with the empty text.
    if (!codeOfText(GetTable(), text, &code)) code = 0;
    m_value = code;
    return 0;
}

std::string CFieldPropertyStatus::toString() const {
    // Only the low 16 bits select the text: 0x00010002 shows as "invalid". The upper half is
    // ignored here but remains in m_value.
    return textOfCode(GetTable(), m_value & 0xFFFF);
}

void CFieldPropertyStatus::GetSelectItems(ComboBoxTarget& combo) const {
    fillCombo(GetTable(), combo);
}

// Tests the text and tells the user when it is no number; it stores nothing.
DWORD CFieldPropertyValue::CheckValue2(const char* text, CGDBField*) {
    double value = 0;
    if (!ParseNumberRule(text, &value)) {
        inputValueErrorBox();
        return kErrorNonNumeric;
    }
    return 0;
}

// Stricter than the general integer rule: apart from surrounding white space the text must be
// digits only, with no sign and nothing trailing. "12" passes; "12a" and "-1" do not.
DWORD CFieldPropertyDeviceCount::CheckValue(const char* text, WORD& out) const {
    if (text == nullptr) return kErrorNonNumeric;
    const char* begin = text;
    while (std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
    // Three characters at most, counted with leading zeros, so "0012" is refused. This also keeps
    // the value from overflowing.
    if (begin == end || end - begin > 3) return kErrorNonNumeric;
    DWORD value = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p < '0' || *p > '9') return kErrorNonNumeric;
        value = value * 10 + static_cast<DWORD>(*p - '0');
    }
    if (value < 1 || value > kMaxDeviceCount) return kErrorNonNumeric;
    out = static_cast<WORD>(value);
    return 0;
}

DWORD CFieldPropertyDeviceCount::SetValue(const char* text) {
    if (text == nullptr) return 0;
    WORD value = 1;
    // Text outside the rule is stored as a count of 1, so SetValue always leaves a usable count.
    if (CheckValue(text, value) != 0) value = 1;
    m_value = value;
    return 0;
}

DWORD CFieldPropertyDeviceCount::CheckValue2(const char* text, CGDBField*) {
    WORD value = 0;
    if (CheckValue(text, value) != 0) {
        // The largest permitted count is passed along to fill in the message.
        resErrorBox(318, static_cast<int>(kMaxDeviceCount));
        return kErrorNonNumeric;
    }
    return 0;
}

// Checks a limit together with the field's other limits, and unlike the other CheckValue2 methods
// keeps the new value when it is accepted. With an alarm lower limit of 20, typing 10 as the alarm
// upper limit fails because 20 > 10, and the old value returns.
DWORD CFieldPropertyBorder::CheckValue2(const char* text, CGDBField* field) {
    double value = 0;
    if (!ParseNumberRule(text, &value)) {
        inputValueErrorBox();
        return kErrorNonNumeric;
    }
    double kept = m_value;
    // Stored before the comparison, because the loop reads the limits through the field and has to
    // find the new value there.
    m_value = value;
    if (field == nullptr) return 0;
    // Pairs (higher, lower) in order; a pair with a missing property is passed over.
    static const DWORD kPairs[3][2] = {{kPropUpperLimit, kPropAlarmUpperLimit},
                                       {kPropAlarmUpperLimit, kPropAlarmLowerLimit},
                                       {kPropAlarmLowerLimit, kPropLowerLimit}};
    for (const auto& pair : kPairs) {
        DWORD at = 0;
        auto* high = dynamic_cast<CFieldPropertyDouble*>(field->FindFieldProperty(pair[0], at));
        auto* low = dynamic_cast<CFieldPropertyDouble*>(field->FindFieldProperty(pair[1], at));
        // The cast also gives null for a property that is not a double, so such a pair is skipped
        // as well.
        if (high == nullptr || low == nullptr) continue;
        // Equal limits are allowed. All pairs are tested, so one that was already out of order
        // refuses the input too.
        if (low->GetValue() > high->GetValue()) {
            m_value = kept;
            resErrorBox(319, high->GetAlias(0), low->GetAlias(0));
            return kErrorNonNumeric;
        }
    }
    return 0;
}

}  // namespace chartkit
