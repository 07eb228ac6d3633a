// LayoutForge's window: controls from the design's twips, the list of areas, the check timer.
#include "report_editor_qt/dialog_edit_template.h"

#include "report_editor/editor_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

namespace report_editor::qt {
namespace {

// Shows the template editor's state in Qt widgets and turns user actions into model commands. The
// constructor builds and wires the controls; load() adds fonts and captions, measures the margins
// and makes the first sync(). After that a timer tick, or a click other than Help, runs a model
// command and then sync(), which takes list rows, check box, timer state and closing back from the
// model. Until load() has run, resizing and the model's show requests are ignored.
QString text(uint32_t id) { return QString::fromStdString(EditorText(id)); }

// Whole pixels, the remainder dropped: a column of 1600 twips becomes 106 pixels, one of 2000
// becomes 133.
int px(int32_t twips) { return twips / kTwipsPerPixel; }

QRect pixels(const ControlRect& r) {
    return QRect(px(r.left), px(r.top), px(r.width), px(r.height));
}

// Column widths in twips (index order).
constexpr int32_t kColumnWidths[kAreaColumns] = {1600, 1600, 1600, 1600, 1600, 1600, 1600, 2000};

}  // namespace

DialogEditTemplate::DialogEditTemplate(DialogEditTemplateModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName("DialogEditTemplate");
    m_insert = new QPushButton(this);
    m_insert->setObjectName("CommandInsert");
    m_insert->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    m_settings = new QPushButton(this);
    m_settings->setObjectName("CommandProcessEdit");
    m_settings->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_display = new QCheckBox(this);
    m_display->setObjectName("CheckState");
    m_display->setChecked(true);
    m_list = new QTreeWidget(this);
    m_list->setObjectName("ListViewObject");
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setColumnCount(kAreaColumns);
    // Mouse events of an item view arrive at its viewport, so the filter that notes button and
    // modifiers has to sit there.
    m_list->viewport()->installEventFilter(this);
    m_ok = new QPushButton(this);
    m_ok->setObjectName("CommandSave");
    m_ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName("CommandExit");
    m_cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_help = new QPushButton(this);
    m_help->setObjectName("CommandHelp");
    m_help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    m_timer = new QTimer(this);
    m_timer->setObjectName("TimerExcelCheck");
    m_timer->setInterval(kCheckIntervalMs);

    const std::pair<QWidget*, uint32_t> topics[] = {
        {m_insert, kHelpInsert}, {m_display, kHelpDisplay}, {m_ok, kHelpOk},
        {m_cancel, kHelpCancel}, {m_settings, kHelpSettings}, {m_list, kHelpList},
        {m_help, kHelpHelp}};
    // The topic travels as a property of the widget, so eventFilter() can answer F1 without a
    // table of its own.
    for (const auto& [widget, topic] : topics) {
        widget->setProperty("helpTopic", topic);
        widget->installEventFilter(this);
    }

    connect(m_insert, &QPushButton::clicked, this, [this] {
        m_model.AddArea();
        sync();
    });
    connect(m_settings, &QPushButton::clicked, this, [this] {
        m_model.Settings();
        sync();
    });
    // Bound to clicked, not toggled: the setChecked() in sync() emits toggled on a change and
    // would send the model's own state back to it as a command.
    connect(m_display, &QCheckBox::clicked, this, [this](bool on) {
        m_model.SetAreaDisplay(on);
        sync();
    });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_model.Ok();
        sync();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_model.Cancel();
        sync();
    });
    connect(m_help, &QPushButton::clicked, this, [this] { m_model.Help(kHelpHelp); });
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        m_model.ListItemClick(m_list->indexOfTopLevelItem(item) + 1);
        sync();
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // The signal carries no button or modifiers, so those noted by eventFilter() are used: 1
        // for the left button, else 0, and 1 for any modifier held, else 0. Rows are counted from
        // 1, so index 0 is passed as 1.
        const int16_t button = m_lastButton == Qt::LeftButton ? 1 : 0;
        const int16_t shift = m_lastModifiers == Qt::NoModifier ? 0 : 1;
        m_model.ListDoubleClick(m_list->indexOfTopLevelItem(item) + 1, button, shift);
        sync();
    });
    connect(m_timer, &QTimer::timeout, this, &DialogEditTemplate::tick);
    m_model.SetWindowShowHandler([this](bool show) {
        if (!m_loaded) return;
        show ? this->show() : hide();
    });

    setGeometry(x(), y(), px(kDesignWidth), px(kDesignHeight));
    placeControls();
}

// The handler captured this window and the model can outlive it, so the handler is emptied before
// the window goes.
DialogEditTemplate::~DialogEditTemplate() { m_model.SetWindowShowHandler({}); }

void DialogEditTemplate::placeControls() {
    m_insert->setGeometry(pixels(kInsertRect));
    m_settings->setGeometry(pixels(kSettingsRect));
    m_display->setGeometry(pixels(kDisplayRect));
    m_list->setGeometry(pixels(kListRect));
    m_ok->setGeometry(pixels(kOkRect));
    m_cancel->setGeometry(pixels(kCancelRect));
    m_help->setGeometry(pixels(kHelpRect));
}

