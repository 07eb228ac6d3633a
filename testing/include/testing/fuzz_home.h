// A private system home for a whole fuzz run, made on first use and removed at exit: what the
// code under test logs or keeps (its settings, the log block) stays out of the user's own home.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace testing_support {

inline void ensureFuzzHome() {
    static const bool made = [] {
        char pattern[] = "/tmp/corvane-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        setenv("CORVANE_HOME", pattern, 1);
        static const std::string home = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
        });
        return true;
    }();
    (void)made;
}

}  // namespace testing_support
