// CDeviceBackupFile: a backup reads a node's devices in chunks and writes the file as it goes; a
// restore reads the whole requested range from the file before its first device write, so a
// damaged file changes nothing on the node.
#include "quillon/device_backup_file.h"

#include "device_backup_io.h"

#include "quillon/device_backup_strings.h"
#include "quillon/message_boxes.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace quillon {
namespace {

bool validFormat(int format) {
    return format >= kBackupFormatBin && format <= kBackupFormatHex;
}

uint32_t deviceLengthOf(int width) {
    if (width == kBackupWidth32) return kDeviceLength32;
    if (width == kBackupWidthBit) return kDeviceLengthBit;
    return kDeviceLength16;
}

// The AddDevName kind of a (format, width) member: ".bin" counts plain words and double words.
uint16_t kindOf(int format, int width) {
    if (width == kBackupWidthBit) return kKindBit;
    bool wide = width == kBackupWidth32;
    if (format == kBackupFormatSigned) return wide ? kKindSignedDword : kKindSignedWord;
    if (format == kBackupFormatHex) return wide ? kKindHexDword : kKindHexWord;
    return wide ? kKindDword : kKindWord;
}

// Signed or hexadecimal bits, and unknown widths, have no member.
bool hasMember(int format, int width) {
    if (width == kBackupWidthBit) return format == kBackupFormatBin || format == kBackupFormatUnsigned;
    return width == kBackupWidth16 || width == kBackupWidth32;
}

// Appends `value` as `bytes` little-endian bytes.
void appendLittle(std::string& out, uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out += static_cast<char>(static_cast<unsigned char>(value >> (8 * i)));
}

// Appends one CSV value line, "<value>,'<device>'" or "<value>," without a name, ended by CR LF.
void appendValueLine(std::string& out, uint32_t value, int format, uint32_t length, const std::string* name) {
    backup_io::appendValueText(out, value, format, length);
    if (name == nullptr) {
        out.append(",\r\n", 3);
        return;
    }
    // ",'" name "'\r\n" with one growth check.
    const size_t at = out.size();
    out.resize(at + name->size() + 5);
    char* p = out.data() + at;
    *p++ = ',';
    *p++ = '\'';
    p = std::copy(name->begin(), name->end(), p);
    *p++ = '\'';
    *p++ = '\r';
    *p = '\n';
}

// Hands what `block` holds to the file in one write and empties it (its room is kept).
bool writeBlock(std::FILE* file, std::string& block) {
    const bool written = std::fwrite(block.data(), 1, block.size(), file) == block.size();
    block.clear();
    return written;
}

// The file's own buffer: a backup's chunks go out in a few large writes.
constexpr size_t kFileBuffer = size_t{1} << 18;

// Reads up to `units` little-endian values of `bytes` bytes each into `out` (uint16_t or uint32_t
// by `bytes`) in one read: the number of whole values read, or -1 on a read error. A value cut by
// the end of the file is not counted.
long readLittle(std::FILE* file, void* out, size_t units, size_t bytes) {
    auto* raw = static_cast<unsigned char*>(out);
    const size_t got = std::fread(raw, 1, units * bytes, file);
    if (got != units * bytes && std::ferror(file)) return -1;
    const size_t whole = got / bytes;
    std::memset(raw + whole * bytes, 0, units * bytes - whole * bytes);
    if constexpr (std::endian::native != std::endian::little) {
        for (size_t i = 0; i < whole; ++i) {
            uint32_t value = 0;
            for (size_t b = 0; b < bytes; ++b) value |= static_cast<uint32_t>(raw[i * bytes + b]) << (8 * b);
            if (bytes == 4) reinterpret_cast<uint32_t*>(raw)[i] = value;
            else reinterpret_cast<uint16_t*>(raw)[i] = static_cast<uint16_t>(value);
        }
    }
    return static_cast<long>(whole);
}

size_t bitWords(uint16_t count) {
    return (static_cast<size_t>(count) + 15) / 16;
}

}  // namespace

// The CSV lines of a backup's chunks made and written on a thread of its own, in chunk order, while
// the backup's thread reads the next chunk: the per-value device names cost about as much as the
// reads' waits, so they hide behind them. Two slots: the backup's thread fills one (the chunk's
// name and values) while this thread writes the other's lines, so at most one chunk is read
// beyond the one being written. The thread is started by the constructor and ended by finish() or
// the destructor, which both write every chunk handed over first (unless a write failed).
class CsvChunkWriter {
public:
    struct Slot {
        std::string name;  // the chunk's first device
        std::vector<uint16_t> words = std::vector<uint16_t>(kBackupChunk);
        std::vector<uint32_t> dwords = std::vector<uint32_t>(kBackupChunk);
        uint16_t count = 0;
    };

