// CLastBook: names the report action's output books and remembers the last one, in memory and in
// the LastBookState file beside the books (the unexpanded pattern + ".INI", two "Key=value" lines
// ended by CR LF), so a restarted action continues the book it wrote last.
#pragma once

#include <cstdint>
#include <string>

namespace report {

// Error of a book name of kMaxBookNameBytes bytes or more, or a path longer than kMaxBookPathBytes.
inline constexpr int32_t kBookNameTooLong = 9860;
inline constexpr size_t kMaxBookNameBytes = 75;
inline constexpr size_t kMaxBookPathBytes = 217;

class CLastBook {
public:
    // The path of a new book: the remembered number + 1, or, before anything is remembered, the
    // state file's number + 1 (1 without a readable file). 9860 stays pending when too long.
    std::string MakeNewOutBookPath(const std::string& folder, const std::string& pattern,
                                   std::string* name, int32_t* number);
    // The path of the book to continue: the remembered one, else the state file's, else book 1.
    std::string MakeContinueOutBookPath(const std::string& folder, const std::string& pattern,
                                        std::string* name, int32_t* number);
    // Remembers the book the caller used and writes the state file when that changed anything.
    void DecisionLastBook(const std::string& folder, const std::string& pattern,
                          const std::string& name, int32_t number);
    // JoinPath(folder, name); raises 9860 (pending) when the name or the path is too long, and
    // returns the path all the same.
    std::string CheckOutBookPath(const std::string& folder, const std::string& name);
    void DeleteObject() {}

    static std::string LastBookStatePath(const std::string& folder, const std::string& pattern);

private:
    bool HasLastBook() const { return !m_name.empty(); }
    bool ReadLastBookState(const std::string& path);
    bool WriteLastBookState(const std::string& path);

    std::string m_name;
    int32_t m_number = 0;
};

}  // namespace report
