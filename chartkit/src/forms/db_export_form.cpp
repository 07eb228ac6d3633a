// The Qt forms of the export: the "Export" dialog (3320) as a help-pane child in its modal host,
// bound to CDlgDBExport, and the modeless "Export Progress" dialog (3323).
#include "chartkit/browser_dialog.h"
#include "chartkit/chart_kit.h"
#include "chartkit/dlg_db_export.h"
#include "chartkit/strings.h"
#include "form_texts.h"

#include "platform/message_box.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <filesystem>

namespace chartkit {
namespace {

using forms::name;
using forms::text;

constexpr platform::UINT kStrCancel = 3183;  // "Cancel"



// ---- progress

class ExportProgressForm : public IExportProgressView {
public:
    // Builds the window, fills it through Refresh and then shows it, so the first thing on screen
    // is already the model's state. The model is held by reference and must outlive this form.
    explicit ExportProgressForm(CDlgExportProgress& model) : m_model(model) {
        // There is no Qt parent, so the destructor of this form is what deletes the dialog and the
        // widgets created under it. A user who closes the window just hides it, which keeps m_bar,
        // m_counter and m_status valid for later Refresh calls.
        m_dialog = new QDialog(nullptr);
        m_dialog->setObjectName(name(kDlgExportProgress));
        m_dialog->setWindowTitle(text(kDlgExportProgress));
        m_dialog->setModal(false);
        auto* layout = new QVBoxLayout(m_dialog);
        m_status = new QLabel(m_dialog);
        m_status->setObjectName(name(kCtlExportStatus));
        m_status->setMinimumWidth(360);
        layout->addWidget(m_status);
        m_bar = new QProgressBar(m_dialog);
        m_bar->setObjectName(name(kCtlExportBar));
        m_bar->setTextVisible(false);
        layout->addWidget(m_bar);
        m_counter = new QLabel(m_dialog);
        m_counter->setObjectName(name(kCtlExportCounter));
        m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(m_counter);
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* cancel = new QPushButton(text(kStrCancel), m_dialog);
        cancel->setObjectName("2");
        // The button tells the model and leaves the window open. The lambda holds a bare this,
        // which works because the button dies with m_dialog in the destructor.
        QObject::connect(cancel, &QPushButton::clicked, [this] { m_model.OnCancel(); });
        row->addWidget(cancel);
        row->addStretch();
        layout->addLayout(row);
        Refresh();
        m_dialog->show();
    }
    ~ExportProgressForm() override { delete m_dialog; }

    void Refresh() override {
        // The range goes first because QProgressBar drops a value outside its range: with an old
        // maximum of 10, a new position of 40 out of 100 would be lost. A maximum of 0 gives the
        // range 0 to 0, which Qt draws as a busy indicator.
        m_bar->setRange(0, static_cast<int>(m_model.GetBarMax()));
        m_bar->setValue(static_cast<int>(m_model.GetBarPos()));
        m_counter->setText(QString::fromStdString(m_model.GetCounterText()));
        m_status->setText(QString::fromStdString(m_model.GetStatusText()));
    }

private:
    CDlgExportProgress& m_model;
    QDialog* m_dialog = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_status = nullptr;
};

// ---- the export dialog

QDateTime MomentOf(int32_t time) {
    // The seconds become local time, the same zone in which pairOf reads the pickers back. At
    // UTC+9 the value 0 shows as 1970/01/01 09:00:00.
    return QDateTime::fromSecsSinceEpoch(time);
}

// The model is the store of the settings: Refresh copies it to the widgets, collect copies the
// widgets back, and the handlers call collect before they let the model act. m_updating keeps the
// first direction from setting off the second.
class DBExportForm : public CBrowserChild, public IDlgDBExportView {
public:
    // Stores its arguments and creates no widgets; those come in OnInitDialog. Both references are
    // borrowed and must outlive the form, while the factory is moved in and kept.
    DBExportForm(CDlgDBExport& model, IExportCalls& frameworkCalls,
                 std::function<std::unique_ptr<IExportCalls>()> runCalls)
        : CBrowserChild(kDlgDBExport, nullptr),
          m_model(model),
          m_frameworkCalls(frameworkCalls),
          m_runCalls(std::move(runCalls)) {
        SetHelpURL(kHelpDBExport);
    }
    // Detaches the form from the model, which belongs to the caller and lives on, so that it holds
    // no pointer to a destroyed view.
    ~DBExportForm() override { m_model.SetView(nullptr); }

