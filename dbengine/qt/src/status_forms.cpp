/*
 * Builds the Qt dialogs of the engine's status display: the database list with its buttons and
 * menus, the detail window, the warning box, and the help pane that the first two share. Commands
 * on the selected database go to CDlgDBControllerModel, and the outcome it returns decides which
 * message box appears. The list form keeps no database data of its own: refresh copies the model's
 * rows, selection and button states into the widgets. Notifications enter through OnDBNotify,
 * which updates the model before it calls refresh.
 */
#include "dbengine_qt/status_forms.h"

#include "dbengine_qt/status_texts.h"

#include "chartkit/browser_dialog.h"
#include "chartkit/browser_pane.h"

#include "platform/message_box.h"
#include "platform/system_home.h"

#include "tolapi/error_texts.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace dbengine_qt {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QString text(uint32_t id) {
    return qs(statusText(id));
}

QPushButton* button(QWidget* parent, int id, uint32_t label) {
    auto* b = new QPushButton(text(label), parent);
    // refresh finds the button by this name, so the id given here must be the one in its table of
    // states.
    b->setObjectName(QString::number(id));
    return b;
}

struct Column {
    uint32_t heading;
    Qt::Alignment alignment;
    int width;
};

// Entry i describes cell i of a model row: refresh uses one index for the text, the alignment and
// the width, so a new order has to be made in the model's cells as well.
const Column kColumns[CDlgDBControllerModel::kColumns] = {
    {kTextColumnName, Qt::AlignLeft, 100},        {kTextColumnAccessCount, Qt::AlignRight, 80},
    {kTextColumnScanTime, Qt::AlignRight, 80},    {kTextColumnOverrun, Qt::AlignRight, 80},
    {kTextColumnStatus, Qt::AlignHCenter, 100},   {kTextColumnDirectory, Qt::AlignLeft, 100},
};

}  // namespace

// ---- HelpPane ----------------------------------------------------------------------------------

HelpPane::HelpPane(QWidget* owner, QBoxLayout* row, QBoxLayout* buttons, std::string page)
    : m_owner(owner), m_page(std::move(page)) {
    // Button and browser have the owner as parent, so Qt deletes them with it. The pane itself
    // must live as long as the button can be clicked, because the connection captures this.
    m_button = new QToolButton(owner);
    m_button->setObjectName(QString::number(chartkit::kCtlPaneButton));
    m_button->setIcon(owner->style()->standardIcon(QStyle::SP_ArrowRight));
    m_button->setToolTip(text(kTextHelpPane));
    // The button joins the row at once, so its place there depends on when the pane is
    // constructed.
    buttons->addWidget(m_button);
    m_browser = new chartkit::CWebBrowser2(owner);
    m_browser->setObjectName(QString::number(chartkit::kCtlWebBrowser));
    m_browser->setMinimumWidth(chartkit::kPaneMinimumSize * 3);
    m_browser->hide();
    row->addWidget(m_browser, 1);
    QObject::connect(m_button, &QToolButton::clicked, owner, [this] { toggle(); });
}

bool HelpPane::isOpen() const {
    // isHidden reports whether the browser itself was hidden; isVisible would also be false while
    // the owner is not on screen.
    return !m_browser->isHidden();
}

void HelpPane::toggle() {
    const bool open = !isOpen();
    // The window grows by the pane and gets its width back when the pane closes.
    if (open) m_closedWidth = m_owner->width();
    m_browser->setVisible(open);
    m_button->setIcon(
        m_owner->style()->standardIcon(open ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight));
    m_owner->resize(open ? m_closedWidth + m_browser->minimumWidth() : m_closedWidth,
                    m_owner->height());
    if (open) navigate();
}

void HelpPane::setPage(std::string page) {
    m_page = std::move(page);
    // A closed pane only remembers the page; toggle loads it at the next opening.
    if (isOpen()) navigate();
}

std::string HelpPane::currentUrl() const {
    return chartkit::AbsoluteHelpUrl(m_page, platform::installDir().string() + "/");
}

void HelpPane::navigate() {
    m_browser->Navigate(currentUrl());
}

