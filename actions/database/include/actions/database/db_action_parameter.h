// The database actions' 18 parameter values and their packed text, read and written in a fixed
// order through TolEasy's packed-text functions. The password stands sealed in the text (the
// system home's key, as the access codes), marked, so an older text's plain password still reads.
#pragma once

#include "actions/common/tol_easy.h"

#include <cstdint>
#include <string>

namespace actions::database {

// What an empty text field is written as.
inline constexpr const char* kEmptyField = "#";
// Marks a sealed password in field 2; no password of an older text is a sealed box after it.
inline constexpr const char* kSealedPasswordMark = "{sealed}";
// Driver names the connection code tells apart.
inline constexpr const char* kDriverDsn = "DSN";
inline constexpr const char* kDriverOracle = "Oracle ODBC Driver";

// Defaults and ranges.
inline constexpr int32_t kDefaultConnectionTime = 10;
inline constexpr int32_t kDefaultRetryCount = 3;
inline constexpr int32_t kDefaultDisconnectTime = 5;

// Yes/no values: option -1 chosen, check box 1 checked.
inline constexpr int16_t kOptionOn = -1;
inline constexpr int16_t kCheckOn = 1;

// In the order the values stand in the parameter text.
struct DbActionParameter {
    std::string LoginName;             // 1
    std::string PassWord;              // 2: plain here, sealed in the text
    std::string ServerName;            // 3
    int16_t DirectAccess = 0;          // 4: -1 direct (workbook), 0 indirect (mapping file)
    std::string Drive;                 // 5
    std::string Folder;                // 6
    std::string MappingFile;           // 7: may hold %Y %M %D %h %m %s
    std::string TableName;             // 8
    int16_t WriteNodeName = 0;         // 9
    std::string NodeNameField;         // 10
    int16_t WriteTime = 0;             // 11
    std::string TimeField;             // 12
    int32_t ServerConnectionTime = 0;  // 13: seconds
    int32_t RetryCount = 0;            // 14
    std::string DriverName;            // 15: a driver of the list, or "DSN"
    int16_t ContinuousConnection = 0;  // 16
    int16_t UseDisconnectTime = 0;     // 17
    int32_t DisconnectTime = 0;        // 18: minutes

    bool operator==(const DbActionParameter&) const = default;

    // Connection time 10, retries 3, disconnect time 5; nothing else changes.
    void SetDefaults();
};

// Reads `parameterString` into `record`, all 18 values in order: "#" reads as empty, a
// connection time or disconnect time of 0 as 10 and 5, a sealed password as its plain text.
// Values the text does not hold keep what `record` held. Reports nothing.
void ParseParameter(TolEasyApi& easy, const std::string& parameterString, DbActionParameter& record);

// Writes `record` as a parameter text: empty texts as "#" (in the record too), the password
// sealed (written as empty when no key can be had: never in the clear).
std::string MakeParameter(TolEasyApi& easy, DbActionParameter& record);

// The system's environment folder: "Dir" of the environment key, "" when missing.
std::string GetEnvironmentDir();

}  // namespace actions::database
