// Small routines the report action's classes share: packed-text fields, "/" paths, the help file,
// the command time and output-name patterns, the command parser's keyword test, error lines with a
// detail text, and text helpers. Texts are UTF-8; "ANSI" lengths are UTF-8 byte lengths.
#pragma once

#include "platform/system_time.h"

#include <cstdint>
#include <functional>
#include <string>

namespace report {

// ---- Packed-text fields, paths and help ------------------------------------------------------

// The next field of a TolEasy reading handle: true and the field; false and an empty text at the
// end or when the field cannot be read.
bool ReadCsvField(uint32_t reader, std::string* text);
// Folder and name joined with one "/"; empty when either is empty.
std::string JoinPath(const std::string& folder, const std::string& name);
// Folder (up to and including the last "/") and name (after it); no "/": an empty folder.
void SplitPath(const std::string& path, std::string* folder, std::string* name);
// ---- Folders (the template editor's routines) ------------------------------------------------

// The parent of a folder text: looks back from its second-last character for a "/"; the parent is
// the text up to and including it. False when there is none, or the folder is shorter than two
// characters or its second-last character is a "/".
bool ParentFolder(const std::string& folder, std::string* parent);
// Creates `folder` and any missing folders above it; appends the missing "/" to `folder`. True when
// the folder exists at the end. Clears the pending error.
bool CreateFolderPath(std::string& folder);
// True when `folder` exists or could be made with CreateFolderPath; `folder` ends with "/" when it
// was made. Clears the pending error.
bool EnsureFolder(std::string& folder);

// Appends "xlt" (after a "." unless the path ends in one) when the last path element has no
// extension; changes `path` and returns it.
std::string& AddTemplateExtension(std::string& path);
// The install folder + "Content/TolExRpt/TolExRpt.hlp"; "TolExRpt.hlp" when the folder cannot be
// had. Ends with the error tail (1022, 4, 826).
std::string GetHelpFilePath();

// Opens a help file at a context id's anchor; returns false when it could not.
using HelpOpener = std::function<bool(const std::string& file, uint32_t contextId)>;
// Installs the opener (the form's issue installs the HTML help pane) and returns the old one. The
// default opener has no window to show and reports failure.
HelpOpener setHelpOpener(HelpOpener opener);
// Shows the topic of `contextId` in the report action's help file.
void ShowHelpTopic(uint32_t contextId);

// ---- Command time and name patterns ----------------------------------------------------------

// The clock StampCommandTime reads; tests install a fixed one. An empty function restores the
// local time. Process-wide.
using CommandClock = std::function<platform::SYSTEMTIME()>;
void setCommandClockForTest(CommandClock clock);

// CommandTime = now (per thread).
void StampCommandTime();
// The thread's CommandTime (the present time when none was stamped yet).
platform::SYSTEMTIME GetCommandTime();
// The pattern with %Y %M %D %h %m %s %n %% replaced; "%" before another character leaves that
// character; a "%" at the end disappears.
std::string ExpandFileName(const std::string& pattern, int32_t bookNumber);

// True when `text` begins with `keyword` (ASCII case ignored) followed by the end or a blank; then
// `rest` is the remainder trimmed. A match followed by another character gives false with the
// untrimmed remainder in `rest`; no match leaves `rest` unchanged.
bool MatchKeyword(const std::string& text, const std::string& keyword, std::string* rest);

// ---- Error lines and texts -------------------------------------------------------------------

// The thread's ErrorDetailText.
const std::string& ErrorDetailText();
void SetErrorDetailText(std::string text);

// Longest text of an error line, in bytes.
inline constexpr size_t kErrorLineLimit = 512;
// Codes from here on have catalogue texts with a "%s" for the detail.
inline constexpr int32_t kFirstCatalogueCode = 9300;
// One error line at level 4 for `code` (nothing for 0): below 9300 with a detail, the detail
// alone; else the catalogue text with its first "%s" replaced by the detail. At most 512 bytes,
// never cut inside a character.
void LogErrorCode(int32_t code);
int32_t WriteInfoLog(const std::string& text);

std::string ReplaceFirst(const std::string& text, const std::string& marker,
                         const std::string& value);
void CutAtNul(std::string& text);
int32_t AnsiByteLength(const std::string& text);
// String 1200: "Action Report ENG" or "Action Report JPN".
std::string GetActionReportTemplateName();

// Blanks, as the family trims them.
std::string TrimBlanks(const std::string& text);

}  // namespace report
