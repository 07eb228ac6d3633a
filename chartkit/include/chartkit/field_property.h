// The typed properties of a device field: CGDBProperty and its value classes (text, WORD, DWORD,
// double), one class per property id made by the factory NewFieldProprety, each knowing its
// names, how the field lists edit it, how a typed text is checked and stored, and how it is
// archived.
#pragma once

#include "chartkit/code_text_table.h"
#include "chartkit/export.h"
#include "chartkit/permancence.h"
#include "platform/win_types.h"

#include <functional>
#include <string>

namespace chartkit {

using platform::WORD;

class CGDBField;

// How the field lists edit a property.
enum EEditType : int {
    kEditText = 0,
    kEditComboText = 1,
    kEditDropList = 2,
    kEditDropListOther = 3,
    kEditDeviceAddress = 4,
    kEditNone = 5,
};

// Property ids: the high byte is the kind, the low byte a variant.
constexpr DWORD kPropStrange = 0x0100;
constexpr DWORD kPropItemName = 0x0200;
constexpr DWORD kPropNodeName = 0x0300;
constexpr DWORD kPropDeviceName = 0x0400;
constexpr DWORD kPropDeviceDataType = 0x0500;
constexpr DWORD kPropTriggerDate = 0x0600;
constexpr DWORD kPropStatus = 0x0700;
constexpr DWORD kPropValue = 0x0800;
constexpr DWORD kPropValueString = 0x0801;
constexpr DWORD kPropDeviceCount = 0x0A00;
constexpr DWORD kPropUpperLimit = 0x0B00;
constexpr DWORD kPropAlarmUpperLimit = 0x0C00;
constexpr DWORD kPropAlarmLowerLimit = 0x0D00;
constexpr DWORD kPropLowerLimit = 0x0E00;
constexpr DWORD kPropError = 0x0F00;

constexpr DWORD kMaxPropertyText = 1000;
constexpr WORD kMaxDeviceCount = 255;

class CORVANE_CHARTKIT_EXPORT CGDBProperty {
public:
    virtual ~CGDBProperty() = default;
    virtual CGDBProperty* clone() const = 0;
    // The other property is of the same value class.
    virtual bool equ(const CGDBProperty* other) const = 0;
    virtual DWORD GetID() const = 0;
    virtual DWORD GetOrgID() const { return GetID(); }
    // 1 Japanese, 2 English, anything else the user's language.
    virtual const char* GetAlias(DWORD which) const = 0;
    virtual int GetAliasCount() const { return 2; }
    virtual std::string toString() const = 0;
    // The text that archives the value exactly.
    virtual std::string toHighQualityString() const { return toString(); }
    virtual DWORD SetValue(double value);
    virtual DWORD SetValue(WORD value);
    virtual DWORD SetValue(DWORD value);
    virtual DWORD SetValue(const char* text) = 0;
    virtual EEditType GetEditType() const { return kEditText; }
    virtual DWORD CheckValue(const char* text) const;
    // The check made when a user finishes editing the property of `field`; the classes that
    // refuse a text show their message box themselves.
    virtual DWORD CheckValue2(const char* text, CGDBField* field) { return CheckValue(text); }
    virtual void GetSelectItems(ComboBoxTarget& combo) const {}

