// The forms of dialog 3200, dialog 2065 and the provider wizard. Every rule is the models'; the
// forms copy what was typed into them and show what they hold.
#include "quillon_qt/provider_forms.h"
#include "quillon_qt/receive_grid_view.h"

#include "quillon_qt/editor_help.h"

#include "quillon/message_boxes.h"
#include "quillon/node_item.h"
#include "quillon/provider_wizard_pages.h"
#include "quillon/provider_wizard_server.h"
#include "quillon/quillon_doc.h"
#include "quillon/strings.h"
#include "quillon/symbol_dialog.h"

#include "toleasy/toleasy.h"

#include "platform/string_table.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QLineF>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace quillon_qt {

using namespace quillon;

namespace {

// These are keys into kFormTable, not the object names of controls, though some numbers are used
// for both. The time label, for example, takes its text from 3131 but is named 3149, while the
// name 3131 belongs to the "(hour : minute)" label. Changing a key here therefore does not rename
// a control, and the two must be looked up separately.
constexpr int kTextTitle = 3202;
constexpr int kTextSymbol = 3203;
constexpr int kTextLength = 3204;
constexpr int kTextConstant = 3205;
constexpr int kTextOk = 1;
constexpr int kTextCancel = 2;
constexpr int kTextTerm = 3148;
constexpr int kTextMs = 3133;
constexpr int kTextStart = 3134;
constexpr int kTextEnd = 3135;
constexpr int kTextTime = 3131;
constexpr int kTextHourMinute = 3132;
constexpr int kTextSymbolLabel = 3130;
constexpr int kTextCompletion = 3122;
constexpr int kTextResult = 3123;
constexpr int kTextErrorCode = 3124;
constexpr int kTextErrorAddress = 3125;
constexpr int kTextAutoReset = 3118;
constexpr int kTextSet0 = 3116;
constexpr int kTextSet1 = 3117;
constexpr int kTextReceiveHelp = 3126;
constexpr int kTextPeer = 3032;
constexpr int kTextBroadcast = 3031;
constexpr int kTextReply = 3038;
constexpr int kTextUseNetwork = 3039;
constexpr int kTextTimeout = 3037;
constexpr int kTextMsec = 3040;
constexpr int kTextRetry = 3041;
constexpr int kTextCaution = 3042;
constexpr int kTextProviderNode = 2065;
constexpr int kTextRegisterAll = 3013;
constexpr int kTextNote = 3014;
constexpr int kTextBack = 12323;
constexpr int kTextNext = 12324;
// One value does three jobs: the key of the "Finish" text, the object name of the wizard's button,
// and the result onFinish() passes to done(). It must not equal another key in kFormTexts.
constexpr int kTextFinish = kWizardFinished;
constexpr int kTextRegisterSymbol = 3052;
constexpr int kTextRegisterNode = 3053;
constexpr int kTextSearchNode = 3168;
constexpr int kTextProviderNameField = 3164;
constexpr int kTextIntervalField = 3154;
constexpr int kTextCheckIntervalField = 3149;
constexpr int kTextHourField = 3173;
constexpr int kTextMinuteField = 3174;
// This gives 3234; 3134 itself is already the key of "Start".
constexpr int kTextNodeField = 3134 + 100;
// The base, 3511, has no text of its own. The callers add a radio number that starts at 1, so
// radio 3 reads key 3514, "Interval".
constexpr int kFirstRadioLabel = 3500 + 11;  // radio labels 1..8 as 3512..3519

// Each row is a key, the English text and the Japanese text, in that order. text() looks nowhere
// else, so a new kText constant needs its row here.
constexpr platform::StringEntry kFormTexts[] = {
    {kTextTitle, "Title", "タイトル"},
    {kTextSymbol, "Symbol", "シンボル"},
    {kTextLength, "Length", "長さ"},
    {kTextConstant, "Constant Value", "定数値"},
    {kTextOk, "OK", "OK"},
    {kTextCancel, "Cancel", "キャンセル"},
    {kTextTerm, "Term", "期間"},
    {kTextMs, "ms", "ms"},
    {kTextStart, "Start", "開始"},
    {kTextEnd, "End", "終了"},
    {kTextTime, "Time", "時刻"},
    {kTextHourMinute, "(hour : minute)", "(時 : 分)"},
    {kTextSymbolLabel, "Symbol", "シンボル"},
    {kTextCompletion, "Provider Completion Device", "提供完了デバイス"},
    {kTextResult, "Provider Result Storage Bit Device", "提供結果格納ビットデバイス"},
    {kTextErrorCode, "Provider Error Code Storage Device", "提供エラーコード格納デバイス"},
    {kTextErrorAddress, "Consumer IP Address Storage Device", "受信 IP アドレス格納デバイス"},
    {kTextAutoReset, "Automatic Device Reset \nafter Reset of Provider Settings", "提供設定のリセット後に\nデバイスを自動リセット"},
    {kTextSet0, "Set 0", "0 をセット"},
    {kTextSet1, "Set 1", "1 をセット"},
    {kTextReceiveHelp, "To enter data, click on the grid. Receiver Symbol Name row data cannot be entered.",
     "データを入力するにはグリッドをクリックしてください。受信シンボル名の列は入力できません。"},
    {kTextPeer, "Peer to Peer", "ピアツーピア"},
    {kTextBroadcast, "Broadcast", "ブロードキャスト"},
    {kTextReply, "Reply Check", "応答確認"},
    {kTextUseNetwork, "Use Provider Timeout Time\n from Network Settings ", "ネットワーク設定の\n提供タイムアウト時間を使う"},
    {kTextTimeout, "Provider Timeout Time", "提供タイムアウト時間"},
    {kTextMsec, "msec", "msec"},
    {kTextRetry, "Retry", "リトライ"},
    {kTextCaution, "Caution: Do not use the Broadcast setting unless you are familiar with Ethernet settings.",
     "注意: イーサネットの設定に詳しくない場合は、ブロードキャストを使わないでください。"},
    {kTextProviderNode, "Provider Node", "提供ノード"},
    {kTextRegisterAll,
     "Please register all node names and symbols.\nSymbols are start addresses for provider and consumer data areas.",
     "すべてのノード名とシンボルを登録してください。\nシンボルは提供側と受信側のデータ領域の先頭アドレスです。"},
    {kTextNote,
     "Note: After editing this data, please save it before sending to the KX.\n          If you set PC node(s) for "
     "consumer, you must restart Tollan.",
     "注意: このデータを編集したら、KX に送る前に保存してください。\n          受信に PC ノードを設定した場合は Tollan を"
     "再起動してください。"},
    {kTextBack, "< Back", "< 戻る"},
    {kTextNext, "Next >", "次へ >"},
    {kTextFinish, "Finish", "完了"},
    {kTextRegisterSymbol, "Register Symbol", "シンボル登録"},
    {kTextRegisterNode, "Register Node", "ノード登録"},
    {kTextSearchNode, "Search Active Node", "稼働ノード検索"},
    {kTextProviderNameField, "Provider Information Name", "提供情報名"},
    {kTextIntervalField, "Interval (ms)", "周期 (ms)"},
    {kTextCheckIntervalField, "Check Interval (ms)", "確認周期 (ms)"},
    {kTextHourField, "Hour", "時"},
    {kTextMinuteField, "Minute", "分"},
    {kTextNodeField, "Node", "ノード"},
    {kFirstRadioLabel + 1, "Power ON", "電源 ON"},
    {kFirstRadioLabel + 2, "ON Time", "時刻指定"},
    {kFirstRadioLabel + 3, "Interval", "周期"},
    {kFirstRadioLabel + 4, "Rewrite\nTrigger", "書き換え\nトリガ"},
    {kFirstRadioLabel + 5, "Status ON", "状態 ON"},
    {kFirstRadioLabel + 6, "Status OFF", "状態 OFF"},
    {kFirstRadioLabel + 7, "Upper Edge\nTrigger", "立ち上がり\nトリガ"},
    {kFirstRadioLabel + 8, "Lower Edge\nTrigger", "立ち下がり\nトリガ"},
};
// The row count comes from the array itself, so adding a text needs no second change.
constexpr platform::StringTable kFormTable(kFormTexts, std::size(kFormTexts));

// Looks only in the forms' own table. The kString ids belong to the editor's shared strings and go
// through editorText(); handing one to the wrong function looks it up in the wrong table.
QString text(int id) {
    return QString::fromStdString(kFormTable.text(static_cast<uint32_t>(id)));
}

QString editorText(uint32_t id) {
    return QString::fromStdString(quillonStrings().text(id));
}

// toStdString() gives UTF-8, so Japanese titles and symbol names reach the models in that
// encoding.
std::string textOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// The fallback is returned when the field is empty, holds anything but a number ("12x"), or
// overflows a long. There is no range check: "-5" comes back as -5. Callers choose the fallback by
// need: 0 for hours and row counts, the present value for intervals, -1 for the retry field.
long numberOf(const QLineEdit* edit, long fallback) {
    bool ok = false;
    const long value = edit->text().toLong(&ok);
    return ok ? value : fallback;
}

// The object name is the id in decimal digits, and it is more than a label: accept() finds the
// control to focus by it, and arrows() and blockFrames() find the pane's cells by it. The pointer
// comes back with its own type, so a control can be made and named in one expression.
template <typename T>
T* named(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

std::vector<std::string> namesOf(const std::vector<DeviceChoice>& choices) {
    std::vector<std::string> names;
    for (const DeviceChoice& choice : choices) names.push_back(choice.name);
    return names;
}

// The result points into the vector passed in, so the caller must keep that vector alive while
// using it; a temporary would leave the pointer dangling. With duplicate names the first one wins,
// and an unknown name gives nullptr.
const DeviceChoice* choiceNamed(const std::vector<DeviceChoice>& choices, const std::string& name) {
    for (const DeviceChoice& c : choices)
        if (c.name == name) return &c;
    return nullptr;
}

// The dropped width of the dialog's device combos.
constexpr int kDroppedWidth = 350;

// The width is set on the list, not on the combo: a device combo 170 pixels wide still opens a
// list of at least 350, so long device names can be read.
RefillCombo* deviceCombo(RefillCombo* combo, int id) {
    combo->setObjectName(QString::number(id));
    combo->view()->setMinimumWidth(kDroppedWidth);
    return combo;
}

// Auto-exclusive buttons form one group for each parent widget, and the parent is given later by
// the layout the button is added to. Two independent groups on the same page would therefore
// switch each other off; they would need parents of their own or a button group.
QPushButton* pushRadio(const QString& label, int id) {
    auto* button = named(new QPushButton(label), id);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    return button;
}

QLineEdit* shortEdit(int id, int width = 48) {
    auto* edit = named(new QLineEdit, id);
    edit->setFixedWidth(width);
    return edit;
}

}  // namespace

// ---- Small controls --------------------------------------------------------------------------

RefillCombo::RefillCombo(Filler filler, QWidget* parent) : QComboBox(parent), m_filler(std::move(filler)) {
    setEditable(false);
    // With this size policy the combo's width follows from twelve characters, not from its
    // entries, so refilling the list does not shift the layout around it.
    setMinimumContentsLength(12);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

// Rebuilds the list from the filler and keeps the shown text. If the text was "D10" and the filler
// now gives "D20" and "D30", "D10" is added as the third entry and selected, so opening the list
// does not drop a value the model still holds. setCurrentIndex() does not emit activated, so the
// handlers that report a user's choice do not run here.
void RefillCombo::refill() {
    const QString current = currentText();
    clear();
    for (const std::string& name : m_filler()) addItem(QString::fromStdString(name));
    const int at = findText(current);
    if (at >= 0) setCurrentIndex(at);
    else if (!current.isEmpty()) {
        addItem(current);
        setCurrentIndex(count() - 1);
    }
}

// The list is refilled before the base class opens it, so the entries reflect the model at this
// moment. This is why the forms can create a combo with just its current value in it.
void RefillCombo::showPopup() {
    refill();
    QComboBox::showPopup();
}

CWizardTitleLabel::CWizardTitleLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void CWizardTitleLabel::SetFontScale(double widthScale, double heightScale) {
    // Both scales must be stored before the minimum size is set, since sizeHint() measures the
    // text in titleFont(), which reads them. The minimum is taken at this call; a later change of
    // text or font does not renew it.
    m_style.widthScale = widthScale;
    m_style.heightScale = heightScale;
    // The whole title always shows.
    setMinimumSize(sizeHint());
    update();
}

void CWizardTitleLabel::SetColors(uint32_t textColor, uint32_t backColor) {
    m_style.textColor = textColor;
    m_style.backColor = backColor;
    update();
}

// The value is signed because a negative one means "no colour of its own": the paint code then
// uses the palette's button colour.
void CWizardTitleLabel::SetFillColor(int32_t fillColor) {
    m_style.fillColor = fillColor;
    update();
}

void CWizardTitleLabel::SetTextAlign(uint32_t textAlign) {
    m_style.textAlign = textAlign;
    update();
}

// The pixel size carries the height scale and the stretch corrects the width against it. With a
// 16-pixel font, heightScale 2 and widthScale 1, the size is 32 and the stretch 50, which halves
// the widths again. heightScale must not be zero, as it is a divisor. QFontInfo is asked for the
// size because a font set in points reports -1 as its own pixelSize(), and the lower bound of 1
// keeps setPixelSize() within what Qt accepts.
QFont CWizardTitleLabel::titleFont() const {
    QFont scaled = font();
    const int pixels = QFontInfo(scaled).pixelSize();
    scaled.setPixelSize(std::max(1, static_cast<int>(pixels * m_style.heightScale)));
    scaled.setStretch(static_cast<int>(100 * m_style.widthScale / m_style.heightScale));
    scaled.setWeight(static_cast<QFont::Weight>(kWizardTitleWeight));
    return scaled;
}

// The slack is 12 pixels left and right and 6 above and below. paintEvent() grows the text's cell
// by 6 and 2, so the coloured cell stays inside the label at its minimum size.
QSize CWizardTitleLabel::sizeHint() const {
    const QFontMetrics metrics(titleFont());
    return QSize(metrics.horizontalAdvance(text()) + 24, metrics.height() + 12);
}

// Replaces QLabel's painting in full. The order matters: the fill covers the whole label, the
// text's cell goes over it and the text comes last.
void CWizardTitleLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Red is in the lowest byte, the reverse of Qt's own QRgb order. 0x00FF8000 gives red 0, green
    // 128 and blue 255.
    const auto color = [](uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); };
    painter.fillRect(rect(), m_style.fillColor < 0 ? palette().color(QPalette::Button)
                                                   : color(static_cast<uint32_t>(m_style.fillColor)));
    painter.setFont(titleFont());
    const QFontMetrics metrics(titleFont());
    const QRect textRect = metrics.boundingRect(rect(), Qt::AlignCenter, text()).adjusted(-6, -2, 6, 2);
    // Opaque: the text's cell takes the back colour.
    painter.fillRect(textRect, color(m_style.backColor));
    painter.setPen(color(m_style.textColor));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- Dialog 3200 -----------------------------------------------------------------------------

namespace {

// rebuildPane() also uses this length for the gap between the cell columns, so a longer arrow
// widens the gap with it.
constexpr int kArrowLength = 22;

// A line with two 16-pixel strokes at 30 degrees to each side of its end.
void drawArrow(QPainter& painter, QPointF from, QPointF to) {
    painter.drawLine(from, to);
    // The line runs from the tip back to the start, so its angle is the direction the strokes turn
    // away from. For an arrow pointing right it is 180 degrees, and the strokes lie at 210 and
    // 150.
    const QLineF back(to, from);
    for (const double turn : {30.0, -30.0}) {
        // fromPolar() starts its line at the origin, so the stroke has to be moved to the tip
        // before it is drawn.
        QLineF stroke = QLineF::fromPolar(16, back.angle() + turn);
        stroke.translate(to);
        painter.drawLine(stroke);
    }
}

// A pane heading ("Provider Node", "Consumer Node(s)"): the dialog's font at twice its size, over
// the pane it names (object name: its string id).
QVBoxLayout* headedPane(uint32_t heading, QWidget* pane, const QFont& dialogFont) {
    auto* label = named(new QLabel(editorText(heading)), static_cast<int>(heading));
    QFont big = dialogFont;
    // A QFont holds its size either in pixels or in points, and the unit not in use reads -1.
    // Doubling the wrong one would give a negative size, so the unit in use is found first.
    if (big.pixelSize() > 0)
        big.setPixelSize(big.pixelSize() * 2);
    else
        big.setPointSizeF(big.pointSizeF() * 2);
    label->setFont(big);
    // The layout has no parent yet; the caller's addLayout() takes it over, and the label and the
    // pane with it. The stretch of 1 gives spare height to the pane and not to the heading.
    auto* column = new QVBoxLayout;
    column->addWidget(label);
    column->addWidget(pane, 1);
    return column;
}

// A layer over the whole dialog that draws the pane's arrows; clicks go through it.
class ArrowLayer : public QWidget {
public:
    // The form is both parent and source, so the reference stays valid as long as the layer
    // exists. The layer keeps no arrows of its own: after a change, update() is enough to have
    // them worked out again.
    ArrowLayer(ProviderInfoForm& form) : QWidget(&form), m_form(form) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The layer covers the dialog, so Qt must not fill a background for it; the controls
        // beneath have to stay visible.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        for (const ProviderInfoForm::Arrow& arrow : m_form.arrows()) drawArrow(painter, arrow.from, arrow.to);
    }

private:
    ProviderInfoForm& m_form;
};

// The consumer pane: the 3D-face background framed in the window-frame colour, and a frame
// around each block in view (its node button and its cells).
class ConsumerPane : public QWidget {
public:
    explicit ConsumerPane(ProviderInfoForm& form) : m_form(form) { setAutoFillBackground(true); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::WindowText));
        // drawRect() with a one-pixel pen reaches one pixel beyond the rectangle's width and
        // height. In a pane 100 pixels wide the right edge would fall on x = 100, outside 0 to 99,
        // so the size is reduced by one. The block frames below are handled in the same way.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::Mid));
        // The frames come in the pane's own coordinates, so they are drawn without mapping.
        for (const QRect& frame : m_form.blockFrames()) painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }

