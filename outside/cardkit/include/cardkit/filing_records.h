// The header records of a filing image as CardKit hands them to its callers, byte for byte: the
// graph, ESC, DLE, folder and file headers, with the two-byte holes where a field is aligned to 4
// bytes, and the 33-byte block name. The filing actions keep these records in their header file
// and their workbooks, so the layouts never change (doc/formats/cardkit-filing-image.md).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct GRAFHDR {
    uint8_t Hdr_code;
    uint8_t Hdr_size;
    uint8_t hole1[2];
    int32_t Data_size;
    int16_t File_attr;
    int16_t File_number;
    int16_t KX_Type;
    uint8_t hole2[2];
    int32_t File_data;
    int16_t dummy;
    uint8_t Comment[32];
    uint8_t hole3[2];
};
static_assert(sizeof(GRAFHDR) == 1 + 1 + 2 + 4 + 2 + 2 + 2 + 2 + 4 + 2 + 32 + 2);
static_assert(sizeof(GRAFHDR) == 56);
static_assert(offsetof(GRAFHDR, Data_size) == 4 && offsetof(GRAFHDR, File_data) == 16 &&
              offsetof(GRAFHDR, Comment) == 22);

struct ESCHDR {
    int32_t Char_adr;
    int32_t Graf_adr;
    int32_t Tag_adr;
    int32_t Spc_adr;
    int32_t End_adr;
};
static_assert(sizeof(ESCHDR) == 5 * 4);

struct DLEHDR {
    int16_t DLE_Type;
    int16_t File_number;
    int16_t Device_code;
    int16_t Start_adr;
    uint8_t Comment[32];
};
static_assert(sizeof(DLEHDR) == 4 * 2 + 32);

struct FOLDHDR {
    int16_t Fold_number;
    uint8_t hole[2];
    int32_t Fold_size;
    int16_t File_counts;
    int16_t dummy;
};
static_assert(sizeof(FOLDHDR) == 2 + 2 + 4 + 2 + 2);
static_assert(offsetof(FOLDHDR, Fold_size) == 4 && offsetof(FOLDHDR, File_counts) == 8);

struct FILEHDR {
    int16_t File_number;
    int16_t File_size;
    int16_t Block_counts;
    int16_t Device_counts;
    int16_t mode;
    int16_t Device_code;
    int16_t Start_adr;
};
static_assert(sizeof(FILEHDR) == 7 * 2);

// The name of one data block as each block read gives it: up to 32 bytes and a NUL.
struct FilingBlockName {
    char text[33];
};
static_assert(sizeof(FilingBlockName) == 33);

#pragma pack(pop)

// Bits of FILEHDR.mode.
inline constexpr int16_t kModeDisplayFormat = 0x0003;  // 0 decimal; 1, 2, 3 hexadecimal
inline constexpr int16_t kModeLongItems = 0x0004;      // the file's items are 32-bit
inline constexpr int16_t kModeCode = 0x0008;           // decimal items are signed
inline constexpr int16_t kModeSendBlockNumber = 0x0010;
inline constexpr int16_t kModeSendBlockName = 0x0020;
// Bits of FILEHDR.Device_code.
inline constexpr int16_t kDeviceCodeSwappedHalves = 0x0040;  // the halves of 32-bit items swapped
inline constexpr int16_t kDeviceCodeItemPerWord = 0x0080;    // a 32-bit item per device word

// Size of a comment field.
inline constexpr size_t kCommentBytes = 32;
