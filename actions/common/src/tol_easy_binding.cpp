// TolEasyApi over "TolEasy.DLL" bound by name: the library is loaded at the first call of any
// operation, each exported function is looked up at its own first call and kept.
#include "actions/common/tol_easy.h"

#include "actions/common/named_library.h"

#include <array>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace actions {
namespace {

// Turns TolEasyApi's C++ calls into calls of plain exported functions: strings go in as char
// pointers, references as pointers, and returned text comes back through character buffers. Every
// caller shares the one instance that binding() holds, reached through boundTolEasy;
// setTolEasyLibraryPath changes that instance's path and so belongs before the first operation.
// One-off calls look their function up through call or resolve, while the packed-text calls used
// for whole CSV rows keep the address in atomic slots through cached. A function that cannot be
// found shows up as kTolEasyNotBound where a status code is returned, and as 0 where a handle or a
// conversion result is. CSV rows are read with CSVToStrs, which falls back to the base class's
// start, field and end sequence when the library has no row call.
constexpr const char* kLibraryName = "TolEasy.DLL";
// The sizes here are passed to the library as the buffer's capacity. The last byte is then
// overwritten with a NUL, so an error message is at most 511 characters.
constexpr uint32_t kErrorTextSize = 512;
constexpr uint32_t kAddressSize = 50;
constexpr uint32_t kDeviceTextSize = 256;  // 255 bytes and the NUL
// The result code that two calls treat specially: ToCSVEnd asks again with a larger buffer, and
// CSVToStr still hands over the part of the field that fitted.
constexpr int32_t kTextTooLong = 9565;
// The buffer of one CSV field: a field is bounded by the packed text it came from; parameter
// texts stay far below this.
constexpr uint32_t kFieldSize = 64 * 1024;

// The library's 4-byte device address: the code, then the word address.
struct DeviceAddress {
    // The field order is part of the binary layout: code occupies bytes 0 and 1, address bytes 2
    // and 3.
    uint16_t code;
    uint16_t address;
};
// The library gets this struct by pointer, so padding or a wider field would shift what it reads
// and writes. The build stops here instead.
static_assert(sizeof(DeviceAddress) == 4);

// The text and device-address results pass through locals and reach the caller's variables only
// when the result code allows it. The plain numeric outputs are given to the library by pointer,
// so on an error their content is whatever the library left there.
class BoundTolEasy final : public TolEasyApi {
public:
    // Changes only the library object. Addresses already kept in the cached slots are not reset,
    // so the path has to be set before the first operation.
    void setPath(const std::string& path) { m_library.setPath(path); }

