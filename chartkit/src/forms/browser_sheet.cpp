// The sheet of pages on the help-pane host: tabs or a wizard, page activation and the button
// flows.
#include "chartkit/browser_sheet.h"

#include "chartkit/strings.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace chartkit {

namespace {

constexpr int kButtonRowHeight = 34;
constexpr int kButtonWidth = 86;
constexpr int kButtonHeight = 26;
// The order here is the order of the buttons from left to right.
constexpr platform::UINT kSheetButtons[] = {kCtlSheetBack, kCtlSheetNext, kCtlSheetCancel,
                                            kCtlSheetApply, kCtlSheetOK};

}  // namespace

// ---- CBrowserPage

CBrowserPage::CBrowserPage(platform::UINT templateId, QWidget* parent)
    : QWidget(parent), m_templateId(templateId) {
    setObjectName(QString::number(templateId));
}

// Embeds the page once, without showing it; activate() shows it when its turn comes. The layout is
// bound before OnInitDialog so that the page can register controls there.
void CBrowserPage::Create(QWidget* parent) {
    if (m_created) return;
    setParent(parent);
    setWindowFlags(Qt::Widget);
    BindAutoLayout(this, *this);
    m_created = true;
    OnInitDialog();
    if (m_title.empty()) m_title = windowTitle().toStdString();
}

void CBrowserPage::SetWizardButtons(DWORD flags) {
    if (m_sheet != nullptr) m_sheet->SetWizardButtons(flags);
}

bool CBrowserPage::IsWizard() const {
    // A page not yet added to a sheet counts as a wizard page.
    return m_sheet == nullptr || m_sheet->IsWizardMode();
}

// ---- CBrowserSheet

CBrowserSheet::CBrowserSheet(platform::UINT templateId, QWidget* parent)
    : CBrowserDialog(templateId, parent) {
    setWindowTitle(QString::fromStdString(chartkitStrings().text(kDlgBrowserSheet)));
}

// Called from the base class's OnInitDialog, so m_tabs exists when the sheet's own part of it goes
// on.
QWidget* CBrowserSheet::CreateChildFrame(QWidget* client) {
    m_tabs = new QTabWidget(client);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // Only a tab change by the user may activate a page. Adding tabs and setCurrentWidget
        // raise this signal too, and m_selecting marks those so that activate() is not entered
        // again.
        if (m_selecting || m_wizard || index < 0) return;
        SetActivePage(index);
    });
    return m_tabs;
}

// Sets the page's way back to the sheet. In tab mode pages must be added before the sheet opens,
// because the tabs are built once, in OnInitDialog.
void CBrowserSheet::AddPage(CBrowserPage* page) {
    if (page == nullptr) return;
    page->m_sheet = this;
    m_pages.push_back(page);
}

CBrowserPage* CBrowserSheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[index] : nullptr;
}

int CBrowserSheet::GetPageIndex(platform::UINT templateId) const {
    for (int i = 0; i < GetPageCount(); ++i) {
        if (m_pages[i]->GetTemplateID() == templateId) return i;
    }
    return -1;
}

QPushButton* CBrowserSheet::button(platform::UINT id) const {
    // Gives null until OnInitDialog has built the button row, which SetWizardButtons uses as its
    // test.
    return ClientArea()->findChild<QPushButton*>(QString::number(id));
}

void CBrowserSheet::SetWizardButtons(DWORD flags) {
    // A first page asks while the sheet opens, before its buttons exist: kept for them.
    if (ClientArea() == nullptr || button(kCtlSheetBack) == nullptr) {
        m_pendingButtons = flags;
        m_hasPendingButtons = true;
        return;
    }
    button(kCtlSheetBack)->setVisible(flags & kWizardBack);
    button(kCtlSheetNext)->setVisible(flags & kWizardNext);
    // The OK button ends the wizard and shares its turn with Next: with both the next and the
    // finish flag set, only Next is shown.
    button(kCtlSheetOK)->setVisible(!(flags & kWizardNext) && (flags & kWizardFinish));
}

void CBrowserSheet::fitPage(CBrowserPage* page) {
    if (m_wizard) {
        // In a wizard the page is a sibling of the hidden tab widget and takes over its rectangle.
        page->setGeometry(m_tabs->geometry());
    } else {
        // The tab widget places its pages in its display area itself.
        m_tabs->setCurrentWidget(page);
    }
}

