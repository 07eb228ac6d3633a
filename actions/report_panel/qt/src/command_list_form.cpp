// The Command List window and the worksheet chooser.
#include "report_panel_qt/command_list_form.h"

#include "report_panel/panel_button_label.h"
#include "report_panel/panel_texts.h"
#include "report_panel_qt/panel_button.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace report_panel::qt {

namespace {

// Builds a command text from a group list, a grid of command buttons, a worksheet chooser and free
// typing, then writes it to a line edit passed in by the caller. The composer holds the text that
// counts: handlers change it first and call showCommand to copy it into the visible edit, while
// typing is passed back to it. The lists are filled on the first show, because showEvent calls
// initialise. Closing, Escape and a successful accept only hide the window, so the same object can
// be shown again.
QString qText(uint32_t id) {
    return QString::fromStdString(panelText(id));
}

constexpr int kOkId = 1;
constexpr int kCancelId = 2;
constexpr int kSheetListId = 2118;
constexpr int kSheetPromptId = 2119;
constexpr int kButtonColumns = 3;

}  // namespace

// The rows are added in the order of texts, so a row number is also an index into that array.
// CDialogCommandList::append relies on this when it looks up the picked sheet.
CDialogSelectSheet::CDialogSelectSheet(const CTextArray& texts, SheetChoice mode, QWidget* parent)
    : QDialog(parent), m_model(texts, mode), m_list(new QListWidget(this)) {
    setObjectName(QString::number(kSheetPromptId));
    setWindowTitle(qText(kCaptionSelectSheet));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(qText(m_model.promptId()), this);
    prompt->setObjectName(QString::number(kSheetPromptId));
    layout->addWidget(prompt);
    m_list->setObjectName(QString::number(kSheetListId));
    for (int i = 0; i < texts.count(); ++i) m_list->addItem(QString::fromStdString(texts.item(i)));
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(qText(kLabelOk), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QString::number(kOkId));
    // No row is selected yet, so OK stays off until the selection handler below asks the model.
    m_ok->setEnabled(false);
    QPushButton* cancel = buttons->addButton(qText(kLabelCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(kCancelId));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A selection, not the current row that focus alone gives the list.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        // Row -1 tells the model that nothing is selected. The test also keeps first() from being
        // called on an empty list, which Qt does not allow.
        m_model.select(selected.isEmpty() ? -1 : m_list->row(selected.first()));
        m_ok->setEnabled(m_model.okEnabled());
    });
}

// The three pointers are kept, not copied: the lists are read on the first show, the edit then and
// again in accept, so they must still be alive at those times. Each may be null, which leaves a
// list empty or the result unwritten.
CDialogCommandList::CDialogCommandList(QLineEdit* commandEdit, const CNameList* groups,
                                       const CNameList* sheets, QWidget* parent)
    : QDialog(parent, Qt::Tool),
      m_commandEdit(commandEdit),
      m_groups(groups),
      m_sheets(sheets),
      m_edit(new QLineEdit(this)),
      m_groupList(new CHintListBox(this)),
      m_hint(new QLabel(this)) {
    setObjectName("2004");
    setWindowTitle(qText(kCaptionCommandList));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(qText(kLabelCommand), this), 0, 0);
    m_edit->setObjectName(QString::number(kCommandEditId));
    layout->addWidget(m_edit, 0, 1, 1, 2);
    // textEdited reports the user's typing but not setText, so showCommand can write to the edit
    // without its text coming back here.
    connect(m_edit, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_composer.setText(text.toStdString()); });

    auto* groupColumn = new QVBoxLayout;
    groupColumn->addWidget(new QLabel(qText(kLabelGroup), this));
    m_groupList->setObjectName(QString::number(kGroupListId));
    groupColumn->addWidget(m_groupList);
    layout->addLayout(groupColumn, 1, 0, 1, 1);
    connect(m_groupList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_composer.Append(item->text().toStdString());
        showCommand();
    });

    auto* buttonGrid = new QGridLayout;
    // The null owner leaves mouse presses as ordinary clicks. The label is escaped first because
    // SetButtonLabel takes an escaped text, and each button shows its hint in the shared m_hint
    // label.
    const auto makeButton = [this](int id, const std::string& label, uint32_t hint) {
        auto* button = new CPanelButton(id, nullptr, this);
        button->SetButtonLabel(EscapeButtonLabel(label));
        button->SetHint(static_cast<int>(hint), m_hint);
        button->setMinimumSize(104, 30);
        return button;
    };
    int index = 0;
    for (const CommandButton& command : CommandButtons()) {
        CPanelButton* button = makeButton(command.id, command.command, command.hintId);
        // Fills the grid row by row: index 4 goes to row 4 / 3 = 1 and column 4 % 3 = 1.
        buttonGrid->addWidget(button, index / kButtonColumns, index % kButtonColumns);
        // The command is captured by value, so the handler does not depend on the loop's
        // reference.
        connect(button, &QPushButton::clicked, this, [this, command] { append(command); });
        ++index;
    }
    // Rounds up to the first free row: 7 commands give (7 + 2) / 3 = 3, below rows 0 to 2, and 6
    // give 8 / 3 = 2. Without rounding, the last commands could share a row with BS, CLR and OK.
    const int lastRow = (index + kButtonColumns - 1) / kButtonColumns;
    CPanelButton* backSpace = makeButton(kBackSpaceId, "BS", kHintBackSpace);
    CPanelButton* clear = makeButton(kClearId, "CLR", kHintClear);
    CPanelButton* ok = makeButton(kCommandOkId, panelText(kLabelOk), kHintOk);
    buttonGrid->addWidget(backSpace, lastRow, 0);
    buttonGrid->addWidget(clear, lastRow, 1);
    buttonGrid->addWidget(ok, lastRow, 2);
    connect(backSpace, &QPushButton::clicked, this, [this] {
        m_composer.BackSpace();
        showCommand();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_composer.Clear();
        showCommand();
    });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    layout->addLayout(buttonGrid, 1, 1, 1, 2);

    auto* help = new QGroupBox(qText(kLabelHelp), this);
    auto* helpLayout = new QVBoxLayout(help);
    m_hint->setObjectName(QString::number(kHintWindowId));
    m_hint->setWordWrap(true);
    m_hint->setMinimumHeight(40);
    m_hint->setText(qText(kHintWindowText));
    helpLayout->addWidget(m_hint);
    layout->addWidget(help, 2, 0, 1, 3);
}

