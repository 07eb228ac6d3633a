// The two backup file forms, below CDeviceBackupFile: ".bin" heads, CSV heads and lines, and the
// texts of one value.
#pragma once

#include "quillon/device_backup_file.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace quillon::backup_io {

// ".bin": writes the current 76-byte head; reads either head form (0 or 40006; `head` may be null
// when the caller only skips it). A field length of 0 or above 32 is refused.
bool writeBinHead(std::FILE* file, const std::string& node, const std::string& device, uint16_t count,
                  uint32_t deviceLength);
uint32_t readBinHead(std::FILE* file, BackupFileHead* head);

// CSV lines. readLine: false at the end of the file with nothing read (`error` set when the read
// itself failed). The line end (CR LF or LF) is never part of the line, a line is kept to the
// buffer's 259 bytes without cutting a character, and the rest of a longer line is passed over.
bool readLine(std::FILE* file, std::string& line, bool& error);
// Not empty after its leading white space, and not beginning with an apostrophe or a comma.
bool isSignificant(const std::string& line);
bool writeCsvHead(std::FILE* file, const std::string& node, const std::string& device, uint16_t count,
                  uint32_t deviceLength, int format, std::time_t time);
// Reads past the six key lines and "Data,Comment": 0, 40029 at the end of the file, 40005.
uint32_t skipCsvHead(std::FILE* file);
// The data type text of a CSV head for (format, device length).
std::string dataTypeText(int format, uint32_t deviceLength);

// One value's text as the writer prints it ("%hu", "%ld", "%08lX", ... at 16 or 32 bits);
// appendValueText adds it to the end of `out`.
std::string valueText(uint32_t value, int format, uint32_t deviceLength);
void appendValueText(std::string& out, uint32_t value, int format, uint32_t deviceLength);
// The value at the start of a CSV value line, parsed with fixed widths: decimal text outside the
// width is refused, hexadecimal keeps its low 16 or 32 bits. False when the line holds no value.
bool parseValue(const std::string& line, int format, uint32_t deviceLength, uint32_t& value);
// A bit line: true and `on` when the number's low eight bits are not all zero.
bool parseBit(const std::string& line, bool& on);

}  // namespace quillon::backup_io
