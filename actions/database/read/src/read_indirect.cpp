// The indirect read: the mapping rows are the records of a table of the mapping file (opened, as
// every table, by its quoted name), each handled as the direct read handles a row.
#include "actions/common/action_helpers.h"
#include "actions/database/db_results.h"
#include "actions/database/mapping.h"
#include "actions/database/office_calls.h"
#include "actions/database/read/read_engines.h"
#include "actions/database/read/read_texts.h"

#include "row_reader.h"

namespace actions::database::read {
namespace {

constexpr int32_t kMappingFields = 5;

}  // namespace

int32_t ReadIndirect(ReadCall& call) {
    const DbActionParameter& p = call.Parameter;
    int32_t result = kResultOk;
    uint32_t handle = 0;
    std::string database;
    const std::string path = joinPath(p.Folder, ExpandFileName(p.MappingFile, call.clock));
    if (GetFileAttrib(path) == kAttribUnreadable) {
        call.log(kLogError, readText(kTextFileNotFound));
        return kResultParameterError;
    }
    // Declared in the order the error exit closes them: the row's own things go first, then
    // the mapping table, then the file's connection.
    ado::Connection mapping;
    ado::Recordset mapTable;
    try {
        mapping.Provider = ado::kProviderJet;
        mapping.Open(path);
        try {
            mapTable.Open(ado::quoteIdentifier(p.TableName), mapping);
        } catch (const ado::AdoError&) {
            throw TableOpenFailed{readText(kTextTableNotFound) + "( " + p.TableName + " )"};
        }
        if (mapTable.Eof()) {
            call.log(kLogError, readText(kTextTableNotFound));
            return kResultTableNotFound;
        }
        handle = call.easy.CreateTollanHandle();
        if (handle == 0) {
            call.log(kLogError, readText(kTextNoServerHandle));
            return kResultNoServerHandle;
        }
        RowReader reader(call, handle);
        while (!mapTable.Eof()) {
            ReadRow row;
            std::string* texts[] = {&row.database, &row.table, &row.device, &row.field};
            for (int32_t i = 0; i < kMappingFields - 1; ++i) *texts[i] = textOf(mapTable.field(i).Value());
            row.kind = mapTable.field(kMappingFields - 1).Value();
            database = row.database;
            const RowEnd end = reader.read(row, result);
            if (end == RowEnd::LeaveLoop) break;
            if (end == RowEnd::Written) mapTable.MoveNext();
        }
        call.easy.DeleteTollanHandle(handle);
        return result;
    } catch (const TableOpenFailed& failed) {
        call.log(kLogError, failed.text);
        result = kResultTableNotFound;
    } catch (const ado::AdoError& error) {
        call.log(kLogError, errorExitText(error, database, result));
    }
    if (handle != 0) call.easy.DeleteTollanHandle(handle);
    return result;
}

int32_t ReadDatabaseWork(ReadCall& call) {
    return call.Parameter.DirectAccess != 0 ? ReadDirect(call) : ReadIndirect(call);
}

}  // namespace actions::database::read
