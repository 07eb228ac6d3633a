// Splitting a Windows command line into arguments with the rules of CommandLineToArgvW.
#include "platform/process.h"

namespace platform {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> CommandLineToArgv(const std::string& commandLine) {
    std::vector<std::string> result;
    size_t pos = 0;
    const size_t size = commandLine.size();
    while (pos < size && isBlank(commandLine[pos])) ++pos;
    if (pos >= size) return result;

    // The program part: no escapes, a quote only delimits.
    std::string program;
    if (commandLine[pos] == '"') {
        ++pos;
        while (pos < size && commandLine[pos] != '"') program += commandLine[pos++];
        if (pos < size) ++pos;  // the closing quote
    } else {
        while (pos < size && !isBlank(commandLine[pos])) program += commandLine[pos++];
    }
    result.push_back(std::move(program));

    // Later arguments.
    while (true) {
        while (pos < size && isBlank(commandLine[pos])) ++pos;
        if (pos >= size) break;
        std::string argument;
        bool quoted = false;
        while (pos < size) {
            char c = commandLine[pos];
            if (c == '\\') {
                size_t count = 0;
                while (pos < size && commandLine[pos] == '\\') {
                    ++count;
                    ++pos;
                }
                if (pos < size && commandLine[pos] == '"') {
                    argument.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        argument += '"';
                        ++pos;
                    }
                    // An even count leaves the quote to be handled as a delimiter below.
                } else {
                    argument.append(count, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (quoted && pos + 1 < size && commandLine[pos + 1] == '"') {
                    argument += '"';
                    pos += 2;
                    continue;
                }
                quoted = !quoted;
                ++pos;
                continue;
            }
            if (!quoted && isBlank(c)) break;
            argument += c;
            ++pos;
        }
        result.push_back(std::move(argument));
    }
    return result;
}

}  // namespace platform
