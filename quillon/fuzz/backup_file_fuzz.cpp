// Fuzz target of the device backup readers: any bytes as a ".bin" or ".csv" file go through both
// head inspections and every value reader; what they accept stays within its limits, and a
// restore never writes more values than it was asked for.
#include "quillon/device_backup_file.h"
#include "quillon/device_backup_strings.h"

#include "device_backup_fixture.h"

#include "platform/message_box_recorder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "backup readers: %s\n", what);
    std::abort();
}

// One scratch file for the whole run, removed when the process ends.
const std::string& scratch() {
    static const std::string path = [] {
        char name[] = "/tmp/backup_fuzz_XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) broken("no scratch file");
        close(fd);
        static std::string kept = name;
        std::atexit([] { unlink(kept.c_str()); });
        return kept;
    }();
    return path;
}

void checkHead(uint32_t result, const quillon::BackupFileHead& head, bool bin) {
    if (result != 0) return;
    if (head.count == 0) broken("a head of no values");
    if (head.deviceLength != 1 && head.deviceLength != 16 && head.deviceLength != 32) broken("device length");
    if (head.deviceLength == 1 && head.count > quillon::kBackupChunk) broken("too many bits");
    if (bin && (head.node.size() > 32 || head.device.size() > 32)) broken("field longer than its room");
    if (head.format < 0 || head.format > 3) broken("format");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::MessageBoxRecorder boxes;  // questions answered with their default button
    std::FILE* file = std::fopen(scratch().c_str(), "wb");
    if (!file) broken("scratch file");
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    quillon::BackupFileHead head;
    checkHead(quillon::InspectBinHeader(scratch(), head), head, true);
    checkHead(quillon::InspectCsvHeader(scratch(), head), head, false);

    const uint16_t count = size > 1 ? static_cast<uint16_t>(1 + (data[0] | data[1] << 8) % 600) : 1;
    for (int format = 0; format <= 3; ++format) {
        for (int width = 0; width <= 2; ++width) {
            quillon_test::MemoryNode node;
            quillon::CDeviceBackupFile restore(node);
            uint32_t result = restore.ReadBackupFile(scratch(), "P", "D0", count, format, width);
            uint32_t words = width == 1 ? 2u * count : width == 2 ? (count + 15u) / 16u : count;
            for (const auto& [address, value] : node.words)
                if (address >= words) broken("a value written past the range");
            if (result != 0 && node.deviceWrites() != 0 && result != quillon::kBackupDeviceWriteFailed)
                broken("a failed read changed the node");
        }
    }
    return 0;
}
