// One mapping row of a read (see row_reader.h).
#include "row_reader.h"

#include "actions/database/db_results.h"
#include "actions/database/mapping.h"
#include "actions/database/read/read_texts.h"

#include "automation/safe_array.h"

#include <cmath>
#include <cstdlib>

namespace actions::database::read {
namespace {

using automation::Variant;

// Carries one mapping row from its table name to the device write. The trigger's kind decides how
// the key is searched, while the row's own kind decides how the field's value is converted.
// Expected failures are logged, set the result and end the loop; a table that cannot be opened and
// errors of the database layer are thrown to the engine, which uses errorExitText for the latter.
// findRecord may rewrite the call's RecordKey, and later rows of the same trigger then search with
// the new key.
constexpr int16_t kKindBit = 1;
constexpr int16_t kKindSigned16 = 2;
constexpr int16_t kKindHex16 = 4;
constexpr int16_t kKindSigned32 = 6;
constexpr int16_t kKindHex32 = 8;
constexpr double kUnsigned16 = 65536.0;
constexpr double kUnsigned32 = 4294967296.0;

// A key that does not convert to a number counts as neither zero nor negative, so it goes to the
// plain search.
bool isZero(const Variant& key) {
    double number = 0;
    return key.toDouble(&number) == automation::S_OK && number == 0;
}

bool isNegative(const Variant& key) {
    double number = 0;
    return key.toDouble(&number) == automation::S_OK && number < 0;
}

std::string cutAtNul(std::string text) {
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "データ" has 9 bytes but counts
// 3.
size_t characterCount(const std::string& text) {
    size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

bool TableNameHasQuote(const std::string& text) {
    return text.find('"') != std::string::npos;
}

// " -12.5abc" gives -12.5, and "." gives 0 because at least one digit is needed.
double LeadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, digits = true;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, digits = true;
    }
    if (!digits) return 0;
    size_t end = i;
    // The exponent counts only with a digit behind it: "1e2x" gives 100, "1e+" gives 1.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            end = j;
        }
    }
    const double value = std::strtod(text.substr(start, end - start).c_str(), nullptr);
    // A number too large for a double, such as "1e999", becomes 0 and not infinity.
    return std::isfinite(value) ? value : 0;
}

// Sets the result and returns the text together, so that both always come from the same case. Only
// kErrFail names the database; an unlisted number, such as the 6 of a mapping sheet with too many
// rows, is shown with its description.
std::string errorExitText(const ado::AdoError& error, const std::string& database, int32_t& result) {
    switch (error.number()) {
    case ado::kErrFail:
        result = kResultDatabaseNotFound;
        return readText(kTextDatabaseNotFound) + "( " + database + " )";
    case ado::kErrParamNotOptional:
        result = kResultParameterError;
        return readText(kTextParameterError);
    case ado::kErrErrorsInCommand:
        result = kResultTableNotFound;
        return readText(kTextTableNotFound);
    case ado::kErrAuthFailed:
        result = kResultAuthenticationFailed;
        return readText(kTextAuthenticationFailed);
    case ado::kErrItemNotFound:
        result = kResultFieldNotFound;
        return readText(kTextFieldNotFound);
    case ado::kErrOverflow:
        result = kResultNotConvertible;
        return readText(kTextNoData);
    default:
        result = kResultOtherError;
        return errLine(error.number(), error.description());
    }
}

RowEnd RowReader::read(const ReadRow& row, int32_t& result) {
    if (TableNameHasQuote(row.table)) {
        m_call.log(kLogError, readText(kTextTableNameQuote));
        result = kResultParameterError;
        return RowEnd::LeaveLoop;
    }
    int16_t kind = 0;
    // Checked before a connection is taken. Rows already written stay written when a later row has
    // a bad kind.
    if (!DataKindOf(row.kind, kind)) {
        m_call.log(kLogError, readText(kTextBadDataKind));
        result = kResultParameterError;
        return RowEnd::LeaveLoop;
    }
    // Must stand before `table`: destruction runs in reverse, so the recordset closes before the
    // connection it reads through.
    TakenConnection taken(m_call);
    ado::Recordset table;
    // Runs at most twice, since triedStale allows a single reopening.
    for (bool triedStale = false;;) {
        if (const int32_t code = taken.take(row.database); code != 0) {
            result = code;
            return RowEnd::LeaveLoop;
        }
        try {
            table.Open(ado::quoteIdentifier(row.table), taken.connection(), ado::adOpenDynamic, ado::adLockReadOnly);
            break;
        } catch (const ado::AdoError&) {
            // Only a connection that was already open can be stale. When a fresh one fails, the
            // table itself is taken as the cause and the error is thrown.
            if (m_call.Parameter.ContinuousConnection != 0 && taken.wasOpen() && !triedStale) {
                // A kept connection the database dropped: closed with its line, opened afresh once.
                taken.dropStale();
                triedStale = true;
                continue;
            }
            result = kResultTableNotFound;
            throw TableOpenFailed{readText(kTextTableNotFound) + "( " + row.table + " )"};
        }
    }
    // Row end: the table and a connection kept for no later trigger close with `table` and `taken`.
    if (table.Eof()) {
        m_call.log(kLogError, readText(kTextNoData));
        result = kResultTableNotFound;
        return RowEnd::LeaveLoop;
    }
    int32_t index = -1;
    // The name must match exactly, case included, and the first match ends the search.
    for (int32_t i = 0; i < table.fieldCount() && index < 0; ++i)
        if (table.field(i).Name() == row.field) index = i;
    if (index < 0) {
        m_call.log(kLogError, readText(kTextFieldNotFound));
        result = kResultFieldNotFound;
        return RowEnd::LeaveLoop;
    }
    bool again = false;
    // On Again the result is left untouched, as the repeated row decides it.
    if (!findRecord(table, result, again)) return again ? RowEnd::Again : RowEnd::LeaveLoop;
    const Variant value = table.field(index).Value();
    // A Null ends the read before the device is touched; it is not written as 0 or as empty text.
    if (value.isNull()) {
        m_call.log(kLogError, readText(kTextFieldDataIncorrect) + "( " + row.field + " )");
        result = kResultNotConvertible;
        return RowEnd::LeaveLoop;
    }
    return writeValue(row, kind, value, result) ? RowEnd::Written : RowEnd::LeaveLoop;
}