    void Refresh() override {
        // Setting the widgets fires their change signals, and the handlers would collect a
        // half-filled form. Going from 01/31 10:00 to 03/05 08:00, the pair reads 03/05 10:00 once
        // the date is set, and collect would write that mixture into the model.
        m_updating = true;
        m_name->setText(QString::fromStdString(m_model.fileName));
        setPair(m_startDate, m_startTime, m_model.startTime);
        setPair(m_endDate, m_endTime, m_model.endTime);
        // Qt refuses to uncheck the checked button of an exclusive group, so it is the
        // setChecked(true) of a pair that switches it. A mode other than 0 or 1 therefore leaves
        // the pair as it was.
        m_startFirst->setChecked(m_model.startMode == 0);
        m_startTimed->setChecked(m_model.startMode == 1);
        m_endLast->setChecked(m_model.endMode == 0);
        m_endTimed->setChecked(m_model.endMode == 1);
        // The header mode counts the other way round from a flag: 0 stands for the Yes button and
        // 1 for No, as in collect.
        m_headerYes->setChecked(m_model.headerMode == 0);
        m_headerNo->setChecked(m_model.headerMode == 1);
        m_valid->setChecked(m_model.valid);
        m_keyword->setChecked(m_model.keyword);
        m_invalid->setChecked(m_model.invalid);
        m_other->setChecked(m_model.other);
        // While the form is disabled the pickers are left alone, since enablePickers would switch
        // a timed pair back on in the middle of a disabled form.
        if (m_enabled) enablePickers();
        m_updating = false;
    }

    // Remembers the state for Refresh and applies it to the whole of m_inputs, which includes OK
    // and Cancel. The list is empty until OnInitDialog has filled it.
    void EnableControls(bool enable) override {
        m_enabled = enable;
        for (QWidget* w : m_inputs) w->setEnabled(enable);
        // The loop has just enabled all four pickers, so those whose mode is not timed must be
        // switched off again.
        if (enable) enablePickers();
    }

protected:
    void OnInitDialog() override {
        setWindowTitle(text(kDlgDBExport));
        auto* layout = new QVBoxLayout(this);

        auto* fileGroup = new QGroupBox(text(kStrExportFileGroup), this);
        auto* fileRow = new QHBoxLayout(fileGroup);
        m_name = new QLineEdit(fileGroup);
        m_name->setObjectName(name(kCtlExportFileName));
        m_name->setMinimumWidth(320);
        auto* browse = new QPushButton("...", fileGroup);
        browse->setObjectName(name(kCtlExportBrowse));
        browse->setFixedWidth(32);
        fileRow->addWidget(m_name);
        fileRow->addWidget(browse);
        layout->addWidget(fileGroup);
        connect(browse, &QPushButton::clicked, this, [this] { onBrowse(); });

        auto* times = new QHBoxLayout;
        // timeGroup creates the widgets and stores them in the members passed by reference, so
        // these pointers are null before the call and usable after it.
        times->addWidget(timeGroup(kStrExportStartGroup, kCtlExportStartFirst,
                                   kCtlExportStartTimed, kCtlExportStartDate, kCtlExportStartTime,
                                   m_startFirst, m_startTimed, m_startDate, m_startTime, true));
        times->addWidget(timeGroup(kStrExportEndGroup, kCtlExportEndLast, kCtlExportEndTimed,
                                   kCtlExportEndDate, kCtlExportEndTime, m_endLast, m_endTimed,
                                   m_endDate, m_endTime, false));
        layout->addLayout(times);

        auto* lower = new QHBoxLayout;
        auto* condition = new QGroupBox(text(kStrExportConditionGroup), this);
        auto* checks = new QGridLayout(condition);
        m_valid = check(condition, kCtlExportValid);
        m_keyword = check(condition, kCtlExportKeyword);
        m_invalid = check(condition, kCtlExportInvalid);
        m_other = check(condition, kCtlExportOther);
        checks->addWidget(m_valid, 0, 0);
        checks->addWidget(m_keyword, 0, 1);
        checks->addWidget(m_invalid, 1, 0);
        checks->addWidget(m_other, 1, 1);
        lower->addWidget(condition);
        auto* header = new QGroupBox(text(kStrExportHeaderGroup), this);
        auto* headerRow = new QHBoxLayout(header);
        m_headerYes = radio(header, kCtlExportHeaderYes);
        m_headerNo = radio(header, kCtlExportHeaderNo);
        headerRow->addWidget(m_headerYes);
        headerRow->addWidget(m_headerNo);
        auto* headerButtons = new QButtonGroup(header);
        headerButtons->addButton(m_headerYes);
        headerButtons->addButton(m_headerNo);
        lower->addWidget(header);
        layout->addLayout(lower);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        m_ok = new QPushButton(text(kStrExportButton), this);
        m_ok->setObjectName("1");
        m_ok->setDefault(true);
        m_cancel = new QPushButton(text(kStrCancel), this);
        m_cancel->setObjectName("2");
        buttons->addWidget(m_ok);
        buttons->addWidget(m_cancel);
        layout->addLayout(buttons);
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

        m_inputs = {m_name, browse, m_startFirst, m_startTimed, m_startDate, m_startTime,
                    m_endLast, m_endTimed, m_endDate, m_endTime, m_valid, m_keyword,
                    m_invalid, m_other, m_headerYes, m_headerNo, m_ok, m_cancel};
        // From here on the model can call Refresh and EnableControls on the form, so the widgets
        // and m_inputs have to be complete first. The Refresh after OnInitDialog shows the values
        // the model holds by then.
        m_model.SetView(this);
        m_model.OnInitDialog(m_frameworkCalls);
        Refresh();
        resize(sizeHint());
    }

public:
    // Runs the export with the entered values and closes the dialog on IDOK alone; with another
    // result the dialog stays open with its input. The calls object is new for each press and,
    // being declared before progress, is destroyed after it.
    void OnOK() override {
        collect();
        std::unique_ptr<IExportCalls> calls = m_runCalls();
        CBrowserDialog* host = GetBrowserDialog();
        // The progress window shows and hides the host through this callback. A form without a
        // host gets a callback that does nothing.
        CExportProgressWindow progress([host](bool show) {
            if (host != nullptr) host->setVisible(show);
        });
        if (m_model.OnExport(m_frameworkCalls, *calls, progress) == platform::IDOK)
            EndDialog(QDialog::Accepted);
    }

private:
    QCheckBox* check(QWidget* parent, platform::UINT id) {
        auto* box = new QCheckBox(text(id), parent);
        box->setObjectName(name(id));
        return box;
    }
    QRadioButton* radio(QWidget* parent, platform::UINT id) {
        auto* button = new QRadioButton(text(id), parent);
        button->setObjectName(name(id));
        return button;
    }

