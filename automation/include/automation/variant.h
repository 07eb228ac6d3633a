// Variant: the value that crosses every automation call (empty, null, 16/32-bit integers, double,
// currency, date, text, bool, error, object, one- and two-dimensional arrays, by-reference).
// Type numbers are the automation ones, so a Variant's type reads the same on both sides of a call.
#pragma once

#include "automation/dispatch_ptr.h"
#include "automation/export.h"
#include "automation/result_codes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace automation {

class SafeArray;

enum class VarType : uint16_t {
    Empty = 0,
    Null = 1,
    I2 = 2,
    I4 = 3,
    R8 = 5,
    Currency = 6,  // 64-bit integer scaled by 10000
    Date = 7,      // days since 1899-12-30, time as the fraction
    Text = 8,      // UTF-8
    Object = 9,
    Error = 10,
    Bool = 11,     // true is -1 when read as a number
    Variant = 12,  // only as the element type of an array: each element holds any type
};

// Flags on top of the type in vt(), as automation callers spell them.
inline constexpr uint16_t VT_ARRAY = 0x2000;
inline constexpr uint16_t VT_BYREF = 0x4000;

// Automation booleans as numbers.
inline constexpr int16_t VARIANT_TRUE = -1;
inline constexpr int16_t VARIANT_FALSE = 0;

class CORVANE_AUTOMATION_EXPORT Variant {
public:
    Variant() = default;
    Variant(int16_t value);
    Variant(int32_t value);
    Variant(double value);
    Variant(bool value);
    Variant(std::string value);
    Variant(const char* value);
    Variant(DispatchPtr object);
    Variant(SafeArray array);

    static Variant null();
    static Variant date(double automationDate);
    static Variant currency(int64_t scaledBy10000);
    static Variant error(HRESULT code);
    // The value that stands for an optional argument the caller left out.
    static Variant missing() { return error(DISP_E_PARAMNOTFOUND); }
    // A reference to `target`: a callee that assigns through it changes `target`. The target must
    // outlive the reference (it is the caller's own variable for the duration of a call).
    static Variant byRef(Variant& target);

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();

    // The type of the value (of the referenced value for a reference); arrays give their element
    // type here and true from isArray().
    VarType type() const;
    bool isArray() const;
    bool isByRef() const { return m_ref != nullptr; }
    // Type with VT_ARRAY and VT_BYREF flags, as automation callers test it.
    uint16_t vt() const;
    bool isEmpty() const { return !isArray() && type() == VarType::Empty; }
    bool isNull() const { return !isArray() && type() == VarType::Null; }
    bool isMissing() const;

    // The value itself: for a reference the referenced variant, otherwise *this.
    Variant& deref() { return m_ref ? *m_ref : *this; }
    const Variant& deref() const { return m_ref ? *m_ref : *this; }

    // Raw access; the type must match (checked by the caller with type()). Follow references.
    int16_t asI2() const { return deref().m_value.i2; }
    int32_t asI4() const { return deref().m_value.i4; }
    double asDouble() const { return deref().m_value.r8; }
    double asDate() const { return deref().m_value.r8; }
    int64_t asCurrency() const { return deref().m_value.cy; }
    bool asBool() const { return deref().m_value.boolean; }
    HRESULT asError() const { return deref().m_value.error; }
    const std::string& asText() const { return deref().m_text; }
    const DispatchPtr& asObject() const { return deref().m_object; }
    // Null when the variant holds no array.
    SafeArray* asArray() { return deref().m_array.get(); }
    const SafeArray* asArray() const { return deref().m_array.get(); }

    // Converts to another type, as automation does (numbers, texts, dates, booleans; range checked,
    // half-way values round to even). Arrays convert only to arrays. DISP_E_TYPEMISMATCH or
    // DISP_E_OVERFLOW when it cannot; *out is left unchanged then.
    HRESULT changeType(VarType to, Variant* out) const;
    HRESULT toI2(int16_t* out) const;
    HRESULT toI4(int32_t* out) const;
    HRESULT toDouble(double* out) const;
    HRESULT toBool(bool* out) const;
    HRESULT toText(std::string* out) const;

    // Equal type and equal value (arrays element by element, objects by identity).
    bool operator==(const Variant& other) const;

private:
    void reset();
    void copyFrom(const Variant& other);

    VarType m_type = VarType::Empty;
    union Number {
        int16_t i2;
        int32_t i4;
        double r8;
        int64_t cy;
        bool boolean;
        HRESULT error;
    } m_value{};
    std::string m_text;
    DispatchPtr m_object;
    struct ArrayDeleter {
        void operator()(SafeArray* array) const;
    };
    std::unique_ptr<SafeArray, ArrayDeleter> m_array;
    Variant* m_ref = nullptr;
};

// Automation dates from and to calendar parts (proleptic Gregorian, local time as written).
CORVANE_AUTOMATION_EXPORT double makeDate(int year, int month, int day, int hour = 0,
                                          int minute = 0, double second = 0);
struct DateParts {
    int year, month, day, hour, minute;
    double second;
};
CORVANE_AUTOMATION_EXPORT DateParts splitDate(double automationDate);

// A hexadecimal text ("&H" then hexadecimal digits, blanks around allowed) as an integer of `bits`
// (16 or 32), as automation converts it: digits that fit the width are read as its bit pattern
// ("&HFFFF" is -1 in 16 bits), a larger value gives DISP_E_OVERFLOW, anything else
// DISP_E_TYPEMISMATCH; *out is left unchanged on failure.
CORVANE_AUTOMATION_EXPORT HRESULT hexTextToInteger(std::string_view text, int bits, int32_t* out);

}  // namespace automation
