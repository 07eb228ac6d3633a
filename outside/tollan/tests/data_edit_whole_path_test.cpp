// The Data Edit dialog's model on a database sampled through TOLLAN.EXE, the real engine and the
// node program: its own time bar and surface lock, the records read page by page, new samples
// extending the range, Edit stopping the polling, and OK writing a changed value into the data
// file and handing the deleted record over to the engine.
#include "engine_plant_fixture.h"

#include "chartkit/chart_kit.h"
#include "chartkit/data_edit.h"
#include "chartkit/data_source.h"
#include "chartkit/strings.h"

#include "platform/message_box_recorder.h"
#include "platform/window.h"
#include "toleasy/toleasy.h"

namespace tollan_test {
namespace {

namespace fs = std::filesystem;
using namespace chartkit;

// The least a data source needs here: no wizard, a stored source type and three field properties.
class PlantSource : public CDataSource {
public:
    DWORD OnInputWizard() override { return 0; }
    void OnSourceTypeChanged() override {}
    void SetSourceType(DWORD type) override { StoreSourceType(type); }
    DWORD InitFieldProperties(CGDBField*) override { return 0; }
    DWORD GetPropertyCount() override { return 3; }
    DWORD GetPropertyID(DWORD index) override {
        static const DWORD kIds[] = {kPropItemName, kPropDeviceName, kPropDeviceDataType};
        // An index past the table gives 0 instead of reading beyond the array.
        return index < 3 ? kIds[index] : 0;
    }
};

// TolEasy's calls; the framework's surface and hand-over calls go to the engine directly on the
// dialog's own time bar (there is no view here).
class PlantCalls : public IDataEditCalls {
public:
    // `m_easy` and `m_source` refer to the same source, so the surface image made here describes
    // the table that the forwarded calls work on.
    PlantCalls(CDataSource& source) : m_easy(EasyDataEditCalls(source)), m_source(source) {}
    // The dialog's constructor already needs this object, so the dialog can only be set
    // afterwards. It must be set before the first surface call, which takes the time bar from it.
    void SetDialog(CDlgDataSource* dialog) { m_dialog = dialog; }