    // Builds one of the two time boxes and returns it for the layout. The start flag decides
    // whether the handlers change the start or the end half of the model.
    QGroupBox* timeGroup(platform::UINT title, platform::UINT firstId, platform::UINT timedId,
                         platform::UINT dateId, platform::UINT timeId, QRadioButton*& first,
                         QRadioButton*& timed, QDateEdit*& date, QTimeEdit*& time, bool start) {
        auto* group = new QGroupBox(text(title), this);
        auto* grid = new QGridLayout(group);
        first = radio(group, firstId);
        timed = radio(group, timedId);
        auto* buttons = new QButtonGroup(group);
        buttons->addButton(first);
        buttons->addButton(timed);
        date = new QDateEdit(group);
        date->setObjectName(name(dateId));
        date->setDisplayFormat("yyyy/MM/dd");
        date->setCalendarPopup(true);
        time = new QTimeEdit(group);
        time->setObjectName(name(timeId));
        time->setDisplayFormat("HH:mm:ss");
        grid->addWidget(first, 0, 0, 1, 2);
        grid->addWidget(timed, 1, 0, 1, 2);
        grid->addWidget(date, 2, 0);
        grid->addWidget(time, 2, 1);
        // Capturing timed by copy takes the pointer it refers to, not the reference parameter, so
        // the lambda stays usable after this method returns. For the same reason the button has to
        // be created before this line.
        auto modeChanged = [this, start, timed] {
            if (m_updating) return;
            collect();
            if (start) m_model.startMode = timed->isChecked() ? 1 : 0;
            else m_model.endMode = timed->isChecked() ? 1 : 0;
            m_model.ApplyModes();
        };
        // One connection covers both buttons, since a switch in the exclusive group toggles both.
        // Qt updates the partner before first reports, so timed->isChecked() is already right in
        // either direction.
        connect(first, &QRadioButton::toggled, this, modeChanged);
        // Collects before clamping because ClampStart and ClampEnd are calls on the model, which
        // would otherwise still hold the time from before the change.
        auto pickerChanged = [this, start] {
            if (m_updating) return;
            collect();
            if (start) m_model.ClampStart();
            else m_model.ClampEnd();
        };
        connect(date, &QDateEdit::dateChanged, this, pickerChanged);
        connect(time, &QTimeEdit::timeChanged, this, pickerChanged);
        return group;
    }

    // Splits one moment over two widgets and can fire a signal from each, which is why its caller
    // Refresh holds m_updating.
    void setPair(QDateEdit* date, QTimeEdit* time, int32_t moment) {
        const QDateTime when = MomentOf(moment);
        date->setDate(when.date());
        time->setTime(when.time());
    }
    // The inverse of setPair, again in local time: 86400 at UTC+9 shows as 1970/01/02 09:00:00 and
    // reads back as 86400. The 32-bit result reaches up to 2038/01/19 03:14:07 UTC.
    static int32_t pairOf(QDateEdit* date, QTimeEdit* time) {
        return static_cast<int32_t>(QDateTime(date->date(), time->time()).toSecsSinceEpoch());
    }

