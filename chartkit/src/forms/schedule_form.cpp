// The Qt form of the schedule sheet (25065): the day page (25052) and the time page (25053) as
// a wizard (Append) or as tabs (Edit), bound to CScheduleSheet.
#include "chartkit/browser_sheet.h"
#include "chartkit/schedule_sheet.h"
#include "chartkit/strings.h"
#include "form_texts.h"

#include "platform/message_box.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace chartkit {
namespace {

using forms::name;
using forms::text;

// Captions for group boxes, plain labels, combo items and weekday boxes. A radio button, push
// button or other check box passes its own control id to text() instead, so it needs no entry
// here.
constexpr platform::UINT kStrStartTime = 3353;
constexpr platform::UINT kStrSamplingCount = 3354;
constexpr platform::UINT kStrRepeat = 3104;
constexpr platform::UINT kStrTimesEvery = 3106;
constexpr platform::UINT kStrDayLabel = 3097;
// The position in this list is the unit value kept in the model, so reordering the entries would
// change the meaning of existing schedules.
constexpr platform::UINT kStrUnits[3] = {223, 224, 225};
// Entry i captions the check box that stands for bit 2 << i of the weekday mask, so the order is
// tied to the mask.
constexpr platform::UINT kStrWeekdays[7] = {210, 211, 212, 213, 214, 215, 216};


// Finds the widget by the object name given in OnInitDialog. The search also reaches widgets
// nested in group boxes. An id that no widget carries, or a call before the widgets are built,
// does nothing.
void FocusControl(QWidget* page, platform::UINT control) {
    if (auto* w = page->findChild<QWidget*>(name(control))) w->setFocus();
}

// Edits the sheet's day model in place: each signal handler writes its value to the model at once,
// so there is no separate step that collects the widgets on OK. The model is held by reference and
// must outlive the page.
class DayPage : public CBrowserPage, public IPageFocus {
public:
    explicit DayPage(CScheduleDayPage& model) : CBrowserPage(kDlgScheduleDay, nullptr), m_model(model) {
        SetTitle(chartkitStrings().text(kDlgScheduleDay));
        SetHelpURL(kHelpScheduleDay);
    }
    void SetFocus(platform::UINT control) override { FocusControl(this, control); }
    bool OnKillActive() override { return m_model.CanLeave(this); }
    bool OnSetActive() override {
        if (IsWizard()) SetWizardButtons(kWizardNext);
        return true;
    }
    // RunScheduleSheet adds this page first, so there is no earlier page to go back to.
    int OnWizardBack() override { return kWizardStay; }
    bool OnOK2() override { return true; }

protected:
    void OnInitDialog() override {
        auto* layout = new QGridLayout(this);
        // The group makes the three kinds exclusive. The handler runs on clicked, which setChecked
        // does not emit, so showing the stored kind does not write to the model.
        auto* kinds = new QButtonGroup(this);
        const platform::UINT kindIds[3] = {kCtlDayDate, kCtlDayWeek, kCtlDayMonth};
        for (int i = 0; i < 3; ++i) {
            m_kinds[i] = new QRadioButton(text(kindIds[i]), this);
            m_kinds[i]->setObjectName(name(kindIds[i]));
            m_kinds[i]->setChecked(m_model.kindIndex == i);
            kinds->addButton(m_kinds[i]);
            connect(m_kinds[i], &QRadioButton::clicked, this, [this, i] {
                m_model.kindIndex = i;
                enableByKind();
            });
        }
        layout->addWidget(m_kinds[0], 0, 0);
        // The stored date is passed to the constructor and the signal is connected afterwards, so
        // filling the picker does not write back.
        m_date = new QDateEdit(QDate(m_model.year, m_model.month, m_model.day), this);
        m_date->setObjectName(name(kCtlDayPicker));
        m_date->setDisplayFormat("yyyy/MM/dd");
        m_date->setCalendarPopup(true);
        connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& d) {
            m_model.year = d.year();
            m_model.month = d.month();
            m_model.day = d.day();
        });
        layout->addWidget(m_date, 0, 1, 1, 3);

        layout->addWidget(m_kinds[1], 1, 0);
        auto* days = new QGridLayout;
        for (int i = 0; i < 7; ++i) {
            m_days[i] = new QCheckBox(text(kStrWeekdays[i]), this);
            m_days[i]->setObjectName(name(kCtlWeekdayBoxes[i]));
            // Box i maps to bit i + 1, and bit 0 is left alone. With boxes 0 and 2 ticked the mask
            // is 2 + 8 = 10.
            m_days[i]->setChecked((m_model.weekdays & (2u << i)) != 0);
            connect(m_days[i], &QCheckBox::toggled, this, [this, i](bool on) {
                if (on) m_model.weekdays |= 2u << i;
                else m_model.weekdays &= ~(2u << i);
            });
            days->addWidget(m_days[i], 0, i);
        }
        const platform::UINT buttonIds[3] = {kCtlDayEveryday, kCtlDayWeekday, kCtlDayHoliday};
        for (int i = 0; i < 3; ++i) {
            m_buttons[i] = new QPushButton(text(buttonIds[i]), this);
            m_buttons[i]->setObjectName(name(buttonIds[i]));
            // The preset changes the mask first, then the boxes are redrawn from it. Each box that
            // flips emits toggled, but its handler only writes the bit the mask already holds, so
            // the loop cannot disturb boxes still to be drawn.
            connect(m_buttons[i], &QPushButton::clicked, this, [this, i] {
                if (i == 0) m_model.Everyday();
                if (i == 1) m_model.Weekday();
                if (i == 2) m_model.Holiday();
                for (int d = 0; d < 7; ++d) m_days[d]->setChecked((m_model.weekdays & (2u << d)) != 0);
            });
            days->addWidget(m_buttons[i], 1, i * 2, 1, 2);
        }
        // The weekday block takes grid rows 1 and 2, one for the boxes and one for the presets,
        // which is why the month choice starts at row 3.
        layout->addLayout(days, 1, 1, 2, 3);

