// COptimaize: the field table into optimised reads, the sample read in chunks, and the values of
// a device specification out of (and into) a stored sample body.
#include "dbengine/optimaize.h"

#include "dbengine/data_base_engine.h"
#include "dbengine/engine_log.h"
#include "dbengine/system_error_codes.h"
#include "value_convert.h"

#include "chartkit/binary_permancence.h"
#include "chartkit/field_property.h"
#include "chartkit/gdb_field.h"
#include "chartkit/permancence_stream.h"
#include "chartkit/text_permancence.h"
#include "toleasy/toleasy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

namespace dbengine {

using tolapi::CDevSpecification;

namespace {

constexpr char kLogTag[] = "Tollan COptimaizer:";
// Saving writes this text at the head of the surface file and loading checks it through FileSign
// before anything else is parsed, so changing it makes existing surface files unreadable.
constexpr char kSurfaceSignature[] = "Tollan_DataSource";
// Both ends are inclusive: isQmrArea accepts 10000 and 29999 and refuses 9999 and 30000.
constexpr DWORD kQmrFirstAddress = 10000;
constexpr DWORD kQmrLastAddress = 29999;

// The last entry, with id 0, ends the list; a new property has to go before it.
constexpr chartkit::SPropertyFoundation kFieldProperties[] = {
    {0x0200, nullptr}, {0x0300, nullptr}, {0x0400, nullptr}, {0x0500, nullptr},
    {0x0A00, nullptr}, {0x0F00, nullptr}, {0, nullptr}};

// The copy through memcpy allows any alignment, which matters because segments follow one another
// at whatever offset the data sizes give. Values keep the byte order of the host, matching put32.
DWORD get32(const BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}
void put32(BYTE* p, DWORD v) { std::memcpy(p, &v, 4); }

// The result is counted in units of the read, not in bytes: sendChunk compares it with the units
// still to be fetched.
WORD chunkLimit(BYTE kind) {
    switch (kind) {
        case 0:
            return kChunkBits;
        case 1:
            return kChunkWords;
        case 2:
            return kChunkDoubleWords;
        default:
            return kChunkOther;
    }
}

// Byte offset in a segment of the device `units` after the read's first.
DWORD unitOffset(BYTE kind, DWORD units) {
    switch (kind) {
        case 1:
            return units * 2;
        case 2:
            return units * 4;
        // Bits are stored sixteen to a word, so 32 units are 4 bytes. The division drops a
        // remainder: 40 units also give 4. An offset is exact only where the units already read
        // are a multiple of 16, so the chunk limit for bits has to be one too.
        case 0:
            return units / 16 * 2;
        default:
            return units * 2;
    }
}

bool isQmrArea(const tolapi::DEVADRSTR& device) {
    // The mask ignores the low seven bits and bit 8 of the device code, so codes that differ only
    // there count as the same area. The address must also lie in the QMR range.
    return (device.devCode & 0xFE80) == tolapi::kQmrDevCode &&
           device.address >= kQmrFirstAddress && device.address <= kQmrLastAddress;
}

}  // namespace

bool SOptimaizeField::IsQmrArea() const { return isQmrArea(device); }

// Describes the whole read from its first device. sendChunk narrows the count and moves the
// address for a single chunk, while findSegment uses it unchanged to compare the read with a
// wanted specification. Fields not set here stay zero.
CDevSpecification SOptimaizeField::Spec() const {
    CDevSpecification spec{};
    spec.nodeAddress = ip;
    spec.device = device;
    spec.packUnit = pack;
    spec.deviceClass = kind;
    spec.count = count;
    return spec;
}

// Counts the data bytes alone; the 8 bytes of id and result in front of a segment are added by the
// code that lays out or walks a body.
DWORD SOptimaizeField::DataSize() const { return tolapi::wd_GetDataPackSize(pack, count); }

COptimaize::COptimaize() = default;

COptimaize::~COptimaize() { reset(); }

void COptimaize::reset() {
    // The engine was handed pointers to the reads by sendChunk, so it has to let go of this object
    // before the loop below deletes them.
    if (m_engine != nullptr && m_inFlight != 0) m_engine->TakeOffOpt(this);
    for (SOptimaizeField* read : m_reads) delete read;
    m_reads.clear();
    m_qmrNames.clear();
    m_requests.clear();
    m_order = nullptr;
    m_chain = nullptr;
    m_chainCount = 0;
    m_bodySize = 0;
    m_readsDone = 0;
    m_inFlight = 0;
    m_result = 0;
    m_lockOwner = 0;
    // Ids start at 1 again because the reads that carried the old ones are gone. After a load,
    // loadSurface moves the counter past the ids it found.
    m_nextId = 1;
    m_gapKnown = false;
    m_table.AllReset();
}

DWORD COptimaize::InitFieldProperties(chartkit::CGDBField* field) {
    return field != nullptr ? field->AddFieldPropretys(kFieldProperties) : 0;
}

// Starts from an empty state, takes the surface from the file and then brings the loaded reads in
// line with the current network. A load error ends it before the checks. An unknown node is
// returned as the result although the table and reads stay loaded, while lost QMR symbols are only
// logged and marked on their reads.
DWORD COptimaize::Setup(const std::string& basePath, CWyrApiServer* server,
                        CDataBaseEngine* engine) {
    reset();
    m_basePath = basePath;
    m_surfacePath = basePath + ".#SR";
    m_server = server;
    m_engine = engine;
    DWORD result = loadSurface();
    if (result != 0) return result;
    result = checkNodes();
    checkQmrSymbols();
    return result;
}

// An owner of 0 stands for unlocked. The lock does not nest: a second call fails even for the
// owner that already holds it, until UpdateSurface unlocks or replaces.
DWORD COptimaize::Lock(DWORD owner) {
    if (m_lockOwner != 0) return kErrorSurfaceLocked;
    m_lockOwner = owner;
    return 0;
}

// Without a block it just rebuilds the reads from the present table and saves. A load or replace
// first changes the table and then takes the same path, while an unlock returns early because the
// table is unchanged.
DWORD COptimaize::UpdateSurface(const SDBSurfaceBlock* block) {
    if (block != nullptr) {
        switch (block->operation) {
            case kSurfaceLoad:
            case kSurfaceReplace: {
                // A plain load needs the surface to be unlocked, whereas a replace needs the block
                // to come from the current lock owner.
                if (block->operation == kSurfaceLoad ? m_lockOwner != 0
                                                     : block->owner != m_lockOwner) {
                    return kErrorSurfaceLocked;
                }
                if (block->operation == kSurfaceReplace) m_table.AllReset();
                chartkit::CPermancenceMemory stream(false, block->length, block->data);
                chartkit::CBinaryPermancence archive(&stream);
                const DWORD loaded = m_table.OnPermancence(
                    &archive, block->operation == kSurfaceLoad ? 1 : 3, this);
                // A replace gives the lock back before the load result is looked at, so a block
                // that fails to load does not leave the surface locked.
                if (block->operation == kSurfaceReplace) m_lockOwner = 0;
                if (loaded != 0) return loaded;
                break;
            }
            case kSurfaceUnlock:
                if (block->owner != m_lockOwner) return kErrorSurfaceLocked;
                m_lockOwner = 0;
                return 0;
            default:
                return kErrorIllegalParameter;
        }
    }
    const DWORD built = BuildReads();
    const DWORD saved = SaveSurface();
    // The surface is saved even when building reported an error, and the building error takes
    // precedence over the saving one.
    return built != 0 ? built : saved;
}

// ---- Building the reads ------------------------------------------------------------------------

void COptimaize::NormaliseSpec(CDevSpecification& spec) {
    // Brings specifications that cover the same units with different data types to one form, so
    // that requests can be merged and later found again. Both BuildReads and the value methods go
    // through it; a change on one side alone would make stored values impossible to find.
    const WORD kp = spec.kindPack();
    switch (kp) {
        case 0x0100:
        case 0x0200: {
            const DWORD bits = kp == 0x0100 ? 16 : 32;
            const DWORD bit = spec.device.devCode & tolapi::kDevCodeBitMask;
            spec.device.devCode = static_cast<WORD>(spec.device.devCode & ~tolapi::kDevCodeBitMask);
            // Counts the words touched, including the part before the first bit. Twenty bits
            // starting at bit 5 give (20 + 5 + 15) / 16 = 2 words, as bits 5 to 24 reach into the
            // second word. The bit number is removed from the device code above, so callers that
            // need it must take it from the original specification.
            spec.count = static_cast<WORD>((spec.count + bit + bits - 1) / bits);
            spec.setKindPack(kp == 0x0100 ? 0x0101 : 0x0202);
            break;
        }
        case 0x0201:
        case 0x0301:
        case 0x0401:
        case 0x0501:
        case 0x0601:
        case 0x0701:
            spec.deviceClass = 1;
            break;
        case 0x0202:
        case 0x0402:
        case 0x0502:
        case 0x0602:
        case 0x0702:
            spec.deviceClass = 2;
            break;
        default:
            break;
    }
}

// Tells how many unwanted units may be read between two requests to join them into one read. The
// last node's settings are kept, which serves well because BuildReads asks in sorted order. If the
// settings cannot be had, the gap is 0 and only touching or overlapping requests are joined.
WORD COptimaize::addressGap(DWORD ip, WORD devCode) {
    if (((devCode >> 8) & 0xFE) == 0x40) return kActionAreaGap;
    if (!m_gapKnown || m_gapIp != ip) {
        SNodeSettings settings;
        if (m_server != nullptr && m_server->GetNodeSettings(ip, &settings) == 0) {
            m_gap = settings.addressGap;
            m_extend = settings.extendFlag;
        } else {
            m_gap = 0;
            m_extend = 0;
        }
        m_gapIp = ip;
        m_gapKnown = true;
    }
    return m_gap;
}

// Returns the place of a name in the shared list, adding it if it is new. Reads and the surface
// file refer to names by this index, so entries must not be removed or reordered while reads
// exist. Names are cut to 31 characters plus the closing zero.
DWORD COptimaize::qmrNameIndex(const char* name) {
    for (size_t i = 0; i < m_qmrNames.size(); ++i)
        if (std::strncmp(m_qmrNames[i].data(), name, 32) == 0) return static_cast<DWORD>(i);
    std::array<char, 32> entry{};
    std::strncpy(entry.data(), name, entry.size() - 1);
    m_qmrNames.push_back(entry);
    return static_cast<DWORD>(m_qmrNames.size() - 1);
}

// Creates a read that the caller owns: BuildReads either adds it to m_reads or deletes it as a
// duplicate. It has no id yet. For a QMR area it also records the symbol name of each device, so
// that values can later be found by name.
SOptimaizeField* COptimaize::makeRead(const CDevSpecification& spec) {
    auto* read = new SOptimaizeField;
    read->owner = this;
    read->ip = spec.nodeAddress;
    read->device = spec.device;
    read->pack = spec.packUnit;
    read->kind = spec.deviceClass;
    read->count = spec.count;
    if (m_server != nullptr) m_server->IPAdrToNodeName(read->ip, read->nodeName);
    read->nodeName[sizeof(read->nodeName) - 1] = '\0';
    if (read->IsQmrArea()) {
        bool all = true;
        read->qmr.resize(read->count);
        for (WORD i = 0; i < read->count; ++i) {
            char name[32] = {};
            SQmrDevice& entry = read->qmr[i];
            entry.devCode = read->device.devCode;
            if (m_server != nullptr &&
                m_server->FindQMRSymbol(read->ip, static_cast<WORD>(read->device.address + i),
                                        name)) {
                name[31] = '\0';
                entry.nameIndex = qmrNameIndex(name);
            } else {
                entry.nameIndex = kNoQmrName;
                // A single device without a symbol clears the flag for the whole read, and
                // findSegment then passes over that read's segment.
                all = false;
            }
        }
        read->allQmrFound = all ? 1 : 0;
    }
    return read;
}

// Looks for an existing read that fetches the same thing, so that its id can be kept across
// rebuilds. QMR reads are compared by their symbol names and device codes and not by address;
// other reads must have the same first address.
SOptimaizeField* COptimaize::findEqual(const SOptimaizeField& read) const {
    for (SOptimaizeField* other : m_reads) {
        if (other->ip != read.ip || other->device.devCode != read.device.devCode ||
            other->pack != read.pack || other->kind != read.kind || other->count != read.count)
            continue;
        if (read.IsQmrArea()) {
            if (other->qmr.size() != read.qmr.size()) continue;
            bool same = true;
            for (size_t i = 0; i < read.qmr.size() && same; ++i)
                same = other->qmr[i].nameIndex == read.qmr[i].nameIndex &&
                       other->qmr[i].devCode == read.qmr[i].devCode;
            if (same) return other;
        } else if (other->device.address == read.device.address) {
            return other;
        }
    }
    return nullptr;
}

// Returns null for an unknown id. Reads that left the chain are still in m_reads, so bodies stored
// before a rebuild can be decoded.
SOptimaizeField* COptimaize::findById(DWORD id) const {
    for (SOptimaizeField* read : m_reads)
        if (read->id == id) return read;
    return nullptr;
}

// Turns the item fields into device requests, sorts them, joins neighbours into reads and lays out
// the sample body. Existing reads are reused where they match, and reads no longer needed drop out
// of the chain but stay in m_reads. A field that cannot be resolved carries its own error code and
// does not fail the build.
DWORD COptimaize::BuildReads() {
    checkNodes();
    checkQmrSymbols();
    m_requests.clear();
    m_order = nullptr;
    chartkit::CAutoIndex cursor;
    while (chartkit::CGDBField* field = m_table.FindField(chartkit::kFieldTypeItem, cursor)) {
        const std::string node = field->GetPropertyNodeName();
        const std::string device = field->GetPropertyDeviceName();
        if (node.empty() || device.empty()) {
            field->SetErrorCode(kErrorNoNodeOrDevice);
            continue;
        }
        SDeviceRequest request;
        const DWORD resolved =
            m_server != nullptr
                ? m_server->ResolveDevice(node.c_str(), device.c_str(),
                                          field->GetPropertyDeviceDataType(),
                                          field->GetDeviceCount(), &request.spec)
                : kErrorNoNodeOrDevice;
        field->SetErrorCode(resolved);
        if (resolved != 0) continue;
        NormaliseSpec(request.spec);
        m_requests.push_back(request);
    }
    std::stable_sort(m_requests.begin(), m_requests.end(),
                     [](const SDeviceRequest& a, const SDeviceRequest& b) {
                         return EasyDevCmp(&a.spec, &b.spec) < 0;
                     });
    // The links point into the vector, so they are set only after the last insertion and the sort;
    // either would leave them pointing at the wrong elements.
    for (size_t i = 0; i < m_requests.size(); ++i)
        m_requests[i].next = i + 1 < m_requests.size() ? &m_requests[i + 1] : nullptr;
    m_order = m_requests.empty() ? nullptr : &m_requests[0];

    for (SOptimaizeField* read : m_reads) read->next = nullptr;
    std::vector<SOptimaizeField*> chain;
    // Forgets the cached node settings, so that a changed gap takes effect with this build.
    m_gapKnown = false;
    for (SDeviceRequest* request = m_order; request != nullptr;) {
        CDevSpecification read = request->spec;
        // The gap is taken once, for the first request of a read, and applies to all requests
        // joined to it.
        const WORD gap = addressGap(read.nodeAddress, read.device.devCode);
        request = request->next;
        for (; request != nullptr; request = request->next) {
            const int order = EasyDevCmp(&read, &request->spec);
            // The results 0 and -1 let a request join the read; another result means it belongs to
            // a different run of devices and starts a new read.
            if (order != 0 && order != -1) break;
            const int64_t distance =
                int64_t{request->spec.device.address} - int64_t{read.device.address};
            // A read of 4 units from address 100 with a gap of 2 accepts a request at 106, since
            // the distance 6 is not above 4 + 2, and refuses one at 107. The arithmetic is in 64
            // bits, so neither the subtraction nor the sum can wrap.
            if (distance > int64_t{read.count} + gap) break;
            // The larger value is kept because a request may lie wholly inside the read. With 4
            // units from 100, a request for 3 at 106 gives max(4, 6 + 3) = 9, so addresses 100 to
            // 108 are read, including the unwanted 104 and 105.
            const int64_t reach = std::max<int64_t>(read.count, distance + request->spec.count);
            // The count is a WORD, so a join that would exceed 65535 units starts another read
            // instead.
            if (reach > 0xFFFF) break;
            read.count = static_cast<WORD>(reach);
        }
        SOptimaizeField* made = makeRead(read);
        if (SOptimaizeField* equal = findEqual(*made)) {
            delete made;
            made = equal;
        } else {
            made->id = m_nextId++;
            m_reads.push_back(made);
        }
        // Two merged runs can resolve to the same existing read. Linking it twice would break the
        // chain and count its segment double.
        if (std::find(chain.begin(), chain.end(), made) == chain.end()) chain.push_back(made);
    }
    DWORD offset = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i]->next = i + 1 < chain.size() ? chain[i + 1] : nullptr;
        chain[i]->state = 0;
        // Segments lie back to back, each with 4 bytes of id, 4 bytes of result and then the data.
        // Reads with 10 and 4 data bytes start at 0 and 18, and the body is 30 bytes long.
        chain[i]->segmentOffset = offset;
        offset += 8 + chain[i]->DataSize();
    }
    m_chain = chain.empty() ? nullptr : chain[0];
    m_chainCount = static_cast<DWORD>(chain.size());
    m_bodySize = offset;
    return 0;
}

