// The Settings dialog over its model.
#include "report_panel_qt/settings_form.h"

#include "qt_text.h"

#include "report_panel_qt/bitmap_button.h"
#include "report_panel_qt/panel_help_window.h"
#include "report_panel_qt/panel_layout_form.h"
#include "report_panel_qt/process_form.h"

#include "report_panel/panel_send.h"

#include "platform/window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <QTreeWidget>

namespace report_panel::qt {

namespace {

// Builds the settings dialog with fixed geometry and ties its controls to a CSettingsDialogModel,
// which holds the state. Handlers that change something call the model first, then
// RefreshFromModel shows the result. The model in turn reaches this dialog as its view, to hide or
// show it and to run child dialogs through runChild. exec runs an event loop of its own, which
// done ends. In action mode a timer started by the constructor runs the model's action while the
// dialog stays off the screen, and then closes it.
constexpr int kActionModeDelayMs = 100;
constexpr const char* kListFontFace = "MS Sans Serif";
// Entry i here and in kColumnTitles describes the same column. The constructor's column count and
// width loop rely on four entries in each.
constexpr int kColumnWidths[] = {90, 90, 90, 540};
constexpr uint32_t kColumnTitles[] = {kColumnProcessName, kColumnCommand, kColumnProviderName,
                                      kColumnComment};

// The id in decimal becomes the object name. The widget comes back with its own type, so that
// creating, naming and storing it fit in one expression.
template <typename Widget>
Widget* named(Widget* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// Empties the platform queue first and then Qt's, since dispatching a platform message may leave
// new Qt events behind.
void pumpPending() {
    platform::MSG msg;
    while (platform::PeekMessage(&msg, 0, 0, 0, platform::PM_REMOVE)) platform::DispatchMessage(&msg);
    QCoreApplication::processEvents();
}

}  // namespace

// The order matters in three places: the view is set before Initialise runs, the controls are
// filled before their signals are connected, and the action timer starts last, when all is in
// place.
CDialogSettings::CDialogSettings(CSettingsDialogModel& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    m_model.setView(this);
    setObjectName("2000");
    setWindowTitle(qText(kCaptionSettings));
    // The geometries below are worked out for this size: the right-hand buttons end at 700 + 110 =
    // 810 and the bottom row at 392 + 26 = 418, which leaves a margin of 10 on both edges.
    resize(820, 428);
    // Group boxes first, so the controls over them lie above.
    auto* autoStart = new QGroupBox(qText(kLabelAutoStart), this);
    autoStart->setGeometry(10, 6, 360, 92);
    auto* manualStart = new QGroupBox(qText(kLabelManualStart), this);
    manualStart->setGeometry(380, 6, 430, 92);
    auto* timing = new QLabel(qText(kLabelStartTiming), this);
    timing->setGeometry(22, 34, 206, 40);
    timing->setWordWrap(true);
    m_wizard = named(new CBitmapButton(qText(kTextWizard), kBitmapWizard, this), kSettingsWizardId);
    m_wizard->setGeometry(236, 26, 126, 64);
    m_usePanel = named(new QCheckBox(qText(kLabelUsePanel), this), kSettingsUsePanelId);
    m_usePanel->setGeometry(392, 28, 318, 22);
    m_autoRegister = named(new QCheckBox(qText(kLabelAutoRegister), this), kSettingsAutoRegisterId);
    m_autoRegister->setGeometry(392, 60, 318, 22);
    m_panelLayout = named(new CBitmapButton(qText(kLabelPanelLayout), kBitmapPanelLayout, this),
                          kSettingsPanelLayoutId);
    m_panelLayout->setGeometry(714, 26, 90, 64);
    m_list = named(new QTreeWidget(this), kSettingsListId);
    m_list->setGeometry(10, 108, 682, 272);
    m_add = named(new CBitmapButton(qText(kLabelAddCommand), kBitmapAdd, this), kSettingsAddId);
    m_add->setGeometry(700, 108, 110, 64);
    m_edit = named(new CBitmapButton(qText(kLabelEditCommand), kBitmapEdit, this), kSettingsEditId);
    m_edit->setGeometry(700, 180, 110, 64);
    m_delete = named(new CBitmapButton(qText(kLabelDeleteCommand), kBitmapDelete, this),
                     kSettingsDeleteId);
    m_delete->setGeometry(700, 252, 110, 64);
    m_ok = named(new QPushButton(qText(kLabelOk), this), kDialogOkId);
    m_ok->setGeometry(554, 392, 80, 26);
    m_ok->setDefault(true);
    m_cancel = named(new QPushButton(qText(kLabelCancel), this), kDialogCancelId);
    m_cancel->setGeometry(642, 392, 80, 26);
    m_help = named(new QPushButton(qText(kLabelHelpButton), this), kSettingsHelpId);
    m_help->setGeometry(730, 392, 80, 26);
    // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would then
    // take the Enter key. Turning this off leaves Enter to OK.
    for (QPushButton* b : {static_cast<QPushButton*>(m_wizard), static_cast<QPushButton*>(m_panelLayout),
                           static_cast<QPushButton*>(m_add), static_cast<QPushButton*>(m_edit),
                           static_cast<QPushButton*>(m_delete), m_cancel, m_help})
        b->setAutoDefault(false);

    // The layout: the initial size is the smallest.
    chartkit::BindAutoLayout(this, *this);
    EnableInitialMinTrackSize(true);
    for (int id : {kSettingsAddId, kSettingsEditId, kSettingsDeleteId})
        AddControl(static_cast<platform::UINT>(id), kLayoutFollowsRight, 0);
    for (int id : {kSettingsAutoRegisterId, kSettingsUsePanelId, kSettingsPanelLayoutId, kSettingsWizardId})
        AddControl(static_cast<platform::UINT>(id), kLayoutStays, 0);
    AddControl(kSettingsListId, kLayoutGrows, 0);
    for (int id : {kDialogOkId, kSettingsHelpId, kDialogCancelId})
        AddControl(static_cast<platform::UINT>(id), kLayoutFollowsCorner, 0);
    InitWindowPosition();

    m_list->setColumnCount(4);
    QStringList titles;
    for (uint32_t id : kColumnTitles) titles << qText(id);
    m_list->setHeaderLabels(titles);
    for (int i = 0; i < 4; ++i) m_list->setColumnWidth(i, kColumnWidths[i]);
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    // The font is set only when it is installed; otherwise the list keeps the dialog's font
    // instead of a substitute picked by Qt.
    if (QFontDatabase::families().contains(QString::fromLatin1(kListFontFace))) {
        QFont listFont = font();
        listFont.setFamily(QString::fromLatin1(kListFontFace));
        m_list->setFont(listFont);
    }

    // A constructor cannot return a failure, so the result is kept for exec, which refuses to open
    // the dialog when it is false.
    m_initialised = m_model.Initialise();
    m_usePanel->setChecked(m_model.data().usePanel);
    m_autoRegister->setChecked(m_model.data().autoRegister);
    RefreshFromModel();

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { rowSelected(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        m_model.EditCommand();
        RefreshFromModel();
        m_list->setFocus();
    });
    connect(m_add, &QPushButton::clicked, this, [this] {
        m_model.AddCommand();
        RefreshFromModel();
        m_list->setFocus();
    });
    connect(m_edit, &QPushButton::clicked, this, [this] {
        m_model.EditCommand();
        RefreshFromModel();
        m_list->setFocus();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        m_model.DeleteCommand();
        RefreshFromModel();
        m_list->setFocus();
    });
    connect(m_wizard, &QPushButton::clicked, this, [this] {
        m_model.Wizard();
        RefreshFromModel();
        m_list->setFocus();
    });
    connect(m_panelLayout, &QPushButton::clicked, this, [this] {
        m_model.PanelLayout();
        RefreshFromModel();
        m_list->setFocus();
    });
    // The clicked signal comes from the user's action and not from setChecked, so setting a check
    // box from code does not write back to the model.
    connect(m_usePanel, &QCheckBox::clicked, this, [this](bool on) {
        m_model.SetUsePanel(on);
        RefreshFromModel();
        m_list->setFocus();
    });
    connect(m_autoRegister, &QCheckBox::clicked, this, [this](bool on) {
        m_model.SetAutoRegister(on);
        RefreshFromModel();
    });
    connect(m_ok, &QPushButton::clicked, this, &CDialogSettings::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CDialogSettings::reject);
    connect(m_help, &QPushButton::clicked, this, [] { ShowPanelHelp(kSettingsDialogId); });

    // The timer can fire only once an event loop runs, normally the one in exec.
    if (m_model.actionMode()) m_actionTimer = startTimer(kActionModeDelayMs);
    for (CBitmapButton* b : {m_add, m_edit, m_panelLayout, m_delete, m_wizard}) b->setOwnerDrawn(true);
}

// The model is only referenced here and can outlive the dialog, so it must not keep a pointer to a
// destroyed view.
CDialogSettings::~CDialogSettings() {
    m_model.setView(nullptr);
}

// Rebuilds all rows from the model and restores the selection from its selected row. Clearing and
// selecting emit itemSelectionChanged; without m_refreshing, rowSelected would answer that by
// writing -1 over the model's selection halfway through.
void CDialogSettings::RefreshFromModel() {
    m_refreshing = true;
    m_list->clear();
    for (int row = 0; row < m_model.rowCount(); ++row) {
        QStringList texts;
        for (const std::string& text : m_model.RowTexts(row)) texts << QString::fromStdString(text);
        m_list->addTopLevelItem(new QTreeWidgetItem(texts));
    }
    // topLevelItem gives null for an index out of range, so a selected row of -1 ends in the
    // branch that clears the selection.
    if (QTreeWidgetItem* item = m_list->topLevelItem(m_model.selectedRow())) {
        item->setSelected(true);
        m_list->setCurrentItem(item);
    } else {
        m_list->clearSelection();
    }
    m_refreshing = false;
    m_wizard->setEnabled(m_model.wizardEnabled());
    m_wizard->setText(QString::fromStdString(m_model.wizardText()));
    m_panelLayout->setEnabled(m_model.panelControlsEnabled());
    m_autoRegister->setEnabled(m_model.panelControlsEnabled());
}

// Passes the user's choice to the model, with -1 for no selection. Only the wizard button is
// updated afterwards; the rows are not rebuilt.
void CDialogSettings::rowSelected() {
    if (m_refreshing) return;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    m_model.SelectRow(selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first()));
    m_wizard->setEnabled(m_model.wizardEnabled());
    m_wizard->setText(QString::fromStdString(m_model.wizardText()));
}

void CDialogSettings::HideDialog() {
    hide();
}

// In action mode this does nothing, so a model that hides the dialog and shows it again leaves it
// hidden.
void CDialogSettings::ShowDialog() {
    if (!m_model.actionMode()) show();
}

// Runs the child modally and keeps its address in m_openChild meanwhile, so that EndChildDialog
// can close it from inside the nested loop. The hook is queued with a zero timer because exec
// blocks: it runs once the child's loop is turning.
int CDialogSettings::runChild(QDialog& child) {
    m_openChild = &child;
    if (m_childHook) QTimer::singleShot(0, &child, [this, &child] { m_childHook(&child); });
    const int result = child.exec();
    m_openChild = nullptr;
    return result;
}

bool CDialogSettings::RunProcessDialog(CProcessDialogModel& dialog) {
    CDialogProcess form(dialog, this);
    return runChild(form) == QDialog::Accepted;
}

// Only runtime mode opens the link and sets a sender. The sender holds link and panel by
// reference, which works because runChild does not return before the form has closed.
void CDialogSettings::RunPanel(CPanelLayoutModel& panel) {
    CDialogPanelLayout form(panel, this);
    TolEasyPanelLink link;
    if (panel.mode() == PanelMode::RuntimeMode) {
        // The panel sends with a server handle of its own while it runs.
        link.OpenOwnHandle();
        form.setCommandSender([&](const std::string& text) {
            SendPanelCommand(link, panel.actionName(), text);
        });
    }
    runChild(form);
}

// Rejecting the child makes exec return in runChild. The pointer is cleared at once, so a second
// call before that return does nothing. Outside action mode the child is left to the user.
void CDialogSettings::EndChildDialog() {
    if (m_model.actionMode() && m_openChild != nullptr) {
        m_openChild->reject();
        m_openChild = nullptr;
    }
}

// QDialog::exec would return as soon as the dialog is hidden. With a separate loop, HideDialog can
// hide it while exec keeps waiting, until done or timerEvent ends the loop.
int CDialogSettings::exec() {
    if (!m_initialised) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    setWindowModality(Qt::ApplicationModal);
    // With this attribute show() gives the dialog its visible state without putting it on the
    // screen.
    if (m_model.actionMode()) setAttribute(Qt::WA_DontShowOnScreen);
    setResult(QDialog::Rejected);
    show();
    QEventLoop loop;
    m_loop = &loop;
    loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
    return result();
}

// When the model's Ok returns false the dialog stays open with its contents.
void CDialogSettings::accept() {
    if (m_model.Ok()) QDialog::accept();
}

// Escape and the window's close button also arrive here through QDialog, so they cancel the model
// just as the Cancel button does.
void CDialogSettings::reject() {
    m_model.Cancel();
    QDialog::reject();
}

// Accept and reject both end here. The base class stores the result first, since exec reads it as
// soon as the loop has ended.
void CDialogSettings::done(int result) {
    QDialog::done(result);
    if (m_loop != nullptr) m_loop->exit();
}

void CDialogSettings::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_actionTimer) return QDialog::timerEvent(event);
    // Qt timers repeat, and the action may run event loops of its own, so the timer is stopped
    // before the action starts; otherwise it could start a second time inside the first.
    killTimer(m_actionTimer);
    m_actionTimer = 0;
    HideDialog();
    pumpPending();
    m_model.RunActionMode();
    // Calling the base class directly passes by reject, so the model's Cancel is not run after the
    // action. It also passes by the done override, which is why the loop is ended by hand.
    QDialog::done(QDialog::Rejected);
    if (m_loop != nullptr) m_loop->exit();
}

}  // namespace report_panel::qt
