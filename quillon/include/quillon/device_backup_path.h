// The file a device backup writes: the folder and file name the user typed, their macros filled
// in, the format's extension appended, and the file made (or its replacement confirmed).
#pragma once

#include "quillon/export.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace quillon {

struct BackupPathInputs {
    std::string folder;
    std::string fileName;  // may hold %NODE, %DEVICE, %Y, %M, %D, %h, %m, %s (and %node, %device)
    std::string node;
    std::string device;    // as typed; "/" becomes "^" in the file name
    int format = 0;        // 0 ".bin", 1 to 3 ".csv"
    std::time_t time = 0;
};

// Fills in a name pattern, each macro everywhere, case-sensitively, in this order: "%NODE" and
// "%node" by `node`; "%DEVICE" and "%device" by `device` with every "/" made "^" (only when
// `device` is given); "%Y" (four digits), "%M", "%D", "%h", "%m", "%s" (two digits) from one
// reading of `time` in local time. A text without "%" comes back as it is.
CORVANE_QUILLON_EXPORT std::string ExpandNameMacros(const std::string& pattern, const std::string& node,
                                                    const std::string* device, std::time_t time);

// 0 and `path`, or the id of the message to show: 40021 or 40012 for an empty folder or file name,
// 40026 for a file name with a separator or a file that cannot be made, 40098 for another format,
// 40024 for a missing folder, 40100 when the user keeps an existing file, 40032 for a read-only
// one. A new file is made empty.
CORVANE_QUILLON_EXPORT uint32_t MakeBackupFilePath(const BackupPathInputs& inputs, std::string& path);

}  // namespace quillon
