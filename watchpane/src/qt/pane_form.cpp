// The monitor's Qt form: controls placed by the layout rules, the grid painted from the
// monitor's picture, and the user's input handed to the monitor.
#include "watchpane/pane_form.h"

#include "dialog_forms.h"
#include "pane_form_factory.h"

#include "watchpane/watch_pane_texts.h"

#include "platform_qt_widgets/widget_windows.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

namespace watchpane {

namespace {

// Shows one monitor as a Qt dialog and turns clicks, keys and scrolling into calls on its
// CWatchPane. Drawing is pulled: the monitor asks for a repaint through Invalidate, and paintEvent
// then fetches a fresh GridPicture sized to the window and draws it. That paint also leaves
// m_labelWidth behind, which hit testing and dialog placing use to find a cell, so they match the
// picture drawn last. Changes of command line or kind flow back to the edit box and radio buttons
// through ControlsChanged. The handlers that call the monitor first ask Pane() for it and do
// nothing when it is null.
constexpr int kLeft = 15;  // the label column's left edge
constexpr int kInitialWidth = 700;
constexpr int kInitialHeight = 520;

QString qtext(platform::UINT id) {
    return QString::fromStdString(watchpaneText(id));
}

// The size is passed along, so a zero byte inside a cell's text does not end it early.
QString fromText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Returns null when the form got no window handle. A form that is returned stays registered under
// its handle until DestroySite, which also schedules its deletion, so the caller does not delete
// it.
WatchPaneSite* CreatePaneForm(CWatchPane& pane) {
    QWidget* parent = pane.Owner() != 0 ? platform::qt::widgetOfWindow(pane.Owner()) : nullptr;
    auto* form = new PaneForm(pane, parent);
    if (form->Handle() == 0) {
        delete form;
        return nullptr;
    }
    // Others reach the monitor's widget by the handle the owner is told.
    platform::qt::registerWidgetWindow(form->Handle(), form);
    return form;
}

// A site that is not a PaneForm is passed over without an error.
void ShowPaneForm(WatchPaneSite* site) {
    if (auto* form = dynamic_cast<PaneForm*>(site)) form->show();
}

// The fonts are measured once here, and the layout, painting and hit testing all count in these
// metrics. Control ids serve as object names, written in decimal.
PaneForm::PaneForm(CWatchPane& pane, QWidget* parent) : QDialog(parent), CPaneWindow(pane) {
    setObjectName(QString::number(IDD_WATCHPANE));
    setWindowTitle(qtext(IDD_WATCHPANE));
    setModal(false);
    // Qt no longer clears the background with this set, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_displayFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontMetrics dialogMetrics(font());
    const QFontMetrics displayMetrics(m_displayFont);
    m_metrics.h = dialogMetrics.height();
    m_metrics.fontHeight = displayMetrics.height();
    int widest = 0;
    // The widest digit or capital sets the column pitch, so a cell of n such characters fits in n
    // * charWidth even if the font's advances differ.
    for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        widest = std::max(widest, displayMetrics.horizontalAdvance(QChar(c)));
    m_metrics.charWidth = widest;

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(kIdCmdEdit));
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setObjectName(QString::number(kIdScrollBar));
    const int ids[3] = {kIdPollingButton, kIdExitButton, kIdHelpButton};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QPushButton(
            qtext(controlTextId(IDD_WATCHPANE, static_cast<platform::UINT>(ids[i]))), this);
        m_buttons[i]->setObjectName(QString::number(ids[i]));
        // An auto-default button in a QDialog reacts to Enter pressed elsewhere in the dialog;
        // Enter in the edit box should lead to returnPressed alone.
        m_buttons[i]->setAutoDefault(false);
    }
    m_sizeGroup = new QButtonGroup(this);
    m_formatGroup = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        m_sizeRadios[i] = new QRadioButton(qtext(kSizeButtonTexts[i]), this);
        m_sizeRadios[i]->setObjectName(QString::number(kSizeButtonIds[i]));
        // The group id is the array index, so checkedId() can be used directly as RadioChoice's
        // size, and the format group below works the same way.
        m_sizeGroup->addButton(m_sizeRadios[i], i);
    }
    for (int i = 0; i < 4; ++i) {
        m_formatRadios[i] = new QRadioButton(qtext(kFormatButtonTexts[i]), this);
        m_formatRadios[i]->setObjectName(QString::number(kFormatButtonIds[i]));
        m_formatGroup->addButton(m_formatRadios[i], i);
    }

    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (CWatchPane* p = Pane()) p->OnOK(m_edit->text().toStdString(), false);
    });
    connect(m_buttons[0], &QPushButton::clicked, this, [this] {
        // Takes the focus away from the edit box before the dialog runs.
        m_buttons[0]->setFocus();
        if (CWatchPane* p = Pane()) p->OnOK(m_edit->text().toStdString(), true);
    });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] {
        if (CWatchPane* p = Pane()) p->OnClose();
    });
    // idClicked comes from clicks and not from setChecked, so loading the buttons in
    // ControlsChanged does not come back as a kind change.
    connect(m_sizeGroup, &QButtonGroup::idClicked, this, [this] { onKindClicked(); });
    connect(m_formatGroup, &QButtonGroup::idClicked, this, [this] { onKindClicked(); });
    connect(m_scrollBar, &QScrollBar::actionTriggered, this,
            [this](int action) { onScrollAction(action); });
    // Comes last because resizeEvent places the controls made above.
    resize(kInitialWidth, kInitialHeight);
}

