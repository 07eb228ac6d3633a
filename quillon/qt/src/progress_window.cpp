// The progress window: the model's texts in a small modeless window whose Cancel only sets the
// model's flag; the owner tests the flag between steps while events are let through. The window
// takes the model's state at most every kRefreshInterval: a backup of 65535 words changes it 257
// times, and drawing each change cost more than the backup's own work. A change within the
// interval is shown when it ends.
#include "quillon_qt/progress_window.h"

#include "quillon/strings.h"

#include <QCoreApplication>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillon_qt {
namespace {

QString text(uint32_t id) {
    return QString::fromStdString(quillon::quillonStrings().text(id));
}

constexpr int kRefreshInterval = 50;  // milliseconds

}  // namespace

ProgressWindowForm::ProgressWindowForm() : QWidget(nullptr, Qt::Window) {
    setWindowTitle(text(quillon::kStringProgressCaption));
    auto* layout = new QVBoxLayout(this);
    m_message = new QLabel(this);
    m_message->setObjectName("message3105");
    m_message->setMinimumWidth(320);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName("progress3106");
    m_bar->setTextVisible(false);
    m_count = new QLabel(this);
    m_count->setObjectName("count3108");
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setFont(QFont("Monospace"));
    m_cancel = new QPushButton(text(quillon::kStringCancelButton), this);
    m_cancel->setObjectName("cancel2");
    layout->addWidget(m_message);
    layout->addWidget(m_bar);
    layout->addWidget(m_count);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    m_pending.setSingleShot(true);
    connect(&m_pending, &QTimer::timeout, this, [this] {
        if (m_model) apply(*m_model);
    });
}

void ProgressWindowForm::showProgress(quillon::CProgressDlg& model) {
    m_model = &model;
    apply(model);
    show();
    QCoreApplication::processEvents();
}

void ProgressWindowForm::hideProgress() {
    m_pending.stop();
    hide();
}

void ProgressWindowForm::refresh(quillon::CProgressDlg& model) {
    m_model = &model;
    const qint64 since = m_lastShown.isValid() ? m_lastShown.elapsed() : kRefreshInterval;
    if (since >= kRefreshInterval) {
        apply(model);
    } else if (!m_pending.isActive()) {
        m_pending.start(static_cast<int>(kRefreshInterval - since));
    }
}

void ProgressWindowForm::apply(quillon::CProgressDlg& model) {
    m_pending.stop();
    m_lastShown.start();
    m_message->setText(QString::fromStdString(model.messageText()));
    m_bar->setRange(model.rangeLow(), model.rangeHigh());
    m_bar->setValue(std::min(model.position(), model.rangeHigh()));
    m_count->setText(QString::fromStdString(model.countLine()));
}

void ProgressWindowForm::pumpEvents() {
    QCoreApplication::processEvents();
}

void ProgressWindowForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProgressWindowForm::cancel() {
    if (m_model) m_model->Cancel();
}

quillon::ProgressViewFactory progressWindows() {
    return [] { return std::make_unique<ProgressWindowForm>(); };
}

}  // namespace quillon_qt
