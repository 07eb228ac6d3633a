// An outside library bound by name (see named_library.h).
#include "actions/common/named_library.h"

#include "platform/log.h"
#include "platform/system_home.h"

namespace actions {

// Loads a library on first use and hands out its functions by name, with one mutex guarding path,
// handle and the table of found addresses. setPath() matters only until a load succeeds, since
// resolve() then keeps the handle.
void NamedLibrary::setPath(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_path = path;
}

platform::FARPROC NamedLibrary::resolve(const char* name) {
    std::lock_guard lock(m_mutex);
    if (auto found = m_functions.find(name); found != m_functions.end()) return found->second;
    if (m_library == nullptr) {
        // The bare file name is tried first, then the set path, then the installation folder.
        m_library = platform::LoadLibrary(m_fileName);
        if (m_library == nullptr && !m_path.empty()) m_library = platform::LoadLibrary(m_path);
        if (m_library == nullptr)
            m_library = platform::LoadLibrary((platform::installDir() / m_fileName).string());
        if (m_library == nullptr) {
            platform::logLine("actions: cannot load " + m_fileName + ": " + platform::lastLoaderError());
            return nullptr;
        }
    }
    platform::FARPROC address = platform::GetProcAddress(m_library, name);
    if (address == nullptr) {
        platform::logLine("actions: " + m_fileName + " has no " + name);
        return nullptr;
    }
    // Only found addresses are kept, so a failed lookup is tried and logged again next time.
    m_functions.emplace(name, address);
    return address;
}

}  // namespace actions
