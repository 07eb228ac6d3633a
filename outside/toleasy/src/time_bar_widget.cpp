// The time bar's widget: two lines of text and a slider, refreshed by the time bar's operations.
#include "time_bar_widget.h"

#include "platform/language.h"

#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include <ctime>

namespace toleasy {

namespace {

// Turns a TimeBarView snapshot into two labels and a slider. makeTimeBarWidget builds the children
// under fixed object names and showTimeBarView finds them again by those names, so no pointers are
// kept between calls. Both line texts come from functions that need no widget and read the current
// language on each call, so a language change appears at the next refresh.
std::string timeText(int32_t seconds) {
    const std::time_t t = seconds;
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return "-";
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

}  // namespace

std::string timeBarRangeText(const TimeBarView& view) {
    const bool ja = platform::currentLanguage() == platform::Language::Japanese;
    // Without this check an empty database, whose times are 0, would show a range in 1970.
    if (view.total == 0) return ja ? "データなし" : "No data";
    return timeText(view.first) + " - " + timeText(view.last);
}

std::string timeBarPositionText(const TimeBarView& view) {
    const bool ja = platform::currentLanguage() == platform::Language::Japanese;
    if (view.now) return ja ? "位置: 最新" : "Position: Now";
    return (ja ? "位置: " : "Position: ") + timeText(view.time);
}

QWidget* makeTimeBarWidget() {
    // Qt cannot construct a QWidget without a QApplication; a plain QCoreApplication fails the
    // cast too.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    auto* range = new QLabel(widget);
    range->setObjectName("range");
    auto* slider = new QSlider(Qt::Horizontal, widget);
    slider->setObjectName("position");
    slider->setEnabled(false);  // the time bar moves by its calls
    auto* position = new QLabel(widget);
    position->setObjectName("positionText");
    layout->addWidget(range);
    layout->addWidget(slider);
    layout->addWidget(position);
    widget->setMinimumWidth(320);
    showTimeBarView(widget, TimeBarView{});
    return widget;
}

void showTimeBarView(QWidget* widget, const TimeBarView& view) {
    if (widget == nullptr) return;
    if (auto* range = widget->findChild<QLabel*>("range"))
        range->setText(QString::fromStdString(timeBarRangeText(view)));
    if (auto* position = widget->findChild<QLabel*>("positionText"))
        position->setText(QString::fromStdString(timeBarPositionText(view)));
    if (auto* slider = widget->findChild<QSlider*>("position")) {
        // Slider positions count from 0: total 10 gives 0 to 9, and records 4 gives 3. The range
        // is set first because setValue clamps to the current one.
        slider->setRange(0, view.total > 0 ? static_cast<int>(view.total) - 1 : 0);
        slider->setValue(view.now || view.records == 0 ? slider->maximum()
                                                       : static_cast<int>(view.records) - 1);
    }
}

}  // namespace toleasy
