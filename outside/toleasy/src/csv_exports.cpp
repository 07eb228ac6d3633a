// Packed texts (builders and readers by 32-bit key) and CSV words, in the dialect of
// csv_dialect.h. Keys are process-wide; a key never names a builder and a reader at once. A
// reader's field calls (one per field of a row) reach the reader this thread started or used last
// without the tables' lock and write the field straight into the caller's buffer.
#include "toleasy/toleasy.h"

#include "csv_dialect.h"
#include "text_out.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct Builder {
    std::string text;
    bool first = true;
};

// A reader is used by one thread at a time as a rule (the caller's row loop). Its own flag keeps
// two threads that share a key apart without the tables' lock, and `ended` tells a thread that
// still holds it that CSVToEnd took it away.
struct Reader {
    std::string text;  // the reader's own copy
    toleasy::csv::FieldReader fields{std::string_view()};
    std::string scratch;  // a quoted field unquoted
    std::atomic<bool> ended{false};
    std::atomic_flag inUse = ATOMIC_FLAG_INIT;

    class Use {
    public:
        explicit Use(Reader& r) : m_r(r) {
            while (m_r.inUse.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
        }
        ~Use() { m_r.inUse.clear(std::memory_order_release); }

    private:
        Reader& m_r;
    };
};

struct CsvTables {
    std::mutex mutex;
    std::map<uint32_t, Builder> builders;
    std::map<uint32_t, std::shared_ptr<Reader>> readers;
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

// The reader this thread used last: the field calls of a row find it without the tables' lock or
// look-up. After another thread ended the reader it holds only the reader's empty shell (CSVToEnd
// gives the text back at once); `ended` then sends the call to the tables, which no longer know
// the key.
struct LastReader {
    uint32_t key = 0;
    std::shared_ptr<Reader> reader;
};
thread_local LastReader t_lastReader;

// The tables' reader of `key`, remembered as this thread's last.
std::shared_ptr<Reader> findReader(uint32_t key) {
    std::shared_ptr<Reader> found;
    {
        std::lock_guard lock(tables().mutex);
        auto it = tables().readers.find(key);
        if (it != tables().readers.end()) found = it->second;
    }
    t_lastReader = LastReader{found ? key : 0, found};
    return found;
}

// Reader* of `key` for this call, without touching the shared_ptr's count on the hot path.
Reader* readerFor(uint32_t key, std::shared_ptr<Reader>& hold) {
    LastReader& last = t_lastReader;
    if (last.key == key && last.reader && !last.reader->ended.load(std::memory_order_acquire))
        return last.reader.get();
    hold = findReader(key);
    return hold.get();
}

// The next field of a reader as a view valid until the reader's next call: 0,
// kTolEasyNotRegistered past the end.
template <typename Take>
int32_t withNextField(uint32_t key, Take take) {
    std::shared_ptr<Reader> hold;
    Reader* reader = readerFor(key, hold);
    if (reader == nullptr) return kTolEasyIllegalHandle;
    Reader::Use use(*reader);
    if (reader->ended.load(std::memory_order_acquire)) return kTolEasyIllegalHandle;
    std::optional<std::string_view> field = reader->fields.nextView(reader->scratch);
    if (!field) return kTolEasyNotRegistered;
    return take(*field);
}

// The next field of a reader into `out`: 0, kTolEasyNotRegistered past the end (out unchanged).
int32_t nextField(uint32_t key, std::string& out) {
    return withNextField(key, [&](std::string_view field) {
        out.assign(field);
        return 0;
    });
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
    auto reader = std::make_shared<Reader>();
    reader->text = text;
    reader->fields = toleasy::csv::FieldReader(reader->text);
    std::shared_ptr<Reader> shared = std::move(reader);
    uint32_t key = 0;
    {
        std::lock_guard lock(tables().mutex);
        key = tables().newKey();
        tables().readers[key] = shared;
    }
    t_lastReader = LastReader{key, std::move(shared)};
    return key;
}

int32_t IsCSVEnd(uint32_t reader) {
    std::shared_ptr<Reader> hold;
    Reader* r = readerFor(reader, hold);
    if (r == nullptr) return kCsvEnd;
    Reader::Use use(*r);
    return r->ended.load(std::memory_order_acquire) || r->fields.atEnd() ? kCsvEnd : 0;
}

int32_t CSVToStr(uint32_t reader, char* field, uint32_t size) {
    if (field == nullptr || size == 0) return kTolEasyIllegalParameter;
    // Straight from the reader's text into the caller's buffer.
    return withNextField(reader, [&](std::string_view text) { return toleasy::copyText(text, field, size); });
}

int32_t CSVToShort(uint32_t reader, int16_t* value) {
    return nextNumber(reader, value, INT16_MIN, INT16_MAX);
}

int32_t CSVToLong(uint32_t reader, int32_t* value) {
    return nextNumber(reader, value, INT32_MIN, INT32_MAX);
}

int32_t CSVToEnd(uint32_t reader) {
    std::shared_ptr<Reader> gone;
    {
        std::lock_guard lock(tables().mutex);
        auto it = tables().readers.find(reader);
        if (it == tables().readers.end()) return kTolEasyIllegalHandle;
        gone = std::move(it->second);
        tables().readers.erase(it);
    }
    {
        // Another thread may still remember the reader as its last: its text goes now, not at
        // that thread's next CSV call.
        Reader::Use use(*gone);
        gone->ended.store(true, std::memory_order_release);
        gone->fields = toleasy::csv::FieldReader(std::string_view());
        std::string().swap(gone->text);
        std::string().swap(gone->scratch);
    }
    if (t_lastReader.key == reader) t_lastReader = LastReader{};
    return 0;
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
