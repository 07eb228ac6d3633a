// The Qt forms of the sampling-method dialog (25066) with its four pages and of the
// saving-method dialog (259), each a help-pane child in a modal host, bound to their models.
#include "chartkit/browser_dialog.h"
#include "chartkit/chart_kit.h"
#include "chartkit/dlg_method_setting.h"
#include "chartkit/strings.h"
#include "form_texts.h"

#include "platform/message_box.h"
#include "tolapi/combo_box_items.h"
#include "toleasy/toleasy.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace chartkit {

// The schedule sheet's form (schedule_form.cpp): IDOK when it ended with OK.
int RunScheduleSheet(CScheduleSheet& sheet, QWidget* parent);

namespace {

constexpr platform::UINT kStrCancel = 3183;
constexpr platform::UINT kStrOK = 6009;
constexpr platform::UINT kStrProvideSheet = 3340;
constexpr platform::UINT kStrBefore = 3341;
constexpr platform::UINT kStrAfter = 3342;
constexpr platform::UINT kStrInterval = 3343;
constexpr platform::UINT kStrSec = 3344;
constexpr platform::UINT kStrMsec = 3345;
constexpr platform::UINT kStrReception = 3346;
constexpr platform::UINT kStrSamplingCondition = 3347;
constexpr platform::UINT kStrNodeName = 3348;
constexpr platform::UINT kStrDeviceName = 3349;
constexpr platform::UINT kStrDataType = 3350;
constexpr platform::UINT kStrIntervalCondition = 3351;
constexpr platform::UINT kStrOverMaximum = 3352;
constexpr platform::UINT kStrCondition = 3174;
// Largest value that the spin boxes of these pages accept; larger stored values are only shown
// clamped to it.
constexpr int kMaxSpin = 32767;

using forms::name;
using forms::text;

// Builds a spin box that writes straight into a field of the model. The lambda keeps a reference
// to value, so that field has to outlive the box.
QSpinBox* spin(QWidget* parent, platform::UINT id, DWORD& value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name(id));
    box->setRange(0, kMaxSpin);
    // The comparison is done on the unsigned type, so a huge DWORD cannot turn negative in the
    // cast: 40000 shows as 32767. The handler is connected only afterwards, so the stored 40000
    // stays untouched until the user changes the box.
    box->setValue(static_cast<int>(std::min<DWORD>(value, kMaxSpin)));
    QObject::connect(box, &QSpinBox::valueChanged, [&value](int v) { value = static_cast<DWORD>(v); });
    return box;
}

// Binds a check box to a flag of the model by reference, under the same rule as spin: set the
// state first, connect second, and keep the flag alive as long as the box.
QCheckBox* cacheBox(QWidget* parent, bool& value) {
    auto* box = new QCheckBox(text(kCtlUseCache), parent);
    box->setObjectName(name(kCtlUseCache));
    box->setChecked(value);
    QObject::connect(box, &QCheckBox::toggled, [&value](bool on) { value = on; });
    return box;
}

// "label [spin] unit" in a grid row.
void timeRow(QGridLayout* grid, int row, platform::UINT label, QSpinBox* box, platform::UINT unit) {
    // The labels are created without a parent. The callers pass a grid already installed on a
    // widget, and adding the labels to it makes that widget their owner.
    grid->addWidget(new QLabel(text(label)), row, 0);
    grid->addWidget(box, row, 1);
    grid->addWidget(new QLabel(text(unit)), row, 2);
}

// Before / after / interval of the reception-window pages.
QGroupBox* receptionGroup(QWidget* parent, platform::UINT title, DWORD& intro, DWORD& back,
                          DWORD& interval, platform::UINT intervalId) {
    auto* group = new QGroupBox(text(title), parent);
    auto* grid = new QGridLayout(group);
    timeRow(grid, 0, kStrBefore, spin(group, kCtlIntro, intro), kStrSec);
    timeRow(grid, 1, kStrAfter, spin(group, kCtlBack, back), kStrSec);
    // The id of the interval box is a parameter because the two pages that use this group name
    // that box differently, while before and after have the same ids on both. All three rows are
    // in seconds.
    timeRow(grid, 2, kStrInterval, spin(group, intervalId, interval), kStrSec);
    return group;
}

