// CDataSource, CQuickDBPtr and the per-process keys of fields.
#include "chartkit/data_source.h"

#include "chartkit/chart_kit.h"
#include "chartkit/data_edit.h"
#include "chartkit/one_time_read.h"
#include "chartkit/strings.h"

#include "tallyscope/view.h"
#include "tolapi/message_boxes.h"
#include "toleasy/toleasy.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace chartkit {
namespace {

// Ties a chart's field table to storage, to the windows that edit it and to one-shot reads. Fields
// get numeric keys under one lock, so a result block can carry a number that FieldOfKey turns back
// into a pointer until ForgetFieldKey drops the pair. CQuickDBPtr caches typed pointers taken from
// a view or a source. CDataSource passes saving, resetting and reading on to its table and adds
// its own checks on source type, open editor and busy screen. The window hook is one value shared
// by the process.
DataSourceWindowHook& dataSourceWindowHook() {
    static DataSourceWindowHook hook;
    return hook;
}

// The keys of the fields that went into a result block.
struct FieldKeys {
    // Guards the counter and both maps. The two maps must change together, or a key could resolve
    // to a field that has been forgotten.
    std::mutex lock;
    DWORD next = 1;
    std::unordered_map<CGDBField*, DWORD> keyOf;
    std::unordered_map<DWORD, CGDBField*> fieldOf;
};

FieldKeys& fieldKeys() {
    static FieldKeys* keys = new FieldKeys;  // outlives every field, also at exit
    return *keys;
}

}  // namespace

// ---- field keys

DWORD FieldKey(CGDBField* field) {
    // Key 0 stands for no field: the counter starts at 1 and skips 0, so FieldOfKey(0) gives null.
    if (field == nullptr) return 0;
    FieldKeys& keys = fieldKeys();
    std::lock_guard<std::mutex> guard(keys.lock);
    auto found = keys.keyOf.find(field);
    if (found != keys.keyOf.end()) return found->second;
    DWORD key = keys.next++;
    if (keys.next == 0) keys.next = 1;
    keys.keyOf.emplace(field, key);
    keys.fieldOf.emplace(key, field);
    // Runs while the lock is held, and the mutex is not recursive, so MarkKeyed must not call back
    // into the key functions.
    field->MarkKeyed();
    return key;
}

CGDBField* FieldOfKey(DWORD key) {
    FieldKeys& keys = fieldKeys();
    std::lock_guard<std::mutex> guard(keys.lock);
    auto found = keys.fieldOf.find(key);
    return found != keys.fieldOf.end() ? found->second : nullptr;
}

// Has to run before a keyed field goes away, because the maps hold plain pointers and do not own
// the fields. A field without a key, or null, is ignored.
void ForgetFieldKey(CGDBField* field) {
    FieldKeys& keys = fieldKeys();
    std::lock_guard<std::mutex> guard(keys.lock);
    auto found = keys.keyOf.find(field);
    if (found == keys.keyOf.end()) return;
    // The key is read through the iterator, so this erase must come before the one that
    // invalidates it.
    keys.fieldOf.erase(found->second);
    keys.keyOf.erase(found);
}

// ---- CQuickDBPtr

void CQuickDBPtr::InitDBPtr(STallyScope* view) {
    // A null view leaves the pointers from an earlier call as they were. With a view, a part that
    // is missing or of another class gives a null pointer.
    if (view == nullptr) return;
    m_source = dynamic_cast<CDataSource*>(view->source);
    m_table = m_source != nullptr ? &m_source->GetTable() : nullptr;
    m_calculator = dynamic_cast<CGraphCalculator*>(view->calculator);
    m_framework = dynamic_cast<CChartKit*>(view->framework);
}

// Sets only the source and its table; the calculator and framework pointers keep their values. A
// null source clears both.
void CQuickDBPtr::InitDBPtr(CDataSource* source) {
    m_source = source;
    m_table = source != nullptr ? &source->GetTable() : nullptr;
}

// ---- CDataSource

void SetDataSourceWindowHook(DataSourceWindowHook hook) {
    // An empty hook brings back RunDefaultDataEdit in OnShowSourceWindow.
    dataSourceWindowHook() = std::move(hook);
}

CDataSource::CDataSource() = default;

CDataSource::~CDataSource() {
    m_table.AllReset();
}

DWORD CDataSource::OnPermancence(CPermancence* archive) {
    SPermancenceGroup group;
    DWORD type = m_sourceType;
    DWORD r = archive->BeginGroup(&group, 0, "1DataSourceType");
    if (r == 0) r = archive->DWordField("2Type", &type, 1);
    // The group is ended even after a failed field, and the first error is the one that is
    // returned.
    const DWORD end = archive->EndGroup();
    if (r == 0) r = end;
    // The type is taken over only on loading and only when the whole group was read, so a failed
    // load keeps the old type.
    if (r == 0 && !archive->IsSaving()) SetSourceType(type);
    if (r == 0) r = m_table.OnPermancence(archive, 0, nullptr);
    return r;
}

bool CDataSource::OnIsDestroyTallyScope() {
    if (m_dataEditOpen == 0) return true;
    tolapi::ResErrorBox(chartkitStrings(), kMessageDataEditOpen);
    return false;
}

void CDataSource::AllReset() {
    m_table.AllReset();
}

DWORD CDataSource::OnShowSourceWindow(int modal) {
    std::string title;
    auto* view = GetTallyScope();
    auto* framework = view != nullptr ? dynamic_cast<CChartKit*>(view->framework) : nullptr;
    if (framework != nullptr && framework->IsDBAccessOk()) title = framework->GetDatabasePath();
    const int end = dataSourceWindowHook() ? dataSourceWindowHook()(*this, title, modal != 0)
                                           : RunDefaultDataEdit(*this, title, modal != 0);
    // A modeless window returns 1 whatever the result was; a modal one returns 0 for OK and 1 for
    // any other end.
    if (modal == 0) return 1;
    return end == platform::IDOK ? 0 : 1;
}

CGDBProperty* CDataSource::GetAbsFieldProperty(CGDBField* field, DWORD absoluteIndex) {
    const DWORD id = GetPropertyID(absoluteIndex);
    if (id == 0 || field == nullptr) return nullptr;
    DWORD at = 0;
    return field->FindFieldProperty2(id, at);
}

const char* CDataSource::GetAbsFieldPropertyAilas(DWORD absoluteIndex) {
    const DWORD id = GetPropertyID(absoluteIndex);
    if (id == 0) return nullptr;
    CGDBProperty* made = nullptr;
    if (CGDBProperty::NewFieldProprety(id, made) != 0 || made == nullptr) return nullptr;
    // The property exists only to be asked for its alias and is deleted on return.
    std::unique_ptr<CGDBProperty> temporary(made);
    // The alias is a constant of the property's class: it stays valid after the delete.
    return temporary->GetAlias(0);
}

DWORD CDataSource::OneTimeRead(CDSHndle* screen, bool option) {
    // Refuses with 1 when there is no screen, a read is already under way on it, no server is set
    // or the source has no type.
    if (screen == nullptr || screen->busy != 0 || screen->server == 0 || m_sourceType == 0)
        return 1;
    // Busy is set before the time bar is locked and cleared after it is unlocked, so a nested call
    // for the same screen is turned away during the whole read.
    screen->busy = 1;
    if (screen->timeBar != 0) EasyLockTimeBar(screen->timeBar);
    const DWORD r = m_table.OneTimeRead(ServerPointer(screen->server), option);
    if (screen->timeBar != 0) EasyUnlockTimeBar(screen->timeBar);
    screen->busy = 0;
    return r;
}

}  // namespace chartkit
