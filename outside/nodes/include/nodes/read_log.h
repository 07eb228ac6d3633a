// The node program's log of the device reads it answered (--read-log FILE): one line per read
// with the wall-clock time, so a test can tell what a node reported for a device at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace outside::nodes {

class ReadLog {
public:
    ReadLog() = default;
    ReadLog(const ReadLog&) = delete;
    ReadLog& operator=(const ReadLog&) = delete;
    ~ReadLog();

    // Opens `path` for appending (made when missing); false with `error`.
    bool open(const std::filesystem::path& path, std::string& error);
    bool isOpen() const { return m_fd >= 0; }
    // One answered read of `node`: the request's payload and the values of the reply. Each line
    // is written whole with one write, so a reader (or a kill) never sees half a line.
    void record(const std::string& node, const std::vector<uint8_t>& payload,
                const std::vector<uint8_t>& reply);

private:
    int m_fd = -1;
};

// A line of the log, read back: "<unix ms> <node> <code> <address> <unit> <count>: <values>".
struct ReadLogLine {
    int64_t unixMs = 0;
    std::string node;
    uint16_t code = 0;
    uint16_t address = 0;
    uint8_t unit = 0;  // 0 bits, 1 16-bit words, 2 32-bit words
    std::vector<uint32_t> values;
};
// False for a line that is not of that form.
bool parseReadLogLine(const std::string& line, ReadLogLine& out);
// The lines of the log at `path` in their order (lines not of that form skipped; none when the
// file cannot be read).
std::vector<ReadLogLine> readReadLogFile(const std::filesystem::path& path);

}  // namespace outside::nodes
