// The write pattern page's Qt form (see design_page_form.h).
#include "actions_csv_qt/design_page_form.h"

#include "actions/csv/csv_texts.h"
#include "actions_qt/help_viewer.h"

#include "actions/common/action_helpers.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace actions::csv::qt {

namespace {

// Builds the dialog over a DesignPage and carries values both ways between widgets and model. The
// model decides: the range, OK and Back handlers first copy the widgets into it with takeValues,
// then call the model method for that click. After a pattern or range click, refresh writes the
// model back, so checks, texts and enabled states follow what the model settled on. The pattern
// pictures are drawn in code and act as large buttons for the options below them.
QString text(uint32_t id) {
    return QString::fromStdString(csvTexts().text(id));
}

// A picture that selects its pattern when clicked.
class PatternPicture : public QLabel {
public:
    // The click goes out through a callback instead of a signal, so the class needs no Q_OBJECT.
    // What the callback captures must live as long as the label; the form's lambdas capture the
    // form, which owns the label.
    PatternPicture(int pattern, std::function<void()> clicked, QWidget* parent)
        : QLabel(parent), m_clicked(std::move(clicked)) {
        setPixmap(QPixmap::fromImage(patternPicture(pattern)));
        setFixedSize(74, 94);
        setObjectName(QString("Image%1").arg(pattern));
    }

protected:
    void mousePressEvent(QMouseEvent*) override { m_clicked(); }

private:
    std::function<void()> m_clicked;
};

// `direction` must have length 1: the head reaches 8 pixels back from the tip and 5 to either
// side. Tip (66, 69) with direction (1, 0) gives back (58, 69) and side (0, 5), hence the corners
// (58, 74) and (58, 64).
void arrowHead(QPainter& painter, QPointF tip, QPointF direction) {
    const QPointF back = tip - direction * 8;
    const QPointF side(-direction.y() * 5, direction.x() * 5);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(back + side);
    head.lineTo(back - side);
    head.closeSubpath();
    painter.fillPath(head, Qt::black);
}

}  // namespace

