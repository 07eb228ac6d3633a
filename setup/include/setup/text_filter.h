// SetupTextFilter: copies a text file for "TextCopy", "JapanCopy" and "EnglishCopy", putting the
// script's macros into every line and keeping the comments of one language.
#pragma once

#include "setup/macro_table.h"

#include <functional>
#include <string>

namespace setup {

// Languages of the filter: Japanese keeps Japanese text, English keeps English text.
inline constexpr int kLanguageEnglish = 0;
inline constexpr int kLanguageJapanese = 1;

// The longest text a comment may collect, in bytes.
inline constexpr size_t kMaxCommentBytes = 4094;
// The output buffer, written out at every line end and whenever it fills.
inline constexpr size_t kOutputBufferBytes = 4096;

// Copies `source` to `target`: 0 when the whole source was copied, 1 after a failure, whose
// message has gone to `showError`. Line ends outside comments become CR LF; inside a kept comment
// they stay LF. The target is written beside itself and renamed over the old file only when the
// copy succeeded, so a failure leaves the old target as it was.
int SetupTextFilter(const std::string& source, const std::string& target, int language,
                    const SetupMacroTable& macros,
                    const std::function<void(const std::string&)>& showError);

// The filter over texts, for tests and for the file form above: `input` is the whole source (line
// ends LF or CR LF), `output` receives the target's bytes. 0, or 1 with `error` set to the syntax
// message (source name and its line number).
int filterText(const std::string& input, const std::string& sourceName, int language,
               const SetupMacroTable& macros, std::string& output, std::string& error);

}  // namespace setup
