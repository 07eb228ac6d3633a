// CGDBField, one device field of a data view or a sampling database (its node, device, data
// type, count and last value, each a typed property), and CGDBTable, the ordered table of such
// fields with table-wide properties, id counter, searches, merging and its archive format.
#pragma once

#include "chartkit/export.h"
#include "chartkit/field_property.h"
#include "chartkit/permancence.h"
#include "chartkit/variable.h"

#include <string>

namespace chartkit {

class CDataSource;  // the view's data source; it belongs to the view framework
struct CFieldReadInfo;
struct SOneTimeWork;

constexpr DWORD kFieldTypeItem = 0x0200;
constexpr DWORD kFieldFlagInUse = 1;

// A property set: an array ended by id 0.
struct SPropertyFoundation {
    DWORD dwPropertyID;
    const char* pInitialValue;  // or null
};
// A field set: an array ended by type 0.
struct SFieldFoundation {
    DWORD dwFieldType;
    const SPropertyFoundation* pProperties;
};
// A cursor over the fields; -1 before the first.
struct CAutoIndex {
    DWORD m_index = 0xFFFFFFFFu;
};

class CORVANE_CHARTKIT_EXPORT CGDBField : public CPermancenceCallBack {
public:
    CGDBField(DWORD type, DWORD id);
    virtual ~CGDBField();
    CGDBField(const CGDBField&) = delete;
    CGDBField& operator=(const CGDBField&) = delete;

    DWORD OnLoadClass(CPermancence* archive, const char* key) override;
    virtual CGDBField* clone() const;

    DWORD GetFieldID() const { return m_id; }
    DWORD GetFieldType() const { return m_type; }
    DWORD GetFieldPropertyCount() const { return m_properties.GetCount(); }
    CGDBProperty* GetAtProperty(DWORD index) const { return m_properties.GetAt(index); }
    DWORD GetFlags() const { return m_flags; }
    // The field has a per-process key (FieldKey), dropped with the field.
    void MarkKeyed() { m_keyed = true; }
    void SetFlags(DWORD flags) { m_flags = flags; }

    // One property of each kind (high byte of the id); each returns the setter's status.
    DWORD AddFieldProprety(DWORD id, const char* text);
    DWORD AddFieldProprety(DWORD id, WORD value);
    DWORD AddFieldProprety(DWORD id, DWORD value);
    DWORD AddFieldProprety(DWORD id, double value);
    DWORD AddFieldProprety(const SPropertyFoundation& foundation);
    DWORD AddFieldPropretys(const SPropertyFoundation* set);
    CGDBProperty* FindFieldProperty(DWORD id, DWORD& index) const;
    CGDBProperty* FindFieldProperty2(DWORD id, DWORD& index) const;
    DWORD AddCopyFieldProprety(const CGDBField* source, DWORD id);

    std::string GetPropertyItemName() const { return textOf(kPropItemName); }
    std::string GetPropertyNodeName() const { return textOf(kPropNodeName); }
    std::string GetPropertyDeviceName() const { return textOf(kPropDeviceName); }
    WORD GetPropertyDeviceDataType() const;
    std::string GetPropertyDeviceDataTypeString() const { return textOf(kPropDeviceDataType); }
    DWORD GetPropertyStatus() const;
    double GetPropertyValue() const;
    std::string GetPropertyValueString() const { return textOf(kPropValueString); }
    WORD GetDeviceCount() const;
    double GetUpperLimitValue() const { return GetPropertyBorderValue(kPropUpperLimit); }
    double GetUpperAlarmLimitValue() const { return GetPropertyBorderValue(kPropAlarmUpperLimit); }
    double GetUpperAlarmLowerLimitValue() const {
        return GetPropertyBorderValue(kPropAlarmLowerLimit);
    }
    double GetLowerLimitValue() const { return GetPropertyBorderValue(kPropLowerLimit); }
    double GetPropertyBorderValue(DWORD id) const;
    DWORD GetErrorCode() const;

    void SetPropertyValue(double value);
    void SetPropertyValueString(const char* text, WORD length);
    void SetErrorCode(DWORD code);
    void SetOther();

    std::string toPropertyValue() const;
    std::string toPropertyUpperLimitValue() const { return toPropertyBorderValue(kPropUpperLimit); }
    std::string toPropertyAlarmUpperLimitValue() const {
        return toPropertyBorderValue(kPropAlarmUpperLimit);
    }
    std::string toPropertyAlarmLowerLimitValue() const {
        return toPropertyBorderValue(kPropAlarmLowerLimit);
    }
    std::string toPropertyLowerLimitValue() const { return toPropertyBorderValue(kPropLowerLimit); }
    std::string toPropertyBorderValue(DWORD id) const;

    DWORD AddNewDeviceData(WORD dataType, WORD count, const void* data);
    bool EquProperty(DWORD id, const CGDBField* other) const;
    bool EquField(const CGDBField* other) const;
    void CopyTo(CGDBField& dest) const;

    DWORD OnPermancence(CPermancence* archive, const char* key);

    // Device access through TolEasy on the caller's server handle (the field's node 0x0300 and
    // device 0x0400, data type 0x0500 and count 0x0A00); TolEasy's statuses come back unchanged.
    // Converts `text` and writes it, waiting for the end.
    DWORD Overwrite(void* server, const char* text);
    // Converts `text` and starts the write without waiting: 1 when the text does not convert or
    // (but for strings) gives another number of values than the count. On success the converted
    // data go to `buffer` (malloc'ed; freed by the caller once the write has ended; an earlier
    // block there is freed first).
    DWORD ASyncOverwrite(void* server, const char* text, const char*& buffer);
    // True when `text` converts to exactly the field's values; 32 Bit(Hex) by its own rule.
    bool CheckStrToBin(const char* text) const;
    // Reads the device once and gives its values as text.
    DWORD Extraction(void* server, std::string& text) const;
    // The field's values as text from a finished extraction work.
    DWORD Extraction2(const SOneTimeWork* work, std::string& text) const;

private:
    DWORD AddFieldPropretySub(DWORD id, const void* value, int kind);
    std::string textOf(DWORD id) const;
    void deleteProperties();

