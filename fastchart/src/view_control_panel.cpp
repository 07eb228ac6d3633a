// The control panel: its layout and texts, and the Qt dialog over them.
#include "fastchart/view_control_panel.h"

#include "fastchart/fast_chart.h"
#include "fastchart/snap_frame_host.h"

#include "platform/text_format.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace fastchart {
namespace {

// Computes the control panel's geometry and texts in plain functions and drives the viewer from a
// Qt dialog built on them. The dialog creates its controls once and names them by numeric id;
// LayoutAndPlace later finds them by those names, so the ids in the layout and in build must
// agree. Clicks go to the driver fetched from the host at that moment. In the other direction
// UpdateState copies the viewer's state into the labels and into the shared CFastChart, which also
// holds the panel's position and shown flag.
chartkit::RECT rectOf(int x, int y, int w, int h) {
    return {x, y, x + w, y + h};
}

QString text(UINT id) {
    return QString::fromStdString(FastChartText(id));
}

}  // namespace

// An id that is not in the layout gives an all-zero rectangle, as the string-table ids do when the
// layout was made without that group.
chartkit::RECT SPanelLayout::Find(UINT id) const {
    for (const SPanelControl& control : controls) {
        if (control.id == id) return control.rect;
    }
    return {};
}

// Stacks the groups from top to bottom in the order of the group calls below; y carries the top of
// the next box from one call to the next. Column starts and widths are relative to kPanelLeft.
SPanelLayout LayoutViewControlPanel(const SPanelMetrics& metrics, bool stringTable) {
    const int unit = kPanelUnitChars * metrics.widestChar;
    const int row = metrics.charHeight + 2;
    const int gap = 4;
    const int half = unit / 2;
    // Integer division may leave a remainder, so the last column takes what is left: a unit of 100
    // gives columns of 33, 33 and 34, and the row still ends at the full width.
    const int third = unit / 3;
    SPanelLayout layout;
    int y = kPanelTop;
    // One group: its box, then rows of controls given as (id, column start, width) per row.
    struct Cell {
        UINT id;
        int x;
        int width;
    };
    // With a row height of 18 and a box top at t, the first row starts at t + 22; a group of one
    // row has its bottom at t + 48, and y moves to t + 52 for the next box.
    auto group = [&](UINT box, const std::vector<std::vector<Cell>>& rows) {
        const int top = y;
        int rowY = top + row + gap;  // below the box's title
        // Collected apart because the box's height is known only after its rows are placed, while
        // the box is to stand before its controls in the list.
        std::vector<SPanelControl> cells;
        for (const auto& cells_ : rows) {
            for (const Cell& cell : cells_)
                cells.push_back({cell.id, rectOf(kPanelLeft + cell.x, rowY, cell.width, row)});
            rowY += row + gap;
        }
        const int bottom = rowY + gap;
        layout.controls.push_back({box, rectOf(kPanelBoxInset, top, unit + 24, bottom - top)});
        layout.controls.insert(layout.controls.end(), cells.begin(), cells.end());
        y = bottom + gap;
    };
    group(kBoxDisplayMode, {{{kCtlScreenLabel, 0, half}, {kCtlScreenEdit, half, unit - half}},
                            {{kCtlPrevious, 0, third},
                             {kCtlNext, third, third},
                             {kCtlSet, 2 * third, unit - 2 * third}}});
    group(kBoxSyncMode, {{{kCtlModeText, 0, unit}},
                         {{kCtlFullSync, 0, third},
                          {kCtlViewerSync, third, third},
                          {kCtlAsync, 2 * third, unit - 2 * third}}});
    // Without the group y does not move, so the refresh box closes up and the panel gets shorter.
    if (stringTable) {
        group(kBoxStringTable, {{{kCtlTableLabel, 0, half}, {kCtlTableText, half, unit - half}},
                                {{kCtlTableList, 0, unit}}});
    }
    group(kBoxRefreshScreen, {{{kCtlRefresh, 0, unit}}});
    layout.width = kPanelBoxInset + unit + 24 + kPanelBoxInset;
    // The last group has already added a gap below its box; it is taken off so that just the inset
    // remains there.
    layout.height = y + kPanelBoxInset - gap;
    return layout;
}

// A mode outside 0 to 3 gives an empty text, which clears the mode label in UpdateState.
std::string SyncModeText(int32_t mode) {
    switch (mode) {
    case 0: return FastChartText(kTextAsynchronous);
    case 1: return FastChartText(kTextSynchronous);
    case 2: return FastChartText(kTextSynchronousViewer);
    case 3: return FastChartText(kTextSynchronousEach);
    default: return {};
    }
}

std::string TableNumberText(int32_t table) {
    return platform::formatText("( %d )", {platform::TextArg(table)});
}

