// Output book names and the LastBookState file.
#include "report/last_book.h"

#include "report/error_model.h"
#include "report/routines.h"

#include "platform/utf8.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace report {
namespace {

// Names numbered output books and remembers the last one in a small text file next to them. A new
// book takes the last number plus one, a continued one takes the last name and number, and both
// read the file only while no last book is in memory. Neither keeps its choice: DecisionLastBook
// does that and writes the file. A path is returned even when it is too long or the number
// overflowed; the error is then only pending, so callers have to look for it.
constexpr const char* kNameKey = "LastBookName=";
constexpr const char* kNumberKey = "LastBookNo=";
constexpr int32_t kErrOverflow = 6;

// Keys match in any ASCII case: "lastbookno= 12" gives "12".
bool startsWithKey(const std::string& line, const std::string& key, std::string* rest) {
    if (line.size() < key.size() ||
        platform::asciiICompare(std::string_view(line).substr(0, key.size()), key) != 0)
        return false;
    *rest = TrimBlanks(line.substr(key.size()));
    return true;
}

// The text's leading numeric value rounded to an integer; false when it does not fit.
bool leadingNumber(const std::string& text, int32_t* number) {
    const double value = std::strtod(text.c_str(), nullptr);
    // In the default rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
    // "12abc" counts as 12, and text without a number as 0.
    const double rounded = std::nearbyint(value);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(rounded >= std::numeric_limits<int32_t>::min() &&
          rounded <= std::numeric_limits<int32_t>::max()))
        return false;
    *number = static_cast<int32_t>(rounded);
    return true;
}

}  // namespace

std::string CLastBook::LastBookStatePath(const std::string& folder, const std::string& pattern) {
    // The pattern goes in unexpanded, so books of one folder and pattern share one file whatever
    // their numbers.
    return JoinPath(folder, pattern) + ".INI";
}

std::string CLastBook::MakeNewOutBookPath(const std::string& folder, const std::string& pattern,
                                          std::string* name, int32_t* number) {
    // The first new book after a start continues the numbering of the state file.
    if (HasLastBook() || ReadLastBookState(LastBookStatePath(folder, pattern))) {
        // Adding 1 to the largest value would overflow, so the number stays and the error is left
        // pending.
        if (m_number == std::numeric_limits<int32_t>::max()) {
            SetPendingError(kErrOverflow, RunTimeErrorText(kErrOverflow));
            *number = m_number;
        } else {
            *number = m_number + 1;
        }
    } else {
        *number = 1;
    }
    *name = ExpandFileName(pattern, *number);
    return CheckOutBookPath(folder, *name);
}

std::string CLastBook::MakeContinueOutBookPath(const std::string& folder,
                                               const std::string& pattern, std::string* name,
                                               int32_t* number) {
    if (HasLastBook() || ReadLastBookState(LastBookStatePath(folder, pattern))) {
        *name = m_name;
        *number = m_number;
    } else {
        *number = 1;
        *name = ExpandFileName(pattern, 1);
    }
    return CheckOutBookPath(folder, *name);
}

void CLastBook::DecisionLastBook(const std::string& folder, const std::string& pattern,
                                 const std::string& name, int32_t number) {
    // The same book again costs no write; only name and number are compared.
    if (name == m_name && number == m_number) return;
    m_name = name;
    m_number = number;
    WriteLastBookState(LastBookStatePath(folder, pattern));
}

std::string CLastBook::CheckOutBookPath(const std::string& folder, const std::string& name) {
    const std::string path = JoinPath(folder, name);
    // The limits differ by one: a name has to stay below its maximum, while a path may reach it.
    if (static_cast<size_t>(AnsiByteLength(name)) >= kMaxBookNameBytes ||
        static_cast<size_t>(AnsiByteLength(path)) > kMaxBookPathBytes)
        RaiseError(kBookNameTooLong);
    return path;
}

bool CLastBook::ReadLastBookState(const std::string& path) {
    // Cleared before the file is opened, so a missing file leaves no last book in memory.
    m_name.clear();
    m_number = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line, value;
    while (std::getline(in, line)) {
        // Binary reading keeps the carriage return of each "\r\n", which would otherwise end up in
        // the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (startsWithKey(line, kNameKey, &value)) {
            m_name = value;
        } else if (startsWithKey(line, kNumberKey, &value)) {
            if (!leadingNumber(value, &m_number)) {
                // A number that does not fit discards the name as well, so half a state is not
                // used and numbering starts at 1.
                m_name.clear();
                m_number = 0;
                return false;
            }
        }
    }
    return HasLastBook();
}

bool CLastBook::WriteLastBookState(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << kNameKey << m_name << "\r\n" << kNumberKey << m_number << "\r\n";
    // Closing writes out what is still buffered, so a failure at that point shows in the result
    // too.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace report
