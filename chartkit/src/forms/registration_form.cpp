// The Qt forms of the device registration pages: the method page (25059), the device page
// (25061) and the table page (25060, cells edited in place on CEditListCtrl), shown in the
// help-pane sheet as the input wizard or, for the device page alone, as the Append sheet.
#include "chartkit/browser_sheet.h"
#include "chartkit/device_registration.h"
#include "chartkit/edit_list_ctrl.h"
#include "chartkit/strings.h"
#include "form_texts.h"

#include "platform/message_box.h"
#include "tolapi/combo_box_items.h"
#include "toleasy/toleasy.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace chartkit {
namespace {

using forms::name;
using forms::text;

constexpr platform::UINT kStrPrompt = 3015;
constexpr platform::UINT kCtlPicture = 3016;
constexpr int kPictureWidth = 96;
constexpr int kPictureHeight = 160;
constexpr platform::UINT kStrNode = 3360;
constexpr platform::UINT kStrDevice = 3361;
constexpr platform::UINT kStrType = 3362;
constexpr platform::UINT kStrCount = 3363;
constexpr platform::UINT kStrDeviceHint = 3364;
constexpr platform::UINT kStrListHint = 3365;
constexpr platform::UINT kStrAppendHint = 3366;


// Picture 3016 of the method and device pages: the PC above, a controller node below, the
// line between them on which the data comes.
QPixmap SamplingPicture() {
    // All coordinates below are fixed for the 96 by 160 canvas, so a change of kPictureWidth or
    // kPictureHeight means moving the shapes as well.
    QPixmap picture(kPictureWidth, kPictureHeight);
    picture.fill(QColor(0, 64, 128));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The PC: screen and keyboard.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(200, 220, 240));
    p.drawRect(24, 14, 48, 34);
    p.setBrush(QColor(40, 110, 180));
    p.drawRect(30, 20, 36, 22);
    p.setBrush(QColor(200, 220, 240));
    p.drawRect(20, 54, 56, 8);
    // The line, with the data moving up it.
    p.setPen(QPen(QColor(255, 200, 0), 3, Qt::DashLine));
    p.drawLine(48, 64, 48, 104);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 0));
    const QPointF arrow[3] = {QPointF(40, 76), QPointF(56, 76), QPointF(48, 66)};
    p.drawPolygon(arrow, 3);
    // The controller node: a rack with its lamps.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(160, 170, 180));
    p.drawRect(18, 106, 60, 40);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i % 2 == 0 ? QColor(0, 200, 80) : QColor(230, 60, 40));
        // The lamp centres lie at x = 28, 41, 54 and 67, inside the rack that runs from 18 to 78,
        // and alternate between green and red.
        p.drawEllipse(QPointF(28 + i * 13, 118), 4, 4);
    }
    p.setBrush(QColor(90, 100, 110));
    p.drawRect(26, 130, 44, 8);
    return picture;
}

QLabel* PictureLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name(kCtlPicture));
    label->setPixmap(SamplingPicture());
    label->setFixedSize(kPictureWidth, kPictureHeight);
    return label;
}

// The buttons only record the choice in m_model.chosen; the model's OnWizardNext acts on it, and
// its return value goes to the sheet unchanged.
class MethodPage : public CBrowserPage {
public:
    explicit MethodPage(CDlgSelectInputMethod& model) : CBrowserPage(kDlgSelectInputMethod, nullptr), m_model(model) {
        SetTitle(chartkitStrings().text(kDlgSelectInputMethod));
        SetHelpURL("./TallyScope/UnitScope/IDD_DLG_SELECT_INPUT_METHOD.htm");
    }
    bool OnSetActive() override {
        SetWizardButtons(kWizardNext);
        return true;
    }
    int OnWizardNext() override { return m_model.OnWizardNext(); }
    bool OnOK2() override { return true; }

protected:
    void OnInitDialog() override {
        auto* page = new QHBoxLayout(this);
        page->addWidget(PictureLabel(this), 0, Qt::AlignTop);
        auto* layout = new QVBoxLayout;
        page->addLayout(layout, 1);
        layout->addWidget(new QLabel(text(kStrPrompt), this));
        const platform::UINT ids[2] = {kCtlDirectInput, kCtlServerInput};
        for (int i = 0; i < 2; ++i) {
            auto* b = new QRadioButton(text(ids[i]), this);
            b->setObjectName(name(ids[i]));
            // Methods count from 1: kCtlDirectInput is method 1 and kCtlServerInput is method 2.
            // With any other value in the model no button starts checked.
            b->setChecked(m_model.method == i + 1);
            connect(b, &QRadioButton::clicked, this, [this, i] { m_model.chosen = i + 1; });
            layout->addWidget(b);
        }
        // setChecked does not emit clicked, so the preselected method has to be copied by hand.
        // Otherwise Next without a click would work with whatever chosen held before.
        m_model.chosen = m_model.method;
        layout->addStretch();
        resize(sizeHint().expandedTo(QSize(480, 220)));
    }

private:
    CDlgSelectInputMethod& m_model;
};