    CsvChunkWriter(BackupDevices& devices, std::FILE* file, const std::string& node, int format, uint32_t length,
                   uint16_t kind)
        : m_devices(devices), m_file(file), m_node(node), m_format(format), m_length(length), m_kind(kind),
          m_thread([this] { run(); }) {}
    ~CsvChunkWriter() {
        try {
            finish();
        } catch (...) {
            // Only on the way out of another exception: the thread is ended either way.
        }
    }
    CsvChunkWriter(const CsvChunkWriter&) = delete;
    CsvChunkWriter& operator=(const CsvChunkWriter&) = delete;

    // The slot for the next chunk, once the chunk that used it last is written; null when a write
    // has failed (or the lines could not be made), so that no further chunk is read.
    Slot* nextSlot() {
        std::unique_lock lock(m_mutex);
        m_freed.wait(lock, [&] { return m_failed || m_handed - m_written < kSlots; });
        return m_failed ? nullptr : &m_slots[m_handed % kSlots];
    }
    // The slot nextSlot gave is filled: its lines are written after those of the chunks before.
    void hand() {
        {
            std::lock_guard lock(m_mutex);
            ++m_handed;
        }
        m_work.notify_one();
    }
    // The number of chunks whose lines are in the file.
    size_t written() {
        std::lock_guard lock(m_mutex);
        return m_written;
    }
    bool failed() {
        std::lock_guard lock(m_mutex);
        return m_failed;
    }
    // Writes what was handed over and ends the thread: 0, or kBackupWriteFailed when a write
    // failed; rethrows what making the lines threw. Called again, it gives 0.
    uint32_t finish() {
        if (!m_thread.joinable()) return 0;
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_work.notify_one();
        m_thread.join();
        if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
        return m_failed ? kBackupWriteFailed : 0;
    }

private:
    static constexpr size_t kSlots = 2;

    void run() {
        try {
            std::string block;
            block.reserve(size_t{kBackupChunk} * 48);
            std::string valueName;
            for (;;) {
                Slot* slot = nullptr;
                {
                    std::unique_lock lock(m_mutex);
                    m_work.wait(lock, [&] { return m_closing || m_taken < m_handed; });
                    if (m_taken == m_handed) return;
                    slot = &m_slots[m_taken % kSlots];
                }
                const bool wide = m_length == kDeviceLength32;
                for (uint16_t j = 0; j < slot->count; ++j) {
                    const uint32_t value = wide ? slot->dwords[j] : slot->words[j];
                    const bool named = m_devices.addDevName(m_node, slot->name, valueName, j, m_kind) == 0;
                    appendValueLine(block, value, m_format, m_length, named ? &valueName : nullptr);
                }
                const bool ok = writeBlock(m_file, block);
                {
                    std::lock_guard lock(m_mutex);
                    ++m_taken;
                    if (ok) ++m_written;
                    else m_failed = true;
                }
                m_freed.notify_one();
                if (!ok) return;
            }
        } catch (...) {
            {
                std::lock_guard lock(m_mutex);
                m_error = std::current_exception();
                m_failed = true;
            }
            m_freed.notify_one();
        }
    }

    BackupDevices& m_devices;
    std::FILE* m_file;
    const std::string& m_node;
    const int m_format;
    const uint32_t m_length;
    const uint16_t m_kind;

    std::mutex m_mutex;
    std::condition_variable m_work;   // a chunk handed over, or closing
    std::condition_variable m_freed;  // a chunk written, or a failure
    Slot m_slots[kSlots];
    size_t m_handed = 0;   // chunks handed over
    size_t m_taken = 0;    // chunks this thread has finished with
    size_t m_written = 0;  // chunks whose lines are in the file
    bool m_closing = false;
    bool m_failed = false;
    std::exception_ptr m_error;
    std::thread m_thread;  // last: started when everything it uses is made
};

BackupDevices::~BackupDevices() = default;

CDeviceBackupFile::CDeviceBackupFile(BackupDevices& devices, ProgressViewFactory views)
    : m_devices(devices), m_views(std::move(views)) {}

CDeviceBackupFile::~CDeviceBackupFile() {
    m_pProgress.reset();
    closeFile();
}

void CDeviceBackupFile::closeFile() {
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = nullptr;
    m_fileBuffer.reset();
}

void CDeviceBackupFile::openProgress(uint32_t messageId, uint16_t total) {
    m_pProgress = std::make_unique<CProgressDlg>(messageId, total, 0, m_views ? m_views() : nullptr);
}

