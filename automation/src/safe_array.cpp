// SafeArray: bounds-checked arrays of one or two dimensions.
#include "automation/safe_array.h"

#include <limits>

namespace automation {

// Holds a one- or two-dimensional array as Variants in one flat vector and maps index tuples onto
// it. create checks the element type and bounds and fills the vector; from then on get, put and
// both at overloads find their element through offset(), which does the bounds check. Arrays
// compare equal only when type, bounds and elements all agree.
bool isArrayElementType(VarType type) {
    switch (type) {
        case VarType::I2:
        case VarType::I4:
        case VarType::R8:
        case VarType::Currency:
        case VarType::Date:
        case VarType::Text:
        case VarType::Object:
        case VarType::Error:
        case VarType::Bool:
        case VarType::Variant:
            return true;
        default:
            return false;
    }
}

namespace {

// A fresh element must already have the array's type: an unwritten I4 element reads as I4 zero,
// not Empty. Variant arrays take the default branch and start out Empty.
Variant emptyValueOf(VarType type) {
    switch (type) {
        case VarType::I2:
            return Variant(int16_t{0});
        case VarType::I4:
            return Variant(int32_t{0});
        case VarType::R8:
            return Variant(0.0);
        case VarType::Currency:
            return Variant::currency(0);
        case VarType::Date:
            return Variant::date(0.0);
        case VarType::Text:
            return Variant(std::string());
        case VarType::Object:
            return Variant(DispatchPtr());
        case VarType::Error:
            return Variant::error(S_OK);
        case VarType::Bool:
            return Variant(false);
        default:
            return Variant();
    }
}

}  // namespace

HRESULT SafeArray::create(VarType elementType, std::span<const ArrayBound> bounds, SafeArray* out) {
    if (out == nullptr) return E_POINTER;
    if (bounds.empty() || bounds.size() > 2 || !isArrayElementType(elementType))
        return E_INVALIDARG;
    uint64_t total = 1;
    for (const auto& b : bounds) {
        // The last index must fit an int32_t: lower 2147483647 with count 1 passes, with count 2
        // it is refused.
        if (b.count > 0 &&
            int64_t(b.lower) + int64_t(b.count) - 1 > std::numeric_limits<int32_t>::max()) {
            return E_INVALIDARG;
        }
        total *= b.count;
        // Tested after each dimension and before anything is allocated. A zero count gives an
        // array without elements.
        if (total > kMaxElements) return E_OUTOFMEMORY;
    }
    SafeArray array;
    array.m_elementType = elementType;
    array.m_bounds.assign(bounds.begin(), bounds.end());
    array.m_elements.assign(static_cast<size_t>(total), emptyValueOf(elementType));
    *out = std::move(array);
    return S_OK;
}

int64_t SafeArray::offset(std::span<const int32_t> index) const {
    if (index.size() != m_bounds.size()) return -1;
    int64_t position = 0;
    int64_t stride = 1;
    for (size_t d = 0; d < m_bounds.size(); ++d) {
        // The first index varies fastest. With bounds (lower 1, count 3) and (lower 0, count 2),
        // index (2, 1) gives 1 * 1 + 1 * 3 = 4.
        int64_t relative = int64_t(index[d]) - m_bounds[d].lower;
        if (relative < 0 || relative >= int64_t(m_bounds[d].count)) return -1;
        position += relative * stride;
        stride *= m_bounds[d].count;
    }
    return position;
}

Variant* SafeArray::at(std::span<const int32_t> index) {
    int64_t position = offset(index);
    return position < 0 ? nullptr : &m_elements[static_cast<size_t>(position)];
}

const Variant* SafeArray::at(std::span<const int32_t> index) const {
    int64_t position = offset(index);
    return position < 0 ? nullptr : &m_elements[static_cast<size_t>(position)];
}

HRESULT SafeArray::get(std::span<const int32_t> index, Variant* out) const {
    const Variant* element = at(index);
    if (element == nullptr) return DISP_E_BADINDEX;
    if (out) *out = *element;
    return S_OK;
}

HRESULT SafeArray::put(std::span<const int32_t> index, const Variant& value) {
    Variant* element = at(index);
    if (element == nullptr) return DISP_E_BADINDEX;
    // A Variant element keeps the value's own type, but a reference is resolved first so the array
    // holds no pointer to the caller's variable.
    if (m_elementType == VarType::Variant) {
        *element = value.deref();
        return S_OK;
    }
    // A failed conversion leaves the element as it was, since changeType writes its output only on
    // success.
    return value.changeType(m_elementType, element);
}

bool SafeArray::operator==(const SafeArray& other) const {
    if (m_elementType != other.m_elementType || m_bounds.size() != other.m_bounds.size()) {
        return false;
    }
    for (size_t d = 0; d < m_bounds.size(); ++d) {
        if (m_bounds[d].lower != other.m_bounds[d].lower ||
            m_bounds[d].count != other.m_bounds[d].count) {
            return false;
        }
    }
    return m_elements == other.m_elements;
}

}  // namespace automation
