// The export's server calls through TolEasy: its own server handle and time bar, and the
// extraction of the item fields at the time bar's record through the linked handle.
#include "chartkit/db_exporter.h"

#include "chartkit/one_time_read.h"

#include "toleasy/toleasy.h"

namespace chartkit {
namespace {

// Implements the exporter's call interface on top of TolEasy, so the export reaches servers and
// time bars through one object. Most calls forward their arguments and hand back the library's
// result code. Extraction is the part with state: PrepareExtraction creates a work for a table and
// server, ReadRecord fills it, FieldText takes texts from it, and EndExtraction releases it.
constexpr uint32_t kExportTimeBarStyle = 4;
constexpr uint32_t kGatheringValues = 8;

class EasyCalls : public IExportCalls {
public:
    // A work that is still prepared is released with the object.
    ~EasyCalls() override { EndExtraction(); }

    uint32_t CreateServer() override { return CreateTollanHandle(); }
    void DeleteServer(uint32_t server) override { DeleteTollanHandle(server); }
    int32_t CreateTimeBar(uint32_t* timeBar, uint32_t* openResult, const char* path,
                          platform::HWND owner) override {
        return EasyCreateTimeBar(timeBar, openResult, path, owner, kExportTimeBarStyle, 0);
    }
    void DestroyTimeBar(uint32_t timeBar) override { EasyDestroyTimeBar(timeBar); }
    int32_t Link(uint32_t server, uint32_t timeBar) override {
        return EasyLinkTimeBarM(server, timeBar);
    }
    void Unlink(uint32_t server, uint32_t timeBar) override { EasyUnlinkTimeBarM(server, timeBar); }
    int32_t GetRange(uint32_t timeBar, int32_t* first, int32_t* last) override {
        // The library call also delivers these two values; the interface has no use for them, so
        // they are dropped.
        uint32_t files = 0;
        uint32_t records = 0;
        return EasyGetTimeBarRange(timeBar, first, last, &files, &records);
    }
    int32_t GetGatheringStatus(uint32_t timeBar, uint32_t* first) override {
        // Zeroed first, so *first has a defined value even if the call fails without writing. Only
        // element 0 is passed on.
        uint32_t status[kGatheringValues] = {};
        const int32_t r = EasyGetTimeBarGatheringStatus(timeBar, status, kGatheringValues);
        *first = status[0];
        return r;
    }
    int32_t GetPollingStatus(uint32_t timeBar, uint32_t* status) override {
        return EasyGetTimeBarPollingStatus(timeBar, status);
    }
    int32_t SetPositionTime(uint32_t timeBar, int32_t time) override {
        return EasySetTimeBarPositionTime(timeBar, time);
    }
    int32_t BackwardConfirmation(uint32_t timeBar, int32_t span) override {
        return EasyBackwardConfirmation(timeBar, 0, span);
    }
    int32_t GetPositionIndex(uint32_t timeBar, uint32_t* file, uint32_t* index) override {
        return EasyGetTimeBarPositionIndex(timeBar, file, index);
    }
    int32_t GetMaxIndex(uint32_t timeBar, uint32_t file, uint32_t* count) override {
        return EasyGetTimeBarMaxIndex(timeBar, file, count);
    }
    int32_t SetPositionIndex(uint32_t timeBar, uint32_t file, uint32_t index) override {
        return EasySetTimeBarPositionIndex(timeBar, file, index);
    }
    int32_t GetPositionTime(uint32_t timeBar, int32_t* time) override {
        return EasyGetTimeBarPositionTime(timeBar, time);
    }
    int32_t AddDevName(const char* node, const char* start, std::string& name, int32_t offset,
                       WORD kind) override {
        char buffer[64] = {};
        // The leading :: is needed: inside the class the plain name would find this method instead
        // of the library function.
        const int32_t r = ::AddDevName(node, start, buffer, sizeof buffer, offset, kind);
        // On failure the name is emptied, so no earlier name is left in the caller's string.
        name = r == 0 ? buffer : "";
        return r;
    }
    std::string ErrorText(int32_t code) override {
        // The zeroed buffer yields an empty string if no message is written.
        char buffer[512] = {};
        EasyLoadErrorMessage(code, buffer, sizeof buffer);
        return buffer;
    }
    bool PrepareExtraction(CGDBTable& table, uint32_t server) override {
        // Any earlier work is released first; otherwise its pointer would be overwritten and the
        // work lost.
        EndExtraction();
        m_work = table.CreateOneTimeWorkForExtranction2(ServerPointer(server), 0, kAllPositions);
        return m_work != nullptr;
    }
    DWORD ReadRecord() override {
        // Without a prepared work the answer is 9579, the code that stands for insufficient memory
        // in the field conversions.
        return m_work != nullptr ? CGDBTable::OneTimeReadForExtranction2(*m_work) : 9579;
    }
    DWORD FieldText(const CGDBField& field, std::string& text) override {
        // With no work m_work is null, and Extraction2 then answers with the field's own error
        // code.
        return field.Extraction2(m_work, text);
    }
    void EndExtraction() override {
        CGDBTable::DeleteOneTimeWork(m_work);
        // Cleared so that a second call, such as the destructor's, does not release the same work
        // twice.
        m_work = nullptr;
    }

private:
    SOneTimeWork* m_work = nullptr;
};

}  // namespace

std::unique_ptr<IExportCalls> EasyExportCalls() {
    return std::make_unique<EasyCalls>();
}

}  // namespace chartkit
