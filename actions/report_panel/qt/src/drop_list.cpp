// The drop-down list picker.
#include "report_panel_qt/drop_list.h"

#include "report_panel/panel_layout.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>

#include <algorithm>

namespace report_panel::qt {

namespace {

// Shows a popup list at a screen point and blocks until the user picks a row or cancels. Run
// places and shows the popup and then enters a local event loop; clicks, row changes, keys and a
// closing popup end in finish, which stores the result and quits that loop. m_running guards both
// ends: row changes during setup do not pick, and once a result is stored later events cannot
// replace it.
constexpr int kDefaultListWidth = 160;

}  // namespace

CDialogDropList::CDialogDropList(const CTextArray& texts)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_list(new QListWidget(this)) {
    setObjectName("2104");
    // Closing must not delete the object, because Run still reads its members after the loop ends.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_list->setObjectName("2105");
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    for (int i = 0; i < texts.count(); ++i) m_list->addItem(QString::fromStdString(texts.item(i)));
    // A click on a text picks it; so does a change of the selection by the keys.
    connect(m_list, &QListWidget::itemClicked, this, [this] { finish(kDropPicked); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { finish(kDropPicked); });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_running && row >= 0) finish(kDropPicked);
    });
}

// A negative width is stored without resizing, and Run then uses kDefaultListWidth.
void CDialogDropList::SetWidth(int width) {
    m_width = width;
    if (width >= 0) resize(width, height());
}

int CDialogDropList::Run(int x, int y) {
    const int width = m_width >= 0 ? m_width : kDefaultListWidth;
    const int rowHeight = m_list->count() > 0 ? m_list->sizeHintForRow(0) : 0;
    // Room for at most m_maxRows rows: with 20 texts, a limit of 8 and rows 17 pixels high, this
    // gives 8 * 17 + 1 = 137. An empty list gives 1.
    const int height = std::min(m_maxRows, m_list->count()) * rowHeight + 1;
    m_list->setGeometry(0, 0, width, height);
    resize(width, height);
    std::optional<PanelRect> area;
    const QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    // screenAt returns null for a point outside every screen; the primary screen then sets the
    // bounds.
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect r = screen->availableGeometry();
        area = PanelRect{r.left(), r.top(), r.width(), r.height()};
    }
    const PanelPoint at = ClampToWorkArea({x, y}, width, height, area);
    move(at.x, at.y);
    m_result = kDropCancelled;
    m_picked = -1;
    show();
    // Focus gives the list a current row; only the user's changes pick.
    m_list->setFocus();
    // Comes before m_running is set, so this reset and the row change caused by focus are not
    // taken for a pick.
    m_list->setCurrentRow(-1);
    m_running = true;
    QEventLoop loop;
    m_loop = &loop;
    if (m_running) loop.exec();
    m_loop = nullptr;
    m_running = false;
    // After a cancel m_picked keeps the -1 set above, even if the list has a current row.
    if (m_result == kDropPicked) m_picked = m_list->currentRow();
    hide();
    return m_result;
}

void CDialogDropList::cancel() {
    finish(kDropCancelled);
}

void CDialogDropList::finish(int result) {
    if (!m_running) return;
    // Cleared before quitting, so only the first call counts: a close event that follows a pick
    // cannot turn it into a cancel.
    m_running = false;
    m_result = result;
    if (m_loop != nullptr) m_loop->quit();
}

void CDialogDropList::keyPressEvent(QKeyEvent* event) {
    // Moving through the rows by key already picks, so Enter has nothing left to confirm and
    // cancels like Escape.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        finish(kDropCancelled);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CDialogDropList::closeEvent(QCloseEvent* event) {
    // A popup closes when the user clicks elsewhere: that is Cancel.
    finish(kDropCancelled);
    QWidget::closeEvent(event);
}

}  // namespace report_panel::qt
