// The Transfer and Project Password forms.
#include "quillon_qt/transfer_form.h"
#include "quillon_qt/editor_help.h"

#include "quillon/node_file_image.h"
#include "quillon/node_link_strings.h"
#include "quillon/strings.h"

#include "platform/message_box.h"
#include "platform/string_table.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <iterator>

namespace quillon_qt {

using namespace quillon;

namespace {

// This text shares the id of the label that shows it.
constexpr int kTextTimeCount = IDC_COMM_TIME_LABEL;
constexpr int kTextProtected = 20961;
constexpr int kTextEnterPassword = 20962;
constexpr int kTextOk = 1;
constexpr int kTextCancel = 2;

constexpr platform::StringEntry kFormTexts[] = {
    {kTextOk, "OK", "OK"},
    {kTextCancel, "Cancel", "キャンセル"},
    {kTextTimeCount, "Time Count", "経過時間"},
    {kTextProtected,
     "Protection is remaining on the Draftwell project screens\nProject File cannot be transmitted\n",
     "Draftwell プロジェクトの画面に保護が残っています\nプロジェクトファイルを転送できません\n"},
    {kTextEnterPassword, "Input Draftwell Project Password to Protect release",
     "保護を解除する Draftwell プロジェクトパスワードを入力してください"},
};
constexpr platform::StringTable kFormTable(kFormTexts, std::size(kFormTexts));

// Texts of this file's own table; editorText() below reads the editor's common string table
// instead, so an id must go to the right one of the two.
QString text(int id) {
    return QString::fromStdString(kFormTable.text(static_cast<uint32_t>(id)));
}

QString editorText(uint32_t id) {
    return QString::fromStdString(quillonStrings().text(id));
}

// The three frames of the count's icon.
QIcon frameIcon(QStyle* style, int frame) {
    static const QStyle::StandardPixmap frames[kNodeCommFrames] = {QStyle::SP_ArrowRight, QStyle::SP_ArrowDown,
                                                                   QStyle::SP_ArrowLeft};
    // The remainder of a negative number is negative in C++, so the count is added and the
    // remainder taken again. With three frames, -1 gives -1, then 2, the left arrow; 4 gives 1,
    // the down arrow.
    return style->standardIcon(frames[((frame % kNodeCommFrames) + kNodeCommFrames) % kNodeCommFrames]);
}

}  // namespace

// The caller's message stands between the two fixed texts. Run the form with exec() and read
// password() only when it was accepted. The widgets are created without a parent; the layout hands
// them to the dialog, which then deletes them.
ProjectPasswordForm::ProjectPasswordForm(const std::string& message, QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(IDD_PROJECT_PASSWORD));
    setWindowTitle(editorText(kPasswordPrompt));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text(kTextProtected)));
    auto* note = new QLabel(QString::fromStdString(message));
    note->setObjectName(QString::number(IDC_PASSWORD_TEXT));
    layout->addWidget(note);
    layout->addWidget(new QLabel(text(kTextEnterPassword)));
    m_edit = new QLineEdit;
    m_edit->setObjectName(QString::number(IDC_PASSWORD_EDIT));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMaxLength(static_cast<int>(kPasswordMaxCharacters));
    layout->addWidget(m_edit);
    // The buttons are added with texts from the table rather than as standard buttons, so that
    // their captions follow this file's wording. Each click is connected directly, and the box's
    // own accepted and rejected signals stay unused.
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(text(kTextOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QString::number(platform::IDOK));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(text(kTextCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(platform::IDCANCEL));
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives the typed text as UTF-8, untrimmed; an empty field gives an empty string.
std::string ProjectPasswordForm::password() const {
    return m_edit->text().toStdString();
}

// The model holds the state and refresh() copies it to the widgets. The callbacks set on the model
// below capture this form, so the model must not call them once the form is destroyed.
TransferForm::TransferForm(CTransferDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_TRANSFER));
    setWindowTitle(editorText(kTransferCaption));
    auto* layout = new QVBoxLayout(this);
    auto* node = new QLabel(QString::fromStdString(model.nodeName));
    node->setObjectName(QString::number(IDC_TRANSFER_TEXT));
    layout->addWidget(node);
    m_nodes = new QProgressBar;
    m_nodes->setObjectName(QString::number(IDC_TRANSFER_NODES));
    m_steps = new QProgressBar;
    m_steps->setObjectName(QString::number(IDC_TRANSFER_STEPS));
    // The step range is fixed once here, while the node bar's range comes from the model at each
    // refresh().
    m_steps->setRange(0, kTransferStepCount);
    for (QProgressBar* bar : {m_nodes, m_steps}) {
        bar->setTextVisible(false);
        bar->setMinimumWidth(320);
        layout->addWidget(bar);
    }
    auto* count = new QHBoxLayout;
    m_icon = new QPushButton;
    m_icon->setObjectName(QString::number(IDC_COMM_ICON));
    m_icon->setFlat(true);
    // The button only displays the frame icon: it has no click handler and is kept out of the tab
    // order.
    m_icon->setFocusPolicy(Qt::NoFocus);
    auto* label = new QLabel(text(kTextTimeCount));
    label->setObjectName(QString::number(IDC_COMM_TIME_LABEL));
    m_seconds = new QLabel;
    m_seconds->setObjectName(QString::number(IDC_COMM_SECONDS));
    m_cancelling = new QLabel(editorText(kTransferCancelling));
    m_cancelling->setObjectName(QString::number(IDC_TRANSFER_CANCELLING));
    m_cancelling->setVisible(false);
    count->addWidget(m_icon);
    count->addWidget(label);
    count->addWidget(m_seconds);
    count->addStretch();
    count->addWidget(m_cancelling);
    layout->addLayout(count);
    auto* cancel = new QPushButton(text(kTextCancel));
    cancel->setObjectName(QString::number(platform::IDCANCEL));
    auto* row = new QDialogButtonBox;
    row->addButton(cancel, QDialogButtonBox::RejectRole);
    // Help opens the dialog's topic and leaves the transfer running.
    addHelpButton(row, IDD_TRANSFER);
    layout->addWidget(row);
    // Goes through the overridden reject(), the same path that Escape and closing the window take
    // in a QDialog.
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    m_timer = new QTimer(this);
    m_timer->setInterval(kNodeCommTimerMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_model.OnTimer();
        refresh();
    });
    // OnStartTransfer() runs on the GUI thread, so timer ticks, repaints and a click on Cancel are
    // handled during it only through this processEvents(). The refresh comes first so that the
    // repaint shows the current values.
    m_model.pumpMessages = [this] {
        refresh();
        QApplication::processEvents();
    };
    // Queued, so the transfer starts from the event loop after the posting call has returned, not
    // inside it. done() then closes the dialog with the result of the whole transfer. The message
    // number is ignored.
    m_model.postToSelf = [this](platform::UINT) {
        QMetaObject::invokeMethod(
            this, [this] { done(m_model.OnStartTransfer() == platform::IDOK ? Accepted : Rejected); },
            Qt::QueuedConnection);
    };
    // A callback that the caller has already set is kept. On Cancel the default one returns false
    // and leaves the password argument untouched.
    if (!m_model.askPassword) {
        m_model.askPassword = [this](std::string& password) {
            ProjectPasswordForm form(m_model.nodeName, this);
            if (form.exec() != QDialog::Accepted) return false;
            password = form.password();
            return true;
        };
    }
}