// Pages come first and buttons second, because the row is placed under the frame in its final
// size. Button visibility is settled before the shown ones are packed together, and the layout
// gets them after that.
void CBrowserSheet::OnInitDialog() {
    CBrowserDialog::OnInitDialog();
    if (m_wizard) {
        // The tab widget stays in use while hidden: its geometry still marks where the wizard's
        // pages go.
        m_tabs->hide();
        activate(m_current);
    } else {
        int width = 0, height = 0;
        m_selecting = true;
        for (CBrowserPage* page : m_pages) {
            page->Create(m_tabs);
            // The tab control is sized for the widest and the tallest page, which need not be the
            // same one.
            const QSize size = page->testAttribute(Qt::WA_Resized) ? page->size() : page->sizeHint();
            width = std::max(width, size.width());
            height = std::max(height, size.height());
            m_tabs->addTab(page, QString::fromStdString(page->GetTitle()));
        }
        m_selecting = false;
        if (!m_pages.empty()) {
            const int tabBar = m_tabs->tabBar()->sizeHint().height();
            // Pages up to 300 by 200 with a tab bar 24 high ask for 304 by 228. Without pages the
            // template's size stays.
            SizeToChild(width + 4, height + tabBar + 4);
        }
        bool modified = false;
        // Asked after all pages were created, so changes made in their OnInitDialog count.
        for (CBrowserPage* page : m_pages) modified = modified || page->IsModified();
        m_applyEnabled = modified;
        activate(m_current);
        setWindowTitle(QString::fromStdString(m_title));
    }
    QWidget* client = ClientArea();
    // The button row under the tab control.
    resize(width(), height() + kButtonRowHeight);
    // SizeToChild adds this below the frame, so a wizard page created later still leaves room for
    // the buttons.
    m_belowFrame += kButtonRowHeight;
    layoutClient(width(), height());
    // A frame ending at 207 puts the buttons at 207 + (34 - 26) / 2 = 211, centred in the row.
    const int top = ChildFrame()->geometry().bottom() + 1 + (kButtonRowHeight - kButtonHeight) / 2;
    int left = ChildFrame()->x();
    for (platform::UINT id : kSheetButtons) {
        auto* b = new QPushButton(QString::fromStdString(chartkitStrings().text(id)), client);
        b->setObjectName(QString::number(id));
        b->setGeometry(left, top, kButtonWidth, kButtonHeight);
        left += kButtonWidth + 6;
        b->show();
    }
    connect(button(kCtlSheetBack), &QPushButton::clicked, this, [this] { OnBack(); });
    connect(button(kCtlSheetNext), &QPushButton::clicked, this, [this] { OnNext(); });
    connect(button(kCtlSheetCancel), &QPushButton::clicked, this, [this] { OnCancelButton(); });
    connect(button(kCtlSheetApply), &QPushButton::clicked, this, [this] { OnApplyButton(); });
    connect(button(kCtlSheetOK), &QPushButton::clicked, this, [this] { OnOKButton(); });
    button(kCtlSheetBack)->setVisible(m_wizard);
    button(kCtlSheetNext)->setVisible(m_wizard);
    button(kCtlSheetOK)->setVisible(!m_wizard);
    button(kCtlSheetApply)->setVisible(!m_wizard);
    button(kCtlSheetApply)->setEnabled(m_applyEnabled);
    // Flags kept from the first page's activation are applied after the defaults above, which
    // would otherwise overwrite them.
    if (m_wizard && m_hasPendingButtons) SetWizardButtons(m_pendingButtons);
    m_hasPendingButtons = false;
    // The shown buttons side by side from the left.
    int place = ChildFrame()->x();
    for (platform::UINT id : kSheetButtons) {
        QPushButton* b = button(id);
        // isHidden() and not isVisible(): the sheet itself may not be shown yet, and then
        // isVisible() is false for every button.
        if (b->isHidden()) continue;
        b->move(place, b->y());
        place += kButtonWidth + 6;
    }
    for (platform::UINT id : {kCtlSheetNext, kCtlSheetBack, kCtlSheetCancel, kCtlSheetApply,
                              kCtlSheetOK}) {
        AddControl(id, 0x0309);
    }
    InitWindowPosition();
    // Never shorter than the page and the button row.
    setMinimumHeight(height());
    raise();
    activateWindow();
}

