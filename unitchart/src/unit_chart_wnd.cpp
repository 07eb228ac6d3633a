// The device table window: font and sizes, the update from the calculator, painting, paging,
// dragging and sizing. Every number comes from chart_geometry.h.
#include "unitchart/unit_chart_wnd.h"

#include "unitchart/strings.h"
#include "unitchart/table_text.h"
#include "unitchart/unit_chart.h"
#include "qt_colors.h"

#include "chartkit/chart_kit.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace unitchart {
namespace {


// Shows one device table as a child widget that fetches its rows, fits its columns and size to
// them, and draws itself on the screen or into a painter handed to it. Create has to run after the
// constructor: it makes the buttons and measures the font, on which the metrics and so the later
// sizes rest. An update then runs from the calculator's result through column widths and window
// size to a repaint. The columns and settings belong to the display and are changed in place,
// while the calculated result belongs to the window.
QRect rectOf(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// kLineNone has no case and would come out solid, so Paint tests for it before it draws the rules.
Qt::PenStyle penStyleOf(int32_t style) {
    switch (style) {
    case kLineDash: return Qt::DashLine;
    case kLineDot: return Qt::DotLine;
    case kLineDashDot: return Qt::DashDotLine;
    case kLineDashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

QString text(platform::UINT id) {
    return QString::fromStdString(unitchartStrings().text(id));
}

}  // namespace

CUnitChartWnd::CUnitChartWnd(CUnitChart* display, int mode, chartkit::STallyScope* view,
                             QWidget* parent, CUnitScopeData* columns, SDrawSettingParams* settings)
    : QWidget(parent), m_display(display), m_mode(mode), m_columns(columns), m_settings(settings) {
    setObjectName(QString::number(kDlgUnitChartWnd));
    m_pointers.InitDBPtr(view);
    // Up to one column counts as not filled yet, so columns loaded from an archive are kept and
    // defaults are made for the rest.
    if (m_columns->GetSize() <= 1) {
        chartkit::CDataSource* source = m_pointers.m_source;
        SColumnSource defaults;
        // Without a source the count is 0. The two callbacks below use source unchecked, so they
        // may be called for indexes below this count only.
        defaults.count = source != nullptr ? static_cast<int>(source->GetPropertyCount()) : 0;
        defaults.propertyId = [source](int i) {
            return source->GetPropertyID(static_cast<DWORD>(i));
        };
        defaults.alias = [source](int i) {
            const char* alias = source->GetAbsFieldPropertyAilas(static_cast<DWORD>(i));
            // A std::string must not be built from a null pointer, so a missing alias becomes an
            // empty one.
            return std::string(alias != nullptr ? alias : "");
        };
        defaults.graphTitle = unitchartStrings().text(kStrGraphTitle);
        DefaultColumns(*m_columns, defaults);
    }
    setAutoFillBackground(false);
    setMouseTracking(false);
}

CUnitChartWnd::~CUnitChartWnd() {
    // recompute stores the calculator's result in m_result, and it is released here with the
    // calculator's own function.
    chartkit::CGraphCalculator::FreeCalculateSimpleTypeResult(m_result);
}

bool CUnitChartWnd::IsVerticalFace() const {
    return TableFaceOf(m_settings->faceName).vertical;
}

QFont CUnitChartWnd::TableFont() const {
    QFont f = font();
    f.setFamily(TableFaceOf(m_settings->faceName).family);
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    // -(size x dpi / 72) rounded in one step, as a pixel height.
    const int pixels = static_cast<int>(std::lround(m_settings->faceSize * dpi / 72.0));
    // Qt accepts only pixel sizes above 0, so a face size of 0 or less still gives a font one
    // pixel high.
    f.setPixelSize(std::max(1, pixels));
    f.setWeight(m_settings->bold != 0 ? QFont::Bold : QFont::Normal);
    f.setItalic(m_settings->italic != 0);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

SChartMetrics CUnitChartWnd::Metrics() const {
    // Before Create there is no button and the size is empty, so metrics taken that early leave no
    // room for the buttons.
    const SChartSize back = buttonSize(m_back);
    return MetricsOf(*m_settings, back.cx, back.cy);
}

SChartSize CUnitChartWnd::buttonSize(QPushButton* button) const {
    if (button == nullptr) return {};
    const QSize hint = button->sizeHint();
    return {hint.width(), hint.height()};
}

void CUnitChartWnd::measure() {
    const QFontMetrics metrics(TableFont());
    // Metrics reads the text size from the settings and not from the font, so this has to run
    // again after a font change before sizes are worked out.
    StoreTextSize(*m_settings, metrics.horizontalAdvance(QLatin1Char('M')), metrics.height());
}

void CUnitChartWnd::Create() {
    m_back = new QPushButton(text(kCtlBack), this);
    m_back->setObjectName(QString::number(kCtlBack));
    m_next = new QPushButton(text(kCtlNext), this);
    m_next->setObjectName(QString::number(kCtlNext));
    connect(m_back, &QPushButton::clicked, this, [this] { OnBack(); });
    connect(m_next, &QPushButton::clicked, this, [this] { OnNext(); });
    measure();
    // A stored 0 stands for no choice yet. The default needs the button and the measured text,
    // which is why it is worked out only now.
    if (m_settings->linePerPage == 0) m_settings->linePerPage = DefaultLinesPerPage(Metrics());
    m_linesPerPage = m_settings->linePerPage;
    recompute();
    sizeToTable();
    // The places are taken from the window's current width and height, so the window gets its size
    // first.
    placeButtons();
    showButtons();
    // Set last, so that a size or move event arriving during the steps above is not taken for a
    // change by the user.
    m_initialised = true;
}

chartkit::CGDBField* CUnitChartWnd::RowField(int row) const {
    // The row counts from the start of the whole result, not of the page. Without a result or
    // outside its rows there is no field.
    if (m_result == nullptr || row < 0 || row >= m_rowCount) return nullptr;
    const chartkit::SSimpleTypeEntry* entries = m_result->entries();
    chartkit::SSimpleTypeEntry entry;
    // memcpy reads the entry byte by byte and so makes no demand on how the entries are aligned in
    // the result.
    std::memcpy(&entry, &entries[row], sizeof entry);
    return chartkit::FieldOfKey(entry.field);
}

std::string CUnitChartWnd::RowText(int row, DWORD propertyId) const {
    chartkit::CGDBField* field = RowField(row);
    if (field == nullptr) return {};
    // The value has its own text conversion; other properties are looked up by id, and one that
    // the field lacks gives an empty text.
    if (propertyId == chartkit::kPropValue) return field->toPropertyValue();
    DWORD at = 0;
    chartkit::CGDBProperty* p = field->FindFieldProperty2(propertyId, at);
    return p != nullptr ? p->toString() : std::string();
}

void CUnitChartWnd::recompute() {
    chartkit::CGraphCalculator* calculator = m_pointers.m_calculator;
    if (calculator == nullptr) return;
    if (calculator->CalculateSimpleType(m_mode, m_result) != 0 || m_result == nullptr) return;
    m_rowCount = static_cast<int>(m_result->count);
    // With no rows the page position, the widths and a pending width request stay as they are
    // until rows arrive.
    if (m_rowCount == 0) return;
    // Lowers the window's own line count and the first row to what exists: 25 rows with 30 lines
    // from row 40 become 25 lines from row 24. The linePerPage setting keeps the chosen number.
    LimitToRows(m_rowCount, m_linesPerPage, m_settings->nowDispLineNo);
    UpdateWidths(*m_columns, m_rowCount,
                 [this](int row, DWORD id) { return RowText(row, id); }, m_recomputeWidths,
                 Metrics().charWidth);
    // The request holds for one successful update; after it the columns can only grow again.
    m_recomputeWidths = false;
}

void CUnitChartWnd::UpdateTable() {
    recompute();
    placeButtons();
    sizeToTable();
    showButtons();
    update();
}

void CUnitChartWnd::Apply() {
    // Hiding, showing or moving a column shifts the ones after it, so the starts are renewed
    // before the size is taken from them.
    ComputeStarts(*m_columns);
    sizeToTable();
    // Back to (5, 5) when the window lies wholly outside its parent.
    if (x() + width() < 0 || y() + height() < 0) {
        // The settings are written before the move, so moveEvent finds the same position there and
        // does not report a change.
        m_settings->dlgPointX = kButtonMargin;
        m_settings->dlgPointY = kButtonMargin;
        move(kButtonMargin, kButtonMargin);
    }
    placeButtons();
    showButtons();
    update();
}

void CUnitChartWnd::sizeToTable() {
    const SChartSize size = WindowSize(Metrics(), *m_columns, m_linesPerPage);
    // Our own move and size change no settings; a hidden widget gets their events only when it
    // is shown, so they are recognised by their values.
    m_ownSize = QSize(size.cx, size.cy);
    setGeometry(m_settings->dlgPointX, m_settings->dlgPointY, size.cx, size.cy);
}

void CUnitChartWnd::placeButtons() {
    // Both buttons are made together in Create, so testing one is enough.
    if (m_back == nullptr) return;
    const SButtonPlaces places = PlaceButtons(width(), height(), buttonSize(m_back), buttonSize(m_next));
    m_back->setGeometry(rectOf(places.back));
    m_next->setGeometry(rectOf(places.next));
}

void CUnitChartWnd::showButtons() {
    if (m_back == nullptr) return;
    const SPaging paging = PagingOf(m_settings->nowDispLineNo, m_linesPerPage, m_rowCount);
    m_back->setVisible(paging.backShown);
    m_next->setVisible(paging.nextShown);
}

void CUnitChartWnd::modified() {
    if (m_display != nullptr) m_display->SetModify();
}

void CUnitChartWnd::OnBack() {
    // PageBack stops at row 0: from row 5 with 10 lines it gives 0, not -5.
    m_settings->nowDispLineNo = PageBack(m_settings->nowDispLineNo, m_linesPerPage);
    showButtons();
    update();
    modified();
}

void CUnitChartWnd::OnNext() {
    // PageNext is not told the number of rows, so this test is what keeps the first row inside the
    // table.
    if (PagingOf(m_settings->nowDispLineNo, m_linesPerPage, m_rowCount).nextShown) {
        m_settings->nowDispLineNo = PageNext(m_settings->nowDispLineNo, m_linesPerPage);
    }
    showButtons();
    update();
    modified();
}

void CUnitChartWnd::Paint(QPainter& p) {
    const SChartMetrics m = Metrics();
    const SDrawSettingParams& s = *m_settings;
    // The painter may belong to the caller, as in printing, so its state is put back at the end.
    p.save();
    p.fillRect(QRect(0, 0, width(), height()), Qt::white);
    p.fillRect(QRect(0, 0, kPageWidth, kPageHeight), Qt::white);
    p.setClipRect(QRect(0, 0, width(), height()));
    const QFont font = TableFont();
    const bool vertical = IsVerticalFace();
    auto drawCell = [&](const RECT& cell, const std::string& t, COLORREF fore, COLORREF back) {
        const QRect r = rectOf(cell);
        p.fillRect(r, colorOf(back));
        p.save();
        // Cuts a long text at its cell while keeping the window's clip in force; replacing that
        // clip would let a cell draw beyond the window.
        p.setClipRect(r, Qt::IntersectClip);
        p.setPen(colorOf(fore));
        DrawTableText(p, font, vertical, r.left(), r.top() + s.lineFeedSize, QString::fromStdString(t));
        p.restore();
    };
    // Title row.
    for (const SUnitScopeColumn& c : m_columns->columns) {
        // A hidden column is skipped here, in the data rows and in the starts, so the visible ones
        // stand side by side.
        if (c.visible == 0) continue;
        drawCell(CellRect(m, c, -1), c.title, s.titleTextColor, s.titleBackColor);
    }
    // Data rows of the page.
    for (int k = 0; k < m_linesPerPage; ++k) {
        const int row = s.nowDispLineNo + k;
        // The last page may be short: with 25 rows, first row 20 and 10 lines, the loop ends after
        // five rows.
        if (row >= m_rowCount) break;
        chartkit::CGDBField* field = RowField(row);
        if (field == nullptr) continue;
        const SUnitScopeColumn* bar = nullptr;
        for (const SUnitScopeColumn& c : m_columns->columns) {
            if (c.visible == 0) continue;
            // Property id 0 marks the graph column. It has no text, so it is set aside and drawn
            // from the limits and the value after the row's texts.
            if (c.propertyId == 0) {
                bar = &c;
                continue;
            }
            drawCell(CellRect(m, c, k), CellText(c.propertyId, field->GetErrorCode(), RowText(row, c.propertyId)),
                     s.dataTextColor, s.dataBackColor);
        }
        if (bar != nullptr) {
            SBarInput in;
            in.dataType = field->GetPropertyDeviceDataType();
            in.upper = field->GetUpperLimitValue();
            in.alarmUpper = field->GetUpperAlarmLimitValue();
            in.alarmLower = field->GetUpperAlarmLowerLimitValue();
            in.lower = field->GetLowerLimitValue();
            in.value = field->GetPropertyValue();
            in.error = field->GetErrorCode();
            const RECT cell = CellRect(m, *bar, k);
            const SBarDrawing d = BarOf(in, cell, s);
            // Background and bar are decided separately: a field with an error gets a filled cell
            // without a bar, a text type gets neither.
            if (d.background) p.fillRect(rectOf(cell), colorOf(s.dataBackColor));
            if (d.shape != EBarShape::None) p.fillRect(rectOf(d.rect), colorOf(d.color));
        }
    }
    // Rule lines.
    if (s.lineMode != kLineNone) {
        QPen pen(colorOf(s.lineColor));
        pen.setStyle(penStyleOf(s.lineMode));
        pen.setWidth(s.lineWidth);
        p.setPen(pen);
        // Lets the cell colours show through the gaps of a dashed or dotted line.
        p.setBackgroundMode(Qt::TransparentMode);
        for (const SLine& l : RuleLines(m, *m_columns, m_rowCount, s.nowDispLineNo, m_linesPerPage)) {
            p.drawLine(l.x1, l.y1, l.x2, l.y2);
        }
    }
    // Size grip.
    for (const SLine& l : SizeGripLines(width(), height())) {
        p.setPen(QPen(colorOf(l.color), 1));
        p.drawLine(l.x1, l.y1, l.x2, l.y2);
    }
    p.restore();
}

void CUnitChartWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Paint(p);
}

void CUnitChartWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_initialised || event->size() == m_ownSize) return;
    // The invalid size matches no later event, so a return to the former size by dragging also
    // counts as the user's.
    m_ownSize = QSize();
    // Turns the new height into whole lines; with rows 20 high and a button 24 high, 271 pixels
    // give 11 lines and 270 give 10.
    m_linesPerPage = LinesPerPageForClient(Metrics(), height());
    m_settings->linePerPage = m_linesPerPage;
    placeButtons();
    showButtons();
    update();
    modified();
}

void CUnitChartWnd::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!m_initialised) return;
    // A move made by the window itself follows settings that already hold the position, so only a
    // move from elsewhere passes this test.
    if (x() == m_settings->dlgPointX && y() == m_settings->dlgPointY) return;
    m_settings->dlgPointX = x();
    m_settings->dlgPointY = y();
    modified();
}

void CUnitChartWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    m_drag = HitTest(at.x(), at.y(), width(), height()) == EHit::BottomRight ? Drag::Size : Drag::Move;
    // Global coordinates are needed because the window moves under the pointer, and positions
    // relative to it would shift with it.
    m_dragStart = event->globalPosition().toPoint();
    m_dragGeometry = geometry();
    raise();
    update();
}

void CUnitChartWnd::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag == Drag::None) return;
    // The distance is measured from the start of the drag, so steps lost at a size limit do not
    // add up.
    const QPoint delta = event->globalPosition().toPoint() - m_dragStart;
    if (m_drag == Drag::Move) {
        move(m_dragGeometry.topLeft() + delta);
        return;
    }
    const STrackLimits limits = TrackLimits(Metrics(), *m_columns);
    // std::clamp is undefined when its lower bound exceeds the upper one, as a table wider than
    // the tracking maximum would cause; std::max then raises the upper bound to the minimum.
    const int w = std::clamp(m_dragGeometry.width() + delta.x(), limits.minimum.cx,
                             std::max(limits.minimum.cx, limits.maximum.cx));
    const int h = std::clamp(m_dragGeometry.height() + delta.y(), limits.minimum.cy,
                             std::max(limits.minimum.cy, limits.maximum.cy));
    // resizeEvent does the rest: it derives the lines per page from the height and stores them.
    resize(w, h);
}

void CUnitChartWnd::mouseReleaseEvent(QMouseEvent* event) {
    m_drag = Drag::None;
    QWidget::mouseReleaseEvent(event);
}

}  // namespace unitchart
