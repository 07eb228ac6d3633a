// Making the empty base project from the schema: every table with its columns in order, declared
// with the types' own names (LONG, SHORT, TEXT, BYTE, BOOL), and the version row.
#include "planbase/base_project.h"

#include "npj_database.h"
#include "planbase/npj_schema.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace planbase {
namespace {

// Builds the CREATE TABLE text of each schema table and runs it, together with the version row, in
// one transaction on a newly created file. createBaseProject and createTableStatement both go
// through statementFor, so a table added later from the single statement is declared exactly as in
// a new project.
const char* declaredType(NpjFieldType type) {
    switch (type) {
        case NpjFieldType::Long:
            return "LONG";
        case NpjFieldType::Short:
            return "SHORT";
        case NpjFieldType::Text:
            return "TEXT";
        case NpjFieldType::Byte:
            return "BYTE";
        case NpjFieldType::Bool:
            return "BOOL";
    }
    return "LONG";
}

// Columns keep the order of the definition: A (Long) and B (Text) in table T give CREATE TABLE [T]
// ([A] LONG, [B] TEXT).
std::string statementFor(const NpjTableDef& table) {
    std::string sql = "CREATE TABLE " + bracketed(table.name) + " (";
    bool first = true;
    for (const NpjColumnDef& column : table.columns) {
        if (!first) sql += ", ";
        first = false;
        sql += bracketed(column.name);
        sql += ' ';
        sql += declaredType(column.type);
    }
    sql += ")";
    return sql;
}

}  // namespace

// A name that the schema lookup does not find gives an empty string.
std::string createTableStatement(const char* table) {
    const NpjTableDef* def = findNpjTable(table);
    return def != nullptr ? statementFor(*def) : std::string();
}

int createBaseProject(const std::string& path, std::string* message) {
    std::error_code ignored;
    // The statements have no IF NOT EXISTS, so tables of an earlier file at this path would make
    // them fail.
    std::filesystem::remove(path, ignored);
    NpjDbError error;
    bool ok = false;
    {
        // The inner block closes the connection before the file is removed below; a failed
        // transaction is rolled back by that close.
        NpjDatabase db;
        ok = db.create(path, error) && db.begin(error);
        for (const NpjTableDef& table : npjTables()) {
            if (!ok) break;
            ok = db.execute(statementFor(table).c_str(), error);
        }
        if (ok) {
            NpjStatement version;
            ok = version.prepare(db,
                                 "INSERT INTO [Version] ([Major], [Minor], [Provisional]) "
                                 "VALUES (?1, ?2, ?3)",
                                 error) &&
                 version.bindInt(1, kNpjVersionMajor) && version.bindInt(2, kNpjVersionMinor) &&
                 version.bindInt(3, kNpjVersionProvisional) && version.step(error) == SQLITE_DONE;
            version.finalize();
            ok = ok && db.commit(error);
        }
    }
    if (ok) return 0;
    std::filesystem::remove(path, ignored);
    if (message != nullptr) *message = error.description;
    // A failed bind fills in no error, so the generic code keeps the result nonzero.
    return error.code != 0 ? error.code : SQLITE_ERROR;
}

}  // namespace planbase
