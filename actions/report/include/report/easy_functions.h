// TolEasy as the report family reaches it: "TolEasy.DLL" is loaded by full path from the install
// folder (never the loader's search path) at the first call, and each function is bound by name
// at its first call. A library that cannot be loaded raises kErrFileNotFound; a library without
// the function raises kErrEntryPointMissing, so callers can tell a missing function from one that
// ran and failed (which returns its own result code).
#pragma once

#include "report/report_error.h"

#include <cstdint>
#include <string>

namespace report {

inline constexpr const char* kEasyLibraryFile = "TolEasy.DLL";

// The address of TolEasy's export `name`; throws ReportError as above. Thread-safe.
void* bindEasyFunction(const char* name);

// The same, typed: `bindEasy<int32_t (*)(int32_t)>("X")`.
template <class Function>
Function bindEasy(const char* name) {
    return reinterpret_cast<Function>(bindEasyFunction(name));
}

// Forgets the loaded library and every bound function, so the next call loads again (tests that
// switch install folders). The library itself stays mapped.
void resetEasyLibraryForTest();

// The functions of TolEasy that this module uses itself, each a thin call through its binding.
namespace easy {

int32_t OutputLog(uint8_t level, const std::string& tag, const std::string& text);
// The catalogue text of `code` (with its "%s") into `text`, at most `limit` bytes.
int32_t LoadErrorMessage(int32_t code, std::string* text, uint32_t limit = 512);
// The install folder, ending in "/".
int32_t GetCorvaneDir(std::string* folder);

uint32_t ToCSVStart();
int32_t StrToCSV(uint32_t builder, const std::string& text);
int32_t ToCSVEnd(uint32_t builder, std::string* packed);
uint32_t CSVToStart(const std::string& packed);
int32_t IsCSVEnd(uint32_t reader);
int32_t CSVToStr(uint32_t reader, std::string* field);
int32_t CSVToEnd(uint32_t reader);

}  // namespace easy
}  // namespace report
