// CEditListCtrl: a report-style list (a QTableWidget) whose cells are edited in place. A click on
// a cell opens an edit box or a combo box over it; Tab, Enter and the arrow keys move the editor;
// each edit runs four notification phases (SEditListNotify) that let the owner choose the editor,
// fill combo boxes, check and reformat the text. Owners derive and override the notification
// operations, or set a callback that receives every notification instead.
#pragma once

#include "chartkit/export.h"

#include "platform/win_types.h"

#include <QTableWidget>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace chartkit {

using platform::DWORD;

constexpr DWORD kEditorNone = 0;
constexpr DWORD kEditorEdit = 1;
constexpr DWORD kEditorCombo = 2;         // editable combo box
constexpr DWORD kEditorDropList = 3;      // drop-down list
constexpr DWORD kPhaseBegin = 1;
constexpr DWORD kPhaseOpened = 2;
constexpr DWORD kPhaseCheck = 3;
constexpr DWORD kPhaseEnded = 4;
constexpr int kInPlaceEditorId = 999;
// PreKeyDown's flags: Shift held.
constexpr platform::UINT kKeyShift = 1;

struct SEditListNotify {
    QWidget* editor = nullptr;
    DWORD kind = kEditorNone;
    DWORD phase = 0;
    int item = -1;
    int subitem = -1;
    const char* text = nullptr;
    const char* replacement = nullptr;  // set by the owner; null keeps the text
    DWORD extra = 0;
};

using EditListCallback = int (*)(SEditListNotify* notify, DWORD context);

class CORVANE_CHARTKIT_EXPORT CEditListCtrl : public QTableWidget {
public:
    explicit CEditListCtrl(QWidget* parent = nullptr);
    ~CEditListCtrl() override;

    // ---- moves: 0 when an editor opened, -1 when none could
    virtual int MoveNextCell();
    virtual int MovePrevCell();
    virtual int MoveNextRow();
    virtual int MovePrevRow();
    // `key` a Qt key code, `flags` kKeyShift; 0 lets the list handle the key too.
    virtual int PreKeyDown(platform::UINT key, platform::UINT repeat, platform::UINT flags);
    virtual int OnEditNotify(SEditListNotify* notify, DWORD context);
    virtual int OnBeginCellEdit(int& item, int& subitem, DWORD& kind, DWORD& extra) { return 1; }
    virtual int OnComboBoxOpened(QComboBox* combo, int item, int subitem, DWORD extra) { return 1; }
    virtual int OnEditBoxOpened(QLineEdit* edit, int item, int subitem) { return 1; }
    virtual int OnEditBoxEnd(QLineEdit* edit, int item, int subitem, const char* text) { return 1; }
    virtual int OnComboBoxEnd(QComboBox* combo, int item, int subitem, const char* text) {
        return 1;
    }
    virtual int OnEndCellEdit(int item, int subitem, const char* text, DWORD extra) { return 1; }

    void BeginEdit(int item, int subitem);
    // True when the edit was accepted or none was open; false when rejected or while another
    // end is running.
    bool EndEdit();

    // ---- columns (only through these: they keep the column count)
    int InsertColumn(int index, const char* title, int format = 0, int width = -1,
                     int subitem = -1);
    bool DeleteColumn(int index);
    void DeleteAllColumns();
    int GetColumnCount() const { return m_columnCount; }

    // ---- rows
    int InsertItem(int row, const char* text);
    void SetItemText(int row, int column, const std::string& text);
    std::string GetItemText(int row, int column) const;
    void SetItemData(int row, DWORD data);
    DWORD GetItemData(int row) const;
    // 0 when both rows exist and were exchanged (texts, item data, selection), else 1.
    int SwapRows(int a, int b);
    void MoveSelectedUp();
    void MoveSelectedDown();

    void SetNotifyCallback(EditListCallback callback, DWORD context);
    void EnsureCellVisible(int item, int subitem);
    int GetVisibleColumnCount() const;
    int GetWidthInUnits(int unit) const;
    void SetColumnTag(int column, DWORD value);
    DWORD GetColumnTag(int column) const;
    DWORD GetEditorKind() const { return m_kind; }
    int GetNotifiedColumn() const { return m_notifiedColumn; }
    int GetCurrentItem() const { return m_row; }
    int GetCurrentSubItem() const { return m_column; }
    QWidget* GetEditor() const;
    int GetLastCheckResult() const { return m_lastCheck; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int notify(SEditListNotify& record);
    QRect cellRect(int row, int column) const;
    void openEditBox();
    void openComboBox(bool editable);
    void deselectAll();

    QLineEdit* m_edit = nullptr;
    QComboBox* m_combo = nullptr;
    int m_columnCount = 0;
    int m_row = -1;
    int m_column = -1;
    DWORD m_kind = kEditorNone;
    std::vector<DWORD> m_columnTags;
    int m_notifiedColumn = -1;
    EditListCallback m_callback = nullptr;
    DWORD m_context = 0;
    SEditListNotify m_notify;
    std::string m_text;
    std::string m_firstText;
    int m_lastCheck = 0;
    bool m_lastEndAccepted = true;
};

}  // namespace chartkit
