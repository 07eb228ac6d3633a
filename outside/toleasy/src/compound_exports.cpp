// Device specifications and compound reads: a specification made from node and device texts and
// back, kinds from kind packs, the order of devices, linking records into one read, and the read
// of a main specification whose linked records each get their own result.
#include "toleasy/toleasy.h"

#include "device_access.h"
#include "easy_client.h"
#include "text_out.h"

#include "tolapi/node_address.h"

#include <cstring>
#include <string>

using tolapi::CDevSpecification;
using toleasy::EasyPitcher;

namespace {

constexpr platform::DWORD kMaxBitUnits = tolapi::kMaxCountBitUnit;

// A device's place along its device family: bits of words count 16 or 32 per word, from the bit
// number held in the low bits of the code.
struct Place {
    uint32_t node;
    uint16_t pack;
    uint16_t family;
    // Counted in bits for bits of words, otherwise in device addresses, so positions compare only
    // within one pack and family.
    uint64_t position;
};

// For packs 0x0100 and 0x0200 the bit number moves from the device code into the position, so bits
// of one word family line up in a single run. Address 5, bit 3 gives 5 * 16 + 3 = 83 for 0x0100
// and 5 * 32 + 3 = 163 for 0x0200.
Place placeOf(const CDevSpecification& spec) {
    const uint16_t pack = spec.kindPack();
    Place p{spec.nodeAddress, pack, spec.device.devCode, spec.device.address};
    if (pack == 0x0100 || pack == 0x0200) {
        const uint64_t bits = pack == 0x0100 ? 16 : 32;
        p.family = static_cast<uint16_t>(spec.device.devCode & ~tolapi::kDevCodeBitMask);
        p.position = spec.device.address * bits + (spec.device.devCode & tolapi::kDevCodeBitMask);
    }
    return p;
}

platform::DWORD unitLimit(uint8_t packUnit) {
    switch (packUnit) {
        case tolapi::PackUnitBit:
            return kMaxBitUnits;
        case tolapi::PackUnitWord16:
            return tolapi::kMaxCountWord16Unit;
        default:
            return tolapi::kMaxCountWord32Unit;
    }
}

uint32_t unitBytes(uint8_t packUnit) {
    return packUnit == tolapi::PackUnitWord32 ? 4 : 2;
}

}  // namespace