    uint32_t CreateTollanHandle() override {
        auto fn = resolve<uint32_t (*)()>("CreateTollanHandle");
        // The result is a handle and not a status code, so a missing function gives 0;
        // kTolEasyNotBound would look like a handle.
        return fn ? fn() : 0;
    }
    int32_t DeleteTollanHandle(uint32_t handle) override {
        return call<int32_t (*)(uint32_t)>("DeleteTollanHandle", handle);
    }
    int32_t EasyOutputLog(uint8_t level, const std::string& tag, const std::string& text) override {
        return call<int32_t (*)(uint8_t, const char*, const char*)>("EasyOutputLog", level,
                                                                     tag.c_str(), text.c_str());
    }
    std::string EasyLoadErrorMessage(int32_t code) override {
        // The zeroed buffer doubles as the answer when the function is missing: the result of call
        // is dropped and the caller gets an empty message, which writeCsvRow and readCsvRow can
        // append to their log lines as it is.
        std::array<char, kErrorTextSize> buffer{};
        call<int32_t (*)(int32_t, char*, uint32_t)>("EasyLoadErrorMessage", code, buffer.data(),
                                                     kErrorTextSize);
        buffer.back() = '\0';
        return buffer.data();
    }
    int32_t EasyGetIPAdr(const std::string& node, std::string& address, int32_t& nodeType) override {
        std::array<char, kAddressSize> buffer{};
        int32_t r = call<int32_t (*)(const char*, char*, uint32_t, int32_t*)>(
            "EasyGetIPAdr", node.c_str(), buffer.data(), kAddressSize, &nodeType);
        buffer.back() = '\0';
        // On an error the caller's address stays as it was; nodeType went to the library directly
        // and has no such protection.
        if (r == 0) address = buffer.data();
        return r;
    }
    int32_t EasyGetIPAdrM(uint32_t handle, const std::string& node, std::string& address,
                          int32_t& nodeValue) override {
        std::array<char, kAddressSize> buffer{};
        int32_t r = call<int32_t (*)(uint32_t, const char*, char*, uint32_t, int32_t*)>(
            "EasyGetIPAdrM", handle, node.c_str(), buffer.data(), kAddressSize, &nodeValue);
        buffer.back() = '\0';
        if (r == 0) address = buffer.data();
        return r;
    }
    // Success is reversed here compared with the status calls: a nonzero result means converted,
    // and 0 means no text. A missing function therefore returns 0, since a nonzero
    // kTolEasyNotBound would read as a success with text left unset.
    int32_t EasyDevAdrToStrM(uint32_t handle, std::string& text, uint16_t deviceCode,
                             uint16_t address, int32_t nodeValue, uint16_t kind) override {
        const DeviceAddress device{deviceCode, address};
        std::array<char, kAddressSize> buffer{};
        using Fn = int32_t (*)(uint32_t, char*, uint32_t, const DeviceAddress*, int32_t, uint16_t);
        auto fn = resolve<Fn>("EasyDevAdrToStrM");
        if (fn == nullptr) return 0;
        const int32_t converted = fn(handle, buffer.data(), kAddressSize, &device, nodeValue, kind);
        buffer.back() = '\0';
        if (converted != 0) text = buffer.data();
        return converted;
    }
    int32_t EasyStrToDevAdrM(uint32_t handle, const std::string& text, uint16_t& deviceCode,
                             uint16_t& address, int32_t nodeValue, uint16_t kind) override {
        DeviceAddress device{};
        using Fn = int32_t (*)(uint32_t, const char*, DeviceAddress*, int32_t, uint16_t);
        auto fn = resolve<Fn>("EasyStrToDevAdrM");
        if (fn == nullptr) return 0;
        const int32_t converted = fn(handle, text.c_str(), &device, nodeValue, kind);
        // Both halves are copied together or not at all, so a failed conversion leaves the
        // caller's code and address a matching pair.
        if (converted != 0) {
            deviceCode = device.code;
            address = device.address;
        }
        return converted;
    }
    int32_t EasyGetPortNo(int32_t& port, int32_t& flags) override {
        return call<int32_t (*)(int32_t*, int32_t*)>("EasyGetPortNo", &port, &flags);
    }
    int32_t EasyBackupDataWriteM(uint32_t handle, const std::string& path, const std::string& node,
                                 int32_t kind) override {
        return call<int32_t (*)(uint32_t, const char*, const char*, int32_t)>(
            "EasyBackupDataWriteM", handle, path.c_str(), node.c_str(), kind);
    }
    int32_t EasyFileWriteCard(const std::string& node, const std::string& path,
                              const std::string& prefix, int16_t number) override {
        return call<int32_t (*)(const char*, const char*, const char*, int16_t)>(
            "EasyFileWriteCard", node.c_str(), path.c_str(), prefix.c_str(), number);
    }
    int32_t EasyBackupDataReadM(uint32_t handle, const std::string& path, const std::string& node,
                                int32_t kind, int32_t append) override {
        return call<int32_t (*)(uint32_t, const char*, const char*, int32_t, int32_t)>(
            "EasyBackupDataReadM", handle, path.c_str(), node.c_str(), kind, append);
    }
    int32_t EasyGetAppKindM(uint32_t handle, const std::string& node, const std::string& device,
                            uint16_t& kind) override {
        return call<int32_t (*)(uint32_t, const char*, const char*, uint16_t*)>(
            "EasyGetAppKindM", handle, node.c_str(), device.c_str(), &kind);
    }
    // The variant is passed by address and filled in place; no copy is made on this side.
    int32_t ReadDeviceVariantDM(uint32_t handle, const std::string& node, const std::string& device,
                                automation::Variant& values, uint16_t count,
                                uint16_t kind) override {
        return call<int32_t (*)(uint32_t, const char*, const char*, automation::Variant*, uint16_t,
                                uint16_t)>("ReadDeviceVariantDM", handle, node.c_str(),
                                           device.c_str(), &values, count, kind);
    }
    int32_t WriteDeviceVariantM(uint32_t handle, const std::string& node, const std::string& device,
                                const automation::Variant& value, uint16_t count,
                                uint16_t kind) override {
        return call<int32_t (*)(uint32_t, const char*, const char*, const automation::Variant*,
                                uint16_t, uint16_t)>("WriteDeviceVariantM", handle, node.c_str(),
                                                     device.c_str(), &value, count, kind);
    }
    int32_t ReadDeviceBitDM(uint32_t handle, const std::string& node, const std::string& device,
                            uint16_t& value) override {
        return readOne<uint16_t>("ReadDeviceBitDM", handle, node, device, value);
    }
    int32_t ReadDevice16DM(uint32_t handle, const std::string& node, const std::string& device,
                           int16_t& value) override {
        return readOne<int16_t>("ReadDevice16DM", handle, node, device, value);
    }
    // Shares the int16_t signature of ReadDevice16DM; only the export name selects the BCD
    // reading.
    int32_t ReadDeviceBCD16DM(uint32_t handle, const std::string& node, const std::string& device,
                              int16_t& value) override {
        return readOne<int16_t>("ReadDeviceBCD16DM", handle, node, device, value);
    }
    int32_t ReadDevice32DM(uint32_t handle, const std::string& node, const std::string& device,
                           int32_t& value) override {
        return readOne<int32_t>("ReadDevice32DM", handle, node, device, value);
    }
    int32_t ReadDeviceBCD32DM(uint32_t handle, const std::string& node, const std::string& device,
                              int32_t& value) override {
        return readOne<int32_t>("ReadDeviceBCD32DM", handle, node, device, value);
    }
    int32_t ReadDeviceFloatDM(uint32_t handle, const std::string& node, const std::string& device,
                              float& value) override {
        return readOne<float>("ReadDeviceFloatDM", handle, node, device, value);
    }
    int32_t ReadDeviceDoubleDM(uint32_t handle, const std::string& node, const std::string& device,
                               double& value) override {
        return readOne<double>("ReadDeviceDoubleDM", handle, node, device, value);
    }
    int32_t ReadDeviceStrDM(uint32_t handle, const std::string& node, const std::string& device,
                            std::string& text) override {
        std::array<char, kDeviceTextSize> buffer{};
        // The count asked for is 255, one less than the buffer's 256 bytes, which leaves the last
        // byte for the NUL. The braces make the compiler reject a kDeviceTextSize whose value less
        // one no longer fits 16 bits.
        int32_t r = call<int32_t (*)(uint32_t, const char*, const char*, char*, uint32_t, uint16_t)>(
            "ReadDeviceStrDM", handle, node.c_str(), device.c_str(), buffer.data(),
            kDeviceTextSize, uint16_t{kDeviceTextSize - 1});
        buffer.back() = '\0';
        if (r == 0) text = buffer.data();
        return r;
    }