PaneForm::~PaneForm() = default;

// update() only queues a paint, so several calls in a row end in one picture.
void PaneForm::Invalidate() {
    update();
}

// Paints before returning, unlike Invalidate; a hidden form has nothing to paint.
void PaneForm::UpdateNow() {
    if (isVisible()) repaint();
}

// Copies the monitor's command line and kind into the controls. NodeCheck calls it after each
// check of the command line, and onKindClicked calls it to bring the buttons back in line with the
// monitor.
void PaneForm::ControlsChanged() {
    CWatchPane* pane = Pane();
    if (pane == nullptr) return;
    m_loading = true;
    // setText moves the cursor and drops the undo history, so an unchanged text is left alone.
    if (m_edit->text().toStdString() != pane->CmdText())
        m_edit->setText(fromText(pane->CmdText()));
    const RadioChoice choice = pane->ShownRadios();
    // Both groups cleared first, then the buttons of the kind checked.
    m_sizeGroup->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is off while
    // the buttons are cleared and set.
    m_formatGroup->setExclusive(false);
    for (auto* r : m_sizeRadios) r->setChecked(false);
    for (auto* r : m_formatRadios) r->setChecked(false);
    // A negative size or format means that no button of that group is checked.
    if (choice.size >= 0) m_sizeRadios[choice.size]->setChecked(true);
    if (choice.format >= 0) m_formatRadios[choice.format]->setChecked(true);
    m_sizeGroup->setExclusive(true);
    m_formatGroup->setExclusive(true);
    m_loading = false;
    // Follows the radio buttons because it reads them to decide whether the format row is shown.
    placeControls();
    update();
}

// checkedId() is -1 for a group with nothing checked.
RadioChoice PaneForm::checkedRadios() const {
    return {m_sizeGroup->checkedId(), m_formatGroup->checkedId()};
}

// Qt has already checked the clicked button when this runs. The text in the edit box goes along
// with the new kind, so a kind click also enters a command line that was typed but not confirmed.
void PaneForm::onKindClicked() {
    CWatchPane* pane = Pane();
    if (pane == nullptr || m_loading) return;
    RadioChoice choice = checkedRadios();
    // A size without formats takes Signed with it, as the kind does.
    if (!FormatRowShown(choice)) choice.format = kFormatSigned;
    pane->KindChange(choice, m_edit->text().toStdString());
    // The monitor is asked for again because the kind change may have ended it. If KindChange
    // returned early, this puts the controls back to what the monitor really shows.
    if (Pane() != nullptr) ControlsChanged();
}

void PaneForm::placeControls() {
    const PaneLayout l = LayoutPane(m_metrics, width(), height());
    auto toQ = [](const PaneRect& r) { return QRect(r.left, r.top, r.width(), r.height()); };
    m_edit->setGeometry(toQ(l.edit));
    m_edit->setVisible(l.editShown);
    m_scrollBar->setGeometry(toQ(l.scrollBar));
    m_scrollBar->setVisible(l.scrollBarShown);
    for (int i = 0; i < 3; ++i) {
        m_buttons[i]->setGeometry(toQ(l.buttons[i]));
        m_buttons[i]->setVisible(l.buttonsShown);
    }
    const RadioChoice choice = checkedRadios();
    for (int i = 0; i < 6; ++i) {
        // Six size buttons fill two rows of three: i = 4 gives row 2 and place 1. Rows count from
        // 1, but rowShown from 0.
        const int row = i / 3 + 1;
        m_sizeRadios[i]->setGeometry(toQ(RadioRect(m_metrics, width(), row, i % 3, 3)));
        m_sizeRadios[i]->setVisible(l.rowShown[row - 1]);
    }
    for (int i = 0; i < 4; ++i) {
        m_formatRadios[i]->setGeometry(toQ(RadioRect(m_metrics, width(), 3, i, 4)));
        // The format row needs room in the layout and also a size that has formats, 16 or 32 bit.
        m_formatRadios[i]->setVisible(l.rowShown[2] && FormatRowShown(choice));
    }
}

void PaneForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeControls();
}