// Looks up the network address again from the stored node name, so reads follow a node whose
// address changed. A node that is not found leaves the old address in place. The first failure is
// logged, the rest are passed over quietly, and the last error is returned.
DWORD COptimaize::checkNodes() {
    DWORD result = 0;
    bool logged = false;
    for (SOptimaizeField* read : m_reads) {
        DWORD ip = 0;
        const DWORD found =
            m_server != nullptr ? m_server->GetIPAdr(read->nodeName, &ip) : kErrorNoNodeOrDevice;
        if (found == 0) {
            read->ip = ip;
            continue;
        }
        if (!logged) {
            EasyOutputLog(kLogError, kLogTag, " Not fund node(%s) in Network Project ",
                          read->nodeName);
            logged = true;
        }
        result = found;
    }
    return result;
}

// Refreshes the device code behind each stored symbol name. A name that no longer resolves marks
// its read as incomplete, which keeps findSegment from matching that read by address.
void COptimaize::checkQmrSymbols() {
    bool logged = false;
    for (SOptimaizeField* read : m_reads) {
        if (!read->IsQmrArea()) continue;
        for (SQmrDevice& entry : read->qmr) {
            if (entry.nameIndex == kNoQmrName || entry.nameIndex >= m_qmrNames.size()) continue;
            const char* name = m_qmrNames[entry.nameIndex].data();
            tolapi::DEVADRSTR device{};
            if (m_server != nullptr && m_server->FindQMRSymbolDevice(read->ip, name, &device)) {
                entry.devCode = device.devCode;
                continue;
            }
            read->allQmrFound = 0;
            // Only the log line is limited to the first loss; the scan goes on so that other
            // affected reads are marked too.
            if (logged) continue;
            logged = true;
            if (read->nodeName[0] != '\0') {
                EasyOutputLog(kLogError, kLogTag, "QMR Symbol (%s %s) lost.", read->nodeName,
                              name);
            } else {
                char ip[20];
                std::snprintf(ip, sizeof(ip), "%u.%u.%u.%u", (read->ip >> 24) & 0xFF,
                              (read->ip >> 16) & 0xFF, (read->ip >> 8) & 0xFF, read->ip & 0xFF);
                EasyOutputLog(kLogError, kLogTag, "QMR Symbol (%s %s) lost.", ip, name);
            }
        }
    }
}