    // Returns 0 when the function is missing, which writeCsvRow takes as a failed start. A builder
    // obtained here has to be finished with ToCSVEnd, also after a failed field, as writeCsvRow
    // does.
    uint32_t ToCSVStart() override {
        auto fn = cached<uint32_t (*)()>(m_toCsvStart, "ToCSVStart");
        return fn ? fn() : 0;
    }
    int32_t ShortToCSV(uint32_t builder, int16_t value) override {
        return call<int32_t (*)(uint32_t, int16_t)>("ShortToCSV", builder, value);
    }
    int32_t StrToCSV(uint32_t builder, const std::string& value) override {
        auto fn = cached<int32_t (*)(uint32_t, const char*)>(m_strToCsv, "StrToCSV");
        // The value travels as a C string, so a NUL inside it would end the field early.
        return fn ? fn(builder, value.c_str()) : kTolEasyNotBound;
    }
    int32_t LongToCSV(uint32_t builder, int32_t value) override {
        return call<int32_t (*)(uint32_t, int32_t)>("LongToCSV", builder, value);
    }
    // Fetches the finished record, growing the buffer on demand. A record needing 3000 bytes fails
    // with the 1024-byte buffer, the buffer becomes 3000, and the second call can succeed.
    int32_t ToCSVEnd(uint32_t builder, std::string& text) override {
        using Fn = int32_t (*)(uint32_t, char*, uint32_t, uint32_t*);
        auto fn = cached<Fn>(m_toCsvEnd, "ToCSVEnd");
        if (fn == nullptr) return kTolEasyNotBound;
        // The builder stays open while the buffer is too small, so ask again with the size needed.
        std::vector<char> buffer(1024);
        for (;;) {
            uint32_t needed = 0;
            int32_t r = fn(builder, buffer.data(), static_cast<uint32_t>(buffer.size()), &needed);
            // The loop repeats only if the size asked for is larger than the buffer just offered.
            // Without that second condition a library that kept answering too long with the same
            // size would loop forever.
            if (r == kTextTooLong && needed > buffer.size()) {
                buffer.assign(needed, '\0');
                continue;
            }
            if (r == 0) text.assign(buffer.data());
            return r;
        }
    }
    // Returns 0 when the function is missing, which the base class's CSVToStrs turns into
    // kNoPackedReader.
    uint32_t CSVToStart(const std::string& text) override {
        auto fn = cached<uint32_t (*)(const char*)>(m_csvToStart, "CSVToStart");
        return fn ? fn(text.c_str()) : 0;
    }
    int32_t CSVToShort(uint32_t reader, int16_t& value) override {
        return call<int32_t (*)(uint32_t, int16_t*)>("CSVToShort", reader, &value);
    }
    int32_t CSVToStr(uint32_t reader, std::string& value) override {
        using Fn = int32_t (*)(uint32_t, char*, uint32_t);
        auto fn = cached<Fn>(m_csvToStr, "CSVToStr");
        if (fn == nullptr) return kTolEasyNotBound;
        // One buffer per thread: a CSV file reads every field through here, and a fresh zeroed
        // 64 KB buffer per field cost far more than the parsing.
        thread_local std::vector<char> buffer(kFieldSize);
        // The buffer still holds the previous field of this thread. Emptying it first means a call
        // that writes nothing yields an empty text and not the earlier field.
        buffer.front() = '\0';
        int32_t r = fn(reader, buffer.data(), static_cast<uint32_t>(buffer.size()));
        buffer.back() = '\0';
        // A field that is too long is still delivered, cut to at most 65535 characters, together
        // with the error code. Other errors leave value untouched.
        if (r == 0 || r == kTextTooLong) value.assign(buffer.data());
        return r;
    }
    int32_t CSVToLong(uint32_t reader, int32_t& value) override {
        return call<int32_t (*)(uint32_t, int32_t*)>("CSVToLong", reader, &value);
    }
    int32_t CSVToEnd(uint32_t reader) override {
        auto fn = cached<int32_t (*)(uint32_t)>(m_csvToEnd, "CSVToEnd");
        return fn ? fn(reader) : kTolEasyNotBound;
    }
    // Reads a whole row in one library call. The result has the same shape as the base version:
    // all field texts joined in row.texts, and in row.ends the offset at which each one ends.
    // Fields 12 and ab give the texts 12ab and the ends 2 and 4.
    int32_t CSVToStrs(const std::string& text, uint32_t count, PackedRow& row) override {
        using Fn = int32_t (*)(const char*, uint32_t, uint32_t, char*, uint32_t, uint32_t*, uint32_t*);
        auto fn = cached<Fn>(m_csvToStrs, "CSVToStrs");
        // A library without the row call: field by field.
        if (fn == nullptr) return TolEasyApi::CSVToStrs(text, count, row);
        // The fields never hold more bytes than the text; the buffers keep their size between rows.
        row.texts.resize(std::max<size_t>(text.size(), 1));
        // Room for every column requested; given tells afterwards how many entries the library
        // filled in.
        row.ends.resize(count);
        uint32_t given = 0;
        const int32_t r = fn(text.c_str(), count, kFieldSize, row.texts.data(),
                             static_cast<uint32_t>(std::min<size_t>(row.texts.size(), UINT32_MAX)),
                             row.ends.data(), &given);
        // Cuts both buffers to what was delivered, also when r is an error, because readCsvRow
        // stores the fields given before it looks at the code. Old bytes from a longer earlier row
        // are dropped here too.
        row.ends.resize(given);
        // The last end offset is the total text length. With no field given there is no last entry
        // to read, hence the separate case.
        row.texts.resize(given == 0 ? 0 : row.ends.back());
        return r;
    }

private:
    // The signature Fn is taken on trust from the call site: nothing checks it against the export.
    // The result may be null, so each caller tests it before use.
    template <class Fn>
    Fn resolve(const char* name) {
        return m_library.function<Fn>(name);
    }

