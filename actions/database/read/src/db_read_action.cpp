// The database read action's trigger (see db_read_action.h).
#include "actions/database/read/db_read_action.h"

#include "actions/database/read/read_engines.h"

#include "automation/safe_array.h"

namespace actions::database::read {
namespace {

// Turns one trigger into a database read. The trigger data becomes the record key, the stored
// parameter string is parsed into the call, and ReadDatabaseWork then runs inside runEngine,
// between the start and end log lines.
constexpr int32_t kErrSubscript = 9;
constexpr int16_t kKindBit = 1;

automation::Variant firstElement(const automation::Variant& data) {
    const automation::SafeArray* array = data.asArray();
    // The lowest index is used, not a fixed 0: an array with bounds 3 to 5 gives element 3.
    if (array == nullptr || array->dims() != 1 || array->upperBound(0) < array->lowerBound(0)) {
        throw ado::AdoError(kErrSubscript, "Subscript out of range");
    }
    const automation::Variant* first = array->at(array->lowerBound(0));
    return first != nullptr ? first->deref() : automation::Variant();
}

}  // namespace

DbReadAction::DbReadAction(TolEasyApi& easy) : DbActionObject(easy, "TolDbr:") {}

int32_t DbReadAction::WriteAction(const std::string& node, int16_t appKind, const automation::Variant& data,
                                  int16_t) {
    ReadCall call{newCall(node), {}, appKind};
    call.log(kLogStart, "Write Action Start");
    if (appKind == kKindText) {
        call.RecordKey = data.deref();
    } else if (appKind == kKindBit) {
        int32_t value = 0;
        firstElement(data).toI4(&value);
        // 5 gives 1 and -3 gives -1; an even value gives key 0, which RowReader::findRecord
        // answers with the table's last record.
        call.RecordKey = automation::Variant(value % 2);  // the sign follows the value
    } else {
        call.RecordKey = firstElement(data);
    }
    ParseParameter(easy(), parameterString(), call.Parameter);
    const int32_t result = runEngine([&] { return ReadDatabaseWork(call); });
    call.log(kLogEnd, "Write Action End");
    endTrigger();
    return result;
}

}  // namespace actions::database::read
