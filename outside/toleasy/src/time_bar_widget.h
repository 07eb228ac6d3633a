// The visible part of a time bar in a process with a widget application: a small Qt widget with the
// database's time range, the position as a slider over the records, and the position's time (or
// "Now"). Main thread only.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace toleasy {

// The shown state of a time bar.
struct TimeBarView {
    int32_t first = 0;     // time of the first record (seconds since 1970), 0 when empty
    int32_t last = 0;      // time of the last record
    uint32_t records = 0;  // records before the position plus one, over all files
    uint32_t total = 0;    // records of the database
    bool now = true;       // the position follows the newest record
    int32_t time = 0;      // the position's time when not `now`
};

// Null when the process has no widget application.
QWidget* makeTimeBarWidget();
void showTimeBarView(QWidget* widget, const TimeBarView& view);
// The texts the widget shows (also for tests): the range line and the position line.
std::string timeBarRangeText(const TimeBarView& view);
std::string timeBarPositionText(const TimeBarView& view);

}  // namespace toleasy
