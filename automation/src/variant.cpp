// Variant construction, copying (arrays are copied deeply, references stay references) and
// comparison.
#include "automation/variant.h"

#include "automation/safe_array.h"

namespace automation {

// Keeps one value under a type tag: scalars in m_value, texts, objects and arrays in members of
// their own, and a reference as a bare pointer in m_ref. type(), isArray() and the comparison go
// through deref(), so a reference answers for its target, while copies and moves carry m_ref
// itself. A non-null m_array marks an array, and m_type then names its element type. The deleter
// is defined here because delete needs the complete SafeArray.
void Variant::ArrayDeleter::operator()(SafeArray* array) const {
    delete array;
}

Variant::Variant(int16_t value) : m_type(VarType::I2) {
    m_value.i2 = value;
}
Variant::Variant(int32_t value) : m_type(VarType::I4) {
    m_value.i4 = value;
}
Variant::Variant(double value) : m_type(VarType::R8) {
    m_value.r8 = value;
}
Variant::Variant(bool value) : m_type(VarType::Bool) {
    m_value.boolean = value;
}
Variant::Variant(std::string value) : m_type(VarType::Text), m_text(std::move(value)) {}
// Null becomes an empty text. Without this overload a string literal would pick the bool
// constructor, because pointer to bool is a standard conversion and std::string needs a
// user-defined one.
Variant::Variant(const char* value) : m_type(VarType::Text), m_text(value ? value : "") {}
Variant::Variant(DispatchPtr object) : m_type(VarType::Object), m_object(std::move(object)) {}
Variant::Variant(SafeArray array)
    : m_type(array.elementType()), m_array(new SafeArray(std::move(array))) {}

Variant Variant::null() {
    Variant v;
    v.m_type = VarType::Null;
    return v;
}

Variant Variant::date(double automationDate) {
    Variant v;
    v.m_type = VarType::Date;
    v.m_value.r8 = automationDate;
    return v;
}

// Four decimals are kept in an integer: 12.5 is passed as 125000.
Variant Variant::currency(int64_t scaledBy10000) {
    Variant v;
    v.m_type = VarType::Currency;
    v.m_value.cy = scaledBy10000;
    return v;
}

Variant Variant::error(HRESULT code) {
    Variant v;
    v.m_type = VarType::Error;
    v.m_value.error = code;
    return v;
}

Variant Variant::byRef(Variant& target) {
    Variant v;
    // Taking deref() flattens chains, so a reference to a reference points at the final target.
    // The pointer does not own it: the target must outlive this variant.
    v.m_ref = &target.deref();
    return v;
}

Variant::Variant(const Variant& other) {
    copyFrom(other);
}

Variant::Variant(Variant&& other) noexcept
    : m_type(other.m_type),
      m_value(other.m_value),
      m_text(std::move(other.m_text)),
      m_object(std::move(other.m_object)),
      m_array(std::move(other.m_array)),
      m_ref(other.m_ref) {
    // m_value and m_ref were only copied, so the source is set back to Empty here.
    other.reset();
}

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        // Copying first keeps the old value if the copy throws, and lets the source lie inside the
        // array this variant is about to drop.
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this != &other) {
        m_type = other.m_type;
        m_value = other.m_value;
        m_text = std::move(other.m_text);
        m_object = std::move(other.m_object);
        m_array = std::move(other.m_array);
        m_ref = other.m_ref;
        other.reset();
    }
    return *this;
}

Variant::~Variant() = default;

void Variant::reset() {
    m_type = VarType::Empty;
    m_value = {};
    m_text.clear();
    m_object.reset();
    m_array.reset();
    m_ref = nullptr;
}

void Variant::copyFrom(const Variant& other) {
    m_type = other.m_type;
    m_value = other.m_value;
    m_text = other.m_text;
    m_object = other.m_object;
    m_array.reset(other.m_array ? new SafeArray(*other.m_array) : nullptr);
    m_ref = other.m_ref;
}

VarType Variant::type() const {
    return deref().m_type;
}

bool Variant::isArray() const {
    return deref().m_array != nullptr;
}

uint16_t Variant::vt() const {
    uint16_t result = static_cast<uint16_t>(type());
    // A reference to an I4 array gives I4's code with both flags set.
    if (isArray()) result |= VT_ARRAY;
    if (isByRef()) result |= VT_BYREF;
    return result;
}

bool Variant::isMissing() const {
    // In an array of Error elements the type is Error as well, so arrays are ruled out before the
    // code is read.
    return !isArray() && type() == VarType::Error && asError() == DISP_E_PARAMNOTFOUND;
}

bool Variant::operator==(const Variant& other) const {
    const Variant& a = deref();
    const Variant& b = other.deref();
    // No conversion takes place: an I2 of 1 and an I4 of 1 differ.
    if (a.m_type != b.m_type || a.isArray() != b.isArray()) return false;
    if (a.isArray()) return *a.m_array == *b.m_array;
    switch (a.m_type) {
        case VarType::Empty:
        case VarType::Null:
            return true;
        case VarType::I2:
            return a.m_value.i2 == b.m_value.i2;
        case VarType::I4:
            return a.m_value.i4 == b.m_value.i4;
        case VarType::R8:
        case VarType::Date:
            return a.m_value.r8 == b.m_value.r8;
        case VarType::Currency:
            return a.m_value.cy == b.m_value.cy;
        case VarType::Bool:
            return a.m_value.boolean == b.m_value.boolean;
        case VarType::Error:
            return a.m_value.error == b.m_value.error;
        case VarType::Text:
            return a.m_text == b.m_text;
        case VarType::Object:
            return a.m_object == b.m_object;
        case VarType::Variant:
            return false;
    }
    return false;
}

}  // namespace automation