// ---- The sample read ---------------------------------------------------------------------------

void COptimaize::StartRead(DWORD cacheAge) {
    // The value 0xFFFFFFFF keeps the cache age of the previous call, and 0 asks sendChunk for an
    // uncached read.
    if (cacheAge != 0xFFFFFFFFu) m_cacheAge = cacheAge;
    // This has to be set before any call to FinishRead, which does nothing while no read is in
    // flight and would drop the result.
    m_inFlight = 1;
    m_readsDone = 0;
    m_result = 0;
    if (m_chainCount == 0) {
        FinishRead(0);
        return;
    }
    // The buffer grows but does not shrink, so it may be longer than the current body. The valid
    // length is m_bodySize, which is what GetReadData reports.
    if (m_body.size() < m_bodySize) {
        try {
            m_body.resize(m_bodySize);
        } catch (const std::bad_alloc&) {
            FinishRead(kErrorNoResources);
            return;
        }
    }
    for (SOptimaizeField* read = m_chain; read != nullptr; read = read->next) {
        read->state = 0;
        read->started = false;
    }
    // The chain is in device order: a node's reads are adjacent, and its first one starts.
    bool first = true;
    DWORD previousIp = 0;
    // Different nodes are read side by side, while the reads of one node follow one another
    // through OnReadAnswer. The flight flag is tested on each turn because a failed send ends the
    // whole sample inside startOne.
    for (SOptimaizeField* read = m_chain; read != nullptr && m_inFlight != 0; read = read->next) {
        const bool newNode = first || read->ip != previousIp;
        first = false;
        previousIp = read->ip;
        if (newNode && !read->started) startOne(read);
    }
}

