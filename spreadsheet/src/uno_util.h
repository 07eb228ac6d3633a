// Small helpers around UNO: text conversion, property access, file URLs, units.
#pragma once

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <rtl/ustring.hxx>

#include <initializer_list>
#include <string>
#include <utility>

namespace spreadsheet {

namespace css = ::com::sun::star;
using ::rtl::OUString;

inline OUString toOUString(const std::string& s) {
    return OUString(s.data(), static_cast<sal_Int32>(s.size()), RTL_TEXTENCODING_UTF8);
}

inline std::string toUtf8(const OUString& s) {
    return ::rtl::OUStringToOString(s, RTL_TEXTENCODING_UTF8).getStr();
}

// A file path as a file URL (absolute; relative paths are taken from the working folder).
std::string pathToUrl(const std::string& path);
// A file URL as a path; empty for anything that is not a file URL.
std::string urlToPath(const std::string& url);

inline css::uno::Sequence<css::beans::PropertyValue> propertyValues(
    std::initializer_list<std::pair<const char*, css::uno::Any>> values) {
    css::uno::Sequence<css::beans::PropertyValue> seq(static_cast<sal_Int32>(values.size()));
    auto* out = seq.getArray();
    for (const auto& [name, value] : values) {
        out->Name = OUString::createFromAscii(name);
        out->Value = value;
        ++out;
    }
    return seq;
}

template <class T>
T getProperty(const css::uno::Reference<css::uno::XInterface>& object, const char* name) {
    css::uno::Reference<css::beans::XPropertySet> props(object, css::uno::UNO_QUERY_THROW);
    T value{};
    props->getPropertyValue(OUString::createFromAscii(name)) >>= value;
    return value;
}

template <class T>
void setProperty(const css::uno::Reference<css::uno::XInterface>& object, const char* name,
                 const T& value) {
    css::uno::Reference<css::beans::XPropertySet> props(object, css::uno::UNO_QUERY_THROW);
    props->setPropertyValue(OUString::createFromAscii(name), css::uno::Any(value));
}

// Sheet geometry comes in 1/100 mm; the object model speaks points (1/72 inch).
inline double hmmToPoints(sal_Int32 hmm) {
    return hmm * 72.0 / 2540.0;
}
inline sal_Int32 pointsToHmm(double points) {
    return static_cast<sal_Int32>(points * 2540.0 / 72.0 + (points >= 0 ? 0.5 : -0.5));
}

}  // namespace spreadsheet
