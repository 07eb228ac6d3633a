// The Qt pages of the device table's settings sheet: swatch rows with "Other..." (QColorDialog),
// the line style buttons and preview, the font button (QFontDialog), the display parameter list
// with check boxes and drag and drop, and the spin buttons of the number edits.
#include "unitchart/settings_pages.h"
#include "unitchart/table_text.h"
#include "unitchart/strings.h"
#include "unitchart/unit_chart.h"
#include "unitchart/unit_chart_wnd.h"
#include "qt_colors.h"

#include "chartkit/browser_sheet.h"

#include "platform/message_box.h"

#include <QColorDialog>
#include <QDropEvent>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace unitchart {
namespace {

// The hook sits in a function-local static, so it is built on first use. While it is empty,
// chooseColor opens the real dialog.
ColorDialogHook& colorHook() {
    static ColorDialogHook hook;
    return hook;
}
FontDialogHook& fontHook() {
    static FontDialogHook hook;
    return hook;
}

QString text(platform::UINT id) {
    return QString::fromStdString(unitchartStrings().text(id));
}
// Widgets are named by their control id in decimal, so they can be found with findChild from the
// number alone.
QString name(platform::UINT id) {
    return QString::number(id);
}

// The box gets no owner window, so the topmost flag is what keeps it in front of the sheet.
void warn(platform::UINT message) {
    platform::MessageBox(0, unitchartStrings().text(message), "",
                         platform::MB_OK | platform::MB_ICONWARNING | platform::MB_TOPMOST);
}

// The standard colour dialog without an initial colour; true with the choice.
bool chooseColor(QWidget* parent, COLORREF& color) {
    // A hook that is set replaces the dialog completely: it writes the colour itself, and its
    // result counts as accept or cancel.
    if (colorHook()) return colorHook()(color);
    const QColor c = QColorDialog::getColor(Qt::white, parent);
    // QColorDialog reports a cancel as an invalid colour; the caller's colour is then left as it
    // was.
    if (!c.isValid()) return false;
    color = colorRefOf(c);
    return true;
}

// Sixteen swatch buttons (ids first .. first + 15) and "Other...".
class PaletteRow : public QWidget {
public:
    // The row does not remember which colour is current. A click just hands the colour to picked,
    // and the owner is expected to call Show afterwards with the colour its model now holds.
    PaletteRow(QWidget* parent, platform::UINT first, platform::UINT other,
               std::function<void(COLORREF)> picked)
        : QWidget(parent), m_picked(std::move(picked)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(1);
        for (int i = 0; i < kPaletteSize; ++i) {
            auto* b = new QToolButton(this);
            b->setObjectName(name(first + static_cast<platform::UINT>(i)));
            // A checkable button toggles itself on a click, so clicking the current colour would
            // release it. The Show call that follows from the owner's refresh() presses it again.
            b->setCheckable(true);
            b->setFixedSize(20, 20);
            QPixmap swatch(12, 12);
            swatch.fill(colorOf(UnitChartPalette[i].color));
            b->setIcon(QIcon(swatch));
            // The lambda takes a copy of the colour because the loop counter is gone by the time
            // the button is clicked.
            const COLORREF c = UnitChartPalette[i].color;
            connect(b, &QToolButton::clicked, this, [this, c] { m_picked(c); });
            row->addWidget(b);
            // The position in m_buttons has to equal the position in UnitChartPalette, because
            // Show pairs the two by index.
            m_buttons.push_back(b);
        }
        auto* more = new QPushButton(text(other), this);
        more->setObjectName(name(other));
        connect(more, &QPushButton::clicked, this, [this] {
            COLORREF c = 0;
            // A cancelled dialog does not reach m_picked, so the page is not marked as modified.
            if (chooseColor(this, c)) m_picked(c);
        });
        row->addWidget(more);
        row->addStretch();
    }
    // Every button of the current colour is shown pressed.
    void Show(COLORREF current) {
        // A colour taken from "Other..." that matches no palette entry leaves all sixteen buttons
        // released.
        for (int i = 0; i < kPaletteSize; ++i) m_buttons[static_cast<size_t>(i)]->setChecked(UnitChartPalette[i].color == current);
    }

private:
    std::function<void(COLORREF)> m_picked;
    // Plain pointers without ownership; the buttons are children of the row and Qt deletes them
    // with it.
    std::vector<QToolButton*> m_buttons;
};

// The up and down buttons of a number edit, within [low, high].
QWidget* spinButtons(QWidget* parent, platform::UINT id, QLineEdit* edit, int low, int high) {
    // The buttons hold no number of their own: each click reads the edit's text, steps it and
    // writes it back. The edit must therefore live as long as the box that carries the
    // connections.
    auto* box = new QWidget(parent);
    box->setObjectName(name(id));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The up button comes first so that the column layout puts it on top.
    for (int step : {1, -1}) {
        auto* b = new QToolButton(box);
        b->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        b->setFixedSize(16, 11);
        QObject::connect(b, &QToolButton::clicked, box, [edit, step, low, high] {
            int32_t v = 0;
            // Text that is no whole number counts as low, and the step is still added. In a range
            // of 1 to 10, "abc" becomes 2 with the up button and 1 with the down button, while
            // "50" becomes 10 with either.
            if (!WholeNumber(edit->text().toStdString(), v)) v = low;
            // setText raises textChanged but not textEdited, so a page that wants to notice spin
            // clicks has to listen to textChanged. The nine digit limit of WholeNumber keeps v +
            // step from overflowing.
            edit->setText(QString::number(std::clamp(v + step, low, high)));
        });
        column->addWidget(b);
    }
    return box;
}

// A page of the sheet: messages for refused checks, Apply through the window.
class SettingsPage : public chartkit::CBrowserPage {
public:
    // The page id doubles as the string id of the page title.
    SettingsPage(platform::UINT id, const char* help, CUnitChartWnd& window)
        : CBrowserPage(id, nullptr), m_window(window) {
        SetTitle(unitchartStrings().text(id));
        SetHelpURL(help);
    }
    // This runs validate() alone, so the window's settings stay untouched here; writing them is
    // left to OnOK2 and OnApply.
    bool OnKillActive() override { return check(validate()); }
    // Commits without redrawing the window. RunSettingsSheet calls the window's Apply once after
    // the sheet has closed.
    bool OnOK2() override { return check(commit()); }
    bool OnApply() override {
        // A page whose window does not exist reports success without committing its model.
        if (!HasWindow()) return true;
        // The order matters: the settings must hold the new values before the window applies them,
        // and a refused commit has to leave the page marked as modified.
        if (!check(commit())) return false;
        m_window.Apply();
        SetModified(false);
        return true;
    }

protected:
    // Zero means accepted; another value is the string id of the message that check() shows. A
    // page with nothing to refuse keeps this default.
    virtual platform::UINT validate() { return 0; }
    // Writes the page's model into the window's settings, with the same result convention as
    // validate(). An override must leave the settings alone when it returns a message.
    virtual platform::UINT commit() = 0;
    // A change marks the page modified and enables the sheet's Apply button.
    void changed() {
        SetModified(true);
        if (GetSheet() == nullptr) return;
        // The Apply button belongs to the sheet, not to the page, so it is looked up by object
        // name; if there is none, the page is still marked as modified.
        if (auto* apply = GetSheet()->findChild<QPushButton*>(QString::number(chartkit::kCtlSheetApply))) {
            apply->setEnabled(true);
        }
    }
    static bool check(platform::UINT message) {
        if (message == 0) return true;
        warn(message);
        return false;
    }
    // Held by reference, so the window must outlive its pages.
    CUnitChartWnd& m_window;
};

// ---- Line

class LinePreview : public QWidget {
public:
    // The preview reads the page's model by reference. After a change to the model a call to
    // update() is enough, and no values are copied over.
    LinePreview(QWidget* parent, const CLineSettingModel& model) : QWidget(parent), m_model(model) {
        setObjectName(name(kCtlLinePreview));
        setMinimumHeight(36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // Without a line the white background is the whole preview. Returning here also keeps this
        // style away from the pen table below.
        if (m_model.style == kLineNone) return;
        QPen pen(colorOf(m_model.color));
        pen.setWidth(m_model.width);
        static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                              Qt::DashDotLine, Qt::DashDotDotLine};
        // The table is indexed by the style value itself, so its order must follow the style
        // constants from solid to dash-dot-dot. The clamp keeps an unexpected value from the
        // settings inside the five entries.
        pen.setStyle(styles[std::clamp(m_model.style, 0, 4)]);
        p.setPen(pen);
        // Five pixels stay free at both ends: in a widget 100 pixels wide the line runs from x = 5
        // to x = 94.
        p.drawLine(5, height() / 2, width() - 6, height() / 2);
    }

private:
    const CLineSettingModel& m_model;
};

// Edits go into m_model, a copy of the settings, and reach the window through commit(). Handlers
// change the model first, then call refresh() to bring the controls in line, then changed().
class LinePage : public SettingsPage {
public:
    explicit LinePage(CUnitChartWnd& window)
        : SettingsPage(kDlgLinePage, "./TallyScope/UnitScope/IDD_RULELINESTYLE.htm", window),
          m_model(window.GetSettings()) {}
    CLineSettingModel& Model() { return m_model; }

protected:
    void OnInitDialog() override {
        auto* layout = new QVBoxLayout(this);
        auto* styles = new QGroupBox(text(25210), this);
        auto* styleRow = new QHBoxLayout(styles);
        for (const SLineStyleEntry& e : UnitChartLineStyles) {
            auto* b = new QToolButton(styles);
            b->setObjectName(name(e.button));
            b->setCheckable(true);
            // Auto-exclusive buttons release one another within the same parent. The group box as
            // their parent is what makes them one set and keeps the palette buttons out of it.
            b->setAutoExclusive(true);
            b->setFixedSize(52, 24);
            if (e.style == kLineNone) {
                b->setText(text(1051));
            } else {
                QPixmap line(40, 12);
                line.fill(Qt::white);
                QPainter p(&line);
                static const Qt::PenStyle pens[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                                    Qt::DashDotLine, Qt::DashDotDotLine};
                // The index is not clamped here: the branch above has taken out kLineNone, and the
                // remaining table styles must be 0 to 4.
                p.setPen(QPen(Qt::black, 1, pens[e.style]));
                p.drawLine(0, 6, 40, 6);
                // The painter has to be finished before the pixmap it draws on is copied into the
                // icon.
                p.end();
                b->setIcon(QIcon(line));
                b->setIconSize(QSize(40, 12));
            }
            b->setChecked(m_model.style == e.style);
            const int32_t style = e.style;
            connect(b, &QToolButton::clicked, this, [this, style] {
                m_model.PickStyle(style);
                // PickStyle may have put the width back to 1, so the edit takes over the model's
                // text. The textChanged handler sees equal texts and does nothing more.
                m_width->setText(QString::fromStdString(m_model.widthText));
                refresh();
                changed();
            });
            styleRow->addWidget(b);
        }
        styleRow->addStretch();
        layout->addWidget(styles);
        auto* widthRow = new QHBoxLayout;
        widthRow->addWidget(new QLabel(text(25211), this));
        m_width = new QLineEdit(QString::fromStdString(m_model.widthText), this);
        m_width->setObjectName(name(kCtlLineWidth));
        m_width->setFixedWidth(60);
        connect(m_width, &QLineEdit::textEdited, this, [this](const QString& t) { onWidth(t); });
        widthRow->addWidget(m_width);
        m_spin = spinButtons(this, kCtlLineWidthSpin, m_width, kMinLineWidth, kMaxLineWidth);
        // textEdited reports typing alone, while textChanged also follows setText. The comparison
        // lets a spin click through to onWidth, but drops the echo of a text that the model
        // already holds.
        connect(m_width, &QLineEdit::textChanged, this, [this](const QString& t) {
            if (t.toStdString() != m_model.widthText) onWidth(t);
        });
        widthRow->addWidget(m_spin);
        widthRow->addStretch();
        layout->addLayout(widthRow);
        auto* colors = new QGroupBox(text(25212), this);
        auto* colorRow = new QVBoxLayout(colors);
        m_palette = new PaletteRow(colors, kCtlLineColorFirst, kCtlLineColorOther, [this](COLORREF c) {
            m_model.PickColor(c);
            refresh();
            changed();
        });
        colorRow->addWidget(m_palette);
        layout->addWidget(colors);
        m_preview = new LinePreview(this, m_model);
        layout->addWidget(m_preview);
        layout->addStretch();
        // This must come after the controls are built, because refresh() uses the edit, the spin
        // box, the palette and the preview without null checks.
        refresh();
        resize(sizeHint().expandedTo(QSize(520, 260)));
    }
    platform::UINT validate() override { return m_model.Validate(); }
    platform::UINT commit() override { return m_model.Commit(m_window.GetSettings()); }

private:
    void onWidth(const QString& t) {
        // The model keeps the text even when it is no valid width, but the preview is repainted
        // just for a valid one. While the user is halfway through typing, the last good width
        // stays visible.
        if (m_model.SetWidthText(t.toStdString())) m_preview->update();
        changed();
    }
    // Carries the model's state to the controls. It leaves the width text alone, so that it cannot
    // disturb an edit in progress.
    void refresh() {
        m_width->setEnabled(m_model.widthEnabled);
        m_spin->setEnabled(m_model.widthEnabled);
        m_palette->Show(m_model.color);
        m_preview->update();
    }

