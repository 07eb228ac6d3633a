// Sheet printing through the office: its print call, or its PDF export of the one sheet.
#include "printing.h"

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/view/XPrintable.hpp>

#include <cstdlib>
#include <filesystem>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::UNO_QUERY_THROW;

namespace spreadsheet::detail {

// Sends one sheet either to a PDF file or to a printer, as the environment decides: a non-empty
// CORVANE_PRINT_TO_PDF names the folder for the PDF, while unset or empty means the office's print
// call. The variable is read again for each printSheet call. Both ways pass the sheet object to
// the office as the selection.
std::string printToPdfFolder() {
    const char* folder = std::getenv("CORVANE_PRINT_TO_PDF");
    return folder ? folder : "";
}

namespace {

// A file name part without path separators or other characters that would change the path.
std::string safePart(const std::string& text) {
    std::string out;
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and get replaced as control
    // characters.
    for (unsigned char c : text)
        out += (c < 0x20 || c == '/' || c == '\\' || c == ':') ? '_' : static_cast<char>(c);
    // An underscore in front keeps the part from being empty or a folder reference: ".." becomes
    // "_..".
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out;
}

}  // namespace

void printSheet(BookImpl& book, const Reference<sheet::XSpreadsheet>& sheet, int32_t copies,
                bool collate) {
    const std::string folder = printToPdfFolder();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string stem = std::filesystem::path(book.title).stem().string();
        Reference<frame::XStorable> storable(book.document, UNO_QUERY_THROW);
        // A stored document gives its file's stem instead of the title: Budget.ods with sheet
        // "Q1/Q2" makes Budget_Q1_Q2.pdf.
        if (storable->hasLocation())
            stem =
                std::filesystem::path(urlToPath(toUtf8(storable->getLocation()))).stem().string();
        const std::string base = safePart(stem) + "_" + safePart(sheetNameOf(sheet));
        std::filesystem::path path = std::filesystem::path(folder) / (base + ".pdf");
        // Earlier exports are kept: the next free name ends in _2, then _3.
        for (int n = 2; std::filesystem::exists(path, ec); ++n)
            path = std::filesystem::path(folder) / (base + "_" + std::to_string(n) + ".pdf");
        // The sheet object as the selection exports that sheet alone, with its page settings.
        uno::Sequence<beans::PropertyValue> filterData =
            propertyValues({{"Selection", Any(sheet)}});
        storable->storeToURL(toOUString(pathToUrl(path.string())),
                             propertyValues({{"FilterName", Any(OUString("calc_pdf_Export"))},
                                             {"FilterData", Any(filterData)}}));
        return;
    }
    Reference<view::XPrintable> printable(book.document, UNO_QUERY_THROW);
    // Copies and collation count only here; "Wait" makes the print call synchronous.
    printable->print(propertyValues({{"CopyCount", Any(static_cast<sal_Int16>(copies))},
                                     {"Collate", Any(collate)},
                                     {"Selection", Any(sheet)},
                                     {"Wait", Any(true)}}));
}

}  // namespace spreadsheet::detail
