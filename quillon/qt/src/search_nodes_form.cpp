// The Search Active Node form.
#include "quillon_qt/search_nodes_form.h"

#include "quillon_qt/editor_help.h"

#include "quillon/node_link_strings.h"
#include "quillon/strings.h"

#include "platform/message_box.h"
#include "platform/string_table.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace quillon_qt {

using namespace quillon;

namespace {

constexpr int kTextSearching = IDC_SEARCH_STATUS;
constexpr int kTextEntryButton = 1;
constexpr int kTextCancel = 2;

constexpr platform::StringEntry kFormTexts[] = {
    {kTextSearching, "Searching ......", "検索しています ......"},
    {IDC_COMM_TIME_LABEL, "Time Count", "経過時間"},
    {kTextEntryButton, "Entry", "登録"},
    {kTextCancel, "Cancel", "キャンセル"},
};
constexpr platform::StringTable kFormTable(kFormTexts, std::size(kFormTexts));

QString text(int id) {
    return QString::fromStdString(kFormTable.text(static_cast<uint32_t>(id)));
}

QString editorText(uint32_t id) {
    return QString::fromStdString(quillonStrings().text(id));
}

QIcon frameIcon(QStyle* style, int frame) {
    static const QStyle::StandardPixmap frames[kNodeCommFrames] = {QStyle::SP_BrowserReload, QStyle::SP_ArrowUp,
                                                                   QStyle::SP_ArrowDown};
    // The double modulo maps a negative frame into the array too, since % keeps the sign in C++.
    // With three frames, -1 gives -1 + 3 = 2, the down arrow, and 4 gives 1, the up arrow.
    return style->standardIcon(frames[((frame % kNodeCommFrames) + kNodeCommFrames) % kNodeCommFrames]);
}

}  // namespace

SearchNodesForm::SearchNodesForm(CSearchNodesDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_SEARCH_NODES));
    setWindowTitle(editorText(kSearchCaption));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget;
    m_list->setObjectName(QString::number(IDC_SEARCH_LIST));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({editorText(kSearchColumnStatus), editorText(kSearchColumnIp),
                             editorText(kSearchColumnNode), editorText(kSearchColumnType)});
    m_list->setMinimumSize(560, 180);
    layout->addWidget(m_list);
    m_status = new QLabel(text(kTextSearching));
    m_status->setObjectName(QString::number(IDC_SEARCH_STATUS));
    layout->addWidget(m_status);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QString::number(IDC_SEARCH_PROGRESS));
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);

    auto* row = new QHBoxLayout;
    m_icon = new QPushButton;
    m_icon->setObjectName(QString::number(IDC_COMM_ICON));
    m_icon->setFlat(true);
    m_icon->setFocusPolicy(Qt::NoFocus);
    auto* label = new QLabel(text(IDC_COMM_TIME_LABEL));
    label->setObjectName(QString::number(IDC_COMM_TIME_LABEL));
    m_seconds = new QLabel;
    m_seconds->setObjectName(QString::number(IDC_COMM_SECONDS));
    row->addWidget(m_icon);
    row->addWidget(label);
    row->addWidget(m_seconds);
    row->addStretch();
    auto* buttons = new QDialogButtonBox;
    m_entry = buttons->addButton(text(kTextEntryButton), QDialogButtonBox::AcceptRole);
    m_entry->setObjectName(QString::number(platform::IDOK));
    m_cancel = buttons->addButton(text(kTextCancel), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QString::number(platform::IDCANCEL));
    addHelpButton(buttons, IDD_SEARCH_NODES);
    row->addWidget(buttons);
    layout->addLayout(row);
    connect(m_entry, &QPushButton::clicked, this, [this] { entry(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });

    // The timer is created stopped. refresh() starts and stops it to follow the model's
    // TimerRunning().
    m_timer = new QTimer(this);
    m_timer->setInterval(kNodeCommTimerMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_model.OnTimer();
        refresh();
    });
    // The message is queued, so the model handles it from the event loop after its current method
    // has returned, not nested inside it. With the form as context object, messages still waiting
    // are dropped when the form is destroyed.
    m_model.postToSelf = [this](platform::UINT message) {
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                m_model.OnMessage(message);
                refresh();
            },
            Qt::QueuedConnection);
    };
    // The model closes the dialog through done(), not reject(), because reject() is overridden
    // below to ask the model first.
    m_model.endDialog = [this](int result) { done(result == platform::IDOK ? Accepted : Rejected); };
}