// Each edit is written to the model at once by the change handlers, so OnWizardNext and OnOK2 find
// it up to date and need not read the fields. The same page serves the wizards and the Append
// sheet.
class DevicePage : public CBrowserPage {
public:
    DevicePage(CDlgInputDevice& model, const char* help)
        : CBrowserPage(kDlgInputDevice, nullptr), m_model(model) {
        SetTitle(chartkitStrings().text(kDlgInputDevice));
        SetHelpURL(help);
    }
    bool OnSetActive() override {
        // In mode 2 the page offers Finish in place of Next; the other modes lead on to a further
        // page.
        SetWizardButtons(m_model.GetMode() == 2 ? kWizardFinish : kWizardNext);
        return true;
    }
    int OnWizardNext() override { return m_model.OnWizardNext(); }
    int OnWizardBack() override { return kWizardStay; }
    bool OnOK2() override { return m_model.OnOK2(); }

protected:
    void OnInitDialog() override {
        auto* page = new QHBoxLayout(this);
        page->addWidget(PictureLabel(this), 0, Qt::AlignTop);
        auto* grid = new QGridLayout;
        page->addLayout(grid, 1);
        grid->addWidget(new QLabel(text(kStrDeviceHint), this), 0, 0, 1, 3);
        grid->addWidget(new QLabel(text(kStrNode), this), 1, 0);
        auto* node = new QComboBox(this);
        node->setObjectName(name(kCtlInputNode));
        node->setEditable(true);
        // Serves only as a container: GetAllNodesNameToCmb fills this kind of combo box, and the
        // names are then copied into the Qt one.
        tolapi::CComboBox nodes;
        GetAllNodesNameToCmb(&nodes);
        for (int i = 0; i < nodes.GetCount(); ++i) node->addItem(QString::fromStdString(nodes.GetLBText(i)));
        // Adding the first item puts its name into the edit field, so the model's node is set
        // afterwards. The handler is connected last for the same reason: connected earlier, it
        // would overwrite m_model.node with the first name of the list.
        node->setEditText(QString::fromStdString(m_model.node));
        connect(node, &QComboBox::editTextChanged, this,
                [this](const QString& t) { m_model.node = t.toStdString(); });
        grid->addWidget(node, 1, 1, 1, 2);
        grid->addWidget(new QLabel(text(kStrDevice), this), 2, 0);
        m_device = new QLineEdit(QString::fromStdString(m_model.device), this);
        m_device->setObjectName(name(kCtlInputDevice));
        connect(m_device, &QLineEdit::textChanged, this,
                [this](const QString& t) { m_model.device = t.toStdString(); });
        grid->addWidget(m_device, 2, 1);
        auto* dialog = new QPushButton("...", this);
        dialog->setObjectName(name(kCtlInputDeviceDialog));
        dialog->setFixedWidth(32);
        connect(dialog, &QPushButton::clicked, this, [this] { onDeviceDialog(); });
        grid->addWidget(dialog, 2, 2);
        grid->addWidget(new QLabel(text(kStrType), this), 3, 0);
        m_type = new QComboBox(this);
        m_type->setObjectName(name(kCtlInputType));
        // The table ends at the entry whose text is null. A null table leaves the box empty.
        for (const SCodeText* e = CFieldPropertyDeviceDataType::GetTable(); e != nullptr && e->text != nullptr; ++e)
            m_type->addItem(QString::fromStdString(e->text));
        // Types count from 1 and rows from 0, so type 1 selects row 0, and type 0 gives -1, which
        // means no selection.
        m_type->setCurrentIndex(m_model.type - 1);
        // Connected after the filling, because the first addItem selects row 0 and would store
        // type 1 over the model's own value. An index of -1 is stored as type 0.
        connect(m_type, &QComboBox::currentIndexChanged, this,
                [this](int i) { m_model.type = static_cast<WORD>(i + 1); });
        grid->addWidget(m_type, 3, 1, 1, 2);
        grid->addWidget(new QLabel(text(kStrCount), this), 4, 0);
        // The count travels as text, so the model receives exactly what was typed, including an
        // empty or non-numeric entry.
        auto* count = new QLineEdit(QString::fromStdString(m_model.countText), this);
        count->setObjectName(name(kCtlInputCount));
        connect(count, &QLineEdit::textChanged, this,
                [this](const QString& t) { m_model.countText = t.toStdString(); });
        grid->addWidget(count, 4, 1);
        grid->setRowStretch(5, 1);
        resize(sizeHint().expandedTo(QSize(480, 220)));
    }

private:
    void onDeviceDialog() {
        char device[64] = {};
        uint16_t type = 0;
        const int32_t r = DevNameInputDlg(m_model.node.c_str(), m_model.device.c_str(), device,
                                          sizeof device, m_model.type, &type, 1, 0);
        // The dialog's return code goes to the model along with the name and type, so the model
        // decides what to take over. The fields are then set from the model and not from the local
        // buffers.
        m_model.OnDeviceInput(r, device, type);
        m_device->setText(QString::fromStdString(m_model.device));
        m_type->setCurrentIndex(m_model.type - 1);
    }

