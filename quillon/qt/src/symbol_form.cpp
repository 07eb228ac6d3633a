// The Symbol dialog's form: the symbol's own controls over TolApi's device-input form.
#include "quillon_qt/symbol_form.h"

#include "quillon_qt/editor_help.h"

#include "platform/string_table.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <iterator>

namespace quillon_qt {

namespace {

// Keys of texts that belong to no control id of their own.
constexpr int kTextPrevious = 2097;
// Both step buttons show only an arrow icon, so these two texts appear only as their tooltips.
constexpr int kTextNext = 2098;

// The dialog's texts by control id, English and Japanese under the same id.
constexpr platform::StringEntry kFormTexts[] = {
    {quillon::IDC_SYMBOL_NAME, "Symbol Name", "シンボル名"},
    {quillon::IDC_SYMBOL_GLOBAL, "Global Symbol", "グローバルシンボル"},
    {quillon::IDC_SYMBOL_FROM_ADDRESS, "Create from Address", "アドレスから作成"},
    {kTextPrevious, "Previous", "前へ"},
    {kTextNext, "Next", "次へ"},
};
constexpr platform::StringTable kFormTable(kFormTexts, std::size(kFormTexts));

QString text(int id) {
    return QString::fromStdString(symbolFormText(id));
}

}  // namespace

// Reachable from outside this file, unlike text(). The cast is needed because the table is keyed
// by uint32_t while control ids are plain ints.
std::string symbolFormText(int id) {
    return kFormTable.text(static_cast<uint32_t>(id));
}

// The base form is built first, so its layout and button box already exist when this body adds to
// them. The model is held by reference and must outlive the form. Signals are connected before the
// first loadSymbolControls(), which is why that call already relies on m_loading.
SymbolDialogForm::SymbolDialogForm(quillon::CSymbolDlg& model, QWidget* parent)
    : tolapi::qt::DevInputForm(model, parent), m_model(model) {
    auto* top = new QFormLayout;
    m_name = new QLineEdit(this);
    // Object names are the control ids in decimal. loadSymbolControls() finds the base form's
    // controls by the same convention.
    m_name->setObjectName(QString::number(quillon::IDC_SYMBOL_NAME));
    m_name->setMaxLength(quillon::kSymbolNameBytes);
    top->addRow(text(quillon::IDC_SYMBOL_NAME), m_name);
    m_global = new QCheckBox(text(quillon::IDC_SYMBOL_GLOBAL), this);
    m_global->setObjectName(QString::number(quillon::IDC_SYMBOL_GLOBAL));
    m_create = new QPushButton(text(quillon::IDC_SYMBOL_FROM_ADDRESS), this);
    m_create->setObjectName(QString::number(quillon::IDC_SYMBOL_FROM_ADDRESS));
    auto* row = new QHBoxLayout;
    row->addWidget(m_global);
    row->addStretch();
    row->addWidget(m_create);
    top->addRow(row);
    m_previous = new QPushButton(style()->standardIcon(QStyle::SP_ArrowLeft), QString(), this);
    m_previous->setObjectName("11");
    m_previous->setToolTip(text(kTextPrevious));
    m_next = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QString(), this);
    m_next->setObjectName("10");
    m_next->setToolTip(text(kTextNext));
    m_mode = new QLabel(this);
    m_mode->setObjectName(QString::number(quillon::IDC_SYMBOL_MODE_TEXT));
    auto* steps = new QHBoxLayout;
    steps->addWidget(m_previous);
    steps->addWidget(m_next);
    steps->addWidget(m_mode);
    steps->addStretch();
    top->addRow(steps);
    // Index 0 puts the symbol's rows above the device-input controls. This needs the base layout
    // to be a QBoxLayout; for another kind the cast gives null and nothing is inserted.
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) box->insertLayout(0, top);
    if (auto* buttons = findChild<QDialogButtonBox*>()) addHelpButton(buttons, quillon::IDD_SYMBOL);

    // textEdited fires for typing but not for setText(), so a reload never writes back into the
    // model and no m_loading test is needed here.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.name = text.toStdString(); });
    // toggled also fires for setChecked(), so without the m_loading test every reload that changes
    // the box would run the model's handler again.
    connect(m_global, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading) return;
        saveControls();
        // OnGlobalClicked() takes no argument, so the new state has to be in the model before the
        // call.
        m_model.global = on;
        m_model.OnGlobalClicked();
        loadControls();
        loadSymbolControls();
    });
    // Only the symbol's own controls are reloaded here; the device-input fields keep what they
    // show.
    connect(m_create, &QPushButton::clicked, this, [this] {
        saveControls();
        m_model.OnCreateFromAddress();
        loadSymbolControls();
    });
    connect(m_previous, &QPushButton::clicked, this, [this] { step(&quillon::CSymbolDlg::OnPrevious); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(&quillon::CSymbolDlg::OnNext); });
    loadSymbolControls();
}

// Shared by Previous and Next. The fields are saved before the handler runs, then both halves of
// the form are reloaded, because the reload overwrites what was typed. The name needs no saving,
// as each edit already stored it.
void SymbolDialogForm::step(void (quillon::CSymbolDlg::*handler)()) {
    saveControls();
    (m_model.*handler)();
    loadControls();
    loadSymbolControls();
}

void SymbolDialogForm::loadSymbolControls() {
    // Covers the setChecked() below; it must be cleared again at the end or the Global box would
    // stop responding.
    m_loading = true;
    setWindowTitle(QString::fromStdString(m_model.caption));
    m_name->setText(QString::fromStdString(m_model.name));
    m_global->setChecked(m_model.global);
    m_mode->setText(QString::fromStdString(m_model.modeText));
    const bool editable = m_model.editableAddress;
    for (QWidget* widget : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_global),
                            static_cast<QWidget*>(m_create), static_cast<QWidget*>(m_next)})
        widget->setEnabled(editable);
    // Previous needs both an editable address and a model that allows stepping back.
    m_previous->setEnabled(editable && m_model.previousEnabled);
    for (int id : {tolapi::IDC_DEVINPUT_MACHINE, tolapi::IDC_DEVINPUT_DEVNAME, tolapi::IDC_DEVINPUT_ADDRESS,
                   tolapi::IDC_DEVINPUT_FREETEXT})
        if (auto* widget = findChild<QWidget*>(QString::number(id))) widget->setEnabled(editable);
    // Entry i of sizeOffered belongs to entry i of kSizeRadioIds, so the two must keep the same
    // order. Unlike the controls above, the radios ignore editableAddress.
    for (size_t i = 0; i < m_model.sizeOffered.size(); ++i)
        if (auto* radio = findChild<QWidget*>(QString::number(tolapi::kSizeRadioIds[i])))
            radio->setEnabled(m_model.sizeOffered[i]);
    m_loading = false;
}

// The form lives on the stack for one modal run. The parent is captured as a bare pointer, so it
// must stay alive for as long as this presenter can be called.
void installSymbolDialogForm(QWidget* parent) {
    quillon::SetSymbolDialogPresenter([parent](quillon::CSymbolDlg& model) {
        SymbolDialogForm form(model, parent);
        return form.DoModal();
    });
}

}  // namespace quillon_qt
