// COptimaize, the read optimiser of one database: it holds the sampled field table (as a
// CDataSource), resolves the fields into device requests, joins neighbouring devices of a node
// into optimised reads (SOptimaizeField), sends them to the server in chunks (one node's reads in
// turn, nodes in parallel, timed-out chunks again), collects the answers into a sample body, and
// gets the values of any device specification out of a stored body again. It keeps the field
// table and the reads in the surface file "<base>.#SR" (doc/formats/surface-file.md).
#pragma once

#include "chartkit/data_source.h"
#include "chartkit/permancence.h"
#include "dbengine/engine_interface.h"
#include "dbengine/export.h"

#include <array>
#include <string>
#include <vector>

namespace dbengine {

class COptimaize;

// Field property ids the engine's field table carries.
inline constexpr DWORD kPropertyIds[] = {0x0200, 0x0300, 0x0400, 0x0500, 0x0A00, 0x0F00};

// Chunk limits per request by data kind (0 bits, 1 words, 2 double words, other).
inline constexpr WORD kChunkBits = 240;
inline constexpr WORD kChunkWords = 1020;
inline constexpr WORD kChunkDoubleWords = 510;
inline constexpr WORD kChunkOther = 255;
// Sends of one chunk in all when it keeps timing out.
inline constexpr WORD kMaxChunkTries = 3;
// Address gap of action and QMR areas (device code high byte & 0xFE == 0x40).
inline constexpr WORD kActionAreaGap = 64;

// One resolvable field as a raw device request, linked in device order.
struct SDeviceRequest {
    SDeviceRequest* next = nullptr;
    tolapi::CDevSpecification spec{};
};

// One device of a QMR internal area: its symbol's name index (kNoQmrName none) and device code.
struct SQmrDevice {
    DWORD nameIndex;
    WORD devCode;
};
inline constexpr DWORD kNoQmrName = 0xFFFFFFFFu;

// One optimised read. In memory with native pointers; its stored form is the surface file's
// "4OPTIMAIZE_FIELD" group.
struct CORVANE_DBENGINE_EXPORT SOptimaizeField {
    SOptimaizeField* next = nullptr;        // read chain
    SOptimaizeField* nextActive = nullptr;  // engine's active list
    WORD sequence = 0;                      // of the chunk in flight
    COptimaize* owner = nullptr;
    BYTE state = 0;  // 0 not sent, 1 sent, 2 answered
    DWORD segmentOffset = 0;
    WORD progress = 0;  // devices read so far in this sample
    WORD chunk = 0;     // devices in the chunk in flight
    WORD retries = 0;   // of the chunk in flight
    DWORD ip = 0;
    BYTE allQmrFound = 0;
    DWORD id = 0;
    char nodeName[32] = {};
    tolapi::DEVADRSTR device{};
    BYTE pack = 0;  // kind-pack low byte
    BYTE kind = 0;  // kind-pack high byte
    WORD count = 0;
    std::vector<SQmrDevice> qmr;  // QMR internal areas only, one per device
    bool started = false;         // started in the current sample