// List entry 0 stands for the synchronous mode, and a non-zero sync mode wins over any table
// number. With sync mode 0, table 5 gives entry 5, while table 0 or a number past the list falls
// back to entry 0.
int TableListEntry(DWORD tableSyncMode, DWORD tableNo) {
    if (tableSyncMode != 0) return 0;
    return tableNo >= 1 && tableNo < kStringTableEntries ? static_cast<int>(tableNo) : 0;
}

// No value means an empty entry or one beyond 32 bits. strtoll stops at the first character it
// cannot use, so "12a" gives 12 and "abc" gives 0, and onSet treats that 0 like a typed zero.
std::optional<int32_t> ScreenNumberOfEdit(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // Read as a 64-bit number (15 characters cannot overflow it) and refused beyond 32 bits:
    // a cast would wrap an entry such as "4294967297" into screen 1.
    const std::string cut = text.substr(0, kScreenEditMaxChars);
    const long long number = std::strtoll(cut.c_str(), nullptr, 10);
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(number);
}

// The viewer-relative place is used only when both coordinates still hold kPanelNotPlaced; a
// stored position is just kept on the desktop.
chartkit::RECT PlacePanel(int32_t x, int32_t y, int width, int height,
                          const chartkit::RECT& viewer, const chartkit::RECT& desktop) {
    if (x == kPanelNotPlaced && y == kPanelNotPlaced) {
        x = viewer.right + kPanelGapFromViewer;
        y = viewer.top;
    }
    x = std::min(x, desktop.right - width);
    y = std::min(y, desktop.bottom - height);
    // The left and top limits are applied last so that they win for a panel larger than the
    // desktop: a width of 1200 on a desktop from 0 to 1000 first gives x = -200, then 0.
    x = std::max(x, desktop.left);
    y = std::max(y, desktop.top);
    return rectOf(x, y, width, height);
}

// ---- the dialog

CViewControlPanel::CViewControlPanel(CSnapFrameHost& host, CFastChart& display, bool stringTable,
                                     QWidget* parent)
    : QDialog(parent, Qt::Tool), m_host(host), m_display(display), m_stringTable(stringTable) {
    setObjectName(QString::number(kDlgControlPanel));
    setWindowTitle(text(kDlgControlPanel));
    setModal(false);
    build();
}

CViewControlPanel::~CViewControlPanel() = default;

// Finds the widget by the object name given in build and returns null for an id that was never
// created.
QWidget* CViewControlPanel::Control(UINT id) const {
    return findChild<QWidget*>(QString::number(id));
}