void CDeviceBackupFile::SetProgressPos(int position) {
    if (m_pProgress) m_pProgress->SetPos(position);
}
void CDeviceBackupFile::SetProgressRange(int low, int high) {
    if (m_pProgress) m_pProgress->SetRange(low, high);
}
void CDeviceBackupFile::SetProgressMessage(uint32_t messageId) {
    if (m_pProgress) m_pProgress->SetMessage(messageId);
}
bool CDeviceBackupFile::IsProgressCancelled() {
    return m_pProgress && m_pProgress->IsCancelled() != 0;
}
void CDeviceBackupFile::HideProgress() {
    if (m_pProgress) m_pProgress->Hide();
}

std::string CDeviceBackupFile::failureText(uint32_t result) const {
    std::string text = errorBoxText(result, {});
    return m_strDeviceError.empty() ? text : m_strDeviceError + "\n" + text;
}

uint32_t CDeviceBackupFile::deviceFailure(int32_t code, uint32_t result) {
    m_strDeviceError = m_devices.errorText(code);
    return result;
}

uint32_t CDeviceBackupFile::WriteBackupFile(const std::string& node, const std::string& path, const std::string& device,
                                            uint16_t count, int format, std::time_t time, int width) {
    openProgress(kBackupPreparingBackup, count);
    if (m_devices.getAddress(node) != 0) return kBackupNoAddress;
    if (!validFormat(format)) return kBackupUnscheduled;
    closeFile();
    m_pFile = std::fopen(path.c_str(), format == kBackupFormatBin ? "wb" : "w");
    if (!m_pFile) return kBackupOpenFailed;
    // The C library takes no size without a buffer: the file's own, freed after the close.
    m_fileBuffer = std::make_unique<char[]>(kFileBuffer);
    std::setvbuf(m_pFile, m_fileBuffer.get(), _IOFBF, kFileBuffer);
    uint32_t length = deviceLengthOf(width);
    bool headWritten = format == kBackupFormatBin ? backup_io::writeBinHead(m_pFile, node, device, count, length)
                                                  : backup_io::writeCsvHead(m_pFile, node, device, count, length,
                                                                            format, time);
    uint32_t result = kBackupWriteFailed;
    if (headWritten)
        result = hasMember(format, width) ? writeValues(node, device, count, format, width) : kBackupUnscheduled;
    // What the buffer holds goes to the file now, also after a failure or a Cancel: the file stays
    // open until this object goes, which is after the failure's message box. A write that fails
    // here would fail unseen at the close.
    if (std::fflush(m_pFile) != 0 && result == 0) result = kBackupWriteFailed;
    if (result != 0) return result;
    HideProgress();
    return 0;
}

uint32_t CDeviceBackupFile::writeValues(const std::string& node, const std::string& device, uint16_t count,
                                        int format, int width) {
    SetProgressMessage(kBackupSavingMessage);
    SetProgressPos(0);
    uint32_t length = deviceLengthOf(width);
    uint16_t kind = kindOf(format, width);
    bool csv = format != kBackupFormatBin;

    // Each chunk's bytes are made in one block and written with one call, so what a failed or
    // cancelled backup leaves is the head and its whole chunks, as before.
    std::string block;
    if (width == kBackupWidthBit) {
        std::vector<uint16_t> words(bitWords(count), 0);
        if (int32_t code = m_devices.readBits(node, device, words.data(), count))
            return deviceFailure(code, kBackupDeviceReadFailed);
        if (!csv) {
            for (uint16_t word : words) appendLittle(block, word, 2);
        } else {
            std::string name;
            for (uint32_t k = 0; k < count; ++k) {
                uint32_t bit = (words[k / 16] >> (k % 16)) & 1u;
                bool named = m_devices.addDevName(node, device, name, static_cast<int32_t>(k), kind) == 0;
                appendValueLine(block, bit, format, length, named ? &name : nullptr);
                if (block.size() >= kFileBuffer && !writeBlock(m_pFile, block)) return kBackupWriteFailed;
            }
        }
        if (!writeBlock(m_pFile, block)) return kBackupWriteFailed;
        SetProgressPos(count);
        return 0;
    }

    if (csv) {
        // The lines are made on a second thread while the next chunk is read; without one (the
        // system refused a thread) the chunks go one after the other below.
        std::unique_ptr<CsvChunkWriter> writer;
        try {
            writer = std::make_unique<CsvChunkWriter>(m_devices, m_pFile, node, format, length, kind);
        } catch (const std::system_error&) {
        }
        if (writer) return writeCsvChunks(*writer, node, device, count, kind, width);
    }

    std::vector<uint16_t> words(kBackupChunk);
    std::vector<uint32_t> dwords(kBackupChunk);
    std::string chunkName;
    std::string valueName;
    const size_t valueBytes = width == kBackupWidth32 ? 4 : 2;
    block.reserve(csv ? size_t{kBackupChunk} * 48 : size_t{kBackupChunk} * valueBytes);
    for (uint32_t done = 0; done < count;) {
        if (IsProgressCancelled()) return kBackupStopped;
        uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(count - done, kBackupChunk));
        if (int32_t code = m_devices.addDevName(node, device, chunkName, static_cast<int32_t>(done), kind))
            return static_cast<uint32_t>(code);
        int32_t code = width == kBackupWidth32 ? m_devices.read32(node, chunkName, dwords.data(), n)
                                               : m_devices.read16(node, chunkName, words.data(), n);
        if (code != 0) return deviceFailure(code, kBackupDeviceReadFailed);
        if (!csv) {
            // The chunk's values as little-endian bytes, made in place.
            const size_t at = block.size();
            block.resize(at + size_t{n} * valueBytes);
            auto* out = reinterpret_cast<unsigned char*>(block.data() + at);
            for (uint16_t j = 0; j < n; ++j, out += valueBytes) {
                const uint32_t value = width == kBackupWidth32 ? dwords[j] : words[j];
                for (size_t b = 0; b < valueBytes; ++b) out[b] = static_cast<unsigned char>(value >> (8 * b));
            }
        }
        for (uint16_t j = 0; csv && j < n; ++j) {
            uint32_t value = width == kBackupWidth32 ? dwords[j] : words[j];
            bool named = m_devices.addDevName(node, chunkName, valueName, j, kind) == 0;
            appendValueLine(block, value, format, length, named ? &valueName : nullptr);
        }
        if (!writeBlock(m_pFile, block)) return kBackupWriteFailed;
        done += n;
        SetProgressPos(static_cast<int>(done));
    }
    return 0;
}

