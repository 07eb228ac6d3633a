// The Data Edit dialog's server calls through TolEasy (its own server handle and time bar, the
// record's values read and overwritten through the handle linked to the time bar) and the view
// framework of the source's view.
#include "chartkit/data_edit.h"

#include "chartkit/chart_kit.h"
#include "chartkit/data_source.h"
#include "chartkit/one_time_read.h"

#include "tallyscope/view.h"
#include "toleasy/toleasy.h"

namespace chartkit {
namespace {

// Hands the dialog's requests to three places: TolEasy functions by handle, the read and write
// functions of the tables and fields, and the chart framework reached through the source's view. A
// page read has a fixed order: PrepareRead, then ReadRecord followed by FieldText for the wanted
// fields of each record, then EndRead. These four share one work object, while ReadField and
// Overwrite go straight through the server handle. The framework calls do nothing and return 0
// where a result is due if the source has no view or its framework is of another type.
constexpr int32_t kWaitType = 2;
constexpr uint32_t kWriteMode = 2;
constexpr int32_t kNearestBefore = -1;

class EasyDataEdit : public IDataEditCalls {
public:
    explicit EasyDataEdit(CDataSource& source) : m_source(source) {}
    // Releases a work that is still open when the object is dropped between PrepareRead and
    // EndRead.
    ~EasyDataEdit() override { EndRead(); }

    uint32_t CreateServer() override { return CreateTollanHandle(); }
    void DeleteServer(uint32_t server) override { DeleteTollanHandle(server); }
    void SetWaitType(uint32_t server) override { EasySetWaitTypeM(server, kWaitType); }
    int32_t CreateTimeBar(uint32_t* timeBar, const char* path, platform::HWND owner) override {
        uint32_t opened = 0;
        return EasyCreateTimeBar(timeBar, &opened, path, owner, kDataEditTimeBarStyle,
                                 kDataEditNotifyMessage);
    }
    void DestroyTimeBar(uint32_t timeBar) override { EasyDestroyTimeBar(timeBar); }
    void Link(uint32_t server, uint32_t timeBar) override { EasyLinkTimeBarM(server, timeBar); }
    void Unlink(uint32_t server, uint32_t timeBar) override { EasyUnlinkTimeBarM(server, timeBar); }
    void SetWriteMode(uint32_t server) override { EasySetTimeBarWriteModeM(server, kWriteMode); }
    int32_t LockSurface(uint32_t timeBar, platform::HWND owner) override {
        return EasyLockSurface(timeBar, owner);
    }
    DWORD LoadSurface(CGDBTable& table, const char* path, CDataSource* source) override {
        return table.LoadSurfaceToDataSource(path, source);
    }
    int32_t GetPollingStatus(uint32_t timeBar, uint32_t* status) override {
        return EasyGetTimeBarPollingStatus(timeBar, status);
    }
    int32_t PollingStop(uint32_t timeBar) override { return EasyTimeBarPollingStop(timeBar); }
    int32_t GetMaxFileNo(uint32_t timeBar, uint32_t* count) override {
        return EasyGetTimeBarMaxFileNo(timeBar, count);
    }
    int32_t GetMaxIndex(uint32_t timeBar, uint32_t file, uint32_t* count) override {
        return EasyGetTimeBarMaxIndex(timeBar, file, count);
    }
    int32_t SetPositionIndex(uint32_t timeBar, uint32_t file, uint32_t index) override {
        return EasySetTimeBarPositionIndex(timeBar, file, index);
    }
    int32_t GetPositionIndex(uint32_t timeBar, uint32_t* file, uint32_t* index) override {
        return EasyGetTimeBarPositionIndex(timeBar, file, index);
    }
    int32_t SetPositionTime(uint32_t timeBar, int32_t time) override {
        return EasySetTimeBarPositionTime(timeBar, time);
    }
    int32_t GetPositionTime(uint32_t timeBar, int32_t* time) override {
        return EasyGetTimeBarPositionTime(timeBar, time);
    }
    void BackwardConfirmation(uint32_t timeBar) override {
        EasyBackwardConfirmation(timeBar, 0, kNearestBefore);
    }
    // The previous work is released first, because overwriting m_work would lose the pointer to
    // it. The range is inclusive: a page showing four fields from position 2 passes 2 and 5.
    bool PrepareRead(CGDBTable& table, uint32_t server, DWORD first, DWORD last) override {
        EndRead();
        m_work = table.CreateOneTimeWorkForExtranction2(ServerPointer(server), first, last);
        return m_work != nullptr;
    }
    // Must run before FieldText for each record, since it loads the record that FieldText then
    // takes its values from. With no prepared work nothing is read and the nonzero 9579 is
    // returned.
    DWORD ReadRecord() override {
        return m_work != nullptr ? CGDBTable::OneTimeReadForExtranction2(*m_work) : 9579;
    }
    DWORD FieldText(const CGDBField& field, std::string& text) override {
        return field.Extraction2(m_work, text);
    }
    // Setting the pointer to null lets this run again without deleting the same work twice, as
    // happens when a fill ends and the destructor follows.
    void EndRead() override {
        CGDBTable::DeleteOneTimeWork(m_work);
        m_work = nullptr;
    }
    // Leaves m_work alone, so a single cell can be read without a prepared page read.
    DWORD ReadField(const CGDBField& field, uint32_t server, std::string& text) override {
        return field.Extraction(ServerPointer(server), text);
    }
    DWORD Overwrite(CGDBField& field, uint32_t server, const char* text) override {
        return field.Overwrite(ServerPointer(server), text);
    }
    // A result of 0 also covers the case where no framework was found and nothing was called.
    DWORD UpdateAndUnlockSurface(platform::HWND window) override {
        CChartKit* kit = framework();
        return kit != nullptr ? kit->UpdateAndUnlockSurface(window) : 0;
    }
    DWORD UnlockCancelSurface(platform::HWND window) override {
        CChartKit* kit = framework();
        return kit != nullptr ? kit->UnlockCancelSurface(window) : 0;
    }
    DWORD UpdateDataRecord(const BYTE* name, DWORD length) override {
        CChartKit* kit = framework();
        return kit != nullptr ? kit->UpdateDataRecord(name, length) : 0;
    }
    void Recalculate() override {
        STallyScope* view = m_source.GetTallyScope();
        auto* calculator =
            view != nullptr ? dynamic_cast<CGraphCalculator*>(view->calculator) : nullptr;
        if (calculator != nullptr) calculator->UpdateDatas();
    }
    void MarkViewModified() override {
        CChartKit* kit = framework();
        if (kit != nullptr) kit->SetModify();
    }

private:
    // Looked up on each call instead of being stored, so a change of view is noticed. The checked
    // cast gives null for a framework of another type, and each caller tests for it.
    CChartKit* framework() const {
        STallyScope* view = m_source.GetTallyScope();
        return view != nullptr ? dynamic_cast<CChartKit*>(view->framework) : nullptr;
    }

    // Held by reference, so the source must outlive this object.
    CDataSource& m_source;
    // Owned by this object and non-null from a successful PrepareRead until EndRead.
    SOneTimeWork* m_work = nullptr;
};

}  // namespace

std::unique_ptr<IDataEditCalls> EasyDataEditCalls(CDataSource& source) {
    return std::make_unique<EasyDataEdit>(source);
}

}  // namespace chartkit