    // A new property of the class of `id` (a CFieldPropertyStrange keeping any other id); 0.
    static DWORD NewFieldProprety(DWORD id, CGDBProperty*& out);
    // One property as an archive group under `key`; loading makes `prop`.
    static DWORD OnPermancence(CPermancence* archive, const char* key, CGDBProperty*& prop);
    // The archive names of the ids, a code/text table.
    static const SCodeText* GetArchiveNames();
};

// The value parsers of the field lists. Integer rule: blanks, an optional "-", digits up to the
// first other character. Number rule: "0x" and the 64 bits of the double in hexadecimal, or a
// whole decimal floating-point text without anything behind it and not overflowing.
CORVANE_CHARTKIT_EXPORT bool ParseIntegerRule(const char* text, DWORD* out);
CORVANE_CHARTKIT_EXPORT bool ParseNumberRule(const char* text, double* out);

class CORVANE_CHARTKIT_EXPORT CFieldPropertyString : public CGDBProperty {
public:
    using CGDBProperty::SetValue;
    bool equ(const CGDBProperty* other) const override;
    std::string toString() const override { return m_text; }
    DWORD SetValue(const char* text) override;
    // The first `length` bytes of the text (no further than its end).
    virtual DWORD SetValue(const char* text, WORD length);
    virtual std::string GetValue() const { return m_text; }
    DWORD CheckValue(const char* text) const override;
    void CopyTo(CFieldPropertyString& other) const {
        other.m_text = m_text;
        other.m_set = m_set;
    }

protected:
    std::string m_text;
    bool m_set = false;
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyWord : public CGDBProperty {
public:
    using CGDBProperty::SetValue;
    bool equ(const CGDBProperty* other) const override;
    std::string toString() const override;
    DWORD SetValue(WORD value) override {
        m_value = value;
        return 0;
    }
    DWORD SetValue(const char* text) override;
    DWORD CheckValue(const char* text) const override;
    DWORD CheckValue(const char* text, WORD& out) const;
    virtual WORD GetValue() const { return m_value; }
    void CopyTo(CFieldPropertyWord& other) const { other.m_value = m_value; }

protected:
    WORD m_value = 0;
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyDWord : public CGDBProperty {
public:
    using CGDBProperty::SetValue;
    bool equ(const CGDBProperty* other) const override;
    std::string toString() const override;
    DWORD SetValue(DWORD value) override {
        m_value = value;
        return 0;
    }
    DWORD SetValue(const char* text) override;
    DWORD CheckValue(const char* text) const override;
    DWORD CheckValue(const char* text, DWORD& out) const;
    virtual DWORD GetValue() const { return m_value; }
    void CopyTo(CFieldPropertyDWord& other) const { other.m_value = m_value; }

protected:
    DWORD m_value = 0;
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyDouble : public CGDBProperty {
public:
    using CGDBProperty::SetValue;
    bool equ(const CGDBProperty* other) const override;
    std::string toString() const override;
    std::string toHighQualityString() const override;
    DWORD SetValue(double value) override {
        m_value = value;
        return 0;
    }
    DWORD SetValue(const char* text) override;
    DWORD CheckValue(const char* text) const override;
    DWORD CheckValue(const char* text, double& out) const;
    virtual double GetValue() const { return m_value; }
    void CopyTo(CFieldPropertyDouble& other) const { other.m_value = m_value; }

protected:
    double m_value = 0.0;
};

#define CHARTKIT_PROPERTY_BASICS(Class, Id) \
    CGDBProperty* clone() const override {  \
        return new Class(*this);            \
    }                                       \
    DWORD GetID() const override {          \
        return Id;                          \
    }                                       \
    const char* GetAlias(DWORD which) const override;

class CORVANE_CHARTKIT_EXPORT CFieldPropertyStrange : public CFieldPropertyString {
public:
    explicit CFieldPropertyStrange(DWORD id) : m_orgId(id) {}
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyStrange, kPropStrange)
    DWORD GetOrgID() const override { return m_orgId; }
    void CopyTo(CFieldPropertyStrange& other) const {
        CFieldPropertyString::CopyTo(other);
        other.m_orgId = m_orgId;
    }

private:
    DWORD m_orgId;
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyItemName : public CFieldPropertyString {
public:
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyItemName, kPropItemName)
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyNodeName : public CFieldPropertyString {
public:
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyNodeName, kPropNodeName)
    EEditType GetEditType() const override { return kEditComboText; }
    void GetSelectItems(ComboBoxTarget& combo) const override;
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyDeviceName : public CFieldPropertyString {
public:
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyDeviceName, kPropDeviceName)
    EEditType GetEditType() const override { return kEditDeviceAddress; }
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyDeviceDataType : public CFieldPropertyWord {
public:
    using CFieldPropertyWord::CheckValue;
    using CFieldPropertyWord::SetValue;
    CFieldPropertyDeviceDataType() { m_value = 3; }
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyDeviceDataType, kPropDeviceDataType)
    EEditType GetEditType() const override { return kEditDropList; }
    DWORD SetValue(const char* text) override;
    DWORD CheckValue(const char* text, WORD& out) const;
    std::string toString() const override;
    DWORD CheckValue2(const char*, CGDBField*) override { return 0; }
    void GetSelectItems(ComboBoxTarget& combo) const override;
    static const SCodeText* GetTable();
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyTriggerDate : public CFieldPropertyDWord {
public:
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyTriggerDate, kPropTriggerDate)
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyStatus : public CFieldPropertyDWord {
public:
    using CFieldPropertyDWord::CheckValue;
    using CFieldPropertyDWord::SetValue;
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyStatus, kPropStatus)
    EEditType GetEditType() const override { return kEditDropList; }
    DWORD SetValue(const char* text) override;
    std::string toString() const override;
    void GetSelectItems(ComboBoxTarget& combo) const override;
    static const SCodeText* GetTable();
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyValue : public CFieldPropertyDouble {
public:
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyValue, kPropValue)
    DWORD CheckValue2(const char* text, CGDBField* field) override;
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyValueString : public CFieldPropertyString {
public:
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyValueString, kPropValueString)
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyDeviceCount : public CFieldPropertyWord {
public:
    using CFieldPropertyWord::SetValue;
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyDeviceCount, kPropDeviceCount)
    DWORD SetValue(const char* text) override;
    // Digits only, blanks around cut, from 1 to 255; else 9564.
    DWORD CheckValue(const char* text, WORD& out) const;
    DWORD CheckValue2(const char* text, CGDBField* field) override;
};

// The four limits share one edit check: the order upper >= alarm upper >= alarm lower >= lower.
class CORVANE_CHARTKIT_EXPORT CFieldPropertyBorder : public CFieldPropertyDouble {
public:
    DWORD CheckValue2(const char* text, CGDBField* field) override;
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyUpperLimit : public CFieldPropertyBorder {
public:
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyUpperLimit, kPropUpperLimit)
};
class CORVANE_CHARTKIT_EXPORT CFieldPropertyAlarmUpperLimit : public CFieldPropertyBorder {
public:
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyAlarmUpperLimit, kPropAlarmUpperLimit)
};
class CORVANE_CHARTKIT_EXPORT CFieldPropertyAlarmLowerLimit : public CFieldPropertyBorder {
public:
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyAlarmLowerLimit, kPropAlarmLowerLimit)
};
class CORVANE_CHARTKIT_EXPORT CFieldPropertyLowerLimit : public CFieldPropertyBorder {
public:
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyLowerLimit, kPropLowerLimit)
};

class CORVANE_CHARTKIT_EXPORT CFieldPropertyError : public CFieldPropertyDWord {
public:
    CHARTKIT_PROPERTY_BASICS(CFieldPropertyError, kPropError)
    EEditType GetEditType() const override { return kEditNone; }
};

#undef CHARTKIT_PROPERTY_BASICS

}  // namespace chartkit