// The view of CDlgMethodSetting. Widgets write user input directly into the model's page
// structures, and the model answers through ShowPage, Refresh and SetFocus. Layouts and pages are
// built in OnInitDialog, not in the constructor, so the widget pointers are null until then.
class MethodSettingForm : public CBrowserChild, public IMethodSettingView {
public:
    MethodSettingForm(CDlgMethodSetting& model, std::vector<std::string> sheets)
        : CBrowserChild(kDlgMethodSetting, nullptr), m_model(model), m_sheets(std::move(sheets)) {}
    // Detaches the view so that the model holds no pointer to a destroyed form. This also means
    // that the model must still exist when the form is destroyed.
    ~MethodSettingForm() override { m_model.SetView(nullptr); }

    // Finds the control through the object name that was derived from its id when it was built, so
    // a control without that name cannot be focused. The id is recorded in m_lastFocus even when
    // no widget was found.
    void SetFocus(platform::UINT control) override {
        if (auto* w = findChild<QWidget*>(name(control))) w->setFocus();
        m_lastFocus = control;
    }
    // Takes a one-based method number, with 0 for the warning page: method 3 shows stack page 3
    // and checks m_methods[2]. The OK button and the help page are brought in line with the model
    // in the same step.
    void ShowPage(DWORD method) override {
        if (m_pages == nullptr) return;
        m_pages->setCurrentIndex(static_cast<int>(method));
        // The exclusive button group ignores unchecking its checked button; that one is released
        // when the loop checks the matching one. setChecked does not emit clicked, so this does
        // not lead back into ChooseMethod.
        for (int i = 0; i < 4; ++i) m_methods[i]->setChecked(static_cast<DWORD>(i + 1) == method);
        m_ok->setEnabled(m_model.IsOkEnabled());
        NavigateHelp(m_model.GetHelpURL());
        SetHelpURL(m_model.GetHelpURL());
    }
    void Refresh() override {
        if (m_path == nullptr) return;
        m_path->setText(QString::fromStdString(m_model.GetPath()));
        m_saving->setText(QString::fromStdString(m_model.GetSavingText()));
        // setText does not emit textEdited, so the device is not written back to the model. The
        // type box does emit currentIndexChanged when its index changes, but that only stores the
        // value just read.
        if (m_device != nullptr) m_device->setText(QString::fromStdString(m_model.change.device));
        if (m_type != nullptr) m_type->setCurrentIndex(m_model.change.typeIndex);
    }
    platform::UINT GetLastFocus() const { return m_lastFocus; }