// Measures the real text widths instead of counting characters, so labels with narrow letters
// leave more room for cells.
int PaneForm::labelColumnWidth(const GridPicture& picture) const {
    const QFontMetrics fm(m_displayFont);
    int widest = fm.horizontalAdvance(fromText(picture.headerText));
    for (const std::string& label : picture.labels)
        widest = std::max(widest, fm.horizontalAdvance(fromText(label)));
    return widest;
}

// Builds the picture for the current window size and stores the label width it used in
// m_labelWidth. The caller must have checked that Pane() is not null.
GridPicture PaneForm::buildGrid(int& labelWidth) {
    CWatchPane* pane = Pane();
    const int lines = GridLines(m_metrics, height());
    // The label column depends on the labels, which depend on the columns: measure, then build
    // again when the labels came out wider.
    GridPicture picture = pane->BuildGrid(lines, GridCharColumns(m_metrics, width(), m_labelWidth));
    labelWidth = labelColumnWidth(picture);
    if (labelWidth != m_labelWidth) {
        m_labelWidth = labelWidth;
        picture = pane->BuildGrid(lines, GridCharColumns(m_metrics, width(), labelWidth));
        // The second build may have other labels, because its lines hold a different number of
        // cells; the larger width keeps them from being cut off.
        labelWidth = std::max(labelWidth, labelColumnWidth(picture));
        m_labelWidth = labelWidth;
    }
    return picture;
}

// Must follow buildGrid, because range and position depend on the grid sizes that BuildGrid
// stores. The blocker keeps the new values from being signalled as a scroll.
void PaneForm::loadScrollBar() {
    CWatchPane* pane = Pane();
    const QSignalBlocker block(m_scrollBar);
    m_scrollBar->setRange(0, pane->ScrollRange());
    // The heading line does not scroll, so a page is one less than the grid's lines, and at least
    // 1.
    m_scrollBar->setPageStep(std::max(1, GridLines(m_metrics, height()) - 1));
    m_scrollBar->setValue(pane->ScrollPosition());
}

// Draws the picture anew each time and records in m_painted the text it drew: the heads, one entry
// for each grid line, then the status line.
void PaneForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    CWatchPane* pane = Pane();
    m_painted.clear();
    if (pane == nullptr) return;
    const PaneLayout l = LayoutPane(m_metrics, width(), height());
    if (l.gridShown) {
        int labelWidth = 0;
        const GridPicture picture = buildGrid(labelWidth);
        painter.setFont(m_displayFont);
        painter.setPen(palette().buttonText().color());
        const int cellsLeft = kLeft + labelWidth;
        const int cw = m_metrics.charWidth;
        const int fh = m_metrics.fontHeight;
        auto textRect = [&](int x, int line, int chars) {
            return QRect(x, LineY(m_metrics, line), chars * cw, fh);
        };
        painter.drawText(QRect(kLeft, LineY(m_metrics, 0), labelWidth, fh),
                         Qt::AlignLeft | Qt::AlignVCenter, fromText(picture.headerText));
        QString header = fromText(picture.headerText);
        for (size_t i = 0; i < picture.columnHeads.size(); ++i) {
            const QString head = fromText(picture.columnHeads[i]);
            // Three characters hold a head such as "+0A".
            painter.drawText(textRect(cellsLeft + picture.columnHeadAt[i] * cw, 0, 3),
                             Qt::AlignLeft | Qt::AlignVCenter, head);
            header += head + " ";
        }
        m_painted << header.trimmed();
        std::vector<QString> lineTexts(picture.labels.size());
        for (size_t i = 0; i < picture.labels.size(); ++i) {
            lineTexts[i] = fromText(picture.labels[i]);
            painter.drawText(QRect(kLeft, LineY(m_metrics, static_cast<int>(i) + 1), labelWidth, fh),
                             Qt::AlignLeft | Qt::AlignVCenter, lineTexts[i]);
        }
        const bool text = pane->ShownKind() == tolapi::AppKindString;
        for (const GridCell& cell : picture.cells) {
            QString value = fromText(cell.text);
            // The stored 31 of a control character has no glyph of its own: a middle dot.
            if (text) value.replace(QChar(31), QChar(0x00B7));
            // A character running past its cell is drawn whole: the rectangle only places it.
            const QRect r = textRect(cellsLeft + cell.column * cw, cell.line, cell.width);
            painter.drawText(text ? r.adjusted(0, 0, 4 * cw, 0) : r,
                             (text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter |
                                 Qt::TextDontClip,
                             value);
            if (cell.line - 1 < static_cast<int>(lineTexts.size()))
                lineTexts[cell.line - 1] += value + (text ? "" : " ");
        }
        for (const QString& line : lineTexts) m_painted << line.trimmed();
        loadScrollBar();
    }
    // The status line uses the dialog's font, and it is drawn even where the grid has no room.
    painter.setFont(font());
    painter.setPen(palette().buttonText().color());
    const QString status = fromText(pane->StatusText());
    painter.drawText(QRect(l.status.left, l.status.top, l.status.width(), m_metrics.h),
                     Qt::AlignLeft | Qt::AlignVCenter, status);
    m_painted << status;
    if (l.gridShown) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(l.frame.left, l.frame.top, l.frame.width(), l.frame.height()));
    }
}