extern "C" {

int32_t EasyStrToDevSpec(const char* node, const char* device, uint16_t kind, int32_t offset,
                         uint16_t count, CDevSpecification* spec, int32_t /*reserved*/) {
    if (spec == nullptr) return kTolEasyIllegalParameter;
    return toleasy::withPitcher(0, [&](EasyPitcher& pitcher) {
        toleasy::ResolvedDevice resolved;
        // Resolved into a local first, so a failure leaves the caller's specification unchanged.
        if (int code = toleasy::resolveDevice(pitcher, node, device, kind, offset, count, resolved))
            return code;
        *spec = resolved.spec;
        return 0;
    });
}

int32_t EasyChangeDevSpecDirect(CDevSpecification* spec) {
    if (spec == nullptr) return kTolEasyIllegalParameter;
    spec->samplingTime = 0;
    spec->lifeTime = 0;
    return 0;
}

int32_t DevSpecToDeviceName(const CDevSpecification* spec, char* node, uint32_t nodeSize,
                            char* device, uint32_t deviceSize) {
    if (spec == nullptr) return kTolEasyIllegalParameter;
    return toleasy::withPitcher(0, [&](EasyPitcher& pitcher) {
        std::lock_guard lock(toleasy::stateMutex());
        int code = 0;
        toleasy::EasyClient* c = toleasy::client(code);
        if (c == nullptr) return code;
        char name[32] = {};
        platform::DWORD type = 0;
        if (int found = c->GetNodeName(spec->nodeAddress, name, &type)) return found;
        const uint16_t kind = spec->packUnit == tolapi::PackUnitBit ? 1 : 0;
        std::string text;
        if (int made = pitcher.MakeDeviceName(text, spec->nodeAddress, spec->device, kind, type))
            return made;
        // The node has its own output, so a text such as N1!DM10 is reduced to DM10. A text
        // without the mark is kept whole.
        const size_t bang = text.find('!');
        if (bang != std::string::npos) text.erase(0, bang + 1);
        if (int cut = toleasy::copyText(name, node, nodeSize)) return cut;
        return toleasy::copyText(text, device, deviceSize);
    });
}

// Turns the specification's units into elements of the application kind. Where an element spans
// several units the count is divided and a remainder dropped: 5 units of 0x0201 give 2. Where a
// unit holds several elements it is multiplied: 3 units of 0x0502 give 12. A count above limit is
// cut to it and still returns 0. An unlisted pack leaves both outputs unchanged.
int32_t KindPackToAppKind(const CDevSpecification* spec, uint16_t* kind, uint32_t* count,
                          uint32_t limit) {
    if (spec == nullptr || kind == nullptr || count == nullptr) return kTolEasyIllegalParameter;
    uint32_t n = spec->count;
    switch (spec->kindPack()) {
        case 0x0000:
        case 0x0100:
        case 0x0200:
            *kind = 1;
            break;
        case 0x0101:
            *kind = 2;
            break;
        case 0x0301:
            *kind = 5;
            break;
        case 0x0201:
            *kind = 6;
            n /= 2;
            break;
        case 0x0202:
            *kind = 6;
            break;
        case 0x0401:
            *kind = 9;
            n /= 2;
            break;
        case 0x0402:
            *kind = 9;
            break;
        case 0x0601:
            *kind = 10;
            n /= 2;
            break;
        case 0x0602:
            *kind = 10;
            break;
        case 0x0701:
            *kind = 11;
            n /= 4;
            break;
        case 0x0702:
            *kind = 11;
            n /= 2;
            break;
        case 0x0501:
            *kind = 12;
            n *= 2;
            break;
        case 0x0502:
            *kind = 12;
            n *= 4;
            break;
        default:
            return kTolEasyTypeMismatch;
    }
    *count = n < limit ? n : limit;
    return 0;
}

uint32_t EasyGetDataSize(const CDevSpecification* spec) {
    if (spec == nullptr) return 0;
    return tolapi::wd_GetDataPackSize(spec->packUnit, spec->count);
}

// A result of 2 or -2 means another node, pack or family; 1 or -1 means the same family at another
// position. Null sorts first. Counts are not compared, so two specifications that start at the
// same device but differ in length give 0.
int32_t EasyDevCmp(const CDevSpecification* a, const CDevSpecification* b) {
    if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -2 : 2);
    const Place pa = placeOf(*a);
    const Place pb = placeOf(*b);
    if (pa.node != pb.node) return pa.node < pb.node ? -2 : 2;
    if (pa.pack != pb.pack) return pa.pack < pb.pack ? -2 : 2;
    if (pa.family != pb.family) return pa.family < pb.family ? -2 : 2;
    if (pa.position != pb.position) return pa.position < pb.position ? -1 : 1;
    return 0;
}

// Returns 1 and widens group->count in place when the record fits, otherwise 0 with group and
// offset unchanged. Gaps are included: a group of 10 16-bit words at 100 and a record of 5 at 120
// end at 125, so the count becomes 25 and the offset 20 * 2 = 40 bytes.
int32_t EasyCanLink(CDevSpecification* group, const CDevSpecification* record, uint32_t* offset) {
    if (group == nullptr || record == nullptr) return 0;
    if (tolapi::IsActionDev(group) || tolapi::IsActionDev(record)) return 0;
    const Place g = placeOf(*group);
    const Place r = placeOf(*record);
    // Records already linked keep their offsets, so the group's first device never moves.
    if (g.node != r.node || g.pack != r.pack || g.family != r.family || r.position < g.position)
        return 0;
    // The larger end wins, so a record lying inside the group does not shorten it.
    const uint64_t end = std::max(g.position + group->count, r.position + record->count);
    if (end - g.position > unitLimit(group->packUnit)) return 0;
    group->count = static_cast<platform::WORD>(end - g.position);
    if (offset != nullptr) {
        // Bit offsets stay counted in bits; the others become bytes from the start of the group.
        const uint64_t units = r.position - g.position;
        *offset = static_cast<uint32_t>(
            group->packUnit == tolapi::PackUnitBit ? units : units * unitBytes(group->packUnit));
    }
    return 1;
}

