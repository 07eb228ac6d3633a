// Macro lookup in the book's Basic libraries and the call through the script provider.
#include "macro_runner.h"

#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/script/provider/XScriptProvider.hpp>
#include <com/sun/star/script/provider/XScriptProviderSupplier.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/DateTime.hpp>

#include <cctype>
#include <regex>

using namespace ::com::sun::star;
using ::com::sun::star::uno::Any;
using ::com::sun::star::uno::Reference;
using ::com::sun::star::uno::UNO_QUERY;
using ::com::sun::star::uno::UNO_QUERY_THROW;

namespace spreadsheet::detail {
namespace {

// Resolves a macro name written by a user to a script URL and calls the macro with cell values.
// runMacro asks macroScriptUrl first; that splits the name at its dots, checks the parts, then
// walks libraries and modules until a module's source declares the name. An empty URL is the sign
// for "not found", which runMacro turns into an error before it asks for a script provider. toAny
// and fromAny carry the arguments in and the result out.
std::vector<std::string> splitDots(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// An empty part fails too, so "Module1." and ".Run" are refused. The loop takes unsigned char
// because isalnum is undefined for negative values, which bytes of UTF-8 text can be.
bool isPlainName(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s) {
        if (!std::isalnum(c) && c != '_') return false;
    }
    return true;
}

// True when the module's source declares a Sub or Function of that name.
bool declares(const std::string& source, const std::string& name) {
    // The name goes into the pattern unescaped, so it must have passed isPlainName. The closing \b
    // keeps "Run" from matching "Sub RunAll", and ^ with multiline lets a declaration start on a
    // later line of the module.
    const std::regex pattern(
        "^[ \\t]*((public|private|static)[ \\t]+)*(sub|function)[ \\t]+" + name + "\\b",
        std::regex::icase | std::regex::multiline);
    return std::regex_search(source, pattern);
}

}  // namespace

std::string macroScriptUrl(BookImpl& book, const std::string& macroText) {
    std::string macro = macroText;
    // Cut before splitting, or a dot in the book's name would count as a separator:
    // "Book1.ods!Module1.Run" becomes "Module1.Run", two parts.
    if (size_t bang = macro.find('!'); bang != std::string::npos) macro = macro.substr(bang + 1);
    std::vector<std::string> parts = splitDots(macro);
    if (parts.size() > 3) return {};
    for (const auto& p : parts) {
        // Names go into a script URL: only plain identifiers may.
        if (!isPlainName(p)) return {};
    }
    Reference<script::XLibraryContainer> libraries(
        getProperty<Reference<script::XLibraryContainer>>(book.document, "BasicLibraries"));
    if (!libraries.is()) return {};
    Reference<container::XNameAccess> libraryNames(libraries, UNO_QUERY_THROW);
    const std::string& name = parts.back();
    for (const OUString& libName : libraryNames->getElementNames()) {
        const std::string lib = toUtf8(libName);
        // Basic names ignore case, hence strcasecmp. A library that is not the one asked for is
        // skipped before it is loaded.
        if (parts.size() == 3 && strcasecmp(lib.c_str(), parts[0].c_str()) != 0) continue;
        if (!libraries->isLibraryLoaded(libName)) libraries->loadLibrary(libName);
        Reference<container::XNameAccess> modules(libraryNames->getByName(libName), UNO_QUERY);
        if (!modules.is()) continue;
        for (const OUString& moduleName : modules->getElementNames()) {
            const std::string module = toUtf8(moduleName);
            // The module is the part before the last: index 0 of "Module1.Run", index 1 of
            // "Standard.Module1.Run". A bare "Run" skips this test, and the first module found to
            // declare it wins.
            if (parts.size() >= 2 &&
                strcasecmp(module.c_str(), parts[parts.size() - 2].c_str()) != 0)
                continue;
            OUString source;
            modules->getByName(moduleName) >>= source;
            if (declares(toUtf8(source), name)) {
                return "vnd.sun.star.script:" + lib + "." + module + "." + name +
                       "?language=Basic&location=document";
            }
        }
    }
    return {};
}

Any toAny(const CellValue& value) {
    switch (value.kind) {
        case CellValue::Kind::Empty:
            return Any();
        case CellValue::Kind::Number:
            return Any(value.number);
        // A date travels as its plain serial number, so the macro receives a Double and not a date
        // type.
        case CellValue::Kind::Date:
            return Any(value.number);
        case CellValue::Kind::Boolean:
            return Any(value.number != 0);
        case CellValue::Kind::Text:
            return Any(toOUString(value.text));
    }
    return Any();
}

CellValue fromAny(const Any& value) {
    switch (value.getValueTypeClass()) {
        case uno::TypeClass_VOID:
            return CellValue::empty();
        case uno::TypeClass_BOOLEAN:
            return CellValue::fromBool(value.get<bool>());
        case uno::TypeClass_STRING:
            return CellValue::fromText(toUtf8(value.get<OUString>()));
        case uno::TypeClass_BYTE:
        case uno::TypeClass_SHORT:
        case uno::TypeClass_UNSIGNED_SHORT:
        case uno::TypeClass_LONG:
        case uno::TypeClass_UNSIGNED_LONG:
        case uno::TypeClass_HYPER:
        case uno::TypeClass_FLOAT:
        case uno::TypeClass_DOUBLE: {
            double d = 0;
            value >>= d;
            return CellValue::fromNumber(d);
        }
        default:
            // Arrays, structs and objects have no cell form and come back empty, just like a macro
            // that returns nothing.
            return CellValue::empty();
    }
}

CellValue runMacro(BookImpl& book, const std::string& macro, const std::vector<CellValue>& args) {
    const std::string url = macroScriptUrl(book, macro);
    if (url.empty())
        fail(ErrorCode::NotFound, "The macro '" + macro + "' cannot be found in the book");
    Reference<script::provider::XScriptProviderSupplier> supplier(book.document, UNO_QUERY_THROW);
    Reference<script::provider::XScript> script =
        supplier->getScriptProvider()->getScript(toOUString(url));
    uno::Sequence<Any> params(static_cast<sal_Int32>(args.size()));
    for (size_t i = 0; i < args.size(); ++i) params.getArray()[i] = toAny(args[i]);
    // invoke reports changed by-reference arguments through these two. They are dropped here, so
    // the caller sees just the return value.
    uno::Sequence<sal_Int16> outIndex;
    uno::Sequence<Any> outValues;
    return fromAny(script->invoke(params, outIndex, outValues));
}

}  // namespace spreadsheet::detail
