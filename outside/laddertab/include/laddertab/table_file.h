// Reader of the "*.TBL" controller-type table files (doc/formats/laddertab-table.md): text in,
// a checked ControllerTable out, or an error text. Every length and count is bounded.
#pragma once

#include "laddertab/controller_table.h"
#include "laddertab/export.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace outside::laddertab {

inline constexpr size_t kMaxTableFileBytes = 64 * 1024;
inline constexpr size_t kMaxLineBytes = 512;
inline constexpr size_t kMaxDevicesPerSection = 100;
inline constexpr size_t kMaxCommentBytes = 29;  // 30-byte fields, always terminated
inline constexpr uint16_t kMaxStation = 63;     // six station bits

// Parses the text of a table file into `out`. True on success; false with `error` naming the
// line and the fault. `out` is only meaningful on success.
CORVANE_LADDERTAB_EXPORT bool readTableText(std::string_view text, ControllerTable& out,
                                            std::string& error);

// Reads and parses the file at `path` (at most kMaxTableFileBytes). As readTableText.
CORVANE_LADDERTAB_EXPORT bool readTableFile(const std::filesystem::path& path, ControllerTable& out,
                                            std::string& error);

// The folder the installed table files live in: platform::installDir() / "LadderTab".
CORVANE_LADDERTAB_EXPORT std::filesystem::path tableFolder();

}  // namespace outside::laddertab
