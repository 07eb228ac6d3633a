// SafeArray: an array of one or two dimensions with an element type and a lower bound per
// dimension, as automation passes blocks of values. Every index is checked against the bounds.
#pragma once

#include "automation/export.h"
#include "automation/variant.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace automation {

struct ArrayBound {
    int32_t lower = 0;
    uint32_t count = 0;
};

class CORVANE_AUTOMATION_EXPORT SafeArray {
public:
    // Most elements one array may hold; larger requests fail with E_OUTOFMEMORY, so a count read
    // from outside never turns into a huge allocation.
    static constexpr uint64_t kMaxElements = 1u << 24;

    SafeArray() = default;

    // Makes an array of `bounds.size()` (1 or 2) dimensions, every element the empty value of
    // `elementType` (0, "", false or Empty). E_INVALIDARG for another number of dimensions, an
    // element type that arrays cannot hold, or an upper bound beyond 32 bits; E_OUTOFMEMORY beyond
    // kMaxElements.
    static HRESULT create(VarType elementType, std::span<const ArrayBound> bounds, SafeArray* out);
    static HRESULT create(VarType elementType, std::initializer_list<ArrayBound> bounds,
                          SafeArray* out) {
        return create(elementType, std::span<const ArrayBound>(bounds.begin(), bounds.size()), out);
    }

    VarType elementType() const { return m_elementType; }
    unsigned dims() const { return static_cast<unsigned>(m_bounds.size()); }
    // Bounds of dimension `dim` (0-based); the upper bound is lower + count - 1.
    const ArrayBound& bound(unsigned dim) const { return m_bounds.at(dim); }
    int32_t lowerBound(unsigned dim) const { return bound(dim).lower; }
    int32_t upperBound(unsigned dim) const {
        return static_cast<int32_t>(int64_t(bound(dim).lower) + bound(dim).count - 1);
    }
    size_t size() const { return m_elements.size(); }

    // The element at `index` (one index per dimension), or null when an index is out of bounds.
    Variant* at(std::span<const int32_t> index);
    const Variant* at(std::span<const int32_t> index) const;
    Variant* at(int32_t i) { return at(std::span<const int32_t>(&i, 1)); }
    Variant* at(int32_t i, int32_t j) {
        int32_t index[2] = {i, j};
        return at(std::span<const int32_t>(index, 2));
    }
    const Variant* at(int32_t i) const { return at(std::span<const int32_t>(&i, 1)); }
    const Variant* at(int32_t i, int32_t j) const {
        int32_t index[2] = {i, j};
        return at(std::span<const int32_t>(index, 2));
    }

    // Checked get and put: DISP_E_BADINDEX out of bounds; put converts to the element type
    // (DISP_E_TYPEMISMATCH / DISP_E_OVERFLOW when it cannot).
    HRESULT get(std::span<const int32_t> index, Variant* out) const;
    HRESULT put(std::span<const int32_t> index, const Variant& value);

    // All elements, the first index varying fastest (the automation order).
    std::vector<Variant>& elements() { return m_elements; }
    const std::vector<Variant>& elements() const { return m_elements; }

    bool operator==(const SafeArray& other) const;

private:
    // Position of `index` in m_elements, or -1 when out of bounds.
    int64_t offset(std::span<const int32_t> index) const;

    VarType m_elementType = VarType::Variant;
    std::vector<ArrayBound> m_bounds;
    std::vector<Variant> m_elements;
};

// True for the types an array may hold.
CORVANE_AUTOMATION_EXPORT bool isArrayElementType(VarType type);

}  // namespace automation
