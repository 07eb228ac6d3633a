// A test double of TolEasyApi: records log lines and calls, answers device reads from scripted
// values, and keeps packed texts in a format of its own (length-prefixed fields), so the modules'
// table tests need no server. Single-threaded, as the modules' triggers are.
#pragma once

#include "actions/common/tol_easy.h"

#include "automation/safe_array.h"

#include <charconv>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace actions::testing {

// Lets a module run against scripted library calls: a test fills the public maps, queues and
// callbacks, runs the module, then inspects the recorded vectors. Queued answers are taken front
// to back, one per call, so their order must match the order in which the module asks for the same
// device. When the double's own answer is a failure, the caller's output variables keep their
// values. Packed texts are built and read under numbered keys held in two private maps, unless
// another TolEasyApi is plugged in and takes over those calls.
struct LogEntry {
    uint8_t level;
    std::string tag;
    std::string text;
};

struct DeviceReadCall {
    std::string node;
    std::string device;
    uint16_t count;
    uint16_t kind;
};

// A one-dimensional array variant of the values given, indexed from 0.
inline automation::Variant arrayOf(std::vector<automation::Variant> values) {
    automation::SafeArray array;
    automation::SafeArray::create(automation::VarType::Variant,
                                  {automation::ArrayBound{0, static_cast<uint32_t>(values.size())}},
                                  &array);
    // at() gives a pointer to the element, so each value is assigned in place; the bound above
    // starts at 0 and has values.size() elements, which keeps every i in range.
    for (size_t i = 0; i < values.size(); ++i) *array.at(static_cast<int32_t>(i)) = values[i];
    return automation::Variant(std::move(array));
}

class TolEasyDouble final : public TolEasyApi {
public:
    // With {9408, 3} EasyGetAppKindM returns 9408 and the caller's kind stays as it was; the kind
    // is handed over only with code 0.
    struct KindAnswer {
        int32_t code = 0;
        uint16_t kind = 0;
    };
    // The values reach the caller only with code 0, so a failing answer needs no values.
    struct ReadAnswer {
        int32_t code = 0;
        automation::Variant values;
    };

    // Scripting.
    std::map<std::string, KindAnswer> kinds;                 // by device text
    // A device that is not listed and one whose queue has run out both answer 9408, so script one
    // entry for every expected call.
    std::map<std::string, std::deque<ReadAnswer>> reads;     // by device text, one per call
    // Maps the node name to the address text that both address lookups hand out; a name not listed
    // here gives 9353.
    std::map<std::string, std::string> nodeAddresses;        // known nodes
    std::map<int32_t, std::string> errorTexts;               // else "code <n>"
    // Counts up by one per created handle and starts at 1 because 0 means that no handle was made.
    uint32_t nextHandle = 1;
    // Any value but 0 is returned by EasyGetPortNo as its result, and port and flags are then left
    // unset.
    int32_t portResult = 0;
    // CSVToStart reads a node's CSV line (fields between commas) instead of the double's own
    // packed texts.
    bool plainCsvLines = false;
    // Answers backup-memory reads (path, append flag); unset: the read fails.
    std::function<int32_t(const std::string& path, int32_t append)> backupRead;

    // The node value EasyGetIPAdrM gives every known node.
    int32_t nodeValueOfNodes = 16;
    // Answers EasyDevAdrToStrM; unset: nothing is converted.
    std::function<std::string(uint16_t code, uint16_t address, uint16_t kind)> addressTexts;