CDlgDBControllerForm::CDlgDBControllerForm(CDlgDBControllerModel& model, StatusSource& source,
                                           QWidget* parent)
    : QDialog(parent), m_model(model), m_source(source) {
    setObjectName("25001");
    setWindowTitle(text(kTextControllerTitle));
    auto* layout = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    QMenu* file = menus->addMenu(text(kTextMenuFile));
    connect(file->addAction(text(kTextMenuOpen)), &QAction::triggered, this,
            [this] { openDatabase(); });
    file->addSeparator();
    connect(file->addAction(text(kTextMenuExit)), &QAction::triggered, this, [this] { hide(); });
    QMenu* option = menus->addMenu(text(kTextMenuOption));
    m_alwaysTopAction = option->addAction(text(kTextMenuAlwaysTop));
    m_alwaysTopAction->setCheckable(true);
    // setAlwaysTop calls setChecked, which does not emit triggered, so this handler is not entered
    // again from its own call.
    connect(m_alwaysTopAction, &QAction::triggered, this, [this] { setAlwaysTop(!m_alwaysTop); });
    layout->setMenuBar(menus);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QString::number(kIdcList));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(CDlgDBControllerModel::kColumns);
    QStringList headings;
    for (const Column& c : kColumns) headings << text(c.heading);
    m_list->setHeaderLabels(headings);
    for (int i = 0; i < CDlgDBControllerModel::kColumns; ++i) {
        m_list->setColumnWidth(i, kColumns[i].width);
        m_list->headerItem()->setTextAlignment(i, kColumns[i].alignment | Qt::AlignVCenter);
    }
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        // List rows and model rows have the same numbers, since refresh writes model row i to item
        // i. With no current item the model gets -1, its value for no selection.
        m_model.click(m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1);
        refresh();
    });
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_list->indexAt(at);
        // Selects the row under the pointer first, because the menu's commands work on the model's
        // selection and not on the row given to popupMenu. A click below the last row gives -1 and
        // no menu.
        if (index.isValid()) m_list->setCurrentIndex(index);
        if (auto menu = popupMenu(index.isValid() ? index.row() : -1))
            menu->exec(m_list->viewport()->mapToGlobal(at));
    });
    auto* content = new QHBoxLayout();
    content->addWidget(m_list, 2);
    layout->addLayout(content);

    auto* buttons = new QHBoxLayout();
    QPushButton* open = button(this, kIdcOpen, kTextButtonOpen);
    QPushButton* close = button(this, kIdcClose, kTextButtonClose);
    QPushButton* start = button(this, kIdcStart, kTextButtonStart);
    QPushButton* stop = button(this, kIdcStop, kTextButtonStop);
    QPushButton* detail = button(this, kIdcDetail, kTextButtonDetail);
    QPushButton* property = button(this, kIdcProperty, kTextButtonProperty);
    QPushButton* edit = button(this, kIdcEdit, kTextButtonEdit);
    QPushButton* hideButton = button(this, kIdcHide, kTextButtonHide);
    for (QPushButton* b : {open, close, start, stop, detail, property, edit}) buttons->addWidget(b);
    buttons->addStretch();
    // Constructed between the stretch and the Hide button so that the pane's own button stands
    // between them; the browser joins the list's row after the list.
    m_help = std::make_unique<HelpPane>(this, content, buttons, kHelpController);
    buttons->addWidget(hideButton);
    layout->addLayout(buttons);
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    connect(open, &QPushButton::clicked, this, [this] { openDatabase(); });
    connect(close, &QPushButton::clicked, this, [this] { closeDatabase(); });
    connect(start, &QPushButton::clicked, this, [this] { startPolling(); });
    connect(stop, &QPushButton::clicked, this, [this] { stopPolling(); });
    connect(property, &QPushButton::clicked, this, [this] { editSettings(); });
    // The Delete key in the list closes the selected database, as "CLOSE DB" does.
    m_list->installEventFilter(this);
    connect(detail, &QPushButton::clicked, this, [this] { openDetail(); });
    connect(hideButton, &QPushButton::clicked, this, [this] { hide(); });
    // "Edit" does nothing; the detail window is made by the window's owner.
    resize(760, 260);
    setAlwaysTop(true);
    refresh();
}

