// DialogEditTemplate: LayoutForge's window over DialogEditTemplateModel. The buttons, the check box
// and the list run the model's commands; a 500 ms timer runs its tick while the model has the
// timer on; the window closes itself when the model says it is closed. Controls are placed from
// the design's twips (15 to a pixel) and follow the model's resize rule.
#pragma once

#include "report_editor/edit_template_model.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace report_editor::qt {

class DialogEditTemplate : public QWidget {
public:
    explicit DialogEditTemplate(DialogEditTemplateModel& model, QWidget* parent = nullptr);
    ~DialogEditTemplate() override;

    // Form_Load: fonts, captions, margins; then the list as the model has it. Call after the
    // model's Initialize.
    void load();

    QPushButton* insertButton() const { return m_insert; }
    QPushButton* settingsButton() const { return m_settings; }
    QCheckBox* displayCheck() const { return m_display; }
    QTreeWidget* list() const { return m_list; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* helpButton() const { return m_help; }
    QTimer* checkTimer() const { return m_timer; }

    // Brings the window in step with the model: list rows, timer, closing.
    void sync();

    // Called once the window has closed for good. The model hides the window before it closes,
    // so a program cannot count on Qt's last-window-closed quit: it ends here.
    void setClosedHandler(std::function<void()> handler) { m_closed = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeControls();
    void fillList();
    void tick();

    DialogEditTemplateModel& m_model;
    QPushButton* m_insert = nullptr;
    QPushButton* m_settings = nullptr;
    QCheckBox* m_display = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    QTimer* m_timer = nullptr;
    std::function<void()> m_closed;
    WindowMargins m_margins;
    bool m_loaded = false;
    uint64_t m_shownVersion = ~uint64_t(0);
    Qt::MouseButton m_lastButton = Qt::NoButton;
    Qt::KeyboardModifiers m_lastModifiers;
};

}  // namespace report_editor::qt
