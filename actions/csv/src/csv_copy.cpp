// The CSV copy's file steps (see csv_copy.h).
#include "csv_copy.h"

#include <filesystem>
#include <fstream>

namespace actions::csv {

namespace fs = std::filesystem;

std::string saveFolderOf(const CsvActionState& state) {
    const std::string& folder = state.Parameter.SaveFolder;
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// Line ends are normalised on the way: "a\n" and "a\r\n" both arrive as "a\r\n", and an
// unterminated last line gains its ending.
void appendAndDelete(const std::string& from, const std::string& to) {
    {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary | std::ios::app);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out << line << "\r\n";
        }
    }
    std::error_code ignored;
    fs::remove(from, ignored);
}

void replaceWith(const std::string& from, const std::string& to) {
    std::error_code ignored;
    // Clears the way first, since renaming onto an existing file fails on some platforms.
    fs::remove(to, ignored);
    fs::rename(from, to, ignored);
}

}  // namespace actions::csv
