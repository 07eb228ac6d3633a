// Data kinds, their suffix texts and the helpers around the device access record.
#include "tolapi/device_access_record.h"

#include <cstring>

namespace tolapi {

using platform::DWORD;
using platform::WORD;

namespace {

// Translates between data kinds and their suffix texts, and works out counts, byte sizes, cache
// times and special addresses for device access records. Both directions of the suffix translation
// scan one shared table: kind to text takes the first row of the kind, text to kind accepts each
// spelling listed. The remaining helpers keep no state and work only on their arguments. A
// record's cache role follows from its sampling and life times, so the default life time is
// normally set through the check for that role.
struct KindSuffix {
    WORD kind;
    const char* text;
};

// In matching order; the first suffix of a kind is its text form.
constexpr KindSuffix kSuffixes[] = {
    {AppKindBit, ".BIT"},
    {AppKindBit, ".B"},
    {AppKindSigned16, ".+WORD"},
    {AppKindSigned16, ".+W"},
    {AppKindUnsigned16, ".WORD"},
    {AppKindUnsigned16, ".W"},
    {AppKindHex16, ".HEXWORD"},
    {AppKindHex16, ".HW"},
    {AppKindHex16, ".HWORD"},
    {AppKindHex16, ".HEXW"},
    {AppKindBcd16, ".BCDWORD"},
    {AppKindBcd16, ".BCD"},
    {AppKindBcd16, ".BCDW"},
    {AppKindSigned32, ".+DWORD"},
    {AppKindSigned32, ".+DW"},
    {AppKindSigned32, ".+DOUBLEW"},
    {AppKindSigned32, ".+DOUBLEWORD"},
    {AppKindUnsigned32, ".DWORD"},
    {AppKindUnsigned32, ".DW"},
    {AppKindUnsigned32, ".DOUBLEW"},
    {AppKindUnsigned32, ".DOUBLEWORD"},
    {AppKindHex32, ".HEXDWORD"},
    {AppKindHex32, ".HEXDW"},
    {AppKindHex32, ".HEXDOUBLEW"},
    {AppKindHex32, ".HEXDOUBLEWORD"},
    {AppKindHex32, ".HDWORD"},
    {AppKindHex32, ".HDW"},
    {AppKindHex32, ".HDOUBLEW"},
    {AppKindHex32, ".HDOUBLEWORD"},
    {AppKindBcd32, ".BCDDWORD"},
    {AppKindBcd32, ".BCDDW"},
    {AppKindBcd32, ".BCDDOUBLEW"},
    {AppKindBcd32, ".BCDDOUBLEWORD"},
    {AppKindFloat, ".FLOAT"},
    {AppKindFloat, ".F"},
    {AppKindDouble, ".REAL"},
    {AppKindDouble, ".R"},
    {AppKindDouble, ".D"},
    {AppKindDouble, ".DOUBLE"},
    {AppKindString, ".STRING"},
    {AppKindString, ".STR"},
    {AppKindString, ".S"},
    {AppKindString, ".BIN"},
};
// A row added to or removed from the table must be matched here, or the build stops.
static_assert(sizeof(kSuffixes) / sizeof(kSuffixes[0]) == 43);

// Reads decimal digits into `value`, stopping at the first non-digit. False when no digit came
// or the value passed `limit`.
bool readNumber(const char*& p, DWORD limit, DWORD& value) {
    // Without a leading digit the function fails before it touches value or moves p.
    if (*p < '0' || *p > '9') return false;
    value = 0;
    while (*p >= '0' && *p <= '9') {
        // The limit is tested after each digit, so value stays small while it grows: with a limit
        // of 0xFFFF the largest intermediate is 65535 * 10 + 9, which fits a DWORD. After a
        // failure here value holds the number that was too large.
        value = value * 10 + static_cast<DWORD>(*p - '0');
        if (value > limit) return false;
        ++p;
    }
    return true;
}

}  // namespace

// Writes a blank and then the suffix, and returns the length without the terminator:
// AppKindSigned16 gives " .+WORD" and 7. A kind with no row gives the single blank and 1.
int GetAppKindStr(WORD kind, char* out, size_t outSize) {
    if (out == nullptr || outSize == 0) return 0;
    const char* suffix = "";
    for (const KindSuffix& s : kSuffixes) {
        if (s.kind == kind) {
            suffix = s.text;
            break;
        }
    }
    size_t written = 0;
    auto put = [&](char c) {
        // One byte is held back for the terminator, so a text that is too long is cut and outSize
        // 1 yields an empty string.
        if (written + 1 < outSize) out[written++] = c;
    };
    put(' ');
    for (const char* p = suffix; *p != '\0'; ++p) put(*p);
    out[written] = '\0';
    return static_cast<int>(written);
}

// The match is exact and case-sensitive and expects the dot first, so the leading blank that
// GetAppKindStr writes must be removed before its text is passed here. Null or an unlisted text
// gives 0.
WORD GetAppKindCode(const char* text) {
    if (text == nullptr) return 0;
    for (const KindSuffix& s : kSuffixes) {
        if (std::strcmp(s.text, text) == 0) return s.kind;
    }
    return 0;
}

// The range tests depend on the numeric order of the kind constants; a kind placed between the
// ends of a range takes that range's count. Kinds outside both ranges get the bit count.
WORD GetDeviceAccessMaxFormAppkind(WORD kind) {
    if (kind == AppKindBit) return kMaxCountBitUnit;
    if (kind >= AppKindSigned16 && kind <= AppKindBcd16) return kMaxCountWord16Unit;
    if (kind >= AppKindSigned32 && kind <= AppKindFloat) return kMaxCountWord32Unit;
    return kMaxCountBitUnit;
}

// Returns the number of fields read: "~QMR#12.X5" gives 2 with bit 5, "~QMR#12" gives 1 and leaves
// bit unwritten, and 0 means no match with both outputs unwritten. Text after the last field read
// is ignored.
int QMRDevCheck(const char* text, DEVADRSTR* out, WORD* bit) {
    static constexpr char kPrefix[] = "~QMR#";
    if (text == nullptr || std::strncmp(text, kPrefix, sizeof(kPrefix) - 1) != 0) return 0;
    const char* p = text + sizeof(kPrefix) - 1;
    while (*p == ' ' || *p == '\t') ++p;  // as a scanned number allows
    DWORD number = 0;
    if (!readNumber(p, kQmrNumberMax, number)) return 0;
    int fields = 1;
    DWORD bitNumber = 0;
    // A missing or too large bit number is not an error; the text then counts as one field.
    if (p[0] == '.' && p[1] == 'X') {
        const char* q = p + 2;
        if (readNumber(q, 0xFFFF, bitNumber)) fields = 2;
    }
    if (out != nullptr) {
        out->devCode = kQmrDevCode;
        out->address = static_cast<WORD>(number + kQmrAddressOffset);
    }
    if (fields == 2 && bit != nullptr) *bit = static_cast<WORD>(bitNumber);
    return fields;
}

DWORD wd_GetDataPackSize(platform::BYTE packUnit, DWORD count) {
    switch (packUnit) {
        case PackUnitBit:
            // Bits are packed into 16-bit words and the last word is filled up: 17 bits need 2
            // words, so 4 bytes, and 0 bits need none.
            return (count + 15) / 16 * 2;
        case PackUnitWord32:
            return 4 * count;
        default:
            return 2 * count;
    }
}

int CDevSpecificationClear(CDevSpecification* record) {
    if (record != nullptr) std::memset(record, 0, sizeof(*record));
    return 0;
}

bool IsCacheType(const CDevSpecification* record) {
    return record != nullptr && (record->samplingTime != 0 || record->lifeTime != 0);
}

void SetDefaultLifeTime(CDevSpecification* record) {
    // A record with both times zero is left alone, because giving it a life time would turn it
    // into a cached one.
    if (IsCacheType(record)) SetDefaultLifeTimeDirect(record);
}

void SetDefaultLifeTimeDirect(CDevSpecification* record) {
    // A life time that is already set wins over the default.
    if (record == nullptr || record->lifeTime != 0) return;
    const DWORD s = record->samplingTime;
    // The life time is chosen by sampling time: 5000 gives 60000, 10000 gives 180000, and 120000
    // gives 120000 + 60000 = 180000, so the steps meet without a drop.
    if (s < 10000) {
        record->lifeTime = 60000;
    } else if (s < 120000) {
        record->lifeTime = 180000;
    } else {
        // Saturates instead of wrapping to a short life near the top of the range.
        record->lifeTime = s > 0xFFFFFFFFu - 60000 ? 0xFFFFFFFFu : s + 60000;
    }
}

bool IsActionDevice(DWORD address) {
    const DWORD code = address & 0xFFFF;
    const DWORD wordAddress = address >> 16;
    // Masking with 0xFE ignores the lowest bit of the high byte, so codes 0x4000 to 0x41FF pass.
    // The word address in the upper half must also lie within the range, both ends included.
    return ((code >> 8) & 0xFE) == 0x40 && wordAddress >= kActionAddressFirst &&
           wordAddress <= kActionAddressLast;
}

bool IsActionDev(const CDevSpecification* record) {
    return record != nullptr && IsActionDevice(devAddressAsDword(record->device));
}

}  // namespace tolapi
