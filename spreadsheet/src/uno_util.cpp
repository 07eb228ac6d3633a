// File URL conversion for the office, which names files by URL.
#include "uno_util.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace spreadsheet {

// Turns file paths into file URLs and back, working byte by byte. Bytes outside the unreserved and
// allowed punctuation set become %XX, so a space is written %20 and a percent sign %25, and
// urlToPath reverses this.
std::string pathToUrl(const std::string& path) {
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
    // If no absolute path can be formed, the path is encoded as given.
    if (ec) absolute = path;
    std::string url = "file://";
    for (unsigned char c : absolute) {
        if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c)) {
            url += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            url += buf;
        }
    }
    return url;
}

std::string urlToPath(const std::string& url) {
    const std::string prefix = "file://";
    if (url.compare(0, prefix.size(), prefix) != 0) return {};
    std::string path;
    for (size_t i = prefix.size(); i < url.size(); ++i) {
        // Only a percent sign followed by two hex digits is decoded; any other is copied
        // literally, so "50%" stays "50%".
        if (url[i] == '%' && i + 2 < url.size() &&
            std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
            path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += url[i];
        }
    }
    return path;
}

}  // namespace spreadsheet