    // What happened.
    std::vector<LogEntry> log;
    // Holds the calls that found no scripted answer too, since recording comes before the lookup.
    std::vector<DeviceReadCall> readCalls;
    // In order of deletion, repeats included; a test compares it with the handles it expects to be
    // released.
    std::vector<uint32_t> deletedHandles;
    struct AddressTextCall {
        uint32_t handle;
        uint16_t code;
        uint16_t address;
        int32_t nodeValue;
        uint16_t kind;
    };
    std::vector<AddressTextCall> addressTextCalls;
    // Device texts in the order asked, including those that `kinds` does not know.
    std::vector<std::string> kindQueries;
    // Shared by reads and writes of backup memory, so one comparison style serves both lists.
    struct BackupReadCall {
        uint32_t handle;
        std::string path;
        std::string node;
        int32_t kind;
        int32_t append;
    };
    std::vector<BackupReadCall> backupReads;
    std::vector<BackupReadCall> backupWrites;  // `append` unused
    // Answers backup-memory writes and card writes (the file's path); unset: they fail.
    std::function<int32_t(const std::string& path)> backupWrite;
    // Gets the path alone; node, prefix and number of the same call can be checked in cardWrites.
    std::function<int32_t(const std::string& path)> cardWrite;
    struct CardWriteCall {
        std::string node;
        std::string path;
        std::string prefix;
        int16_t number;
    };
    std::vector<CardWriteCall> cardWrites;
    // Answers EasyStrToDevAdrM: true with the code and address when the text converts; unset:
    // nothing is converted.
    std::function<bool(const std::string& text, uint16_t kind, uint16_t& code, uint16_t& address)>
        deviceAddresses;
    struct DeviceTextCall {
        uint32_t handle;
        std::string text;
        int32_t nodeValue;
        uint16_t kind;
    };
    // Filled whether or not the text converts, so a test can also see the attempts that gave 0.
    std::vector<DeviceTextCall> deviceTextCalls;
    struct DeviceWriteCall {
        uint32_t handle;
        std::string node;
        std::string device;
        automation::Variant value;  // as passed (an array for every kind but 12)
        uint16_t count;
        uint16_t kind;
    };
    std::vector<DeviceWriteCall> deviceWrites;
    // Results of device writes by device text, one per call; 0 when none is left.
    std::map<std::string, std::deque<int32_t>> writeResults;
    // Handle creation answers 0 (no handle) while set.
    bool refuseHandles = false;

