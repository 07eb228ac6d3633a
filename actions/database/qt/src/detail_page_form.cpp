// The details page's Qt form (see detail_page_form.h).
#include "actions_database_qt/detail_page_form.h"

#include "actions/database/db_texts.h"

#include "platform/message_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace actions::database::qt {

namespace {

// The box takes any text. Nothing here limits it to digits, since the number is checked by the
// model's OK_Click, which answers with a message.
QLineEdit* numberBox(const char* name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaximumWidth(120);
    return box;
}

}  // namespace

// Builds the widgets, connects them and ends with refresh(), so the form opens with the model's
// values. `text` is used only while the constructor runs. The model and the record are kept as
// references, and the button handlers use them later.
DetailPageForm::DetailPageForm(DetailPage& model, DbActionParameter& record,
                               std::function<std::string(uint32_t)> text, QWidget* parent)
    : QDialog(parent), m_model(model), m_record(record) {
    const auto t = [&text](uint32_t id) { return QString::fromStdString(text(id)); };
    setWindowTitle(t(kTextDetailsCaption));
    auto* layout = new QVBoxLayout(this);

    // For the read kind this block is skipped and the four pointers stay null. takeValues() and
    // refresh() test m_check1 alone to stand for all four, so they have to be created together.
    if (m_model.kind() == DetailPage::Kind::Write) {
        auto* fields = new QGroupBox(t(kTextAutomaticFields), this);
        fields->setObjectName("Label1");
        auto* grid = new QGridLayout(fields);
        m_check1 = new QCheckBox(t(kTextNodeName), fields);
        m_check1->setObjectName("Check1");
        m_text1 = new QLineEdit(fields);
        m_text1->setObjectName("Text1");
        m_check2 = new QCheckBox(t(kTextTime), fields);
        m_check2->setObjectName("Check2");
        m_text2 = new QLineEdit(fields);
        m_text2->setObjectName("Text2");
        grid->addWidget(m_check1, 0, 0);
        grid->addWidget(m_text1, 0, 1);
        grid->addWidget(m_check2, 1, 0);
        grid->addWidget(m_text2, 1, 1);
        grid->setColumnStretch(1, 1);
        layout->addWidget(fields);
        // The enabling rule: a field box is usable while its check box is checked.
        connect(m_check1, &QCheckBox::toggled, this, [this](bool on) {
            // The model takes the new state first because text1Enabled() is asked right after. The
            // toggled signal also comes from setChecked when the state changes, so refresh()
            // passes through here too.
            m_model.Check1 = on;
            m_text1->setEnabled(m_model.text1Enabled());
        });
        connect(m_check2, &QCheckBox::toggled, this, [this](bool on) {
            m_model.Check2 = on;
            m_text2->setEnabled(m_model.text2Enabled());
        });
    }

    auto* server = new QGroupBox(t(kTextServerSetup), this);
    server->setObjectName("Label2");
    auto* grid = new QGridLayout(server);
    m_text3 = numberBox("Text3", server);
    m_text4 = numberBox("Text4", server);
    m_disconnect = numberBox("TextDisconnectTime", server);
    grid->addWidget(new QLabel(t(kTextConnectionTime), server), 0, 0);
    grid->addWidget(m_text3, 0, 1);
    grid->addWidget(new QLabel(t(kTextSeconds), server), 0, 2);
    grid->addWidget(new QLabel(t(kTextRetryCount), server), 1, 0);
    grid->addWidget(m_text4, 1, 1);
    grid->addWidget(new QLabel(t(kTextDisconnectTime), server), 2, 0);
    grid->addWidget(m_disconnect, 2, 1);
    grid->addWidget(new QLabel(t(kTextMinutes), server), 2, 2);
    grid->setColumnStretch(3, 1);
    layout->addWidget(server);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(t(kTextDetailOk), this);
    ok->setObjectName("OK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(t(kTextDetailCancel), this);
    cancel->setObjectName("Cancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // takeValues() must run first, because OK_Click checks and stores the model's strings, not the
    // widgets'. An empty message means success. With "1441" as disconnect time a message comes
    // back and the form stays open; "0010" passes and is stored as 10.
    connect(ok, &QPushButton::clicked, this, [this] {
        takeValues();
        const std::string message = m_model.OK_Click(m_record);
        if (!message.empty()) {
            platform::MessageBox(0, message, "", platform::MB_OK);
            return;  // the page stays open with what was typed
        }
        accept();
    });
    // Typed text is not taken here. Cancel_Click settles the model from the record, and refresh()
    // puts the result into the widgets before the form closes with Rejected.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_model.Cancel_Click(m_record);
        refresh();
        reject();
    });
    refresh();
}

// Copies the widgets into the model as plain strings, with no check or conversion. Only OK calls
// it, so until then the model does not know what was typed.
void DetailPageForm::takeValues() {
    if (m_check1 != nullptr) {
        m_model.Check1 = m_check1->isChecked();
        m_model.Text1 = m_text1->text().toStdString();
        m_model.Check2 = m_check2->isChecked();
        m_model.Text2 = m_text2->text().toStdString();
    }
    m_model.Text3 = m_text3->text().toStdString();
    m_model.Text4 = m_text4->text().toStdString();
    m_model.TextDisconnectTime = m_disconnect->text().toStdString();
}

void DetailPageForm::refresh() {
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    if (m_check1 != nullptr) {
        m_check1->setChecked(m_model.Check1);
        m_text1->setText(q(m_model.Text1));
        // Set explicitly because setChecked emits toggled only on a change. A new check box starts
        // unchecked, so a model value of false would emit nothing and leave the field box enabled.
        m_text1->setEnabled(m_model.text1Enabled());
        m_check2->setChecked(m_model.Check2);
        m_text2->setText(q(m_model.Text2));
        m_text2->setEnabled(m_model.text2Enabled());
    }
    m_text3->setText(q(m_model.Text3));
    m_text4->setText(q(m_model.Text4));
    m_disconnect->setText(q(m_model.TextDisconnectTime));
}

}  // namespace actions::database::qt
