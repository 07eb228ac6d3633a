// Temporary system home for tests.
#include "testing/system_home.h"

#include "platform/system_home.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace testing_support {

ScopedSystemHome::ScopedSystemHome() {
    if (const char* previous = std::getenv("CORVANE_HOME")) {
        m_hadPrevious = true;
        m_previous = previous;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary system home");
    }
    m_path = pattern;
    setenv("CORVANE_HOME", m_path.c_str(), 1);
}

ScopedSystemHome::~ScopedSystemHome() {
    std::error_code ignored;
    std::filesystem::remove_all(platform::sharedMemoryDir(false), ignored);
    std::filesystem::remove_all(m_path, ignored);
    if (m_hadPrevious) {
        setenv("CORVANE_HOME", m_previous.c_str(), 1);
    } else {
        unsetenv("CORVANE_HOME");
    }
}

void SystemHomeTest::SetUp() { m_home = std::make_unique<ScopedSystemHome>(); }

void SystemHomeTest::TearDown() { m_home.reset(); }

}  // namespace testing_support