    // A refused creation uses up no number: after one refusal the next successful call still
    // returns the same nextHandle.
    uint32_t CreateTollanHandle() override { return refuseHandles ? 0 : nextHandle++; }
    // Succeeds for every handle, even one never given out; checking the handles is left to the
    // test through deletedHandles.
    int32_t DeleteTollanHandle(uint32_t handle) override {
        deletedHandles.push_back(handle);
        return 0;
    }
    int32_t EasyOutputLog(uint8_t level, const std::string& tag, const std::string& text) override {
        log.push_back({level, tag, text});
        return 0;
    }
    std::string EasyLoadErrorMessage(int32_t code) override {
        auto found = errorTexts.find(code);
        return found != errorTexts.end() ? found->second : "code " + std::to_string(code);
    }
    int32_t EasyGetIPAdr(const std::string& node, std::string& address, int32_t& nodeType) override {
        auto found = nodeAddresses.find(node);
        // Leaves address and nodeType untouched for an unknown node, so a caller that ignores the
        // result works on with its old values.
        if (found == nodeAddresses.end()) return 9353;
        address = found->second;
        nodeType = 0;
        return 0;
    }
    int32_t EasyGetIPAdrM(uint32_t, const std::string& node, std::string& address,
                          int32_t& nodeValue) override {
        auto found = nodeAddresses.find(node);
        if (found == nodeAddresses.end()) return 9353;
        address = found->second;
        nodeValue = nodeValueOfNodes;
        return 0;
    }
    int32_t EasyDevAdrToStrM(uint32_t handle, std::string& text, uint16_t deviceCode,
                             uint16_t address, int32_t nodeValue, uint16_t kind) override {
        addressTextCalls.push_back({handle, deviceCode, address, nodeValue, kind});
        // The two address conversions answer 1 for converted and 0 for not converted, the reverse
        // of the calls here where 0 means success.
        if (!addressTexts) return 0;
        text = addressTexts(deviceCode, address, kind);
        return 1;
    }
    int32_t EasyStrToDevAdrM(uint32_t handle, const std::string& text, uint16_t& deviceCode,
                             uint16_t& address, int32_t nodeValue, uint16_t kind) override {
        deviceTextCalls.push_back({handle, text, nodeValue, kind});
        if (!deviceAddresses) return 0;
        // The callback writes into locals first, so one that sets a number and then returns false
        // cannot change the caller's deviceCode or address.
        uint16_t code = 0, word = 0;
        if (!deviceAddresses(text, kind, code, word)) return 0;
        deviceCode = code;
        address = word;
        return 1;
    }
    int32_t EasyGetPortNo(int32_t& port, int32_t& flags) override {
        if (portResult != 0) return portResult;
        port = 9600;
        flags = 0;
        return 0;
    }
    int32_t EasyBackupDataWriteM(uint32_t handle, const std::string& path, const std::string& node,
                                 int32_t kind) override {
        // The closing 0 fills `append`, which a write does not have.
        backupWrites.push_back({handle, path, node, kind, 0});
        return backupWrite ? backupWrite(path) : kTolEasyNotBound;
    }
    int32_t EasyFileWriteCard(const std::string& node, const std::string& path,
                              const std::string& prefix, int16_t number) override {
        cardWrites.push_back({node, path, prefix, number});
        return cardWrite ? cardWrite(path) : kTolEasyNotBound;
    }
    int32_t EasyBackupDataReadM(uint32_t handle, const std::string& path, const std::string& node,
                                int32_t kind, int32_t append) override {
        backupReads.push_back({handle, path, node, kind, append});
        // The result of the callback is passed on as it is; creating or extending the file at
        // `path` is the callback's job.
        return backupRead ? backupRead(path, append) : kTolEasyNotBound;
    }
    int32_t EasyGetAppKindM(uint32_t, const std::string&, const std::string& device,
                            uint16_t& kind) override {
        kindQueries.push_back(device);
        auto found = kinds.find(device);
        if (found == kinds.end()) return 9408;
        // An answer with an error code leaves `kind` alone, so the module's own default for it
        // stays visible to the test.
        if (found->second.code == 0) kind = found->second.kind;
        return found->second.code;
    }
    int32_t ReadDeviceVariantDM(uint32_t, const std::string& node, const std::string& device,
                                automation::Variant& values, uint16_t count,
                                uint16_t kind) override {
        readCalls.push_back({node, device, count, kind});
        auto found = reads.find(device);
        if (found == reads.end() || found->second.empty()) return 9408;
        // Copied before pop_front, which destroys the queue's front element; a reference would
        // dangle in the lines below.
        ReadAnswer answer = found->second.front();
        found->second.pop_front();
        if (answer.code == 0) values = answer.values;
        return answer.code;
    }
    int32_t WriteDeviceVariantM(uint32_t handle, const std::string& node, const std::string& device,
                                const automation::Variant& value, uint16_t count, uint16_t kind) override {
        deviceWrites.push_back({handle, node, device, value, count, kind});
        auto found = writeResults.find(device);
        // Unlike reads, writes succeed without a script, so only failures need one. With {0, 9408}
        // queued the first write gives 0, the second 9408 and later ones 0 again.
        if (found == writeResults.end() || found->second.empty()) return 0;
        const int32_t result = found->second.front();
        found->second.pop_front();
        return result;
    }
    // The reads of one fixed kind answer from `typedReads` (one answer per call, by device text);
    // a device without answers left gives kTolEasyNotBound.
    int32_t ReadDeviceBitDM(uint32_t, const std::string& node, const std::string& device,
                            uint16_t& value) override {
        // The type of `value` selects the instance of typedRead; the kind is not recorded, so
        // typedReadCalls shows node and device but not which read was used.
        return typedRead(node, device, value);
    }
    int32_t ReadDevice16DM(uint32_t, const std::string& node, const std::string& device,
                           int16_t& value) override {
        return typedRead(node, device, value);
    }
    int32_t ReadDeviceBCD16DM(uint32_t, const std::string& node, const std::string& device,
                              int16_t& value) override {
        return typedRead(node, device, value);
    }
    int32_t ReadDevice32DM(uint32_t, const std::string& node, const std::string& device,
                           int32_t& value) override {
        return typedRead(node, device, value);
    }
    int32_t ReadDeviceBCD32DM(uint32_t, const std::string& node, const std::string& device,
                              int32_t& value) override {
        return typedRead(node, device, value);
    }
    int32_t ReadDeviceFloatDM(uint32_t, const std::string& node, const std::string& device,
                              float& value) override {
        return typedRead(node, device, value);
    }
    int32_t ReadDeviceDoubleDM(uint32_t, const std::string& node, const std::string& device,
                               double& value) override {
        return typedRead(node, device, value);
    }
    int32_t ReadDeviceStrDM(uint32_t, const std::string& node, const std::string& device,
                            std::string& text) override {
        return typedRead(node, device, text);
    }

