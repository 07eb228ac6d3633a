// The CSV action's 33 parameter values and their packed text, read and written in a fixed order
// through TolEasy's packed-text functions.
#pragma once

#include "actions/common/tol_easy.h"

#include <cstdint>
#include <string>

namespace actions::csv {

// Option values: -1 chosen, 0 not. Check-box values: 1 checked, 0 not.
inline constexpr int16_t kOptionOn = -1;
inline constexpr int16_t kCheckOn = 1;
// Value 13 when no template book is used.
inline constexpr const char* kNoTemplateFile = "#";

// In the order the values stand in the parameter text.
struct CsvActionParameter {
    int16_t FromSram = 0;             // 1
    int16_t FromCard = 0;             // 2
    std::string DataKindText;         // 3: one of texts 81 to 88
    std::string SaveDrive;            // 4
    std::string SaveFolder;           // 5
    std::string FileNameTemplate;     // 6
    int16_t NewBook = 0;              // 7
    int16_t AppendBook = 0;           // 8
    int16_t NoTemplate = 0;           // 9
    int16_t UseTemplate = 0;          // 10
    std::string TemplateDrive;        // 11
    std::string TemplateFolder;       // 12
    std::string TemplateFile;         // 13: "#" when NoTemplate is -1
    int16_t SkipWhenOpen = 0;         // 14
    int16_t TemporaryWhenOpen = 0;    // 15
    int16_t DataWritePattern = 0;     // 16: 1 to 4, 0 never set
    int16_t UseAllCells = 0;          // 17
    int16_t UseDesignatedRange = 0;   // 18
    std::string StartCell;            // 19
    std::string EndCell;              // 20
    int32_t StartRow = 0;             // 21
    int32_t StartColumn = 0;          // 22
    int32_t EndRow = 0;               // 23
    int32_t EndColumn = 0;            // 24
    int16_t ShowExcel = 0;            // 25
    int16_t HideExcel = 0;            // 26
    int16_t TimeStampUsed = 0;        // 27
    int16_t TimeStampNotUsed = 0;     // 28
    int16_t ItemNamesUsed = 0;        // 29
    int16_t ItemNamesNotUsed = 0;     // 30
    int16_t XlsForm = 0;              // 31
    int16_t CsvForm = 0;              // 32
    int16_t ZeroFill = 0;             // 33

    bool operator==(const CsvActionParameter&) const = default;
};

// Reads `parameterString` into `record`, value by value in the order above. Values the text does
// not hold (an empty or short text) keep what `record` held, so a record never read keeps
// DataWritePattern 0. Reports nothing.
void ParseParameter(TolEasyApi& easy, const std::string& parameterString, CsvActionParameter& record);

// Writes `record` as a parameter text and returns it. When NoTemplate is -1, TemplateFile is set
// to "#" first, in the record too.
std::string MakeParameter(TolEasyApi& easy, CsvActionParameter& record);

}  // namespace actions::csv
