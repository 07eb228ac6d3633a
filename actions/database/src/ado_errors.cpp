// ADO error numbers from ODBC diagnostics, connection strings and quoted identifiers.
#include "actions/database/ado.h"

#include <cstring>

namespace actions::database::ado {
namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// SQLite result codes the SQLite3 driver reports as native codes.
constexpr int32_t kSqliteError = 1;
constexpr int32_t kSqliteBusy = 5;
constexpr int32_t kSqliteLocked = 6;
constexpr int32_t kSqliteCantOpen = 14;
constexpr int32_t kSqliteConstraint = 19;
constexpr int32_t kSqliteMismatch = 20;
constexpr int32_t kSqliteNotADatabase = 26;

// The server's own SQLSTATE of a refused PostgreSQL connect, read from its message (the driver
// reports them all as 08001).
std::string serverStateOfRefusal(const std::string& message) {
    if (contains(message, "authentication failed") || contains(message, "no pg_hba.conf entry") ||
        contains(message, "no password supplied")) {
        return "28P01";
    }
    if (contains(message, "permission denied")) return "42501";
    return {};
}

}  // namespace

int32_t errorNumberFor(const std::string& sqlStateIn, int32_t nativeCode, const std::string& message,
                       bool connecting) {
    std::string sqlState = sqlStateIn;
    if (connecting && sqlState == "08001") {
        const std::string server = serverStateOfRefusal(message);
        if (!server.empty()) sqlState = server;
    }
    if (startsWith(sqlState, "28")) return kErrAuthFailed;
    if (sqlState == "42501") return kErrPermissionDenied;
    if (startsWith(sqlState, "08") || startsWith(sqlState, "HYT") || sqlState == "IM002" ||
        sqlState == "IM003" || sqlState == "3D000") {
        return kErrFail;
    }
    if (startsWith(sqlState, "42")) return kErrErrorsInCommand;
    if (sqlState == "07002") return kErrParamNotOptional;
    if (sqlState == "22003") return kErrOverflow;
    if (startsWith(sqlState, "22")) return kErrCantConvertValue;
    if (startsWith(sqlState, "23")) return kErrIntegrityViolation;
    if (sqlState == "HY000" || sqlState.empty()) {
        // The SQLite3 driver's general errors carry SQLite's result code.
        switch (nativeCode) {
        case kSqliteError:
            return kErrErrorsInCommand;
        case kSqliteBusy:
        case kSqliteLocked:
        case kSqliteCantOpen:
        case kSqliteNotADatabase:
            return kErrFail;
        case kSqliteConstraint:
            return kErrIntegrityViolation;
        case kSqliteMismatch:
            return kErrCantConvertValue;
        default:
            break;
        }
        if (connecting) return kErrFail;
    }
    return kErrErrorsOccurred;
}

std::string odbcConnectionString(const std::vector<std::pair<std::string, std::string>>& attributes) {
    std::string text;
    for (const auto& [keyword, value] : attributes) {
        text += keyword;
        text += '=';
        // Plain values go as they are (several drivers read braces only around some keywords);
        // a value that could end its attribute or start another goes in braces.
        const bool needsBraces = value.find_first_of(";{}") != std::string::npos ||
                                 (!value.empty() && (value.front() == ' ' || value.back() == ' '));
        if (!needsBraces) {
            text += value;
        } else {
            text += '{';
            for (char c : value) {
                text += c;
                if (c == '}') text += '}';
            }
            text += '}';
        }
        text += ';';
    }
    return text;
}

std::string quoteIdentifier(const std::string& name) {
    std::string text = "\"";
    for (char c : name) {
        text += c;
        if (c == '"') text += '"';
    }
    return text + "\"";
}

std::string unquoteIdentifier(const std::string& source) {
    if (source.size() < 2 || source.front() != '"' || source.back() != '"') return source;
    std::string name;
    for (size_t i = 1; i + 1 < source.size(); ++i) {
        if (source[i] == '"') {
            if (i + 2 < source.size() && source[i + 1] == '"') {
                name += '"';
                ++i;
                continue;
            }
            return source;  // a lone quote inside: not one identifier
        }
        name += source[i];
    }
    return name;
}

}  // namespace actions::database::ado
