// Results of calls into the spreadsheet program: an error code with a message, never an exception.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace spreadsheet {

enum class ErrorCode : int32_t {
    None = 0,
    NotRunning = 1,       // the office could not be started
    OfficeGone = 2,       // the office process ended (closed, crashed or killed)
    ObjectGone = 3,       // the book, sheet or shape was closed or deleted
    NotFound = 4,         // no sheet, book, shape or macro of that name or index
    InvalidArgument = 5,  // an argument the call cannot use
    Failed = 6,           // the office refused the call; the message says why
};

struct Status {
    ErrorCode code = ErrorCode::None;
    std::string message;

    bool ok() const { return code == ErrorCode::None; }
    static Status error(ErrorCode c, std::string text) { return {c, std::move(text)}; }
};

// A value or the status that explains why there is none.
template <class T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status status) : m_status(std::move(status)) {}

    bool ok() const { return m_status.ok(); }
    const T& value() const { return m_value; }
    T& value() { return m_value; }
    const Status& status() const { return m_status; }

private:
    T m_value{};
    Status m_status;
};

}  // namespace spreadsheet
