// CDeviceBackupFile: a backup reads a node's devices in chunks and writes the file as it goes; a
// restore reads the whole requested range from the file before its first device write, so a
// damaged file changes nothing on the node.
#include "quillon/device_backup_file.h"

#include "device_backup_io.h"

#include "quillon/device_backup_strings.h"
#include "quillon/message_boxes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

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
    if (!headWritten) return kBackupWriteFailed;
    if (!hasMember(format, width)) return kBackupUnscheduled;
    if (uint32_t result = writeValues(node, device, count, format, width)) return result;
    // A write the buffer still holds could fail unseen at the close.
    if (std::fflush(m_pFile) != 0) return kBackupWriteFailed;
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
