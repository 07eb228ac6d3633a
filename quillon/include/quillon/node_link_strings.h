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

// Search Active Node.
inline constexpr uint32_t kSearchCaption = 2071;
inline constexpr uint32_t kSearchColumnStatus = 61468;
inline constexpr uint32_t kSearchColumnNode = 61470;
inline constexpr uint32_t kSearchColumnType = 61471;
inline constexpr uint32_t kSearchColumnIp = 61472;
inline constexpr uint32_t kSearchCommError = 61474;   // "%s" the code's text
inline constexpr uint32_t kSearchConfirming = 61475;  // "%s" the dotted address
inline constexpr uint32_t kSearchAborting = 61476;
inline constexpr uint32_t kSearchComplete = 61477;    // "%d" rows, "%d" non-entry rows
inline constexpr uint32_t kSearchChoose = 61478;
inline constexpr uint32_t kSearchEntry = 61479;
inline constexpr uint32_t kSearchNonEntry = 61480;

// Remote logon and logoff (the text window's texts and the end of a logon).
inline constexpr uint32_t kStringRemoteLogonRunning = 15260;
inline constexpr uint32_t kStringRemoteLogoffRunning = 15261;
inline constexpr uint32_t kStringRemoteLogonDone = 15262;

// Screen capture.
inline constexpr uint32_t kCaptureReadFailed = 41000;     // %xh result, %xh last error
inline constexpr uint32_t kCaptureSaveFailed = 41001;     // %xh, %xh
inline constexpr uint32_t kCaptureNoUpload = 41002;       // %s node, %xh, %xh
inline constexpr uint32_t kCaptureAccessDenied = 41003;   // %s path (question)
inline constexpr uint32_t kCapturePcNode = 41004;         // %s node
inline constexpr uint32_t kCaptureReading = 41005;
inline constexpr uint32_t kCaptureInterrupting = 41006;
inline constexpr uint32_t kCaptureDone = 41007;           // %s path
inline constexpr uint32_t kCaptureInterrupted = 41008;
inline constexpr uint32_t kCaptureCannotOpen = 41009;
inline constexpr uint32_t kCaptureResponse1 = 41010;      // 41010 .. 41016: responses '1' .. '7'
inline constexpr uint32_t kCaptureResponseA = 41017;
inline constexpr uint32_t kCaptureResponseB = 41018;
inline constexpr uint32_t kCaptureNoConnection = 41019;   // %s node, %xh, %xh
inline constexpr uint32_t kCaptureCapturing = 41020;
inline constexpr uint32_t kCaptureChecking = 41021;
inline constexpr uint32_t kCaptureConnecting = 41022;
inline constexpr uint32_t kCaptureResponseC = 41023;
inline constexpr uint32_t kCaptureFilter = 41024;

}  // namespace quillon