// Copies the model's whole state into the widgets. It runs after the calls that let the model act
// (start, timer tick, message, entry and cancel), so the model itself needs no knowledge of the
// widgets.
void SearchNodesForm::refresh() {
    // An empty status text keeps what the label already shows, at first the searching text from
    // the constructor.
    if (!m_model.statusText.empty()) m_status->setText(QString::fromStdString(m_model.statusText));
    // A range of 0 to 0 would turn the bar into Qt's moving busy indicator, so the upper end is at
    // least 1. With progressHigh 0 the range is 0 to 1.
    m_progress->setRange(0, std::max(m_model.progressHigh, 1));
    m_progress->setValue(m_model.progressPos);
    m_seconds->setText(QString::fromStdString(m_model.secondsText));
    m_icon->setIcon(frameIcon(style(), m_model.IconId() - kSearchFirstIcon));
    m_entry->setEnabled(m_model.entryEnabled);
    m_cancel->setEnabled(m_model.cancelEnabled);
    // The list is rebuilt only when the number of rows changes, because clearing it loses the
    // user's selection; a plain timer tick must leave that alone. Going from 3 rows to 4 clears
    // the list and adds all 4 again.
    if (m_model.rows.size() != m_shownRows) {
        m_list->clear();
        for (const CSearchNodesDlg::Row& row : m_model.rows) {
            auto* item = new QTreeWidgetItem(
                QStringList{QString::fromStdString(row.status), QString::fromStdString(row.ip),
                            QString::fromStdString(row.name), QString::fromStdString(row.type)});
            m_list->addTopLevelItem(item);
        }
        for (int column = 0; column < m_list->columnCount(); ++column) m_list->resizeColumnToContents(column);
        m_shownRows = m_model.rows.size();
    }
    // Calling start() on a running QTimer begins its interval anew, so frequent messages could
    // keep postponing the tick. Hence the check for isActive().
    if (m_model.TimerRunning() && !m_timer->isActive()) m_timer->start();
    if (!m_model.TimerRunning()) m_timer->stop();
}

void SearchNodesForm::entry() {
    // List positions equal indexes into the model's rows, since refresh() adds the items in that
    // order. The indexes are collected in ascending order, and OnEntry() is called even when
    // nothing is selected.
    m_model.selectedRows.clear();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected()) m_model.selectedRows.push_back(i);
    m_model.OnEntry();
    refresh();
}

// Cancel, Escape and the window's close button all come here. While the model has no result yet,
// the request goes to OnCancel() and the dialog stays open until the model ends it through
// endDialog. Once endResult is set the form closes directly.
void SearchNodesForm::reject() {
    if (m_model.endResult != 0) {
        QDialog::reject();
        return;
    }
    m_model.OnCancel();
    refresh();
}

int SearchNodesForm::DoModal() {
    m_model.OnInitDialog();
    refresh();
    // OnInitDialog() may already have ended the dialog. A done() before exec() would not keep
    // exec() from opening the window, so the result is checked and returned here.
    if (m_model.endResult != 0) return m_model.endResult;
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

// One form per run, destroyed when the modal loop ends. The presenter keeps the bare parent
// pointer, so the parent must still exist whenever a search is started.
void installSearchNodesForm(QWidget* parent) {
    SetSearchNodesPresenter([parent](CSearchNodesDlg& model) {
        SearchNodesForm form(model, parent);
        return form.DoModal();
    });
}

}  // namespace quillon_qt