    void OnOK() override {
        // Any result other than IDOK leaves the dialog open with the input as it is.
        if (m_model.OnOK() == platform::IDOK) EndDialog(QDialog::Accepted);
    }

protected:
    void OnInitDialog() override {
        setWindowTitle(text(kDlgMethodSetting));
        // Has to run before the pages are built, because their controls take their starting values
        // from the model. No view is attached yet, so the model cannot call into widgets that do
        // not exist.
        m_model.OnInitDialog(m_sheets);
        SetHelpURL(m_model.GetHelpURL());
        auto* layout = new QVBoxLayout(this);
        auto* methods = new QGridLayout;
        const platform::UINT ids[4] = {kCtlMethodAlways, kCtlMethodSchedule, kCtlMethodChange,
                                       kCtlMethodProvide};
        auto* group = new QButtonGroup(this);
        for (int i = 0; i < 4; ++i) {
            m_methods[i] = new QRadioButton(text(ids[i]), this);
            m_methods[i]->setObjectName(name(ids[i]));
            group->addButton(m_methods[i]);
            // Lays the four buttons out in two rows of two: index 2 goes to row 1, column 0.
            methods->addWidget(m_methods[i], i / 2, i % 2);
            // Uses clicked rather than toggled, so only a user's choice reaches the model and not
            // the setChecked calls in ShowPage. The index passed is zero-based, one less than the
            // page number.
            connect(m_methods[i], &QRadioButton::clicked, this, [this, i] { m_model.ChooseMethod(i); });
        }
        layout->addLayout(methods);

        auto* frame = new QGroupBox(text(kStrCondition), this);
        frame->setObjectName(name(kCtlMethodFrame));
        auto* frameLayout = new QVBoxLayout(frame);
        m_pages = new QStackedWidget(frame);
        // The order of these calls fixes the page numbers that ShowPage uses: warning 0, then
        // always 1, schedule 2, change 3 and provide 4. The last four must keep the order of ids
        // above, or a radio button would open another method's page.
        m_pages->addWidget(warningPage());
        m_pages->addWidget(alwaysPage());
        m_pages->addWidget(schedulePage());
        m_pages->addWidget(changePage());
        m_pages->addWidget(providePage());
        frameLayout->addWidget(m_pages);
        layout->addWidget(frame);

        auto* fileRow = new QHBoxLayout;
        m_path = new QLineEdit(this);
        m_path->setObjectName(name(kCtlMethodFilePath));
        m_path->setReadOnly(true);
        auto* change = new QPushButton(text(kCtlMethodFileChange), this);
        change->setObjectName(name(kCtlMethodFileChange));
        // Asked once while building; the button does not follow later changes of the model.
        change->setEnabled(m_model.IsFileChangeEnabled());
        connect(change, &QPushButton::clicked, this, [this] { onFileRef(); });
        fileRow->addWidget(m_path, 1);
        fileRow->addWidget(change);
        layout->addLayout(fileRow);

        auto* savingRow = new QHBoxLayout;
        auto* saving = new QPushButton(text(kCtlMethodSaving), this);
        saving->setObjectName(name(kCtlMethodSaving));
        connect(saving, &QPushButton::clicked, this, [this] { onSetFileSize(); });
        m_saving = new QLabel(this);
        m_saving->setObjectName(name(kCtlMethodSavingText));
        m_saving->setWordWrap(true);
        savingRow->addWidget(saving);
        savingRow->addWidget(m_saving, 1);
        layout->addLayout(savingRow);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        m_ok = new QPushButton(text(kStrOK), this);
        // The object names "1" and "2" match the Windows values of IDOK and IDCANCEL.
        m_ok->setObjectName("1");
        m_ok->setDefault(true);
        auto* cancel = new QPushButton(text(kStrCancel), this);
        cancel->setObjectName("2");
        connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
        buttons->addWidget(m_ok);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);

        // The view is attached only now that every widget exists, since ShowPage uses m_ok and the
        // radio buttons without checking them. The two calls that follow bring the form to the
        // model's current state.
        m_model.SetView(this);
        // Converts the zero-based button index to a page number: button 2 gives page 3, and an
        // index of -1 would give page 0, the warning.
        ShowPage(static_cast<DWORD>(m_model.GetMethodButton() + 1));
        Refresh();
        resize(sizeHint().expandedTo(QSize(560, 0)));
    }

