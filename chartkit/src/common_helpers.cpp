// The common helpers of ChartKit.
#include "chartkit/common_helpers.h"

#include "chartkit/strings.h"

#include "platform/window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace chartkit {
// Independent helpers for paths, dates, number texts, combo boxes and message pumping. Apart from
// the directory text, which is worked out on the first call and then kept in a static buffer, they
// hold no state of their own. That text ends in a slash so a file name can be appended, and falls
// back to "./" when the link to the executable cannot be read.
const char* GetExeDirectory() {
    static char directory[4096] = {};
    if (directory[0] == '\0') {
        std::error_code ec;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        std::string folder = ec ? std::string("./") : exe.parent_path().string() + "/";
        std::strncpy(directory, folder.c_str(), sizeof(directory) - 1);
    }
    return directory;
}

// A negative time, or one that localtime_r cannot convert, gives an empty string; others are shown
// in the local time zone.
std::string FormatDateTime(int64_t time) {
    if (time < 0) return {};
    time_t value = static_cast<time_t>(time);
    struct tm local {};
    if (localtime_r(&value, &local) == nullptr) return {};
    char text[64];
    std::strftime(text, sizeof(text), "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

int TrimRightBlanks(char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    text[n] = '\0';
    return static_cast<int>(n);
}

// Pads with blanks so that decimal points line up in right-aligned text. With decimals = 2, "1.50"
// becomes "1.5" plus one blank, and "12.00" becomes "12" plus three, one of them for the point. A
// longer fraction is not cut. The buffer out needs room for the text, decimals + 1 blanks and the
// final zero.
int AlignDecimalText(char* out, const char* text, int decimals) {
    std::strcpy(out, text);
    int n = TrimRightBlanks(out);
    int fraction = -1;  // digits after the point, -1 for a whole number
    if (char* point = std::strchr(out, '.')) {
        while (n > 0 && out[n - 1] == '0') out[--n] = '\0';
        if (&out[n - 1] == point) {
            out[--n] = '\0';
        } else {
            fraction = static_cast<int>(&out[n] - point - 1);
        }
    }
    int pad = fraction < 0 ? decimals + 1 : decimals - fraction;
    for (int i = 0; i < pad; ++i) out[n++] = ' ';
    out[n] = '\0';
    return n;
}

// Returns the index of a newly added item, or -1 when nothing was added, even if an existing item
// gets selected.
int SelectComboText(ComboBoxList& combo, const char* text, bool add) {
    int result = -1;
    bool exists = false;
    for (int i = 0; i < combo.GetCount() && !exists; ++i) exists = combo.GetItemText(i) == text;
    if (!exists && add) result = combo.AddItem(text);
    size_t length = std::strlen(text);
    for (int i = 0; i < combo.GetCount(); ++i) {
        // Only the first length characters count, so an item that merely starts with text matches
        // too.
        if (combo.GetItemText(i).compare(0, length, text) == 0) {
            combo.SetCurSel(i);
            break;
        }
    }
    return result;
}

void FillComboFromTable(ComboBoxList& combo, const SComboTableEntry* table) {
    for (const SComboTableEntry* e = table; e != nullptr && e->stringId != 0; ++e) {
        int index = combo.AddItem(chartkitStrings().text(e->stringId));
        combo.SetItemData(index, e->itemData);
    }
}

int GetDaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

namespace {

// Dispatches the thread's waiting window messages; false when the quit message came (it is
// posted again for the thread's own loop).
bool DispatchWaitingWindowMessages() {
    platform::MSG msg;
    while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) {
        if (msg.message == platform::WM_QUIT) {
            // PM_REMOVE has already taken the quit message off the queue, so without this the
            // thread's own loop would not see it.
            platform::PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        platform::DispatchMessage(&msg);
    }
    return true;
}

}  // namespace

void PumpWaitingMessages() {
    if (!DispatchWaitingWindowMessages()) return;
    QCoreApplication* application = QCoreApplication::instance();
    // Qt events are processed only on the application's own thread; other threads stop after their
    // window messages.
    if (application == nullptr || application->thread() != QThread::currentThread()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // What the Qt events posted.
    DispatchWaitingWindowMessages();
}

}  // namespace chartkit
