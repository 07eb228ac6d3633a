// Device access by node and device text: the text resolved through the client handle's tables into
// a device specification, and values moved through a pitcher's read and write requests, converted
// between the caller's binary form of a data kind and the device words.
#pragma once

#include "easy_client.h"

#include "tolapi/device_access_record.h"

#include <cstdint>
#include <vector>

namespace toleasy {

// How a read treats the server's cache.
enum class Freshness { CacheLifeTime, Direct };

struct ResolvedDevice {
    tolapi::CDevSpecification spec{};
    uint16_t kind = 0;     // the data kind the access uses
    uint32_t plcType = 0;  // the node's controller type
};

// Resolves `device` (on `node`, which may be empty when the text names it) for `count` values of
// `kind`, `offset` units further on: 0 or the code.
int resolveDevice(EasyPitcher& pitcher, const char* node, const char* device, uint16_t kind,
                  int offset, uint16_t count, ResolvedDevice& out);

// Reads `count` values of `kind` into `out` (EasySizeofBinData bytes; BCD kinds decoded to binary,
// kind 513 one word 0 or 1 per bit): 0 or the code.
int readValues(EasyPitcher& pitcher, const char* node, const char* device, uint16_t kind,
               uint16_t count, Freshness freshness, std::vector<uint8_t>& out);
// Writes `count` values of `kind` from `data` (`size` bytes of the caller's binary form).
int writeValues(EasyPitcher& pitcher, const char* node, const char* device, uint16_t kind,
                uint16_t count, const void* data, size_t size);

// The read or write of a prepared specification, in the pitcher's wait type: 0 or the code; a read
// leaves the answered bytes in `data`.
int readSpecification(EasyPitcher& pitcher, tolapi::CDevSpecification& spec,
                      std::vector<uint8_t>& data);
int writeSpecification(EasyPitcher& pitcher, tolapi::CDevSpecification& spec,
                       const std::vector<uint8_t>& data);

// BCD words of 4 or 8 digits to binary and back: false when a nibble is not a digit or the value
// does not fit.
bool bcdToBinary(uint32_t bcd, int digits, uint32_t& out);
bool binaryToBcd(uint32_t value, int digits, uint32_t& out);

}  // namespace toleasy