private:
    ProviderInfoForm& m_form;
};

// Space around a block's controls inside its frame, and between two frames.
constexpr int kBlockFrameMargin = 3;
// This is 9 pixels: each of two neighbouring frames reaches 3 into the gap, which leaves 3 between
// them. The pane's outer margin uses the same value, so the first and last frames keep clear of
// its border.
constexpr int kBlockSpacing = 2 * kBlockFrameMargin + 3;

}  // namespace

// The model is held by reference and must outlive the form. The controls hold what the user types
// until takeInput() copies it, and the show functions write the model back into them. The controls
// are therefore all made first, then given the model's values, and the pane, the grid and the
// pages are filled last.
ProviderInfoForm::ProviderInfoForm(CProviderInfoDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(kStringProviderInfoTitle));
    setWindowTitle(editorText(kStringProviderInfoTitle));
    auto* layout = new QVBoxLayout(this);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(text(kTextTitle)));
    m_title = named(new QLineEdit(QString::fromStdString(m_model.title)), kIdcTitle);
    titleRow->addWidget(m_title, 1);
    layout->addLayout(titleRow);

    // The provider with its rows, and the consumer pane.
    auto* upper = new QHBoxLayout;
    auto* provider = new QGroupBox;
    auto* rows = new QGridLayout(provider);
    auto* providerButton = named(new QPushButton(QString::fromStdString(m_model.providerNode().name)), 3301);
    connect(providerButton, &QPushButton::clicked, this, [this] { m_model.OnProviderButton(); });
    rows->addWidget(providerButton, 0, 0, 1, 3);
    rows->addWidget(new QLabel(text(kTextSymbol)), 1, 0);
    rows->addWidget(new QLabel(text(kTextLength)), 1, 1);
    rows->addWidget(new QLabel(text(kTextConstant)), 1, 2);
    // The controls for the largest number of rows are made once, and showRows() hides those not in
    // use. The names go up in tens: row 2 has kIdcFirstRowDevice + 20 for the device, + 21 for the
    // length and + 22 for the constant.
    for (int r = 0; r < kMaxProvidedRows; ++r) {
        auto* device = deviceCombo(new RefillCombo([this] { return namesOf(m_model.RowChoices()); }), kIdcFirstRowDevice + 10 * r);
        auto* count = shortEdit(kIdcFirstRowDevice + 10 * r + 1, 60);
        auto* constant = named(new QLineEdit, kIdcFirstRowDevice + 10 * r + 2);
        device->setMinimumWidth(170);
        constant->setMinimumWidth(120);
        rows->addWidget(device, r + 2, 0);
        rows->addWidget(count, r + 2, 1);
        rows->addWidget(constant, r + 2, 2);
        m_rowDevice.push_back(device);
        m_rowCount.push_back(count);
        m_rowConstant.push_back(constant);
        // activated comes from the user's choice and not from code, so filling the combo does not
        // lead here. The choices are kept in a local because choiceNamed() returns a pointer into
        // them. A name no longer among them still goes to the model, with 0 as its second value.
        connect(device, &QComboBox::activated, this, [this, r, device](int) {
            const std::vector<DeviceChoice> choices = m_model.RowChoices();
            const DeviceChoice* chosen = choiceNamed(choices, device->currentText().toStdString());
            // Read before the model is told, since the choice may change the number of rows in
            // use. The pane has one column for each such row and is rebuilt just when that number
            // differs. The sender is in the provider group, so the rebuild does not delete the
            // combo whose signal is running.
            const int before = m_model.rowCount;
            m_model.OnRowDeviceChosen(r, chosen != nullptr ? *chosen : DeviceChoice{device->currentText().toStdString(), 0});
            showRows();
            if (m_model.rowCount != before) rebuildPane();
            fillGrid();
            m_arrows->update();
        });
        // textEdited is emitted for typing and not for setText(), so values written by the form do
        // not come back as edits. The model may derive a new length from the constant, which is
        // why the count field is read back from it.
        connect(constant, &QLineEdit::textEdited, this, [this, r](const QString& value) {
            m_model.OnConstantChanged(r, value.toStdString());
            m_rowCount[static_cast<size_t>(r)]->setText(QString::number(m_model.rows[static_cast<size_t>(r)].count));
        });
    }
    rows->setRowStretch(kMaxProvidedRows + 2, 1);
    upper->addLayout(headedPane(kStringHeadingProviderNode, provider, font()));

    auto* consumers = new QGroupBox;
    auto* consumerLayout = new QHBoxLayout(consumers);
    m_pane = new ConsumerPane(*this);
    m_pane->setMinimumSize(520, 11 * 32 + 30);
    consumerLayout->addWidget(m_pane, 1);
    m_paneScroll = named(new QScrollBar(Qt::Vertical), 3600);
    consumerLayout->addWidget(m_paneScroll);
    connect(m_paneScroll, &QScrollBar::valueChanged, this, [this](int value) { scrollPane(value); });
    upper->addLayout(headedPane(kStringHeadingConsumerNodes, consumers, font()), 1);
    layout->addLayout(upper);

    m_tabs = named(new QTabWidget, 3119);
    m_tabs->addTab(buildTriggerPage(), editorText(kStringFirstProviderTab));
    m_tabs->addTab(buildCompletionPage(), editorText(kStringFirstProviderTab + 1));
    m_tabs->addTab(buildReceivePage(), editorText(kStringFirstProviderTab + 2));
    m_tabs->addTab(buildDetailPage(), editorText(kStringFirstProviderTab + 3));
    // Connected after the pages are added: the first addTab() makes page 0 current and emits
    // currentChanged, and takeInput() would then read controls that do not exist yet. The input is
    // taken before SelectTab() so the model works with what was just typed on the page being left.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        takeInput();
        m_model.SelectTab(tab);
        // When the model has ended the receive edit, the combo lying over the grid's last column
        // is removed as well, and the cell's item shows again.
        if (m_grid != nullptr && !m_model.receive.Editing()) m_grid->removeCellWidget(m_grid->currentRow(), 3);
        // The completion device alone, combo 0, follows completionEnabled; the result and the two
        // error devices stay enabled. Set 0 and Set 1 belong to the completion device and follow
        // the same flag.
        for (size_t i = 0; i < m_completion.size(); ++i)
            m_completion[i]->setEnabled(i != 0 || m_model.completion.completionEnabled);
        m_set0->setEnabled(m_model.completion.completionEnabled);
        m_set1->setEnabled(m_model.completion.completionEnabled);
        m_autoReset->setEnabled(m_model.completion.autoResetEnabled);
    });
    layout->addWidget(m_tabs);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(named(new QPushButton(text(kTextOk)), 1), QDialogButtonBox::AcceptRole);
    buttons->addButton(named(new QPushButton(text(kTextCancel)), 2), QDialogButtonBox::RejectRole);
    addHelpButton(buttons, kStringProviderInfoTitle);
    connect(buttons, &QDialogButtonBox::accepted, this, &ProviderInfoForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // A row's device is put in as the one entry of its combo; the full list arrives when the combo
    // is opened, and refill() keeps this entry. setText() does not emit textEdited, so the model
    // is not told of its own values.
    for (int r = 0; r < kMaxProvidedRows; ++r) {
        const ProvidedRow& row = m_model.rows[static_cast<size_t>(r)];
        if (!row.device.empty()) {
            m_rowDevice[static_cast<size_t>(r)]->addItem(QString::fromStdString(row.device));
            m_rowDevice[static_cast<size_t>(r)]->setCurrentIndex(0);
        }
        m_rowCount[static_cast<size_t>(r)]->setText(QString::number(row.count));
        m_rowConstant[static_cast<size_t>(r)]->setText(QString::fromStdString(row.constant));
    }
    // Made after the other children so that it stacks above them. It belongs to no layout;
    // resizeEvent() gives it its size. It also has to exist before it can be updated by the
    // rebuildPane() call below.
    m_arrows = new ArrowLayer(*this);
    m_arrows->raise();
    showRows();
    rebuildPane();
    fillGrid();
    showTrigger();
    showDetail();
}

