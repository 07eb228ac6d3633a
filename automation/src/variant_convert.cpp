// Conversions between variant types the way automation does them: numbers are range checked,
// half-way values round to even, texts are read and written in the C locale, true is -1.
#include "automation/safe_array.h"
#include "automation/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace automation {

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Reads "yyyy-mm-dd[ hh:mm[:ss]]" or "yyyy/mm/dd ..." as an automation date.
bool parseDate(std::string_view text, double* out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    char sep1 = 0, sep2 = 0;
    // sscanf needs a null-terminated text, which a string_view does not promise.
    std::string copy(text);
    int read =
        std::sscanf(copy.c_str(), "%d%c%d%c%d %d:%d:%lf", &y, &sep1, &mo, &sep2, &d, &h, &mi, &s);
    // sscanf returns how many fields it filled: "2024-03-05" gives 5 and leaves the time at 0,
    // "2024-03-05 14:30" gives 7. Both separators must match, so "2024-03/05" fails.
    if (read < 5 || sep1 != sep2 || (sep1 != '-' && sep1 != '/')) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
        s >= 60 || y < 100 || y > 9999) {
        return false;
    }
    *out = makeDate(y, mo, d, h, mi, s);
    return true;
}

// Reads a number from text; false when the text is no number.
bool parseNumber(std::string_view text, double* out) {
    text = trim(text);
    // from_chars accepts a minus sign but no plus, so a leading plus is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12abc" is no number; isfinite refuses "inf" and "nan",
    // which from_chars accepts.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

std::string formatDouble(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string formatCurrency(int64_t scaled) {
    bool negative = scaled < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude no
    // int64_t can hold.
    uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    std::string text = std::to_string(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction) {
        char digits[8];
        // Four digits keep the leading zeros: -10050 has whole part 1 and fraction 0050, which
        // loses its last zero and becomes "-1.005".
        std::snprintf(digits, sizeof(digits), ".%04u", static_cast<unsigned>(fraction));
        std::string f(digits);
        while (f.back() == '0') f.pop_back();
        text += f;
    }
    return negative ? "-" + text : text;
}

std::string formatDate(double date) {
    DateParts p = splitDate(date);
    char buffer[64];
    int whole = static_cast<int>(p.second);
    // Midnight is written without a time: 1.0 becomes "1899-12-31" and 1.5 becomes "1899-12-31
    // 12:00:00".
    if (p.hour == 0 && p.minute == 0 && whole == 0) {
        std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d", p.year, p.month, p.day);
    } else {
        std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month,
                      p.day, p.hour, p.minute, whole);
    }
    return buffer;
}

// The value as a double for numeric conversions; S_OK, or the reason it has none.
HRESULT numericValue(const Variant& v, double* out) {
    switch (v.type()) {
        case VarType::Empty:
            *out = 0;
            return S_OK;
        case VarType::I2:
            *out = v.asI2();
            return S_OK;
        case VarType::I4:
            *out = v.asI4();
            return S_OK;
        case VarType::R8:
            *out = v.asDouble();
            return S_OK;
        case VarType::Date:
            *out = v.asDate();
            return S_OK;
        case VarType::Currency:
            *out = static_cast<double>(v.asCurrency()) / 10000.0;
            return S_OK;
        case VarType::Bool:
            *out = v.asBool() ? -1 : 0;
            return S_OK;
        case VarType::Text: {
            // Number first, then true or false, then a date; each attempt writes *out only when it
            // succeeds.
            if (parseNumber(v.asText(), out)) return S_OK;
            if (equalsNoCase(trim(v.asText()), "true")) {
                *out = -1;
                return S_OK;
            }
            if (equalsNoCase(trim(v.asText()), "false")) {
                *out = 0;
                return S_OK;
            }
            if (parseDate(trim(v.asText()), out)) return S_OK;
            return DISP_E_TYPEMISMATCH;
        }
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

template <class Int>
HRESULT toInteger(double value, Int* out) {
    double rounded = std::nearbyint(value);  // the default mode rounds half-way values to even
    // Rounding comes before the range test: for I2, 32767.4 fits as 32767 while 32767.5 rounds to
    // 32768 and overflows. Both comparisons are false for NaN, so the negated form reports it as
    // overflow too.
    if (!(rounded >= std::numeric_limits<Int>::min() &&
          rounded <= std::numeric_limits<Int>::max())) {
        return DISP_E_OVERFLOW;
    }
    *out = static_cast<Int>(rounded);
    return S_OK;
}

}  // namespace

HRESULT Variant::changeType(VarType to, Variant* out) const {
    if (out == nullptr) return E_POINTER;
    const Variant& self = deref();
    if (self.isArray()) {
        if (to != self.type() && to != VarType::Variant) return DISP_E_TYPEMISMATCH;
        *out = self;
        return S_OK;
    }
    VarType from = self.type();
    // Copies the resolved target, not the reference to it.
    if (to == from || to == VarType::Variant) {
        *out = self;
        return S_OK;
    }
    // Null to Null and Null to Variant have been answered above; no other target accepts Null.
    if (from == VarType::Null) return to == VarType::Null ? S_OK : DISP_E_TYPEMISMATCH;
    if (from == VarType::Object || from == VarType::Error) return DISP_E_TYPEMISMATCH;
    switch (to) {
        case VarType::Empty:
            *out = Variant();
            return S_OK;
        case VarType::Null:
            *out = Variant::null();
            return S_OK;
        case VarType::Text: {
            std::string text;
            switch (from) {
                case VarType::Empty:
                    break;
                case VarType::I2:
                    text = std::to_string(self.asI2());
                    break;
                case VarType::I4:
                    text = std::to_string(self.asI4());
                    break;
                case VarType::R8:
                    text = formatDouble(self.asDouble());
                    break;
                case VarType::Currency:
                    text = formatCurrency(self.asCurrency());
                    break;
                case VarType::Date:
                    text = formatDate(self.asDate());
                    break;
                case VarType::Bool:
                    text = self.asBool() ? "True" : "False";
                    break;
                default:
                    return DISP_E_TYPEMISMATCH;
            }
            *out = Variant(std::move(text));
            return S_OK;
        }
        case VarType::Bool: {
            if (from == VarType::Text) {
                std::string_view t = trim(self.asText());
                if (equalsNoCase(t, "true")) {
                    *out = Variant(true);
                    return S_OK;
                }
                if (equalsNoCase(t, "false")) {
                    *out = Variant(false);
                    return S_OK;
                }
            }
            // Any other text must have a numeric value: "0" is false, "2.5" is true, "yes" is a
            // type mismatch.
            double number = 0;
            if (HRESULT hr = numericValue(self, &number); FAILED(hr)) return hr;
            *out = Variant(number != 0);
            return S_OK;
        }
        case VarType::Date: {
            double number = 0;
            if (from == VarType::Text && parseDate(trim(self.asText()), &number)) {
                *out = Variant::date(number);
                return S_OK;
            }
            // A text that is no date may still be a day number: "1.5" becomes noon on 1899-12-31.
            if (HRESULT hr = numericValue(self, &number); FAILED(hr)) return hr;
            // The range automation dates cover: years 100 to 9999.
            if (number < -657434.0 || number >= 2958466.0) return DISP_E_OVERFLOW;
            *out = Variant::date(number);
            return S_OK;
        }
        case VarType::Error:
            return DISP_E_TYPEMISMATCH;
        case VarType::Object:
            return DISP_E_TYPEMISMATCH;
        default:
            break;
    }
    // "&H" texts convert as a bit pattern of the target's own width, never widened from 16 bits.
    if (from == VarType::Text && (to == VarType::I2 || to == VarType::I4)) {
        const std::string_view t = trim(self.asText());
        if (t.size() >= 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h')) {
            int32_t value = 0;
            // "&HFFFF" gives -1 for I2 and 65535 for I4, and "&H10000" overflows I2.
            if (HRESULT hr = hexTextToInteger(t, to == VarType::I2 ? 16 : 32, &value); FAILED(hr))
                return hr;
            *out = to == VarType::I2 ? Variant(static_cast<int16_t>(value)) : Variant(value);
            return S_OK;
        }
    }
    double number = 0;
    if (HRESULT hr = numericValue(self, &number); FAILED(hr)) return hr;
    switch (to) {
        case VarType::I2: {
            int16_t value = 0;
            if (HRESULT hr = toInteger(number, &value); FAILED(hr)) return hr;
            *out = Variant(value);
            return S_OK;
        }
        case VarType::I4: {
            int32_t value = 0;
            if (HRESULT hr = toInteger(number, &value); FAILED(hr)) return hr;
            *out = Variant(value);
            return S_OK;
        }
        case VarType::R8:
            *out = Variant(number);
            return S_OK;
        case VarType::Currency: {
            if (from == VarType::I2 || from == VarType::I4) {
                *out = Variant::currency(int64_t(from == VarType::I2 ? self.asI2() : self.asI4()) *
                                         10000);
                return S_OK;
            }
            int64_t scaled = 0;
            // Rounds to four decimals: 1.23456 becomes 12345.6 and is stored as 12346, that is
            // 1.2346.
            if (HRESULT hr = toInteger(number * 10000.0, &scaled); FAILED(hr)) return hr;
            *out = Variant::currency(scaled);
            return S_OK;
        }
        default:
            return DISP_E_BADVARTYPE;
    }
}

HRESULT Variant::toI2(int16_t* out) const {
    if (!isArray() && type() == VarType::I2) {
        *out = asI2();
        return S_OK;
    }
    Variant v;
    HRESULT hr = changeType(VarType::I2, &v);
    if (SUCCEEDED(hr)) *out = v.asI2();
    return hr;
}

HRESULT Variant::toI4(int32_t* out) const {
    if (!isArray() && type() == VarType::I4) {
        *out = asI4();
        return S_OK;
    }
    Variant v;
    HRESULT hr = changeType(VarType::I4, &v);
    if (SUCCEEDED(hr)) *out = v.asI4();
    return hr;
}

HRESULT Variant::toDouble(double* out) const {
    if (!isArray() && type() == VarType::R8) {
        *out = asDouble();
        return S_OK;
    }
    Variant v;
    HRESULT hr = changeType(VarType::R8, &v);
    if (SUCCEEDED(hr)) *out = v.asDouble();
    return hr;
}

HRESULT Variant::toBool(bool* out) const {
    Variant v;
    HRESULT hr = changeType(VarType::Bool, &v);
    if (SUCCEEDED(hr)) *out = v.asBool();
    return hr;
}

HRESULT Variant::toText(std::string* out) const {
    if (!isArray() && type() == VarType::Text) {
        *out = asText();
        return S_OK;
    }
    Variant v;
    HRESULT hr = changeType(VarType::Text, &v);
    if (SUCCEEDED(hr)) *out = v.asText();
    return hr;
}

// Days from 1899-12-30 by the civil-from-days method (proleptic Gregorian).
namespace {
// The result counts days from 1970-01-01, negative before it; makeDate subtracts kEpochDays to
// count from 1899-12-30.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the end.
    y -= m <= 2;
    // An era is 400 years or 146097 days. Subtracting 399 makes the division round down for
    // negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Five months from March take 31 + 30 + 31 + 30 + 31 = 153 days, and the formula spreads them:
    // July is month 4, (153 * 4 + 2) / 5 = 122 days after 1 March.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
// Works out to -25569: era 4, year 299 of it, day 304 of that year, so 584388 + 109511 - 719468.
const int64_t kEpochDays = daysFromCivil(1899, 12, 30);
}  // namespace

double makeDate(int year, int month, int day, int hour, int minute, double second) {
    double days = static_cast<double>(
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochDays);
    // 1899-12-29 06:00 has days -1 and time 0.25 and becomes -1.25; adding would give -0.75, which
    // splitDate reads as 18:00 on 1899-12-30.
    double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before the epoch the fraction still counts forward from midnight, away from zero.
    return days < 0 ? days - time : days + time;
}

DateParts splitDate(double date) {
    // Truncation toward zero and fabs undo the rule for negative dates: -1.25 splits into day -1
    // and 0.25, which is 06:00.
    double whole = std::trunc(date);
    double fraction = std::fabs(date - whole);
    // Rounding to the nearest second absorbs binary fractions that fall just below it, and makes
    // the returned second a whole number.
    int64_t seconds = static_cast<int64_t>(std::llround(fraction * 86400.0));
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += date < 0 ? -1 : 1;
    }
    // Days since 1 March of year 0, the start of an era; date 0 gives 693899.
    int64_t z = static_cast<int64_t>(whole) + kEpochDays + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing by 365. For date 0, doe is 109511 and
    // (109511 - 75 + 2 - 0) / 365 gives year 299.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Month 0 is March, so 10 and 11 are January and February, which belong to the next calendar
    // year; the line below adds it.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    return DateParts{static_cast<int>(y),
                     static_cast<int>(m),
                     static_cast<int>(d),
                     static_cast<int>(seconds / 3600),
                     static_cast<int>((seconds / 60) % 60),
                     static_cast<double>(seconds % 60)};
}

}  // namespace automation

namespace automation {

HRESULT hexTextToInteger(std::string_view text, int bits, int32_t* out) {
    text = trim(text);
    // At least one digit must follow the prefix.
    if (text.size() < 3 || text[0] != '&' || (text[1] != 'H' && text[1] != 'h')) return DISP_E_TYPEMISMATCH;
    text.remove_prefix(2);
    uint64_t value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return DISP_E_TYPEMISMATCH;
        }
        value = value * 16 + static_cast<uint64_t>(digit);
        // Testing after each digit keeps value below 2^36, so a long text cannot wrap it; leading
        // zeros do no harm.
        if (value > 0xFFFFFFFFull) return DISP_E_OVERFLOW;
    }
    const uint64_t limit = bits == 16 ? 0xFFFFull : 0xFFFFFFFFull;
    // The bits are then taken as a signed number of that width: "&H8000" gives -32768 with 16 bits
    // and 32768 with 32.
    if (value > limit) return DISP_E_OVERFLOW;
    *out = bits == 16 ? static_cast<int16_t>(static_cast<uint16_t>(value))
                      : static_cast<int32_t>(static_cast<uint32_t>(value));
    return S_OK;
}

}  // namespace automation