        layout->addWidget(m_kinds[2], 3, 0);
        m_dayOfMonth = new QLineEdit(QString::number(m_model.dayOfMonth), this);
        m_dayOfMonth->setObjectName(name(kCtlDayOfMonth));
        m_dayOfMonth->setMaximumWidth(60);
        // textEdited fires for typing only, not for setText. The text is parsed on each keystroke
        // by the time page's Number, so both pages read numbers the same way.
        connect(m_dayOfMonth, &QLineEdit::textEdited, this, [this](const QString& t) {
            m_model.dayOfMonth = static_cast<int>(CScheduleTimePage::Number(t.toStdString()));
        });
        layout->addWidget(m_dayOfMonth, 3, 1);
        m_dayLabel = new QLabel(text(kStrDayLabel), this);
        layout->addWidget(m_dayLabel, 3, 2);
        m_endOfMonth = new QCheckBox(text(kCtlDayEndOfMonth), this);
        m_endOfMonth->setObjectName(name(kCtlDayEndOfMonth));
        m_endOfMonth->setChecked(m_model.endOfMonth);
        // This tick can change whether the day number is editable, so the enabled states are taken
        // from the model again.
        connect(m_endOfMonth, &QCheckBox::clicked, this, [this](bool on) {
            m_model.endOfMonth = on;
            enableByKind();
        });
        layout->addWidget(m_endOfMonth, 4, 1, 1, 3);
        // Must come after the last widget is created, because it dereferences all of them.
        enableByKind();
        // Sets a minimum starting width and keeps the hinted height: a hint of 350 x 200 becomes
        // 480 x 200, while one 600 wide stays 600.
        resize(sizeHint().expandedTo(QSize(480, 0)));
    }

private:
    // The rules for what is editable live in the model; this only copies its answers to the
    // widgets. Call it after any change to kindIndex or endOfMonth.
    void enableByKind() {
        m_date->setEnabled(m_model.IsDatePickerEnabled());
        for (QCheckBox* d : m_days) d->setEnabled(m_model.AreWeekdaysEnabled());
        for (QPushButton* b : m_buttons) b->setEnabled(m_model.AreWeekdaysEnabled());
        m_endOfMonth->setEnabled(m_model.IsEndOfMonthEnabled());
        m_dayOfMonth->setEnabled(m_model.IsDayOfMonthEnabled());
        m_dayLabel->setEnabled(m_model.IsDayOfMonthEnabled());
    }

    CScheduleDayPage& m_model;
    // The widgets are null until OnInitDialog runs. They are Qt children of the page, which
    // deletes them.
    QRadioButton* m_kinds[3] = {};
    QDateEdit* m_date = nullptr;
    QCheckBox* m_days[7] = {};
    QPushButton* m_buttons[3] = {};
    QLineEdit* m_dayOfMonth = nullptr;
    QLabel* m_dayLabel = nullptr;
    QCheckBox* m_endOfMonth = nullptr;
};

// Works on the sheet's time model in the same direct way as DayPage, but also keeps the whole
// sheet, because finishing has to involve both pages.
class TimePage : public CBrowserPage, public IPageFocus {
public:
    TimePage(CScheduleSheet& sheet)
        : CBrowserPage(kDlgScheduleTime, nullptr), m_sheet(sheet), m_model(sheet.time) {
        SetTitle(chartkitStrings().text(kDlgScheduleTime));
        SetHelpURL(kHelpScheduleTime);
    }
    void SetFocus(platform::UINT control) override { FocusControl(this, control); }
    bool OnKillActive() override { return m_model.CanLeave(this); }
    bool OnSetActive() override {
        if (IsWizard()) SetWizardButtons(kWizardBack | kWizardFinish);
        // The tick is derived from the repetition count on each activation: a count of 1 shows it
        // set, 5 shows it clear. setChecked does not emit clicked, so enableByOnce has to be
        // called by hand. The widgets must already exist here.
        m_model.oneTime = m_model.GetRepetitions() == 1;
        m_once->setChecked(m_model.oneTime);
        enableByOnce();
        return true;
    }
    // Finish and OK: both pages' checks, then the record is stored.
    bool OnWizardFinish() override {
        // Starts as no page. When OnOK refuses and reports 0, the day page is brought forward so
        // the user sees the input at fault; the index relies on the order of AddPage calls. For
        // other values the current page stays.
        int failed = -1;
        if (m_sheet.OnOK(this, &failed)) return true;
        if (failed == 0 && GetSheet() != nullptr) GetSheet()->SetActivePage(0);
        return false;
    }
    bool OnOK2() override { return true; }

protected:
    void OnInitDialog() override {
        auto* layout = new QVBoxLayout(this);
        auto* start = new QGroupBox(text(kStrStartTime), this);
        auto* startRow = new QHBoxLayout(start);
        auto* time = new QTimeEdit(QTime(m_model.hour, m_model.minute, m_model.second), start);
        time->setObjectName(name(kCtlTimeStart));
        time->setDisplayFormat("HH:mm:ss");
        connect(time, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
            m_model.hour = t.hour();
            m_model.minute = t.minute();
            m_model.second = t.second();
        });
        startRow->addWidget(time);
        startRow->addStretch();
        layout->addWidget(start);