// Qt holds back the resize events of a hidden widget until it is shown, so m_arrows is set by the
// time this runs. The layer is raised again to stay above controls made in the meantime.
void ProviderInfoForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_arrows->setGeometry(rect());
    m_arrows->raise();
}

// Works the arrows out from where the cells stand now, in the dialog's coordinates, because the
// layer that draws them covers the dialog. An id of 0 means the cell has no control. For a cell at
// (300, 100) that is 24 high, the tip is at (298, 112) and the start at (276, 112), inside the
// 28-pixel gap between columns.
std::vector<ProviderInfoForm::Arrow> ProviderInfoForm::arrows() const {
    std::vector<Arrow> out;
    for (size_t e = 0; e < m_model.nodeEntries.size(); ++e) {
        const ConsumerEntry& entry = m_model.nodeEntries[e];
        for (int r = 0; r < m_model.rowCount; ++r) {
            const int id = entry.comboId[static_cast<size_t>(r)];
            if (id == 0 || !m_model.ArrowShown(static_cast<int>(e), r)) continue;
            const QWidget* cell = m_pane->findChild<QWidget*>(QString::number(id));
            if (cell == nullptr) continue;  // only the blocks in view have cells
            // Drawn in the gap before the cell: the row's column says which device it takes.
            const QPoint to = cell->mapTo(this, QPoint(-2, cell->height() / 2));
            const QPoint from = to - QPoint(kArrowLength, 0);
            out.push_back({r, id, from, to});
        }
    }
    return out;
}

