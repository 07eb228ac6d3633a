// Printing a sheet: to the default printer, or to a PDF file in the folder that the setting
// CORVANE_PRINT_TO_PDF (environment variable) names.
#pragma once

#include "model_impl.h"

#include <string>

namespace spreadsheet::detail {

// Prints the sheet; throws StatusError or a UNO exception on failure.
void printSheet(BookImpl& book, const css::uno::Reference<css::sheet::XSpreadsheet>& sheet,
                int32_t copies, bool collate);

// The PDF folder when printing goes to files, else empty.
std::string printToPdfFolder();

}  // namespace spreadsheet::detail
