// The reader of the program files behind tls_GetTallyScopeProgramList, usable on any folder: the
// line grammar, one file into a head, and a folder into a sorted list.
#pragma once

#include "tallyscope/export.h"
#include "tallyscope/program_head.h"

#include "platform/language.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace tallyscope {

// Applies one line of a program file to `head`. Leading blanks and tabs are skipped; an empty line
// or one beginning with "'" is a comment. The key is the longest run of letters (any multi-byte
// character counts as one), digits and "_", compared without case; blanks, tabs, an optional "="
// and more blanks and tabs follow; the rest, trailing blanks included, is the value (a final
// CR/LF is not). Titles come from the keys of `language`; the other language's keys and unknown
// keys are ignored. Numbers: an optional sign and decimal digits, 0 without digits, held to the
// 32-bit range. Every line is accepted.
CORVANE_TALLYSCOPE_EXPORT void parseProgramLine(std::string_view line, STallyScopeProgramHead& head,
                                                platform::Language language);

// A zeroed head with every line of the file applied; false when the file cannot be opened.
CORVANE_TALLYSCOPE_EXPORT bool readProgramFile(const std::filesystem::path& file,
                                               STallyScopeProgramHead& head,
                                               platform::Language language);

// Inserts `head` before the first head whose GroupNo is greater, or equal with a greater SortNo,
// both compared unsigned.
CORVANE_TALLYSCOPE_EXPORT void insertProgramHead(std::vector<STallyScopeProgramHead>& heads,
                                                 const STallyScopeProgramHead& head);

// The heads of the "*.INI" files of `folder` (extension compared without case), in directory
// order before sorting. Each file that cannot be opened is given to `unreadable`. A missing
// folder gives an empty list.
CORVANE_TALLYSCOPE_EXPORT std::vector<STallyScopeProgramHead> readProgramFolder(
    const std::filesystem::path& folder, platform::Language language,
    void (*unreadable)(const std::filesystem::path& file));

// The folder of the installed program files: "TallyScope" in the running program's folder.
CORVANE_TALLYSCOPE_EXPORT std::filesystem::path programFolder();

// The folder of the running program (the host's folder), where view program libraries live.
// Computed once per process.
CORVANE_TALLYSCOPE_EXPORT std::filesystem::path hostFolder();

// Tests of views in the test program's own process: takes `folder` as the host's folder and
// forgets the program list read so far.
CORVANE_TALLYSCOPE_EXPORT void setHostFolderForTest(const std::filesystem::path& folder);

}  // namespace tallyscope
