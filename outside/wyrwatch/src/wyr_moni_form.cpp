// The status monitor's window.
// The model's headers come first: a field of the server's tables has a name Qt defines as a macro.
#include "wyrwatch/wyr_moni.h"

#include "wyrwatch/wyr_moni_form.h"

#include "platform/text_format.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wyrwatch {
namespace {

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// Qt::Window makes this a window of its own even with a parent, while the parent still deletes it
// when it goes.
WyrMoniForm::WyrMoniForm(CWyrMoni* model, QWidget* parent) : QWidget(parent, Qt::Window), m_model(model) {
    setObjectName(QStringLiteral("wyrMoni"));
    // Closing only schedules the deletion, so form and model live on until the event loop runs it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(qtext(platform::formatText(wyrText(kTextCaption), {model->NodeName()})));
    auto* fields = new QFormLayout;
    m_node = new QLabel(qtext(model->NodeName()), this);
    // The object names are how the tests find the labels and the button.
    m_node->setObjectName(QStringLiteral("node"));
    m_address = new QLabel(qtext(model->AddressText()), this);
    m_address->setObjectName(QStringLiteral("address"));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("state"));
    m_requests = new QLabel(this);
    m_requests->setObjectName(QStringLiteral("requests"));
    fields->addRow(qtext(wyrText(kTextNode)), m_node);
    fields->addRow(qtext(wyrText(kTextAddress)), m_address);
    fields->addRow(qtext(wyrText(kTextState)), m_state);
    // The empty label keeps the request count in the column of the other values.
    fields->addRow(QString(), m_requests);
    auto* close = new QPushButton(qtext(wyrText(kTextClose)), this);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(280);
    // Only connected here; Init starts the timer after its own first request.
    connect(&m_timer, &QTimer::timeout, this, [this] { m_model->Poll(); });
    // Fills the state and count labels, which were created empty, so it must follow their
    // creation.
    Refresh();
}

WyrMoniForm::~WyrMoniForm() {
    m_timer.stop();
    // A window deleted without a close (its owner going) still tells the owner once.
    m_model->OnClosed();
    // Last, because the calls above still use the model. This also ends the pitcher and the window
    // handle.
    delete m_model;
}

// Node and address are fixed for the life of the window, so only the two changing labels are set.
void WyrMoniForm::Refresh() {
    m_state->setText(qtext(m_model->StateText()));
    m_requests->setText(qtext(m_model->RequestsText()));
}

void WyrMoniForm::closeEvent(QCloseEvent* event) {
    m_timer.stop();
    // The owner is told here, while the handle is still valid; the destructor's later call then
    // does nothing.
    m_model->OnClosed();
    event->accept();
}

}  // namespace wyrwatch