// Begins a compound read. EasySetCompoundDeviceM then fills the records, EasyReadCompoundDeviceM
// throws the read, and EasyIsFinishM is polled until it returns 1; only then do the record results
// apply. A handle whose read is still running is refused, since its records and last result would
// be replaced.
int32_t EasyCreateCompoundDeviceM(uint32_t handle, const CDevSpecification* spec, uint32_t count) {
    if (spec == nullptr) return kTolEasyIllegalParameter;
    EasyPitcher* pitcher = toleasy::handlePitcher(handle);
    if (pitcher == nullptr) return kTolEasyIllegalHandle;
    if (pitcher->compoundRunning) return 9366;
    pitcher->CreateReadDeviceBallCmd(spec, count);
    pitcher->compoundBytes = EasyGetDataSize(spec);
    pitcher->compoundRecords.assign(count, {});
    pitcher->last.clear();
    return 0;
}

int32_t EasySetCompoundDeviceM(uint32_t handle, uint32_t index, const CDevSpecification* spec,
                               uint32_t offset) {
    if (spec == nullptr) return kTolEasyIllegalParameter;
    EasyPitcher* pitcher = toleasy::handlePitcher(handle);
    if (pitcher == nullptr) return kTolEasyIllegalHandle;
    pitcher->SetCompoundDevice(index, spec, offset);
    // An index beyond the count given at creation grows the list, and skipped entries stay empty.
    if (index >= pitcher->compoundRecords.size()) pitcher->compoundRecords.resize(index + 1);
    pitcher->compoundRecords[index] = {*spec, offset};
    return 0;
}

int32_t EasyReadCompoundDeviceM(uint32_t handle, void* buffer, int32_t wait) {
    if (buffer == nullptr) return kTolEasyIllegalParameter;
    EasyPitcher* pitcher = toleasy::handlePitcher(handle);
    if (pitcher == nullptr) return kTolEasyIllegalHandle;
    // The pitcher keeps this pointer, so the buffer has to stay valid until EasyIsFinishM returns
    // 1.
    pitcher->compoundBuffer = buffer;
    // The flag is set and the old result cleared before the throw. Done afterwards, this would
    // mark a read that had already finished as running and wipe its result.
    pitcher->compoundRunning = true;
    pitcher->last.clear();
    const int mode = wait == tolapi::kThrowNoWait ? tolapi::kThrowNoWait : tolapi::kThrowPollNoPost;
    tolapi::SDBBall record;
    const auto code = static_cast<int32_t>(
        pitcher->ReadCompoundDevice(mode, toleasy::linkedRecordOf(*pitcher, record)));
    if (code != 0) {
        // A failure returned here is stored as if it had arrived, so EasyIsFinishM ends the
        // polling instead of returning 0 again and again.
        pitcher->compoundRunning = false;
        pitcher->last.arrived = true;
        pitcher->last.ballResult = static_cast<platform::DWORD>(code);
    }
    return code;
}

// An unknown handle counts as finished, with the error in status, so a polling loop ends. While
// the read runs, status is not written.
int32_t EasyIsFinishM(uint32_t handle, uint32_t* status) {
    EasyPitcher* pitcher = toleasy::handlePitcher(handle);
    if (pitcher == nullptr) {
        if (status != nullptr) *status = kTolEasyIllegalHandle;
        return 1;
    }
    if (pitcher->compoundRunning) return 0;
    if (status != nullptr) *status = static_cast<uint32_t>(pitcher->last.code());
    return 1;
}

uint32_t EasyGetReadCompoundDeviceResultM(uint32_t handle, uint32_t index) {
    EasyPitcher* pitcher = toleasy::handlePitcher(handle);
    if (pitcher == nullptr) return kTolEasyIllegalHandle;
    // A failure of the whole read is returned for every index. Otherwise an index with no stored
    // result gives 0, the same as a stored result of 0.
    if (int code = pitcher->last.code()) return static_cast<uint32_t>(code);
    return index < pitcher->last.compound.size() ? pitcher->last.compound[index] : 0;
}

}  // extern "C"