void COptimaize::startOne(SOptimaizeField* read) {
    read->started = true;
    read->progress = 0;
    read->retries = 0;
    sendChunk(read);
}

// Sends the part of a read that starts at its progress, for a first try, a repeat or the next
// chunk alike. With a limit of 1000 units, a count of 2500 would go out as 1000, 1000 and 500. A
// stopping server or a failed send ends the whole sample, not just this read.
void COptimaize::sendChunk(SOptimaizeField* read) {
    if (m_server == nullptr || m_server->IsStopping()) {
        FinishRead(kErrorTerminated);
        return;
    }
    // A repeat gets a new number too, so a request differs from the earlier try for the same
    // chunk.
    read->sequence = NextReadSequence();
    read->chunk = std::min<WORD>(chunkLimit(read->kind),
                                 static_cast<WORD>(read->count - read->progress));
    CDevSpecification spec = read->Spec();
    spec.count = read->chunk;
    // Every pack unit counts one address per device (bit devices by bit address).
    spec.device.address = static_cast<WORD>(read->device.address + read->progress);
    CScheduleItemHead head{};
    head.kind[0] = 7;
    head.kind[1] = head.kind[2] = head.kind[3] = 1;
    head.type = 5;
    head.senderId = GetSenderId();
    head.sequence = read->sequence;
    head.retries = read->retries;
    // The read is registered, with its sequence and chunk already set, before the request goes
    // out, so the engine knows it by the time an answer can arrive.
    m_engine->AddAvtiveReq(read);
    DWORD sent;
    if (m_cacheAge != 0) {
        spec.samplingTime = m_cacheAge;
        tolapi::SetDefaultLifeTimeDirect(&spec);
        head.requestId = kRequestCachedSampleRead;
        sent = m_server->ReadDeviceCached(head.requestId, head, spec);
    } else {
        head.requestId = kRequestSampleRead;
        sent = m_server->ReadDevice(head.requestId, head, spec);
    }
    if (sent != 0) FinishRead(sent);
}

