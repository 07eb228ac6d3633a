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

// Transfer.
inline constexpr uint32_t kTransferCaption = 2072;
inline constexpr uint32_t kPasswordPrompt = 2096;  // the password dialog's caption
inline constexpr uint32_t kTransferCancelling = 3043;    // "Now canceling...."
inline constexpr uint32_t kTransferNoResponse = 61466;   // "%s" node name, twice
inline constexpr uint32_t kTransferCommError = 61467;    // "%s" node name
inline constexpr uint32_t kTransferBadPassword = 61500;
inline constexpr uint32_t kTransferPcNode = 61461;      // "%s" the node's label
inline constexpr uint32_t kTransferNoPack = 61465;      // "%s" the project's path

}  // namespace quillon
