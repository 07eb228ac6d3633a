// The database error box of the table functions: the file-access text with the engine's code, the
// project file and the engine's description (Yes/No), or "not a project file" (OK).
#pragma once

#include "npj_database.h"

#include <string>

namespace planbase {

// A file that is no database or is damaged shows 9300; any other engine error shows 9290. The
// engine has no help file to offer, so the answer Yes opens nothing; without a display the
// question is answered No.
void showDatabaseErrorBox(const std::string& path, const NpjDbError& error);

// The 9300 box (OK, top-most).
void showNotProjectFileBox();

}  // namespace planbase