    CDlgInputDevice& m_model;
    QLineEdit* m_device = nullptr;
    QComboBox* m_type = nullptr;
};

// Fills a Qt combo box from a property's choices.
class ComboFill : public ComboBoxTarget {
public:
    explicit ComboFill(QComboBox* combo) : m_combo(combo) {}
    // Returns how many items are left, so a caller can repeat the call until it gets 0. On an
    // empty box it removes nothing and returns 0.
    int DeleteFirstItem() override {
        if (m_combo->count() > 0) m_combo->removeItem(0);
        return m_combo->count();
    }
    void AddString(const char* t) override { m_combo->addItem(QString::fromUtf8(t)); }

private:
    QComboBox* m_combo;
};

// Connects the editable list to the table model. Column 0 shows the row number and has no property
// behind it, so list column n stands for model column n - 1 throughout.
class RegistrationList : public CEditListCtrl {
public:
    RegistrationList(CDlgManualInput& model, QWidget* parent) : CEditListCtrl(parent), m_model(model) {}

    // The property's edit type decides the editor: both plain kinds get an edit field, and the
    // combo kinds get an editable box or a drop list. Returns 0 for the number column, for a cell
    // without a property and for other edit types.
    int OnBeginCellEdit(int& item, int& subitem, DWORD& kind, DWORD& extra) override {
        CGDBProperty* p = property(item, subitem);
        if (p == nullptr) return 0;
        switch (p->GetEditType()) {
            case kEditText:
            case kEditDeviceAddress: kind = kEditorEdit; break;
            case kEditComboText: kind = kEditorCombo; break;
            case kEditDropList:
            case kEditDropListOther: kind = kEditorDropList; break;
            default: return 0;
        }
        extra = 0;
        return 1;
    }
    int OnComboBoxOpened(QComboBox* combo, int item, int subitem, DWORD) override {
        if (CGDBProperty* p = property(item, subitem)) {
            // The property knows its choices but not Qt; the adapter passes them on as strings. A
            // cell without a property keeps the box as it is.
            ComboFill fill(combo);
            p->GetSelectItems(fill);
        }
        return 1;
    }
    int OnEndCellEdit(int item, int subitem, const char* t, DWORD) override {
        if (subitem < 1) return 0;
        // The model has the last word. If it refuses the text, the list cell is left unchanged and
        // 0 is returned; a null text counts as empty.
        if (!m_model.SetCell(item, subitem - 1, t != nullptr ? t : "")) return 0;
        // Read back from the model, so the cell shows what was stored, which need not be the text
        // as typed.
        SetItemText(item, subitem, m_model.Rows()[item].cells[subitem - 1]);
        return 1;
    }

private:
    CGDBProperty* property(int item, int subitem) {
        // Tested before any indexing, since the number column would otherwise lead to
        // Columns()[-1]. For item 2 and subitem 3 the lookup uses row 2 and Columns()[2].
        if (subitem < 1 || item < 0 || item >= static_cast<int>(m_model.Rows().size())) return nullptr;
        const DWORD id = m_model.Columns()[subitem - 1];
        DWORD at = 0;
        return m_model.Rows()[item].field->FindFieldProperty2(id, at);
    }
    CDlgManualInput& m_model;
};