    bool IsQmrArea() const;
    // The read as a device specification (node, device, pack, count).
    tolapi::CDevSpecification Spec() const;
    DWORD DataSize() const;
};

// A further device specification behind an extraction's first: its output offset and result.
#pragma pack(push, 1)
struct SLinkedSpecification {
    tolapi::CDevSpecification spec;
    DWORD offset;
    DWORD result;
};
#pragma pack(pop)
static_assert(sizeof(SLinkedSpecification) == 32 + 4 + 4);

class CORVANE_DBENGINE_EXPORT COptimaize : public chartkit::CDataSource,
                                           public chartkit::CPermancenceCallBack {
public:
    COptimaize();
    ~COptimaize() override;

    // Drops everything, stores the three, reads the surface file and checks its nodes and QMR
    // symbols. The surface file's error (a missing file gives its open error) or the check's.
    DWORD Setup(const std::string& basePath, CWyrApiServer* server, CDataBaseEngine* engine);
    const std::string& GetSurfacePath() const { return m_surfacePath; }

    // 9583 when locked, else the owner is stored and 0.
    DWORD Lock(DWORD owner);
    void Unlock() { m_lockOwner = 0; }
    DWORD GetLockOwner() const { return m_lockOwner; }

    // Request kind 2 (operations 0 to 2), or with no block: rebuild the reads and write the
    // surface file. 0 or the first error; 9583 for another owner's change (the file unchanged).
    DWORD UpdateSurface(const SDBSurfaceBlock* block);
    // Resolves the fields and rebuilds the read chain (new reads join the list for good).
    DWORD BuildReads();
    DWORD SaveSurface();

    // The sample read: StartRead sends the first chunk of every node (cache age in ms,
    // 0xFFFFFFFF keeps the previous); answers come through OnReadAnswer.
    void StartRead(DWORD cacheAge);
    bool IsReadDone(DWORD* result) const;
    void GetReadData(const BYTE** body, DWORD* size) const;
    void CancelRead() { FinishRead(1); }
    // One chunk's answer; called by the engine under its lock.
    void OnReadAnswer(SOptimaizeField* read, DWORD error, DWORD deviceError, const void* data,
                      DWORD size);

    // The values of `spec` out of a stored body into `out` (outSize bytes). With linked entries,
    // each is looked up at its own output offset (bounded by outSize) when the first fails.
    DWORD ExtractValues(const BYTE* body, DWORD size, const tolapi::CDevSpecification* spec,
                        void* out, DWORD outSize, SLinkedSpecification* linked = nullptr,
                        DWORD linkedCount = 0);
    // The given values of `spec` into a stored body (through the server's device form).
    DWORD ReplaceValues(BYTE* body, DWORD size, const tolapi::CDevSpecification* spec,
                        const void* values);

    // Normalises a device specification to the raw read it needs (bits become (double) words).
    static void NormaliseSpec(tolapi::CDevSpecification& spec);

    // The reads, for the engine and tests.
    SOptimaizeField* GetReadChain() const { return m_chain; }
    DWORD GetReadCount() const { return m_chainCount; }
    const std::vector<SOptimaizeField*>& GetOptimisedReads() const { return m_reads; }
    const std::vector<std::array<char, 32>>& GetQmrNames() const { return m_qmrNames; }
    DWORD GetBodySize() const { return m_bodySize; }
    DWORD GetNextFieldId() const { return m_nextId; }
    bool IsInFlight() const { return m_inFlight != 0; }

    // CDataSource.
    DWORD OnInputWizard() override { return 0; }
    void OnSourceTypeChanged() override {}
    void SetSourceType(DWORD type) override {
        if (type == 1) StoreSourceType(type);
    }
    DWORD InitFieldProperties(chartkit::CGDBField* field) override;
    DWORD GetPropertyCount() override { return 6; }
    DWORD GetPropertyID(DWORD index) override { return index < 6 ? kPropertyIds[index] : 0; }
    // CPermancenceCallBack: the "3QMR_NAME" and "4OPTIMAIZE_FIELD" groups.
    DWORD OnLoadClass(chartkit::CPermancence* archive, const char* key) override;

private:
    void reset();
    DWORD loadSurface();
    DWORD optimiseTable(chartkit::CPermancence* archive);
    DWORD checkNodes();
    void checkQmrSymbols();
    WORD addressGap(DWORD ip, WORD devCode);
    DWORD qmrNameIndex(const char* name);
    SOptimaizeField* makeRead(const tolapi::CDevSpecification& spec);
    SOptimaizeField* findEqual(const SOptimaizeField& read) const;
    SOptimaizeField* findById(DWORD id) const;
    void startOne(SOptimaizeField* read);
    void sendChunk(SOptimaizeField* read);
    void FinishRead(DWORD result);
    // The segment of a body and its read that hold `spec` (normalised); 0 or 9586 / 9587 / the
    // segment's result.
    DWORD findSegment(const BYTE* body, DWORD size, const tolapi::CDevSpecification& spec,
                      const BYTE** data, DWORD* dataSize, const SOptimaizeField** read) const;
    DWORD extractOne(const BYTE* body, DWORD size, const tolapi::CDevSpecification& spec, BYTE* out,
                     DWORD outSize);
    // A QMR area's values through the symbols stored with the reads; *matched false when some
    // device's symbol is not found among them.
    DWORD extractQmr(const BYTE* body, DWORD size, const tolapi::CDevSpecification& spec,
                     BYTE* out, DWORD outSize, bool* matched);
    DWORD stringMode(DWORD ip);

    std::vector<SDeviceRequest> m_requests;
    SDeviceRequest* m_order = nullptr;
    DWORD m_gapIp = 0;
    WORD m_gap = 0;
    WORD m_extend = 0;
    bool m_gapKnown = false;
    DWORD m_readsDone = 0;
    int m_inFlight = 0;
    SOptimaizeField* m_chain = nullptr;
    DWORD m_chainCount = 0;
    DWORD m_bodySize = 0;
    std::vector<BYTE> m_body;
    DWORD m_result = 0;
    DWORD m_lockOwner = 0;
    std::string m_basePath;
    std::string m_surfacePath;
    CWyrApiServer* m_server = nullptr;
    CDataBaseEngine* m_engine = nullptr;
    DWORD m_cacheAge = 0;
    DWORD m_nextId = 1;
    std::vector<std::array<char, 32>> m_qmrNames;
    std::vector<SOptimaizeField*> m_reads;
    // Loading the surface file: the read being loaded and its QMR list.
    SOptimaizeField* m_loading = nullptr;
};

}  // namespace dbengine
