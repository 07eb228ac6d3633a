// The Qt form of the record search dialog: date and time pickers bounded to the 32-bit time
// range, the first and last record texts, OK and Cancel.
#include "chartkit/dlg_search_record.h"

#include "chartkit/strings.h"

#include "platform/message_box.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace chartkit {
namespace {

constexpr platform::UINT kStrCancelText = 3183;  // "Cancel"

QString text(platform::UINT id) {
    return QString::fromStdString(chartkitStrings().text(id));
}

// The model supplies the starting moment and the record texts and judges the picked moment, while
// the form only shows and collects them. Through the view interface the model can have the texts
// refreshed while the dialog is open.
class SearchRecordForm : public QDialog, public IDlgSearchRecordView {
public:
    SearchRecordForm(CDlgSearchRecord& model, QWidget* parent) : QDialog(parent), m_model(model) {
        setObjectName(QString::number(kDlgSearchRecord));
        setWindowTitle(text(kDlgSearchRecord));
        auto* layout = new QVBoxLayout(this);
        auto* group = new QGroupBox(text(kStrFindDate), this);
        auto* pickers = new QHBoxLayout(group);
        m_date = new QDateEdit(group);
        m_date->setObjectName(QString::number(kCtlSearchDate));
        m_date->setDisplayFormat("yyyy/MM/dd");
        m_date->setCalendarPopup(true);
        m_time = new QTimeEdit(group);
        m_time->setObjectName(QString::number(kCtlSearchTime));
        m_time->setDisplayFormat("HH:mm:ss");
        // The bounds 0 and 2^31 - 1 in local time.
        QDateTime low = QDateTime::fromSecsSinceEpoch(CDlgSearchRecord::kLowerBound);
        QDateTime high = QDateTime::fromSecsSinceEpoch(CDlgSearchRecord::kUpperBound);
        // Only whole days are bounded, in UTC 1970/01/01 to 2038/01/19. The time picker has no
        // limits, so a time after 03:14:07 on the last day can still reach OnOK. The range is set
        // before the initial date, which is therefore clamped into it.
        m_date->setDateRange(low.date(), high.date());
        pickers->addWidget(m_date);
        pickers->addWidget(m_time);
        layout->addWidget(group);
        auto* texts = new QGridLayout;
        texts->addWidget(new QLabel(text(kStrFirstRecord), this), 0, 0);
        m_first = new QLabel(this);
        m_first->setObjectName(QString::number(kCtlFirstRecordText));
        texts->addWidget(m_first, 0, 1);
        texts->addWidget(new QLabel(text(kStrLastRecord), this), 1, 0);
        m_last = new QLabel(this);
        m_last->setObjectName(QString::number(kCtlLastRecordText));
        texts->addWidget(m_last, 1, 1);
        layout->addLayout(texts);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
        buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
        buttons->button(QDialogButtonBox::Cancel)->setText(text(kStrCancelText));
        // OK goes through onOk rather than straight to accept, so the model can refuse; Cancel
        // closes without asking it.
        connect(buttons, &QDialogButtonBox::accepted, this, &SearchRecordForm::onOk);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);

        SPickedMoment m = model.GetInitialMoment();
        m_date->setDate(QDate(m.year, m.month, m.day));
        m_time->setTime(QTime(m.hour, m.minute, m.second));
        RefreshRangeTexts();
        // Registered last, when both labels exist, because RefreshRangeTexts dereferences them.
        model.SetView(this);
    }
    // The model outlives the form, so the pointer is cleared to keep it from calling a destroyed
    // view.
    ~SearchRecordForm() override { m_model.SetView(nullptr); }

    void RefreshRangeTexts() override {
        m_first->setText(QString::fromStdString(m_model.GetFirstRecordText()));
        m_last->setText(QString::fromStdString(m_model.GetLastRecordText()));
    }

private:
    // Joins the two pickers into one moment; months count from 1, so 2024/03/05 gives 2024, 3, 5.
    // If the model refuses, the dialog stays open with the picks unchanged.
    void onOk() {
        SPickedMoment m;
        QDate d = m_date->date();
        QTime t = m_time->time();
        m.year = d.year();
        m.month = d.month();
        m.day = d.day();
        m.hour = t.hour();
        m.minute = t.minute();
        m.second = t.second();
        if (m_model.OnOK(m)) accept();
    }

    CDlgSearchRecord& m_model;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QLabel* m_first = nullptr;
    QLabel* m_last = nullptr;
};

}  // namespace

// The form lives on the stack for one run, so its destructor has detached it from the model by the
// time the caller gets the result. Closing the window or pressing Escape counts as cancel.
int CDlgSearchRecord::DoModal(QWidget* parent) {
    SearchRecordForm form(*this, parent);
    return form.exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

}  // namespace chartkit
