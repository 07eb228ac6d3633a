// Starting a registered server program for automation. The program is detached (it outlives the
// client and is never its zombie), as a server started on demand should be.
#pragma once

#include <string>

namespace automation {

class ServerProcess {
public:
    // Starts `program` with the single argument `argument`. True when the program was executed;
    // false when it could not be (missing, not executable).
    bool start(const std::string& program, const std::string& argument);
};

}  // namespace automation