bool CDlgDBControllerForm::eventFilter(QObject* watched, QEvent* event) {
    // Sees the list's events before the list does. The key works even while the Close button is
    // disabled: with two accesses closeDatabase then shows the in-use message. Returning true
    // keeps the key press from the list.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        closeDatabase();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgDBControllerForm::setAlwaysTop(bool on) {
    m_alwaysTop = on;
    m_alwaysTopAction->setChecked(on);
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

int CDlgDBControllerForm::OnDBNotify(DWORD code, void* access) {
    const int result = m_model.OnDBNotify(code, access);
    refresh();
    return result;
}

void CDlgDBControllerForm::refresh() {
    const auto& rows = m_model.rows();
    // The handler of itemSelectionChanged calls click and refresh. Without the block, removing
    // items or setting the current one below could start this method again from within itself.
    const QSignalBlocker block(m_list);
    // Surplus items go from the end and the rest are rewritten in place, so a notification does
    // not rebuild the whole list. takeTopLevelItem gives up ownership, hence the delete.
    while (m_list->topLevelItemCount() > static_cast<int>(rows.size()))
        delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(i));
        if (item == nullptr) item = new QTreeWidgetItem(m_list);
        for (int c = 0; c < CDlgDBControllerModel::kColumns; ++c) {
            item->setText(c, qs(rows[i].cells[c]));
            item->setTextAlignment(c, kColumns[c].alignment | Qt::AlignVCenter);
        }
    }
    // The template's widths are the least; a heading or a text that needs more gets it.
    for (int c = 0; c < CDlgDBControllerModel::kColumns; ++c) {
        m_list->resizeColumnToContents(c);
        // For the name column, contents that need 130 pixels give 142, while contents that need 70
        // give 82, which the next line raises to 100.
        m_list->setColumnWidth(c, m_list->columnWidth(c) + 12);
        if (m_list->columnWidth(c) < kColumns[c].width) m_list->setColumnWidth(c, kColumns[c].width);
    }
    const int selected = m_model.selected();
    if (selected >= 0) m_list->setCurrentItem(m_list->topLevelItem(selected));
    const ButtonStates b = m_model.buttons();
    // Open and Hide are not in the table, as they need no selected database and stay enabled.
    const std::pair<int, bool> states[] = {{kIdcClose, b.close}, {kIdcStart, b.start},
                                           {kIdcStop, b.stop},   {kIdcEdit, b.edit},
                                           {kIdcDetail, b.detail}, {kIdcProperty, b.property}};
    for (const auto& [id, on] : states)
        if (auto* w = findChild<QPushButton*>(QString::number(id))) w->setEnabled(on);
}

// Builds the menu from the state the row has at this moment. The result is null when the row is
// out of range or its info cannot be read. The caller owns the menu; deleting it also removes it
// from the dialog's children.
std::unique_ptr<QMenu> CDlgDBControllerForm::popupMenu(int row) {
    const PopupStates p = m_model.popup(row);
    if (!p.shown) return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    QAction* start = menu->addAction(text(kTextPopupStart));
    start->setEnabled(p.start);
    connect(start, &QAction::triggered, this, [this] { startPolling(); });
    QAction* stop = menu->addAction(text(kTextPopupStop));
    stop->setEnabled(p.stop);
    connect(stop, &QAction::triggered, this, [this] { stopPolling(); });
    menu->addSeparator();
    QAction* close = menu->addAction(text(kTextPopupClose));
    close->setEnabled(p.close);
    connect(close, &QAction::triggered, this, [this] { closeDatabase(); });
    menu->addSeparator();
    connect(menu->addAction(text(kTextPopupDetail)), &QAction::triggered, this,
            [this] { openDetail(); });
    connect(menu->addAction(text(kTextPopupProperty)), &QAction::triggered, this,
            [this] { editSettings(); });
    return menu;
}

