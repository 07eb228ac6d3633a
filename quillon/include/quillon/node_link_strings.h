// The texts of the node-communication dialogs (read performance, node link, transfer, capture).
#pragma once

#include <cstdint>

namespace quillon {

inline constexpr uint32_t kMeasureReading = 42000;
inline constexpr uint32_t kMeasureBadCount = 42001;
inline constexpr uint32_t kMeasureBadDevice = 42002;
inline constexpr uint32_t kMeasureUnscheduled = 42003;
inline constexpr uint32_t kMeasureStopped = 42004;
inline constexpr uint32_t kMeasureDone = 42005;
inline constexpr uint32_t kMeasureBitNeedsBitSymbol = 42006;
inline constexpr uint32_t kMeasureBitSymbolNeedsBit = 42007;

}  // namespace quillon
