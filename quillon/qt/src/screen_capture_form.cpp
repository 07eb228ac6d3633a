// The Screen Capture & Save form.
#include "quillon_qt/screen_capture_form.h"

#include "quillon/node_link_strings.h"
#include "quillon/strings.h"

#include "quillon_qt/editor_help.h"

#include "platform/message_box.h"
#include "platform/string_table.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace quillon_qt {

using namespace quillon;

namespace {

constexpr int kTextFolder = 21211;
constexpr int kTextPattern = 21212;
constexpr int kTextNode = 21213;
constexpr int kTextSave = 21214;
constexpr int kTextCancel = 21215;

// A control with a caption of its own uses its control id as the text id. The kText ids serve the
// plain labels and the Save and Cancel buttons, whose object names are other numbers.
constexpr platform::StringEntry kFormTexts[] = {
    {IDD_SCREEN_CAPTURE, "Screen Capture & Save", "画面キャプチャと保存"},
    {kTextNode, "Node Name", "局名"},
    {kTextFolder, "Folder", "保存先フォルダ"},
    {kTextPattern, "File Name", "ファイル名"},
    {IDC_CAPTURE_SHOW, "Show Brawse", "保存後に表示"},
    {IDC_CAPTURE_DEFAULT, "Default", "既定値"},
    {kTextSave, "Save", "保存"},
    {kTextCancel, "Cancel", "キャンセル"},
};
constexpr platform::StringTable kFormTable(kFormTexts, std::size(kFormTexts));

QString text(int id) {
    return QString::fromStdString(kFormTable.text(static_cast<uint32_t>(id)));
}

QString qs(const std::string& value) {
    return QString::fromStdString(value);
}

// The button has no parent yet; it gets one when the layout holding it is installed on the dialog.
// The decimal control id as object name lets findChild reach the widget by number.
QPushButton* button(int id, const QString& label) {
    auto* b = new QPushButton(label);
    b->setObjectName(QString::number(id));
    return b;
}

}  // namespace

