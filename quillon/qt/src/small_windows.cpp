// The status window and the message popup over their models.
#include "quillon_qt/small_windows.h"

#include "quillon/message_popup_layout.h"
#include "quillon/status_window.h"
#include "quillon/strings.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace quillon_qt {

// Shows short texts in small windows: a status dialog over a model, a timed message popup, a
// dialog for one string table text and a splash picture painted in code. The status form and its
// model are tied both ways, so whichever ends first has to cut the link before the other is
// touched. The popup sizes itself from its text, takes its place from a stored position, and when
// its timer fires hands the position back as a packed value and closes. The splash form publishes
// itself through a global pointer for as long as it lives.
StatusWindowForm::StatusWindowForm(quillon::CStatusWindow& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint), m_model(&model) {
    setModal(false);
    m_label = new QLabel(QString::fromStdString(model.text()), this);
    m_label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(m_label);
    setMinimumWidth(360);
    // The load finished first: the model goes and takes the form with it.
    model.AttachView([this] {
        // Cleared first, so that the destructor deleteLater() leads to leaves the departing model
        // alone. The delete waits for the event loop because this callback is still running on the
        // form.
        m_model = nullptr;
        hide();
        deleteLater();
    });
}

StatusWindowForm::~StatusWindowForm() {
    // Null means the model went first and there is nothing left to tell. Otherwise the view is
    // detached before Destroy(), so the model is not left with a callback into a form that is
    // being torn down.
    if (m_model != nullptr) {
        m_model->DetachView();
        m_model->Destroy();
    }
}

QString StatusWindowForm::text() const {
    return m_label->text();
}

MessagePopupForm::MessagePopupForm(const std::string& copied, uint32_t storedPosition, const QRect& desktop,
                                   int intervalMs, std::function<void(uint32_t)> storePosition, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_storePosition(std::move(storePosition)) {
    setWindowTitle(QStringLiteral("Message"));
    const QString text = QString::fromStdString(quillon::messagePopupText(copied));
    m_label = new QLabel(text, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);

    const QFontMetrics metrics(m_label->font());
    // Measured line by line in the label's own font, since the widest line sets the width. An
    // empty text still splits into one line, so the line count passed on is at least 1.
    const QStringList lines = text.split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    // QRect's right() and bottom() are the last pixels inside, while the edges passed here are one
    // past them: a desktop 1920 wide from 0 has right() 1919 and goes in as 1920.
    const quillon::PopupRect screen{desktop.left(), desktop.top(), desktop.right() + 1, desktop.bottom() + 1};
    const quillon::PopupPlacement placed = quillon::placeMessagePopup(
        storedPosition, widest + 10, static_cast<int>(lines.size()), metrics.lineSpacing(), screen);
    m_placed = QRect(placed.window.left, placed.window.top, placed.window.right - placed.window.left,
                     placed.window.bottom - placed.window.top);
    setGeometry(m_placed);
    m_label->setGeometry(placed.text.left, placed.text.top, placed.text.right - placed.text.left,
                         placed.text.bottom - placed.text.top);

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MessagePopupForm::closeByTimer);
    m_timer.start(intervalMs);
}

QString MessagePopupForm::text() const {
    return m_label->text();
}

void MessagePopupForm::closeByTimer() {
    m_timer.stop();
    // The placed rectangle, not the geometry read back: a window manager may have moved the
    // client area inside its frame.
    if (m_storePosition) {
        // The same step from inclusive to one-past-the-end edges as for the desktop, so the stored
        // value describes the rectangle the placement gave.
        m_storePosition(quillon::popupPositionValue(
            {m_placed.left(), m_placed.top(), m_placed.right() + 1, m_placed.bottom() + 1}));
    }
    close();
}

TextWindowForm::TextWindowForm(uint32_t textId, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint) {
    setModal(false);
    m_label = new QLabel(QString::fromStdString(quillon::quillonStrings().text(textId)), this);
    m_label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(m_label);
    setMinimumWidth(300);
}

QString TextWindowForm::text() const {
    return m_label->text();
}

SplashWindowForm* g_pSplashWindow = nullptr;

SplashWindowForm::SplashWindowForm() : QDialog(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    // The picture is drawn here rather than shipped as a bitmap file.
    QPixmap picture(420, 220);
    picture.fill(QColor(0x1E, 0x3A, 0x5F));
    {
        // The inner block ends the painter before the label copies the pixmap; Qt does not want a
        // pixmap copied while it is being painted on.
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPointSize(28);
        font.setBold(true);
        painter.setFont(font);
        // Shrinking the 220 high rectangle by 40 at the bottom centres the title near y 90; the
        // second line, in a rectangle from 80 down, centres near y 150.
        painter.drawText(picture.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("Quillon"));
        font.setPointSize(11);
        font.setBold(false);
        painter.setFont(font);
        painter.drawText(picture.rect().adjusted(0, 80, 0, 0), Qt::AlignCenter, QStringLiteral("Network Project Editor"));
    }
    auto* label = new QLabel(this);
    label->setPixmap(picture);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    g_pSplashWindow = this;
}

SplashWindowForm::~SplashWindowForm() {
    // A later splash may have taken the pointer over, so it is cleared only if it still names this
    // form.
    if (g_pSplashWindow == this) g_pSplashWindow = nullptr;
}

}  // namespace quillon_qt
