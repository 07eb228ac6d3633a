// The parameter text of a CSV action: one table of the 33 values in their order and kinds serves
// both directions, so reading and writing can never disagree on the order.
#include "actions/csv/csv_action_parameter.h"

#include <variant>

namespace actions::csv {
namespace {

using Field = std::variant<int16_t CsvActionParameter::*, std::string CsvActionParameter::*,
                           int32_t CsvActionParameter::*>;

using P = CsvActionParameter;
// The position in this table is the position in the parameter text. Moving or inserting an entry
// shifts the values behind it, so texts stored earlier would be read into the wrong fields.
const Field kFields[] = {
    &P::FromSram,         &P::FromCard,          &P::DataKindText,     &P::SaveDrive,
    &P::SaveFolder,       &P::FileNameTemplate,  &P::NewBook,          &P::AppendBook,
    &P::NoTemplate,       &P::UseTemplate,       &P::TemplateDrive,    &P::TemplateFolder,
    &P::TemplateFile,     &P::SkipWhenOpen,      &P::TemporaryWhenOpen, &P::DataWritePattern,
    &P::UseAllCells,      &P::UseDesignatedRange, &P::StartCell,        &P::EndCell,
    &P::StartRow,         &P::StartColumn,       &P::EndRow,           &P::EndColumn,
    &P::ShowExcel,        &P::HideExcel,         &P::TimeStampUsed,    &P::TimeStampNotUsed,
    &P::ItemNamesUsed,    &P::ItemNamesNotUsed,  &P::XlsForm,          &P::CsvForm,
    &P::ZeroFill,
};
// Catches an added or lost entry, but not two entries that were swapped.
static_assert(std::size(kFields) == 33);

// Joins one lambda per field kind into a single visitor. A new kind in Field without a matching
// lambda fails to compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

// Reads the values one after another from a single reader, so each call depends on those before
// it. The record is not cleared first; a caller wanting defaults must pass a fresh one.
void ParseParameter(TolEasyApi& easy, const std::string& parameterString, CsvActionParameter& record) {
    const uint32_t reader = easy.CSVToStart(parameterString);
    // A value that is missing or unreadable leaves the record's field as it was.
    for (const Field& field : kFields) {
        std::visit(Overloaded{
                       [&](int16_t P::*member) { easy.CSVToShort(reader, record.*member); },
                       [&](std::string P::*member) { easy.CSVToStr(reader, record.*member); },
                       [&](int32_t P::*member) { easy.CSVToLong(reader, record.*member); },
                   },
                   field);
    }
    // Ends the reader opened above; each start needs its end.
    easy.CSVToEnd(reader);
}

std::string MakeParameter(TolEasyApi& easy, CsvActionParameter& record) {
    const uint32_t builder = easy.ToCSVStart();
    // Must come before the loop, because the loop copies TemplateFile into the text. It also
    // changes the caller's record, replacing a file name chosen earlier, which is why the record
    // is not const.
    if (record.NoTemplate == kOptionOn) record.TemplateFile = kNoTemplateFile;
    for (const Field& field : kFields) {
        std::visit(Overloaded{
                       [&](int16_t P::*member) { easy.ShortToCSV(builder, record.*member); },
                       [&](std::string P::*member) { easy.StrToCSV(builder, record.*member); },
                       [&](int32_t P::*member) { easy.LongToCSV(builder, record.*member); },
                   },
                   field);
    }
    std::string text;
    // Closes the builder and delivers the finished text in one step.
    easy.ToCSVEnd(builder, text);
    return text;
}

}  // namespace actions::csv
