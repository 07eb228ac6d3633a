// Notices the office asking one question over and over: the same kind of question, each within a
// short time of the last, more than a bounded number of times in a row. Plain C++ so that tests
// can feed it times of their own.
#pragma once

#include <chrono>
#include <string>

namespace spreadsheet::detail {

class QuestionRepeats {
public:
    using Clock = std::chrono::steady_clock;

    QuestionRepeats(int maxRepeats, Clock::duration window)
        : m_maxRepeats(maxRepeats), m_window(window) {}

    // Records a question of `kind` asked at `now`; true once it has been asked too often in a
    // row, which the caller answers by giving up instead of answering again.
    bool tooOften(const std::string& kind, Clock::time_point now) {
        if (m_repeats > 0 && kind == m_lastKind && now - m_lastTime <= m_window) {
            ++m_repeats;
        } else {
            m_lastKind = kind;
            m_repeats = 1;
        }
        m_lastTime = now;
        return m_repeats > m_maxRepeats;
    }

private:
    int m_maxRepeats;
    Clock::duration m_window;
    std::string m_lastKind;
    Clock::time_point m_lastTime{};
    int m_repeats = 0;
};

}  // namespace spreadsheet::detail