void CDlgDBControllerForm::showRefusal() {
    // The engine refused the command: its code's text, as the system shows a failed request.
    if (m_model.refusal() == 0) return;
    platform::MessageBox(0, tolapi::LoadErrorMessage(m_model.refusal()),
                         statusText(kTextControllerTitle),
                         platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
}

void CDlgDBControllerForm::closeDatabase() {
    // The first call closes an idle database at once. For one that is polling, sampling or
    // cancelling it returns AskFirst with nothing done yet; only OK in the box leads to the second
    // call, which checks the selection and the access count again.
    CloseOutcome outcome = m_model.closeSelected(false);
    if (outcome == CloseOutcome::InUse) {
        platform::MessageBox(0, statusText(kTextInUse), statusText(kTextControllerTitle),
                             platform::MB_OK | platform::MB_TOPMOST);
        return;
    }
    if (outcome == CloseOutcome::AskFirst) {
        const int row = m_model.selected();
        // snprintf cuts a longer question to 511 bytes and a terminating zero. The name is the
        // text of the row's first cell, or empty if the selection has gone.
        char question[512];
        std::snprintf(question, sizeof question, statusText(kTextPollingAskDelete).c_str(),
                      row >= 0 ? m_model.rows()[row].cells[0].c_str() : "");
        if (platform::MessageBox(0, question, statusText(kTextControllerTitle),
                                 platform::MB_OKCANCEL | platform::MB_TOPMOST) != platform::IDOK)
            return;
        outcome = m_model.closeSelected(true);
    }
    if (outcome == CloseOutcome::Refused) showRefusal();
    refresh();
}

void CDlgDBControllerForm::openDetail() {
    // Without a handler from the window's owner, or without a selection, the command does nothing.
    if (m_detailHandler && m_model.selected() >= 0) m_detailHandler();
}

void CDlgDBControllerForm::startPolling() {
    // With nothing selected no box appears. The list is not redrawn here; the row changes when
    // kNotifyPollingStarted reaches OnDBNotify.
    const StartOutcome outcome = m_model.startSelected();
    if (outcome == StartOutcome::ViewLocked)
        platform::MessageBox(0, statusText(kTextViewLocked), statusText(kTextControllerTitle),
                             platform::MB_OK | platform::MB_TOPMOST);
    if (outcome == StartOutcome::Refused) showRefusal();
}

void CDlgDBControllerForm::stopPolling() {
    // The result is also 0 when nothing is selected, so that case shows no box either.
    if (m_model.stopSelected() != 0) showRefusal();
}

void CDlgDBControllerForm::editSettings() {
    if (m_model.propertySelected() != 0) showRefusal();
    refresh();
}

void CDlgDBControllerForm::openDatabase() {
    // "Tollan DataBase File (*.#DB)|*.#DB||All Files(*.*)|*.*||" as Qt filters.
    const QString filter = QStringLiteral("Tollan DataBase File (*.#DB);;All Files (*)");
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    // A cancelled dialog gives an empty path. After a successful open the row is added by
    // kNotifyOpened, not here.
    if (!path.isEmpty()) m_source.openDatabase(path.toStdString());
}

CDlgDBDetailForm::CDlgDBDetailForm(const std::string& settingsPath, QWidget* parent)
    : QDialog(parent) {
    setObjectName("25004");
    setWindowTitle(text(kTextDetailTitle));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLineEdit(qs(settingsPath), this);
    name->setObjectName("4015");
    name->setReadOnly(true);
    layout->addWidget(name);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("4014");
    // Made without a parent; addTab hands the page to the tab widget, which owns it from then on.
    auto* general = new QWidget();
    general->setObjectName("25006");
    auto* form = new QFormLayout(general);
    // Entry i here belongs to values[i] in show, so a change of order has to be made in both
    // tables.
    const std::pair<int, uint32_t> fields[6] = {{4011, kTextFirstTime},  {4012, kTextLastTime},
                                                {4013, kTextSampleCount}, {4009, kTextScanTime},
                                                {4010, kTextOverrunCount}, {4014, kTextNextSchedule}};
    for (int i = 0; i < 6; ++i) {
        m_general[i] = new QLabel(general);
        m_general[i]->setObjectName(QString::number(fields[i].first));
        form->addRow(text(fields[i].second), m_general[i]);
    }
    m_tabs->addTab(general, text(kTextGeneralTab));
    m_accesses = new QTreeWidget();
    m_accesses->setObjectName("4016");
    m_accesses->setRootIsDecorated(false);
    m_accesses->setHeaderLabels(
        {text(kTextColumnHandle), text(kTextColumnWindowName), text(kTextColumnStatus)});
    m_accesses->setColumnWidth(0, 70);
    m_accesses->setColumnWidth(1, 180);
    m_accesses->header()->setMinimumSectionSize(70);
    // As the second page added it has index 1, the number the currentChanged handler tests for.
    m_tabs->addTab(m_accesses, text(kTextHandleTab));
    auto* content = new QHBoxLayout();
    content->addWidget(m_tabs, 2);
    layout->addLayout(content);
    auto* buttons = new QHBoxLayout();
    // Made before the stretch, which puts the pane's button at the start of the row, and before
    // currentChanged is connected, because that handler uses m_help.
    m_help = std::make_unique<HelpPane>(this, content, buttons, kHelpDetailGeneral);
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("1");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Each page has its own help page.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        m_help->setPage(index == 1 ? kHelpDetailAccess : kHelpDetailGeneral);
    });
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    setMinimumSize(440, 300);
    resize(440, 300);
}