// geometry() is relative to the parent, and the button and cells are direct children of the pane,
// so the result is in the pane's coordinates. A block's frame is the smallest rectangle around its
// button and the cells found, grown by the margin.
std::vector<QRect> ProviderInfoForm::blockFrames() const {
    std::vector<QRect> frames;
    for (const ConsumerEntry& entry : m_model.nodeEntries) {
        if (entry.buttonId == 0) continue;
        const QWidget* button = m_pane->findChild<QWidget*>(QString::number(entry.buttonId));
        if (button == nullptr) continue;
        QRect block = button->geometry();
        for (int r = 0; r < m_model.rowCount; ++r)
            if (const QWidget* cell = m_pane->findChild<QWidget*>(QString::number(entry.comboId[static_cast<size_t>(r)])))
                block = block.united(cell->geometry());
        frames.push_back(block.adjusted(-kBlockFrameMargin, -kBlockFrameMargin, kBlockFrameMargin, kBlockFrameMargin));
    }
    return frames;
}

// The lengths are written for hidden rows too, so a row that comes into use later shows the
// model's value at once.
void ProviderInfoForm::showRows() {
    for (int r = 0; r < kMaxProvidedRows; ++r) {
        const bool shown = r < m_model.rowCount;
        m_rowDevice[static_cast<size_t>(r)]->setVisible(shown);
        m_rowCount[static_cast<size_t>(r)]->setVisible(shown);
        m_rowConstant[static_cast<size_t>(r)]->setVisible(shown);
        m_rowConstant[static_cast<size_t>(r)]->setEnabled(m_model.ConstantEnabled(r));
        m_rowCount[static_cast<size_t>(r)]->setText(QString::number(m_model.rows[static_cast<size_t>(r)].count));
    }
}

// setValue() emits valueChanged, which calls this function again. m_firstBlock is therefore set
// first: the inner call finds the same number and returns, and the pane is built once.
void ProviderInfoForm::scrollPane(int firstBlock) {
    if (firstBlock == m_firstBlock) return;
    m_firstBlock = firstBlock;
    if (m_paneScroll->value() != firstBlock) m_paneScroll->setValue(firstBlock);
    rebuildPane();
}

