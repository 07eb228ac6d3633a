// The texts of the Q-Bundle symbol import and check (quillon/qbundle_import.h).
#pragma once

#include <cstdint>

namespace quillon {

inline constexpr uint32_t kStringNoProjectFile = 61514;
// PrepareQBundleProject returns -1 after showing a message from 62000 to 62003. This text is a
// format: its "%s" must stay for the project file's path.
inline constexpr uint32_t kStringNotPrepared = 62000;             // "%s": the project file
inline constexpr uint32_t kStringPreparationNotStarted = 62001;
inline constexpr uint32_t kStringManagerRunning = 62002;
inline constexpr uint32_t kStringPreparationFailed = 62003;
// The ids are not consecutive: 62004, 62005 and 62012 have no constant here, so a value cannot be
// had by counting on.
inline constexpr uint32_t kStringSymbolsAltered = 62006;
inline constexpr uint32_t kStringSymbolsNotSent = 62007;
inline constexpr uint32_t kStringNoContradictions = 62008;
inline constexpr uint32_t kStringNodeUnreachable = 62009;
inline constexpr uint32_t kStringNodeSymbolsUnreadable = 62010;
inline constexpr uint32_t kStringNodeNoUpload = 62011;
inline constexpr uint32_t kStringRecheckSymbols = 62013;
inline constexpr uint32_t kStringPlcTypeDiffers = 62014;

}  // namespace quillon
