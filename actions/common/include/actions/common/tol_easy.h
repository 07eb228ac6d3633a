// The server access library's operations as the action modules call them: one interface, bound
// by name to "TolEasy.DLL" at the first call of each operation (boundTolEasy()), or replaced by a
// test double. Texts are UTF-8; a 32-bit result of 0 means success.
#pragma once

#include "automation/variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace actions {

// Result of an operation whose function the library does not export, or of any operation when the
// library cannot be loaded.
inline constexpr int32_t kTolEasyNotBound = 9332;

// Log levels of EasyOutputLog.
inline constexpr uint8_t kLogError = 4;
inline constexpr uint8_t kLogStart = 8;
inline constexpr uint8_t kLogEnd = 16;
inline constexpr uint8_t kLogNotice = 32;
inline constexpr uint8_t kLogInformation = 64;

// Data kinds the modules name.
inline constexpr uint16_t kKindBit = 1;
inline constexpr uint16_t kKindUnsigned16 = 3;
inline constexpr uint16_t kKindHex16 = 4;
inline constexpr uint16_t kKindUnsigned32 = 7;
inline constexpr uint16_t kKindHex32 = 8;
inline constexpr uint16_t kKindString = 12;
inline constexpr uint16_t kKindBitWords = 513;  // bits read each into a whole word (0x0201)

// The fields of one packed text read at once (CSVToStrs): their texts one after another. Kept
// from row to row by its reader, so its buffers serve every row.
struct PackedRow {
    std::string texts;
    std::vector<uint32_t> ends;  // where each field ends in `texts`

    size_t size() const { return ends.size(); }
    std::string_view field(size_t i) const {
        const uint32_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(texts.data() + begin, ends[i] - begin);
    }
    void clear() {
        texts.clear();
        ends.clear();
    }
};

// CSVToStrs's result when no reader could be made (CSVToStart gave 0): no field is given.
inline constexpr int32_t kNoPackedReader = -1;

class TolEasyApi {
public:
    virtual ~TolEasyApi() = default;

    // Server handles: 0 when none can be made.
    virtual uint32_t CreateTollanHandle() = 0;
    virtual int32_t DeleteTollanHandle(uint32_t handle) = 0;

    // One server-log line at `level` with the module's tag.
    virtual int32_t EasyOutputLog(uint8_t level, const std::string& tag, const std::string& text) = 0;
    // The text of a library code (at most 511 bytes).
    virtual std::string EasyLoadErrorMessage(int32_t code) = 0;

    // The node's dotted address (0 when the node is known) and its controller type.
    virtual int32_t EasyGetIPAdr(const std::string& node, std::string& address, int32_t& nodeType) = 0;
    // The same through a server handle, with the node's full controller type as the node value.
    virtual int32_t EasyGetIPAdrM(uint32_t handle, const std::string& node, std::string& address,
                                  int32_t& nodeValue) = 0;
    // The device address text of (device code, address) for the node value and the data kind
    // (2 16-bit, 6 32-bit): non-zero when converted (`text` then holds it).
    virtual int32_t EasyDevAdrToStrM(uint32_t handle, std::string& text, uint16_t deviceCode,
                                     uint16_t address, int32_t nodeValue, uint16_t kind) = 0;
    // The inverse: the device code and word address of a device text for the node value and the
    // data kind; non-zero when converted (then both are set).
    virtual int32_t EasyStrToDevAdrM(uint32_t handle, const std::string& text, uint16_t& deviceCode,
                                     uint16_t& address, int32_t nodeValue, uint16_t kind) = 0;
    // The port of direct node access and the project flags.
    virtual int32_t EasyGetPortNo(int32_t& port, int32_t& flags) = 0;

