// One database write action: the object "TolDbw.ActionContent" as a plain class; its WriteAction
// adds the devices named by its mapping rows to databases (see db_action_object.h for the rest).
#pragma once

#include "actions/database/db_action_object.h"

namespace actions::database {

class DbWriteAction : public DbActionObject {
public:
    explicit DbWriteAction(TolEasyApi& easy);
    // One trigger: the result of DatabaseWork. The trigger values play no part.
    int32_t WriteAction(const std::string& node, int16_t appKind, const automation::Variant& data,
                        int16_t count);
};

}  // namespace actions::database
