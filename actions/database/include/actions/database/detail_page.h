// The details page of a database action as a plain model (the Qt form shows it): the write
// action's page edits the node-name and time fields and the three numbers of the connection code;
// the read action's page only the three numbers, and leaves the node-name and time fields of the
// record as they were. OK checks what was typed and stores it into the record; a failed check
// names its message and stores nothing.
#pragma once

#include "actions/database/db_action_parameter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace actions::database {

inline constexpr uint32_t kTextNodeFieldMissing = 226;  // write page
inline constexpr uint32_t kTextTimeFieldMissing = 227;  // write page

class DetailPage {
public:
    enum class Kind { Write, Read };
    using Texts = std::function<std::string(uint32_t id)>;

    DetailPage(Kind kind, Texts texts) : m_kind(kind), m_texts(std::move(texts)) {}

    Kind kind() const { return m_kind; }
    // The record's values into the controls.
    void LoadDetailForm(const DbActionParameter& record);
    // Checks the controls in order; on success stores them into the record and returns "",
    // otherwise returns the message to show (the record is unchanged).
    std::string OK_Click(DbActionParameter& record) const;
    // The record's values back into the controls; the record is not changed.
    void Cancel_Click(const DbActionParameter& record) { LoadDetailForm(record); }

    // The enabling rule: a field box is usable while its check box is checked.
    bool text1Enabled() const { return Check1; }
    bool text2Enabled() const { return Check2; }

    // Controls (write page only: Check1, Text1, Check2, Text2).
    bool Check1 = false;
    std::string Text1;
    bool Check2 = false;
    std::string Text2;
    std::string Text3;               // server connection time, seconds
    std::string Text4;               // retry count
    std::string TextDisconnectTime;  // minutes

private:
    Kind m_kind;
    Texts m_texts;
};

}  // namespace actions::database
