// The filing header file (see csv_header.h): the records written field by field without their
// holes, little-endian, in a fixed order; read back with every count checked against the bytes
// that follow it.
#include "actions/filing/csv_header.h"

#include "actions/filing/filing_texts.h"

#include "actions/common/tol_easy.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace actions::filing {
namespace {

// Sizes of the records in the header file (the holes are not written).
constexpr size_t kGraphBytes = 1 + 1 + 4 + 2 + 2 + 2 + 4 + 2 + 32;
// These sizes must follow the write and read functions below, since GetFlash divides the remaining
// bytes by them. ESC is five 32-bit addresses, 20 bytes; a DLE record 40; the folder 10; a file
// record seven 16-bit words, 14.
constexpr size_t kEscBytes = 5 * 4;
constexpr size_t kDleBytes = 4 * 2 + 32;
constexpr size_t kFolderBytes = 2 + 4 + 2 + 2;
constexpr size_t kFileBytes = 7 * 2;
static_assert(kGraphBytes == 50 && kFolderBytes == 10);
// Zero-suppress word, graph and ESC headers, DLE count; then n DLE, the folder, m files.
constexpr size_t kFixedBytes = 2 + kGraphBytes + kEscBytes + 4;
// 2 + 50 + 20 + 4 + 10 = 86 bytes is the smallest complete file, with no DLE and no file records.
// Two DLE and three file records make it 86 + 80 + 42 = 208.
static_assert(kFixedBytes + kFolderBytes == 86);

// Collects the whole image in memory, so that Flash can write it to disk in one piece.
class Writer {
public:
    // Writes as many bytes as T has, low byte first on any host, so the type of the field decides
    // the layout of the file. An int16_t of 0x1234 gives 34 12, and -2 gives FE FF.
    template <class T>
    void put(T value) {
        for (size_t i = 0; i < sizeof value; ++i)
            m_bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    }
    void bytes(const uint8_t* p, size_t n) { m_bytes.insert(m_bytes.end(), p, p + n); }
    const std::vector<uint8_t>& data() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Walks over bytes it does not own, so the vector must outlive it. The position moves only after a
// successful read and never passes the end, which keeps the subtraction in left() from wrapping.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    // Reads the low byte first, as put() writes it. When too few bytes are left it returns false
    // and changes neither value nor position.
    template <class T>
    bool get(T& value) {
        if (sizeof value > left()) return false;
        uint64_t v = 0;
        // Each byte is widened to 64 bits before the shift. The cast that follows restores the
        // sign: FE FF is collected as 65534 and becomes -2 in an int16_t.
        for (size_t i = 0; i < sizeof value; ++i) v |= uint64_t{m_bytes[m_pos + i]} << (8 * i);
        value = static_cast<T>(v);
        m_pos += sizeof value;
        return true;
    }
    bool bytes(uint8_t* out, size_t n) {
        if (n > left()) return false;
        std::memcpy(out, m_bytes.data() + m_pos, n);
        m_pos += n;
        return true;
    }
    size_t left() const { return m_bytes.size() - m_pos; }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos = 0;
};

// The order and the widths must stay the same as in readGraph and add up to the 50 bytes of
// kGraphBytes.
void writeGraph(Writer& w, const GRAFHDR& g) {
    w.put(g.Hdr_code);
    w.put(g.Hdr_size);
    w.put(g.Data_size);
    w.put(g.File_attr);
    w.put(g.File_number);
    w.put(g.KX_Type);
    w.put(g.File_data);
    w.put(g.dummy);
    w.bytes(g.Comment, sizeof g.Comment);
}

// The chain stops at the first field that does not fit. The record is cleared first, so the fields
// after that point are zero.
bool readGraph(Reader& r, GRAFHDR& g) {
    g = GRAFHDR{};
    return r.get(g.Hdr_code) && r.get(g.Hdr_size) && r.get(g.Data_size) && r.get(g.File_attr) &&
           r.get(g.File_number) && r.get(g.KX_Type) && r.get(g.File_data) && r.get(g.dummy) &&
           r.bytes(g.Comment, sizeof g.Comment);
}

void writeDle(Writer& w, const DLEHDR& d) {
    w.put(d.DLE_Type);
    w.put(d.File_number);
    w.put(d.Device_code);
    w.put(d.Start_adr);
    w.bytes(d.Comment, sizeof d.Comment);
}

bool readDle(Reader& r, DLEHDR& d) {
    return r.get(d.DLE_Type) && r.get(d.File_number) && r.get(d.Device_code) &&
           r.get(d.Start_adr) && r.bytes(d.Comment, sizeof d.Comment);
}

void writeFile(Writer& w, const FILEHDR& f) {
    // The braced list needs one common type, so all seven fields must stay int16_t; each then
    // takes two bytes.
    for (int16_t v : {f.File_number, f.File_size, f.Block_counts, f.Device_counts, f.mode,
                      f.Device_code, f.Start_adr})
        w.put(v);
}

bool readFile(Reader& r, FILEHDR& f) {
    return r.get(f.File_number) && r.get(f.File_size) && r.get(f.Block_counts) &&
           r.get(f.Device_counts) && r.get(f.mode) && r.get(f.Device_code) && r.get(f.Start_adr);
}

// A file without any write permission is read-only (whoever runs, root included).
bool readOnly(const std::string& path) {
    std::error_code error;
    const fs::perms perms = fs::status(path, error).permissions();
    // If the state cannot be read, the file is not called read-only, and the removal in Flash
    // decides.
    if (error) return false;
    return (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
           fs::perms::none;
}

}  // namespace

// m_log is used only when m_logOn is set, so the header also works without a log.
void CCsvHeader::putLog(uint8_t level, const std::string& text) const {
    if (m_logOn) m_log->line(level, text);
}

// Sizes the table and drops earlier records. It has to run before SetDLEHeader, which ignores
// indexes outside the table.
void CCsvHeader::SetDLECounts(int32_t lDleCounts) {
    m_dleCount = lDleCounts;
    m_dles.assign(lDleCounts > 0 ? static_cast<size_t>(lDleCounts) : 0, DLEHDR{});
    m_dleValid = true;
}

// Does the same for the file records, with the count taken from the folder header, so it must come
// before SetFileHeader.
void CCsvHeader::SetFolderHeader(const FOLDHDR& header) {
    m_folder = header;
    m_files.assign(header.File_counts > 0 ? static_cast<size_t>(header.File_counts) : 0, FILEHDR{});
    m_fileValid = true;
}

void CCsvHeader::SetDLEHeader(const DLEHDR& header, int32_t lIndex) {
    if (m_dleValid && lIndex >= 1 && static_cast<size_t>(lIndex) <= m_dles.size())
        m_dles[static_cast<size_t>(lIndex) - 1] = header;
}

// The index counts from 1. An index outside the table leaves header as it was, so the caller
// should clear it first.
void CCsvHeader::GetDLEHeader(int32_t lIndex, DLEHDR& header) const {
    if (m_dleValid && lIndex >= 1 && static_cast<size_t>(lIndex) <= m_dles.size())
        header = m_dles[static_cast<size_t>(lIndex) - 1];
}

void CCsvHeader::SetFileHeader(const FILEHDR& header, int32_t lIndex) {
    if (m_fileValid && lIndex >= 1 && static_cast<size_t>(lIndex) <= m_files.size())
        m_files[static_cast<size_t>(lIndex) - 1] = header;
}

// Unlike GetDLEHeader, gives a zeroed record for an index outside the table.
FILEHDR CCsvHeader::GetFileHeader(int32_t lIndex) const {
    if (m_fileValid && lIndex >= 1 && static_cast<size_t>(lIndex) <= m_files.size())
        return m_files[static_cast<size_t>(lIndex) - 1];
    return FILEHDR{};
}

// Needs SetDLECounts and SetFolderHeader first; without them it returns a system error and writes
// no log line. Otherwise it replaces the file at sPath and returns 0 or the code of the failure.
int32_t CCsvHeader::Flash(const std::string& sPath) {
    if (!m_dleValid || !m_fileValid) return kHeaderSystemError;
    // The error codes are also the numbers of their messages in filingTexts().
    const auto fail = [&](int32_t code) {
        putLog(kLogError, "CSV Write :" + sPath + " " + filingTexts().text(static_cast<uint32_t>(code)));
        return code;
    };
    std::error_code error;
    if (fs::exists(sPath, error)) {
        // Checked separately because on POSIX systems removal depends on the rights of the folder,
        // so a read-only file could be deleted without complaint.
        if (readOnly(sPath) || fs::is_directory(sPath, error)) return fail(kHeaderCantOpen);
        if (!fs::remove(sPath, error)) return fail(kHeaderCantOpen);
    }
    Writer w;
    w.put(m_zero);
    writeGraph(w, m_graph);
    for (int32_t v : {m_esc.Char_adr, m_esc.Graf_adr, m_esc.Tag_adr, m_esc.Spc_adr, m_esc.End_adr})
        w.put(v);
    // Each count stands ahead of its table, so the reader can check it before it reads a record.
    w.put(m_dleCount);
    for (const DLEHDR& d : m_dles) writeDle(w, d);
    w.put(m_folder.Fold_number);
    w.put(m_folder.Fold_size);
    w.put(m_folder.File_counts);
    w.put(m_folder.dummy);
    for (const FILEHDR& f : m_files) writeFile(w, f);
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    if (!out) return fail(kHeaderCantOpen);
    out.write(reinterpret_cast<const char*>(w.data().data()), static_cast<std::streamsize>(w.data().size()));
    // Buffered data may reach the disk only here, so the stream is tested again after closing to
    // catch a late write error.
    out.close();
    if (!out) return fail(kHeaderWriteError);
    putLog(kLogInformation, sPath + " : NEW");
    m_write = true;
    return 0;
}

// Reads the parts in the order Flash writes them. A failure in a later part leaves the earlier
// parts already replaced, so callers must go by the return value and not by the contents.
int32_t CCsvHeader::GetFlash(const std::string& sPath) {
    const auto fail = [&](int32_t code) {
        putLog(kLogError, sPath + " : " + filingTexts().text(static_cast<uint32_t>(code)));
        return code;
    };
    std::error_code error;
    if (!fs::exists(sPath, error)) return fail(kHeaderMissing);
    std::ifstream in(sPath, std::ios::binary);
    // On some systems a directory can be opened as a stream, so it is refused by name.
    if (!in || fs::is_directory(sPath, error)) return fail(kHeaderCantOpen);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Reader r(bytes);
    int16_t zero = 0;
    GRAFHDR graph{};
    ESCHDR esc{};
    int32_t dleCount = 0;
    if (!r.get(zero) || !readGraph(r, graph) || !r.get(esc.Char_adr) || !r.get(esc.Graf_adr) ||
        !r.get(esc.Tag_adr) || !r.get(esc.Spc_adr) || !r.get(esc.End_adr) || !r.get(dleCount))
        return fail(kHeaderReadError);
    // The members are set only once the whole fixed part has been read, so a file cut short within
    // it changes nothing.
    m_zero = zero;
    m_graph = graph;
    m_esc = esc;
    // A count is checked against what the file can still hold before any table is made.
    if (dleCount < 0 || static_cast<size_t>(dleCount) > r.left() / kDleBytes) return fail(kHeaderReadError);
    // Makes the table that the loop below fills in place.
    SetDLECounts(dleCount);
    for (DLEHDR& d : m_dles)
        if (!readDle(r, d)) return fail(kHeaderReadError);
    FOLDHDR folder{};
    if (!r.get(folder.Fold_number) || !r.get(folder.Fold_size) || !r.get(folder.File_counts) ||
        !r.get(folder.dummy))
        return fail(kHeaderReadError);
    // Dividing the bytes left avoids an overflow in count times size. With 30 bytes left, 30 / 14
    // allows two file records and a count of 3 is refused. Bytes after the last record are not an
    // error.
    if (folder.File_counts < 0 || static_cast<size_t>(folder.File_counts) > r.left() / kFileBytes)
        return fail(kHeaderReadError);
    SetFolderHeader(folder);
    for (FILEHDR& f : m_files)
        if (!readFile(r, f)) return fail(kHeaderReadError);
    m_read = true;
    return 0;
}

}  // namespace actions::filing
