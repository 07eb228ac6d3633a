// An outside library bound by name the way the action modules bind their outside libraries: the
// copy already loaded in the process is found by its file name, else the library is loaded from
// a path a test or program set, else from the install folder; each function is looked up at its
// first use and kept. A missing library or function is written to the process log once per
// lookup and gives null.
#pragma once

#include "platform/dynamic_library.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace actions {

class NamedLibrary {
public:
    explicit NamedLibrary(std::string fileName) : m_fileName(std::move(fileName)) {}

    // Where to load the library from when no loaded copy is found. Call before the first lookup.
    void setPath(const std::string& path);
    // The exported function `name`, or null. Thread-safe.
    platform::FARPROC resolve(const char* name);

    template <class Fn>
    Fn function(const char* name) {
        return reinterpret_cast<Fn>(resolve(name));
    }

private:
    std::mutex m_mutex;
    std::string m_fileName;
    std::string m_path;
    platform::HMODULE m_library = nullptr;  // kept for the life of the process
    std::unordered_map<std::string, platform::FARPROC> m_functions;
};

}  // namespace actions
