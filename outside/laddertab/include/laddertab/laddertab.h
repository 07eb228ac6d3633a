// The LadderTab call table: controller-type tables loaded from "*.TBL" files, and the conversion
// between device texts ("D100", "M0", "D100.3", machine-mode "01/LS0000") and DEVADRSTR.
// Plain C calls; a table is named by a DWORD handle (an index of this process, never a pointer).
#pragma once

#include "laddertab/devadrstr.h"
#include "laddertab/export.h"

#include <cstdint>

// The file the callers load: the library's own name as the dynamic loader finds it.
#define LTAB_LIBRARY_FILE_NAME "libLadderTab.so"

// Code types: 1 for a bit access (bit devices and bits of word devices), 0 for a word access.
#define LTAB_CODE_WORD 0
#define LTAB_CODE_BIT 1

// Size of a device-text buffer that _LTAB_GetDeviceAddr writes (texts are at most 31 bytes).
#define LTAB_DEVTEXT_SIZE 32
// Size of one device-name text of an address list.
#define LTAB_ADDRNAME_SIZE 21

// Station numbers of machine-mode types live in the high bits of the word address.
#define LTAB_STATION_SHIFT 10
#define LTAB_STATION_ADDRESS_MASK 0x03FFu

extern "C" {

struct LTAB_ADDRNAME {
    char name[LTAB_ADDRNAME_SIZE];
};

// A new, empty table handle (0 when none can be made). `name` is a label kept for the caller
// (callers pass an empty text). Free it with _LTAB_FreeLadderTab. Any thread.
CORVANE_LADDERTAB_EXPORT uint32_t _LTAB_MakeLadderTab(const char* name);

// Sets the folder that _LTAB_LoadPLCTable reads from (no trailing separator needed). Without it
// the folder is "LadderTab" under the install folder. 1 on success, 0 for a bad handle or path.
CORVANE_LADDERTAB_EXPORT int _LTAB_SetLadderTabPath(uint32_t handle, const char* folder);

// Loads the table file `fileName` (a bare name with extension, never a path) from the handle's
// folder. `loadDevices` and `loadComments` are accepted as the callers pass them (1, 1); the whole
// table is always read. 1 when the table was loaded; 0 otherwise (the handle keeps no table).
CORVANE_LADDERTAB_EXPORT int _LTAB_LoadPLCTable(uint32_t handle, const char* fileName,
                                                int loadDevices, int loadComments);

// Frees the handle and its table. 1 when it was a handle, else 0.
CORVANE_LADDERTAB_EXPORT int _LTAB_FreeLadderTab(uint32_t handle);

// Whether `text` is a device address of the loaded type for the code type: the index of its
// device entry in the table block (0 or more), or -1 when it is none. The text is not changed.
CORVANE_LADDERTAB_EXPORT int _LTAB_CheckDeviceAddr(uint32_t handle, char* text, int codeType);

// Converts `text` into `*out`. 0 on success; -1 (and `*out` untouched) when the text is no device
// address of the type.
CORVANE_LADDERTAB_EXPORT int _LTAB_SetDeviceAddr(uint32_t handle, const char* text, DEVADRSTR* out,
                                                 int codeType);

// Writes the device text of `*address` into `out` (LTAB_DEVTEXT_SIZE bytes): its length, or -1
// with "????" when the type has no such address, or -1 with an empty text for a bad handle.
CORVANE_LADDERTAB_EXPORT int _LTAB_GetDeviceAddr(uint32_t handle, char* out,
                                                 const DEVADRSTR* address, int codeType);

// The device names of the code type in table order: the count, with `*list` set to a block of
// that many names (free it with _LTAB_FreeAddrList); 0 with a null list when there are none or
// the handle is bad. A device without a name gives an empty entry.
CORVANE_LADDERTAB_EXPORT int16_t _LTAB_GetAddrList(uint32_t handle, LTAB_ADDRNAME** list,
                                                   int codeType);
CORVANE_LADDERTAB_EXPORT void _LTAB_FreeAddrList(uint32_t handle, LTAB_ADDRNAME* list);

// Cuts `text` (a device text without station number) down to its device-name part, in place:
// the length of the name, or -1 with an empty text when no device name of the type starts it.
CORVANE_LADDERTAB_EXPORT int _LTAB_GetDevName(uint32_t handle, char* text, int codeType);

// Machine mode: non-zero for a type whose device texts begin with a station number "NN/", and
// its lowest and highest station number (0 for other types and bad handles).
CORVANE_LADDERTAB_EXPORT int _LTAB_IsMachineMode(uint32_t handle);
CORVANE_LADDERTAB_EXPORT int16_t _LTAB_GetMinMachineNo(uint32_t handle);
CORVANE_LADDERTAB_EXPORT int16_t _LTAB_GetMaxMachineNo(uint32_t handle);

// The bit continuity of a device address: for a bit access (`bitFlag` non-zero) the number of
// bits from the addressed one to the end of the node's memory word that holds it (16 bits a word
// for bit devices and 16-bit word devices, 32 for 32-bit word devices); 0 for a word access.
// `deviceType` is the entry's device type (0, 8, 12 and 14 are bit devices). `plcType` and
// `attribute` are accepted as the callers pass them.
CORVANE_LADDERTAB_EXPORT uint32_t _LTAB_GetBitContinuity(uint8_t (*address)[4], int plcType,
                                                         uint32_t deviceType, uint32_t attribute,
                                                         uint32_t bitFlag);

// Cuts the station number off a machine-mode address: clears the station bits of the word
// address in `*code` (a DEVADRSTR read as a little-endian DWORD; may be null) and returns `value`
// (a word address) without its station bits.
CORVANE_LADDERTAB_EXPORT uint32_t _LTAB_CutMachineNoInAddrCode(uint32_t* code, uint32_t value);

}  // extern "C"