private:
    // Like the other pages it is created without a parent; the stacked widget takes ownership when
    // it is added.
    QWidget* warningPage() {
        auto* page = new QLabel(text(kMsgSetMethod));
        page->setAlignment(Qt::AlignCenter);
        return page;
    }

    QWidget* alwaysPage() {
        auto* page = new QWidget;
        page->setObjectName(name(kDlgAlwaysPage));
        auto* grid = new QGridLayout(page);
        grid->addWidget(new QLabel(text(kCtlAlwaysInterval)), 0, 0);
        grid->addWidget(spin(page, kCtlAlwaysInterval, m_model.always.interval), 0, 1);
        grid->addWidget(new QLabel(text(kStrSec)), 0, 2);
        grid->addWidget(cacheBox(page, m_model.always.cache), 1, 0, 1, 3);
        grid->setRowStretch(2, 1);
        return page;
    }

    QWidget* providePage() {
        auto* page = new QWidget;
        page->setObjectName(name(kDlgProvidePage));
        auto* layout = new QVBoxLayout(page);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(text(kStrProvideSheet)));
        auto* sheets = new QComboBox(page);
        sheets->setObjectName(name(kCtlProvideSheet));
        for (const std::string& s : m_model.provide.sheets) sheets->addItem(QString::fromStdString(s));
        sheets->setCurrentIndex(m_model.provide.selected);
        // Connected only after the list is filled and the selection set. Adding the first item to
        // an empty combo box makes index 0 current and emits this signal, which would overwrite
        // the stored selection with 0.
        connect(sheets, &QComboBox::currentIndexChanged, this,
                [this](int i) { m_model.provide.selected = i; });
        row->addWidget(sheets, 1);
        layout->addLayout(row);
        layout->addWidget(cacheBox(page, m_model.provide.cache));
        layout->addWidget(receptionGroup(page, kStrReception, m_model.provide.intro,
                                         m_model.provide.back, m_model.provide.interval,
                                         kCtlProvideInterval));
        layout->addStretch();
        return page;
    }

    QWidget* changePage() {
        auto* page = new QGroupBox(text(kStrSamplingCondition));
        page->setObjectName(name(kDlgDeviceChangePage));
        auto* grid = new QGridLayout(page);
        // A reference into the model, not a copy. The lambdas below capture it by reference and
        // stay valid after this method returns, for as long as the model lives.
        SDeviceChangePage& c = m_model.change;
        grid->addWidget(new QLabel(text(kStrNodeName)), 0, 0);
        auto* node = new QComboBox(page);
        node->setObjectName(name(kCtlChangeNode));
        node->setEditable(true);
        tolapi::CComboBox nodes;
        GetAllNodesNameToCmb(&nodes);
        for (int i = 0; i < nodes.GetCount(); ++i)
            node->addItem(QString::fromStdString(nodes.GetLBText(i)));
        // Set after the items are added, because the first item added would put its own name into
        // the edit field. The box is editable, so the stored node need not be in the list.
        // Connecting last keeps the filling from changing c.node.
        node->setEditText(QString::fromStdString(c.node));
        connect(node, &QComboBox::editTextChanged, this,
                [&c](const QString& t) { c.node = t.toStdString(); });
        grid->addWidget(node, 0, 1, 1, 2);
        grid->addWidget(new QLabel(text(kStrDeviceName)), 1, 0);
        m_device = new QLineEdit(QString::fromStdString(c.device), page);
        m_device->setObjectName(name(kCtlChangeDevice));
        // textEdited fires for typing only, so the setText call in Refresh does not come back
        // through this handler.
        connect(m_device, &QLineEdit::textEdited, this, [&c](const QString& t) { c.device = t.toStdString(); });
        grid->addWidget(m_device, 1, 1);
        auto* input = new QPushButton("...", page);
        input->setObjectName(name(kCtlChangeDeviceInput));
        input->setFixedWidth(32);
        connect(input, &QPushButton::clicked, this, [this] { onDeviceInput(); });
        grid->addWidget(input, 1, 2);
        grid->addWidget(new QLabel(text(kStrDataType)), 2, 0);
        m_type = new QComboBox(page);
        m_type->setObjectName(name(kCtlChangeType));
        for (const std::string& t : SDeviceChangePage::DataTypes()) m_type->addItem(QString::fromStdString(t));
        m_type->setCurrentIndex(c.typeIndex);
        connect(m_type, &QComboBox::currentIndexChanged, this, [&c](int i) { c.typeIndex = i; });
        grid->addWidget(m_type, 2, 1, 1, 2);
        grid->addWidget(new QLabel(text(kStrCondition)), 3, 0);
        auto* condition = new QComboBox(page);
        condition->setObjectName(name(kCtlChangeCondition));
        // Only the text is shown; the code of each pair is not used here. conditionIndex is
        // therefore a position in ChangeTypes, and the items must be added in that order.
        for (const auto& [t, code] : SDeviceChangePage::ChangeTypes()) condition->addItem(QString::fromStdString(t));
        condition->setCurrentIndex(c.conditionIndex);
        connect(condition, &QComboBox::currentIndexChanged, this, [&c](int i) { c.conditionIndex = i; });
        grid->addWidget(condition, 3, 1, 1, 2);
        auto* check = new QGroupBox(text(kStrIntervalCondition), page);
        auto* checkGrid = new QGridLayout(check);
        // This check interval is in milliseconds, unlike the reception times below it, which are
        // in seconds.
        timeRow(checkGrid, 0, kStrInterval, spin(check, kCtlChangeCheck, c.check), kStrMsec);
        grid->addWidget(check, 4, 0, 1, 3);
        grid->addWidget(cacheBox(page, c.cache), 5, 0, 1, 3);
        grid->addWidget(receptionGroup(page, kStrReception, c.intro, c.back, c.gather, kCtlChangeGather),
                        6, 0, 1, 3);
        return page;
    }

    QWidget* schedulePage() {
        auto* page = new QWidget;
        page->setObjectName(name(kDlgSchedulePage));
        auto* layout = new QVBoxLayout(page);
        m_list = new QTableWidget(0, 3, page);
        m_list->setObjectName(name(kCtlScheduleList));
        m_list->setHorizontalHeaderLabels({text(kStrColumnDay), text(kStrColumnTime), text(kStrColumnCount)});
        m_list->setColumnWidth(0, 150);
        m_list->setColumnWidth(1, 80);
        m_list->setColumnWidth(2, 120);
        m_list->horizontalHeader()->setStretchLastSection(true);
        m_list->verticalHeader()->hide();
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The cells are only a text rendering of the schedule, so editing in place is turned off;
        // changes go through the buttons and onSchedule.
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        layout->addWidget(m_list);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        for (platform::UINT id : {kCtlScheduleAppend, kCtlScheduleDelete, kCtlScheduleEdit}) {
            auto* b = new QPushButton(text(id), page);
            b->setObjectName(name(id));
            buttons->addWidget(b);
            // The id is captured by value because the loop variable is gone by the time a button
            // is clicked.
            connect(b, &QPushButton::clicked, this, [this, id] { onSchedule(id); });
        }
        layout->addLayout(buttons);
        // Needs m_list, so it can run only after the table has been created.
        fillSchedule();
        return page;
    }

    // Rebuilds the whole table from the model's schedule. Setting the row count drops surplus
    // rows, and setItem hands each new item to the table, which deletes the one it replaces.
    void fillSchedule() {
        CSchedulePage page(m_model.schedule);
        const auto rows = page.Rows();
        m_list->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            for (int c = 0; c < 3; ++c)
                m_list->setItem(r, c, new QTableWidgetItem(QString::fromStdString(rows[r][c])));
        }
    }

    // Handles all three schedule buttons. A page object is wrapped around the model's schedule for
    // this one action, and the table is refilled afterwards in every case, even when a sheet was
    // cancelled.
    void onSchedule(platform::UINT id) {
        CSchedulePage page(m_model.schedule);
        auto run = [this](CScheduleSheet& sheet) { return RunScheduleSheet(sheet, this); };
        std::vector<int> selected;
        for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) selected.push_back(index.row());
        // The selection model does not promise row order, so the rows are sorted. With rows 4 and
        // 1 selected, Delete receives {1, 4} and Edit opens row 1, the topmost. With nothing
        // selected, Edit is skipped and Delete gets an empty list.
        std::sort(selected.begin(), selected.end());
        if (id == kCtlScheduleAppend) page.Append(run, std::time(nullptr));
        if (id == kCtlScheduleDelete) page.Delete(selected);
        if (id == kCtlScheduleEdit && !selected.empty()) page.Edit(selected.front(), run);
        fillSchedule();
    }

    void onFileRef() {
        SFileDialogRequest request;
        request.filter = chartkitStrings().text(CChartKit::kFilterDatabase);
        request.defaultExtension = "TLDB";
        const std::filesystem::path path(m_model.GetPath());
        // Starts the file dialog at the current file: a path of "data/log.TLDB" gives the folder
        // "data" and the file name "log.TLDB". If the dialog reports no choice, the model's path
        // is left alone.
        request.folder = path.parent_path().string();
        request.fileName = path.filename().string();
        std::string chosen;
        if (!ShowSaveFileDialog(request, chosen)) return;
        m_model.SetPath(chosen);
        Refresh();
    }

    // Defined below SaveMethodForm, because it creates one and needs the complete class.
    void onSetFileSize();

    void onDeviceInput() {
        // Zeroed so that it reads as an empty string if the call writes nothing. The result code
        // goes to the model together with the device and type, and the model decides what to do
        // with them.
        char device[64] = {};
        uint16_t type = 0;
        const int32_t r = DevNameInputDlg(m_model.change.node.c_str(), m_model.change.device.c_str(),
                                          device, sizeof device,
                                          static_cast<uint16_t>(m_model.change.typeIndex + 1), &type, 1, 0);
        m_model.OnDeviceInput(r, device, type);
    }

    // Held by reference; the caller owns the model and must keep it alive longer than this form.
    CDlgMethodSetting& m_model;
    std::vector<std::string> m_sheets;
    // The widgets behind these pointers belong to their Qt parents, so the form does not delete
    // them itself.
    QRadioButton* m_methods[4] = {};
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_path = nullptr;
    QLabel* m_saving = nullptr;
    QPushButton* m_ok = nullptr;
    QLineEdit* m_device = nullptr;
    QComboBox* m_type = nullptr;
    QTableWidget* m_list = nullptr;
    platform::UINT m_lastFocus = 0;
};