    // From here to `Overwrite` the calls go on to TolEasy with their arguments and results
    // unchanged.
    uint32_t CreateServer() override { return m_easy->CreateServer(); }
    void DeleteServer(uint32_t s) override { m_easy->DeleteServer(s); }
    void SetWaitType(uint32_t s) override { m_easy->SetWaitType(s); }
    int32_t CreateTimeBar(uint32_t* b, const char* p, platform::HWND o) override {
        return m_easy->CreateTimeBar(b, p, o);
    }
    void DestroyTimeBar(uint32_t b) override { m_easy->DestroyTimeBar(b); }
    void Link(uint32_t s, uint32_t b) override { m_easy->Link(s, b); }
    void Unlink(uint32_t s, uint32_t b) override { m_easy->Unlink(s, b); }
    void SetWriteMode(uint32_t s) override { m_easy->SetWriteMode(s); }
    int32_t LockSurface(uint32_t b, platform::HWND o) override { return m_easy->LockSurface(b, o); }
    DWORD LoadSurface(CGDBTable& t, const char* p, CDataSource* s) override {
        return m_easy->LoadSurface(t, p, s);
    }
    int32_t GetPollingStatus(uint32_t b, uint32_t* s) override {
        return m_easy->GetPollingStatus(b, s);
    }
    int32_t PollingStop(uint32_t b) override { return m_easy->PollingStop(b); }
    int32_t GetMaxFileNo(uint32_t b, uint32_t* c) override { return m_easy->GetMaxFileNo(b, c); }
    int32_t GetMaxIndex(uint32_t b, uint32_t f, uint32_t* c) override {
        return m_easy->GetMaxIndex(b, f, c);
    }
    int32_t SetPositionIndex(uint32_t b, uint32_t f, uint32_t i) override {
        return m_easy->SetPositionIndex(b, f, i);
    }
    int32_t GetPositionIndex(uint32_t b, uint32_t* f, uint32_t* i) override {
        return m_easy->GetPositionIndex(b, f, i);
    }
    int32_t SetPositionTime(uint32_t b, int32_t t) override { return m_easy->SetPositionTime(b, t); }
    int32_t GetPositionTime(uint32_t b, int32_t* t) override { return m_easy->GetPositionTime(b, t); }
    void BackwardConfirmation(uint32_t b) override { m_easy->BackwardConfirmation(b); }
    bool PrepareRead(CGDBTable& t, uint32_t s, DWORD f, DWORD l) override {
        return m_easy->PrepareRead(t, s, f, l);
    }
    DWORD ReadRecord() override { return m_easy->ReadRecord(); }
    DWORD FieldText(const CGDBField& f, std::string& t) override { return m_easy->FieldText(f, t); }
    void EndRead() override { m_easy->EndRead(); }
    DWORD ReadField(const CGDBField& f, uint32_t s, std::string& t) override {
        return m_easy->ReadField(f, s, t);
    }
    DWORD Overwrite(CGDBField& f, uint32_t s, const char* t) override {
        return m_easy->Overwrite(f, s, t);
    }
    // The image is made at the time of the call, so it holds the table as it stands then. The
    // counter goes up even when the engine refuses.
    DWORD UpdateAndUnlockSurface(platform::HWND window) override {
        std::vector<BYTE> image = surfaceImage();
        ++surfaceUpdates;
        return surface(image.data(), static_cast<uint32_t>(image.size()), window, kSurfaceReplace);
    }
    // Unlocking sends no image. The counter lets the test prove that a dialog without the lock
    // never gets here.
    DWORD UnlockCancelSurface(platform::HWND window) override {
        ++surfaceCancels;
        return surface(nullptr, 0, window, kSurfaceUnlock);
    }
    // The result is kept as well as returned, because the test sees only the end of `OnOK` and not
    // the calls inside it.
    DWORD UpdateDataRecord(const BYTE* name, DWORD length) override {
        handOverResult = surface(name, length, 0, kSurfaceDeleteRecords);
        ++handOvers;
        return handOverResult;
    }
    void Recalculate() override {}
    void MarkViewModified() override {}

    int surfaceUpdates = 0, surfaceCancels = 0, handOvers = 0;
    DWORD handOverResult = 0;

private:
    // Writes the source's table into memory in the binary form that the engine takes as a surface.
    std::vector<BYTE> surfaceImage() {
        CPermancenceMemory stream(true);
        {
            // The archive lives in a scope of its own, so it is finished before the stream is
            // asked for its bytes.
            CBinaryPermancence archive(&stream);
            m_source.GetTable().OnPermancence(&archive, 0, nullptr);
        }
        DWORD length = 0;
        BYTE* data = nullptr;
        stream.GetData(&length, &data);
        // Copies the bytes into the vector while the local stream still exists.
        return {data, data + length};
    }
    // Each operation uses a connection of its own, deleted right after the call, while the
    // database handle comes from the dialog's time bar. The signed result is cast, so a negative
    // one would appear as a large number and still differ from 0.
    DWORD surface(const BYTE* data, uint32_t length, platform::HWND window, DWORD operation) {
        const uint32_t connection = CreateTollanHandle();
        const int32_t r = EasyUpdateSurfaceM(connection, EasyGetDBHandle(m_dialog->GetTimeBar()),
                                             data, length, window, operation);
        DeleteTollanHandle(connection);
        return static_cast<DWORD>(r);
    }