void DialogEditTemplate::load() {
    QFont font(text(kTextFontName));
    font.setPointSize(EditorText(kTextFontSize) == "8" ? 8 : 9);
    for (QWidget* w : std::initializer_list<QWidget*>{m_insert, m_display, m_ok, m_cancel,
                                                      m_settings, m_list})
        w->setFont(font);
    setWindowTitle(text(kTextWindow));
    m_insert->setText(text(kTextAddArea));
    m_display->setText(text(kTextAreaDisplay));
    m_ok->setText(text(kTextOk));
    m_cancel->setText(text(kTextCancel));
    m_settings->setText(text(kTextSettings));
    m_help->setText(text(kTextHelp));
    QStringList headers;
    for (int i = 0; i < kAreaColumns; ++i) headers << text(kTextFirstColumn + static_cast<uint32_t>(i));
    m_list->setHeaderLabels(headers);
    for (int i = 0; i < kAreaColumns; ++i) m_list->setColumnWidth(i, px(kColumnWidths[i]));
    // Measured from the controls as placed, in twips again: at the design size the bottom margin
    // is 5760 - 1200 - 3975 = 585 and the side margin 8490 - 8295 = 195.
    m_margins = MeasureMargins(width() * kTwipsPerPixel, height() * kTwipsPerPixel,
                               ControlRect{m_list->x() * kTwipsPerPixel,
                                           m_list->y() * kTwipsPerPixel,
                                           m_list->width() * kTwipsPerPixel,
                                           m_list->height() * kTwipsPerPixel});
    m_loaded = true;
    sync();
}

// Rebuilds the rows in the model's order, which the click handlers rely on when they turn an
// item's index into a row number. Clearing also drops the selection.
void DialogEditTemplate::fillList() {
    m_list->clear();
    for (const AreaListRowRef& row : m_model.Rows()) {
        QStringList texts;
        for (const std::string& t : row->texts) texts << QString::fromStdString(t);
        m_list->addTopLevelItem(new QTreeWidgetItem(texts));
    }
}

void DialogEditTemplate::sync() {
    // m_shownVersion starts at the largest 64-bit value, so the first call finds a difference and
    // fills the list; later calls rebuild it when the version has moved, not on every tick.
    if (m_model.ListVersion() != m_shownVersion) {
        m_shownVersion = m_model.ListVersion();
        fillList();
    }
    m_display->setChecked(m_model.AreaDisplayChecked());
    if (m_model.Closed()) {
        m_timer->stop();
        close();
        // Without this return the lines below could start the timer again for a closed model.
        return;
    }
    // start() on a running QTimer begins its interval anew, so frequent clicks would keep putting
    // off the next tick.
    if (m_model.TimerEnabled() && !m_timer->isActive()) m_timer->start();
    if (!m_model.TimerEnabled()) m_timer->stop();
}

void DialogEditTemplate::tick() {
    m_model.Tick();
    sync();
}

// Runs for the user's close as well as for the close() in sync(). The model decides through
// QueryClose(); a refusal leaves the window open and the timer as it was.
void DialogEditTemplate::closeEvent(QCloseEvent* event) {
    if (m_model.QueryClose()) {
        m_timer->stop();
        event->accept();
        if (m_closed) m_closed();
    } else {
        event->ignore();
    }
}

void DialogEditTemplate::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_loaded) return;
    auto twips = [](const QWidget* w) {
        return ControlRect{w->x() * kTwipsPerPixel, w->y() * kTwipsPerPixel,
                           w->width() * kTwipsPerPixel, w->height() * kTwipsPerPixel};
    };
    const WindowLayout layout =
        ResizeLayout(width() * kTwipsPerPixel, height() * kTwipsPerPixel, m_margins, twips(m_list),
                     twips(m_ok), twips(m_cancel), twips(m_help));
    for (QWidget* w : std::initializer_list<QWidget*>{m_list, m_ok, m_cancel, m_help})
        w->setVisible(layout.lowerVisible);
    // The hidden controls keep their old geometry, so the next resize still reads their usual
    // sizes from them.
    if (!layout.lowerVisible) return;
    m_list->setGeometry(pixels(layout.list));
    m_ok->setGeometry(pixels(layout.ok));
    m_cancel->setGeometry(pixels(layout.cancel));
    m_help->setGeometry(pixels(layout.help));
}

bool DialogEditTemplate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        const QVariant topic = watched->property("helpTopic");
        if (topic.isValid()) {
            m_model.Help(topic.toUInt());
            return true;
        }
    }
    // Qt sends the second press of a double click as its own event type, so both types are noted.
    // The event then goes on to the list, whose signals follow.
    if (watched == m_list->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                          event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_lastButton = mouse->button();
        m_lastModifiers = mouse->modifiers();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace report_editor::qt
