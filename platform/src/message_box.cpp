// The process-wide message-box presenter and fatal-exit handler. Both are held in shared pointers
// swapped under a mutex and called outside it, so a presenter may itself show boxes or be
// replaced while it runs.
#include "platform/message_box.h"

#include "platform/log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include <unistd.h>

namespace platform {

namespace {

std::mutex g_mutex;
std::shared_ptr<const MessageBoxPresenter> g_presenter;
std::shared_ptr<const FatalExitHandler> g_exitHandler;

const char* iconName(UINT flags) {
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND: return "error";
    case MB_ICONQUESTION: return "question";
    case MB_ICONEXCLAMATION: return "warning";
    case MB_ICONASTERISK: return "information";
    default: return nullptr;
    }
}

}  // namespace

// Order matters: messageBoxDefaultButton uses the position in this list as the default-button
// number. An unknown type falls back to OK alone, so the list is never empty and front() is valid
// there.
std::vector<int> messageBoxButtons(UINT flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
    }
}

int messageBoxDefaultButton(UINT flags) {
    std::vector<int> buttons = messageBoxButtons(flags);
    // The shift turns the default-button field into a zero-based index: MB_YESNO with
    // MB_DEFBUTTON2 gives 0x100 >> 8 = 1, hence IDNO. MB_DEFBUTTON3 gives 2, past the two buttons,
    // and falls back to IDYES.
    size_t index = (flags & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

// An empty function becomes a null pointer, which brings back the standard-error fallback. The
// result is a copy of the former presenter, empty if there was none, so passing it back in
// restores the earlier state.
MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter presenter) {
    auto next = presenter ? std::make_shared<const MessageBoxPresenter>(std::move(presenter)) : nullptr;
    std::lock_guard lock(g_mutex);
    auto previous = std::exchange(g_presenter, std::move(next));
    return previous ? *previous : MessageBoxPresenter{};
}

bool messageBoxPresenterInstalled() {
    std::lock_guard lock(g_mutex);
    return g_presenter != nullptr;
}

// Nobody is asked: the answer is the default button, so the caller's flags decide what happens
// when no presenter is installed.
int presentOnStandardError(const MessageBoxRequest& request) {
    int answer = messageBoxDefaultButton(request.flags);
    const char* icon = iconName(request.flags);
    std::string shown = "[" + request.caption + "] " + (icon ? std::string(icon) + ": " : std::string()) + request.text;
    std::fprintf(stderr, "%s\n", shown.c_str());
    std::fflush(stderr);
    logLine("message box " + shown + " -> " + std::to_string(answer));
    return answer;
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
    std::shared_ptr<const MessageBoxPresenter> presenter;
    {
        std::lock_guard lock(g_mutex);
        // The copied pointer keeps the presenter alive for the call even if another thread
        // replaces it meanwhile.
        presenter = g_presenter;
    }
    MessageBoxRequest request{owner, text, caption, flags};
    return presenter ? (*presenter)(request) : presentOnStandardError(request);
}

FatalExitHandler setFatalExitHandler(FatalExitHandler handler) {
    auto next = handler ? std::make_shared<const FatalExitHandler>(std::move(handler)) : nullptr;
    std::lock_guard lock(g_mutex);
    auto previous = std::exchange(g_exitHandler, std::move(next));
    return previous ? *previous : FatalExitHandler{};
}

// Returns to the caller when an installed handler returns, so code after a call can't assume the
// process has ended. The log line goes out first because a presenter may block on the box.
void fatalExit(int exitCode, const std::string& text, const std::string& caption) {
    logLine("fatal " + std::to_string(exitCode) + ": " + text);
    MessageBox(0, text, caption, MB_OK | MB_ICONSTOP | MB_TOPMOST);
    std::shared_ptr<const FatalExitHandler> handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_exitHandler;
    }
    if (handler) {
        (*handler)(exitCode);
        return;
    }
    // _exit skips atexit handlers, static destructors and stdio flushing, so buffered output has
    // to be flushed here.
    std::fflush(nullptr);
    ::_exit(exitCode);
}

}  // namespace platform