// Edits a CDlgSaveMethod directly. Limitation is 1 for unlimited, 2 for limited and 3 for
// periodic; the size and overflow controls and the daily or monthly choice are enabled to suit it.
class SaveMethodForm : public CBrowserChild, public IPageFocus {
public:
    explicit SaveMethodForm(CDlgSaveMethod& model) : CBrowserChild(kDlgSaveMethod, nullptr), m_model(model) {
        SetHelpURL(kHelpSaveMethod);
    }
    void SetFocus(platform::UINT control) override {
        if (auto* w = findChild<QWidget*>(name(control))) w->setFocus();
    }
    void OnOK() override {
        // The form passes itself as the focus interface, so the model can move the focus to a
        // control. The dialog closes only when the model accepts the input.
        if (m_model.OnOK(this)) EndDialog(QDialog::Accepted);
    }

protected:
    void OnInitDialog() override {
        setWindowTitle(text(kDlgSaveMethod));
        auto* layout = new QVBoxLayout(this);
        // Explicit groups are needed because the limitation and the daily/monthly buttons share
        // this form as parent. Without groups Qt would treat them all as one exclusive set, and
        // choosing daily would uncheck periodic.
        auto* limits = new QButtonGroup(this);
        auto* unlimited = radio(kCtlSaveUnlimited, limits, m_model.limitation == 1);
        layout->addWidget(unlimited);
        auto* limited = radio(kCtlSaveLimited, limits, m_model.limitation == 2);
        layout->addWidget(limited);
        auto* sizeRow = new QHBoxLayout;
        sizeRow->addSpacing(24);
        m_size = new QLineEdit(QString::fromStdString(m_model.sizeText), this);
        m_size->setObjectName(name(kCtlSaveSize));
        m_size->setMaximumWidth(80);
        // Kept as the text typed; nothing is converted or checked at this point.
        connect(m_size, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.sizeText = t.toStdString(); });
        m_sizeLabel = new QLabel(text(kCtlSaveSize), this);
        sizeRow->addWidget(m_size);
        sizeRow->addWidget(m_sizeLabel);
        sizeRow->addStretch();
        layout->addLayout(sizeRow);
        m_over = new QGroupBox(text(kStrOverMaximum), this);
        auto* overLayout = new QVBoxLayout(m_over);
        auto* cases = new QButtonGroup(this);
        const platform::UINT caseIds[3] = {kCtlSaveNext, kCtlSaveRing, kCtlSaveStop};
        for (DWORD i = 0; i < 3; ++i) {
            auto* b = radio(caseIds[i], cases, m_model.overCase == i + 1, m_over);
            overLayout->addWidget(b);
            // The stored case is one-based: next is 1, ring is 2 and stop is 3.
            connect(b, &QRadioButton::clicked, this, [this, i] { m_model.overCase = i + 1; });
        }
        layout->addWidget(m_over);
        auto* periodic = radio(kCtlSavePeriodic, limits, m_model.limitation == 3);
        layout->addWidget(periodic);
        auto* regularRow = new QHBoxLayout;
        regularRow->addSpacing(24);
        auto* regular = new QButtonGroup(this);
        m_daily = radio(kCtlSaveDaily, regular, m_model.regular == 1);
        m_monthly = radio(kCtlSaveMonthly, regular, m_model.regular == 2);
        connect(m_daily, &QRadioButton::clicked, this, [this] { m_model.regular = 1; });
        connect(m_monthly, &QRadioButton::clicked, this, [this] { m_model.regular = 2; });
        regularRow->addWidget(m_daily);
        regularRow->addWidget(m_monthly);
        regularRow->addStretch();
        layout->addLayout(regularRow);
        connect(unlimited, &QRadioButton::clicked, this, [this] { setLimitation(1); });
        connect(limited, &QRadioButton::clicked, this, [this] { setLimitation(2); });
        connect(periodic, &QRadioButton::clicked, this, [this] { setLimitation(3); });
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* ok = new QPushButton(text(kStrOK), this);
        ok->setObjectName("1");
        auto* cancel = new QPushButton(text(kStrCancel), this);
        cancel->setObjectName("2");
        connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
        connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        // Sets the initial enabled state. It must come after all the controls are created, since
        // setLimitation uses their pointers without checking them.
        setLimitation(m_model.limitation);
        resize(sizeHint());
    }

