// CardKit ("CardKit.DLL"): the filing image library. Plain functions with C linkage that the filing
// actions bind by name: filing image files read and written record by record (our own layout,
// doc/formats/cardkit-filing-image.md), the backup-memory wrapping of an image, comment texts,
// and the transfers of one filing file between a local image and a node's memory card or flash
// memory.
//
// Conventions:
//  - Every function returns a signed 32-bit code, 0 for success, else one of the codes below,
//    except CardKitFileOpen (a handle, 0 on failure).
//  - Texts are UTF-8 and NUL-terminated. Paths are Linux paths.
//  - A handle is a key into the process's table of open images; an unknown key gives
//    kCardKitUnknownError and touches nothing. Handles may be used from any thread, one call at a
//    time per handle.
//  - Every count read from a file is bounded by the bytes really there.
//  - A node is named by its configured IP text and reached only on 127.0.0.1 at the port the
//    plant's port map gives it (section [Plant] of "Tollan.INI" in the install folder); the port
//    argument of the transfers is taken and not used.
#pragma once

#include "cardkit/filing_records.h"

#include <cstdint>

#if defined(__GNUC__)
#define CARDKIT_API __attribute__((visibility("default")))
#else
#define CARDKIT_API
#endif

// Result codes.
inline constexpr int32_t kCardKitOk = 0;
inline constexpr int32_t kCardKitNoConnection = 10;     // the node could not be reached
inline constexpr int32_t kCardKitNoAnswer = 11;         // the node did not answer
inline constexpr int32_t kCardKitNumberOutOfRange = 12; // card 1-8999, flash 1-64
inline constexpr int32_t kCardKitOffline = 13;          // the node did not go offline (not given)
inline constexpr int32_t kCardKitTooLarge = 14;         // the image does not fit the target
inline constexpr int32_t kCardKitUnknownError = 15;     // an unknown handle or an illegal argument
inline constexpr int32_t kCardKitNoData = 16;  // no such file, no filing data, or a refused read
inline constexpr int32_t kCardKitFileOpenError = 100;   // a local file could not be opened
inline constexpr int32_t kCardKitFileReadError = 101;   // a local file could not be read (or ends early)

// File modes of CardKitFileOpen.
inline constexpr int32_t kCardKitRead = 1;
inline constexpr int32_t kCardKitWrite = 2;

// Number ranges of the two node memories.
inline constexpr int16_t kCardKitMaxCardFile = 8999;
inline constexpr int16_t kCardKitMaxFlashFile = 64;

extern "C" {

// ---- Image files ------------------------------------------------------------------------------

// Opens `path` for reading (the whole file is taken in, at most 64 MB, and its signature checked)
// or creates an image to be written to `path` by CardKitEndHdrWrite. 0 when the file cannot be
// opened or is no filing image.
CARDKIT_API int32_t CardKitFileOpen(const char* path, int32_t mode);
// Closes an image; an image being written that was not finished is dropped.
CARDKIT_API int32_t CardKitFileClose(int32_t handle);

// Reading, in this order: the graph and ESC headers with the DLE count; all DLE headers at once
// (only when the count is not 0); the folder header; then per file its header and its blocks.
// A call out of this order, a block read of the other width or with another item count than the
// stored one gives kCardKitNoData; a file that ends early kCardKitFileReadError.
CARDKIT_API int32_t CardKitGrafHdrRead(int32_t handle, GRAFHDR* graph, ESCHDR* esc,
                                       int32_t* dleCount);
// `headers` receives the DLE count's records.
CARDKIT_API int32_t CardKitDLEHdrRead(int32_t handle, DLEHDR* headers);
CARDKIT_API int32_t CardKitFoldHdrRead(int32_t handle, FOLDHDR* folder);
// The next file's header and its 32-bit flag (1 when bit 2 of `mode` is set, else 0). Blocks of
// the previous file that were not read are passed over.
CARDKIT_API int32_t CardKitFileHdrRead(int32_t handle, FILEHDR* file, int32_t* longFlag);
// The next block of the current file: its name and `count` items.
CARDKIT_API int32_t CardKitiBlockDataRead(int32_t handle, FilingBlockName* name, int16_t* items,
                                          int32_t count);
CARDKIT_API int32_t CardKitlBlockDataRead(int32_t handle, FilingBlockName* name, int32_t* items,
                                          int32_t count);

// Writing, in this order: the headers (with `dleCount` DLE headers from `firstDle`), per file its
// header and then exactly Block_counts blocks of its width; CardKitEndHdrWrite checks that every
// file and block is there, writes the file (a whole file or nothing) and closes the handle.
CARDKIT_API int32_t CardKitGrafHdrWrite(int32_t handle, const GRAFHDR* graph, const ESCHDR* esc,
                                        const DLEHDR* firstDle, const FOLDHDR* folder,
                                        int32_t dleCount);
CARDKIT_API int32_t CardKitFileHdrWrite(int32_t handle, const FILEHDR* file);
CARDKIT_API int32_t CardKitiBlockDataWrite(int32_t handle, const FilingBlockName* name,
                                           const int16_t* items, int32_t count);
CARDKIT_API int32_t CardKitlBlockDataWrite(int32_t handle, const FilingBlockName* name,
                                           const int32_t* items, int32_t count);
CARDKIT_API int32_t CardKitEndHdrWrite(int32_t handle);

// ---- Comments ---------------------------------------------------------------------------------

// The comment `bytes` (up to `length` bytes, at most 32, ending at the first NUL) as a text in
// `text`, which holds at least length + 1 bytes; a character cut at the field's end is dropped.
CARDKIT_API int32_t CardKitByteToStr(const uint8_t* bytes, char* text, int32_t length);
// `text` into the 32-byte `field`: at most `length` bytes (at most 32), never half a character,
// the rest zero.
CARDKIT_API int32_t CardKitStrToByte(const char* text, uint8_t* field, int32_t length);

// ---- Backup memory ----------------------------------------------------------------------------

// Turns the backup-memory image at `path` (our wrapper: signature, length, checksum, then the
// filing image) into the filing image in place. kCardKitNoData when the wrapper is missing or
// does not add up; the file is then untouched.
CARDKIT_API int32_t CardKitSRAMFilingChange(const char* path);
// Writes the wrapped backup-memory image of the filing image `imagePath` to `sramPath`.
CARDKIT_API int32_t CardKitSRAMBinaryChange(const char* imagePath, const char* sramPath);

// ---- Transfers --------------------------------------------------------------------------------

// Card file `fileNo` (1-8999) of the node is the one the data server's card write names "ZF" +
// number in the card's folder FILE; the local image is folder + name + ext.
CARDKIT_API int32_t CardKitFilingReadCard(int16_t fileNo, const char* ip, const char* folder,
                                          const char* name, const char* ext, int32_t port);
CARDKIT_API int32_t CardKitFilingWriteCard(int16_t fileNo, const char* ip, const char* folder,
                                           const char* name, const char* ext, int32_t port);
// Flash file `fileNo` (1-64) of the node and the local image `path`.
CARDKIT_API int32_t CardKitFilingReadFROM(int16_t fileNo, const char* ip, const char* path,
                                          int32_t port);
CARDKIT_API int32_t CardKitFilingWriteFROM(int16_t fileNo, const char* ip, const char* path,
                                           int32_t port);

}  // extern "C"
