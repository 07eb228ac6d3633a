// The empty base project "BaseNPJ.CVB": a new project file holds the eight tables of the schema
// (npj_schema.h), no rows, and the version row 4.10.0. The build makes the installed base project
// with this call (tools/make_base_project.cpp); tests make their own fixtures with it.
#pragma once

#include "planbase/export.h"

#include <string>

namespace planbase {

// The file name of the base project in the install folder.
inline constexpr const char* kBaseProjectFileName = "BaseNPJ.CVB";

// Writes a new, empty project file at `path`, replacing any file there. Returns 0, or the
// engine's result code with `message` (when given) describing what failed; on failure no file
// is left at `path`.
CORVANE_PLANBASE_EXPORT int createBaseProject(const std::string& path,
                                              std::string* message = nullptr);

// The statement that creates `table` as the schema defines it (for tests that build older files).
CORVANE_PLANBASE_EXPORT std::string createTableStatement(const char* table);

}  // namespace planbase