void TransferForm::refresh() {
    // The range goes first because QProgressBar ignores a value outside its current range.
    m_nodes->setRange(m_model.nodesLow, m_model.nodesHigh);
    m_nodes->setValue(m_model.nodesPos);
    m_steps->setValue(m_model.stepsPos);
    m_seconds->setText(QString::fromStdString(m_model.secondsText));
    // Subtracting the first icon's id turns the model's icon id into a frame index counted from 0.
    m_icon->setIcon(frameIcon(style(), m_model.IconId() - kTransferFirstIcon));
    m_cancelling->setVisible(m_model.cancellingShown);
    for (int id : {IDC_COMM_TIME_LABEL, IDC_COMM_SECONDS, IDC_COMM_ICON})
        if (auto* widget = findChild<QWidget*>(QString::number(id))) widget->setVisible(m_model.countShown);
    // The Qt timer follows the model's. It is started only when idle, because start() on a running
    // timer begins the interval anew and frequent refreshes would keep putting off the tick.
    if (m_model.TimerRunning() && !m_timer->isActive()) m_timer->start();
    if (!m_model.TimerRunning()) m_timer->stop();
}

// The model is told after the base class has painted, and on every repaint, not just the first.
void TransferForm::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    m_model.OnPaint();
}

// An endResult of 0 means the transfer has not ended, so the dialog stays open. With any other
// value the dialog closes as usual.
void TransferForm::reject() {
    // Cancel only sets the flag; the running transfer ends the dialog at its next test.
    if (m_model.endResult == 0) {
        m_model.OnCancel();
        refresh();
        return;
    }
    QDialog::reject();
}

// OnInitDialog() comes before refresh() so that the first display already shows the model's
// initial values. Anything but Accepted is reported as IDCANCEL.
int TransferForm::DoModal() {
    m_model.OnInitDialog();
    refresh();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

// A new form is built for each model and lives only for the modal run. The parent must outlive the
// installed presenter.
void installTransferForm(QWidget* parent) {
    SetTransferDialogPresenter([parent](CTransferDlg& model) {
        TransferForm form(model, parent);
        return form.DoModal();
    });
}

}  // namespace quillon_qt
