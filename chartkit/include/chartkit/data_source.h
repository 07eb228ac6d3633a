// The data source of a view (CDataSource: the view's field table, how its fields were entered,
// its one-time read and its Data Edit window), the standard calculator (CGraphCalculator: the
// update flags of the two screens and the simple-type result block a display draws from) and
// CQuickDBPtr, the four pointers through which calculator and displays reach an open view.
#pragma once

#include "chartkit/export.h"
#include "chartkit/gdb_field.h"
#include "chartkit/tallyscope_object.h"

#include <cstddef>
#include <functional>
#include <string>

namespace chartkit {

class CChartKit;
class CDataSource;
class CGraphCalculator;
struct CDSHndle;

// How the fields of a view are entered (the input wizard's two methods are 0 and 1).
enum ELgcType : DWORD {};

class CORVANE_CHARTKIT_EXPORT CQuickDBPtr {
public:
    // Source, calculator and framework from the view record; the table from the source.
    void InitDBPtr(STallyScope* view);
    // The source and its table only.
    void InitDBPtr(CDataSource* source);
    // The table only.
    void InitDBPtr(CGDBTable* table) { m_table = table; }

    CDataSource* m_source = nullptr;
    CGDBTable* m_table = nullptr;
    CGraphCalculator* m_calculator = nullptr;
    CChartKit* m_framework = nullptr;
};

class CORVANE_CHARTKIT_EXPORT CDataSource : public CTallyScopeSource {
public:
    static constexpr platform::UINT kMessageDataEditOpen = 25199;

    CDataSource();
    ~CDataSource() override;
    CDataSource(const CDataSource&) = delete;
    CDataSource& operator=(const CDataSource&) = delete;

    // Slot 1: group "1DataSourceType" ("2Type", default 1), then the field table (mode 0).
    DWORD OnPermancence(CPermancence* archive) override;
    // Slot 2: nothing to store.
    DWORD OnPermancence1(CPermancence* archive) override { return 0; }
    // Slot 4: refused (with message 25199) while a Data Edit window of the view is open.
    bool OnIsDestroyTallyScope() override;
    // Slot 5.
    void OnDestroyTallyScope() override {}
    // Slot 7: empties the field table.
    virtual void AllReset();
    // Slot 8: the input-method page changed the source type and emptied the table.
    virtual void OnSourceTypeChanged() = 0;
    // Slot 9: the view program keeps the type (StoreSourceType).
    virtual void SetSourceType(DWORD type) = 0;
    // Slot 10: gives a new field the view program's property set.
    virtual DWORD InitFieldProperties(CGDBField* field) = 0;
    // Slot 11, 12: the view program's properties; id 0 for none.
    virtual DWORD GetPropertyCount() = 0;
    virtual DWORD GetPropertyID(DWORD absoluteIndex) = 0;

    // The Data Edit window of the source: modal gives 0 when it ended with OK, else 1;
    // modeless gives 1.
    DWORD OnShowSourceWindow(int modal);
    CGDBProperty* GetAbsFieldProperty(CGDBField* field, DWORD absoluteIndex);
    // The display name of the property class at that index (a constant text); null for none.
    const char* GetAbsFieldPropertyAilas(DWORD absoluteIndex);
    // Reads the table's current values once through the screen handle; 1 (nothing read, never
    // an error) when the handle is busy, has no server handle, or the source type is 0.
    DWORD OneTimeRead(CDSHndle* screen, bool option);
    ELgcType GetLgcType() const { return static_cast<ELgcType>(m_sourceType); }

    CGDBTable& GetTable() { return m_table; }
    const CGDBTable& GetTable() const { return m_table; }
    bool IsDataEditOpen() const { return m_dataEditOpen != 0; }
    void SetDataEditOpen(bool open) { m_dataEditOpen = open ? 1 : 0; }

protected:
    void StoreSourceType(DWORD type) { m_sourceType = type; }

    DWORD m_sourceType = 0;
    BYTE m_dataEditOpen = 0;
    CGDBTable m_table;
};

// The Data Edit window of a source, shown inside a help-pane host (dialog 25055): `title` is the
// database path when the framework has database access. Modal: the host's end code (1 OK);
// modeless: the host frees itself and the result is ignored. Filled by the data edit dialog.
using DataSourceWindowHook =
    std::function<int(CDataSource& source, const std::string& title, bool modal)>;
CORVANE_CHARTKIT_EXPORT void SetDataSourceWindowHook(DataSourceWindowHook hook);

#pragma pack(push, 1)
// One entry of the result block: the field's per-process key (FieldOfKey) and its value.
struct SSimpleTypeEntry {
    DWORD field;
    double value;
};
// The result block of one screen; the display libraries read it, so its layout is fixed.
struct SSimpleTypeResult {
    DWORD size;  // bytes, as allocated
    BYTE zero1[8];
    DWORD screen;
    BYTE zero2[16];
    DWORD count;
    BYTE zero3[28];
    SSimpleTypeEntry* entries() { return reinterpret_cast<SSimpleTypeEntry*>(this + 1); }
    const SSimpleTypeEntry* entries() const {
        return reinterpret_cast<const SSimpleTypeEntry*>(this + 1);
    }
};
#pragma pack(pop)
static_assert(sizeof(SSimpleTypeEntry) == 12);
static_assert(sizeof(SSimpleTypeResult) == 64);
static_assert(offsetof(SSimpleTypeResult, screen) == 12);
static_assert(offsetof(SSimpleTypeResult, count) == 32);

// A field's 32-bit key in this process (never 0, never reused), and the field of a key (null
// when the field is gone or the key unknown).
CORVANE_CHARTKIT_EXPORT DWORD FieldKey(CGDBField* field);
CORVANE_CHARTKIT_EXPORT CGDBField* FieldOfKey(DWORD key);

class CORVANE_CHARTKIT_EXPORT CGraphCalculator : public CTallyScopeCalculator {
public:
    // Screen flag bits.
    static constexpr DWORD kFlagRead = 1;      // read the current values before the next result
    static constexpr DWORD kFlagChanged = 2;   // rebuild the result block
    static constexpr DWORD kFlagOption = 4;    // option of that read
    static constexpr DWORD kOtherScreen = 9562;
    static constexpr DWORD kHeaderSize = sizeof(SSimpleTypeResult);

    CGraphCalculator();
    ~CGraphCalculator() override;

    DWORD OnPermancence(CPermancence*) override { return 0; }
    DWORD OnPermancence1(CPermancence*) override { return 0; }
    // Slot 3: remembers the view and fills the pointers from it.
    DWORD OnAttach(STallyScope* view, platform::HWND parent) override;
    bool OnIsDestroyTallyScope() override { return true; }
    void OnDestroyTallyScope() override {}

    DWORD CalculateSimpleType(int screen, SSimpleTypeResult*& block);
    static void FreeCalculateSimpleTypeResult(SSimpleTypeResult* block);
    DWORD OneTimeRead(int screen, bool option);
    void Dirty(int screen);
    void UpdateData(int screen);
    void UpdateDatas();

    DWORD GetScreenFlags(int screen) const { return m_flags[index(screen)]; }
    const CQuickDBPtr& GetPointers() const { return m_pointers; }
    CQuickDBPtr& GetPointers() { return m_pointers; }

private:
    static int index(int screen) { return screen == 1 ? 1 : 0; }
    void changed();

    CQuickDBPtr m_pointers;
    DWORD m_flags[2] = {kFlagChanged, kFlagChanged};
};

}  // namespace chartkit
