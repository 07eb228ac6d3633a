// The direct read: the mapping worksheet of a book, read in one call, and per row the record with
// the key written to the row's device. The spreadsheet program is quit on every path.
#include "actions/common/action_helpers.h"
#include "actions/database/db_results.h"
#include "actions/database/mapping.h"
#include "actions/database/office_calls.h"
#include "actions/database/read/read_engines.h"
#include "actions/database/read/read_texts.h"

#include "row_reader.h"

namespace actions::database::read {

// Reads the mapping sheet as one block and hands its rows in order to a RowReader, with one Tollan
// handle for the whole read. Checks that fail before the handle exists log their line and return
// at once. Errors thrown later meet in the two catch blocks, which set the result and fall through
// to the release of the handle.
int32_t ReadDirect(ReadCall& call) {
    const DbActionParameter& p = call.Parameter;
    int32_t result = kResultOk;
    uint32_t handle = 0;
    // Declared outside the try because the error exit names the database of the row being read.
    std::string database;
    try {
        MappingBook book(call.spreadsheet);
        const std::string path = joinPath(p.Folder, ExpandFileName(p.MappingFile, call.clock));
        if (GetFileAttrib(path) == kAttribUnreadable) {
            call.log(kLogError, readText(kTextFileNotFound) + " : " + path);
            return kResultParameterError;
        }
        book.open(path);
        if (!book.findSheet(p.TableName)) {
            call.log(kLogError, readText(kTextSheetNotFound));
            return kResultParameterError;
        }
        const int32_t rows = book.regionRows();
        // The count includes the heading, so 32767 mapping rows below it already make 32768 and
        // throw; no handle exists yet.
        if (rows > kMaxMappingRows) throw ado::AdoError(kErrOverflowRows, "Overflow");
        const MappingBlock block = book.block(rows);
        handle = call.easy.CreateTollanHandle();
        if (handle == 0) {
            call.log(kLogError, readText(kTextNoServerHandle));
            return kResultNoServerHandle;
        }
        RowReader reader(call, handle);
        // Row 1 is the heading; a sheet with nothing below it skips the loop and returns
        // kResultOk.
        for (int32_t row = 2; row <= rows; ++row) {
            const ReadRow mapping{textOf(block.cell(row, kColumnDatabase)), textOf(block.cell(row, kColumnTable)),
                                  textOf(block.cell(row, kColumnDevice)), textOf(block.cell(row, kColumnField)),
                                  block.cell(row, kColumnKind)};
            database = mapping.database;
            const RowEnd end = reader.read(mapping, result);
            if (end == RowEnd::LeaveLoop) break;
            // Cancels the loop's increment, so the same row runs again with the key that
            // findRecord has changed.
            if (end == RowEnd::Again) --row;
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

}  // namespace actions::database::read
