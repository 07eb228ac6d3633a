// The Qt forms of the provider pieces: dialog 3200 "Provider Information" with its four pages and
// consumer pane (over CProviderInfoDlg), dialog 2065 "Provider Node" (over CProviderNodeDlg), and
// the nine-page provider wizard (over CProviderWizardPropSheet) with its bold title labels.
// Main thread only.
#pragma once

#include "quillon_qt/export.h"

#include "quillon/provider_info_dialog.h"
#include "quillon/provider_items.h"
#include "quillon/provider_wizard.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>

#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace quillon {
class CQuillonDoc;
class CNpjListModel;
class CNpjTreeItem;
}  // namespace quillon

namespace quillon_qt {

// A combo box whose list is rebuilt each time it drops down.
class CORVANE_QUILLON_QT_EXPORT RefillCombo : public QComboBox {
public:
    using Filler = std::function<std::vector<std::string>()>;
    explicit RefillCombo(Filler filler, QWidget* parent = nullptr);
    void showPopup() override;
    // Rebuilds the list now, keeping the current text.
    void refill();

private:
    Filler m_filler;
};

// The bold caption of a wizard page: the text drawn centred with the label's font scaled by
// the style (truncated) at weight 800, opaque on the back colour, over the fill colour.
class CORVANE_QUILLON_QT_EXPORT CWizardTitleLabel : public QLabel {
public:
    explicit CWizardTitleLabel(const QString& text, QWidget* parent = nullptr);
    void SetFontScale(double widthScale, double heightScale);
    void SetColors(uint32_t textColor, uint32_t backColor);
    void SetFillColor(int32_t fillColor);
    void SetTextAlign(uint32_t textAlign);
    const quillon::WizardTitleStyle& style() const { return m_style; }
    QFont titleFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    quillon::WizardTitleStyle m_style;
};

class CORVANE_QUILLON_QT_EXPORT ProviderInfoForm : public QDialog {
public:
    explicit ProviderInfoForm(quillon::CProviderInfoDlg& model, QWidget* parent = nullptr);

    // The pane's first block (its scroll position).
    void scrollPane(int firstBlock);

    // The arrows the pane draws: from a row's device combo to a node's cell (the cell's combo id
    // with its row), for the blocks in view.
    struct Arrow {
        int row;
        int comboId;
        QPoint from;
        QPoint to;
    };
    std::vector<Arrow> arrows() const;
    // The frame of each block in view, in the pane's coordinates, top to bottom.
    std::vector<QRect> blockFrames() const;

protected:
    // Enter acts as OK and Escape as Cancel from any page; the receive page's in-place editor
    // closes first.
    void accept() override;
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildTriggerPage();
    QWidget* buildCompletionPage();
    QWidget* buildReceivePage();
    QWidget* buildDetailPage();
    void showRows();
    void rebuildPane();
    void fillGrid();
    void showTrigger();
    void showDetail();
    void takeInput();

    quillon::CProviderInfoDlg& m_model;
    QLineEdit* m_title;
    std::vector<RefillCombo*> m_rowDevice;
    std::vector<QLineEdit*> m_rowCount;
    std::vector<QLineEdit*> m_rowConstant;
    std::vector<QWidget*> m_rowWidgets;
    QWidget* m_pane;
    QScrollBar* m_paneScroll;
    QWidget* m_arrows = nullptr;
    int m_firstBlock = 0;
    QTabWidget* m_tabs;
    QTableWidget* m_grid = nullptr;
    // Trigger page.
    std::vector<QPushButton*> m_radios;
    QLabel* m_description = nullptr;
    QCheckBox* m_term = nullptr;
    QCheckBox* m_return = nullptr;
    QLineEdit* m_interval = nullptr;
    std::vector<QLineEdit*> m_termEdits;
    std::vector<QLineEdit*> m_timeEdits;
    RefillCombo* m_symbol = nullptr;
    std::vector<QWidget*> m_symbolControls, m_timeControls, m_intervalControls, m_termControls;
    // Completion page.
    std::vector<RefillCombo*> m_completion;
    QCheckBox* m_autoReset = nullptr;
    QPushButton* m_set0 = nullptr;
    QPushButton* m_set1 = nullptr;
    // Detail page.
    QPushButton* m_peer = nullptr;
    QPushButton* m_broadcast = nullptr;
    QCheckBox* m_reply = nullptr;
    QCheckBox* m_useNetwork = nullptr;
    QLineEdit* m_timeout = nullptr;
    QLineEdit* m_retry = nullptr;
};

class CORVANE_QUILLON_QT_EXPORT ProviderNodeForm : public QDialog {
public:
    explicit ProviderNodeForm(quillon::CProviderNodeDlg& model, QWidget* parent = nullptr);

protected:
    void accept() override;

private:
    quillon::CProviderNodeDlg& m_model;
    QListWidget* m_list;
};

class CORVANE_QUILLON_QT_EXPORT ProviderWizardForm : public QDialog {
public:
    explicit ProviderWizardForm(quillon::CProviderWizardPropSheet& sheet, QWidget* parent = nullptr);
    // The page shown (the sheet's current page).
    int currentPage() const;

private:
    void go(int page);
    void takeInput();
    void showValues();
    void onNext();
    void onBack();
    void onFinish();

    quillon::CProviderWizardPropSheet& m_sheet;
    QStackedWidget* m_pages;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_finish;
    RefillCombo* m_provider;
    std::vector<QPushButton*> m_triggers;
    RefillCombo* m_touchSymbol;
    QLineEdit* m_bitOnInterval;
    RefillCombo* m_bitOnSymbol;
    QLineEdit* m_interval;
    RefillCombo* m_intervalSymbol;
    QLineEdit* m_hour;
    QLineEdit* m_minute;
    RefillCombo* m_consumer;
    QLineEdit* m_name;
};

// The menu commands of the provider table: 32799 Register Provider Information (the selected
// node's new sheet, else dialog 2065 first), 32800 Edit and 32801 Delete of the selected rows.
// False for other commands. `updateViews` redraws the views after a change.
CORVANE_QUILLON_QT_EXPORT bool RunProviderCommand(quillon::CQuillonDoc& doc, quillon::CNpjListModel& rows,
                                                  quillon::CNpjTreeItem* treeSelection, uint32_t command,
                                                  const std::function<void()>& updateViews);

// Installs the presenters of dialog 3200, dialog 2065 and the wizard over `parent`, and the
// wizard's TolEasy questions.
CORVANE_QUILLON_QT_EXPORT void installProviderForms(QWidget* parent);
CORVANE_QUILLON_QT_EXPORT void uninstallProviderForms();

}  // namespace quillon_qt