QImage patternPicture(int pattern) {
    QImage image(74, 94, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the white ground must be filled in before
    // painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 3));
    // The strokes end 10 pixels before the arrow's tip, for example at x 56 for a tip at 66, so
    // that the 3 pixel pen does not blunt the point.
    switch (pattern) {
    case 1:  // a "Z": along a row, back to the next row's start, along it
        painter.drawPolyline(QPolygonF({{10, 25}, {62, 25}, {12, 69}, {56, 69}}));
        arrowHead(painter, {66, 69}, {1, 0});
        break;
    case 2:
        painter.drawLine(QPointF(10, 47), QPointF(56, 47));
        arrowHead(painter, {66, 47}, {1, 0});
        break;
    case 3:  // an "N" on its side: down a column, up to the next column's top, down it
        painter.drawPolyline(QPolygonF({{22, 12}, {22, 80}, {52, 14}, {52, 74}}));
        arrowHead(painter, {52, 84}, {0, 1});
        break;
    default:
        painter.drawLine(QPointF(37, 12), QPointF(37, 74));
        arrowHead(painter, {37, 84}, {0, 1});
        break;
    }
    return image;
}

DesignPageForm::DesignPageForm(DesignPage& model, DesignPage::RangePicker picker, QWidget* parent)
    : QDialog(parent), m_model(model), m_picker(std::move(picker)) {
    setWindowTitle(text(kTextSettingParameters));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text(kTextSelectPattern), this));

    auto* patterns = new QGroupBox(this);
    patterns->setObjectName("Frame1");
    auto* patternGrid = new QGridLayout(patterns);
    auto* patternGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        // Patterns count from 1 and the array from 0: i = 2 ties "Image3", "type3" and pattern 3
        // to m_patterns[2].
        const int16_t number = static_cast<int16_t>(i + 1);
        auto* button = new QRadioButton(patterns);
        button->setObjectName(QString("type%1").arg(number));
        patternGroup->addButton(button);
        m_patterns[i] = button;
        auto* picture = new PatternPicture(number, [this, number] {
            m_model.clickPattern(number);
            refresh();
        }, patterns);
        patternGrid->addWidget(picture, 0, i, Qt::AlignHCenter);
        patternGrid->addWidget(button, 1, i, Qt::AlignHCenter);
        // clicked is emitted for user clicks and not by setChecked, so refresh can check options
        // without re-entering the handler.
        connect(button, &QRadioButton::clicked, this, [this, number] {
            m_model.clickPattern(number);
            refresh();
        });
    }
    layout->addWidget(patterns);

    auto* range = new QGroupBox(this);
    range->setObjectName("Frame2");
    auto* rangeGrid = new QGridLayout(range);
    m_all = new QRadioButton(text(kTextUseAllCells), range);
    m_all->setObjectName("A1");
    m_range = new QRadioButton(text(kTextUseRange), range);
    m_range->setObjectName("sitei");
    m_start = new QLineEdit(range);
    m_start->setObjectName("CellStart");
    m_end = new QLineEdit(range);
    m_end->setObjectName("CellEnd");
    m_pick = new QPushButton(text(kTextUseSheet), range);
    m_pick->setObjectName("templ");
    rangeGrid->addWidget(m_all, 0, 0, 1, 3);
    rangeGrid->addWidget(m_range, 1, 0, 1, 3);
    rangeGrid->addWidget(m_start, 2, 0);
    rangeGrid->addWidget(new QLabel("-", range), 2, 1);
    rangeGrid->addWidget(m_end, 2, 2);
    rangeGrid->addWidget(m_pick, 3, 0, 1, 3);
    layout->addWidget(range);
    connect(m_all, &QRadioButton::clicked, this, [this] {
        // Values are taken first because refresh rewrites both cell boxes from the model; text
        // typed since the last take would be lost.
        takeValues();
        m_model.clickAllCells();
        refresh();
    });
    connect(m_range, &QRadioButton::clicked, this, [this] {
        takeValues();
        m_model.clickDesignatedRange();
        refresh();
        // Focus comes after refresh, since a disabled box cannot take it and refresh is what
        // enables the box.
        m_start->setFocus();
    });
    connect(m_pick, &QPushButton::clicked, this, [this] {
        takeValues();
        // The form is disabled while the picker runs, so clicks cannot change the model in the
        // middle of a pick.
        setEnabled(false);
        m_model.pickRange(m_picker);
        setEnabled(true);
        refresh();
    });

    // Radio buttons exclude each other among siblings, so each pair needs a box of its own; in a
    // shared parent, checking one pair would clear another.
    const auto pair = [this, layout](const char* name, uint32_t onText, const char* onName,
                                     uint32_t offText, const char* offName) {
        auto* box = new QGroupBox(this);
        box->setObjectName(name);
        auto* row = new QHBoxLayout(box);
        auto* on = new QRadioButton(text(onText), box);
        on->setObjectName(onName);
        auto* off = new QRadioButton(text(offText), box);
        off->setObjectName(offName);
        row->addWidget(on);
        row->addWidget(off);
        layout->addWidget(box);
        return std::pair(on, off);
    };
    std::tie(m_view, m_notView) = pair("Frame3", kTextShowSheet, "View", kTextHideSheet, "NotView");
    std::tie(m_stamp, m_notStamp) =
        pair("Frame4", kTextStampUsed, "TimeStamp", kTextStampNotUsed, "NotTimeStamp");
    std::tie(m_item, m_notItem) =
        pair("Frame5", kTextItemNamesUsed, "Item", kTextItemNamesNotUsed, "NotItem");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OK");
    auto* back = new QPushButton(text(kTextReturn), this);
    back->setObjectName("Back");
    auto* help = new QPushButton(text(kTextHelp), this);
    help->setObjectName("HELPfd");
    buttons->addWidget(ok);
    buttons->addWidget(back);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(help, &QPushButton::clicked, this,
            [this] { actions::qt::showHelp(GetHelpPath("TolCsv"), kDesignHelpContext, this); });
    connect(ok, &QPushButton::clicked, this, [this] {
        takeValues();
        // A refused range leaves the dialog open with the typed text untouched, ready to be
        // corrected.
        if (m_model.ok()) accept();
    });
    connect(back, &QPushButton::clicked, this, [this] {
        takeValues();
        m_model.back();
        reject();
    });
    // Comes last because refresh dereferences nearly every widget member.
    refresh();
}

// The pattern and the choice between all cells and a range are missing here because their click
// handlers hand them to the model at once. Reading one button of each pair is enough, as the other
// is its opposite.
void DesignPageForm::takeValues() {
    m_model.cellStart = m_start->text().toStdString();
    m_model.cellEnd = m_end->text().toStdString();
    m_model.view = m_view->isChecked();
    m_model.timeStamp = m_stamp->isChecked();
    m_model.item = m_item->isChecked();
}

void DesignPageForm::refresh() {
    const int16_t pattern = m_model.pattern();
    // A pattern outside 1 to 4 leaves the options as they are; 0 would otherwise index the array
    // at -1.
    if (pattern >= 1 && pattern <= 4) m_patterns[pattern - 1]->setChecked(true);
    (m_model.useAllCells() ? m_all : m_range)->setChecked(true);
    m_start->setText(QString::fromStdString(m_model.cellStart));
    m_end->setText(QString::fromStdString(m_model.cellEnd));
    m_start->setEnabled(m_model.cellBoxesEnabled());
    m_end->setEnabled(m_model.cellBoxesEnabled());
    m_pick->setEnabled(m_model.templEnabled());
    (m_model.view ? m_view : m_notView)->setChecked(true);
    (m_model.timeStamp ? m_stamp : m_notStamp)->setChecked(true);
    (m_model.item ? m_item : m_notItem)->setChecked(true);
}

void DesignPageForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Text 98 after the page is up, as its activation shows it.
    QTimer::singleShot(0, this, [this] { m_model.activate(); });
}

}  // namespace actions::csv::qt