// Stores an answer in the read's segment and decides what is sent next: the same chunk, the
// following one or the next read of the node. A general error ends the whole sample, while a
// device error stays in the segment and lets the other reads go on.
void COptimaize::OnReadAnswer(SOptimaizeField* read, DWORD error, DWORD deviceError,
                              const void* data, DWORD size) {
    // Drops answers that arrive after the sample has ended or that belong to another object, since
    // the body may no longer be meant for them.
    if (m_inFlight == 0 || read == nullptr || read->owner != this) return;
    if (error != 0) {
        FinishRead(error);
        return;
    }
    if (deviceError == kErrorResponseTimeOut) {
        ++read->retries;
        // The progress is unchanged, so sendChunk repeats the same chunk. Once the tries are used
        // up, the timeout is stored below like any other device error.
        if (read->retries < kMaxChunkTries) {
            sendChunk(read);
            return;
        }
    }
    BYTE* segment = m_body.data() + read->segmentOffset;
    const DWORD dataSize = read->DataSize();
    const DWORD offset = unitOffset(read->kind, read->progress);
    // The room left in the segment also limits the answer. With 20 data bytes and an offset of 16,
    // at most 4 fit. The inner minimum keeps the unsigned subtraction from wrapping if the offset
    // lies past the end; the limit is then 0.
    const DWORD chunkBytes =
        std::min(dataSize - std::min(offset, dataSize),
                 tolapi::wd_GetDataPackSize(read->pack, read->chunk));
    DWORD stored = deviceError;
    // An answer longer than what was asked cannot be placed: the segment is in error.
    if (stored == 0 && size > chunkBytes) stored = kErrorBadAnswer;
    // The head is written again with each chunk, so an error in a later chunk replaces the 0 of
    // the earlier ones and the segment as a whole counts as failed.
    put32(segment, read->id);
    put32(segment + 4, stored);
    if (stored == 0 && data != nullptr && size != 0)
        std::memcpy(segment + 8 + offset, data, size);
    read->progress = static_cast<WORD>(read->progress + read->chunk);
    // A failed chunk ends its read, as the segment is already in error and further data could not
    // be used. The next chunk starts with a fresh set of tries.
    if (stored == 0 && read->progress < read->count) {
        read->retries = 0;
        sendChunk(read);
        return;
    }
    read->state = 2;
    ++m_readsDone;
    if (m_readsDone >= m_chainCount) {
        FinishRead(0);
        return;
    }
    // The last read of a node is followed by the first read of another, which StartRead has
    // already started, so the test keeps it from being sent twice.
    if (read->next != nullptr && !read->next->started) startOne(read->next);
}

// The first result wins, as later calls find nothing in flight and return. Taking this object off
// the engine also withdraws requests of other nodes that are still open after a failure.
void COptimaize::FinishRead(DWORD result) {
    if (m_inFlight == 0) return;
    m_inFlight = 0;
    m_result = result;
    if (m_engine != nullptr) m_engine->TakeOffOpt(this);
}

// Leaves the result untouched while a read is running. Before the first StartRead it reports done
// with result 0, because nothing is in flight.
bool COptimaize::IsReadDone(DWORD* result) const {
    if (m_inFlight != 0) return false;
    if (result != nullptr) *result = m_result;
    return true;
}

// The pointer leads into the object's own buffer and holds until a later StartRead has to enlarge
// it. After a failed sample the size is 0, so a partly filled body is not taken for a complete
// one.
void COptimaize::GetReadData(const BYTE** body, DWORD* size) const {
    if (body != nullptr) *body = m_body.data();
    if (size != nullptr) *size = m_result == 0 ? m_bodySize : 0;
}

// ---- Values out of and into a body ------------------------------------------------------------

DWORD COptimaize::stringMode(DWORD ip) {
    SNodeSettings settings;
    if (m_server != nullptr && m_server->GetNodeSettings(ip, &settings) == 0)
        return settings.stringMode;
    return 1;
}

// Walks the segments to the read that covers the normalised specification. The outputs are set
// only when 0 is returned; otherwise the result is the stored error of the matching segment, or an
// error for a damaged body or for values that were not collected.
DWORD COptimaize::findSegment(const BYTE* body, DWORD size, const CDevSpecification& spec,
                              const BYTE** data, DWORD* dataSize,
                              const SOptimaizeField** found) const {
    uint64_t offset = 0;
    while (offset + 8 <= size) {
        const DWORD id = get32(body + offset);
        const DWORD result = get32(body + offset + 4);
        const SOptimaizeField* read = findById(id);
        // An unknown id also means an unknown segment length, so the walk cannot go on from here.
        if (read == nullptr) return kErrorCorrupted;
        const DWORD segmentData = read->DataSize();
        if (offset + 8 + segmentData > size) return kErrorCorrupted;
        const uint64_t next = offset + 8 + segmentData;
        // With a symbol missing, the addresses of this read no longer tell which values it holds,
        // so it is skipped before the comparison by address.
        if (read->IsQmrArea() && read->allQmrFound == 0) {
            offset = next;
            continue;
        }
        const CDevSpecification readSpec = read->Spec();
        const int order = EasyDevCmp(&readSpec, &spec);
        // Segments are in device order, so once a read sorts after the wanted devices no later one
        // can cover them.
        if (order > 0) return kErrorNotCollected;
        // The read must reach at least to the end of the wanted devices. One of 9 units from 100
        // ends before 109 and covers 3 units at 106, but not 4.
        if ((order == 0 || order == -1) &&
            uint64_t{read->device.address} + read->count >=
                uint64_t{spec.device.address} + spec.count) {
            if (result != 0) return result;
            *data = body + offset + 8;
            *dataSize = segmentData;
            *found = read;
            return 0;
        }
        offset = next;
    }
    return kErrorNotCollected;
}

