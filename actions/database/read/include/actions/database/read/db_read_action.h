// One database read action: the object "TolDbr.ActionContent" as a plain class. A write to its
// device gives the key; its WriteAction finds the record with that key in each mapped table and
// writes the mapped field to a device of the node (see db_action_object.h for the rest).
#pragma once

#include "actions/database/db_action_object.h"

namespace actions::database::read {

class DbReadAction : public DbActionObject {
public:
    explicit DbReadAction(TolEasyApi& easy);
    // One trigger: kind 1 keys on element 0 Mod 2, kind 12 on the whole variant (NULs kept), any
    // other kind on element 0 with its type. Throws ado::AdoError (9, subscript out of range)
    // when the data holds no element 0 and the kind is not 12: nothing has run, no end line.
    int32_t WriteAction(const std::string& node, int16_t appKind, const automation::Variant& data,
                        int16_t count);
};

}  // namespace actions::database::read