    CLineSettingModel m_model;
    QLineEdit* m_width = nullptr;
    QWidget* m_spin = nullptr;
    PaletteRow* m_palette = nullptr;
    LinePreview* m_preview = nullptr;
};

// ---- Character

class CharacterPreview : public QWidget {
public:
    CharacterPreview(QWidget* parent, const CCharacterSettingModel& model)
        : QWidget(parent), m_model(model) {
        setObjectName(name(kCtlCharacterPreview));
        setMinimumHeight(40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The sample shows the colours of the part selected in the model, title or data. It is
        // drawn in the widget's own font; the chosen face appears in the label beside the font
        // button.
        p.fillRect(rect(), colorOf(m_model.Background()));
        p.setPen(colorOf(m_model.Foreground()));
        p.drawText(rect(), Qt::AlignCenter, text(kCtlCharacterPreview));
    }

private:
    const CCharacterSettingModel& m_model;
};

// One pair of palettes serves both the title and the data. The radio buttons switch which pair of
// colours in the model the palettes show and change.
class CharacterPage : public SettingsPage {
public:
    explicit CharacterPage(CUnitChartWnd& window)
        : SettingsPage(kDlgCharacterPage, "./TallyScope/UnitScope/IDD_DISPLAY_STYLE.htm", window),
          m_model(window.GetSettings()) {}
    CCharacterSettingModel& Model() { return m_model; }

protected:
    void OnInitDialog() override {
        auto* layout = new QVBoxLayout(this);
        auto* select = new QHBoxLayout;
        for (platform::UINT id : {kCtlSelectTitle, kCtlSelectData}) {
            auto* r = new QRadioButton(text(id), this);
            r->setObjectName(name(id));
            // The title button starts pressed, which has to agree with the selection the model
            // starts with; otherwise a picked colour would go to the other part.
            r->setChecked(id == kCtlSelectTitle);
            const bool title = id == kCtlSelectTitle;
            connect(r, &QRadioButton::clicked, this, [this, title] {
                // Switching between title and data is no edit: the palettes and the preview are
                // refreshed, but changed() is not called.
                m_model.Select(title);
                refresh();
            });
            select->addWidget(r);
        }
        select->addStretch();
        layout->addLayout(select);
        auto* fore = new QGroupBox(text(25213), this);
        (new QVBoxLayout(fore))->addWidget(m_fore = new PaletteRow(fore, kCtlForeColorFirst, kCtlForeColorOther, [this](COLORREF c) {
            m_model.PickForeground(c);
            refresh();
            changed();
        }));
        layout->addWidget(fore);
        auto* back = new QGroupBox(text(25214), this);
        (new QVBoxLayout(back))->addWidget(m_back = new PaletteRow(back, kCtlBackColorFirst, kCtlBackColorOther, [this](COLORREF c) {
            m_model.PickBackground(c);
            refresh();
            changed();
        }));
        layout->addWidget(back);
        m_preview = new CharacterPreview(this, m_model);
        layout->addWidget(m_preview);
        auto* fontRow = new QHBoxLayout;
        auto* font = new QPushButton(text(kCtlFontButton), this);
        font->setObjectName(name(kCtlFontButton));
        connect(font, &QPushButton::clicked, this, [this] { onFont(); });
        fontRow->addWidget(font);
        m_label = new QLabel(this);
        m_label->setObjectName(name(kCtlFontLabel));
        // Without a face name the label stays blank until a font has been chosen.
        if (!m_model.face.empty()) m_label->setText(QString::fromStdString(m_model.FontLabel()));
        fontRow->addWidget(m_label, 1);
        layout->addLayout(fontRow);
        auto* spacingRow = new QHBoxLayout;
        spacingRow->addWidget(new QLabel(text(kCtlRowSpacing), this));
        m_spacing = new QLineEdit(QString::fromStdString(m_model.spacingText), this);
        m_spacing->setObjectName(name(kCtlRowSpacing));
        m_spacing->setFixedWidth(60);
        // textChanged covers both typing and the spin buttons. The text is stored unchecked, and
        // the range is tested when the page is validated or committed.
        connect(m_spacing, &QLineEdit::textChanged, this, [this](const QString& t) {
            m_model.spacingText = t.toStdString();
            changed();
        });
        spacingRow->addWidget(m_spacing);
        spacingRow->addWidget(spinButtons(this, kCtlRowSpacingSpin, m_spacing, kMinRowSpacing, kMaxRowSpacing));
        spacingRow->addStretch();
        layout->addLayout(spacingRow);
        layout->addStretch();
        refresh();
        resize(sizeHint().expandedTo(QSize(520, 300)));
    }
    platform::UINT validate() override { return m_model.Validate(); }
    platform::UINT commit() override {
        // The settings already hold the new font when the measure runs.
        return m_model.Commit(m_window.GetSettings(), [this](const SDrawSettingParams&) {
            // Commit stores the advance of "M" as the text width and builds the text height from
            // the font height and the row spacing.
            const QFontMetrics metrics(m_window.TableFont());
            return std::make_pair(metrics.horizontalAdvance(QLatin1Char('M')), metrics.height());
        });
    }

private:
    // Repeats until the model takes a font or the user gives up. Each round starts again from the
    // model's values, so a refused choice is not offered as the next starting point.
    void onFont() {
        for (;;) {
            std::string face = m_model.face;
            // Sizes travel in tenths of a point, so 9 points start as 90. The hook and TakeFont
            // use the same unit.
            int tenths = m_model.size * 10;
            bool italic = m_model.italic != 0;
            int weight = m_model.bold != 0 ? 700 : 400;
            bool ok = false;
            if (fontHook()) {
                ok = fontHook()(face, tenths, italic, weight);
            } else {
                // A vertical face ("@...") opens the dialog on its plain face.
                QFont initial(TableFaceOf(m_model.face).family);
                // QFont does not accept a point size of zero or less, so an unset size opens the
                // dialog at 1.
                initial.setPointSize(std::max(1, static_cast<int>(m_model.size)));
                initial.setItalic(italic);
                initial.setWeight(weight == 700 ? QFont::Bold : QFont::Normal);
                const QFont f = QFontDialog::getFont(&ok, initial, this, QString(),
                                                     QFontDialog::DontUseNativeDialog);
                face = f.family().toStdString();
                // A size of 10.5 points becomes 105 here, and TakeFont later cuts it to 10. A font
                // sized in pixels reports -1 as its point size, which ends up as a refused choice.
                tenths = static_cast<int>(f.pointSizeF() * 10);
                italic = f.italic();
                weight = f.bold() ? 700 : 400;
            }
            // After a cancel the model still holds the former font, and the page is not marked as
            // modified.
            if (!ok) return;
            // TakeFont refuses an empty face name or a size below one point and leaves the model
            // as it was. OK in the message then opens the dialog again.
            if (m_model.TakeFont(face, tenths, italic, weight)) break;
            const int again = platform::MessageBox(0, unitchartStrings().text(kMsgFontIncorrect), "",
                                                   platform::MB_OKCANCEL | platform::MB_ICONWARNING);
            if (again != platform::IDOK) return;
        }
        m_label->setText(QString::fromStdString(m_model.FontLabel()));
        changed();
    }
    void refresh() {
        m_fore->Show(m_model.Foreground());
        m_back->Show(m_model.Background());
        m_preview->update();
    }