// Makes a page current. It returns false, with the current page unchanged, when the index is out
// of range or the current page refuses in OnKillActive. Activating the current page again does not
// ask it.
bool CBrowserSheet::activate(int index) {
    CBrowserPage* page = GetPage(index);
    if (page == nullptr) return false;
    CBrowserPage* current = GetPage(m_current);
    if (index != m_current && current != nullptr && current->HasWindow()) {
        if (!current->OnKillActive()) return false;
        // With tabs, the tab widget hides the old page itself.
        if (m_wizard) current->hide();
    }
    if (!page->HasWindow()) {
        // Wizard pages are created on their first visit, and the host is then sized to them; tab
        // pages were already created in OnInitDialog.
        page->Create(m_wizard ? ClientArea() : static_cast<QWidget*>(m_tabs));
        if (m_wizard) {
            const QSize size = page->testAttribute(Qt::WA_Resized) ? page->size() : page->sizeHint();
            SizeToChild(size.width(), size.height());
        }
    }
    m_selecting = true;
    fitPage(page);
    m_selecting = false;
    // Runs before show(), so the page can prepare its contents and the wizard buttons unseen.
    // m_current still names the previous page here.
    page->OnSetActive();
    page->show();
    Navigate(page->GetHelpURL());
    // A wizard without a title of its own shows that of the current page.
    const std::string title = m_wizard && m_title.empty() ? page->GetTitle() : m_title;
    setWindowTitle(QString::fromStdString(title));
    m_current = index;
    return true;
}

int CBrowserSheet::SetActivePage(int index) {
    if (!activate(index)) {
        if (!m_wizard) {
            m_selecting = true;
            // A click has already switched the tab by the time the page refuses, so the tab widget
            // is turned back to the page that is still current.
            if (CBrowserPage* current = GetPage(m_current)) m_tabs->setCurrentWidget(current);
            m_selecting = false;
        }
        return 0;
    }
    return 1;
}

// Follows a page's answer: kWizardStay stays, 0 goes to the neighbour, and any other value is the
// template id of the page to go to. An unknown id gives -1 and, like a neighbour past the last
// page, changes nothing.
void CBrowserSheet::goTo(int result, int neighbour) {
    if (result == kWizardStay) return;
    const int target = result == 0 ? neighbour : GetPageIndex(static_cast<platform::UINT>(result));
    if (target < 0 || target >= GetPageCount()) return;
    SetActivePage(target);
}

void CBrowserSheet::OnBack() {
    if (!m_wizard || m_current <= 0) return;
    CBrowserPage* page = GetPage(m_current);
    if (page != nullptr) goTo(page->OnWizardBack(), m_current - 1);
}

void CBrowserSheet::OnNext() {
    if (!m_wizard) return;
    CBrowserPage* page = GetPage(m_current);
    if (page != nullptr) goTo(page->OnWizardNext(), m_current + 1);
}

void CBrowserSheet::OnApplyButton() {
    // Wizard pages that were never visited are called as well.
    for (CBrowserPage* page : m_pages) page->OnApply();
}

void CBrowserSheet::OnCancelButton() {
    for (CBrowserPage* page : m_pages) {
        // Every page is asked before any is reset, so a refusal leaves all of them untouched.
        if (!page->OnQueryCancel()) return;
    }
    for (CBrowserPage* page : m_pages) page->OnReset();
    QDialog::done(QDialog::Rejected);
}

// Closes the sheet in three rounds: the current page may refuse to be left, then all pages answer
// OnWizardFinish, then the created ones answer OnOK2. The first refusal keeps the sheet open,
// though pages before it have already run their handler.
void CBrowserSheet::OnOKButton() {
    CBrowserPage* current = GetPage(m_current);
    if (current != nullptr && current->HasWindow() && !current->OnKillActive()) return;
    for (CBrowserPage* page : m_pages) {
        if (!page->OnWizardFinish()) return;
    }
    for (CBrowserPage* page : m_pages) {
        if (page->HasWindow() && !page->OnOK2()) return;
    }
    QDialog::done(QDialog::Accepted);
}

void CBrowserSheet::resizeEvent(QResizeEvent* event) {
    CBrowserDialog::resizeEvent(event);
    if (m_wizard) {
        if (CBrowserPage* page = GetPage(m_current); page != nullptr && page->HasWindow()) {
            // The base class has moved the tab widget by now; since it is hidden in a wizard, the
            // page must be made to follow it by hand.
            page->setGeometry(m_tabs->geometry());
        }
    }
}

}  // namespace chartkit