// Finds values by the symbol that now belongs to each device, so a symbol stored under another
// address is still found. A return of 0 means success only together with matched; without it the
// caller falls back to the address rule. It is limited to types of 4 bytes per value.
DWORD COptimaize::extractQmr(const BYTE* body, DWORD size, const CDevSpecification& spec,
                             BYTE* out, DWORD outSize, bool* matched) {
    *matched = false;
    const WORD kp = spec.kindPack();
    if (kp != 0x0202 && kp != 0x0402 && kp != 0x0502 && kp != 0x0602 && kp != 0x0702) return 0;
    if (m_server == nullptr || uint64_t{spec.count} * 4 > outSize) return 0;
    // Where each device's symbol was stored: a segment's data and the place in it.
    std::vector<std::pair<const BYTE*, DWORD>> places;
    // Every device must be placed before a value is converted, so giving up here leaves the output
    // untouched.
    for (WORD j = 0; j < spec.count; ++j) {
        char name[32] = {};
        if (!m_server->FindQMRSymbol(spec.nodeAddress,
                                     static_cast<WORD>(spec.device.address + j), name))
            return 0;
        name[31] = '\0';
        DWORD index = kNoQmrName;
        for (size_t n = 0; n < m_qmrNames.size(); ++n)
            if (std::strncmp(m_qmrNames[n].data(), name, 32) == 0) index = static_cast<DWORD>(n);
        if (index == kNoQmrName) return 0;
        bool placed = false;
        for (uint64_t offset = 0; offset + 8 <= size && !placed;) {
            const SOptimaizeField* read = findById(get32(body + offset));
            if (read == nullptr) return 0;
            const DWORD dataSize = read->DataSize();
            if (offset + 8 + dataSize > size) return 0;
            // Segments with a stored error are passed over, and the search goes on for another
            // read that holds the same symbol.
            if (read->ip == spec.nodeAddress && read->pack == 2 && get32(body + offset + 4) == 0) {
                for (size_t k = 0; k < read->qmr.size() && k * 4 + 4 <= dataSize; ++k) {
                    if (read->qmr[k].nameIndex != index) continue;
                    places.emplace_back(body + offset + 8, static_cast<DWORD>(k));
                    placed = true;
                    break;
                }
            }
            offset += 8 + dataSize;
        }
        if (!placed) return 0;
    }
    *matched = true;
    const int mode = static_cast<int>(stringMode(spec.nodeAddress));
    for (WORD j = 0; j < spec.count; ++j) {
        const auto& [data, k] = places[j];
        // The size ends right after the wanted element, so the conversion cannot run into the next
        // one. For k = 3 the size is 16 and the value lies in bytes 12 to 15.
        if (DWORD r = ValuesFromRaw(kp, SRawPlace{data, (k + 1) * 4, k}, 1, out + j * 4, 4, mode))
            return r;
    }
    return 0;
}

DWORD COptimaize::extractOne(const BYTE* body, DWORD size, const CDevSpecification& spec,
                             BYTE* out, DWORD outSize) {
    const WORD kp = spec.kindPack();
    // A QMR area is matched device by device through the symbols; the address rule is the
    // fallback when they cannot be matched.
    if (isQmrArea(spec.device)) {
        bool matched = false;
        const DWORD r = extractQmr(body, size, spec, out, outSize, &matched);
        if (matched) return r;
    }
    // The search uses a normalised copy, while the original specification still supplies the value
    // type, the count and the bit number, which normalising removes from the device code.
    CDevSpecification raw = spec;
    NormaliseSpec(raw);
    const BYTE* data = nullptr;
    DWORD dataSize = 0;
    const SOptimaizeField* read = nullptr;
    if (DWORD found = findSegment(body, size, raw, &data, &dataSize, &read)) return found;
    DWORD first = raw.device.address - read->device.address;
    const DWORD bit = spec.device.devCode & tolapi::kDevCodeBitMask;
    // Turns a distance in words into one in bits. Bit 5 of device 103 in a read that starts at 100
    // is bit 3 * 16 + 5 = 53 of the segment. For 0x0200 the unit has 32 bits.
    if (kp == 0x0100) first = first * 16 + bit;
    if (kp == 0x0200) first = first * 32 + bit;
    return ValuesFromRaw(kp, SRawPlace{data, dataSize, first}, spec.count, out, outSize,
                         static_cast<int>(stringMode(read->ip)));
}

// Tries the whole block as one specification first and fetches the linked parts one by one only if
// that fails. The parts carry their own results. The call succeeds if at least one part did, and
// otherwise returns the error of the first attempt, so callers have to look at the single results
// too.
DWORD COptimaize::ExtractValues(const BYTE* body, DWORD size, const CDevSpecification* spec,
                                void* out, DWORD outSize, SLinkedSpecification* linked,
                                DWORD linkedCount) {
    if (spec == nullptr || (out == nullptr && outSize != 0)) return kErrorIllegalParameter;
    BYTE* block = static_cast<BYTE*>(out);
    const DWORD first = extractOne(body, size, *spec, block, outSize);
    if (first == 0) {
        for (DWORD i = 0; i < linkedCount; ++i) linked[i].result = 0;
        return 0;
    }
    bool any = false;
    for (DWORD i = 0; i < linkedCount; ++i) {
        SLinkedSpecification& entry = linked[i];
        // Each entry stays inside the caller's block.
        if (entry.offset > outSize) {
            entry.result = kErrorIllegalParameter;
            continue;
        }
        entry.result =
            extractOne(body, size, entry.spec, block + entry.offset, outSize - entry.offset);
        any = any || entry.result == 0;
    }
    return any ? 0 : first;
}

