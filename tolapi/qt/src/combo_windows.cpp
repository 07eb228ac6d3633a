// QComboBox behind a window handle, with the combo-box operations of a Windows box.
#include "tolapi_qt/combo_windows.h"

#include "platform_qt_widgets/widget_windows.h"

#include <QComboBox>
#include <QPointer>

namespace tolapi::qt {
namespace {

class QtComboWindow : public ComboWindow {
public:
    explicit QtComboWindow(QComboBox* box) : m_box(box) {}

    std::string GetWindowText() override {
        return m_box ? m_box->currentText().toStdString() : std::string();
    }
    void ResetContent() override {
        if (m_box) m_box->clear();
    }
    void AddString(const std::string& text) override {
        if (m_box) m_box->addItem(QString::fromStdString(text));
    }
    int SelectString(const std::string& prefix) override {
        if (!m_box) return -1;
        // Without case, as a Windows box searches.
        const int index = m_box->findText(QString::fromStdString(prefix), Qt::MatchStartsWith);
        if (index >= 0) m_box->setCurrentIndex(index);
        return index;
    }
    void SetWindowText(const std::string& text) override {
        if (!m_box) return;
        // Qt selects the first item added to an empty box; a text of no item has no selection.
        m_box->setCurrentIndex(-1);
        if (m_box->isEditable()) m_box->setEditText(QString::fromStdString(text));
    }

private:
    QPointer<QComboBox> m_box;
};

}  // namespace

ComboWindowFinder installQtComboWindows() {
    return setComboWindowFinder([](platform::HWND hwnd) -> std::unique_ptr<ComboWindow> {
        auto* box = qobject_cast<QComboBox*>(platform::qt::widgetOfWindow(hwnd));
        if (box == nullptr) return nullptr;
        return std::make_unique<QtComboWindow>(box);
    });
}

}  // namespace tolapi::qt