void CViewControlPanel::build() {
    auto name = [](QWidget* w, UINT id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    // The boxes are siblings of the controls, not their parents, so the layout can use dialog
    // coordinates throughout. They are created first because Qt stacks later siblings above
    // earlier ones.
    for (UINT box : {kBoxDisplayMode, kBoxSyncMode, kBoxStringTable, kBoxRefreshScreen})
        name(new QGroupBox(text(box), this), box);
    name(new QLabel(text(kCtlScreenLabel), this), kCtlScreenLabel);
    m_screenEdit = static_cast<QLineEdit*>(name(new QLineEdit(this), kCtlScreenEdit));
    m_screenEdit->setMaxLength(15);
    m_modeText = static_cast<QLabel*>(name(new QLabel(this), kCtlModeText));
    name(new QLabel(text(kCtlTableLabel), this), kCtlTableLabel);
    m_tableText = static_cast<QLabel*>(name(new QLabel(this), kCtlTableText));
    m_tableList = static_cast<QComboBox*>(name(new QComboBox(this), kCtlTableList));
    // The synchronous entry comes first, so that the index of a table's entry equals its table
    // number.
    m_tableList->addItem(text(kTextTableSynchronous));
    for (int i = 1; i < kStringTableEntries; ++i)
        m_tableList->addItem(QString::fromStdString(TableNumberText(i)));
    // Passing this as the context ends the connection together with the panel. The actions fetch
    // the driver at click time and test it, as the host has none after CloseViewer.
    auto button = [&](UINT id, std::function<void()> action) {
        auto* b = new QPushButton(text(id), this);
        name(b, id);
        connect(b, &QPushButton::clicked, this, std::move(action));
    };
    button(kCtlPrevious, [this] {
        if (auto* d = m_host.GetDriver()) d->ChangePreviousScreen(m_host.GetViewerHandle());
    });
    button(kCtlNext, [this] {
        if (auto* d = m_host.GetDriver()) d->ChangeNextScreen(m_host.GetViewerHandle());
    });
    button(kCtlSet, [this] { onSet(); });
    button(kCtlFullSync, [this] {
        if (auto* d = m_host.GetDriver()) d->SetSynchronousMode(m_host.GetViewerHandle(), 3);
    });
    button(kCtlViewerSync, [this] {
        if (auto* d = m_host.GetDriver()) d->SetSynchronousMode(m_host.GetViewerHandle(), 1);
    });
    button(kCtlAsync, [this] {
        if (auto* d = m_host.GetDriver()) d->SetSynchronousMode(m_host.GetViewerHandle(), 0);
    });
    button(kCtlRefresh, [this] { m_host.RefreshScreenData(); });
    // The activated signal comes from a user's choice and not from setCurrentIndex, so
    // SelectTableEntry can set the list without sending a command to the viewer.
    connect(m_tableList, QOverload<int>::of(&QComboBox::activated), this,
            [this](int entry) { onTableChosen(entry); });
    // These widgets exist in both cases; without the table group the layout gives them no
    // rectangle, so they have to be hidden.
    for (UINT id : {kBoxStringTable, kCtlTableLabel, kCtlTableText, kCtlTableList})
        Control(id)->setVisible(m_stringTable);
}

void CViewControlPanel::LayoutAndPlace(const chartkit::RECT& viewer) {
    const QFontMetrics metrics(font());
    const SPanelLayout layout =
        LayoutViewControlPanel({metrics.maxWidth(), metrics.height()}, m_stringTable);
    for (const SPanelControl& control : layout.controls) {
        if (QWidget* widget = Control(control.id)) {
            widget->setGeometry(control.rect.left, control.rect.top,
                                control.rect.right - control.rect.left,
                                control.rect.bottom - control.rect.top);
        }
    }
    setFixedSize(layout.width, layout.height);
    chartkit::RECT desktop{0, 0, 1 << 15, 1 << 15};
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // QRect's right and bottom are the last pixels inside, while these rectangles end one past
        // them: a screen 1920 wide from 0 reports 1919 and becomes 1920.
        desktop = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    const chartkit::RECT place = PlacePanel(m_display.m_panelX, m_display.m_panelY, layout.width,
                                            layout.height, viewer, desktop);
    // Keeps moveEvent from storing this placement as if the user had chosen it.
    m_placing = true;
    move(place.left, place.top);
    m_placing = false;
}

void CViewControlPanel::UpdateState(const SPanelState& state) {
    // The edit is rewritten only when the viewer's screen differs from the stored one; otherwise
    // each update would wipe out a number the user is typing.
    if (state.screenNo != static_cast<int32_t>(m_display.m_screenNo)) {
        m_display.m_screenNo = static_cast<DWORD>(state.screenNo);
        m_screenEdit->setText(QString::number(state.screenNo));
    }
    m_modeText->setText(QString::fromStdString(SyncModeText(state.syncMode)));
    m_display.m_syncMode = static_cast<DWORD>(state.syncMode);
    m_display.m_tableNo = static_cast<DWORD>(state.tableNo);
    m_display.m_tableSyncMode = state.tableSync ? 1 : 0;
    m_tableText->setText(QString::fromStdString(TableNumberText(state.tableNo)));
}

void CViewControlPanel::SelectTableEntry(int entry) {
    m_tableList->setCurrentIndex(entry >= 0 && entry < kStringTableEntries ? entry : 0);
}

void CViewControlPanel::onSet() {
    const auto number = ScreenNumberOfEdit(m_screenEdit->text().toStdString());
    if (!number) return;
    if (*number != 0) {
        if (auto* d = m_host.GetDriver()) d->ChangeScreen(m_host.GetViewerHandle(), *number);
    } else {
        // Zero is not sent to the viewer. Clearing the stored number makes the next update differ:
        // with the viewer on screen 3, UpdateState sees 3 against 0 and writes 3 back into the
        // edit.
        m_display.m_screenNo = 0;
    }
}

void CViewControlPanel::onTableChosen(int entry) {
    CSnapFrameDriver* d = m_host.GetDriver();
    if (d == nullptr) return;
    const int32_t h = m_host.GetViewerHandle();
    if (entry == 0) {
        d->SetMultiLanguageSynchronousMode(h);
    } else {
        // The viewer is taken out of the synchronous table mode before it is given a table number;
        // the tests check this order.
        d->SetMultiLanguageAsynchronousMode(h);
        d->SetMultiLanguageTableNo(h, entry);
    }
}

void CViewControlPanel::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // Moves made by LayoutAndPlace or while the panel is hidden are not the user's and must not
    // replace the stored position.
    if (m_placing || !isVisible()) return;
    m_display.m_panelX = x();
    m_display.m_panelY = y();
}

// The close is refused and turned into hiding, so the widgets and their state live on for the next
// showing. The cleared flag records on the display that the panel is off.
void CViewControlPanel::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    m_display.m_controlDisplay = 0;
}

}  // namespace fastchart