    std::unique_ptr<IDataEditCalls> m_easy;
    CDataSource& m_source;
    CDlgDataSource* m_dialog = nullptr;
};

class DataEditWholePathTest : public EnginePlantTest {
protected:
    // Collects one column of the rows the dialog has loaded; column 1 is D100 and column 2 is
    // D101. `at` throws on a row that is too short.
    std::vector<std::string> column(CDlgDataSource& d, int c) {
        std::vector<std::string> out;
        for (const SRecordRow& row : d.GetRecordList().GetRows()) out.push_back(row.cells.at(c));
        return out;
    }
};

// Runs as one story because each stage needs the one before: sample and stop, open the dialog,
// refuse a second one, sample again, enter Edit, change and delete, then OK. The handle `db` is
// the test's own view of the database beside the dialog.
TEST_F(DataEditWholePathTest, EditsTheSampledRecordsOfTheDatabase) {
    platform::MessageBoxRecorder boxes;
    const uint32_t db = open();
    ASSERT_EQ(handFields(db), 0u) << m_server.output();
    ASSERT_EQ(control(db, 1).answerCode, 0u);
    // Three records are the least that will do: one is changed, one is deleted, and a third has to
    // move up into the gap.
    ASSERT_TRUE(pumpUntil([&] { return recordCount(db) >= 3; }, 20s));
    ASSERT_EQ(control(db, 2).answerCode, 0u);
    // An answered stop request is not yet the end of sampling. Counting before the state is 0
    // could miss a last record.
    ASSERT_TRUE(pumpUntil([&] { return stateOf(db) == 0; }, 10s));
    const uint32_t before = recordCount(db);

    PlantSource source;
    addFields(source.GetTable());
    PlantCalls calls(source);
    auto dialog = std::make_unique<CDlgDataSource>(&source, settingsPath().c_str(), calls);
    // Must come before `OnInitDialog`, which takes the surface lock through these calls.
    calls.SetDialog(dialog.get());
    CDlgDataSource* d = dialog.get();
    std::vector<DWORD> notices;
    // This window stands in for the dialog's own: it notes each engine notice and passes it to
    // `OnDBEvent`. Notices arrive only while messages are pumped, which is why the waits below use
    // `pumpUntil`.
    const platform::HWND window = platform::CreateWindow(
        0, [&](platform::HWND h, platform::UINT m, platform::WPARAM w, platform::LPARAM l) {
            if (m == kDataEditNotifyMessage) {
                notices.push_back(static_cast<DWORD>(w));
                d->OnDBEvent(static_cast<DWORD>(w));
            }
            return platform::DefWindowProc(h, m, w, l);
        });
    d->SetWindow(window);
    d->GetRecordList().SetPump([] {});
    d->OnInitDialog(20, 3, 3);
    ASSERT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    ASSERT_TRUE(d->HoldsSurface());
    EXPECT_EQ(d->vMax, static_cast<int>(before));
    ASSERT_EQ(d->GetRecordList().GetRows().size(), before);
    // D101 holds the generator's constant in every record; D100 counts up.
    for (const std::string& value : column(*d, 2)) EXPECT_EQ(value, "4321");
    const std::vector<std::string> counted = column(*d, 1);
    // Only bounds are checked, since the moment of sampling decides the exact count.
    EXPECT_GE(std::stoi(counted[0]), 100);
    EXPECT_GE(std::stoi(counted.back()), std::stoi(counted[0]));

    // Another view's dialog on the same database: 25195 and a Cancel that unlocks nothing.
    {
        // The second dialog gets its own source and calls, so its cancel count is not mixed with
        // the first dialog's.
        PlantSource other;
        addFields(other.GetTable());
        PlantCalls otherCalls(other);
        CDlgDataSource second(&other, settingsPath().c_str(), otherCalls);
        otherCalls.SetDialog(&second);
        second.GetRecordList().SetPump([] {});
        second.OnInitDialog(20, 3, 3);
        // No box had been shown before, so this one belongs to the second dialog.
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, chartkitStrings().text(kMsgDataEditLocked));
        EXPECT_FALSE(second.okEnabled);
        second.OnCancel();
        // An unlock here would release the lock that the first dialog still holds.
        EXPECT_EQ(otherCalls.surfaceCancels, 0);
    }

