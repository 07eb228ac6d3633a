// Packed texts (builders and readers by 32-bit key) and CSV words, in the dialect of
// csv_dialect.h. Keys are process-wide; a key never names a builder and a reader at once. A
// reader's field calls (one per field of a row) reach the reader this thread started or used last
// without the tables' lock and write the field straight into the caller's buffer. A reader a
// thread ends is kept, with its map node and its buffer, for that thread's next CSVToStart, so a
// row loop makes no allocations of its own after its first row.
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
// still holds it that CSVToEnd took it away. `key` is the key the reader serves now: a reader
// kept and started again under a new key is no longer found under its old one.
struct Reader {
    std::string text;  // the reader's own copy
    toleasy::csv::FieldReader fields{std::string_view()};
    std::string scratch;  // a quoted field unquoted
    std::atomic<bool> ended{false};
    std::atomic<uint32_t> key{0};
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
    using Readers = std::map<uint32_t, std::shared_ptr<Reader>>;
    Readers readers;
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

// The reader this thread ended last, still in its map node, for the thread's next CSVToStart.
thread_local CsvTables::Readers::node_type t_spareReader;

// A kept reader's buffer at most this big; a bigger one is given back when the reader ends.
constexpr size_t kKeptReaderBytes = 64 * 1024;

// True when `reader` still serves `key` (and has not been ended).
bool serves(const Reader& reader, uint32_t key) {
    return !reader.ended.load(std::memory_order_acquire) && reader.key.load(std::memory_order_acquire) == key;
}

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
    if (last.key == key && last.reader && serves(*last.reader, key)) return last.reader.get();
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
    if (!serves(*reader, key)) return kTolEasyIllegalHandle;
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
    // This thread's kept reader (no other thread can find it: it is in no table), or a new one.
    CsvTables::Readers::node_type node = std::move(t_spareReader);
    if (node.empty()) {
        CsvTables::Readers fresh;
        fresh.emplace(0, std::make_shared<Reader>());
        node = fresh.extract(fresh.begin());
    }
    Reader* reader = node.mapped().get();
    uint32_t key = 0;
    {
        // A thread that still remembers the reader under its old key waits here, then finds the
        // key changed.
        Reader::Use use(*reader);
        reader->text.assign(text);
        reader->fields = toleasy::csv::FieldReader(reader->text);
        reader->scratch.clear();
        std::lock_guard lock(tables().mutex);
        key = tables().newKey();
        node.key() = key;
        reader->key.store(key, std::memory_order_release);
        reader->ended.store(false, std::memory_order_release);
        LastReader& last = t_lastReader;
        if (last.reader.get() != reader) last.reader = node.mapped();
        last.key = key;
        tables().readers.insert(std::move(node));
    }
    return key;
}

int32_t IsCSVEnd(uint32_t reader) {
    std::shared_ptr<Reader> hold;
    Reader* r = readerFor(reader, hold);
    if (r == nullptr) return kCsvEnd;
    Reader::Use use(*r);
    return !serves(*r, reader) || r->fields.atEnd() ? kCsvEnd : 0;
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
    CsvTables::Readers::node_type node;
    {
        std::lock_guard lock(tables().mutex);
        auto it = tables().readers.find(reader);
        if (it == tables().readers.end()) return kTolEasyIllegalHandle;
        node = tables().readers.extract(it);
    }
    Reader& gone = *node.mapped();
    {
        // Another thread may still remember the reader as its last: `ended` turns it away, and a
        // big text goes now, not at that thread's next CSV call or this thread's next row.
        Reader::Use use(gone);
        gone.ended.store(true, std::memory_order_release);
        gone.key.store(0, std::memory_order_release);
        gone.fields = toleasy::csv::FieldReader(std::string_view());
        gone.text.clear();
        gone.scratch.clear();
        if (gone.text.capacity() > kKeptReaderBytes) std::string().swap(gone.text);
        if (gone.scratch.capacity() > kKeptReaderBytes) std::string().swap(gone.scratch);
    }
    // This thread's last stays remembered (its key no longer matches); the node is kept for this
    // thread's next row.
    if (t_lastReader.key == reader) t_lastReader.key = 0;
    t_spareReader = std::move(node);
    return 0;
}

int32_t CSVToStrs(const char* text, uint32_t count, uint32_t size, char* texts, uint32_t room,
                  uint32_t* ends, uint32_t* given) {
    if (given != nullptr) *given = 0;
    if (text == nullptr || given == nullptr || size == 0) return kTolEasyIllegalParameter;
    const std::string_view line(text);
    if (count > 0 && (texts == nullptr || ends == nullptr || room < line.size()))
        return kTolEasyIllegalParameter;
    if (std::memchr(line.data(), '"', line.size()) == nullptr) {
        // Most rows hold no quote: every comma separates, and the fields go at once.
        const size_t read = toleasy::csv::splitUnquoted(line, count, texts, ends);
        for (size_t i = 0; i < read; ++i) {
            const uint32_t begin = i == 0 ? 0 : ends[i - 1];
            if (ends[i] - begin >= size) {
                // Cut as a field buffer of `size` bytes cuts it (in place: the cut is a prefix).
                const std::string field(texts + begin, ends[i] - begin);
                const int32_t code = toleasy::copyText(field, texts + begin, size);
                ends[i] = begin + static_cast<uint32_t>(std::strlen(texts + begin));
                *given = static_cast<uint32_t>(i + 1);
                return code;
            }
        }
        if (read == count) {
            *given = count;
            return 0;
        }
        // The field after the last is given empty.
        ends[read] = read == 0 ? 0 : ends[read - 1];
        *given = static_cast<uint32_t>(read + 1);
        return kTolEasyNotRegistered;
    }
    // The dialect's reader on the caller's text (no copy of it), each field written straight
    // into the caller's buffer.
    toleasy::csv::FieldReader fields(line);
    uint32_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const std::optional<size_t> length = fields.nextInto(texts + at);
        int32_t code = 0;
        if (!length) {
            code = kTolEasyNotRegistered;
        } else if (*length < size) {
            at += static_cast<uint32_t>(*length);
        } else {
            // Cut as a field buffer of `size` bytes cuts it (in place: the cut text is a prefix).
            const std::string field(texts + at, *length);
            code = toleasy::copyText(field, texts + at, size);
            at += static_cast<uint32_t>(std::strlen(texts + at));
        }
        ends[i] = at;
        *given = i + 1;
        if (code != 0) return code;
    }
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