    // A double holds every 32-bit integer exactly, so one field serves all numeric reads. The cast
    // drops the fraction (2.7 read as int16_t gives 2), and `number` must lie within the range of
    // the read's type.
    struct TypedAnswer {
        int32_t code = 0;
        double number = 0;  // numbers: the value as a double (cast to the read's type)
        std::string text;   // kind 12: the buffer as the library leaves it
    };
    // Separate from `reads`: an answer queued here is not seen by ReadDeviceVariantDM, nor the
    // other way round.
    std::map<std::string, std::deque<TypedAnswer>> typedReads;  // by device text
    std::vector<std::pair<std::string, std::string>> typedReadCalls;  // (node, device)

    // Packed texts: "<length>:<bytes>" per field, one after another; or those of `packedStrings`
    // (the real library's dialect) when it is set.
    TolEasyApi* packedStrings = nullptr;
    // Keys belong to the object that issued them, so packedStrings must not change between a start
    // call and its end call. The pointer is not owned and must stay valid while it is set.
    uint32_t ToCSVStart() override { return packedStrings ? packedStrings->ToCSVStart() : ownToCSVStart(); }
    int32_t ShortToCSV(uint32_t b, int16_t v) override {
        return packedStrings ? packedStrings->ShortToCSV(b, v) : ownShortToCSV(b, v);
    }
    int32_t StrToCSV(uint32_t b, const std::string& v) override {
        return packedStrings ? packedStrings->StrToCSV(b, v) : ownStrToCSV(b, v);
    }
    int32_t LongToCSV(uint32_t b, int32_t v) override {
        return packedStrings ? packedStrings->LongToCSV(b, v) : ownLongToCSV(b, v);
    }
    int32_t ToCSVEnd(uint32_t b, std::string& t) override {
        return packedStrings ? packedStrings->ToCSVEnd(b, t) : ownToCSVEnd(b, t);
    }
    uint32_t CSVToStart(const std::string& t) override {
        return packedStrings ? packedStrings->CSVToStart(t) : ownCSVToStart(t);
    }
    int32_t CSVToShort(uint32_t r, int16_t& v) override {
        return packedStrings ? packedStrings->CSVToShort(r, v) : ownCSVToShort(r, v);
    }
    int32_t CSVToStr(uint32_t r, std::string& v) override {
        return packedStrings ? packedStrings->CSVToStr(r, v) : ownCSVToStr(r, v);
    }
    int32_t CSVToLong(uint32_t r, int32_t& v) override {
        return packedStrings ? packedStrings->CSVToLong(r, v) : ownCSVToLong(r, v);
    }
    int32_t CSVToEnd(uint32_t r) override { return packedStrings ? packedStrings->CSVToEnd(r) : ownCSVToEnd(r); }
    // The qualified call runs the base class's implementation; an unqualified one would enter this
    // override again without end.
    int32_t CSVToStrs(const std::string& t, uint32_t count, PackedRow& row) override {
        return packedStrings ? packedStrings->CSVToStrs(t, count, row) : TolEasyApi::CSVToStrs(t, count, row);
    }