// The model owns the rows and the list is only a picture of them. Every button first ends an open
// cell edit, then changes the model and redraws the whole list, so that widget and model do not
// drift apart.
class TablePage : public CBrowserPage {
public:
    TablePage(CDlgManualInput& model, CDataSource* source, IRegistrationCalls& calls)
        : CBrowserPage(kDlgManualInput, nullptr), m_model(model), m_source(source), m_calls(calls) {
        SetTitle(chartkitStrings().text(kDlgManualInput));
    }
    // Needs the widgets that OnInitDialog creates. Columns and rows are loaded anew each time the
    // page is shown, and rebuild has to follow both loads because it copies them into the list.
    bool OnSetActive() override {
        SetHelpURL(m_model.GetHelpURL());
        m_import->setVisible(m_model.IsImportShown());
        m_model.LoadColumns();
        m_model.LoadData();
        rebuild();
        SetWizardButtons(kWizardBack | kWizardFinish);
        return true;
    }
    // The list's answer decides whether the page may be left, so a cell edit that cannot be ended
    // keeps the user here.
    bool OnKillActive() override { return m_list->EndEdit(); }
    int OnWizardBack() override {
        m_list->EndEdit();
        if (m_source == nullptr) return kWizardStay;
        // Back depends on the source's type: 1 returns to the device page and 0 to the method
        // page, named by their dialog ids. Without a source, or with another type, the wizard
        // stays on this page.
        if (m_source->GetLgcType() == 1) return static_cast<int>(kDlgInputDevice);
        if (m_source->GetLgcType() == 0) return static_cast<int>(kDlgSelectInputMethod);
        return kWizardStay;
    }
    bool OnWizardFinish() override {
        // An edit may still be open when Finish is pressed. It has to end first, so that its text
        // can reach the model before the model completes the registration.
        m_list->EndEdit();
        return m_model.OnWizardFinish();
    }
    bool OnOK2() override { return m_model.OnOK2(); }

protected:
    void OnInitDialog() override {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(text(kStrListHint), this));
        auto* row = new QHBoxLayout;
        m_list = new RegistrationList(m_model, this);
        m_list->setObjectName(name(kCtlManualList));
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setShowGrid(true);
        row->addWidget(m_list, 1);
        auto* buttons = new QVBoxLayout;
        for (platform::UINT id : {kCtlManualAppend, kCtlManualDelete, kCtlManualUp, kCtlManualDown,
                                  kCtlManualImport}) {
            auto* b = new QPushButton(text(id), this);
            b->setObjectName(name(id));
            buttons->addWidget(b);
            if (id == kCtlManualImport) m_import = b;
            else connect(b, &QPushButton::clicked, this, [this, id] { onButton(id); });
        }
        buttons->addStretch();
        row->addLayout(buttons);
        layout->addLayout(row);
        layout->addWidget(new QLabel(text(kStrAppendHint), this));
        resize(QSize(640, 320));
    }

