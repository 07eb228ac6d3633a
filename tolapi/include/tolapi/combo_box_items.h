// CComboBox: the items and the selection of a drop-down list, as the controller-type lists fill
// them; a dialog's form binds to it. Plain data, no window.
#pragma once

#include "tolapi/export.h"

#include <string>
#include <vector>

namespace tolapi {

class CORVANE_TOLAPI_EXPORT CComboBox {
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    void ResetContent() {
        m_items.clear();
        m_selection = -1;
    }
    // Reserves room for `count` items; the byte size is a hint only.
    void InitStorage(int count, int /*bytesPerItem*/) { m_items.reserve(count > 0 ? count : 0); }
    int AddString(const std::string& text) {
        m_items.push_back(text);
        return GetCount() - 1;
    }
    int GetCurSel() const { return m_selection; }
    // -1 clears the selection; an index out of range leaves it unchanged and returns -1.
    int SetCurSel(int index) {
        if (index < -1 || index >= GetCount()) return -1;
        m_selection = index;
        return index;
    }
    const std::string& GetLBText(int index) const { return m_items.at(static_cast<size_t>(index)); }

private:
    std::vector<std::string> m_items;
    int m_selection = -1;
};

}  // namespace tolapi