// LayoutPane() gives control ids to the blocks in view, counted from m_firstBlock; a buttonId of 0
// marks an entry outside it. The pane's controls are thrown away and made anew from those ids.
// Handlers of the pane's own combos must not call this, since it would delete the combo that is
// emitting.
void ProviderInfoForm::rebuildPane() {
    m_model.LayoutPane(m_firstBlock);
    // A widget can have just one layout, so the old one has to go before the new QGridLayout is
    // given the pane. Deleting it leaves the controls, which the next line removes.
    delete m_pane->layout();
    // Deleted at once and not with deleteLater(): new controls may carry the same object names,
    // and findChild() must not come upon an old one.
    for (QWidget* child : m_pane->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    // One line per node block: its button, then one cell combo per row in use.
    auto* grid = new QGridLayout(m_pane);
    grid->setVerticalSpacing(kBlockSpacing);
    grid->setHorizontalSpacing(kArrowLength + 6);
    grid->setContentsMargins(kBlockSpacing, kBlockSpacing, kBlockSpacing, kBlockSpacing);
    grid->addWidget(new QLabel(editorText(kStringSymbolNameField)), 0, 1, 1, m_model.rowCount);
    int line = 1;
    for (size_t e = 0; e < m_model.nodeEntries.size(); ++e) {
        const ConsumerEntry& entry = m_model.nodeEntries[e];
        if (entry.buttonId == 0) continue;
        auto* button = named(new QPushButton(QString::fromStdString(entry.node.name)), entry.buttonId);
        button->setIcon(style()->standardIcon(m_model.sources().IsWindowsPC(entry.node.plcType) ? QStyle::SP_ComputerIcon
                                                                                               : QStyle::SP_DriveHDIcon));
        button->setMinimumWidth(110);
        connect(button, &QPushButton::clicked, this, [this, e] { m_model.OnNodeButton(static_cast<int>(e)); });
        grid->addWidget(button, line, 0);
        for (int r = 0; r < m_model.rowCount; ++r) {
            // The indices are captured by value, because the loop's variables are gone when the
            // list is opened or a choice is made.
            const int e32 = static_cast<int>(e);
            auto* combo = deviceCombo(new RefillCombo([this, e32, r] { return namesOf(m_model.CellChoices(e32, r)); }),
                                      entry.comboId[static_cast<size_t>(r)]);
            combo->setMinimumContentsLength(8);
            const QString device = QString::fromStdString(entry.device[static_cast<size_t>(r)]);
            if (!device.isEmpty()) combo->addItem(device);
            // A cell's choice changes the grid and the arrows but not the number of columns or
            // blocks, so the pane is left standing.
            connect(combo, &QComboBox::activated, this, [this, e32, r, combo](int) {
                m_model.OnCellChosen(e32, r, combo->currentText().toStdString());
                fillGrid();
                m_arrows->update();
            });
            grid->addWidget(combo, line, r + 1);
        }
        ++line;
    }
    // The empty line after the last block takes the spare height, which keeps a few blocks
    // together at the top.
    grid->setRowStretch(line, 1);
    // The new controls show and take their places now: the frames and arrows are drawn from them.
    for (QWidget* child : m_pane->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->show();
    grid->activate();
    const int blocks = static_cast<int>(m_model.nodeEntries.size());
    // With ten blocks and four in view the range is 0 to 6. If the range shrinks below the present
    // value, setRange() lowers it and emits valueChanged, which runs scrollPane() and a whole
    // rebuildPane() inside this one. The grid and the controls made above may be gone after that,
    // so nothing below may use them.
    m_paneScroll->setRange(0, std::max(0, blocks - m_model.BlocksInView()));
    m_paneScroll->setPageStep(std::max(1, m_model.BlocksInView()));
    m_paneScroll->setVisible(blocks > m_model.BlocksInView());
    if (m_arrows != nullptr) m_arrows->update();
}

QWidget* ProviderInfoForm::buildTriggerPage() {
    auto* page = named(new QWidget, 9004);
    auto* layout = new QVBoxLayout(page);
    auto* radios = new QHBoxLayout;
    // The radios count from 1, as OnRadio() and the label keys do, while m_radios counts from 0;
    // showTrigger() adds the one back.
    for (int i = 1; i <= kTriggerRadioCount; ++i) {
        auto* radio = pushRadio(text(kFirstRadioLabel + i), 3110 + i);
        radio->setMinimumHeight(44);
        // The input is taken first, because showTrigger() writes the model into the fields and
        // would overwrite what was typed. The chosen radio reaches the model here and not through
        // takeInput().
        connect(radio, &QPushButton::clicked, this, [this, i] {
            takeInput();
            m_model.trigger.OnRadio(i);
            showTrigger();
        });
        radios->addWidget(radio);
        m_radios.push_back(radio);
    }
    layout->addLayout(radios);
    m_description = named(new QLabel, 3008);
    m_description->setWordWrap(true);
    layout->addWidget(m_description);

    auto* fields = new QGridLayout;
    auto* symbolLabel = named(new QLabel(text(kTextSymbolLabel)), 3130);
    m_symbol = deviceCombo(new RefillCombo([this] { return namesOf(m_model.TriggerSymbolChoices()); }), kIdcTriggerSymbol);
    m_symbol->setMinimumWidth(200);
    fields->addWidget(symbolLabel, 0, 0);
    fields->addWidget(m_symbol, 0, 1, 1, 3);
    // These lists group the controls that appear and disappear together. A control added to the
    // page must join the list of its group, or it stays visible for triggers that do not use it.
    m_symbolControls = {symbolLabel, m_symbol};

    m_interval = shortEdit(kIdcTriggerInterval, 80);
    auto* ms = named(new QLabel(text(kTextMs)), 3133);
    fields->addWidget(m_interval, 1, 1);
    fields->addWidget(ms, 1, 2);
    m_intervalControls = {m_interval, ms};

    auto* timeLabel = named(new QLabel(text(kTextTime)), 3149);
    m_timeEdits = {shortEdit(kIdcTriggerTimeHour), shortEdit(3145)};
    auto* hm = named(new QLabel(text(kTextHourMinute)), 3131);
    fields->addWidget(timeLabel, 2, 0);
    fields->addWidget(m_timeEdits[0], 2, 1);
    fields->addWidget(m_timeEdits[1], 2, 2);
    fields->addWidget(hm, 2, 3);
    m_timeControls = {timeLabel, m_timeEdits[0], m_timeEdits[1], hm};

    m_term = named(new QCheckBox(text(kTextTerm)), 3148);
    connect(m_term, &QCheckBox::clicked, this, [this] {
        takeInput();
        m_model.trigger.Redraw();
        showTrigger();
    });
    auto* start = named(new QLabel(text(kTextStart)), 3134);
    auto* end = named(new QLabel(text(kTextEnd)), 3135);
    m_termEdits = {shortEdit(kIdcTriggerStartHour), shortEdit(3140), shortEdit(3141), shortEdit(3142)};
    fields->addWidget(m_term, 3, 0);
    fields->addWidget(start, 3, 1);
    fields->addWidget(m_termEdits[0], 3, 2);
    fields->addWidget(m_termEdits[1], 3, 3);
    fields->addWidget(end, 4, 1);
    fields->addWidget(m_termEdits[2], 4, 2);
    fields->addWidget(m_termEdits[3], 4, 3);
    m_termControls = {m_term, start, end, m_termEdits[0], m_termEdits[1], m_termEdits[2], m_termEdits[3]};

    m_return = named(new QCheckBox, 3146);
    // The completion device is asked of the model, not of its combo. The model's copy is current,
    // since leaving the completion page ran takeInput().
    connect(m_return, &QCheckBox::clicked, this, [this](bool checked) {
        m_model.trigger.returnAfter = checked ? 1 : 0;
        m_model.trigger.OnReturnClicked(m_model.completion.HasCompletionDevice());
    });
    fields->addWidget(m_return, 5, 0, 1, 4);
    fields->setColumnStretch(4, 1);
    layout->addLayout(fields);
    layout->addStretch(1);
    return page;
}

// Writes the model into the page's controls, after Redraw() has brought the page's state up to
// date. setChecked() does not emit clicked, so none of the page's handlers run. Typed values that
// takeInput() has not yet copied are lost, so callers take them first.
void ProviderInfoForm::showTrigger() {
    CTriggerPage& page = m_model.trigger;
    page.Redraw();
    for (size_t i = 0; i < m_radios.size(); ++i) m_radios[i]->setChecked(static_cast<int>(i) + 1 == page.radio);
    m_description->setText(QString::fromStdString(page.description));
    m_term->setChecked(page.term == 1);
    m_return->setChecked(page.returnAfter == 1);
    m_return->setText(QString::fromStdString(page.returnLabel));
    m_interval->setText(QString::number(page.interval));
    const long terms[] = {page.startHour, page.startMinute, page.endHour, page.endMinute};
    for (size_t i = 0; i < 4; ++i) m_termEdits[i]->setText(QString::number(terms[i]));
    m_timeEdits[0]->setText(QString::number(page.timeHour));
    m_timeEdits[1]->setText(QString::number(page.timeMinute));
    // A symbol that is not in the list is added so that it can be selected. For an empty symbol
    // nothing is added, and findText() gives -1, which leaves the combo without a selection.
    if (m_symbol->findText(QString::fromStdString(page.symbol)) < 0 && !page.symbol.empty())
        m_symbol->addItem(QString::fromStdString(page.symbol));
    m_symbol->setCurrentIndex(m_symbol->findText(QString::fromStdString(page.symbol)));
    for (QWidget* w : m_symbolControls) w->setVisible(page.Shows(kShowSymbol));
    for (QWidget* w : m_timeControls) w->setVisible(page.Shows(kShowTime));
    for (QWidget* w : m_intervalControls) w->setVisible(page.Shows(kShowInterval));
    for (QWidget* w : m_termControls) w->setVisible(page.Shows(kShowTerm));
    // The Term box is left out, so it can be clicked whatever TermTimesEnabled() says; disabling
    // it with its fields could leave no way to switch them on again.
    for (QWidget* w : m_termControls)
        if (w != m_term) w->setEnabled(page.TermTimesEnabled());
    m_return->setVisible(page.Shows(kShowReturnCheck));
}

QWidget* ProviderInfoForm::buildCompletionPage() {
    auto* page = named(new QWidget, 9005);
    auto* layout = new QGridLayout(page);
    // The three arrays run in the same order: completion, result, error code, error address.
    // takeInput() lists its targets in that order too, and the tab handler counts on the
    // completion device being number 0, so a reordering has to be made in all of them.
    const std::pair<int, KindRange> combos[] = {{kTextCompletion, kCompletionDeviceKinds},
                                                {kTextResult, kResultDeviceKinds},
                                                {kTextErrorCode, kErrorCodeDeviceKinds},
                                                {kTextErrorAddress, kErrorAddressDeviceKinds}};
    const int ids[] = {3115, 3119, 3120, 3121};
    const std::string* values[] = {&m_model.completion.completionDevice, &m_model.completion.resultDevice,
                                   &m_model.completion.errorCodeDevice, &m_model.completion.errorAddressDevice};
    for (size_t i = 0; i < 4; ++i) {
        const KindRange kinds = combos[i].second;
        // The result combo alone asks CompletionChoices() with this flag set.
        const bool actions = i == 1;
        auto* combo = deviceCombo(
            new RefillCombo([this, kinds, actions] { return namesOf(m_model.CompletionChoices(kinds, actions)); }), ids[i]);
        combo->setMinimumWidth(200);
        if (!values[i]->empty()) combo->addItem(QString::fromStdString(*values[i]));
        layout->addWidget(new QLabel(text(combos[i].first)), static_cast<int>(i), 0);
        layout->addWidget(combo, static_cast<int>(i), 1);
        m_completion.push_back(combo);
    }
    m_set0 = pushRadio(text(kTextSet0), 3116);
    m_set1 = pushRadio(text(kTextSet1), 3117);
    (m_model.completion.setValue != 0 ? m_set1 : m_set0)->setChecked(true);
    auto* set = new QHBoxLayout;
    set->addWidget(m_set0);
    set->addWidget(m_set1);
    set->addStretch(1);
    layout->addLayout(set, 0, 2);
    m_autoReset = named(new QCheckBox(text(kTextAutoReset)), 3118);
    m_autoReset->setChecked(m_model.completion.autoReset != 0);
    layout->addWidget(m_autoReset, 4, 0, 1, 3);
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(3, 1);
    return page;
}

QWidget* ProviderInfoForm::buildReceivePage() {
    auto* page = named(new QWidget, 9006);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(text(kTextReceiveHelp)));
    m_grid = named(new ReceiveGridView(m_model.receive.grid), 3120);
    // Doubled below, the columns are 120, 60, 200 and 270 pixels wide.
    const int widths[] = {60, 30, 100, 135};
    QStringList titles;
    for (int c = 0; c < 4; ++c) titles << editorText(kStringFirstReceiveColumn + static_cast<uint32_t>(c));
    m_grid->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < 4; ++c) m_grid->setColumnWidth(c, widths[c] * 2);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setShowGrid(true);
    m_grid->verticalHeader()->hide();
    // A click first removes whatever editor lies in the last column, so no more than one is open.
    // The model then decides whether the clicked cell can be edited; if it can, a combo holding
    // the cell's present text is laid over it.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        for (int r = 0; r < m_grid->rowCount(); ++r) m_grid->removeCellWidget(r, 3);
        if (!m_model.receive.Click(row, column)) return;
        auto* combo = deviceCombo(new RefillCombo([this] { return namesOf(m_model.receive.EditChoices()); }), 3122);
        const QString cell = m_grid->item(row, 3) != nullptr ? m_grid->item(row, 3)->text() : QString();
        combo->addItem(cell);
        // The choice goes to the model and also into the item under the combo. The item is what
        // shows once the combo is removed, so without the second step the old text would come back
        // until the next fillGrid().
        connect(combo, &QComboBox::activated, this, [this, row, combo](int) {
            m_model.receive.Choose(combo->currentText().toStdString());
            m_grid->item(row, 3)->setText(combo->currentText());
        });
        m_grid->setCellWidget(row, 3, combo);
        combo->setFocus();
    });
    layout->addWidget(m_grid);
    return page;
}