    // The packed-text calls run once per CSV field: their addresses are kept here after the first
    // lookup (the library stays loaded for the process's life, so an address never changes), which
    // spares each field the lookup's lock and name search.
    template <class Fn>
    Fn cached(std::atomic<void*>& slot, const char* name) {
        // The acquire load pairs with the release store below. Two threads may both find the slot
        // empty and look the name up; they then store the same address, so no lock is needed.
        void* address = slot.load(std::memory_order_acquire);
        if (address == nullptr) {
            address = reinterpret_cast<void*>(resolve<Fn>(name));
            // A failed lookup is not remembered: the slot stays null and the next call tries
            // again.
            if (address != nullptr) slot.store(address, std::memory_order_release);
        }
        return reinterpret_cast<Fn>(address);
    }
    // Each slot belongs to one export name and one signature. Using a slot with another name would
    // return the wrong function, as the stored address is not checked against the name.
    std::atomic<void*> m_toCsvStart{nullptr};
    std::atomic<void*> m_strToCsv{nullptr};
    std::atomic<void*> m_toCsvEnd{nullptr};
    std::atomic<void*> m_csvToStart{nullptr};
    std::atomic<void*> m_csvToStr{nullptr};
    std::atomic<void*> m_csvToEnd{nullptr};
    std::atomic<void*> m_csvToStrs{nullptr};