uint32_t CDeviceBackupFile::writeCsvChunks(CsvChunkWriter& writer, const std::string& node, const std::string& device,
                                           uint16_t count, uint16_t kind, int width) {
    const bool wide = width == kBackupWidth32;
    // The position follows the chunks whose lines are in the file, one step per chunk as they go.
    size_t shown = 0;
    auto showWritten = [&] {
        for (const size_t written = writer.written(); shown < written; ++shown)
            SetProgressPos(static_cast<int>(std::min<size_t>((shown + 1) * kBackupChunk, count)));
    };
    // Every way out ends the writer first. A failed write, or what making the lines threw, was of a
    // chunk before the one that ends the loop, so it comes first, as it would one chunk at a time.
    auto end = [&](uint32_t result, int32_t readCode) -> uint32_t {
        uint32_t failed = 0;
        try {
            failed = writer.finish();
        } catch (...) {
            showWritten();
            throw;
        }
        showWritten();
        if (failed != 0) return failed;
        return readCode != 0 ? deviceFailure(readCode, kBackupDeviceReadFailed) : result;
    };
    try {
        for (uint32_t done = 0; done < count;) {
            showWritten();
            if (writer.failed()) return end(0, 0);
            if (IsProgressCancelled()) return end(kBackupStopped, 0);
            CsvChunkWriter::Slot* slot = writer.nextSlot();
            if (slot == nullptr) return end(0, 0);
            const uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(count - done, kBackupChunk));
            if (int32_t code = m_devices.addDevName(node, device, slot->name, static_cast<int32_t>(done), kind))
                return end(static_cast<uint32_t>(code), 0);
            int32_t code = wide ? m_devices.read32(node, slot->name, slot->dwords.data(), n)
                                : m_devices.read16(node, slot->name, slot->words.data(), n);
            if (code != 0) return end(0, code);
            slot->count = n;
            writer.hand();
            done += n;
        }
    } catch (...) {
        // This thread's own exception comes after what the writer did with the chunks before.
        if (uint32_t failed = end(0, 0)) return failed;
        throw;
    }
    return end(0, 0);
}