    // A pair of pickers is usable in mode 1 and greyed in the other modes. It looks at the modes
    // alone, so callers make sure first that the form as a whole is enabled.
    void enablePickers() {
        const bool start = m_model.startMode == 1;
        const bool end = m_model.endMode == 1;
        m_startDate->setEnabled(start);
        m_startTime->setEnabled(start);
        m_endDate->setEnabled(end);
        m_endTime->setEnabled(end);
    }

    // Reads the whole form at once, disabled pickers included, so a chosen time survives a switch
    // to first or last and back. For each radio pair one button is enough, as its partner has the
    // opposite state.
    void collect() {
        m_model.fileName = m_name->text().toStdString();
        m_model.valid = m_valid->isChecked();
        m_model.keyword = m_keyword->isChecked();
        m_model.invalid = m_invalid->isChecked();
        m_model.other = m_other->isChecked();
        m_model.startMode = m_startTimed->isChecked() ? 1 : 0;
        m_model.endMode = m_endTimed->isChecked() ? 1 : 0;
        m_model.headerMode = m_headerNo->isChecked() ? 1 : 0;
        m_model.startTime = pairOf(m_startDate, m_startTime);
        m_model.endTime = pairOf(m_endDate, m_endTime);
    }

    void onBrowse() {
        // Typing in the name field does not reach the model by itself, and the Refresh at the end
        // rewrites the widgets from the model. Without this call the edits made since the last
        // collect would be lost.
        collect();
        SFileDialogRequest request;
        request.filter = chartkitStrings().text(kFilterExportCsv);
        request.defaultExtension = "csv";
        // The current name is split to preset the file dialog: out/day1.csv gives the folder out
        // and the name day1.csv, while a bare day1.csv gives an empty folder.
        const std::filesystem::path path(m_model.fileName);
        request.folder = path.parent_path().string();
        request.fileName = path.filename().string();
        std::string chosen;
        if (!ShowSaveFileDialog(request, chosen)) return;
        m_model.fileName = chosen;
        Refresh();
    }

    CDlgDBExport& m_model;
    IExportCalls& m_frameworkCalls;
    // Called once for each press of OK, so separate runs do not share a calls object.
    std::function<std::unique_ptr<IExportCalls>()> m_runCalls;
    // The widget pointers from here to m_cancel are null until OnInitDialog and belong to their Qt
    // parents, so the destructor does not delete them.
    QLineEdit* m_name = nullptr;
    QRadioButton* m_startFirst = nullptr;
    QRadioButton* m_startTimed = nullptr;
    QRadioButton* m_endLast = nullptr;
    QRadioButton* m_endTimed = nullptr;
    QRadioButton* m_headerYes = nullptr;
    QRadioButton* m_headerNo = nullptr;
    QDateEdit* m_startDate = nullptr;
    QTimeEdit* m_startTime = nullptr;
    QDateEdit* m_endDate = nullptr;
    QTimeEdit* m_endTime = nullptr;
    QCheckBox* m_valid = nullptr;
    QCheckBox* m_keyword = nullptr;
    QCheckBox* m_invalid = nullptr;
    QCheckBox* m_other = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    std::vector<QWidget*> m_inputs;
    bool m_updating = false;
    // The last state given to EnableControls, kept so that Refresh knows whether it may touch the
    // pickers.
    bool m_enabled = true;
};

}  // namespace

// Returns null when there is no QApplication, as in a console process with a bare
// QCoreApplication, because Qt widgets cannot be created there. Callers have to cope with a
// missing view.
std::unique_ptr<IExportProgressView> MakeExportProgressForm(CDlgExportProgress& model) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    return std::make_unique<ExportProgressForm>(model);
}

int ShowDBExportDialog(CDlgDBExport& model, IExportCalls& frameworkCalls,
                       std::function<std::unique_ptr<IExportCalls>()> runCalls, QWidget* parent) {
    CBrowserDialog host(kDlgBrowserHost, parent);
    // The form is created without a parent and handed to the host. The model and frameworkCalls
    // stay with the caller, whose frame outlasts the modal loop.
    auto* child = new DBExportForm(model, frameworkCalls, std::move(runCalls));
    host.SetBrowserChild(child);
    return host.DoModal();
}

int ShowDBExportDialog(CChartKit& framework, QWidget* parent) {
    CDlgDBExport model(ExportContextOf(framework));
    // This object serves the form for as long as the dialog is open and is held by this frame
    // until DoModal returns; the lambda makes a separate one for each run.
    std::unique_ptr<IExportCalls> calls = EasyExportCalls();
    return ShowDBExportDialog(model, *calls, [] { return EasyExportCalls(); }, parent);
}

}  // namespace chartkit
