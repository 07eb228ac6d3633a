// The ".bin" head: current form (0, 0, field lengths, 32-byte fields) and the older one.
#include "device_backup_io.h"

#include "quillon/device_backup_strings.h"

#include "platform/utf8.h"

#include <cstring>

namespace quillon::backup_io {
namespace {

// Low byte first whatever the machine's own order: 0x1234 is stored as 0x34, 0x12. The reader puts
// the bytes together the same way.
void putU16(unsigned char* at, uint16_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

// Byte i takes bits 8*i to 8*i+7, so the lowest byte comes first here too.
void putU32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A short read counts as failure, so a truncated head is never used in part.
bool readExact(std::FILE* file, unsigned char* into, size_t size) {
    return std::fread(into, 1, size, file) == size;
}

// A name that fills its field has no terminating zero; the full field size is then its length.
std::string fieldText(const unsigned char* field, size_t size) {
    const void* nul = std::memchr(field, 0, size);
    size_t length = nul ? static_cast<const unsigned char*>(nul) - field : size;
    return std::string(reinterpret_cast<const char*>(field), length);
}

}  // namespace

bool writeBinHead(std::FILE* file, const std::string& node, const std::string& device, uint16_t count,
                  uint32_t deviceLength) {
    // Zeroing supplies the two leading zero bytes that mark the current form. The lengths follow
    // at 2 and 4, the names at 6 and 38, the count at 70 and the device length at 72.
    unsigned char head[kBinHeadSize] = {};
    putU16(head + 2, kBinFieldSize);
    putU16(head + 4, kBinFieldSize);
    platform::utf8CopyToField(reinterpret_cast<char*>(head + 6), kBinFieldSize, node);
    platform::utf8CopyToField(reinterpret_cast<char*>(head + 38), kBinFieldSize, device);
    putU16(head + 70, count);
    putU32(head + 72, deviceLength);
    return std::fwrite(head, 1, sizeof head, file) == sizeof head;
}

// Reads either form and leaves the file just behind the head. The result is 0 or an error code;
// head may be null and is filled only after all parts have been read.
uint32_t readBinHead(std::FILE* file, BackupFileHead* head) {
    // The first byte decides the form: zero means the current one, anything else is already the
    // node name of the older one. The seek puts the byte back for the real read.
    int first = std::fgetc(file);
    if (first == EOF || std::fseek(file, 0, SEEK_SET) != 0) return kBackupWrongFileType;
    // Sizes of the older form, which stores no lengths: 32 + 16 bytes of names and 6 of numbers,
    // 54 in all. The current form replaces both below.
    uint16_t nodeSize = 32;
    uint16_t deviceSize = 16;
    if (first == 0) {
        unsigned char lead[6];
        if (!readExact(file, lead, sizeof lead)) return kBackupWrongFileType;
        nodeSize = static_cast<uint16_t>(lead[2] | lead[3] << 8);
        deviceSize = static_cast<uint16_t>(lead[4] | lead[5] << 8);
        // The lengths size copies into 32-byte fields: anything else is not a file of ours.
        if (nodeSize == 0 || nodeSize > kBinFieldSize || deviceSize == 0 || deviceSize > kBinFieldSize)
            return kBackupWrongFileType;
    }
    unsigned char node[kBinFieldSize];
    unsigned char device[kBinFieldSize];
    unsigned char tail[6];
    if (!readExact(file, node, nodeSize) || !readExact(file, device, deviceSize) || !readExact(file, tail, sizeof tail))
        return kBackupWrongFileType;
    if (head) {
        head->node = fieldText(node, nodeSize);
        head->device = fieldText(device, deviceSize);
        // The tail holds the count in two bytes and the device length in four, low byte first as
        // putU16 and putU32 write them.
        head->count = static_cast<uint16_t>(tail[0] | tail[1] << 8);
        head->deviceLength = static_cast<uint32_t>(tail[2]) | static_cast<uint32_t>(tail[3]) << 8 |
                             static_cast<uint32_t>(tail[4]) << 16 | static_cast<uint32_t>(tail[5]) << 24;
        head->format = kBackupFormatBin;
    }
    return 0;
}

}  // namespace quillon::backup_io

namespace quillon {

// Adds checks of the content to readBinHead's checks of the form. It reads into a local head, so
// the caller's stays unchanged on any error.
uint32_t InspectBinHeader(const std::string& path, BackupFileHead& head) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return kBackupOpenFailed;
    BackupFileHead read;
    uint32_t result = backup_io::readBinHead(file, &read);
    std::fclose(file);
    if (result != 0) return result;
    // Only the three known device lengths pass; another value means the bytes read as a head were
    // something else.
    if (read.deviceLength != kDeviceLength16 && read.deviceLength != kDeviceLength32 &&
        read.deviceLength != kDeviceLengthBit)
        return kBackupWrongFileType;
    if (read.count == 0) return kBackupHeaderIncorrect;
    // For bit devices a count above kBackupChunk is lowered to it rather than refused; for the
    // other two lengths the count stays as read.
    if (read.deviceLength == kDeviceLengthBit && read.count > kBackupChunk) read.count = kBackupChunk;
    head = read;
    return 0;
}

}  // namespace quillon