// The monitor decides the new position and its limits; the next paint loads the result back into
// the bar.
void PaneForm::onScrollAction(int action) {
    CWatchPane* pane = Pane();
    if (pane == nullptr) return;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            pane->OnVScroll(CWatchPane::kLineUp, 0);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            pane->OnVScroll(CWatchPane::kLineDown, 0);
            break;
        case QAbstractSlider::SliderPageStepSub:
            pane->OnVScroll(CWatchPane::kPageUp, 0);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            pane->OnVScroll(CWatchPane::kPageDown, 0);
            break;
        case QAbstractSlider::SliderToMinimum:
            pane->OnVScroll(CWatchPane::kTop, 0);
            break;
        case QAbstractSlider::SliderToMaximum:
            pane->OnVScroll(CWatchPane::kBottom, 0);
            break;
        case QAbstractSlider::SliderMove:
            // actionTriggered is sent before the bar's value is updated, so the new place must
            // come from sliderPosition().
            pane->OnVScroll(CWatchPane::kThumb, m_scrollBar->sliderPosition());
            break;
        default:
            break;
    }
}

// Gives the centre in the form's own coordinates, or returns false and leaves out alone when the
// offset is not in view. With a label width of 60, characters 8 wide, column 14 and a cell of 6, x
// is 15 + 60 + 112 + 24 = 211.
bool PaneForm::CellCentre(int offset, QPoint& out) {
    CWatchPane* pane = Pane();
    int line = 0;
    int column = 0;
    if (pane == nullptr || !pane->CellOfOffset(offset, line, column)) return false;
    const int width = CellWidth(pane->ShownKind(), pane->IntegerPlaces(),
                                pane->DecimalPlacesPlusOne(), pane->StringByteSize());
    out = QPoint(kLeft + m_labelWidth + column * m_metrics.charWidth +
                     width * m_metrics.charWidth / 2,
                 LineY(m_metrics, line) + m_metrics.fontHeight / 2);
    return true;
}

void PaneForm::mouseDoubleClickEvent(QMouseEvent* event) {
    CWatchPane* pane = Pane();
    if (pane == nullptr) return;
    const QPoint p = event->position().toPoint();
    const int top = LineY(m_metrics, 0);
    const int cellsLeft = kLeft + m_labelWidth;
    // Points above or left of the cells are dropped before dividing, since -5 / 8 is 0 in C++ and
    // would count as the first column. The test for zero sizes keeps the division defined.
    if (p.y() < top || p.x() < cellsLeft || m_metrics.fontHeight <= 0 || m_metrics.charWidth <= 0)
        return;
    pane->OnLButtonDblClk((p.y() - top) / m_metrics.fontHeight,
                          (p.x() - cellsLeft) / m_metrics.charWidth);
}

void PaneForm::keyPressEvent(QKeyEvent* event) {
    // Enter belongs to the edit box and the buttons; Escape does not hide a modeless monitor.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PaneForm::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from hiding the form; whether it closes is up to OnClose, which
    // goes through DestroySite.
    event->ignore();
    if (CWatchPane* pane = Pane()) pane->OnClose();
}

void PaneForm::DestroySite() {
    // The handle is needed here, so the form is unregistered before the base class gives the site
    // up.
    platform::qt::unregisterWidgetWindow(Handle());
    CPaneWindow::DestroySite();
    hide();
    // This can run inside one of the form's own handlers, such as the Exit click, so the form is
    // deleted later from the event loop.
    deleteLater();
}

int PaneForm::RunPollingTime(CPollingTimeDlg& dialog) {
    PollingTimeForm form(dialog, this);
    return form.DoModal();
}

int PaneForm::RunInputData(CInputDataDlg& dialog) {
    QPoint at;
    const PaneLayout l = LayoutPane(m_metrics, width(), height());
    if (dialog.CellVisible()) {
        at = QPoint(kLeft + m_labelWidth + dialog.CellColumn() * m_metrics.charWidth,
                    LineY(m_metrics, dialog.CellLine()));
    } else {
        // A cell that is not in view has no place, so the dialog goes to the lower left corner of
        // the grid's frame.
        at = QPoint(l.frame.left, l.frame.bottom);
    }
    InputDataForm form(dialog, this, mapToGlobal(at));
    return form.DoModal();
}

}  // namespace watchpane
