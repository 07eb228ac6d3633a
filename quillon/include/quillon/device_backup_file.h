// Device backup files: the values of one consecutive range of a node's devices kept as a binary
// ".bin" file or a ".csv" text (doc/formats/device-backup.md). CDeviceBackupFile writes such a file
// from the node's devices and writes a file's values back into them, through BackupDevices (the
// simple-access library in the editor, a double in tests), while a progress window shows the
// count and offers Cancel. All results are 0 or the id of the message the caller shows.
#pragma once

#include "quillon/export.h"
#include "quillon/progress_dialog.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

// Format codes: ".bin", or ".csv" with signed, unsigned or hexadecimal value texts.
inline constexpr int kBackupFormatBin = 0;
inline constexpr int kBackupFormatSigned = 1;
inline constexpr int kBackupFormatUnsigned = 2;  // also every CSV file of bits
inline constexpr int kBackupFormatHex = 3;
// Width codes and the device lengths the files store for them.
inline constexpr int kBackupWidth16 = 0;
inline constexpr int kBackupWidth32 = 1;
inline constexpr int kBackupWidthBit = 2;
inline constexpr uint32_t kDeviceLength16 = 16;
inline constexpr uint32_t kDeviceLength32 = 32;
inline constexpr uint32_t kDeviceLengthBit = 1;
// Data kinds AddDevName counts in.
inline constexpr uint16_t kKindBit = 1;
inline constexpr uint16_t kKindSignedWord = 2;
inline constexpr uint16_t kKindWord = 3;
inline constexpr uint16_t kKindHexWord = 4;
inline constexpr uint16_t kKindSignedDword = 6;
inline constexpr uint16_t kKindDword = 7;
inline constexpr uint16_t kKindHexDword = 8;
// One device request moves at most this many values.
inline constexpr uint16_t kBackupChunk = 255;
// ".bin" head sizes: the current form and the older one (first byte not 0).
inline constexpr size_t kBinHeadSize = 76;
inline constexpr size_t kBinOldHeadSize = 54;
inline constexpr uint16_t kBinFieldSize = 32;
// CSV lines are read through a buffer of this size (so at most one byte less of text).
inline constexpr size_t kCsvLineBuffer = 260;

// The device access a backup needs; every result is 0 or a code whose text errorText gives.
class CORVANE_QUILLON_EXPORT BackupDevices {
public:
    virtual ~BackupDevices();
    virtual int32_t getAddress(const std::string& node) = 0;
    // The device `offset` units of `kind` after `start`.
    virtual int32_t addDevName(const std::string& node, const std::string& start, std::string& name, int32_t offset,
                               uint16_t kind) = 0;
    virtual int32_t read16(const std::string& node, const std::string& device, uint16_t* values, uint16_t count) = 0;
    virtual int32_t read32(const std::string& node, const std::string& device, uint32_t* values, uint16_t count) = 0;
    // Bits: (count + 15) / 16 words, bit k in bit k mod 16 of word k / 16.
    virtual int32_t readBits(const std::string& node, const std::string& device, uint16_t* words, uint16_t count) = 0;
    virtual int32_t write16(const std::string& node, const std::string& device, const uint16_t* values,
                            uint16_t count) = 0;
    virtual int32_t write32(const std::string& node, const std::string& device, const uint32_t* values,
                            uint16_t count) = 0;
    virtual int32_t writeBits(const std::string& node, const std::string& device, const uint16_t* words,
                              uint16_t count) = 0;
    virtual std::string errorText(int32_t code) = 0;
};

// Makes the view of each progress window a backup or restore opens (none when empty).
using ProgressViewFactory = std::function<std::unique_ptr<ProgressView>()>;

// What inspecting a file's head finds.
struct BackupFileHead {
    std::string node;
    std::string device;
    uint16_t count = 0;
    uint32_t deviceLength = 0;
    int format = kBackupFormatBin;
};

class CsvChunkWriter;

class CORVANE_QUILLON_EXPORT CDeviceBackupFile {
public:
    explicit CDeviceBackupFile(BackupDevices& devices, ProgressViewFactory views = {});
    // Destroys the progress window and closes the file (a file being written keeps what it has).
    ~CDeviceBackupFile();
    CDeviceBackupFile(const CDeviceBackupFile&) = delete;
    CDeviceBackupFile& operator=(const CDeviceBackupFile&) = delete;

    // Reads `count` devices from `device` of `node` into the file `path`; `time` stamps a CSV head.
    uint32_t WriteBackupFile(const std::string& node, const std::string& path, const std::string& device,
                             uint16_t count, int format, std::time_t time, int width);
    // Reads the first `count` values of the file `path` and then writes them into the devices.
    uint32_t ReadBackupFile(const std::string& path, const std::string& node, const std::string& device,
                            uint16_t count, int format, int width);

    // The message after a failure: the device's error text and a line break when a device call
    // failed, then the text of `result`.
    std::string failureText(uint32_t result) const;

    // Progress forwarders (no-ops without a window).
    void SetProgressPos(int position);
    void SetProgressRange(int low, int high);
    void SetProgressMessage(uint32_t messageId);
    bool IsProgressCancelled();
    void HideProgress();

    std::string m_strDeviceError;
    CProgressDlg* progress() const { return m_pProgress.get(); }

private:
    uint32_t writeValues(const std::string& node, const std::string& device, uint16_t count, int format, int width);
    // The chunked CSV members: `writer` makes and writes each chunk's lines while the next is read.
    uint32_t writeCsvChunks(CsvChunkWriter& writer, const std::string& node, const std::string& device,
                            uint16_t count, uint16_t kind, int width);
    uint32_t readValues(uint16_t& count, int format, int width, std::vector<uint16_t>& words,
                        std::vector<uint32_t>& dwords);
    uint32_t restoreValues(const std::string& node, const std::string& device, uint16_t count, int width,
                           const std::vector<uint16_t>& words, const std::vector<uint32_t>& dwords);
    // The file ended after `held` values: kBackupNoData when none, else the user's answer to restoring
    // only those (count becomes `held`, at most the count asked for).
    uint32_t fewerValues(uint16_t& count, uint32_t held);
    uint32_t deviceFailure(int32_t code, uint32_t result);
    void openProgress(uint32_t messageId, uint16_t total);

    BackupDevices& m_devices;
    ProgressViewFactory m_views;
    std::unique_ptr<CProgressDlg> m_pProgress;
    void closeFile();

    std::unique_ptr<char[]> m_fileBuffer;  // a written file's buffer, kept until its file is closed
    std::FILE* m_pFile = nullptr;
};

// Head inspection for the restore dialog: 0 or a message id; `head` filled on 0.
CORVANE_QUILLON_EXPORT uint32_t InspectBinHeader(const std::string& path, BackupFileHead& head);
CORVANE_QUILLON_EXPORT uint32_t InspectCsvHeader(const std::string& path, BackupFileHead& head);
// Checks and removes the key of one CSV head line (asking 40212 on a wrong key): 0, 40029 or 40100.
CORVANE_QUILLON_EXPORT uint32_t TakeHeaderKey(std::string& line, const std::string& key);

}  // namespace quillon