// Puts values into an existing body, the reverse of extractOne by address. They are converted to
// device form in a separate buffer and the segment is looked up before anything is written, so a
// failure in either step leaves the body as it was.
DWORD COptimaize::ReplaceValues(BYTE* body, DWORD size, const CDevSpecification* spec,
                                const void* values) {
    if (spec == nullptr || values == nullptr) return kErrorIllegalParameter;
    const DWORD need = EasyGetDataSize(spec);
    std::vector<BYTE> buffer;
    try {
        buffer.resize(need);
    } catch (const std::bad_alloc&) {
        return kErrorNoMemory;
    }
    if (m_server != nullptr) {
        if (DWORD r = m_server->ValuesToDeviceForm(buffer.data(), values, need, *spec)) return r;
    } else {
        std::memcpy(buffer.data(), values, need);
    }
    CDevSpecification raw = *spec;
    NormaliseSpec(raw);
    const BYTE* data = nullptr;
    DWORD dataSize = 0;
    const SOptimaizeField* read = nullptr;
    if (DWORD found = findSegment(body, size, raw, &data, &dataSize, &read)) return found;
    const WORD kp = spec->kindPack();
    DWORD first = raw.device.address - read->device.address;
    const DWORD bit = spec->device.devCode & tolapi::kDevCodeBitMask;
    if (kp == 0x0100) first = first * 16 + bit;
    if (kp == 0x0200) first = first * 32 + bit;
    // The cast removes a const that findSegment added; the data lies in the body, which the caller
    // passed as writable.
    return ValuesToRaw(kp, const_cast<BYTE*>(data), dataSize, first, spec->count, buffer.data(),
                       need, static_cast<int>(stringMode(read->ip)));
}

// ---- The surface file --------------------------------------------------------------------------

DWORD COptimaize::loadSurface() {
    chartkit::CPermancenceFile stream(false);
    if (DWORD r = stream.Open(m_surfacePath.c_str())) return r;
    chartkit::CTextPermancence archive(&stream);
    if (DWORD r = archive.FileSign(kSurfaceSignature)) return r;
    if (DWORD r = m_table.OnPermancence(&archive, 0, this)) return r;
    const DWORD result = optimiseTable(&archive);
    // The next id must lie above those of the loaded reads, since a shared id would let findById
    // decode a segment with the wrong read. If the highest loaded id is 7, the counter becomes at
    // least 8.
    DWORD highest = 0;
    for (const SOptimaizeField* read : m_reads) highest = std::max(highest, read->id);
    if (m_nextId <= highest) m_nextId = highest + 1;
    return result;
}

DWORD COptimaize::SaveSurface() {
    if (m_surfacePath.empty()) return kErrorNoDatabaseName;
    // Written beside and renamed over the file, so a failure leaves the old file whole.
    const std::string temporary = m_surfacePath + ".new";
    DWORD result;
    {
        chartkit::CPermancenceFile stream(true);
        result = stream.Open(temporary.c_str());
        if (result == 0) {
            chartkit::CTextPermancence archive(&stream);
            result = archive.FileSign(kSurfaceSignature);
            if (result == 0) result = m_table.OnPermancence(&archive, 0, this);
            if (result == 0) result = optimiseTable(&archive);
        }
        // Closing can fail on its own, for instance when the last data cannot be written, so its
        // result counts if no earlier error is known. The block ends before the rename, when the
        // stream is already closed.
        const DWORD closed = stream.Close();
        if (result == 0) result = closed;
    }
    std::error_code ignored;
    if (result != 0) {
        std::filesystem::remove(temporary, ignored);
        return result;
    }
    std::filesystem::rename(temporary, m_surfacePath, ignored);
    return ignored ? kErrorFileWrite : 0;
}

// Serves both directions. Saving writes the names and reads directly, and loading hands each
// stored group to OnLoadClass, which tells them apart by the first character of the key. The keys
// used there and here must therefore stay the same.
DWORD COptimaize::optimiseTable(chartkit::CPermancence* a) {
    chartkit::SPermancenceGroup group;
    DWORD r = a->BeginGroup(&group, 0, "1OPTIMAIZE_TABLE");
    if (r == 0) r = a->DWordField("2OPTIMAIZE_FIELD_ID", &m_nextId, 1);
    if (a->IsSaving()) {
        // The names come before the reads because loading checks the name indexes of a read
        // against the names known by then.
        for (size_t i = 0; i < m_qmrNames.size() && r == 0; ++i) {
            chartkit::SPermancenceGroup name;
            r = a->BeginGroup(&name, 0, "3QMR_NAME");
            if (r == 0) r = a->TextField("2QMR_Alias", m_qmrNames[i].data(), "", 32);
            if (r == 0) r = a->EndGroup();
        }
        for (size_t i = 0; i < m_reads.size() && r == 0; ++i) {
            SOptimaizeField* read = m_reads[i];
            chartkit::SPermancenceGroup field;
            DWORD address = tolapi::devAddressAsDword(read->device);
            r = a->BeginGroup(&field, 0, "4OPTIMAIZE_FIELD");
            if (r == 0) r = a->DWordField("2ID", &read->id, 0);
            if (r == 0) r = a->DWordField("3IPADRESS", &read->ip, 0);
            if (r == 0) r = a->TextField("4NodeName", read->nodeName, "", 32);
            if (r == 0) r = a->DWordField("5DeviceAddress", &address, 0);
            if (r == 0) r = a->CharField("6DataPack", reinterpret_cast<char*>(&read->pack), 0);
            if (r == 0) r = a->CharField("7DataKind", reinterpret_cast<char*>(&read->kind), 0);
            if (r == 0) r = a->WordField("8Count", &read->count, 1);
            if (r == 0 && read->IsQmrArea() && !read->qmr.empty()) {
                // Three words describe a device: the low and high half of the name index, then the
                // device code. Index 0x00010002 with code 0x1234 becomes 0x0002, 0x0001, 0x1234.
                std::vector<WORD> codes(read->qmr.size() * 3);
                for (size_t j = 0; j < read->qmr.size(); ++j) {
                    codes[j * 3] = static_cast<WORD>(read->qmr[j].nameIndex);
                    codes[j * 3 + 1] = static_cast<WORD>(read->qmr[j].nameIndex >> 16);
                    codes[j * 3 + 2] = read->qmr[j].devCode;
                }
                chartkit::SPermancenceGroup list;
                r = a->BeginGroup(&list, 0, "9QMRLIST");
                if (r == 0)
                    r = a->WordField("AQMRNameCode", codes.data(), 0,
                                     static_cast<int>(codes.size()));
                if (r == 0) r = a->EndGroup();
            }
            if (r == 0) r = a->EndGroup();
        }
    } else {
        if (r == 0) r = a->ClassField("3QMR_NAME", this);
        if (r == 0) r = a->ClassField("4OPTIMAIZE_FIELD", this);
    }
    // The group is ended after an error as well, and the earlier error is the one returned.
    const DWORD end = a->EndGroup();
    return r != 0 ? r : end;
}