private:
    std::vector<int> selectedRows() const {
        std::vector<int> rows;
        // One index per fully selected row, which fits the SelectRows behaviour set in
        // OnInitDialog.
        for (const QModelIndex& i : m_list->selectionModel()->selectedRows()) rows.push_back(i.row());
        return rows;
    }
    void onButton(platform::UINT id) {
        m_list->EndEdit();
        // Taken after the edit has ended but before rebuild, which empties the list and with it
        // the selection.
        const std::vector<int> rows = selectedRows();
        if (id == kCtlManualAppend) {
            // The model prepares the device page and calls back to have it shown. The callback
            // blocks until the sheet closes and returns true only if the user accepted it.
            m_model.Append([this](CDlgInputDevice& page) {
                return RunDevicePageSheet(page, this) == QDialog::Accepted;
            });
        }
        if (id == kCtlManualDelete) m_model.Delete(rows);
        if (id == kCtlManualUp) m_model.MoveUp(rows);
        if (id == kCtlManualDown) m_model.MoveDown(rows);
        rebuild();
        // The moved rows stay selected.
        for (int r : rows) {
            // The new index of a moved row: row 3 becomes 2 with Up and 4 with Down. Append and
            // Delete give -1 and select nothing, and the test below also drops a step past the
            // first or last row.
            const int to = id == kCtlManualUp ? r - 1 : id == kCtlManualDown ? r + 1 : -1;
            if (to >= 0 && to < m_list->rowCount()) m_list->selectRow(to);
        }
    }
    void rebuild() {
        // Rows and columns are both discarded, since LoadColumns may have brought a different set
        // of columns.
        m_list->setRowCount(0);
        m_list->DeleteAllColumns();
        // The number column comes first and shifts the data: model column c is list column c + 1,
        // which the cell editing in RegistrationList relies on.
        m_list->InsertColumn(0, chartkitStrings().text(kStrNumberColumn).c_str(), 0, 50);
        for (size_t c = 0; c < m_model.Columns().size(); ++c) {
            // The heading is looked up by column position, not by property id. A missing source or
            // alias gives an empty heading, but the column is still inserted so that the positions
            // stay aligned.
            const char* alias = m_source != nullptr ? m_source->GetAbsFieldPropertyAilas(static_cast<DWORD>(c)) : nullptr;
            m_list->InsertColumn(static_cast<int>(c) + 1, alias != nullptr ? alias : "",
                                 m_model.Columns()[c] == kPropValue ? 1 : 0, 100);
        }
        const auto& rows = m_model.Rows();
        for (size_t r = 0; r < rows.size(); ++r) {
            // The row must be inserted before its cells can be set. The numbers shown count from
            // 1, so row 0 reads "1".
            m_list->InsertItem(static_cast<int>(r), std::to_string(r + 1).c_str());
            for (size_t c = 0; c < rows[r].cells.size(); ++c)
                m_list->SetItemText(static_cast<int>(r), static_cast<int>(c) + 1, rows[r].cells[c]);
        }
    }

    CDlgManualInput& m_model;
    CDataSource* m_source;
    IRegistrationCalls& m_calls;
    // Null until OnInitDialog has run; the other methods use the list and the Import button
    // without a test.
    RegistrationList* m_list = nullptr;
    QPushButton* m_import = nullptr;
};

}  // namespace

// Shows the device page alone, without wizard mode. The input ends up in the caller's page model,
// and the dialog code is returned as it is for comparison with QDialog::Accepted.
int RunDevicePageSheet(CDlgInputDevice& page, QWidget* parent) {
    CBrowserSheet sheet(kDlgBrowserSheet, parent);
    sheet.SetTitle(chartkitStrings().text(kStrAppendTitle));
    sheet.AddPage(new DevicePage(page, "./TallyScope/UnitScope/IDD_INPUT_DEVICE_1.htm"));
    return sheet.DoModal();
}

int RunInputWizard(CDataSource& source, IRegistrationCalls& calls, QWidget* parent) {
    // The pages hold references to these three models. Locals are destroyed in reverse order, so
    // declaring the models before the sheet lets them outlive it.
    CDlgSelectInputMethod method(&source);
    CDlgInputDevice device(&source, 1, calls);
    CDlgManualInput table(&source, calls);
    CBrowserSheet sheet(kDlgBrowserSheet, parent);
    sheet.AddPage(new MethodPage(method));
    sheet.AddPage(new DevicePage(device, "./TallyScope/UnitScope/IDD_INPUT_DEVICE.htm"));
    sheet.AddPage(new TablePage(table, &source, calls));
    sheet.SetWizardMode();
    // Anything but an accepted sheet counts as cancelled, so callers see only IDOK or IDCANCEL.
    return sheet.DoModal() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

// The same wizard without the method page: it starts on the device page and goes on to the table.
int RunDeviceInputWizard(CDataSource& source, IRegistrationCalls& calls,
                         const std::string& defaultNode, QWidget* parent) {
    CDlgManualInput table(&source, calls);
    CDlgInputDevice device(&source, 1, calls);
    // Has to happen before the sheet runs, because the device page fills its node box from the
    // model just once, in OnInitDialog.
    device.SetDefaultNode(defaultNode.c_str());
    CBrowserSheet sheet(kDlgBrowserSheet, parent);
    sheet.AddPage(new DevicePage(device, "./TallyScope/UnitScope/IDD_INPUT_DEVICE.htm"));
    sheet.AddPage(new TablePage(table, &source, calls));
    sheet.SetWizardMode();
    return sheet.DoModal() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

}  // namespace chartkit
