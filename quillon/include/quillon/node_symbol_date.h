// GetNodeSymbolDate: the symbol date of a node's project, read over the direct node link from the
// node's file 1 (for the Check Q-Bundle Symbol command).
#pragma once

#include "quillon/export.h"

#include "platform/win_types.h"

#include <cstdint>
#include <string>

namespace quillon {

inline constexpr int kSymbolDateRead = 0;
inline constexpr int kSymbolDateNoLink = 1;
inline constexpr int kSymbolDateNoUpload = 2;
inline constexpr int kSymbolDateNoFile = 3;
inline constexpr uint32_t kSymbolDateBuffer = 65535;
inline constexpr size_t kSymbolDateOffset = 10;  // the DWORD at byte 10 of file 1

// 0 and `date`, 1 the link could not be opened, 2 no online upload, 3 file 1 missing, not the
// expected file, or too short to hold the date. `address` is the node's dotted IP address, `port`
// the project's UDP port.
CORVANE_QUILLON_EXPORT int GetNodeSymbolDate(const std::string& address, uint32_t port, platform::DWORD* date);

}  // namespace quillon