// setItem() hands the item to the table, which deletes the one it replaces, so refilling does not
// pile up items. The four texts must stay in the order of the column titles.
void ProviderInfoForm::fillGrid() {
    if (m_grid == nullptr) return;
    const std::vector<ReceiveLine>& lines = m_model.receive.Lines();
    m_grid->setRowCount(static_cast<int>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string cells[] = {lines[i].nodeText, lines[i].rowText, lines[i].receiver, lines[i].alert};
        for (int c = 0; c < 4; ++c)
            m_grid->setItem(static_cast<int>(i), c, new QTableWidgetItem(QString::fromStdString(cells[c])));
    }
}

QWidget* ProviderInfoForm::buildDetailPage() {
    auto* page = named(new QWidget, 9007);
    auto* layout = new QGridLayout(page);
    m_peer = pushRadio(text(kTextPeer), 3032);
    m_broadcast = pushRadio(text(kTextBroadcast), 3031);
    layout->addWidget(m_peer, 0, 0);
    layout->addWidget(m_broadcast, 0, 1);
    m_reply = named(new QCheckBox(text(kTextReply)), 3038);
    layout->addWidget(m_reply, 1, 0);
    layout->addWidget(new QLabel(text(kTextRetry)), 1, 1);
    m_retry = shortEdit(kIdcDetailRetry, 60);
    layout->addWidget(m_retry, 1, 2);
    m_useNetwork = named(new QCheckBox(text(kTextUseNetwork)), 3039);
    layout->addWidget(m_useNetwork, 2, 0, 1, 2);
    layout->addWidget(new QLabel(text(kTextTimeout)), 3, 0);
    m_timeout = shortEdit(kIdcDetailTimeout, 100);
    layout->addWidget(m_timeout, 3, 1);
    layout->addWidget(new QLabel(text(kTextMsec)), 3, 2);
    auto* caution = new QLabel(text(kTextCaution));
    caution->setWordWrap(true);
    layout->addWidget(caution, 4, 0, 1, 4);
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(3, 1);
    connect(m_reply, &QCheckBox::clicked, this, [this](bool on) {
        m_model.detail.replyCheck = on ? 1 : 0;
        showDetail();
    });
    // The typed timeout is stored before showDetail(), which sets that field from the model and
    // would otherwise put the older text back.
    connect(m_useNetwork, &QCheckBox::clicked, this, [this](bool on) {
        m_model.detail.useNetworkTimeout = on ? 1 : 0;
        m_model.detail.timeoutText = textOf(m_timeout);
        showDetail();
    });
    return page;
}

void ProviderInfoForm::showDetail() {
    const CDetailPage& page = m_model.detail;
    m_peer->setChecked(page.providerType == 0);
    m_broadcast->setChecked(page.providerType == 1);
    m_reply->setChecked(page.replyCheck != 0);
    m_useNetwork->setChecked(page.useNetworkTimeout != 0);
    m_timeout->setText(QString::fromStdString(page.timeoutText));
    m_retry->setText(QString::number(page.retryPosition));
    m_retry->setEnabled(page.RetryEnabled());
    m_timeout->setEnabled(page.TimeoutEnabled());
}

// Copies what the controls hold into the model. Row devices, consumer cells, the trigger radio and
// the receive choices are absent on purpose of order: their handlers pass them on at the moment
// they are chosen. Whatever calls a show function or asks the model to judge the input should run
// this first.
void ProviderInfoForm::takeInput() {
    m_model.title = textOf(m_title);
    for (int r = 0; r < kMaxProvidedRows; ++r) {
        ProvidedRow& row = m_model.rows[static_cast<size_t>(r)];
        row.count = static_cast<platform::DWORD>(numberOf(m_rowCount[static_cast<size_t>(r)], 0));
        row.constant = textOf(m_rowConstant[static_cast<size_t>(r)]);
    }
    CTriggerPage& trigger = m_model.trigger;
    trigger.term = m_term->isChecked() ? 1 : 0;
    trigger.returnAfter = m_return->isChecked() ? 1 : 0;
    // An interval that is not a number keeps the model's present value, while the hours and
    // minutes below fall back to 0.
    trigger.interval = numberOf(m_interval, trigger.interval);
    long* terms[] = {&trigger.startHour, &trigger.startMinute, &trigger.endHour, &trigger.endMinute};
    for (size_t i = 0; i < 4; ++i) *terms[i] = numberOf(m_termEdits[i], 0);
    trigger.timeHour = numberOf(m_timeEdits[0], 0);
    trigger.timeMinute = numberOf(m_timeEdits[1], 0);
    trigger.symbol = m_symbol->currentText().toStdString();
    CCompletionPage& completion = m_model.completion;
    std::string* values[] = {&completion.completionDevice, &completion.resultDevice, &completion.errorCodeDevice,
                             &completion.errorAddressDevice};
    for (size_t i = 0; i < 4; ++i) *values[i] = m_completion[i]->currentText().toStdString();
    completion.autoReset = m_autoReset->isChecked() ? 1 : 0;
    completion.setValue = m_set1->isChecked() ? 1 : 0;
    CDetailPage& detail = m_model.detail;
    // -1 stands for neither button being checked, which differs from both Peer to Peer (0) and
    // Broadcast (1).
    detail.providerType = m_broadcast->isChecked() ? 1 : (m_peer->isChecked() ? 0 : -1);
    detail.replyCheck = m_reply->isChecked() ? 1 : 0;
    detail.useNetworkTimeout = m_useNetwork->isChecked() ? 1 : 0;
    detail.timeoutText = textOf(m_timeout);
    // A text that is not a number becomes -1, so it can be told apart from a typed 0.
    detail.retryPosition = numberOf(m_retry, -1);
}

void ProviderInfoForm::reject() {
    if (auto* grid = dynamic_cast<ReceiveGridView*>(m_grid)) grid->closeEditor();
    QDialog::reject();
}

// The grid's editor is closed first, then the input is copied, and then the model decides. If
// OnOK() refuses, the dialog stays open with the typed values in place. The tab is changed before
// the focus is set, so that the control is on the visible page; a negative ShownPage() leaves the
// tab as it is. In a line edit the text is selected, ready to be typed over.
void ProviderInfoForm::accept() {
    if (auto* grid = dynamic_cast<ReceiveGridView*>(m_grid)) grid->closeEditor();
    takeInput();
    if (m_model.OnOK()) {
        QDialog::accept();
        return;
    }
    if (m_model.ShownPage() >= 0) m_tabs->setCurrentIndex(m_model.ShownPage());
    if (QWidget* focus = findChild<QWidget*>(QString::number(m_model.FocusControl()))) {
        focus->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(focus)) edit->selectAll();
    }
}

// ---- Dialog 2065 -----------------------------------------------------------------------------

