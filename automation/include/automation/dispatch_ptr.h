// IDispatch, the interface of every automation object (members resolved by name, then invoked by
// id), and DispatchPtr, the reference-counted pointer that holds one. Read dispatch.h for the
// argument block and the calls by name.
#pragma once

#include "automation/result_codes.h"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <utility>

namespace automation {

class Variant;
struct DispParams;

using DISPID = int32_t;
inline constexpr DISPID DISPID_UNKNOWN = -1;  // the object has no member of that name

// Invoke kinds; a caller may pass METHOD | PROPERTYGET for "call or read".
inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;

class IDispatch {
public:
    // Reference counting: a new object starts at 0 and is held by a DispatchPtr; the last Release
    // deletes it (in the library that made it). Thread-safe.
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

    // The id of the member `name` (ASCII letters compared without case), or DISPID_UNKNOWN.
    virtual DISPID GetIDOfName(std::string_view name) = 0;

    // Calls member `id` as a method, property get or property put (the new value is the last
    // positional argument). `result` may be null. Returns S_OK, a DISP_E_ code, or
    // DISP_E_EXCEPTION with `error` filled (when `error` is not null). Never throws.
    virtual HRESULT Invoke(DISPID id, uint16_t kind, DispParams& params, Variant* result,
                           ErrorInfo* error) = 0;

protected:
    virtual ~IDispatch() = default;
};

// An object counted the usual way: a new one starts at 0, the last Release deletes it.
// Thread-safe.
class CountedDispatch : public IDispatch {
public:
    uint32_t AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() override {
        const uint32_t left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<uint32_t> m_refs{0};
};

// Holds one reference to an object; copies add a reference.
class DispatchPtr {
public:
    DispatchPtr() = default;
    // Takes a new reference to `object` (may be null).
    explicit DispatchPtr(IDispatch* object) : m_object(object) {
        if (m_object) m_object->AddRef();
    }
    DispatchPtr(const DispatchPtr& other) : DispatchPtr(other.m_object) {}
    DispatchPtr(DispatchPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    DispatchPtr& operator=(DispatchPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~DispatchPtr() { reset(); }

    void reset() {
        if (auto* object = std::exchange(m_object, nullptr)) object->Release();
    }
    IDispatch* get() const { return m_object; }
    IDispatch* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const DispatchPtr& other) const { return m_object == other.m_object; }

private:
    IDispatch* m_object = nullptr;
};

}  // namespace automation
