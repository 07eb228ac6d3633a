// Steps of a procedure that go on past a failing one: each failure is kept, the last one is
// thrown at the end.
#pragma once

#include "report/report_error.h"

#include <functional>
#include <optional>

namespace report {

class Steps {
public:
    bool run(const std::function<void()>& step) {
        try {
            step();
            return true;
        } catch (const ReportError& e) {
            m_error = e;
        }
        return false;
    }
    bool failed() const { return m_error.has_value(); }
    void finish() const {
        if (m_error) throw *m_error;
    }

private:
    std::optional<ReportError> m_error;
};

}  // namespace report