        auto* count = new QGroupBox(text(kStrSamplingCount), this);
        auto* grid = new QGridLayout(count);
        // The tick is not set here; OnSetActive does that before the page is used.
        m_once = new QCheckBox(text(kCtlTimeOnce), count);
        m_once->setObjectName(name(kCtlTimeOnce));
        connect(m_once, &QCheckBox::clicked, this, [this](bool on) {
            m_model.oneTime = on;
            enableByOnce();
        });
        grid->addWidget(m_once, 0, 0, 1, 4);
        m_interval = new QLineEdit(QString::fromStdString(m_model.intervalText), count);
        m_interval->setObjectName(name(kCtlTimeInterval));
        m_interval->setMaximumWidth(60);
        // The raw text is stored, even when empty or half typed. Turning it into a number is left
        // to the model.
        connect(m_interval, &QLineEdit::textEdited, this,
                [this](const QString& t) { m_model.intervalText = t.toStdString(); });
        m_unit = new QComboBox(count);
        m_unit->setObjectName(name(kCtlTimeUnit));
        for (platform::UINT id : kStrUnits) m_unit->addItem(text(id));
        // A stored unit outside 0 to 2 has no combo entry and falls back to the first. The next
        // line writes that choice back, since the signal is not connected yet: a stored 7 shows
        // entry 0 and becomes 0.
        m_unit->setCurrentIndex(m_model.unit <= 2 ? static_cast<int>(m_model.unit) : 0);
        m_model.unit = static_cast<DWORD>(m_unit->currentIndex());
        connect(m_unit, &QComboBox::currentIndexChanged, this,
                [this](int i) { m_model.unit = static_cast<DWORD>(i); });
        m_repeatLabel = new QLabel(text(kStrRepeat), count);
        m_repetitions = new QLineEdit(QString::fromStdString(m_model.repetitionsText), count);
        m_repetitions->setObjectName(name(kCtlTimeRepeat));
        m_repetitions->setMaximumWidth(60);
        connect(m_repetitions, &QLineEdit::textEdited, this,
                [this](const QString& t) { m_model.repetitionsText = t.toStdString(); });
        m_timesLabel = new QLabel(text(kStrTimesEvery), count);
        grid->addWidget(m_interval, 1, 0);
        grid->addWidget(m_unit, 1, 1);
        grid->addWidget(m_repeatLabel, 1, 2);
        grid->addWidget(m_repetitions, 1, 3);
        grid->addWidget(m_timesLabel, 1, 4);
        layout->addWidget(count);
        layout->addStretch();
        resize(sizeHint().expandedTo(QSize(480, 0)));
    }

private:
    void enableByOnce() {
        const bool on = m_model.AreIntervalControlsEnabled();
        // The list type is spelled out because the members have different pointer types, from
        // which no common element type could be deduced. The once box is left out so that it can
        // be cleared again.
        for (QWidget* w : std::initializer_list<QWidget*>{m_interval, m_unit, m_repeatLabel,
                                                          m_repetitions, m_timesLabel})
            w->setEnabled(on);
    }

    CScheduleSheet& m_sheet;
    CScheduleTimePage& m_model;
    QCheckBox* m_once = nullptr;
    QLineEdit* m_interval = nullptr;
    QComboBox* m_unit = nullptr;
    QLabel* m_repeatLabel = nullptr;
    QLineEdit* m_repetitions = nullptr;
    QLabel* m_timesLabel = nullptr;
};

}  // namespace

// Runs modally and returns IDOK only when the host is accepted. The day page must be added before
// the time page, since OnWizardFinish addresses it as page 0. Edits go into the sheet's page
// models while the dialog is open, so they are not undone here on cancel.
int RunScheduleSheet(CScheduleSheet& sheet, QWidget* parent) {
    CBrowserSheet host(kDlgBrowserSheet, parent);
    if (!sheet.IsWizard()) host.SetTitle(chartkitStrings().text(kStrSheetEdit));
    host.AddPage(new DayPage(sheet.day));
    host.AddPage(new TimePage(sheet));
    if (sheet.IsWizard()) host.SetWizardMode();
    return host.DoModal() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

}  // namespace chartkit
