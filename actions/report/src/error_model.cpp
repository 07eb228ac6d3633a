// Pending error, latch, error tail, log writer and warning box of the report family.
#include "report/error_model.h"

#include "report/easy_functions.h"
#include "thread_state.h"

#include "platform/message_box.h"

#include <exception>

namespace report {

// Keeps two error records for each thread: the pending error, which a later one replaces, and the
// latch, which keeps the first code until it is cleared. runStep turns exceptions into the pending
// error, CatchError moves that into the latch and the log, and ShowPendingError shows the latched
// code and empties the latch. An error set on one thread is not seen on another.
ThreadState& threadState() {
    thread_local ThreadState state;
    return state;
}

const PendingError& GetPendingError() { return threadState().pending; }

void SetPendingError(int32_t number, std::string description) {
    threadState().pending = PendingError{number, std::move(description)};
}

void ClearPendingError() { threadState().pending = PendingError{}; }

void RaiseError(int32_t code) {
    // Codes above the limit travel as text under one common number, so the original code is found
    // in the description. ThrowRaised maps codes the same way but throws instead of recording.
    if (code > kLargestOwnCode)
        SetPendingError(kUnitReturnedError, std::to_string(code));
    else
        SetPendingError(code, RunTimeErrorText(code));
}

void ThrowRaised(int32_t code) {
    if (code > kLargestOwnCode) throw ReportError(kUnitReturnedError, std::to_string(code));
    throw ReportError(code, RunTimeErrorText(code));
}

void SetAutomationError(automation::HRESULT code, const automation::ErrorInfo& info) {
    std::string description = info.description;
    // The text given by the automation server wins; the general text for the code is only the
    // fallback.
    if (description.empty()) description = automation::errorText(code);
    SetPendingError(static_cast<int32_t>(code), std::move(description));
}

// Success leaves the pending error as it was, so an earlier one may still be there after true is
// returned. Exceptions not derived from the caught types pass through.
bool runStep(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const ReportError& e) {
        SetPendingError(e.number(), e.what());
    } catch (const std::exception& e) {
        SetPendingError(kErrInvalidCall, e.what());
    }
    return false;
}

int32_t LatchError(int32_t code) {
    int32_t& latched = threadState().latched;
    // The first failure wins: latching 1003 and then 1010 returns 1003 both times.
    if (latched == 0) latched = code;
    return latched;
}

int32_t GetLatchedError() { return threadState().latched; }

void ClearLatchedError() { threadState().latched = 0; }

std::string RunTimeErrorText(int32_t number) {
    switch (number) {
    case 3: return "Return without GoSub";
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 57: return "Device I/O error";
    case 58: return "File already exists";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 70: return "Permission denied";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 91: return "Object variable or With block variable not set";
    case 424: return "Object required";
    case 429: return "ActiveX component can't create object";
    case 438: return "Object doesn't support this property or method";
    case 440: return "Automation error";
    case 445: return "Object doesn't support this action";
    case 453: return "Specified DLL function not found";
    default: break;
    }
    // Negative numbers are failed HRESULTs, whose top bit is the sign bit here.
    if (number < 0) return automation::errorText(number);
    return "Application-defined or object-defined error";
}

std::string GetErrorText(int32_t code) {
    // An empty text tells ShowErrorText to show no box and return false.
    if (code == 0 || code == kAlreadyReported) return {};
    if ((code >= 1000 && code <= 1036) || code == 9000) return ReportText(static_cast<uint32_t>(code));
    return RunTimeErrorText(code);
}

void ShowWarningBox(const std::string& text) {
    platform::MessageBox(0, text, kMessageBoxTitle,
                         platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST |
                             platform::MB_SETFOREGROUND);
}

bool ShowErrorText(int32_t code) {
    const std::string text = GetErrorText(code);
    if (text.empty()) return false;
    ShowWarningBox(text);
    return true;
}

bool ShowPendingError() {
    const bool shown = ShowErrorText(GetLatchedError());
    // Cleared even when no box was shown, so a code without text is used up here as well.
    ClearLatchedError();
    return shown;
}

namespace {

bool isExempt(int32_t number) {
    return number == kErrObjectNotSet || number == kErrNotSupported || number == kErrServerThrew;
}

}  // namespace

int32_t CatchError(int32_t code, uint8_t level, uint32_t messageId) {
    ThreadState& state = threadState();
    // Exempt errors are dropped before the check, so they count as success: 0 is returned and
    // nothing is latched or logged.
    if (isExempt(state.pending.number)) ClearPendingError();
    const int32_t n = state.pending.number;
    if (n == 0) return 0;
    std::string text;
    // A code in this range replaces the pending number in the latch, but the return value stays
    // the pending number. With 53 pending, code 1005 latches 1005 and returns 53, while code 0
    // latches 53 and logs the pending description.
    if (code >= 1000 && code <= 1036) {
        LatchError(code);
        text = ReportText(messageId);
    } else {
        LatchError(n);
        text = state.pending.description.empty() ? RunTimeErrorText(n) : state.pending.description;
    }
    ClearPendingError();
    // The latch holds the failure even when the log cannot be written.
    try {
        WriteLog(level, text);
    } catch (const ReportError&) {
    }
    return n;
}

const std::string& CurrentActionName() { return threadState().actionName; }

void SetCurrentActionName(std::string name) { threadState().actionName = std::move(name); }

int32_t WriteLog(uint8_t level, const std::string& text) {
    return easy::OutputLog(level, kLogTagPrefix + CurrentActionName() + ":", text);
}

void CErrCtrl::Push() {
    const PendingError& pending = GetPendingError();
    m_number = pending.number;
    m_description = pending.description;
    // The clean-up that follows starts with no pending error, so what it finds there is its own.
    ClearPendingError();
}

void CErrCtrl::Pop() {
    // A saved error overwrites one from the clean-up; with none saved, the clean-up's error stays
    // pending.
    if (m_number != 0) SetPendingError(m_number, m_description);
}

void ResetThreadStateForTest() { threadState() = ThreadState{}; }

}  // namespace report
