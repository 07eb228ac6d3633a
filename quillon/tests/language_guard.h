// Sets CORVANE_LANGUAGE for one test and puts back what was there.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace quillon_test {

class LanguageGuard {
public:
    explicit LanguageGuard(const char* language) {
        if (const char* old = std::getenv("CORVANE_LANGUAGE")) m_old = old;
        setenv("CORVANE_LANGUAGE", language, 1);
    }
    ~LanguageGuard() {
        if (m_old) setenv("CORVANE_LANGUAGE", m_old->c_str(), 1);
        else unsetenv("CORVANE_LANGUAGE");
    }
    LanguageGuard(const LanguageGuard&) = delete;
    LanguageGuard& operator=(const LanguageGuard&) = delete;

private:
    std::optional<std::string> m_old;
};

}  // namespace quillon_test