    CCharacterSettingModel m_model;
    PaletteRow* m_fore = nullptr;
    PaletteRow* m_back = nullptr;
    CharacterPreview* m_preview = nullptr;
    QLabel* m_label = nullptr;
    QLineEdit* m_spacing = nullptr;
};

// ---- Display

// The parameter list: a dragged entry dropped on another moves there.
class ParameterList : public QListWidget {
public:
    // The list does not reorder its own entries. It reports the source and target rows through
    // dropped, and the owner changes the model and fills the list again.
    ParameterList(QWidget* parent, std::function<void(int, int)> dropped)
        : QListWidget(parent), m_dropped(std::move(dropped)) {
        setObjectName(name(kCtlParameterList));
        setDragEnabled(true);
        setAcceptDrops(true);
        // A drop lands on an entry and not between two, so the highlight set in dragMoveEvent
        // takes the place of Qt's insertion line.
        setDropIndicatorShown(false);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
    }

protected:
    // Only entries of this list are dragged onto it (their own data format).
    bool ours(const QDropEvent* e) const {
        return e->source() == this ||
               (e->mimeData() != nullptr && e->mimeData()->hasFormat(mimeTypes().value(0)));
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (ours(e)) e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (!ours(e)) return;
        e->acceptProposedAction();
        // The entry under the mouse is highlighted; the dragged one stays the current entry.
        clearSelection();
        if (QListWidgetItem* under = itemAt(e->position().toPoint())) under->setSelected(true);
    }
    void startDrag(Qt::DropActions actions) override {
        // The base call returns when the drag has ended, so the drop handler runs while m_dragRow
        // is set. Afterwards -1 marks that no drag is under way.
        m_dragRow = currentRow();
        QListWidget::startDrag(actions);
        m_dragRow = -1;
    }
    void dropEvent(QDropEvent* e) override {
        if (!ours(e)) return;
        // A drop that arrives without startDrag falls back to the current row, which dragMoveEvent
        // leaves alone.
        const int from = m_dragRow >= 0 ? m_dragRow : currentRow();
        QListWidgetItem* target = itemAt(e->position().toPoint());
        // If the drag ended as a move, QListWidget would delete the dragged entry afterwards.
        // Reporting "ignore" prevents that, because the owner has already rebuilt the list by
        // then.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        // A drop on the empty area below the entries does nothing.
        if (target != nullptr) m_dropped(from, row(target));
    }

private:
    std::function<void(int, int)> m_dropped;
    int m_dragRow = -1;
};

// The rows of the list stand in the same order as the columns of the model. The check marks live
// in the widgets and are copied to the model by readChecks() before the model is reordered,
// checked or committed.
class DisplayPage : public SettingsPage {
public:
    explicit DisplayPage(CUnitChartWnd& window)
        : SettingsPage(kDlgDisplayPage, "./TallyScope/UnitScope/IDD_DISP_POS.htm", window),
          m_model(window.GetColumns(), window.GetLinesPerPage()) {}
    CDisplaySettingModel& Model() { return m_model; }

protected:
    void OnInitDialog() override {
        auto* layout = new QVBoxLayout(this);
        auto* heading = new QLabel(text(kStrDisplayParameter), this);
        heading->setFrameShape(QFrame::Panel);
        layout->addWidget(heading);
        m_list = new ParameterList(this, [this](int from, int to) {
            // The checks must be read while rows and columns still match. After Drop the same row
            // stands for another column, and rebuild() would bring back outdated marks.
            readChecks();
            m_model.Drop(from, to);
            rebuild();
            changed();
        });
        connect(m_list, &QListWidget::itemChanged, this, [this] {
            // Filling the list raises itemChanged as well. Without this guard readChecks() would
            // run on an entry that has no check state yet and clear the visible flag that
            // rebuild() is about to read.
            if (m_building) return;
            readChecks();
            changed();
        });
        layout->addWidget(m_list, 1);
        layout->addWidget(new QLabel(text(25218), this));
        auto* linesRow = new QHBoxLayout;
        linesRow->addWidget(new QLabel(text(kCtlLinesPerPage), this));
        m_lines = new QLineEdit(QString::fromStdString(m_model.linesText), this);
        m_lines->setObjectName(name(kCtlLinesPerPage));
        m_lines->setFixedWidth(60);
        connect(m_lines, &QLineEdit::textChanged, this, [this](const QString& t) {
            m_model.linesText = t.toStdString();
            changed();
        });
        linesRow->addWidget(m_lines);
        linesRow->addWidget(spinButtons(this, kCtlLinesPerPageSpin, m_lines, kMinLinesPerPage, kMaxLinesPerPage));
        linesRow->addStretch();
        layout->addLayout(linesRow);
        rebuild();
        resize(sizeHint().expandedTo(QSize(520, 340)));
    }
    platform::UINT validate() override {
        readChecks();
        return m_model.Validate();
    }
    platform::UINT commit() override {
        readChecks();
        // Starts with the window's present value and is passed by reference; the window receives
        // the result just when the commit succeeds.
        int lines = m_window.GetLinesPerPage();
        const platform::UINT r = m_model.Commit(lines, m_window.GetSettings(), m_window.GetColumns());
        if (r == 0) m_window.SetLinesPerPage(lines);
        return r;
    }

private:
    void readChecks() {
        // Before OnInitDialog there is no list, and the model then keeps the visibility it was
        // copied with.
        if (m_list == nullptr) return;
        // Both bounds are tested, so a list that is shorter or longer than the model cannot lead
        // to an access past either end.
        for (int i = 0; i < m_list->count() && i < m_model.columns.GetSize(); ++i) {
            m_model.columns.columns[static_cast<size_t>(i)].visible =
                m_list->item(i)->checkState() == Qt::Checked ? 1 : 0;
        }
    }
    void rebuild() {
        m_building = true;
        m_list->clear();
        for (const SUnitScopeColumn& c : m_model.columns.columns) {
            auto* item = new QListWidgetItem(QString::fromStdString(c.title), m_list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
            item->setCheckState(c.visible != 0 ? Qt::Checked : Qt::Unchecked);
        }
        m_building = false;
    }

    CDisplaySettingModel m_model;
    ParameterList* m_list = nullptr;
    QLineEdit* m_lines = nullptr;
    bool m_building = false;
};

// ---- Graph

class GraphPage : public SettingsPage {
public:
    explicit GraphPage(CUnitChartWnd& window)
        : SettingsPage(kDlgGraphPage, "./TallyScope/UnitScope/IDD_GRAPH_STYLE.htm", window),
          m_model(window.GetSettings()) {}

protected:
    // The two palettes carry the same object names as those of the character page. Search for them
    // from the page, since a search from the sheet may meet the other page's buttons first.
    void OnInitDialog() override {
        auto* layout = new QVBoxLayout(this);
        auto* normal = new QGroupBox(text(25215), this);
        (new QVBoxLayout(normal))->addWidget(m_normal = new PaletteRow(normal, kCtlForeColorFirst, kCtlForeColorOther, [this](COLORREF c) {
            m_model.normal = c;
            refresh();
            changed();
        }));
        layout->addWidget(normal);
        auto* warning = new QGroupBox(text(25216), this);
        (new QVBoxLayout(warning))->addWidget(m_warning = new PaletteRow(warning, kCtlBackColorFirst, kCtlBackColorOther, [this](COLORREF c) {
            m_model.warning = c;
            refresh();
            changed();
        }));
        layout->addWidget(warning);
        layout->addStretch();
        refresh();
        resize(sizeHint().expandedTo(QSize(520, 200)));
    }
    // Palette colours need no range check, so the commit cannot be refused, and validate() keeps
    // its default.
    platform::UINT commit() override {
        m_model.Commit(m_window.GetSettings());
        return 0;
    }

private:
    void refresh() {
        m_normal->Show(m_model.normal);
        m_warning->Show(m_model.warning);
    }
    CGraphSettingModel m_model;
    PaletteRow* m_normal = nullptr;
    PaletteRow* m_warning = nullptr;
};

}  // namespace

// The hook stays in force for later dialogs until it is replaced; passing an empty one brings back
// QColorDialog.
void SetColorDialogHookForTest(ColorDialogHook hook) {
    colorHook() = std::move(hook);
}

// As with the colour hook, an empty function restores QFontDialog.
void SetFontDialogHookForTest(FontDialogHook hook) {
    fontHook() = std::move(hook);
}

// Returns 0 when the sheet was accepted and 1 otherwise. Values that a page has already applied
// stay in force after a cancel, because nothing is rolled back here.
DWORD RunSettingsSheet(CUnitChartWnd& window) {
    chartkit::CBrowserSheet sheet(kDlgSettingsSheet, window.window());
    sheet.SetTitle(unitchartStrings().text(kStrOption));
    // The pages become the sheet's children and go with it.
    sheet.AddPage(new LinePage(window));
    sheet.AddPage(new CharacterPage(window));
    sheet.AddPage(new DisplayPage(window));
    sheet.AddPage(new GraphPage(window));
    if (sheet.DoModal() != QDialog::Accepted) return 1;
    // The pages' OnOK2 just commits, so the window is brought up to date here, once for all of
    // them.
    window.Apply();
    if (window.GetDisplay() != nullptr) window.GetDisplay()->SetModify();
    return 0;
}

}  // namespace unitchart
