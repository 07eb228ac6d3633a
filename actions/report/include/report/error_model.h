// The report family's error model: the thread's pending error, the first-error latch, the action
// name of the log lines, the error tail of a procedure, the log writer and the warning box.
//
// All of it is per thread: report actions on one thread share it, actions on other threads never
// see it. A procedure runs its steps with runStep (a failing step becomes the pending error and the
// next step runs), ends with CatchError, and, when it talks to the user, with ShowPendingError.
#pragma once

#include "report/report_error.h"

#include "automation/result_codes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class StringTable;
}

namespace report {

// Log levels of EasyOutputLog.
inline constexpr uint8_t kLogError = 4;
inline constexpr uint8_t kLogMemberStart = 8;
inline constexpr uint8_t kLogMemberEnd = 16;
inline constexpr uint8_t kLogWarning = 32;
inline constexpr uint8_t kLogInfo = 64;

// Code 1: the failure has already been reported (its text is empty).
inline constexpr int32_t kAlreadyReported = 1;
// Codes above this one are a node's or the server's own; they are raised as kUnitReturnedError.
inline constexpr int32_t kLargestOwnCode = 65535;
inline constexpr int32_t kUnitReturnedError = 1021;

inline constexpr const char* kMessageBoxTitle = "Excel Report Action";
inline constexpr const char* kLogTagPrefix = "Excel Report:";

struct PendingError {
    int32_t number = 0;
    std::string description;
};

// ---- Pending error ---------------------------------------------------------------------------
const PendingError& GetPendingError();
void SetPendingError(int32_t number, std::string description);
void ClearPendingError();
// Makes the code the pending error; above kLargestOwnCode it becomes kUnitReturnedError with the
// code in decimal as the description.
void RaiseError(int32_t code);
// The failure RaiseError would make of `code`, thrown as a ReportError.
[[noreturn]] void ThrowRaised(int32_t code);
// An automation call's failure as the pending error: the HRESULT as the (negative) number and the
// error's description (the system's text of the code when the callee gave none).
void SetAutomationError(automation::HRESULT code, const automation::ErrorInfo& info);
// Runs one step of a procedure that goes on past failures: a ReportError (or any other exception)
// it throws becomes the pending error. True when the step ran through.
bool runStep(const std::function<void()>& step);

// ---- Latch and messages ----------------------------------------------------------------------
int32_t LatchError(int32_t code);
int32_t GetLatchedError();
void ClearLatchedError();
// Empty for 0 and 1; the string table's text for 1000 to 1036 and 9000; the run time's text for
// any other number.
std::string GetErrorText(int32_t code);
// The run time's own text of a number ("Object variable or With block variable not set").
std::string RunTimeErrorText(int32_t number);
// A topmost OK box with the exclamation icon and the family's title.
void ShowWarningBox(const std::string& text);
bool ShowErrorText(int32_t code);
bool ShowPendingError();

// ---- Error tail and log ----------------------------------------------------------------------
// The end of a procedure: see the module README for the steps. Returns the pending number that it
// handled, 0 when none (or an exempt one) was pending.
int32_t CatchError(int32_t code, uint8_t level, uint32_t messageId);

const std::string& CurrentActionName();
void SetCurrentActionName(std::string name);
// One line of the shared log: "Excel Report:" + action name + ":" then the text. Returns what
// EasyOutputLog returns; throws ReportError when TolEasy cannot be had.
int32_t WriteLog(uint8_t level, const std::string& text);

// Keeps the pending error aside while clean-up code runs.
class CErrCtrl {
public:
    void Push();
    void Pop();

private:
    int32_t m_number = 0;
    std::string m_description;
};

// The text of a string-table id of the family in the user's language; empty when unknown.
std::string ReportText(uint32_t id);
// The table itself, for the test that every id has both languages.
const platform::StringTable& reportStringTableForTest();

// Drops the calling thread's pending error, latch, action name, command time and detail text.
void ResetThreadStateForTest();

}  // namespace report