private:
    // Creates a radio button under the form unless another parent is given, and puts it in the
    // group that makes it exclusive.
    QRadioButton* radio(platform::UINT id, QButtonGroup* group, bool checked, QWidget* parent = nullptr) {
        auto* b = new QRadioButton(text(id), parent != nullptr ? parent : this);
        b->setObjectName(name(id));
        b->setChecked(checked);
        group->addButton(b);
        return b;
    }
    void setLimitation(DWORD limitation) {
        // Stored before the model is asked which controls are enabled, so that the answers reflect
        // the new choice.
        m_model.limitation = limitation;
        m_size->setEnabled(m_model.AreSizeControlsEnabled());
        m_sizeLabel->setEnabled(m_model.AreSizeControlsEnabled());
        m_over->setEnabled(m_model.AreSizeControlsEnabled());
        m_daily->setEnabled(m_model.AreRegularControlsEnabled());
        m_monthly->setEnabled(m_model.AreRegularControlsEnabled());
    }

    CDlgSaveMethod& m_model;
    QLineEdit* m_size = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QGroupBox* m_over = nullptr;
    QRadioButton* m_daily = nullptr;
    QRadioButton* m_monthly = nullptr;
};

void MethodSettingForm::onSetFileSize() {
    // The model is declared before the host so that it is destroyed after it; the form inside
    // refers to it throughout the modal loop.
    CDlgSaveMethod model = m_model.MakeSaveMethod();
    CBrowserDialog host(kDlgBrowserHost, this);
    host.SetBrowserChild(new SaveMethodForm(model));
    // The summary text is renewed only after OK; a cancelled dialog leaves the text shown as it
    // was.
    if (host.DoModal() == QDialog::Accepted) m_model.RefreshSavingText();
}

