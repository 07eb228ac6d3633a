// Language choice from the environment.
#include "platform/language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

// Sets and restores the locale variables for one case.
class ScopedLocaleEnv {
public:
    // Clears all four variables before setting those in `values`, so the locale of the machine
    // running the tests cannot decide a case. `values` should name only these four, since the
    // destructor puts back only what was saved here.
    explicit ScopedLocaleEnv(const std::map<std::string, std::string>& values) {
        for (const char* name : {"CORVANE_LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* old = std::getenv(name);
            // Copied before unsetenv, which may invalidate the pointer from getenv. nullopt means
            // the variable was not set, which differs from set but empty.
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            unsetenv(name);
        }
        for (const auto& [name, value] : values) setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedLocaleEnv() {
        for (const auto& [name, value] : m_saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

struct LanguageCase {
    std::map<std::string, std::string> env;
    platform::Language expected;
};

class LanguageChoiceTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageChoiceTest, FollowsTheEnvironment) {
    // Must be a named object: a temporary would restore the old environment before currentLanguage
    // reads it.
    ScopedLocaleEnv env(GetParam().env);
    EXPECT_EQ(platform::currentLanguage(), GetParam().expected);
}

using platform::Language;
// Later cases put two variables against each other: with LANG=ja_JP.UTF-8, LC_MESSAGES=C still
// gives English, and CORVANE_LANGUAGE=ja beats LANG=de_DE.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageChoiceTest,
    ::testing::Values(LanguageCase{{}, Language::English},
                      LanguageCase{{{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
                      LanguageCase{{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "C"}}, Language::English},
                      LanguageCase{{{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "en_US"}}, Language::Japanese},
                      LanguageCase{{{"LANG", "ja_JP.UTF-8"}, {"CORVANE_LANGUAGE", "en"}}, Language::English},
                      LanguageCase{{{"LANG", "de_DE"}, {"CORVANE_LANGUAGE", "ja"}}, Language::Japanese}));

}  // namespace