// Only fills in the texts; making the dialog visible is left to QDialog::show. It can be called
// again to bring an open window up to date, and generalPage and accessRow supply the wording.
void CDlgDBDetailForm::show(const dbengine::SDBInfo& info,
                            const std::vector<AccessWindow>& accesses) {
    const GeneralPage page = generalPage(info);
    const std::string* values[6] = {&page.firstTime, &page.lastTime,    &page.sampleCount,
                                    &page.scanTime,  &page.overrunCount, &page.nextSchedule};
    for (int i = 0; i < 6; ++i) m_general[i]->setText(qs(*values[i]));
    // Rows are rewritten in place, missing ones added, surplus ones removed.
    while (m_accesses->topLevelItemCount() > static_cast<int>(accesses.size()))
        delete m_accesses->takeTopLevelItem(m_accesses->topLevelItemCount() - 1);
    for (size_t i = 0; i < accesses.size(); ++i) {
        QTreeWidgetItem* item = m_accesses->topLevelItem(static_cast<int>(i));
        if (item == nullptr) item = new QTreeWidgetItem(m_accesses);
        const auto cells = accessRow(accesses[i]);
        for (int c = 0; c < 3; ++c) item->setText(c, qs(cells[c]));
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignHCenter | Qt::AlignVCenter);
    }
}

CDlgDBWarningForm::CDlgDBWarningForm(const std::string& warning, QWidget* parent)
    : QDialog(parent) {
    setObjectName("25038");
    setWindowTitle(text(kTextWarningTitle));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The dialog deletes itself when it is closed or ended with OK, so it must be created with new
    // and its pointer must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 6);
    auto* label = new QLabel(qs(warning), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("1");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    const QFontMetrics metrics(font());
    // warningBoxSize does not use Qt itself: it gets a function for the width of a line and the
    // height of one line, both in the dialog's font. The function refers to the local metrics, so
    // it must not be kept beyond this constructor.
    TextMetrics measure{[&](const std::string& line) {
                            return metrics.horizontalAdvance(qs(line));
                        },
                        metrics.height()};
    m_wanted = warningBoxSize(warning, measure);
    // The text's size plus the OK button's row below it.
    const int buttonRow = ok->sizeHint().height() + 16;
    // With a text box 52 pixels high and a button 24 high, the least height is 52 + 24 + 16 = 92.
    // The dialog opens at its least size and can be enlarged.
    setMinimumSize(m_wanted.width, m_wanted.height + buttonRow);
    resize(m_wanted.width, m_wanted.height + buttonRow);
}

}  // namespace dbengine_qt
