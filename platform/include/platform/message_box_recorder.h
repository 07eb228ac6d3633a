// A presenter for tests: records every message box and every fatal exit instead of showing or
// ending anything, and answers with scripted buttons (the default button when none is left).
// Installs itself on construction and puts back what it replaced on destruction.
#pragma once

#include "platform/message_box.h"

#include <deque>
#include <mutex>
#include <vector>

namespace platform {

class MessageBoxRecorder {
public:
    MessageBoxRecorder() {
        m_previousPresenter = setMessageBoxPresenter([this](const MessageBoxRequest& request) {
            std::lock_guard lock(m_mutex);
            m_shown.push_back(request);
            if (m_answers.empty()) return messageBoxDefaultButton(request.flags);
            int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
        m_previousExit = setFatalExitHandler([this](int exitCode) {
            std::lock_guard lock(m_mutex);
            m_exitCodes.push_back(exitCode);
        });
    }
    ~MessageBoxRecorder() {
        setMessageBoxPresenter(std::move(m_previousPresenter));
        setFatalExitHandler(std::move(m_previousExit));
    }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // The next boxes are answered with these buttons, in order.
    void answerWith(std::vector<int> buttons) {
        std::lock_guard lock(m_mutex);
        m_answers.assign(buttons.begin(), buttons.end());
    }

    std::vector<MessageBoxRequest> shown() const {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }

    // The codes the fatal path would have ended the process with.
    std::vector<int> exitCodes() const {
        std::lock_guard lock(m_mutex);
        return m_exitCodes;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<MessageBoxRequest> m_shown;
    std::vector<int> m_exitCodes;
    MessageBoxPresenter m_previousPresenter;
    FatalExitHandler m_previousExit;
};

}  // namespace platform
