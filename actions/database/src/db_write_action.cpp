// The database write action's trigger (see db_write_action.h).
#include "actions/database/db_write_action.h"

#include "actions/database/write_engines.h"

namespace actions::database {

// Runs one database write per trigger: a fresh call object is filled from the action's parameter
// string, handed to the engine, and bracketed by a start line and an end line in the log.
DbWriteAction::DbWriteAction(TolEasyApi& easy) : DbActionObject(easy, "TolDbw:") {}

int32_t DbWriteAction::WriteAction(const std::string& node, int16_t, const automation::Variant&, int16_t) {
    WriteCall call = newCall(node);
    call.log(kLogStart, "Write Action Start");
    ParseParameter(easy(), parameterString(), call.Parameter);
    const int32_t result = runEngine([&] { return DatabaseWork(call); });
    call.log(kLogEnd, "Write Action End");
    endTrigger();
    return result;
}

}  // namespace actions::database
