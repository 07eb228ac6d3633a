// Writing and reading the lines of the node program's read log.
#include "nodes/read_log.h"

#include "nodes/protocol.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

namespace outside::nodes {

// Keeps a text log of device reads, one line for each, and reads such lines back. ReadLog::record
// decodes a read request and its reply into numbers and appends them through the descriptor that
// open obtained; until open succeeds it does nothing. parseReadLogLine reverses that format, and
// readReadLogFile applies it to a whole file, leaving out lines that do not parse.
ReadLog::~ReadLog() {
    if (m_fd >= 0) ::close(m_fd);
}

bool ReadLog::open(const std::filesystem::path& path, std::string& error) {
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (m_fd < 0) error = "cannot open the read log " + path.string() + ": " + std::strerror(errno);
    return m_fd >= 0;
}

void ReadLog::record(const std::string& node, const std::vector<uint8_t>& payload,
                     const std::vector<uint8_t>& reply) {
    if (m_fd < 0) return;
    // The request has the layout SimNode::readDevice decodes: code, address, unit, one skipped
    // byte, count.
    ByteReader request(payload);
    const uint16_t code = request.u16();
    const uint16_t address = request.u16();
    const uint8_t unit = request.u8();
    request.u8();
    const uint16_t count = request.u16();
    if (request.failed() || unit > 2) return;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::ostringstream line;
    // A line looks like "1000 press 5 100 1 2: 7 9": time, node, code, address, unit and count,
    // then the values. Fields are split at blanks and the head ends at the first colon, so a node
    // text with either cannot be read back. The unit is widened because a uint8_t would print as a
    // character.
    line << now << ' ' << node << ' ' << code << ' ' << address << ' ' << unsigned{unit} << ' '
         << count << ':';
    ByteReader values(reply);
    for (uint16_t i = 0; i < count; ++i) {
        const uint32_t v = unit == 0 ? values.u8() : unit == 1 ? values.u16() : values.u32();
        // A reply shorter than the count leaves fewer values on the line, which parseReadLogLine
        // then rejects.
        if (values.failed()) break;
        line << ' ' << v;
    }
    line << '\n';
    const std::string text = line.str();
    // O_APPEND: one write is one line, after every earlier one.
    [[maybe_unused]] const ssize_t written = ::write(m_fd, text.data(), text.size());
}

bool parseReadLogLine(const std::string& text, ReadLogLine& out) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    std::istringstream head(text.substr(0, colon));
    unsigned code = 0, address = 0, unit = 0, count = 0;
    if (!(head >> out.unixMs >> out.node >> code >> address >> unit >> count) || unit > 2)
        return false;
    out.code = static_cast<uint16_t>(code);
    out.address = static_cast<uint16_t>(address);
    out.unit = static_cast<uint8_t>(unit);
    out.values.clear();
    std::istringstream rest(text.substr(colon + 1));
    uint32_t v = 0;
    while (rest >> v) out.values.push_back(v);
    // The count guards against a line cut short: "2: 7" promises two values, holds one and fails.
    return out.values.size() == count;
}

// A file that cannot be opened gives an empty list, the same as an empty file.
std::vector<ReadLogLine> readReadLogFile(const std::filesystem::path& path) {
    std::vector<ReadLogLine> lines;
    std::ifstream in(path);
    for (std::string text; std::getline(in, text);) {
        ReadLogLine line;
        if (parseReadLogLine(text, line)) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace outside::nodes