    // Arguments are taken by value, so an output has to be passed as a pointer; a plain variable
    // would be copied and the caller's one never written. Integer arguments convert to the
    // parameter types of Fn.
    template <class Fn, class... Args>
    int32_t call(const char* name, Args... args) {
        Fn fn = resolve<Fn>(name);
        return fn ? fn(args...) : kTolEasyNotBound;
    }

    // Reads a single value, with T fixing the pointer type in the signature: float makes the
    // library function take a float pointer. T must match the width that the named export writes,
    // or it would write past the value or fill only part of it.
    template <class T>
    int32_t readOne(const char* name, uint32_t handle, const std::string& node,
                    const std::string& device, T& value) {
        return call<int32_t (*)(uint32_t, const char*, const char*, T*, uint16_t)>(
            name, handle, node.c_str(), device.c_str(), &value, uint16_t{1});
    }

    NamedLibrary m_library{kLibraryName};
};

// The instance is built at the first call, so code running during static initialisation can use it
// as well; the language makes that first construction happen once even with several threads.
BoundTolEasy& binding() {
    static BoundTolEasy instance;
    return instance;
}

}  // namespace

// The field-by-field way to read a row, built on the virtual start, string and end calls. It stops
// at the first error but keeps the field that caused it: with count 3 and a failing second field,
// row.ends has two entries and that field's code is returned.
int32_t TolEasyApi::CSVToStrs(const std::string& text, uint32_t count, PackedRow& row) {
    // Fields are appended below, so leftovers of the previous row must go first, also for the
    // early return.
    row.clear();
    const uint32_t reader = CSVToStart(text);
    if (reader == 0) return kNoPackedReader;
    int32_t code = 0;
    try {
        std::string field;
        for (uint32_t c = 0; c < count && code == 0; ++c) {
            // A failing CSVToStr may leave field untouched; without this the previous column's
            // text would be stored a second time.
            field.clear();
            code = CSVToStr(reader, field);
            row.texts += field;
            // The running length is the end offset of this field. An empty field repeats the
            // previous offset, so it still counts as a column.
            row.ends.push_back(static_cast<uint32_t>(row.texts.size()));
        }
    } catch (...) {
        // The exception goes on to the caller after the reader is closed; GetFlashCSV turns a
        // bad_alloc into its out of memory error line.
        CSVToEnd(reader);  // no reader is left open by a failed allocation
        throw;
    }
    // The result of closing is ignored, so the code returned is that of the field reads.
    CSVToEnd(reader);
    return code;
}

TolEasyApi& boundTolEasy() {
    return binding();
}

void setTolEasyLibraryPath(const std::string& libraryPath) {
    binding().setPath(libraryPath);
}

}  // namespace actions
