// A parameter record's fields as one table of member pointers in the order they stand in the
// packed text, so that reading and writing the text (TolEasy's packed-text functions) can never
// disagree on the order or the kind of a field.
#pragma once

#include "actions/common/tol_easy.h"

#include <cstdint>
#include <string>
#include <variant>

namespace actions {

template <class Record>
using PackedField = std::variant<int16_t Record::*, std::string Record::*, int32_t Record::*>;

namespace detail {
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;
}  // namespace detail

// Reads `text` into `record`, field by field; a field the text does not hold (or cannot be
// read) keeps its value.
template <class Record, size_t N>
void readPackedFields(TolEasyApi& easy, const std::string& text, Record& record,
                      const PackedField<Record> (&fields)[N]) {
    const uint32_t reader = easy.CSVToStart(text);
    for (const auto& field : fields) {
        std::visit(detail::Overloaded{
                       [&](int16_t Record::*member) { easy.CSVToShort(reader, record.*member); },
                       [&](std::string Record::*member) { easy.CSVToStr(reader, record.*member); },
                       [&](int32_t Record::*member) { easy.CSVToLong(reader, record.*member); },
                   },
                   field);
    }
    easy.CSVToEnd(reader);
}

// The packed text of `record`, field by field.
template <class Record, size_t N>
std::string writePackedFields(TolEasyApi& easy, const Record& record,
                              const PackedField<Record> (&fields)[N]) {
    const uint32_t builder = easy.ToCSVStart();
    for (const auto& field : fields) {
        std::visit(detail::Overloaded{
                       [&](int16_t Record::*member) { easy.ShortToCSV(builder, record.*member); },
                       [&](std::string Record::*member) { easy.StrToCSV(builder, record.*member); },
                       [&](int32_t Record::*member) { easy.LongToCSV(builder, record.*member); },
                   },
                   field);
    }
    std::string text;
    easy.ToCSVEnd(builder, text);
    return text;
}

}  // namespace actions
