// Saving the project file so that a failure never costs the old file: the empty base project is
// copied to a temporary file beside the target, every piece of the project (and the server's
// database settings) is written into it, each result is checked, and only when all succeeded does
// the file replace the target in one rename. The download-pack size is checked afterwards; a large
// pack is reported, the file stays written.
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

// A piece of the project that the document writes into the project file (network settings,
// nodes, symbols, provider information, actions).
class CProjectFileWriter {
public:
    virtual ~CProjectFileWriter() = default;
    // Writes the piece into the project file at `path`; false when it could not.
    virtual bool SaveToProject(const std::string& path) = 0;
};

struct ProjectSaveParts {
    // In the order they are written.
    std::vector<CProjectFileWriter*> writers;
    // Asks the server to save its database settings into the file; 0 on success. Empty: nothing
    // to ask (no server connection).
    std::function<int(const std::string& path)> saveServerDatabase;
};

// The largest download pack a node takes is one byte less than this.
inline constexpr uint32_t kMaxPackSize = 61440;

// The message a save shows for the pack size: 61481 at or above the limit (always), 61453 below it
// when `report`, 61482 when the size is unknown and `report`; 0 for none.
CORVANE_QUILLON_EXPORT uint32_t packSizeMessage(bool sizeKnown, uint32_t size, bool report);

// Saves the project to `target` from the base project file `baseProject`. Returns true when the
// target now holds the new project; on any failure shows 11447 with the target's path, leaves the
// target as it was and removes the temporary file.
CORVANE_QUILLON_EXPORT bool SaveProjectFile(const std::string& target, const std::string& baseProject,
                                            const ProjectSaveParts& parts, bool reportSize);

}  // namespace quillon
