// Reading a card folder's list (32-byte records) for the newest file of a kind.
#include "report_panel/card_fetch.h"

#include <cstdio>
#include <cstring>

namespace report_panel {
namespace {

// Finds the newest numbered file of one kind in a card folder by having a lister write the
// folder's records to a temporary file and scanning them. Each record is checked for prefix,
// number and DOS timestamp, and one that fails is passed over. The parsing helpers write their
// output just on success, so a rejected record can't disturb the best entry so far. The temporary
// file is removed on each path after its creation succeeds.
bool hexField(const unsigned char* at, uint16_t& value) {
    uint16_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = at[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return false;
        v = static_cast<uint16_t>(v << 4 | digit);
    }
    value = v;
    return true;
}

// DOS years run from 1980 to 2107, so the century rule matters: 2000 is a leap year, 2100 is not.
bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Date in the high half, time in the low half: later files compare greater.
uint32_t stamp(const CardListEntry& e) { return uint32_t{e.dosDate} << 16 | e.dosTime; }

}  // namespace

// Unpacks the bit fields and checks them against the calendar. 0x5A5D gives year 1980 + 45 = 2025,
// month 2, day 29, and is refused because 2025 has 28 days in February.
bool IsValidDosDateTime(uint16_t dosDate, uint16_t dosTime) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int day = dosDate & 0x1F;
    const int month = dosDate >> 5 & 0x0F;
    const int year = 1980 + (dosDate >> 9);
    if (month < 1 || month > 12 || day < 1) return false;
    const int days = kDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0);
    if (day > days) return false;
    // Seconds are stored in units of two, so raw 29 means 58, while raw 30 and 31 give 60 and 62
    // and fail below.
    const int seconds = (dosTime & 0x1F) * 2;
    const int minutes = dosTime >> 5 & 0x3F;
    const int hours = dosTime >> 11;
    return seconds < 60 && minutes < 60 && hours < 24;
}

bool ParseCardListRecord(const unsigned char* record, const char* prefix, CardListEntry& entry) {
    if (record == nullptr || prefix == nullptr) return false;
    // A kind without a prefix matches no file.
    if (std::strlen(prefix) != 2 || std::memcmp(record, prefix, 2) != 0) return false;
    int32_t number = 0;
    int digits = 0;
    // Reads at most six digits and stops at the first other character, so the number can't exceed
    // 999999 or overflow.
    for (int i = 2; i < 8 && record[i] >= '0' && record[i] <= '9'; ++i, ++digits)
        number = number * 10 + (record[i] - '0');
    if (digits == 0) return false;
    CardListEntry parsed;
    parsed.number = number;
    if (!hexField(record + 20, parsed.dosTime) || !hexField(record + 24, parsed.dosDate))
        return false;
    if (!IsValidDosDateTime(parsed.dosDate, parsed.dosTime)) return false;
    entry = parsed;
    return true;
}

int32_t FindNewestCardFile(const char* node, int32_t kind, int32_t* number,
                           const CardLister& list) {
    const CardFileKindRow* row = CardFileKind(kind);
    if (row == nullptr || number == nullptr || !list) return kFetchNoCardFile;
    char listPath[kFetchPathBuffer];
    // Nothing needs removing yet if this fails, hence the direct return.
    if (int32_t code = MakeUniqueTempFile(listPath, sizeof listPath, "")) return code;

    int32_t result = kFetchNoCardFile;
    int32_t count = 0;
    const int32_t listed = list(node, row->folder, &count, listPath);
    if (listed != 0) {
        result = listed;
    } else if (count >= 1) {
        if (std::FILE* file = std::fopen(listPath, "rb")) {
            bool found = false;
            CardListEntry newest;
            unsigned char record[kCardListRecordSize];
            for (int32_t i = 0; i < count; ++i) {
                // A list shorter than the reported count ends the scan, but an entry already found
                // still counts.
                if (std::fread(record, 1, sizeof record, file) != sizeof record) break;
                CardListEntry entry;
                if (!ParseCardListRecord(record, row->prefix, entry)) continue;
                // With equal stamps the later record wins.
                if (!found || stamp(entry) >= stamp(newest)) newest = entry;
                found = true;
            }
            std::fclose(file);
            if (found) {
                *number = newest.number;
                result = kFetchOk;
            }
        } else {
            result = kFetchTempFileError;
        }
    }
    std::remove(listPath);
    return result;
}

}  // namespace report_panel