    DWORD m_id;
    DWORD m_type;
    CPointerList<CGDBProperty> m_properties;
    DWORD m_flags = 0;
    bool m_keyed = false;
};

class CORVANE_CHARTKIT_EXPORT CGDBTable : public CPermancenceCallBack {
public:
    CGDBTable();
    virtual ~CGDBTable();
    CGDBTable(const CGDBTable&) = delete;
    CGDBTable& operator=(const CGDBTable&) = delete;

    DWORD OnLoadClass(CPermancence* archive, const char* key) override;
    virtual CGDBTable* clone() const;

    DWORD AddField(DWORD type, CGDBField*& out);
    DWORD AddField(DWORD type, const SPropertyFoundation* set, CGDBField*& out);
    DWORD AddFields(const SFieldFoundation* set);
    DWORD GetFieldCount() const { return m_fields.GetCount(); }
    DWORD GetFieldCount(DWORD type) const;
    CGDBField* GetField(DWORD index) const { return m_fields.GetAt(index); }
    DWORD GetTablePropertyCount() const { return m_properties.GetCount(); }
    CGDBProperty* GetTableProperty(DWORD index) const { return m_properties.GetAt(index); }
    bool AddTableProperty(CGDBProperty* property) { return m_properties.Add(property); }

    CGDBField* FindField(DWORD type, CAutoIndex& cursor) const;
    CGDBField* FindField(DWORD id) const;
    CGDBField* FindField(DWORD type, DWORD n);
    CGDBField* FindField(const CGDBField* like, DWORD start) const;
    void RemoveField(DWORD id);
    void RemoveField(CGDBField* field);
    void RemoveFieldIndex(DWORD index);
    // The table takes the list's fields; fields of that type not in the list are deleted.
    void Exchange(DWORD type, CGDBField* const list[], DWORD n);
    bool RemoveOtherField();
    void AllReset();
    void CopyTo(CGDBTable& dest) const;

    void SetDataSource(CDataSource* source) { m_dataSource = source; }
    CDataSource* GetDataSource() const { return m_dataSource; }
    DWORD GetFieldIDBase() const { return m_idBase; }

    DWORD SurfaceMarge(const CGDBField* field, DWORD start);
    // Marks an equal field in use, or adds a copy of the given field's device with item status
    // `status`. The data source's own property set for a new field comes from the view framework
    // once it is there (InitFieldProperties).
    DWORD DataSourceMarge(const CGDBField* field, DWORD status);

    DWORD OnPermancence(CPermancence* archive, int mode, CDataSource* source);

    // Loads the surface file of the database `path` (its extension replaced by "#SR") as the
    // table of `source` (mode 2); the first error of opening, signature and loading.
    DWORD LoadSurfaceToDataSource(const char* path, CDataSource* source);

    // One-time reads of the item fields through TolEasy (one_time_read.h).
    // Reads every item field once; the work's end code (1 when cancelled).
    DWORD OneTimeRead(void* server, bool progress);
    // A prepared, unstarted extraction work (kind 1, synchronous) over positions first to last;
    // null when out of memory. DeleteOneTimeWork frees it.
    SOneTimeWork* CreateOneTimeWorkForExtranction2(void* server, DWORD first, DWORD last);
    static void DeleteOneTimeWork(SOneTimeWork* work);
    // Runs a work (again) to its end; its end code.
    static DWORD OneTimeReadForExtranction2(SOneTimeWork& work);
    // The steps.
    DWORD OneTimeReadFirstReady(SOneTimeWork& work, void* server, bool synchronous, bool progress,
                                DWORD first, DWORD last);
    static void OneTimeReadFirstGo(SOneTimeWork& work);
    static void OneTimeReadFinishWait(SOneTimeWork& work);
    static bool IsOneTimeReadEnd(const SOneTimeWork& work);
    static DWORD GetOneTimeWorkEndCode(const SOneTimeWork& work);
    // The field's ASyncOverwrite with the work's data buffer as the slot.
    static DWORD ASyncOverwrite(SOneTimeWork& work, CGDBField* field, void* server,
                                const char* text);
    // The next item field after `cursor` (not beyond `last`) whose device converts: fills `info`
    // and returns 1; a field that does not convert gets the status as its error code. 0 at the end.
    int FindFieldInfo(CFieldReadInfo* info, CAutoIndex& cursor, DWORD last);

    // The lookup cache, for tests: the position the last n-th search stopped at.
    DWORD GetCachedPositionForTest() const { return m_cachePosition; }
    DWORD GetLastFindLooksForTest() const { return m_lastLooks; }

private:
    void Lock(DWORD index) { m_lockIndex = index; }
    void Unlock() { m_lockIndex = 0; }
    DWORD GetLockedIndex() const { return m_lockIndex; }
    void emptyCache();
    void removeAt(DWORD index);

    DWORD m_idBase = 1;
    DWORD m_cacheType = 0;
    CGDBField* m_cacheField = nullptr;
    DWORD m_cacheRank = 0xFFFFFFFFu;
    DWORD m_cachePosition = 0xFFFFFFFFu;
    int m_mode = 0;
    DWORD m_lockIndex = 0;
    CDataSource* m_dataSource = nullptr;
    CPointerList<CGDBProperty> m_properties;
    CPointerList<CGDBField> m_fields;
    mutable DWORD m_lastLooks = 0;
};

}  // namespace chartkit
