// Fakes of the engine's tests: a server whose device reads wait until the test answers them (or
// are answered from a value generator), a settable clock, a recording completion and a window
// that records notifications, and a fixture that makes sampling databases in a private home.
#pragma once

#include "dbengine_test_support.h"

#include "chartkit/gathering_property.h"
#include "chartkit/gdb_field.h"
#include "dbengine/data_base_engine.h"
#include "dbengine/db_manager.h"
#include "dbengine/engine_clock.h"
#include "dbengine/engine_interface.h"
#include "platform/window.h"

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace dbengine_test {

using namespace dbengine;

// Time stands still until a test moves it, so intervals pass exactly when the test says so.
class FakeClock : public IEngineClock {
public:
    LONG Now() override { return now; }
    DWORD Ticks() override { return ticks; }
    // Both clocks move together: 10 seconds add 10 to now and 10000 to ticks. A test that sets one
    // field directly moves that clock alone.
    void advance(LONG seconds) {
        now += seconds;
        ticks += static_cast<DWORD>(seconds) * 1000;
    }
    LONG now = 1700000000;
    DWORD ticks = 5000;
};

// Device codes of the fake nodes' word and double-word areas (bit numbers go in the low bits).
constexpr WORD kWordCode = 0x100;
constexpr WORD kDoubleWordCode = 0x180;

// One device read the engine asked for.
struct FakeRead {
    // The request id decides which of the engine's finish calls answerOne uses, and the head is
    // handed back with the answer.
    DWORD requestId;
    CScheduleItemHead head;
    tolapi::CDevSpecification spec;
};

// Value of word `address` on node `ip` (device code `code`): what the fake node holds.
inline uint16_t generatedWord(DWORD ip, WORD code, DWORD address) {
    // Node, code and address all enter the value, so an answer from the wrong place shows. Word 10
    // of PLC1 with code 0x100 is 30 + 1 + 256 = 287; larger sums wrap at 16 bits.
    return static_cast<uint16_t>(address * 3 + (ip & 0xFF) + code);
}

// One object plays the server and both result receivers, so a test finds what the engine asked for
// and what it reported in one place.
class FakeServer : public CWyrApiServer, public IDBResults, public IDeviceResults {
public:
    struct Node {
        DWORD ip;
        SNodeSettings settings;
    };

    FakeServer() {
        nodes["PLC1"] = {0x7F000001, {10, 0, 1}};
        nodes["PLC2"] = {0x7F000002, {10, 0, 1}};
    }

    bool IsStopping() override { return stopping; }
    // The read is not answered here: it waits in pending until answerOne takes it. The return
    // value is whatever the test put into refuse, and the request is recorded in either case.
    DWORD ReadDevice(DWORD requestId, const CScheduleItemHead& head,
                     const tolapi::CDevSpecification& spec) override {
        // The engine may ask from another thread than the one that looks at the lists, so both are
        // changed under the lock.
        std::lock_guard<std::mutex> hold(lock);
        reads.push_back({requestId, head, spec});
        pending.push_back({requestId, head, spec});
        return refuse;
    }
    // A cached read is counted and then treated like a plain one, so it waits for an answer too.
    DWORD ReadDeviceCached(DWORD requestId, const CScheduleItemHead& head,
                           const tolapi::CDevSpecification& spec) override {
        ++cachedReads;
        return ReadDevice(requestId, head, spec);
    }
    // For an unknown address the caller's structure stays untouched and 9353 comes back. The count
    // grows on failed questions as well.
    DWORD GetNodeSettings(DWORD ip, SNodeSettings* out) override {
        ++settingsAsked;
        for (auto& [name, node] : nodes)
            if (node.ip == ip) {
                *out = node.settings;
                return 0;
            }
        return 9353;
    }
    DWORD ValuesToDeviceForm(void* buffer, const void* values, DWORD size,
                             const tolapi::CDevSpecification&) override {
        // The bytes are passed on unchanged, so what a test writes can be compared directly with
        // what arrives. The buffer must hold size bytes.
        std::memcpy(buffer, values, size);
        return 0;
    }
    WORD GetProvideSheetId(const char* name) override {
        // A null name is looked up as the empty string, because a std::string must not be built
        // from a null pointer. Unknown names give 0.
        auto at = sheets.find(name != nullptr ? name : "");
        return at != sheets.end() ? at->second : 0;
    }
    // "D<n>" words (code 0x100), "DD<n>" double words (code 0x180), "M<n>" bits (code 0x20),
    // "Q<n>" QMR numbers; the kind gives the kind-pack: 1 bit, 5 BCD, 6..8 32-bit, 12 text.
    DWORD ResolveDevice(const char* node, const char* device, WORD kind, WORD count,
                        tolapi::CDevSpecification* out) override {
        auto at = nodes.find(node);
        // An unknown node is refused before the device text is looked at, so a call with both
        // wrong returns 9353, not 9580.
        if (at == nodes.end()) return 9353;
        std::string text = device;
        tolapi::CDevSpecification spec{};
        spec.nodeAddress = at->second.ip;
        spec.count = count;
        WORD code = kWordCode;
        size_t digits = 1;
        // "DD" has to be tested before "D", since each double-word name starts with a "D" too.
        // rfind with position 0 compares the start of the text alone.
        if (text.rfind("DD", 0) == 0) {
            code = kDoubleWordCode;
            digits = 2;
        } else if (text.rfind("M", 0) == 0) {
            code = 0x20;
        } else if (text.rfind("Q", 0) == 0) {
            code = tolapi::kQmrDevCode;
        } else if (text.rfind("D", 0) != 0) {
            return 9580;
        }
        spec.device.devCode = code;
        // The number follows the prefix: "D12" gives 12 and "DD4" gives 4. stoul throws if no
        // digit follows, so device names in tests need one.
        spec.device.address = static_cast<WORD>(std::stoul(text.substr(digits)));
        // QMR numbers are shifted by 9999: "Q1" becomes address 10000.
        if (code == tolapi::kQmrDevCode) spec.device.address += 9999;
        // The bit area is decided by its code before the kind is looked at, so "M" devices get the
        // same kind-pack for every kind.
        if (code == 0x20) {
            spec.setKindPack(0x0000);
        } else if (kind == 1) {
            spec.setKindPack(0x0100);
        } else if (kind == 5) {
            spec.setKindPack(0x0301);
        } else if (kind == 12) {
            // Text and the default kind depend on the area as well as on the kind, while the
            // 32-bit kinds get one value for words and double words alike.
            spec.setKindPack(code == kDoubleWordCode ? 0x0502 : 0x0501);
        } else if (kind >= 6 && kind <= 8) {
            spec.setKindPack(0x0202);
        } else {
            spec.setKindPack(code == kDoubleWordCode || code == tolapi::kQmrDevCode ? 0x0202 : 0x0201);
        }
        *out = spec;
        return 0;
    }
    DWORD GetIPAdr(const char* node, DWORD* ip) override {
        auto at = nodes.find(node);
        if (at == nodes.end()) return 9353;
        *ip = at->second.ip;
        return 0;
    }
    // This is the reverse of GetIPAdr, found by walking the map, because the nodes are keyed by
    // name.
    bool IPAdrToNodeName(DWORD ip, char name[32]) override {
        for (auto& [n, node] : nodes)
            if (node.ip == ip) {
                // At most 31 characters are copied, and a shorter name is filled up with zeros to
                // that length.
                std::strncpy(name, n.c_str(), 31);
                return true;
            }
        return false;
    }
    bool FindQMRSymbol(DWORD ip, WORD address, char name[32]) override {
        // The symbol belongs to a pair of node and address, so the same address on two nodes can
        // have two names.
        auto at = qmrSymbols.find({ip, address});
        if (at == qmrSymbols.end()) return false;
        std::strncpy(name, at->second.c_str(), 31);
        return true;
    }
    // The search runs over the values of the map, in order of address and number. If a node has
    // the same name twice, the lowest number is returned.
    bool FindQMRSymbolDevice(DWORD ip, const char* name, tolapi::DEVADRSTR* out) override {
        for (auto& [key, symbol] : qmrSymbols)
            if (key.first == ip && symbol == name) {
                *out = {tolapi::kQmrDevCode, key.second};
                return true;
            }
        return false;
    }
    bool IsViewControlLocked() override { return false; }
    IDBStatusWindow* CreateStatusWindow(CDataBaseEngineAPI*) override { return nullptr; }
    void ShowWarningBox(const std::string& text) override {
        std::lock_guard<std::mutex> hold(lock);
        warningBoxes.push_back(text);
    }
    // The engine gets this object itself as the receiver, so the results land in the list below.
    IDBResults* GetDBResults() override { return this; }
    IDeviceResults* GetDeviceResults() override { return this; }

    // Results of TolAPI_DBCtrlBlock.
    void SurfaceResult(DWORD, DWORD r) override { results.push_back("surface " + std::to_string(r)); }
    // A result is kept as a word and a code, such as "control 0", in order of arrival. A test can
    // compare the sequence; the other arguments are dropped.
    void ControlResult(DWORD, DWORD r, const SDBInfo*) override {
        results.push_back("control " + std::to_string(r));
    }
    void CatalogResult(DWORD, DWORD r, const BYTE*, DWORD) override {
        results.push_back("catalog " + std::to_string(r));
    }
    void MaxFileNoResult(DWORD, DWORD r, DWORD) override { results.push_back("files " + std::to_string(r)); }
    void MaxIndexResult(DWORD, DWORD r, DWORD) override { results.push_back("index " + std::to_string(r)); }
    void PositionResult(DWORD, DWORD r, LONG, DWORD, DWORD) override {
        results.push_back("position " + std::to_string(r));
    }
    void ReadResult(DWORD, DWORD, DWORD r, const void*, DWORD) override {
        results.push_back("read " + std::to_string(r));
    }
    void WriteResult(DWORD, DWORD, DWORD r) override { results.push_back("write " + std::to_string(r)); }

    // The data a node answers for a read: generated words (bits and double words from them).
    static std::vector<BYTE> answerData(const tolapi::CDevSpecification& spec) {
        // The size comes from the library's own rule for unit and count. Data is filled in
        // two-byte steps, and a last odd byte would stay 0.
        std::vector<BYTE> data(tolapi::wd_GetDataPackSize(spec.packUnit, spec.count));
        for (size_t i = 0; i < data.size() / 2; ++i) {
            // A double word covers two words, so its address is doubled: DD4 starts at word 8 and
            // goes on with word 9. On PLC1 these hold 24 + 1 + 384 = 409 and 412.
            const uint16_t w =
                generatedWord(spec.nodeAddress, spec.device.devCode,
                              spec.device.address * (spec.packUnit == 2 ? 2 : 1) + i);
            std::memcpy(&data[i * 2], &w, 2);
        }
        return data;
    }

    // Answers the oldest pending read through the engine (slot 13 or 14); false when none.
    bool answerOne(CDataBaseEngineAPI* engine, DWORD deviceError = 0, DWORD error = 0,
                   const std::vector<BYTE>* data = nullptr) {
        FakeRead read;
        {
            // The lock is held just while the read is taken from the queue. The engine may ask for
            // the next read inside the finish call, and ReadDevice takes the same lock, which is
            // not recursive.
            std::lock_guard<std::mutex> hold(lock);
            if (pending.empty()) return false;
            read = pending.front();
            pending.pop_front();
        }
        // Data given by the test replaces the generated words, for instance to answer with a wrong
        // length.
        std::vector<BYTE> body = data != nullptr ? *data : answerData(read.spec);
        // A device error comes without data, also when the test passed some in.
        if (deviceError != 0) body.clear();
        if (read.requestId == kRequestCheckRead) {
            // A check read without data of its own gets checkValue. This runs after the clearing
            // above, and the finish call for check reads takes no device error.
            if (data == nullptr) body = checkValue;
            engine->CheckReadStep3_ReadFinish(error, body.data(), static_cast<DWORD>(body.size()),
                                              read.head.sequence);
        } else {
            // The head goes back as it came, so the engine can match the answer to its request.
            engine->DBEReadDeviceFinish(error, deviceError, body.data(),
                                        static_cast<DWORD>(body.size()), &read.head);
        }
        return true;
    }
    // Reads that the engine queues during an answer are answered in the same call, so this ends
    // when the queue is empty. The result is the number answered.
    int answerAll(CDataBaseEngineAPI* engine) {
        int n = 0;
        while (answerOne(engine)) ++n;
        return n;
    }
    size_t pendingCount() {
        std::lock_guard<std::mutex> hold(lock);
        return pending.size();
    }

    // The lock guards reads, pending and warningBoxes in the methods above. A test that looks at
    // them while another thread runs the engine has to take it too.
    std::mutex lock;
    std::map<std::string, Node> nodes;
    std::map<std::string, WORD> sheets;
    std::map<std::pair<DWORD, WORD>, std::string> qmrSymbols;
    // This list keeps the reads after they are answered, so a test can check what was asked;
    // pending holds those still open.
    std::vector<FakeRead> reads;
    std::deque<FakeRead> pending;
    // This is the answer to a check read. A test changes it to make the checked condition come
    // true or fail.
    std::vector<BYTE> checkValue{0, 0};
    std::vector<std::string> warningBoxes;
    std::vector<std::string> results;
    bool stopping = false;
    DWORD refuse = 0;
    int cachedReads = 0;
    int settingsAsked = 0;
};

// A completion that records its one call (it is not deleted by the engine).
class RecordingCompletion : public IDBCtrlBlock {
public:
    void UpdateSurfaceFinish(DWORD r) override { note("UpdateSurface", r); }
    void DBCtrlFinish(DWORD r, void*) override { note("DBCtrl", r); }
    void LockSurfaceFinish(DWORD r, void* a) override {
        note("LockSurface", r);
        access = a;
    }
    void ReadDeviceDBFinish(DWORD r, LONG t, DWORD f, DWORD i, void* d, DWORD s) override {
        note("Read", r);
        time = t;
        file = f;
        index = i;
        // When d is null, the length is taken as 0, so the vector becomes empty whatever s says.
        data.assign(static_cast<BYTE*>(d), static_cast<BYTE*>(d) + (d != nullptr ? s : 0));
    }
    void WriteDeviceDBFinish(DWORD r, LONG t, DWORD f, DWORD i) override {
        note("Write", r);
        time = t;
        file = f;
        index = i;
    }
    void FindRecordFinish(DWORD r, LONG t, DWORD f, DWORD i) override {
        note("Find", r);
        time = t;
        file = f;
        index = i;
    }
    void GetCatalogFinish(DWORD r, BYTE* b, DWORD s) override {
        note("Catalog", r);
        data.assign(b, b + (b != nullptr ? s : 0));
        // The size is kept separately because it may be reported without a buffer, in which case
        // data stays empty.
        size = s;
    }
    void NextReadTLDBItems() override { note("Next", 0); }
    void StartPollingFinish(DWORD r, void* a) override {
        note("StartPolling", r);
        access = a;
    }
    void StopPollingFinish(DWORD r, void* a) override {
        note("StopPolling", r);
        access = a;
    }
    void GetMaxFileNoFinish(DWORD r, DWORD c) override {
        note("MaxFileNo", r);
        count = c;
    }
    void GetMaxIndexFinish(DWORD r, DWORD c) override {
        note("MaxIndex", r);
        count = c;
    }
    void GetPositionFinish(DWORD r, LONG t, DWORD f, DWORD i) override {
        note("Position", r);
        time = t;
        file = f;
        index = i;
    }

    // calls counts every completion, while last and result hold the most recent. A completion that
    // arrives twice therefore shows in calls even if the result is the same.
    void note(const char* what, DWORD r) {
        std::lock_guard<std::mutex> hold(lock);
        ++calls;
        last = what;
        result = r;
    }
    std::mutex lock;
    int calls = 0;
    std::string last;
    // The start value is not 0, so a test can tell success from a completion that was not called.
    DWORD result = 0xDEADBEEF;
    LONG time = 0;
    DWORD file = 0;
    DWORD index = 0;
    DWORD count = 0;
    DWORD size = 0;
    void* access = nullptr;
    std::vector<BYTE> data;
};

// A window of the test thread that records the notifications it gets.
class NotifyWindow {
public:
    NotifyWindow() {
        // The handler keeps a pointer to this object, so the object must stay at its address, and
        // the destructor removes the window before codes is gone.
        hwnd = platform::CreateWindow(0, [this](platform::HWND, platform::UINT message,
                                                platform::WPARAM w, platform::LPARAM l) {
            // The code arrives in the first parameter and the key in the second. Other messages
            // are answered but not recorded.
            if (message == kMessageDBNotify) codes.push_back({w, static_cast<DWORD>(l)});
            return platform::LRESULT{1};
        });
    }
    ~NotifyWindow() { platform::DestroyWindow(hwnd); }
    // Dispatches what was posted to the test thread.
    void pump() {
        platform::MSG message;
        // Window 0 takes the messages of the whole thread, not just those of this window. The loop
        // returns as soon as the queue is empty instead of waiting.
        while (platform::PeekMessage(&message, 0, 0, 0, platform::PM_REMOVE))
            platform::DispatchMessage(&message);
    }
    int count(DWORD code) {
        // Posted notifications are fetched first; without this, those still in the queue would be
        // missing from the count.
        pump();
        int n = 0;
        for (auto& [c, key] : codes) n += c == code ? 1 : 0;
        return n;
    }
    platform::HWND hwnd = 0;
    std::vector<std::pair<DWORD, DWORD>> codes;
};

// A private home with the fake clock installed, a fake server and engines made on it.
class EngineFixture : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The clock is installed before a test can make an engine, so the engine sees the fake
        // time from its first question.
        SetEngineClockForTest(&clock);
    }
    void TearDown() override {
        // The engine goes first, while the server and the clock it uses still work; then the clock
        // is taken out, and the base class clears up last. A test that made no engine skips the
        // deletion.
        if (engine != nullptr) engine->DeleteDataBaseEngine();
        engine = nullptr;
        SetEngineClockForTest(nullptr);
        EngineTest::TearDown();
    }

    // Writes a settings file <dir>/<name>.#DB; `configure` sets the method.
    std::string makeSettings(const std::string& name,
                             const std::function<void(chartkit::CGatheringProperty&)>& configure) {
        chartkit::CGatheringProperty settings;
        // These are defaults: sampling at an interval of 10 without the cache. configure runs
        // after them and can change any of them; an empty function leaves them as they are.
        settings.SetGatheringMethod(chartkit::kGatheringAlways);
        settings.GetAlwaysGatheringInterval()->SetGatheringInterval(10);
        settings.GetAlwaysGatheringInterval()->SetCacheUse(0);
        if (configure) configure(settings);
        const std::string p = path(name + ".#DB");
        // A failed save is reported but does not stop the test, and the path is returned either
        // way.
        EXPECT_EQ(settings.SavePermancenc(p.c_str()), 0u);
        return p;
    }

    // The fixture remembers the engine made last, and that is the one TearDown deletes.
    CDataBaseEngine* makeEngine(const std::string& statusFile = "") {
        CDataBaseEngineAPI* made = nullptr;
        EXPECT_EQ(CreateDataBaseEngine(&made, &server, statusFile.c_str(), 7), 0u);
        engine = static_cast<CDataBaseEngine*>(made);
        return engine;
    }

    // Opens a database for `window` (mode 1); its manager.
    CDBManager* open(const std::string& settingsPath, CDBAccess** access = nullptr,
                     platform::HWND window = 0) {
        // The handle starts as null, so a call that sets nothing leaves null to be seen below.
        void* handle = nullptr;
        EXPECT_EQ(engine->CreateDataBase(handle, settingsPath.c_str(),
                                         CDataBaseEngineAPI::kOpenCallerOnly, kMessageDBNotify,
                                         window),
                  0u);
        if (access != nullptr) *access = static_cast<CDBAccess*>(handle);
        // The result is null if no database was opened, so a test should check it before use.
        return handle != nullptr ? static_cast<CDBAccess*>(handle)->GetDatabase() : nullptr;
    }

    // Adds an item field to the database's table.
    static void addField(CDBManager* db, const char* node, const char* device, WORD kind,
                         WORD count) {
        chartkit::CGDBField* field = nullptr;
        db->Optimaize().GetTable().AddField(chartkit::kFieldTypeItem, field);
        // This ends the helper, not the test that called it; the caller goes on with a field
        // missing from the table.
        ASSERT_NE(field, nullptr);
        field->AddFieldProprety(0x0200, "item");
        field->AddFieldProprety(0x0300, node);
        field->AddFieldProprety(0x0400, device);
        field->AddFieldProprety(0x0500, kind);
        field->AddFieldProprety(0x0A00, count);
        // The braces fix the type as DWORD. A bare 0 is an int and could choose another overload.
        field->AddFieldProprety(0x0F00, DWORD{0});
    }

    // Runs every queued request on the test thread.
    void runQueue() {
        // Requests that are queued while others run are carried out too, because the loop goes on
        // until the engine reports none left.
        while (engine->RunMsgMission() != 0) {
        }
    }
    // One polling step of every database, as the worker runs it.
    void step() {
        // The lock is held over the whole loop, so the list of databases stays the same meanwhile.
        // It is recursive, so code below PollStep can take it again on this thread.
        std::lock_guard<std::recursive_mutex> hold(engine->Lock());
        for (CDBManager* db : engine->Databases()) db->PollStep();
    }
    // Steps and answers until the sample in flight is stored (or `limit` rounds passed).
    void sample(int limit = 20) {
        for (int i = 0; i < limit; ++i) {
            step();
            // A round without reads means nothing is in flight, and one more step lets the engine
            // finish what it has. A sample with a single read takes three steps: ask, take the
            // answer, finish.
            if (server.answerAll(engine) == 0) {
                step();
                return;
            }
        }
    }

    FakeClock clock;
    FakeServer server;
    // A plain pointer: the engine is ended by DeleteDataBaseEngine in TearDown, before the clock
    // and server members are destroyed.
    CDataBaseEngine* engine = nullptr;
};

}  // namespace dbengine_test