ProviderNodeForm::ProviderNodeForm(CProviderNodeDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(kTextProviderNode));
    setWindowTitle(text(kTextProviderNode));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text(kTextRegisterAll)));
    m_list = named(new QListWidget, 3012);
    // The list keeps the order of Lines(), and accept() passes the row number back as the
    // selection. Sorting the widget would make that number point at another line.
    for (const std::string& line : m_model.Lines()) m_list->addItem(QString::fromStdString(line));
    m_list->setMinimumWidth(420);
    layout->addWidget(m_list);
    layout->addWidget(new QLabel(text(kTextNote)));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(named(new QPushButton(text(kTextOk)), 1), QDialogButtonBox::AcceptRole);
    buttons->addButton(named(new QPushButton(text(kTextCancel)), 2), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &ProviderNodeForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// currentRow() is -1 when no line is selected, and the model gets that value as it is. The dialog
// closes just when OnOK() agrees.
void ProviderNodeForm::accept() {
    m_model.selection = m_list->currentRow();
    if (m_model.OnOK()) QDialog::accept();
}

// ---- The wizard ------------------------------------------------------------------------------

namespace {

// A page of the wizard: its bold title (the page's caption on its title control), its guidance
// text and its controls.
QWidget* wizardPage(const CProviderWizardPage& model, QWidget* body) {
    auto* page = new QWidget;
    // Index() counts from 0 and the names from 1, so the page with index 0 is "page1".
    page->setObjectName(QString("page%1").arg(model.Index() + 1));
    auto* layout = new QVBoxLayout(page);
    auto* title = new CWizardTitleLabel(QString::fromStdString(model.Caption()));
    title->setObjectName(QString::number(model.TitleControl()));
    const WizardTitleStyle style = CProviderWizardPage::TitleStyle();
    title->SetFontScale(style.widthScale, style.heightScale);
    title->SetColors(style.textColor, style.backColor);
    title->SetFillColor(style.fillColor);
    title->SetTextAlign(style.textAlign);
    layout->addWidget(title);
    // The guidance strings have to stand one after another in page order, as the page's index is
    // added to the first id.
    auto* guidance = new QLabel(editorText(kStringFirstWizardPageText + static_cast<uint32_t>(model.Index())));
    guidance->setWordWrap(true);
    layout->addWidget(guidance);
    if (body != nullptr) layout->addWidget(body);
    layout->addStretch(1);
    return page;
}

QWidget* fieldRow(std::initializer_list<std::pair<QString, QWidget*>> fields, QWidget* button = nullptr,
                  QWidget* hidden = nullptr) {
    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    int row = 0;
    for (const auto& [label, widget] : fields) {
        grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(widget, row, 1);
        ++row;
    }
    if (button != nullptr) grid->addWidget(button, row, 1, Qt::AlignLeft);
    if (hidden != nullptr) grid->addWidget(hidden, row, 2, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);
    return body;
}

}  // namespace

// The sheet is held by reference and must outlive the form. One set of controls serves for all
// pages: they are made first, put into their page bodies, and filled from the sheet at the end.
// go() comes after the button row because it enables and hides those buttons.
ProviderWizardForm::ProviderWizardForm(CProviderWizardPropSheet& sheet, QWidget* parent) : QDialog(parent), m_sheet(sheet) {
    setObjectName(QString::number(kStringWizardCaption));
    setWindowTitle(editorText(kStringWizardCaption));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget;
    layout->addWidget(m_pages, 1);

    m_provider = named(new RefillCombo([this] { return m_sheet.Resource().DropDown(); }), 3135);
    auto* registerNode = named(new QPushButton(text(kTextRegisterNode)), 3052);
    connect(registerNode, &QPushButton::clicked, this, [this] { m_sheet.RegisterNode(); });
    // Search Active Node: hidden when the page is made, so never offered.
    const auto searchButton = [this](int id) {
        auto* button = named(new QPushButton(text(kTextSearchNode)), id);
        connect(button, &QPushButton::clicked, this, [this] { m_sheet.SearchActiveNode(); });
        button->hide();
        return button;
    };
    auto* searchNode = searchButton(3053);
    auto* triggerBody = new QWidget;
    auto* triggerLayout = new QVBoxLayout(triggerBody);
    // Button i stands for triggerKind i, both in showValues() and in takeInput(), so the order of
    // the buttons is part of their meaning. Their names run from 3138 to 3141.
    for (int i = 0; i < 4; ++i) {
        auto* radio = named(new QPushButton(editorText(kStringFirstWizardTrigger + static_cast<uint32_t>(i))), 3138 + i);
        radio->setCheckable(true);
        radio->setAutoExclusive(true);
        radio->setStyleSheet("text-align: left; padding: 4px 8px;");
        triggerLayout->addWidget(radio);
        m_triggers.push_back(radio);
    }
    m_touchSymbol = named(new RefillCombo([this] { return m_sheet.Touch().DropDown(); }), 3143);
    m_bitOnInterval = shortEdit(3150, 90);
    m_bitOnSymbol = named(new RefillCombo([this] { return m_sheet.BitOn().DropDown(); }), 3147);
    m_interval = shortEdit(3155, 90);
    m_intervalSymbol = named(new RefillCombo([this] { return m_sheet.IntervalPage().DropDown(); }), 3157);
    m_hour = shortEdit(3171);
    m_minute = shortEdit(3172);
    m_consumer = named(new RefillCombo([this] { return m_sheet.Dest().DropDown(); }), 3162);
    m_name = named(new QLineEdit, 3166);
    m_name->setMinimumWidth(240);
    // The input is taken before the page registers a symbol, so the page works with what is on
    // screen. The captured page is the sheet's own object, not something local to this lambda, and
    // stays valid after the lambda returns for as long as the sheet does.
    auto registerSymbol = [this](CProviderWizardSymbolPage& page) {
        auto* button = named(new QPushButton(text(kTextRegisterSymbol)), page.RegisterButton());
        connect(button, &QPushButton::clicked, this, [this, &page] {
            takeInput();
            page.OnRegisterSymbol();
        });
        return button;
    };
    auto* registerConsumerNode = named(new QPushButton(text(kTextRegisterNode)), 3167);
    connect(registerConsumerNode, &QPushButton::clicked, this, [this] { m_sheet.RegisterNode(); });

    // The bodies stand in the order of the sheet's pages, since body i goes with Page(i) below.
    // Page 0 has guidance and no fields, and wizardPage() accepts nullptr for it.
    QWidget* bodies[kWizardPageCount] = {
        nullptr,
        fieldRow({{text(kTextNodeField), m_provider}}, registerNode, searchNode),
        triggerBody,
        fieldRow({{text(kTextSymbolLabel), m_touchSymbol}}, registerSymbol(m_sheet.Touch())),
        fieldRow({{text(kTextCheckIntervalField), m_bitOnInterval}, {text(kTextSymbolLabel), m_bitOnSymbol}},
                 registerSymbol(m_sheet.BitOn())),
        fieldRow({{text(kTextIntervalField), m_interval}, {text(kTextSymbolLabel), m_intervalSymbol}},
                 registerSymbol(m_sheet.IntervalPage())),
        fieldRow({{text(kTextHourField), m_hour}, {text(kTextMinuteField), m_minute}}),
        fieldRow({{text(kTextNodeField), m_consumer}}, registerConsumerNode, searchButton(3168)),
        fieldRow({{text(kTextProviderNameField), m_name}}),
    };
    // Pages are added in index order, which makes the stack's index the page number; go() and
    // currentPage() depend on this.
    for (int i = 0; i < kWizardPageCount; ++i) m_pages->addWidget(wizardPage(*m_sheet.Page(i), bodies[i]));
    // The opened list is at least 1.3 times the combo's preferred width: 260 pixels for a
    // preferred 200.
    for (RefillCombo* combo : {m_provider, m_touchSymbol, m_bitOnSymbol, m_intervalSymbol, m_consumer})
        combo->view()->setMinimumWidth(static_cast<int>(combo->sizeHint().width() * 1.3));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_back = named(new QPushButton(text(kTextBack)), kTextBack);
    m_next = named(new QPushButton(text(kTextNext)), kTextNext);
    m_finish = named(new QPushButton(text(kTextFinish)), kTextFinish);
    auto* cancel = named(new QPushButton(text(kTextCancel)), 2);
    for (QPushButton* b : {m_back, m_next, m_finish, cancel}) buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &ProviderWizardForm::onBack);
    connect(m_next, &QPushButton::clicked, this, &ProviderWizardForm::onNext);
    connect(m_finish, &QPushButton::clicked, this, &ProviderWizardForm::onFinish);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumSize(720, 400);
    showValues();
    go(m_sheet.Current());
    adjustSize();
}

int ProviderWizardForm::currentPage() const {
    return m_pages->currentIndex();
}

// Finish takes the place of Next: the same flag shows the one and hides the other. showValues()
// then overwrites the fields of the whole wizard, so a caller must have taken the input before.
void ProviderWizardForm::go(int page) {
    m_pages->setCurrentIndex(page);
    const int buttons = m_sheet.Buttons(page);
    m_back->setEnabled((buttons & kWizardBack) != 0);
    m_next->setEnabled((buttons & kWizardNext) != 0);
    m_finish->setVisible((buttons & kWizardFinish) != 0);
    m_next->setVisible((buttons & kWizardFinish) == 0);
    showValues();
}

void ProviderWizardForm::showValues() {
    // Fills a combo and selects the value, adding it when the entries lack it. With entries "A"
    // and "B" and the value "C", "C" becomes the third entry and is selected.
    const auto setCombo = [](RefillCombo* combo, const std::vector<std::string>& entries, const std::string& value) {
        combo->clear();
        for (const std::string& e : entries) combo->addItem(QString::fromStdString(e));
        int at = combo->findText(QString::fromStdString(value));
        if (at < 0 && !value.empty()) {
            combo->addItem(QString::fromStdString(value));
            at = combo->count() - 1;
        }
        // QComboBox selects the first entry added to an empty list by itself. For an empty value
        // this call with -1 is what leaves the combo blank.
        combo->setCurrentIndex(at);
    };
    const CProviderWizardResourcePropPage& resource = m_sheet.Resource();
    setCombo(m_provider, resource.entries, resource.providerNode);
    for (size_t i = 0; i < m_triggers.size(); ++i)
        m_triggers[i]->setChecked(static_cast<int>(i) == m_sheet.Condition().triggerKind);
    setCombo(m_touchSymbol, m_sheet.Touch().entries, m_sheet.Touch().symbol);
    const CProviderWizardCndBitonPropPage& bitOn = m_sheet.BitOn();
    m_bitOnInterval->setText(QString::number(bitOn.checkInterval));
    setCombo(m_bitOnSymbol, bitOn.entries, bitOn.symbol);
    const CProviderWizardCndIntervalPropPage& interval = m_sheet.IntervalPage();
    m_interval->setText(QString::number(interval.interval));
    setCombo(m_intervalSymbol, interval.entries, interval.symbol);
    m_hour->setText(QString::fromStdString(m_sheet.Schedule().hourText));
    m_minute->setText(QString::fromStdString(m_sheet.Schedule().minuteText));
    setCombo(m_consumer, m_sheet.Dest().entries, m_sheet.Dest().consumerNode);
    m_name->setText(QString::fromStdString(m_sheet.DataAdd().sheetName));
}

