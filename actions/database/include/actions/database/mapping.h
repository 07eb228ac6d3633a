// What the database engines share about mapping rows: the data kinds a device is read in and the
// value each gives the database, the check of a row's kind, and the date and time escapes of a
// mapping file's name.
#pragma once

#include "actions/common/tol_easy.h"

#include "automation/variant.h"

#include <cstdint>
#include <functional>
#include <string>

namespace actions::database {

// DeviceDataKind: 1 bit, 2 signed 16, 3 unsigned 16, 4 16-bit hex, 5 BCD 16, 6 signed 32,
// 7 unsigned 32, 8 32-bit hex, 9 BCD 32, 10 float, 11 double, 12 string.
inline constexpr int16_t kFirstKind = 1;
inline constexpr int16_t kLastKind = 12;
inline constexpr int16_t kKindText = 12;
// The kind a store row gets when its device could not be read.
inline constexpr int16_t kKindUnread = -1;
// Length of a string read.
inline constexpr size_t kStringReadLength = 255;

// Mapping columns, from 1.
inline constexpr int kColumnDatabase = 1;
inline constexpr int kColumnTable = 2;
inline constexpr int kColumnDevice = 3;
inline constexpr int kColumnField = 4;
inline constexpr int kColumnKind = 5;

// The kind of a column-5 value: a number from 1 to 12 (a fraction rounds half to even). False for
// anything else (not a number, out of range).
bool DataKindOf(const automation::Variant& cell, int16_t& kind);

// Reads the device in `kind` on `node` through the server handle and gives the value the database
// gets (numbers, hexadecimal text or the device text); returns the read's code (0 success).
int32_t ReadDeviceValue(TolEasyApi& easy, uint32_t handle, const std::string& node,
                        const std::string& device, int16_t kind, automation::Variant& value);

// The value as the text a store row and the log line carry.
std::string ValueText(const automation::Variant& value);

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
using Clock = std::function<LocalTime()>;
LocalTime systemLocalTime();
// The date and time as a variant date.
automation::Variant DateValue(const LocalTime& time);

// `name` with %Y %M %D %h (each after "_" unless first) and %m %s replaced from one reading of
// the clock; any other "%" stays, and the next character is read afresh.
std::string ExpandFileName(const std::string& name, const Clock& clock = systemLocalTime);

}  // namespace actions::database
