// TolPrPnl ("TolPrPnl.dll"): the report command panel's library, loaded from the install folder
// and bound by name. Exports have C linkage; texts are UTF-8, numbers int32_t, booleans one byte.
//
// The fetches write a node's file into a new private temporary file and hand its path back in
// the caller's buffer (at least 270 bytes); the caller reads and deletes it. Results: 0, 9857 (no
// temporary file could be made or read), 9858 (no usable file of the kind on the card), or the
// code of the node transfer.
#pragma once

#include "tolprpnl/export.h"

#include <cstdint>

#define TOLPRPNL_API CORVANE_TOLPRPNL_EXPORT

extern "C" {

// Card file `kind` (0 to 13) number `number` of the node.
TOLPRPNL_API int32_t easy_ReadFile(const char* node, int32_t kind, char* path, int32_t number);
// The newest card file of `kind` on the node.
TOLPRPNL_API int32_t easy_ReadFinalFile(const char* node, int32_t kind, char* path);
// The node's backup data of `kind`'s backup-data number, over a server handle of its own.
TOLPRPNL_API int32_t easy_ReadBackupData(const char* node, int32_t kind, char* path);
// Has the node save its screen as "VM00001.JPG" on its card, then fetches that file.
TOLPRPNL_API int32_t easy_CaptuerScreen(const char* node, char* path);

}