// Reads the controls of all pages, not just the one in view; the others still hold what
// showValues() last put there. If no trigger is checked, triggerKind stays as it was, and an
// interval that is not a number keeps its earlier value. The hour and minute go over as text, so
// their checking is left to the sheet.
void ProviderWizardForm::takeInput() {
    m_sheet.Resource().providerNode = m_provider->currentText().toStdString();
    for (size_t i = 0; i < m_triggers.size(); ++i)
        if (m_triggers[i]->isChecked()) m_sheet.Condition().triggerKind = static_cast<int>(i);
    m_sheet.Touch().symbol = m_touchSymbol->currentText().toStdString();
    CProviderWizardCndBitonPropPage& bitOn = m_sheet.BitOn();
    bitOn.checkInterval = static_cast<int>(numberOf(m_bitOnInterval, bitOn.checkInterval));
    bitOn.symbol = m_bitOnSymbol->currentText().toStdString();
    CProviderWizardCndIntervalPropPage& interval = m_sheet.IntervalPage();
    interval.interval = static_cast<int>(numberOf(m_interval, interval.interval));
    interval.symbol = m_intervalSymbol->currentText().toStdString();
    m_sheet.Schedule().hourText = textOf(m_hour);
    m_sheet.Schedule().minuteText = textOf(m_minute);
    m_sheet.Dest().consumerNode = m_consumer->currentText().toStdString();
    m_sheet.DataAdd().sheetName = textOf(m_name);
}

// A negative result means the sheet does not move on. go() is then skipped, so the page stays and
// its fields keep what was typed.
void ProviderWizardForm::onNext() {
    takeInput();
    if (m_sheet.Next() >= 0) go(m_sheet.Current());
}

void ProviderWizardForm::onBack() {
    takeInput();
    if (m_sheet.Back() >= 0) go(m_sheet.Current());
}

// done() closes the wizard and makes exec() return kWizardFinished, which tells finishing from
// Cancel. When Finish() refuses, the wizard stays open.
void ProviderWizardForm::onFinish() {
    takeInput();
    if (m_sheet.Finish()) done(kWizardFinished);
}

// ---- Presenters ------------------------------------------------------------------------------

namespace {

// The wizard's questions through TolEasy.
class TolEasyWizardSources : public CWizardSources {
public:
    // There is no count to ask for: the names are read by index until the library answers "not
    // registered", which is the normal end and is returned as 0. Any other code is passed on, and
    // the names read so far stay in the list. Names are appended; the list is not cleared first.
    int NodeNames(std::vector<std::string>& out) override {
        for (uint16_t i = 0;; ++i) {
            std::string name;
            const int code = NodeName(i, name);
            if (code == kTolEasyNotRegistered) return 0;
            if (code != 0) return code;
            out.push_back(std::move(name));
        }
    }
    // The name is set on success alone; after a failure the caller's string is unchanged.
    int NodeName(uint16_t index, std::string& name) override {
        char text[64] = {};
        const int32_t code = GetSpecifiedNodeName(index, text, sizeof(text), nullptr, nullptr);
        if (code == 0) name = text;
        return code;
    }
    // The type comes as a by-product of looking up the node's address; the address itself is
    // dropped.
    int NodeType(const std::string& node, int32_t& type) override {
        char address[32] = {};
        return EasyGetIPAdr(node.c_str(), address, sizeof(address), &type);
    }
    // Asks for the number of symbols, then for each record by index. The first failing call ends
    // the walk and its code is returned, with the names read until then left in the list.
    int SymbolNames(const std::string& node, std::vector<std::string>& out) override {
        uint16_t count = 0;
        if (const int32_t code = GetAllSymbolsCount(node.c_str(), &count); code != 0) return code;
        for (uint16_t i = 0; i < count; ++i) {
            tolapi::CSymbol record{};
            if (const int32_t code = GetSpecifiedSymbolInformation(node.c_str(), i, &record); code != 0) return code;
            // strnlen() stops at the end of the field, so a name that fills it without a closing
            // zero is still read correctly.
            out.emplace_back(record.Name, strnlen(record.Name, sizeof(record.Name)));
        }
        return 0;
    }
    std::string ErrorText(int code) override {
        // The buffer starts out zeroed, so the result is an empty string if the call writes
        // nothing.
        char message[512] = {};
        EasyLoadErrorMessage(code, message, sizeof(message));
        return message;
    }
};

// SetWizardSources() is given this object's address, so the object has to outlive the calls made
// through it; a function static does.
TolEasyWizardSources& tolEasySources() {
    static TolEasyWizardSources sources;
    return sources;
}

}  // namespace

// The result says whether the command was handled here, not whether anything changed: a deletion
// the user declines still returns true. False means an unknown command or a table of another type.
// The items' change bits are gathered over the whole selection, so the views are refreshed once at
// the end.
bool RunProviderCommand(CQuillonDoc& doc, CNpjListModel& rows, CNpjTreeItem* treeSelection, uint32_t command,
                        const std::function<void()>& updateViews) {
    auto* table = dynamic_cast<CProviderTableItem*>(&doc.ProviderTable());
    if (table == nullptr) return false;
    uint32_t bits = 0;
    switch (command) {
        case kCommandRegisterProvider:
            // dynamic_cast of a null pointer gives null, so having no tree selection leads to the
            // table-wide registration just as selecting something other than a node does.
            if (auto* node = dynamic_cast<CNodeItem*>(treeSelection)) bits = node->OnRegisterProvider();
            else bits = RegisterProviderInformation(*table);
            break;
        case kCommandEditProvider: {
            CNpjTreeItem* item = nullptr;
            // The walk starts from -1 and ends at a negative row. Selected rows that are not
            // provider sheets are passed over.
            for (int row = rows.NextSelectedRow(-1, &item); row >= 0; row = rows.NextSelectedRow(row, &item))
                if (auto* sheet = dynamic_cast<CProviderSheetItem*>(item)) bits |= sheet->OnEdit();
            break;
        }
        case kCommandDeleteProvider: {
            // With another owner's rows in the list, or with none selected, there is nothing to
            // delete; the command still counts as handled. The administrator right is tested
            // before the question, so nobody confirms a deletion that is then refused.
            if (!rows.IsOwner(table) || rows.SelectedCount() == 0) return true;
            if (!table->Sources().HasAdministratorRight()) {
                ErrorBox(kStringNotAdministrator);
                return true;
            }
            if (!YesNoBox(kStringConfirmDelete, rows.SelectedNamesText(10))) return true;
            // The sheets are collected first and deleted afterwards, so the walk over the
            // selection is finished before the table starts to change.
            std::vector<CProviderSheetItem*> targets;
            CNpjTreeItem* item = nullptr;
            for (int row = rows.NextSelectedRow(-1, &item); row >= 0; row = rows.NextSelectedRow(row, &item))
                if (auto* sheet = dynamic_cast<CProviderSheetItem*>(item)) targets.push_back(sheet);
            for (CProviderSheetItem* sheet : targets) bits |= table->OnDelete(sheet);
            break;
        }
        default: return false;
    }
    // The name table is renewed before the views are told, so they redraw from the new names.
    // updateViews may be an empty function and is tested for that.
    if ((bits & kItemChanged) != 0) {
        RefreshSheetNameTable(*table);
        if (updateViews) updateViews();
    }
    return true;
}

// The presenters let the models open dialogs without knowing Qt. The parent pointer is captured,
// so uninstallProviderForms() has to run before that widget is destroyed. Each form lives on the
// stack for the length of its exec().
void installProviderForms(QWidget* parent) {
    SetProviderDialogPresenter([parent](CProviderInfoDlg& dialog) {
        ProviderInfoForm form(dialog, parent);
        return form.exec() == QDialog::Accepted ? 1 : 0;
    });
    SetProviderNodeDialogPresenter([parent](CProviderNodeDlg& dialog) {
        ProviderNodeForm form(dialog, parent);
        return form.exec() == QDialog::Accepted;
    });
    SetProviderWizardPresenter([](CProviderWizardPropSheet& sheet) {
        // No parent window: the wizard is brought to the front on its own.
        ProviderWizardForm form(sheet);
        // The flag is set just long enough to bring the wizard above other windows.
        form.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        form.show();
        form.raise();
        form.activateWindow();
        // Changing a window flag hides the window. exec() shows it again, now as an ordinary
        // window that others may cover.
        form.setWindowFlag(Qt::WindowStaysOnTopHint, false);
        return form.exec();
    });
    SetWizardSources(&tolEasySources());
}

// Clears the four hooks installProviderForms() sets, and with them the captured parent pointer.
void uninstallProviderForms() {
    SetProviderDialogPresenter(nullptr);
    SetProviderNodeDialogPresenter(nullptr);
    SetProviderWizardPresenter(nullptr);
    SetWizardSources(nullptr);
}

}  // namespace quillon_qt
