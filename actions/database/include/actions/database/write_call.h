// What one trigger of the database write action works with, kept in the call itself: the
// parameter record parsed at its start, the node, the tag, the clock. A trigger or DeleteAction
// that runs inside this trigger's connection wait changes none of it.
#pragma once

#include "actions/common/tol_easy.h"
#include "actions/database/ado.h"
#include "actions/database/connection_table.h"
#include "actions/database/db_action_parameter.h"
#include "actions/database/mapping.h"

#include "automation/dispatch_ptr.h"

#include <cstdint>
#include <functional>
#include <string>

namespace actions::database {

// Makes the spreadsheet program's application object ("Excel.Application"); null when it cannot.
using SpreadsheetFactory = std::function<automation::DispatchPtr()>;

struct WriteCall {
    TolEasyApi& easy;
    ConnectionTable& connections;
    std::string LogTag;
    std::string NodeName;
    DbActionParameter Parameter;
    Clock clock;
    SpreadsheetFactory spreadsheet;

    void log(uint8_t level, const std::string& text) const { easy.EasyOutputLog(level, LogTag, text); }
};

// A connection taken for one run or table group: a kept slot of the table, or the call's own
// scratch slot when the action keeps no connections.
class TakenConnection {
public:
    explicit TakenConnection(WriteCall& call) : m_call(call) {}
    ~TakenConnection() { release(); }
    TakenConnection(const TakenConnection&) = delete;
    TakenConnection& operator=(const TakenConnection&) = delete;

    // 0, or the code of the connection table (already logged).
    int32_t take(const std::string& key);
    ado::Connection& connection();
    // True when a kept connection was open before this take (it may have gone stale).
    bool wasOpen() const { return m_wasOpen == kTrue; }
    // Closes a kept connection with its stop line (a stale one), so the next take opens afresh.
    void dropStale();
    // Gives the connection back: the scratch slot is closed without a line, a kept one stays.
    void release();

private:
    WriteCall& m_call;
    ConnectionSlot m_scratch;
    ConnectionSlot* m_slot = nullptr;
    int16_t m_wasOpen = kFalse;
};

// " ERR No = <number>, <description>".
std::string errLine(int32_t number, const std::string& description);
// Folder + "/" (unless it ends with one) + name.
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace actions::database
