// The help-pane host and its content child on Qt widgets. The template's controls live in a
// client widget below the host's menu bar, so client coordinates are those of the template.
#include "chartkit/browser_dialog.h"

#include "chartkit/common_helpers.h"
#include "chartkit/strings.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace chartkit {

namespace {

// The host template: frame 6002, the pane button right of it, and a pane of kPaneWidth.
constexpr int kMargin = 7;
constexpr int kFrameWidth = 300;
constexpr int kFrameHeight = 200;
constexpr int kButtonGap = 4;
constexpr int kButtonWidth = 18;
constexpr int kPaneWidth = 320;
// The window border the host's widths count beyond its client area.
constexpr int kHostBorder = 8;

// Holds the desktop rectangle set by a test; while it is empty, GetDesktopRect asks the screen.
std::optional<RECT>& desktopOverride() {
    static std::optional<RECT> desktop;
    return desktop;
}

RECT RectOf(const QRect& r) {
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect QRectOf(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

// ---- CWebBrowser2

CWebBrowser2::CWebBrowser2(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QString::number(kCtlWebBrowser));
    setOpenExternalLinks(false);
}

void CWebBrowser2::Navigate(const std::string& url) {
    ++m_navigations;
    m_location = url;
    QString text = QString::fromStdString(url);
    // Text without "://" is taken as a local file path and turned into a file URL. m_location
    // keeps the text as it was passed in.
    QUrl target = text.contains("://") ? QUrl(text) : QUrl::fromLocalFile(text);
    setSource(target);
}

// ---- CBrowserChild

CBrowserChild::CBrowserChild(platform::UINT templateId, QWidget* parent)
    : QWidget(parent), m_templateId(templateId) {
    setObjectName(QString::number(templateId));
}

CBrowserChild::~CBrowserChild() = default;

// Turns the widget into an embedded child of the given parent, once; later calls return at once.
// The layout is bound before OnInitDialog so that it can register controls there, and show() comes
// last because setParent hides a widget.
void CBrowserChild::CreateAsChild(platform::UINT templateId, QWidget* parent) {
    if (m_created) return;
    m_templateId = templateId;
    setParent(parent);
    setWindowFlags(Qt::Widget);
    BindAutoLayout(this, *this);
    m_created = true;
    OnInitDialog();
    // Read after OnInitDialog, which may set either title; an m_title that is already set wins
    // over the window title.
    if (m_title.empty()) m_title = windowTitle().toStdString();
    show();
}

void CBrowserChild::SetTitle(const std::string& title) {
    m_title = title;
    // Without a host the title is only stored; the host's OnInitDialog picks it up later.
    if (m_host != nullptr) m_host->setWindowTitle(QString::fromStdString(title));
}

void CBrowserChild::NavigateHelp(const std::string& url) {
    if (m_host != nullptr) m_host->Navigate(url);
}

void CBrowserChild::EndDialog(int result) {
    // Goes straight to done(), not to accept() or reject(), which would call back into this
    // child's OnOK or OnCancel.
    if (m_host != nullptr) m_host->done(result);
}

// ---- CBrowserDialog

CBrowserDialog::CBrowserDialog(platform::UINT templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId) {
    setObjectName(QString::number(templateId));
    setWindowTitle(QString::fromStdString(chartkitStrings().text(kDlgBrowserHost)));
}

CBrowserDialog::~CBrowserDialog() = default;

void CBrowserDialog::SetDesktopRectForTest(const RECT* desktop) {
    // The rectangle is copied, so the caller's may go out of scope; null restores the real screen.
    desktopOverride() = desktop != nullptr ? std::optional<RECT>(*desktop) : std::nullopt;
}

RECT CBrowserDialog::GetDesktopRect() {
    if (desktopOverride()) return *desktopOverride();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? RectOf(screen->availableGeometry()) : RECT{0, 0, 1024, 768};
}

QMenuBar* CBrowserDialog::HostMenuBar() {
    if (m_menuBar == nullptr) {
        m_menuBar = new QMenuBar(this);
        // A native menu bar could sit outside the window, but layoutClient reserves room for it
        // inside.
        m_menuBar->setNativeMenuBar(false);
        // The client area keeps its size below the new menu bar.
        if (m_client != nullptr) {
            // With a menu bar 22 high, a host of 214 grows to 236 and the client stays at 214.
            // layoutClient is called directly because a hidden window gets its resize event only
            // when it is shown.
            resize(width(), height() + m_menuBar->sizeHint().height());
            layoutClient(width(), height());
        }
    }
    return m_menuBar;
}

void CBrowserDialog::buildTemplate() {
    m_client = new QWidget(this);
    // Virtual step: CBrowserSheet supplies a tab widget here. Whatever it returns serves as
    // m_frame for the sizing code, so it must be a child of the client.
    m_frame = CreateChildFrame(m_client);
    m_frame->setObjectName(QString::number(kCtlChildFrame));
    m_frame->setGeometry(kMargin, kMargin, kFrameWidth, kFrameHeight);
    m_button = new QToolButton(m_client);
    m_button->setObjectName(QString::number(kCtlPaneButton));
    m_button->setToolTip(QString::fromStdString(chartkitStrings().text(kCtlPaneButton)));
    m_button->setGeometry(kMargin + kFrameWidth + kButtonGap, kMargin, kButtonWidth, kFrameHeight);
    connect(m_button, &QToolButton::clicked, this,
            [this] { ShowBrowser(m_paneState != kPaneOpen); });
    // 7 + 300 + 4 + 18 + 5 + 320 + 5 gives 659, and the height is 7 + 200 + 7 = 214; the two fives
    // are the gaps on either side of the pane.
    const int clientWidth = kMargin + kFrameWidth + kButtonGap + kButtonWidth + 5 + kPaneWidth + 5;
    const int clientHeight = kMargin + kFrameHeight + kMargin;
    const int menu = m_menuBar != nullptr ? m_menuBar->sizeHint().height() : 0;
    resize(clientWidth, clientHeight + menu);
    layoutClient(clientWidth, clientHeight + menu);
    SetLayoutWindows(nullptr);
    // The layout watches the client widget and not the dialog, so the rectangles it handles start
    // below the menu bar.
    BindAutoLayout(m_client, *this);
}

QWidget* CBrowserDialog::CreateChildFrame(QWidget* client) {
    return new QFrame(client);
}

void CBrowserDialog::layoutClient(int cx, int cy) {
    const int menu = m_menuBar != nullptr ? m_menuBar->sizeHint().height() : 0;
    if (m_menuBar != nullptr) m_menuBar->setGeometry(0, 0, cx, menu);
    // The client gets what the menu bar leaves; without a menu bar it fills the whole host.
    if (m_client != nullptr) m_client->setGeometry(0, menu, cx, cy - menu);
}

// Builds the controls, registers them with the layout, fits the host to its child and then sets
// the pane state. The order matters: the child is created inside m_frame, and SizeToChild shifts
// the m_paneRect worked out here.
void CBrowserDialog::OnInitDialog() {
    buildTemplate();
    AddControl(kCtlChildFrame, 0x010D, kHostLayoutGroup);
    AddControl(kCtlPaneButton, 0x010D, kHostLayoutGroup);
    InitWindowPosition();
    const QRect button = m_button->geometry();
    // With the template's sizes the button ends at 329, so the pane runs from 334 to 659 - 5 =
    // 654, which is 320 wide.
    m_paneRect = RECT{button.right() + 1 + 5, button.top(), m_client->width() - 5,
                      button.bottom() + 1};
    if (m_child != nullptr) {
        // The host is set before the child is created, since the child's OnInitDialog may already
        // call SetTitle or NavigateHelp, which do nothing on the host without it.
        m_child->SetBrowserDialog(this);
        m_child->CreateAsChild(m_child->GetTemplateID(), m_frame);
        if (m_child->GetTitle().empty()) {
            m_child->SetTitle(m_child->windowTitle().toStdString());
        } else {
            setWindowTitle(QString::fromStdString(m_child->GetTitle()));
        }
        // WA_Resized tells that the child was given an explicit size; otherwise its size hint is
        // used.
        QSize size = m_child->testAttribute(Qt::WA_Resized) ? m_child->size()
                                                            : m_child->sizeHint();
        SizeToChild(size.width(), size.height());
        // The child's help URL goes before the host's own.
        Navigate(!m_child->GetHelpURL().empty() ? m_child->GetHelpURL() : m_ownHelpUrl);
    } else {
        Navigate(m_ownHelpUrl);
    }
    setPaneIcon(kIconPaneOpen);
    ShowBrowser(false);
    // Placed last because ShowBrowser can change the width, which centring depends on.
    PlaceHost();
}

void CBrowserDialog::PlaceHost() {
    const RECT desktop = GetDesktopRect();
    if (FitsDesktop(m_savedRect, desktop)) {
        // The saved rectangle includes the window frame but resize() takes the size without it: a
        // saved width of 500 with borders of 16 gives 484.
        const int borderW = frameGeometry().width() - width();
        const int borderH = frameGeometry().height() - height();
        move(m_savedRect.left, m_savedRect.top);
        resize(m_savedRect.right - m_savedRect.left - borderW,
               m_savedRect.bottom - m_savedRect.top - borderH);
    } else {
        Centre();
    }
}

void CBrowserDialog::Centre() {
    const RECT d = GetDesktopRect();
    const QRect frame = frameGeometry();
    // On a desktop from 0 to 1024, a frame 664 wide goes to 180. Adding d.left and d.top keeps
    // this right when the desktop does not start at zero.
    move(d.left + (d.right - d.left - frame.width()) / 2,
         d.top + (d.bottom - d.top - frame.height()) / 2);
}

// Shows the host modeless and returns false if it was already created. A templateId of 0 keeps the
// one from the constructor.
bool CBrowserDialog::Create(platform::UINT templateId, QWidget* parent, bool autoDelete) {
    if (m_created) return false;
    if (templateId != 0) m_templateId = templateId;
    // The window flags are passed on because setParent without them would turn the dialog into an
    // embedded child widget.
    if (parent != nullptr && parent != parentWidget()) setParent(parent, windowFlags());
    m_autoDelete = autoDelete;
    setAttribute(Qt::WA_DeleteOnClose, autoDelete);
    setModal(false);
    // Set before OnInitDialog, because Navigate treats the pane as closed until m_created is true.
    m_created = true;
    m_initialising = true;
    OnInitDialog();
    m_initialising = false;
    show();
    return true;
}

int CBrowserDialog::DoModal() {
    // A host that already went through Create is not initialised again, only run modally.
    if (!m_created) {
        m_created = true;
        m_initialising = true;
        OnInitDialog();
        m_initialising = false;
    }
    return exec();
}

// Swaps the content. The old child is hidden, not deleted. Before the host is created only the
// pointer is kept and OnInitDialog does the rest; afterwards the new child is fitted to the
// present frame, without resizing the host to it.
void CBrowserDialog::SetBrowserChild(CBrowserChild* child) {
    if (m_child != nullptr && m_created && m_child->HasWindow()) m_child->hide();
    m_child = child;
    if (child == nullptr || !m_created) return;
    child->SetBrowserDialog(this);
    if (!child->HasWindow()) child->CreateAsChild(child->GetTemplateID(), m_frame);
    fitChild();
    child->show();
}

void CBrowserDialog::fitChild() {
    if (m_child == nullptr || !m_child->HasWindow() || m_frame == nullptr) return;
    m_child->setGeometry(0, 0, m_frame->width(), m_frame->height());
}

// Makes the frame the given size and shifts everything that depends on it by the difference. A
// child of 400 by 250 in a frame of 300 by 200 gives dw 100 and dh 50: the button moves from 311
// to 411 and becomes 250 high, and the pane goes from 334..654 to 434..754.
void CBrowserDialog::SizeToChild(int width, int height) {
    m_frameRect = RectOf(m_frame->geometry());
    // The group is switched off while frame and button are placed by hand, so that the host's
    // resize below does not move them as well.
    ActivateGroup(false, kHostLayoutGroup);
    const int dw = width - m_frame->width();
    const int dh = height - m_frame->height();
    m_frame->resize(width, height);
    fitChild();
    QRect button = m_button->geometry();
    m_button->setGeometry(button.left() + dw, button.top(), button.width(), button.height() + dh);
    m_paneRect.left += dw;
    m_paneRect.right += dw;
    m_paneRect.bottom += dh;
    // The host grows by the change; its height is counted from the template's margins, since a
    // minimum tracking size may already have made it taller than its content.
    const int menu = m_menuBar != nullptr ? m_menuBar->sizeHint().height() : 0;
    resize(this->width() + dw, m_frame->y() + height + m_belowFrame + menu);
    layoutClient(this->width(), this->height());
    const RECT desktop = GetDesktopRect();
    // QRect::bottom() is the last row inside, hence the + 1 against the exclusive desktop edge.
    // Only a host reaching below the desktop is centred again.
    if (frameGeometry().bottom() + 1 > desktop.bottom) Centre();
    // Run after the last move, so the layout works from the final positions.
    InitWindowPosition();
}

void CBrowserDialog::OnShowBrowser(bool show) {
    if (m_child != nullptr) m_child->OnShowBrowser(show);
}

void CBrowserDialog::setPaneIcon(platform::UINT icon) {
    m_paneIcon = icon;
    if (m_button != nullptr) {
        // The arrow shows what a click does: left to fold an open pane, right to unfold a closed
        // one.
        m_button->setIcon(style()->standardIcon(icon == kIconPaneOpen ? QStyle::SP_ArrowLeft
                                                                       : QStyle::SP_ArrowRight));
    }
}

void CBrowserDialog::ShowBrowser(bool show) {
    // The child is told on every call, before anything moves and even when the pane is already in
    // the wanted state.
    OnShowBrowser(show);
    const DWORD wanted = show ? kPaneOpen : kPaneClosed;
    if (m_paneState == wanted || m_client == nullptr) return;
    ActivateGroup(false, 0);
    const int buttonRight = m_button->geometry().right() + 1;
    if (show) {
        const RECT desktop = GetDesktopRect();
        m_paneRect = OpenPaneRect(m_paneRect, buttonRight, desktop.right - desktop.left);
        m_browser = new CWebBrowser2(m_client);
        m_browser->setGeometry(QRectOf(m_paneRect));
        m_browser->show();
        // Set before resize() and Navigate(): the resize event places the browser only in the open
        // state, and Navigate counts the pane as open only then.
        m_paneState = kPaneOpen;
        const int paneWidth = m_paneRect.right - m_paneRect.left;
        // With the button ending at 329 and a pane of 320 this gives 320 + 329 + 18 - 8 = 659, the
        // template's width, so resizeEvent works out the same pane again.
        resize(paneWidth + buttonRight + 18 - kHostBorder, height());
        layoutClient(width(), height());
        const std::string current = m_navigator.GetCurrentUrl();
        // The browser is new and has loaded nothing, so the navigator's current URL is requested
        // again.
        Navigate(current);
        // Frame and button carry different layout codes for the open and the closed pane, so each
        // switch registers them again before InitWindowPosition.
        AddControl(kCtlChildFrame, 0x010D, kHostLayoutGroup);
        AddControl(kCtlPaneButton, 0x010D, kHostLayoutGroup);
        setPaneIcon(kIconPaneOpen);
    } else {
        if (m_paneState == kPaneOpen && m_browser != nullptr) {
            delete m_browser;
            // Cleared before the resize below: m_paneState still says open at that point, and the
            // null pointer is what keeps a nested resizeEvent from placing a deleted browser or
            // calling ShowBrowser again.
            m_browser = nullptr;
        }
        // A button ending at 329 gives a width of 329 + 10 - 8 = 331.
        resize(buttonRight + 10 - kHostBorder, height());
        layoutClient(width(), height());
        m_paneState = kPaneClosed;
        AddControl(kCtlChildFrame, 0x000F, kHostLayoutGroup);
        AddControl(kCtlPaneButton, 0x010E, kHostLayoutGroup);
        setPaneIcon(kIconPaneClosed);
    }
    InitWindowPosition();
}

void CBrowserDialog::Navigate(const std::string& url) {
    std::string target;
    const bool open = m_created && m_paneState == kPaneOpen && m_browser != nullptr;
    const std::string location = m_browser != nullptr ? m_browser->GetLocationURL() : "";
    // The navigator decides from the pane state, the present location and the program's directory
    // whether to load, and fills in target; the browser is touched only when it answers true.
    if (m_navigator.Navigate(url, open, location, GetExeDirectory(), target)) {
        m_browser->Navigate(target);
    }
}

void CBrowserDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int cx = event->size().width();
    const int cy = event->size().height();
    // A zero size is ignored, since it would squeeze the pane shut. Events before buildTemplate
    // find no client to lay out.
    if (cx == 0 || cy == 0 || m_client == nullptr) return;
    layoutClient(cx, cy);
    // The client must have its new size first, and the button must be moved before the pane is
    // measured from it below. The direct call also covers a client still hidden, whose own resize
    // event comes later.
    OnSize(m_client->width(), m_client->height());
    fitChild();
    if (m_paneState == kPaneOpen && m_browser != nullptr) {
        const QRect button = m_button->geometry();
        RECT pane{button.right() + 1 + 5, button.top(), m_client->width() - 5, button.bottom() + 1};
        // A pane squeezed to 5 or less is closed: with the button ending at 329, a client width of
        // 344 leaves 334..339 and closes it, 345 keeps it.
        if (pane.right - pane.left > 5 && button.height() > 5) {
            m_paneRect = pane;
            m_browser->setGeometry(QRectOf(pane));
        } else {
            ShowBrowser(false);
        }
    }
    if (m_child != nullptr && m_child->HasWindow()) m_child->OnHostSize(cx, cy);
}

void CBrowserDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (m_child != nullptr && m_child->HasWindow()) {
        // The child is given its own origin in screen coordinates, not the position of the host.
        const QPoint p = m_child->mapToGlobal(QPoint(0, 0));
        m_child->OnHostMove(p.x(), p.y());
    }
}

void CBrowserDialog::closeEvent(QCloseEvent* event) {
    // The standard handling ends in Cancel.
    event->ignore();
    reject();
}

// With a created child the host does not close here: the child's OnOK decides and ends the dialog
// through EndDialog.
void CBrowserDialog::accept() {
    if (m_child != nullptr && m_child->HasWindow()) {
        m_child->OnOK();
    } else {
        QDialog::accept();
    }
}

// Escape and the close box arrive here, and a created child answers them in OnCancel.
void CBrowserDialog::reject() {
    if (m_child != nullptr && m_child->HasWindow()) {
        m_child->OnCancel();
    } else {
        QDialog::reject();
    }
}

void CBrowserDialog::done(int result) {
    QDialog::done(result);
    // Deletion is deferred because done() may be running inside a handler of this dialog or its
    // child. A modal host is left to the caller of DoModal.
    if (!isModal() && m_autoDelete) deleteLater();
}

}  // namespace chartkit