bool RowReader::findRecord(ado::Recordset& table, int32_t& result, bool& again) {
    const int16_t triggerKind = m_call.TriggerKind;
    if (triggerKind == kKindText) {
        std::string key;
        const Variant& whole = m_call.RecordKey;
        // A text key may come as an array, whose first element is then the key, or as a plain
        // value. An empty array takes the second way.
        if (const automation::SafeArray* array = whole.asArray(); array != nullptr && array->size() > 0) {
            array->at(array->lowerBound(0))->toText(&key);
        } else {
            whole.toText(&key);
        }
        key = cutAtNul(key);
        // The cut key is stored back, so later rows find plain text here and no longer the array.
        m_call.RecordKey = Variant(key);
        table.Find(kKeyField, m_call.RecordKey);
    } else if (isZero(m_call.RecordKey)) {
        // Key 0 means the newest position, not SEQNO 0: the last record is taken without a search.
        // read has already turned away an empty table. A text key "0" does not come here and is
        // searched as text.
        table.MoveLast();
    } else {
        table.Find(kKeyField, m_call.RecordKey);
        // The signed value is searched first and its unsigned form only when that finds nothing,
        // so a column may hold either: -1 becomes 65535 for kind 2 and 4294967295 for kind 6.
        if (table.Eof() && (triggerKind == kKindSigned16 || triggerKind == kKindSigned32) &&
            isNegative(m_call.RecordKey)) {
            double key = 0;
            m_call.RecordKey.toDouble(&key);
            key += triggerKind == kKindSigned16 ? kUnsigned16 : kUnsigned32;
            // 65535 fits a 32-bit integer, but 4294967295 does not, so the 32-bit key stays a
            // double.
            m_call.RecordKey = triggerKind == kKindSigned16 ? Variant(static_cast<int32_t>(key)) : Variant(key);
            // The search has run to the end of the table; repeating the row opens it anew and
            // searches from there.
            again = true;
            return false;
        }
    }
    if (!table.Eof()) return true;
    m_call.log(kLogError, readText(kTextNoData));
    result = kResultNoRecord;
    return false;
}

bool RowReader::writeValue(const ReadRow& row, int16_t kind, const Variant& value, int32_t& result) {
    auto conversionFailed = [&] {
        m_call.log(kLogError, readText(kTextFieldDataIncorrect) + "( " + row.field + " )");
        result = kResultNotConvertible;
        return false;
    };
    std::string text;
    value.toText(&text);
    Variant element;
    int32_t ret = 0;
    if (kind == kKindText) {
        // The cut comes before the trimming, so blanks in front of the NUL go too: "AB", two
        // blanks, a NUL and "x" leave "AB".
        text = cutAtNul(text);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        element = Variant(text);
        // Two per character and one more, counted in characters and not bytes: "AB" gives 5, an
        // empty text 1.
        const auto count = static_cast<uint16_t>(2 * characterCount(text) + 1);
        ret = m_call.easy.WriteDeviceVariantM(m_handle, m_call.NodeName, row.device, element, count,
                                              static_cast<uint16_t>(kind));
    } else {
        if (kind == kKindBit) {
            int16_t v = 0;
            if (value.toI2(&v) != automation::S_OK) return conversionFailed();
            // The lowest bit decides, not whether the value is nonzero: 2 writes 0, while 3 and -3
            // write 1.
            element = Variant(int16_t(v % 2 == 0 ? 0 : 1));
        } else if (kind == kKindHex16 || kind == kKindHex32) {
            int32_t v = 0;
            // The field's text is read as hexadecimal digits even when it looks decimal: "10"
            // writes 16.
            if (automation::hexTextToInteger("&H" + text, kind == kKindHex16 ? 16 : 32, &v) != automation::S_OK) {
                return conversionFailed();
            }
            // The 16-bit kind is narrowed to a signed integer, so "FFFF" is passed as -1.
            element = kind == kKindHex16 ? Variant(static_cast<int16_t>(v)) : Variant(v);
        } else {
            // This way has no conversion failure: a text without a leading number writes 0.
            element = Variant(LeadingNumber(text));
        }
        automation::SafeArray values;
        automation::SafeArray::create(automation::VarType::Variant, {automation::ArrayBound{0, 3}}, &values);
        *values.at(0) = element;
        // Numeric kinds pass an array with the value at index 0 and a count of 1, where text
        // passes the bare variant.
        ret = m_call.easy.WriteDeviceVariantM(m_handle, m_call.NodeName, row.device, Variant(std::move(values)), 1,
                                              static_cast<uint16_t>(kind));
    }
    // Logged before the return code is checked, so a failed write leaves its data and code in the
    // log too.
    m_call.log(kLogInformation, "DB Read Data:" + std::to_string(m_handle) + "," + m_call.NodeName + "," +
                                    row.device + "," + ValueText(element) + ",kind=" + std::to_string(kind) +
                                    ",ret=" + std::to_string(ret));
    if (ret != 0) {
        m_call.log(kLogError, readText(kTextDeviceWriteFailed));
        // The device call's own code becomes the result of the whole read.
        result = ret;
        return false;
    }
    return true;
}

}  // namespace actions::database::read
