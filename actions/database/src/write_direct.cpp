// The direct write: the mapping worksheet of a workbook, read in one call, gives runs of rows with
// one database and table; each run's devices are read from the node and added as one record. The
// spreadsheet program is quit on every path.
#include "actions/common/action_helpers.h"
#include "actions/database/db_results.h"
#include "actions/database/db_texts.h"
#include "actions/database/write_engines.h"

#include "automation/dispatch.h"
#include "automation/safe_array.h"

#include <vector>

namespace actions::database {
namespace {

using automation::Variant;

// An automation call that failed, as the engine's error handler sees it.
ado::AdoError callError(automation::HRESULT hr, const automation::ErrorInfo& info) {
    const int32_t number = hr == automation::DISP_E_EXCEPTION && info.code != 0 ? info.code : hr;
    return ado::AdoError(number, info.description.empty() ? automation::errorText(number) : info.description);
}

Variant get(const Variant& object, const char* name, std::vector<Variant> indices = {}) {
    Variant result;
    automation::ErrorInfo info;
    const automation::HRESULT hr =
        automation::getProperty(object.asObject().get(), name, &result, &info, std::move(indices));
    if (hr != automation::S_OK) throw callError(hr, info);
    return result;
}

Variant call(const Variant& object, const char* name, std::vector<Variant> args = {}) {
    Variant result;
    automation::ErrorInfo info;
    const automation::HRESULT hr = automation::callMethod(object.asObject().get(), name, std::move(args), &result, &info);
    if (hr != automation::S_OK) throw callError(hr, info);
    return result;
}

std::string textOf(const Variant& value) {
    std::string text;
    if (!value.isNull() && !value.isEmpty()) value.toText(&text);
    return text;
}

// The mapping block: rows x 5 cells read in one call, by sheet row and column from 1.
class MappingBlock {
public:
    MappingBlock(Variant values, int32_t rows) : m_values(std::move(values)), m_rows(rows) {}
    Variant cell(int32_t row, int32_t column) const {
        const automation::SafeArray* array = m_values.asArray();
        if (array == nullptr) return row == 1 && column == 1 ? m_values : Variant();
        if (array->dims() != 2) return Variant();
        const int32_t i = array->lowerBound(0) + row - 1;
        const int32_t j = array->lowerBound(1) + column - 1;
        if (i > array->upperBound(0) || j > array->upperBound(1)) return Variant();
        const int32_t index[2] = {i, j};
        const Variant* value = array->at(std::span<const int32_t>(index, 2));
        return value ? *value : Variant();
    }
    int32_t rows() const { return m_rows; }

private:
    Variant m_values;
    int32_t m_rows;
};

class DirectWrite {
public:
    explicit DirectWrite(WriteCall& call) : m_call(call) {}
    int32_t run();

private:
    // Writes the run starting at `row`; false when the write ends here.
    bool writeRun(const MappingBlock& block, int32_t& row);
    ado::Field* findField(ado::Recordset& table, const std::string& name);
    void closing(const std::string& message, int32_t result, ado::Recordset& table, TakenConnection& taken);
    std::string mapMessage(const ado::AdoError& error, const std::string& key, int32_t& result) const;