// Called back by the archive for a stored group during loading. A key starting with 3 is a symbol
// name, 4 a read and 9 the device list nested in a read; another key is refused.
DWORD COptimaize::OnLoadClass(chartkit::CPermancence* a, const char* key) {
    const char kind = key != nullptr ? key[0] : '\0';
    chartkit::SPermancenceGroup group;
    if (kind == '3') {
        std::array<char, 32> name{};
        DWORD r = a->BeginGroup(&group, 1, key);
        if (r == 0) r = a->TextField("2QMR_Alias", name.data(), "", 32);
        const DWORD end = a->EndGroup();
        if (r == 0 && end == 0) {
            name[31] = '\0';
            // The name is added in file order, which gives it the same index it had when saved. A
            // group that failed adds nothing.
            m_qmrNames.push_back(name);
        }
        return r != 0 ? r : end;
    }
    if (kind == '4') {
        auto read = std::make_unique<SOptimaizeField>();
        read->owner = this;
        DWORD address = 0;
        // Lets the nested call for the device list reach the read being loaded. It is cleared
        // after the group ends, so a list outside a read is refused and no pointer to a discarded
        // read remains.
        m_loading = read.get();
        DWORD r = a->BeginGroup(&group, 1, key);
        if (r == 0) r = a->DWordField("2ID", &read->id, 0);
        if (r == 0) r = a->DWordField("3IPADRESS", &read->ip, 0);
        if (r == 0) r = a->TextField("4NodeName", read->nodeName, "", 32);
        if (r == 0) r = a->DWordField("5DeviceAddress", &address, 0);
        if (r == 0) r = a->CharField("6DataPack", reinterpret_cast<char*>(&read->pack), 0);
        if (r == 0) r = a->CharField("7DataKind", reinterpret_cast<char*>(&read->kind), 0);
        if (r == 0) r = a->WordField("8Count", &read->count, 1);
        if (r == 0) r = a->ClassField("9QMRLIST", this);
        // The nested list may come before the count: the device is known only at the end.
        const DWORD end = a->EndGroup();
        m_loading = nullptr;
        if (r != 0 || end != 0) return r != 0 ? r : end;
        // Splits the stored value into the device code in the low half and the address in the high
        // half: 0x006400A8 gives code 0x00A8 and address 100.
        read->device.devCode = static_cast<WORD>(address & 0xFFFF);
        read->device.address = static_cast<WORD>(address >> 16);
        read->nodeName[31] = '\0';
        if (read->IsQmrArea()) {
            // The list has to hold one entry for each device. Missing ones are filled in without a
            // name, which marks the read as incomplete below.
            if (read->qmr.size() != read->count) read->qmr.resize(read->count, {kNoQmrName, 0});
            bool all = true;
            for (SQmrDevice& entry : read->qmr) {
                // An index beyond the loaded names is treated as no name, so later lookups stay
                // inside the list.
                if (entry.nameIndex != kNoQmrName && entry.nameIndex >= m_qmrNames.size())
                    entry.nameIndex = kNoQmrName;
                all = all && entry.nameIndex != kNoQmrName;
            }
            read->allQmrFound = all ? 1 : 0;
        } else {
            read->qmr.clear();
        }
        if (findById(read->id) != nullptr) return 0;  // a repeated id keeps the first
        m_reads.push_back(read.release());
        return 0;
    }
    if (kind == '9' && m_loading != nullptr) {
        // Room for the largest count a read can have; the entries used follow its count.
        std::vector<WORD> codes(size_t{0xFFFF} * 3);
        DWORD r = a->BeginGroup(&group, 1, key);
        if (r == 0)
            r = a->WordField("AQMRNameCode", codes.data(), 0, static_cast<int>(codes.size()));
        const DWORD end = a->EndGroup();
        if (r != 0 || end != 0) return r != 0 ? r : end;
        size_t used = codes.size() / 3;
        // The array starts zeroed and is longer than most lists, so groups of three zero words at
        // its end count as unused. If the last group with a nonzero word is the fifth, five
        // entries are kept.
        while (used > 0 && codes[used * 3 - 3] == 0 && codes[used * 3 - 2] == 0 &&
               codes[used * 3 - 1] == 0)
            --used;
        m_loading->qmr.resize(used);
        for (size_t j = 0; j < used; ++j)
            m_loading->qmr[j] = {static_cast<DWORD>(codes[j * 3] | (codes[j * 3 + 1] << 16)),
                                 codes[j * 3 + 2]};
        return 0;
    }
    return kErrorUnknownKey;
}

}  // namespace dbengine