    uint32_t ownToCSVStart() {
        // Incremented before use, so the first key is 1 and 0 is not given out. Readers draw from
        // the same counter, so a builder's key passed to a reader call finds nothing and gives
        // 9401.
        m_builders[++m_lastKey] = "";
        return m_lastKey;
    }
    // Numbers are stored as decimal text: -12 becomes the field "3:-12".
    int32_t ownShortToCSV(uint32_t builder, int16_t value) {
        return add(builder, std::to_string(value));
    }
    int32_t ownStrToCSV(uint32_t builder, const std::string& value) { return add(builder, value); }
    int32_t ownLongToCSV(uint32_t builder, int32_t value) {
        return add(builder, std::to_string(value));
    }
    int32_t ownToCSVEnd(uint32_t builder, std::string& text) {
        auto found = m_builders.find(builder);
        if (found == m_builders.end()) return 9401;
        text = found->second;
        // Taking the text ends the builder, so a second end or a later add with this key gives
        // 9401.
        m_builders.erase(found);
        return 0;
    }
    uint32_t ownCSVToStart(const std::string& text) {
        std::deque<std::string> fields;
        // Splits at every comma without any quoting: "a,,b" gives "a", "" and "b", a trailing
        // comma adds an empty field, and an empty text gives one empty field.
        if (plainCsvLines) {
            for (size_t at = 0;;) {
                const size_t comma = text.find(',', at);
                // Without a further comma, `comma` is npos and the count npos - at exceeds what is
                // left, so substr takes the rest of the text.
                fields.push_back(text.substr(at, comma - at));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            m_readers[++m_lastKey] = std::move(fields);
            return m_lastKey;
        }
        size_t at = 0;
        // For "3:abc2:de" the colon at 1 gives length 3 and the field "abc", and `at` moves to 5;
        // the colon at 6 gives "de" and `at` reaches 9, the end. Since bytes are counted, a field
        // may itself contain colons or commas. An empty text gives a reader without fields.
        while (at < text.size()) {
            const size_t colon = text.find(':', at);
            if (colon == std::string::npos) break;
            const size_t length = std::stoul(text.substr(at, colon - at));
            fields.push_back(text.substr(colon + 1, length));
            at = colon + 1 + length;
        }
        m_readers[++m_lastKey] = std::move(fields);
        return m_lastKey;
    }
    int32_t ownCSVToShort(uint32_t reader, int16_t& value) {
        std::string field;
        if (int32_t r = next(reader, field)) return r;
        int32_t number = 0;
        // The field is already taken from the reader here, so after 9405 the next call reads the
        // following field. "40000" parses as a number but does not fit 16 bits and ends here.
        if (!parseNumber(field, number) || number < INT16_MIN || number > INT16_MAX) return 9405;
        value = static_cast<int16_t>(number);
        return 0;
    }
    int32_t ownCSVToStr(uint32_t reader, std::string& value) { return next(reader, value); }
    int32_t ownCSVToLong(uint32_t reader, int32_t& value) {
        std::string field;
        if (int32_t r = next(reader, field)) return r;
        if (!parseNumber(field, value)) return 9405;
        return 0;
    }
    int32_t ownCSVToEnd(uint32_t reader) {
        // erase returns how many entries it removed: 1 for an open reader, even with fields left
        // unread, and 0 for an unknown or already closed key.
        return m_readers.erase(reader) == 1 ? 0 : 9401;
    }

    // The log lines' texts at `level`.
    std::vector<std::string> linesAt(uint8_t level) const {
        std::vector<std::string> lines;
        for (const auto& entry : log) {
            // Keeps the order of logging, so tests can compare the whole vector.
            if (entry.level == level) lines.push_back(entry.text);
        }
        return lines;
    }

private:
    // Common body of the fixed-kind reads: records the call, takes the device's next answer and
    // converts it to T, leaving `value` alone unless the code is 0.
    template <class T>
    int32_t typedRead(const std::string& node, const std::string& device, T& value) {
        typedReadCalls.emplace_back(node, device);
        auto found = typedReads.find(device);
        if (found == typedReads.end() || found->second.empty()) return kTolEasyNotBound;
        TypedAnswer answer = found->second.front();
        found->second.pop_front();
        if (answer.code == 0) {
            // Must be decided at compile time, because the cast from double in the other branch
            // does not compile for std::string.
            if constexpr (std::is_same_v<T, std::string>) {
                value = answer.text;
            } else {
                value = static_cast<T>(answer.number);
            }
        }
        return answer.code;
    }
    static bool parseNumber(const std::string& field, int32_t& value) {
        int32_t parsed = 0;
        auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), parsed);
        // The whole field has to be consumed: "12a", " 5", "+5" and an empty field are refused, as
        // is a number beyond 32 bits. `value` is set only after this check.
        if (error != std::errc() || end != field.data() + field.size()) return false;
        value = parsed;
        return true;
    }
    int32_t add(uint32_t builder, const std::string& field) {
        auto found = m_builders.find(builder);
        if (found == m_builders.end()) return 9401;
        // The length prefix is the byte count, which is what ownCSVToStart uses to find the end of
        // the field.
        found->second += std::to_string(field.size()) + ":" + field;
        return 0;
    }
    int32_t next(uint32_t reader, std::string& field) {
        auto found = m_readers.find(reader);
        if (found == m_readers.end()) return 9401;
        // Tells a reader that has run out of fields (9371) from a key that is not open (9401).
        if (found->second.empty()) return 9371;
        field = found->second.front();
        found->second.pop_front();
        return 0;
    }

    // Last key given out to a builder or a reader; it only grows, so a closed key is not soon
    // taken for a new one.
    uint32_t m_lastKey = 0;
    std::map<uint32_t, std::string> m_builders;
    std::map<uint32_t, std::deque<std::string>> m_readers;
};

}  // namespace actions::testing