uint32_t CDeviceBackupFile::ReadBackupFile(const std::string& path, const std::string& node, const std::string& device,
                                           uint16_t count, int format, int width) {
    openProgress(kBackupPreparingRestore, count);
    if (m_devices.getAddress(node) != 0) return kBackupNoAddress;
    if (!validFormat(format)) return kBackupWrongFileType;
    closeFile();
    m_pFile = std::fopen(path.c_str(), format == kBackupFormatBin ? "rb" : "r");
    if (!m_pFile) return kBackupOpenFailed;
    if (IsProgressCancelled()) return kBackupStopped;
    uint32_t skipped = format == kBackupFormatBin ? backup_io::readBinHead(m_pFile, nullptr)
                                                  : backup_io::skipCsvHead(m_pFile);
    if (skipped != 0) return skipped;
    if (!hasMember(format, width)) return kBackupUnscheduled;

    std::vector<uint16_t> words;
    std::vector<uint32_t> dwords;
    try {
        if (width == kBackupWidth32) dwords.assign(count, 0);
        else words.assign(width == kBackupWidthBit ? bitWords(count) : count, 0);
    } catch (const std::bad_alloc&) {
        return kBackupNoMemory;
    }
    if (uint32_t result = readValues(count, format, width, words, dwords)) return result;
    if (uint32_t result = restoreValues(node, device, count, width, words, dwords)) return result;
    HideProgress();
    return 0;
}

uint32_t CDeviceBackupFile::readValues(uint16_t& count, int format, int width, std::vector<uint16_t>& words,
                                       std::vector<uint32_t>& dwords) {
    bool bits = width == kBackupWidthBit;
    uint32_t length = deviceLengthOf(width);
    // ".bin" bits are read as whole words; CSV files one value line at a time.
    uint32_t wanted = bits && format == kBackupFormatBin ? static_cast<uint32_t>(bitWords(count)) : count;
    uint32_t perUnit = bits && format == kBackupFormatBin ? 16 : 1;
    if (wanted == 0) return 0;
    if (format == kBackupFormatBin) {
        // The values in one read, straight into the arrays the restore writes from.
        const size_t bytes = width == kBackupWidth32 ? 4 : 2;
        void* out = width == kBackupWidth32 ? static_cast<void*>(dwords.data()) : static_cast<void*>(words.data());
        const long got = readLittle(m_pFile, out, wanted, bytes);
        if (got < 0) return kBackupReadFailed;
        return static_cast<uint32_t>(got) < wanted ? fewerValues(count, static_cast<uint32_t>(got) * perUnit) : 0;
    }
    std::string line;
    for (uint32_t i = 0; i < wanted;) {
        bool error = false;
        if (!backup_io::readLine(m_pFile, line, error)) {
            if (error) return kBackupReadFailed;
            return fewerValues(count, i);
        }
        if (!backup_io::isSignificant(line)) continue;
        uint32_t value = 0;
        if (bits) {
            bool on = false;
            if (!backup_io::parseBit(line, on)) return kBackupReadFailed;
            if (on) words[i / 16] = static_cast<uint16_t>(words[i / 16] | (1u << (i % 16)));
        } else {
            if (!backup_io::parseValue(line, format, length, value)) return kBackupReadFailed;
            if (width == kBackupWidth32) dwords[i] = value;
            else words[i] = static_cast<uint16_t>(value);
        }
        ++i;
    }
    return 0;
}

uint32_t CDeviceBackupFile::fewerValues(uint16_t& count, uint32_t held) {
    if (held == 0) return kBackupNoData;
    held = std::min<uint32_t>(held, count);
    if (!YesNoBox(kBackupRestoreFewer, static_cast<int>(held))) return kBackupStopped;
    count = static_cast<uint16_t>(held);
    SetProgressRange(0, count);
    return 0;
}

uint32_t CDeviceBackupFile::restoreValues(const std::string& node, const std::string& device, uint16_t count,
                                          int width, const std::vector<uint16_t>& words,
                                          const std::vector<uint32_t>& dwords) {
    SetProgressMessage(kBackupRestoringMessage);
    SetProgressPos(0);
    if (width == kBackupWidthBit) {
        if (int32_t code = m_devices.writeBits(node, device, words.data(), count))
            return deviceFailure(code, kBackupDeviceWriteFailed);
        SetProgressPos(count);
        return 0;
    }
    bool wide = width == kBackupWidth32;
    std::string chunkName;
    for (uint32_t done = 0; done < count;) {
        if (IsProgressCancelled()) return kBackupStopped;
        uint16_t n = static_cast<uint16_t>(std::min<uint32_t>(count - done, kBackupChunk));
        if (int32_t code = m_devices.addDevName(node, device, chunkName, static_cast<int32_t>(done),
                                                wide ? kKindDword : kKindWord))
            return static_cast<uint32_t>(code);
        int32_t code = wide ? m_devices.write32(node, chunkName, dwords.data() + done, n)
                            : m_devices.write16(node, chunkName, words.data() + done, n);
        if (code != 0) return deviceFailure(code, kBackupDeviceWriteFailed);
        done += n;
        SetProgressPos(static_cast<int>(done));
    }
    return 0;
}

}  // namespace quillon
