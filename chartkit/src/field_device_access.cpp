// A field's own device writes, reads and value texts through TolEasy.
#include "chartkit/gdb_field.h"
#include "chartkit/one_time_read.h"

#include "toleasy/toleasy.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace chartkit {
namespace {

// Converts between a field's value text and binary device data, and moves that data to and from
// devices through TolEasy. Writes go text, Convert, WriteDeviceM; direct reads go ReadDeviceDM,
// binToText. Extraction2 makes no device call: it takes the field's data from a one-time work that
// has already been read. All of them take the data type and count from the field's properties,
// which fix the buffer sizes.
constexpr WORD kTypeBit = 1;
constexpr WORD kTypeHex32 = 8;
constexpr WORD kTypeString = 12;
constexpr DWORD kNotConverted = 1;  // ASyncOverwrite's answer for a text that does not convert

// Room for the text of `count` values of `type`: the widest value text is a double's.
size_t textRoom(WORD type, WORD count) {
    // Three doubles get 3 * 40 + 16 = 136 characters; a string of count 10 gets 26.
    return type == kTypeString ? count + 16u : count * 40u + 16u;
}

std::string binToText(const void* data, WORD type, WORD count) {
    std::vector<char> text(textRoom(type, count), '\0');
    EasyBinToStrData(data, type, count, text.data(), static_cast<uint32_t>(text.size()));
    return text.data();
}

// 1 to 8 hexadecimal digits, either case, with blanks around them cut.
bool IsHexDWordText(const char* begin, const char* end) {
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
    // Counted after the blanks are cut, so " 1F " has two digits. More than eight would not fit 32
    // bits.
    const ptrdiff_t digits = end - begin;
    if (digits < 1 || digits > 8) return false;
    for (const char* c = begin; c < end; ++c)
        if (!std::isxdigit(static_cast<unsigned char>(*c))) return false;
    return true;
}

bool CheckHex32Values(const char* text, WORD count) {
    // Splits at commas and checks each piece: "1F, A0" passes for a count of 2, while "1F," fails
    // because the piece after the comma is empty.
    WORD values = 0;
    const char* start = text;
    for (;;) {
        const char* comma = std::strchr(start, ',');
        const char* end = comma != nullptr ? comma : start + std::strlen(start);
        if (!IsHexDWordText(start, end)) return false;
        ++values;
        if (comma == nullptr) break;
        start = comma + 1;
    }
    return values == count;
}

// The converted data of `text` (malloc'ed) and the number of values; `status` 0 when it converted.
BYTE* Convert(const char* text, WORD type, WORD count, int32_t* stored, int32_t* status) {
    const uint32_t size = EasySizeofBinData(type, count);
    // At least one byte is requested, since calloc may return null for size 0 and that would be
    // taken for lack of memory. The caller frees the result, also when the conversion failed.
    auto* data = static_cast<BYTE*>(std::calloc(size != 0 ? size : 1, 1));
    if (data == nullptr) {
        *status = 9579;  // insufficient memory
        return nullptr;
    }
    *stored = EasyStrToBinData(text != nullptr ? text : "", type, count, data, size, status);
    return data;
}

}  // namespace

DWORD CGDBField::Overwrite(void* server, const char* text) {
    const WORD type = GetPropertyDeviceDataType();
    const WORD count = GetDeviceCount();
    int32_t stored = 0;
    int32_t status = 0;
    BYTE* data = Convert(text, type, count, &stored, &status);
    // A failed allocation also leaves a nonzero status, so nothing is written and free receives
    // null, which it accepts.
    if (status == 0) {
        status = WriteDeviceM(ServerKey(server), GetPropertyNodeName().c_str(),
                              GetPropertyDeviceName().c_str(), data, count, type);
    }
    std::free(data);
    return static_cast<DWORD>(status);
}

// Queues the write and leaves the converted data in `buffer`, which the caller must keep and
// finally free. On entry `buffer` must be null or come from malloc, since it is released here once
// the new write is accepted.
DWORD CGDBField::ASyncOverwrite(void* server, const char* text, const char*& buffer) {
    const WORD type = GetPropertyDeviceDataType();
    const WORD count = GetDeviceCount();
    int32_t stored = 0;
    int32_t status = 0;
    BYTE* data = Convert(text, type, count, &stored, &status);
    if (data == nullptr) return static_cast<DWORD>(status);
    // Numeric types must yield exactly `count` values. Strings are exempt from this comparison.
    if (status != 0 || (type != kTypeString && stored != count)) {
        std::free(data);
        return kNotConverted;
    }
    const uint32_t key = ServerKey(server);
    EasySetWaitTypeM(key, kWaitQueued);
    status = WriteDeviceM(key, GetPropertyNodeName().c_str(), GetPropertyDeviceName().c_str(), data,
                          count, type);
    if (status != 0) {
        std::free(data);
        return static_cast<DWORD>(status);
    }
    // The earlier data is released only now; on every error path above the caller's buffer stays
    // as it was.
    std::free(const_cast<char*>(buffer));
    buffer = reinterpret_cast<const char*>(data);
    return 0;
}

bool CGDBField::CheckStrToBin(const char* text) const {
    const WORD type = GetPropertyDeviceDataType();
    const WORD count = GetDeviceCount();
    if (text == nullptr) return false;
    // 32-bit hex is judged by its text alone, digit by digit, without a trial conversion.
    if (type == kTypeHex32) return CheckHex32Values(text, count);
    int32_t stored = 0;
    int32_t status = 0;
    BYTE* data = Convert(text, type, count, &stored, &status);
    std::free(data);
    if (data == nullptr || status != 0) return false;
    return type == kTypeString || stored == count;
}

DWORD CGDBField::Extraction(void* server, std::string& text) const {
    const WORD type = GetPropertyDeviceDataType();
    const WORD count = GetDeviceCount();
    std::vector<BYTE> data(EasySizeofBinData(type, count) + 10, 0);
    const int32_t status = ReadDeviceDM(ServerKey(server), GetPropertyNodeName().c_str(),
                                        GetPropertyDeviceName().c_str(), data.data(), count, type);
    // On a read error the caller's text is left unchanged.
    if (status == 0) text = binToText(data.data(), type, count);
    return static_cast<DWORD>(status);
}

DWORD CGDBField::Extraction2(const SOneTimeWork* work, std::string& text) const {
    if (work != nullptr) {
        for (const auto& group : work->groups) {
            for (const CFieldReadInfo& record : group->records) {
                if (record.field != this) continue;
                // A failed group outranks the record's own status, and either error leaves the
                // text unchanged.
                if (group->status != 0) return group->status;
                if (record.status != 0) return record.status;
                const WORD type = GetPropertyDeviceDataType();
                const WORD count = GetDeviceCount();
                if (type != kTypeBit) {
                    text = binToText(work->recordData(*group, record), type, count);
                    return 0;
                }
                const BYTE* bits = work->buffer + group->offset;
                text.clear();
                for (WORD i = 0; i < count; ++i) {
                    // For bits, record.offset counts bits from the group's start. Offset 6 with
                    // count 3 reads bits 6 and 7 of byte 0, then bit 0 of byte 1, giving a text
                    // such as "1,0,1".
                    const DWORD at = record.offset + i;
                    if (i != 0) text += ",";
                    text += ((bits[at / 8] >> (at % 8)) & 1) != 0 ? "1" : "0";
                }
                return 0;
            }
        }
    }
    // Reached when there is no work or this field is not in any of its groups.
    return GetErrorCode();
}

}  // namespace chartkit