// Must run once only, as a second run would add the groups and sheets again. m_initialised keeps
// showEvent to that.
void CDialogCommandList::initialise() {
    m_groupList->SetHint(static_cast<int>(kHintGroup), m_hint);
    if (m_groups != nullptr)
        for (const CNameEntry& group : *m_groups) m_groupList->addItem(QString::fromStdString(group.name));
    // The caller's text is taken over on the first show only; later shows keep what the composer
    // holds.
    m_composer.setText(m_commandEdit != nullptr ? m_commandEdit->text().toStdString() : "");
    showCommand();
    if (m_sheets != nullptr)
        for (const CNameEntry& sheet : *m_sheets) m_sheetTexts.Add(sheet.name);
    m_initialised = true;
}

// The first show leaves the introductory hint from the constructor in place; later ones clear
// whatever hint was left from the last use.
void CDialogCommandList::showEvent(QShowEvent* event) {
    if (m_initialised) m_hint->clear();
    else initialise();
    QDialog::showEvent(event);
}

void CDialogCommandList::showCommand() {
    m_edit->setText(QString::fromStdString(m_composer.text()));
    // With the cursor at the end, further typing continues after the text just added.
    m_edit->setCursorPosition(m_edit->text().size());
}

void CDialogCommandList::append(const CommandButton& button) {
    if (button.sheet == SheetChoice::None) {
        m_composer.Append(button.command);
        showCommand();
        return;
    }
    // With no sheets the chooser could never enable its OK, so it is not opened and the command is
    // dropped.
    if (m_sheetTexts.count() == 0) return;
    CDialogSelectSheet chooser(m_sheetTexts, button.sheet, this);
    // exec blocks until the chooser closes. Cancelling leaves the command as it was, and a
    // negative index is refused before it is used to read a sheet name.
    if (chooser.exec() == QDialog::Accepted && chooser.picked() >= 0) {
        m_composer.Append(button.command, m_sheetTexts.item(chooser.picked()));
        showCommand();
    }
}

// If the composer refuses the text, the window stays open with the focus in the edit and the
// caller's edit is untouched. On success the window is hidden without QDialog::accept, so no
// accepted signal is sent.
void CDialogCommandList::accept() {
    if (!m_composer.Accept()) {
        m_edit->setFocus();
        return;
    }
    if (m_commandEdit != nullptr) m_commandEdit->setText(QString::fromStdString(m_composer.text()));
    hide();
}

void CDialogCommandList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    // Stopped here so that QDialog does not look for a default button to click.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

void CDialogCommandList::closeEvent(QCloseEvent* event) {
    // An ignored close event leaves the window to Qt as still open; hiding it keeps the composer
    // and the filled lists.
    event->ignore();
    hide();
}

}  // namespace report_panel::qt
