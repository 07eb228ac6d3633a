// Packed texts (builders and readers by 32-bit key) and CSV words, in the dialect of
// csv_dialect.h. Keys are process-wide; a key never names a builder and a reader at once.
#include "toleasy/toleasy.h"

#include "csv_dialect.h"
#include "text_out.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct Builder {
    std::string text;
    bool first = true;
};

struct Reader {
    std::string text;  // the reader's own copy
    toleasy::csv::FieldReader fields{std::string_view()};
};

struct CsvTables {
    std::mutex mutex;
    std::map<uint32_t, Builder> builders;
    std::map<uint32_t, std::unique_ptr<Reader>> readers;
    uint32_t next = 1;

    uint32_t newKey() {
        uint32_t key = next;
        while (key == 0 || builders.count(key) != 0 || readers.count(key) != 0) ++key;
        next = key + 1;
        return key;
    }
};

CsvTables& tables() {
    static CsvTables* t = new CsvTables;  // lives to the end of the process
    return *t;
}

int32_t append(uint32_t key, const std::string& field) {
    std::lock_guard lock(tables().mutex);
    auto it = tables().builders.find(key);
    if (it == tables().builders.end()) return kTolEasyIllegalHandle;
    if (!it->second.first) it->second.text += ',';
    it->second.text += field;
    it->second.first = false;
    return 0;
}

// The next field of a reader into `out`: 0, kTolEasyNotRegistered past the end (out unchanged).
int32_t nextField(uint32_t key, std::string& out) {
    std::lock_guard lock(tables().mutex);
    auto it = tables().readers.find(key);
    if (it == tables().readers.end()) return kTolEasyIllegalHandle;
    std::optional<std::string> field = it->second->fields.next();
    if (!field) return kTolEasyNotRegistered;
    out = std::move(*field);
    return 0;
}

template <typename T>
int32_t nextNumber(uint32_t key, T* value, long long low, long long high) {
    if (value == nullptr) return kTolEasyIllegalParameter;
    std::string field;
    if (int32_t code = nextField(key, field)) return code;
    const std::optional<long long> number = toleasy::csv::parseInteger(field, low, high);
    if (!number) return kTolEasyTypeMismatch;
    *value = static_cast<T>(*number);
    return 0;
}

}  // namespace

extern "C" {

uint32_t ToCSVStart(void) {
    std::lock_guard lock(tables().mutex);
    const uint32_t key = tables().newKey();
    tables().builders[key] = Builder{};
    return key;
}

int32_t StrToCSV(uint32_t builder, const char* text) {
    if (text == nullptr) return kTolEasyIllegalParameter;
    return append(builder, toleasy::csv::quoteField(text));
}

int32_t ShortToCSV(uint32_t builder, int16_t value) {
    return append(builder, std::to_string(value));
}

int32_t LongToCSV(uint32_t builder, int32_t value) {
    return append(builder, std::to_string(value));
}

int32_t ToCSVEnd(uint32_t builder, char* text, uint32_t size, uint32_t* needed) {
    std::lock_guard lock(tables().mutex);
    auto it = tables().builders.find(builder);
    if (it == tables().builders.end()) return kTolEasyIllegalHandle;
    const std::string& packed = it->second.text;
    if (needed != nullptr) *needed = static_cast<uint32_t>(packed.size() + 1);
    if (text == nullptr || size <= packed.size()) return kTolEasyTextTooLong;
    std::memcpy(text, packed.c_str(), packed.size() + 1);
    tables().builders.erase(it);
    return 0;
}

uint32_t CSVToStart(const char* text) {
    if (text == nullptr) return 0;
    auto reader = std::make_unique<Reader>();
    reader->text = text;
    reader->fields = toleasy::csv::FieldReader(reader->text);
    std::lock_guard lock(tables().mutex);
    const uint32_t key = tables().newKey();
    tables().readers[key] = std::move(reader);
    return key;
}

int32_t IsCSVEnd(uint32_t reader) {
    std::lock_guard lock(tables().mutex);
    auto it = tables().readers.find(reader);
    if (it == tables().readers.end()) return kCsvEnd;
    return it->second->fields.atEnd() ? kCsvEnd : 0;
}

int32_t CSVToStr(uint32_t reader, char* field, uint32_t size) {
    if (field == nullptr || size == 0) return kTolEasyIllegalParameter;
    std::string text;
    if (int32_t code = nextField(reader, text)) return code;
    return toleasy::copyText(text, field, size);
}

int32_t CSVToShort(uint32_t reader, int16_t* value) {
    return nextNumber(reader, value, INT16_MIN, INT16_MAX);
}

int32_t CSVToLong(uint32_t reader, int32_t* value) {
    return nextNumber(reader, value, INT32_MIN, INT32_MAX);
}

int32_t CSVToEnd(uint32_t reader) {
    std::lock_guard lock(tables().mutex);
    return tables().readers.erase(reader) == 1 ? 0 : kTolEasyIllegalHandle;
}

int32_t GetCSVWord(const char** cursor, char* field, uint32_t size) {
    if (cursor == nullptr || field == nullptr || size == 0) return kTolEasyIllegalParameter;
    if (*cursor == nullptr) return kTolEasyNotRegistered;
    if (**cursor == '\0') {
        // What follows a last separator (or an empty line) is one empty field.
        *cursor = nullptr;
        return toleasy::copyText("", field, size);
    }
    toleasy::csv::FieldReader reader(*cursor);
    std::optional<std::string> text = reader.next();
    if (!text) {
        *cursor = nullptr;
        return kTolEasyNotRegistered;
    }
    *cursor = reader.atEnd() ? nullptr : *cursor + reader.position();
    return toleasy::copyText(*text, field, size);
}

int32_t SetCSVWord(const char* text, char* field, uint32_t size) {
    if (text == nullptr) return kTolEasyIllegalParameter;
    return toleasy::copyText(toleasy::csv::quoteField(text), field, size);
}

}  // extern "C"
