// The texts of the document commands (quillon/document_commands.h).
#pragma once

#include <cstdint>

namespace quillon {

inline constexpr uint32_t kStringConfirmDeleteNode = 61492;     // "%s": the node's name(s)
inline constexpr uint32_t kStringConfirmRemoteLogoff = 15229;   // "%s": the node's name(s)
inline constexpr uint32_t kStringTransferWhileModified = 61462;
inline constexpr uint32_t kStringDeclarationFileBad = 61509;    // "%s": the file
inline constexpr uint32_t kStringViewProgramNotStarted = 40500;
inline constexpr uint32_t kStringPortwickNotStarted = 40511;
inline constexpr uint32_t kStringPortwickMissing = 40512;
inline constexpr uint32_t kStringViewFileFilter = 61516;

}  // namespace quillon