    WriteCall& m_call;
    uint32_t m_handle = 0;
    int32_t m_result = kResultOk;
};

ado::Field* DirectWrite::findField(ado::Recordset& table, const std::string& name) {
    for (int32_t i = 0; i < table.fieldCount(); ++i) {
        if (table.field(i).Name() == name) return &table.field(i);
    }
    return nullptr;
}

std::string DirectWrite::mapMessage(const ado::AdoError& error, const std::string& key, int32_t& result) const {
    switch (error.number()) {
    case ado::kErrAuthFailed:
        result = kResultAuthenticationFailed;
        return dbText(kTextAuthenticationFailed);
    case ado::kErrItemNotFound:
        result = kResultFieldNotFound;
        return dbText(kTextFieldNotFound);
    case ado::kErrErrorsInCommand:
        result = kResultTableNotFound;
        return dbText(kTextTableNotFound);
    case ado::kErrFail:
        result = kResultDatabaseNotFound;
        return dbText(kTextDatabaseNotFound) + "( " + key + " )";
    case ado::kErrParamNotOptional:
        result = kResultParameterError;
        return dbText(kTextParameterError);
    default:
        result = kResultOtherError;
        return errLine(error.number(), error.description());
    }
}

void DirectWrite::closing(const std::string& message, int32_t result, ado::Recordset& table,
                          TakenConnection& taken) {
    m_call.log(kLogError, message);
    m_result = result;
    if (m_handle != 0) m_call.easy.DeleteTollanHandle(m_handle);
    m_handle = 0;
    try {
        table.CancelUpdate();
    } catch (const ado::AdoError&) {
    }
    table.Close();
    taken.release();
}

bool DirectWrite::writeRun(const MappingBlock& block, int32_t& row) {
    const DbActionParameter& p = m_call.Parameter;
    const std::string key = textOf(block.cell(row, kColumnDatabase));
    const std::string tableName = textOf(block.cell(row, kColumnTable));
    TakenConnection taken(m_call);
    ado::Recordset table;
    try {
        bool retried = false;
        for (;;) {
            if (const int32_t code = taken.take(key); code != 0) {
                m_result = code;
                return false;
            }
            try {
                table.Open(ado::quoteIdentifier(tableName), taken.connection());
                break;
            } catch (const ado::AdoError&) {
                if (p.ContinuousConnection != 0 && taken.wasOpen() && !retried) {
                    // A kept connection the database dropped: close it and open afresh once.
                    taken.dropStale();
                    m_call.log(kLogInformation, stopLine(key));
                    retried = true;
                    continue;
                }
                closing(dbText(kTextTableNotFound) + "( " + tableName + " )", kResultTableNotFound, table, taken);
                return false;
            }
        }
        table.AddNew();
        bool failed = false;
        int32_t last = row;
        for (int32_t i = row; i <= block.rows(); ++i) {
            if (i > row && (textOf(block.cell(i, kColumnDatabase)) != key ||
                            textOf(block.cell(i, kColumnTable)) != tableName)) {
                break;
            }
            last = i;
            const std::string device = textOf(block.cell(i, kColumnDevice));
            const std::string fieldName = textOf(block.cell(i, kColumnField));
            int16_t kind = 0;
            if (!DataKindOf(block.cell(i, kColumnKind), kind)) {
                m_call.log(kLogError, dbText(kTextBadDataKind));
                m_result = kResultParameterError;
                failed = true;
                break;
            }
            ado::Field* field = findField(table, fieldName);
            if (field == nullptr) {
                m_call.log(kLogError, dbText(kTextFieldNotFound));
                m_result = kResultFieldNotFound;
                failed = true;
                break;
            }
            Variant value;
            int32_t code = 0;
            for (int32_t attempt = 0; attempt <= p.RetryCount; ++attempt) {
                code = ReadDeviceValue(m_call.easy, m_handle, m_call.NodeName, device, kind, value);
                if (code == 0) break;
            }
            if (code != 0) {
                m_call.log(kLogError, dbText(kTextDeviceReadError));
                m_result = code;
                continue;
            }
            if (kind == kKindText && textOf(value).empty()) continue;
            m_call.log(kLogInformation, "DB Write Data:" + m_call.NodeName + "," + device + "," +
                                            ValueText(value) + ",Ret=" + std::to_string(code));
            field->setValue(value);
        }
        if (!failed && p.WriteNodeName == kCheckOn) {
            if (ado::Field* field = findField(table, p.NodeNameField)) {
                field->setValue(Variant(m_call.NodeName));
            } else {
                m_call.log(kLogError, dbText(kTextFieldNotFound));
                m_result = kResultFieldNotFound;
                failed = true;
            }
        }
        if (!failed && p.WriteTime == kCheckOn) {
            if (ado::Field* field = findField(table, p.TimeField)) {
                field->setValue(DateValue(m_call.clock()));
            } else {
                m_call.log(kLogError, dbText(kTextFieldNotFound));
                m_result = kResultFieldNotFound;
                failed = true;
            }
        }
        if (failed) {
            table.CancelUpdate();
        } else {
            try {
                table.Update();
            } catch (const ado::AdoError& error) {
                closing(errLine(error.number(), error.description()), kResultOtherError, table, taken);
                return false;
            }
        }
        table.Close();
        taken.release();
        row = last + 1;
        return !failed && row <= block.rows();
    } catch (const ado::AdoError& error) {
        int32_t result = kResultOtherError;
        const std::string message = mapMessage(error, key, result);
        closing(message, result, table, taken);
        return false;
    }
}

int32_t DirectWrite::run() {
    const DbActionParameter& p = m_call.Parameter;
    Variant app(m_call.spreadsheet ? m_call.spreadsheet() : automation::DispatchPtr());
    Variant book;
    try {
        if (!app.asObject()) throw ado::AdoError(automation::E_FAIL, "The spreadsheet program cannot be started.");
        const std::string path = joinPath(p.Folder, ExpandFileName(p.MappingFile, m_call.clock));
        if (GetFileAttrib(path) == kAttribUnreadable) {
            m_call.log(kLogError, dbText(kTextFileNotFound));
            m_result = kResultParameterError;
        } else {
            book = call(get(app, "Workbooks"), "Open", {Variant(path)});
            Variant sheet;
            int32_t count = 0;
            get(get(book, "Worksheets"), "Count").toI4(&count);
            for (int32_t i = 1; i <= count && sheet.isEmpty(); ++i) {
                Variant candidate = get(book, "Worksheets", {Variant(i)});
                if (textOf(get(candidate, "Name")) == p.TableName) sheet = candidate;
            }
            if (sheet.isEmpty()) {
                m_call.log(kLogError, dbText(kTextSheetNotFound));
                m_result = kResultParameterError;
            } else {
                int32_t rows = 0;
                get(get(get(call(sheet, "Range", {Variant("A1")}), "CurrentRegion"), "Rows"), "Count").toI4(&rows);
                // The whole mapping block in one call.
                const Variant first = call(sheet, "Cells", {Variant(1), Variant(1)});
                const Variant lastCell = call(sheet, "Cells", {Variant(std::max(rows, 1)), Variant(kColumnKind)});
                const MappingBlock block(get(call(sheet, "Range", {first, lastCell}), "Value"), rows);
                m_handle = m_call.easy.CreateTollanHandle();
                if (m_handle == 0) {
                    m_call.log(kLogError, dbText(kTextNoServerHandle));
                    m_result = kResultNoServerHandle;
                } else {
                    for (int32_t row = 2; row <= rows;) {
                        if (!writeRun(block, row)) break;
                    }
                    if (m_handle != 0) m_call.easy.DeleteTollanHandle(m_handle);
                    m_handle = 0;
                }
            }
        }
    } catch (const ado::AdoError& error) {
        m_call.log(kLogError, errLine(error.number(), error.description()));
        m_result = kResultOtherError;
        if (m_handle != 0) m_call.easy.DeleteTollanHandle(m_handle);
        m_handle = 0;
    }
    // Closing the book and quitting: failures are passed over.
    try {
        if (!book.isEmpty()) call(book, "Close", {Variant(false)});
    } catch (const ado::AdoError&) {
    }
    try {
        if (app.asObject()) call(app, "Quit");
    } catch (const ado::AdoError&) {
    }
    return m_result;
}

}  // namespace

int32_t WriteDirect(WriteCall& call) {
    DirectWrite write(call);
    return write.run();
}

}  // namespace actions::database