    // The node's backup-memory data of `kind` into `path` (appended when `append` is 1).
    virtual int32_t EasyBackupDataReadM(uint32_t handle, const std::string& path,
                                        const std::string& node, int32_t kind, int32_t append) = 0;
    // The backup-memory image `path` of `kind` into the node's backup memory.
    virtual int32_t EasyBackupDataWriteM(uint32_t handle, const std::string& path,
                                         const std::string& node, int32_t kind) = 0;
    // The file `path` onto the node's memory card as `prefix` + `number`, through the server.
    virtual int32_t EasyFileWriteCard(const std::string& node, const std::string& path,
                                      const std::string& prefix, int16_t number) = 0;
    // The device's data kind, 1 to 12.
    virtual int32_t EasyGetAppKindM(uint32_t handle, const std::string& node,
                                    const std::string& device, uint16_t& kind) = 0;
    // An array whose element 0 holds the value (kind 12: the text).
    virtual int32_t ReadDeviceVariantDM(uint32_t handle, const std::string& node,
                                        const std::string& device, automation::Variant& values,
                                        uint16_t count, uint16_t kind) = 0;
    virtual int32_t WriteDeviceVariantM(uint32_t handle, const std::string& node,
                                        const std::string& device, const automation::Variant& value,
                                        uint16_t count, uint16_t kind) = 0;
    // One value of a fixed kind (BCD arrives as binary).
    virtual int32_t ReadDeviceBitDM(uint32_t handle, const std::string& node,
                                    const std::string& device, uint16_t& value) = 0;
    virtual int32_t ReadDevice16DM(uint32_t handle, const std::string& node,
                                   const std::string& device, int16_t& value) = 0;
    virtual int32_t ReadDeviceBCD16DM(uint32_t handle, const std::string& node,
                                      const std::string& device, int16_t& value) = 0;
    virtual int32_t ReadDevice32DM(uint32_t handle, const std::string& node,
                                   const std::string& device, int32_t& value) = 0;
    virtual int32_t ReadDeviceBCD32DM(uint32_t handle, const std::string& node,
                                      const std::string& device, int32_t& value) = 0;
    virtual int32_t ReadDeviceFloatDM(uint32_t handle, const std::string& node,
                                      const std::string& device, float& value) = 0;
    virtual int32_t ReadDeviceDoubleDM(uint32_t handle, const std::string& node,
                                       const std::string& device, double& value) = 0;
    // A text of at most 255 bytes.
    virtual int32_t ReadDeviceStrDM(uint32_t handle, const std::string& node,
                                    const std::string& device, std::string& text) = 0;

    // Packed texts: values come back in the order and kinds written. 0 builder/reader: none.
    virtual uint32_t ToCSVStart() = 0;
    virtual int32_t ShortToCSV(uint32_t builder, int16_t value) = 0;
    virtual int32_t StrToCSV(uint32_t builder, const std::string& value) = 0;
    virtual int32_t LongToCSV(uint32_t builder, int32_t value) = 0;
    virtual int32_t ToCSVEnd(uint32_t builder, std::string& text) = 0;
    virtual uint32_t CSVToStart(const std::string& text) = 0;
    // Past the end a field is left as it was.
    virtual int32_t CSVToShort(uint32_t reader, int16_t& value) = 0;
    virtual int32_t CSVToStr(uint32_t reader, std::string& value) = 0;
    virtual int32_t CSVToLong(uint32_t reader, int32_t& value) = 0;
    virtual int32_t CSVToEnd(uint32_t reader) = 0;
    // The first `count` fields of `text` into `row` as CSVToStart(text), `count` calls of
    // CSVToStr and CSVToEnd give them, each field starting empty. 0 when all `count` were read;
    // else the code of the field that stopped the reading (the row's last, with the text that call
    // left: empty past the end), or kNoPackedReader. This form makes those calls one by one; the
    // library binding reads the row in one call.
    virtual int32_t CSVToStrs(const std::string& text, uint32_t count, PackedRow& row);
};

// The process's binding to TolEasy by name. The library is looked up by its name (so the copy the
// server already loaded is the one used), then at the path set with setTolEasyLibraryPath, then in
// the install folder.
// Thread-safe; each function is resolved at its first call.
TolEasyApi& boundTolEasy();
// Where to load the library from when no loaded copy is found (tests, programs that do not link
// it). Call before the first operation.
void setTolEasyLibraryPath(const std::string& libraryPath);

}  // namespace actions