// Uses a tolapi combo box merely as a container for the sheet names and copies them out in the
// order they were delivered.
std::vector<std::string> ProvideSheets() {
    tolapi::CComboBox sheets;
    GetAllSheetsNameToCmb(&sheets);
    std::vector<std::string> names;
    for (int i = 0; i < sheets.GetCount(); ++i) names.push_back(sheets.GetLBText(i));
    return names;
}

}  // namespace

int ShowMethodSettingDialog(std::string& path, CGatheringProperty& settings, int fileChoice,
                            QWidget* parent, const MethodSettingHost& hostTemplate) {
    // Declared before the host so that it outlives it: the form keeps a reference to the model and
    // calls it from its destructor.
    CDlgMethodSetting model(path, &settings, fileChoice);
    CBrowserDialog host(hostTemplate.templateId, parent);
    // An empty caption leaves the host's own title in place.
    if (!hostTemplate.caption.empty())
        host.setWindowTitle(QString::fromStdString(hostTemplate.caption));
    host.SetBrowserChild(new MethodSettingForm(model, ProvideSheets()));
    const int end = host.DoModal();
    // path is both input and output; it is assigned here only after OK. The Qt result is then
    // translated to IDOK or IDCANCEL for the caller.
    if (end == QDialog::Accepted) path = model.GetPath();
    return end == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

int RunDefaultMethodSetting(std::string& path, CGatheringProperty& settings, int fileChoice,
                            const MethodSettingHost& host) {
    // Widgets need a QApplication. With no application object, or only a QCoreApplication as in a
    // console program, the call answers as if cancelled and touches neither path nor settings.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return platform::IDCANCEL;
    return ShowMethodSettingDialog(path, settings, fileChoice, nullptr, host);
}

}  // namespace chartkit