    // Polling again: new samples reach the dialog and extend its range; 512 and 4096 change
    // nothing.
    EXPECT_EQ(d->OnDBEvent(512), 0);
    EXPECT_EQ(d->OnDBEvent(4096), 0);
    ASSERT_EQ(control(db, 1).answerCode, 0u);
    // The dialog is not asked to reload; its range grows only through the notices handled while
    // pumping. Two more records show that it keeps following.
    ASSERT_TRUE(pumpUntil([&] { return d->vMax >= static_cast<int>(before) + 2; }, 20s));
    // Edit while sampling: No leaves no history; Yes stops the polling.
    boxes.answerWith({platform::IDNO});
    d->OnDoEdit();
    EXPECT_EQ(d->GetHistory(), nullptr);
    EXPECT_FALSE(d->editChecked);
    boxes.answerWith({platform::IDYES});
    d->OnDoEdit();
    // The history exists only once Edit has been entered, so it also tells whether the question
    // was answered with Yes.
    ASSERT_NE(d->GetHistory(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return stateOf(db) == 0; }, 10s));
    // The condition is never true, so this pumps for the full 300 ms. A notice still queued would
    // otherwise change the range after the count is taken.
    pumpUntil([] { return false; }, 300ms);  // the last notices
    const uint32_t total = recordCount(db);
    ASSERT_EQ(static_cast<uint32_t>(d->vMax), total);

    // Record 0's constant changed, record 1 deleted.
    std::string prior;
    // Row 0, column 2 is D101 of the first record. Beginning the edit hands back the old text.
    ASSERT_TRUE(d->GetRecordList().BeginCellEdit(0, 2, prior));
    EXPECT_EQ(prior, "4321");
    ASSERT_TRUE(d->GetRecordList().EndCellEdit(0, 2, "1234"));
    d->OnDelRecord({1});
    // Taken before OK, while the third record can still be reached at index 2. Once records 0, 1,
    // 2 have become 0, 2, the same time must be found at index 1.
    const int32_t secondTime = [&] {
        int32_t t = 0;
        d->GetRecordList().GetRecordTime(&t, 0, 2);
        return t;
    }();
    // The name is copied now, so that the file can be looked for after OK has finished with the
    // history.
    const std::string history = d->GetHistory()->GetHistoryFileName();
    const size_t boxesBefore = boxes.shown().size();
    // Cleared so that the notice awaited below can only have come after this point.
    notices.clear();
    d->OnOK();
    EXPECT_EQ(d->endCode, platform::IDOK);
    EXPECT_EQ(boxes.shown().size(), boxesBefore);
    // One deletion gives one hand-over; the changed cell is not part of it. The single surface
    // update is the one that also releases the lock.
    EXPECT_EQ(calls.handOvers, 1);
    EXPECT_EQ(calls.handOverResult, 0u);
    EXPECT_EQ(calls.surfaceUpdates, 1);
    EXPECT_FALSE(fs::exists(history));
    // In the data file: the value changed, the record gone, the third record now second.
    EXPECT_EQ(recordCount(db), total - 1);
    // Read through the test's own handle, so the value comes from the database and not from the
    // dialog's rows.
    const Answer value = readRecord(db, resolve("D101"), kPositionByIndex, 0);
    ASSERT_EQ(value.answerCode, 0u);
    EXPECT_EQ(value.u16(92), 1234);
    // Asks for the time at index 1 of file 0, which now has to be that of the former third record.
    EXPECT_EQ(static_cast<int32_t>(control(db, 8, 0, 1).u32(kQueryTime)), secondTime);
    EXPECT_TRUE(pumpUntil([&] {
        return std::find(notices.begin(), notices.end(), DWORD{0x100000}) != notices.end();
    }, 10s));
    // The dialog goes before its window, and before the calls and the source that it refers to.
    dialog.reset();
    platform::DestroyWindow(window);
    EXPECT_EQ(stopServer(), 0);
}

}  // namespace
}  // namespace tollan_test