ScreenCaptureForm::ScreenCaptureForm(CScreenCaptureDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
    setObjectName(QString::number(IDD_SCREEN_CAPTURE));
    setWindowTitle(text(IDD_SCREEN_CAPTURE));
    auto* grid = new QGridLayout;
    m_node = new QComboBox;
    m_node->setObjectName(QString::number(IDC_CAPTURE_NODE));
    // This widens the drop-down list, not the closed box, so long node names stay readable without
    // stretching the form.
    m_node->view()->setMinimumWidth(350);
    grid->addWidget(new QLabel(text(kTextNode)), 0, 0);
    grid->addWidget(m_node, 0, 1);
    m_folder = new QLineEdit;
    m_folder->setObjectName(QString::number(IDC_CAPTURE_FOLDER));
    m_folder->setMinimumWidth(300);
    QPushButton* browse = button(IDC_CAPTURE_BROWSE, "...");
    grid->addWidget(new QLabel(text(kTextFolder)), 1, 0);
    grid->addWidget(m_folder, 1, 1);
    grid->addWidget(browse, 1, 2);
    m_pattern = new QLineEdit;
    m_pattern->setObjectName(QString::number(IDC_CAPTURE_PATTERN));
    QPushButton* defaults = button(IDC_CAPTURE_DEFAULT, text(IDC_CAPTURE_DEFAULT));
    grid->addWidget(new QLabel(text(kTextPattern)), 2, 0);
    grid->addWidget(m_pattern, 2, 1);
    grid->addWidget(defaults, 2, 2);
    m_show = new QCheckBox(text(IDC_CAPTURE_SHOW));
    m_show->setObjectName(QString::number(IDC_CAPTURE_SHOW));
    grid->addWidget(m_show, 3, 1);
    m_status = new QLabel;
    m_status->setObjectName(QString::number(IDC_CAPTURE_STATUS));
    m_status->setMinimumHeight(20);
    auto* buttons = new QDialogButtonBox;
    QPushButton* save = buttons->addButton(text(kTextSave), QDialogButtonBox::AcceptRole);
    save->setObjectName(QString::number(platform::IDOK));
    save->setDefault(true);
    QPushButton* cancel = buttons->addButton(text(kTextCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(platform::IDCANCEL));
    addHelpButton(buttons, IDD_SCREEN_CAPTURE);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_status);
    layout->addWidget(buttons);

    // A chooser the caller has already set is kept. The ones set here capture this form, so the
    // model may call them only while the form exists.
    if (!m_model.chooseFolder) {
        m_model.chooseFolder = [this](const std::string& title, const std::string& start, std::string& chosen) {
            const QUrl url = QFileDialog::getExistingDirectoryUrl(this, qs(title), QUrl::fromLocalFile(qs(start)));
            // An empty URL means the user cancelled, and chosen stays untouched. A folder without
            // a local path still returns true but with an empty string, so the model can tell the
            // two cases apart.
            if (url.isEmpty()) return false;
            chosen = url.isLocalFile() ? url.toLocalFile().toStdString() : std::string();
            return true;
        };
    }
    if (!m_model.chooseFile) {
        // The second argument is ignored: the dialog offers JPG files whatever the model passes.
        // On cancel chosen keeps its old value.
        m_model.chooseFile = [this](const std::string& initial, const std::string&, std::string& chosen) {
            const QString path = QFileDialog::getSaveFileName(this, QString(), qs(initial), "JPG (*.JPG *.jpg)");
            if (path.isEmpty()) return false;
            chosen = path.toStdString();
            return true;
        };
    }
    // The Windows "Open" verb: the desktop's handler of the file type.
    if (!m_model.openFile)
        m_model.openFile = [](const std::string& path) { return QProcess::startDetached("xdg-open", {qs(path)}); };
    // Unlike the choosers this is replaced unconditionally, because it must write to this form's
    // own label. A handler that calls it shows its progress while still running; processEvents
    // also delivers clicks, so Cancel can reach the model in the middle of a handler.
    m_model.pumpMessages = [this] {
        m_status->setText(qs(m_model.m_strStatus));
        QApplication::processEvents();
    };
    // A click on Save runs the model's handler and does not close the form by itself, since the
    // button box's accepted signal is not connected.
    connect(save, &QPushButton::clicked, this, [this] { run(&CScreenCaptureDlg::OnSave); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(browse, &QPushButton::clicked, this, [this] { run(&CScreenCaptureDlg::OnChooseFolder); });
    connect(defaults, &QPushButton::clicked, this, [this] { run(&CScreenCaptureDlg::OnDefault); });
}

void ScreenCaptureForm::loadControls() {
    // Only the counts are compared, so a node list of unchanged length is not refilled. Clearing
    // it also resets the current index, which is why the index is set afterwards.
    if (m_node->count() != static_cast<int>(m_model.nodes.size())) {
        m_node->clear();
        for (const std::string& node : m_model.nodes) m_node->addItem(qs(node));
    }
    // An index of -1 leaves the box without a selection, and saveControls reads the same -1 back
    // from it.
    m_node->setCurrentIndex(m_model.nodeIndex);
    m_folder->setText(qs(m_model.m_strFolder));
    m_pattern->setText(qs(m_model.m_strNamePattern));
    m_show->setChecked(m_model.m_bShow);
    m_status->setText(qs(m_model.m_strStatus));
}

void ScreenCaptureForm::saveControls() {
    m_model.nodeIndex = m_node->currentIndex();
    m_model.m_strFolder = m_folder->text().toStdString();
    m_model.m_strNamePattern = m_pattern->text().toStdString();
    m_model.m_bShow = m_show->isChecked();
}

// The shared path of Save, Browse and Default: widgets to model, handler, model to widgets.
// Without the save first, the handler would work on old values and loadControls would then
// overwrite what the user had typed.
void ScreenCaptureForm::run(void (CScreenCaptureDlg::*handler)()) {
    saveControls();
    (m_model.*handler)();
    loadControls();
}

// Escape and the window's close button arrive here as well as Cancel. The model may refuse, and
// then the form stays open showing the model's status. The base call must stay qualified, or the
// method would call itself.
void ScreenCaptureForm::reject() {
    if (m_model.OnCancel()) QDialog::reject();
    else m_status->setText(qs(m_model.m_strStatus));
}

int ScreenCaptureForm::DoModal() {
    // When the model's initialisation fails the form is not shown at all and the caller gets the
    // same answer as for Cancel.
    if (!m_model.OnInitDialog()) return platform::IDCANCEL;
    loadControls();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

}  // namespace quillon_qt
