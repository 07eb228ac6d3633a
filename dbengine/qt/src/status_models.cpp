/*
 * Holds the state behind the status windows without any widgets: the rows of open databases, the
 * selection, and which commands are allowed. OnDBNotify inserts, updates and removes rows as the
 * engine reports changes, click records the user's choice, and a change by either works out the
 * button states again. Commands ask selected() for their row first and leave the engine's refusal
 * code in m_refusal for the form to show. The free functions turn engine data into display texts
 * and compute the size of the warning box.
 */
#include "dbengine_qt/status_models.h"

#include "dbengine_qt/status_texts.h"

#include <cstring>
#include <ctime>
#include <filesystem>

namespace dbengine_qt {

using namespace dbengine;

namespace {

constexpr DWORD kNone = 0xFFFFFFFF;

// Sampling counts as polling. kStateCancelling does not, so closeSelected tests for it separately.
bool polling(DWORD state) {
    return state == kStatePolling || state == kStateSampling;
}

std::string basePathOf(const SDBInfo& info) {
    // strnlen stops at the size of the array, so a path that fills it without a terminating zero
    // is read no further.
    return std::string(info.basePath, strnlen(info.basePath, sizeof info.basePath));
}

}  // namespace

std::string databaseName(const std::string& basePath) {
    // For /data/line1/press the name is press, and databaseFolder gives /data/line1.
    return std::filesystem::path(basePath).filename().string();
}

std::string databaseFolder(const std::string& basePath) {
    return std::filesystem::path(basePath).parent_path().string();
}

std::string stateText(DWORD state) {
    switch (state) {
        case kStateStopped: return statusText(kTextStop);
        case kStatePolling: return statusText(kTextPolling);
        case kStateSampling: return statusText(kTextSampling);
        case kStateDeleting: return statusText(kTextDeleting);
        default: return {};
    }
}

std::string timeToText(int32_t time) {
    // The time is in seconds since 1970 and shown in local time; with UTC as the zone, 86400 gives
    // 1970/01/02 00:00:00. Negative values give an empty text.
    if (time < 0) return {};
    const std::time_t t = time;
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

void CDlgDBControllerModel::noteSave() {
    ++m_saves;
    m_source.statusChanged();
}

int CDlgDBControllerModel::rowOf(void* access) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].access == access) return static_cast<int>(i);
    return -1;
}

void CDlgDBControllerModel::updateRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    Row& r = m_rows[row];
    // When the info cannot be read, the cells keep their last texts. Cell 0, the name, is not
    // written here, as it is set once on kNotifyOpened.
    r.known = m_source.info(r.access, r.info);
    if (!r.known) return;
    r.cells[1] = std::to_string(r.info.accessCount);
    r.cells[2] = std::to_string(r.info.scanTime);
    r.cells[3] = std::to_string(r.info.overrunCount);
    r.cells[4] = stateText(r.info.pollingState);
    r.cells[5] = databaseFolder(basePathOf(r.info));
}

int CDlgDBControllerModel::OnDBNotify(DWORD code, void* access) {
    int row = rowOf(access);
    if (code == kNotifyClosing) {
        if (row >= 0) {
            m_rows.erase(m_rows.begin() + row);
            // Keeps the selection on the same database: with row 3 selected, removing row 1 makes
            // it 2, and removing row 3 itself clears it to -1.
            if (m_selected == row) m_selected = -1;
            if (m_selected > row) --m_selected;
        }
        noteSave();
    } else if (code == kNotifyAlive) {
        return 1;
    } else {
        switch (code) {
            case kNotifyPollingStarted:
            case kNotifyPollingStopped:
                updateRow(row);
                noteSave();
                break;
            case kNotifyAccessesChanged:
            case kNotifyOverrun:
            case kNotifySampleStarted:
            case kNotifyTestDone:
            case kNotifyOneTimeDone:
            case kNotifySampleDone:
            case kNotifyReopened:
                updateRow(row);
                break;
            case kNotifyOpened: {
                Row added;
                added.access = access;
                SDBInfo info{};
                if (m_source.info(access, info)) added.cells[0] = databaseName(basePathOf(info));
                // A new database goes to the top, so the selection moves down with its row, for
                // example from 1 to 2.
                m_rows.insert(m_rows.begin(), added);
                if (m_selected >= 0) ++m_selected;
                updateRow(0);
                noteSave();
                break;
            }
            default:
                break;
        }
    }
    if (m_detailOpen) ++m_detailPosts;
    m_buttons = UpdateButtons(true, false);
    return 1;
}

int CDlgDBControllerModel::selected() const {
    if (m_selected < 0 || m_selected >= static_cast<int>(m_rows.size())) return -1;
    SDBInfo info{};
    // A row whose info cannot be read counts as not selected. m_selected keeps its number, so the
    // row is selected again once the info can be read.
    return m_source.info(m_rows[m_selected].access, info) ? m_selected : -1;
}

void CDlgDBControllerModel::click(int row) {
    m_selected = row;
    m_buttons = UpdateButtons(true, false);
}

ButtonStates CDlgDBControllerModel::UpdateButtons(bool byState, bool value) const {
    const int row = selected();
    ButtonStates b;
    if (row < 0) return b;
    // With byState false all six states take value, whatever state the database is in.
    if (!byState) return ButtonStates{value, value, value, value, value, value};
    SDBInfo info{};
    m_source.info(m_rows[row].access, info);
    b.start = !polling(info.pollingState);
    b.stop = polling(info.pollingState);
    // Only the window's own access may be left for a close.
    b.close = info.accessCount < 2;
    b.edit = b.detail = b.property = true;
    return b;
}

PopupStates CDlgDBControllerModel::popup(int row) const {
    PopupStates p;
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return p;
    SDBInfo info{};
    if (!m_source.info(m_rows[row].access, info)) return p;
    p.shown = true;
    // Wider than the rule for the Stop button: in kStateCancelling the menu offers Stop while the
    // button is disabled.
    p.stop = !(info.pollingState == kStateStopped || info.pollingState == kStateDeleting);
    p.start = !polling(info.pollingState);
    p.close = info.accessCount <= 1;
    return p;
}

CloseOutcome CDlgDBControllerModel::closeSelected(bool confirmed) {
    m_refusal = 0;
    const int row = selected();
    if (row < 0) return CloseOutcome::NoSelection;
    SDBInfo info{};
    m_source.info(m_rows[row].access, info);
    // Comes before the question, so a confirmation cannot override other accesses: with two of
    // them the outcome is InUse even if confirmed is true.
    if (info.accessCount >= 2) return CloseOutcome::InUse;
    const bool active = polling(info.pollingState) || info.pollingState == kStateCancelling;
    if (active && !confirmed) return CloseOutcome::AskFirst;
    // A refused close leaves the row, its selection and the status file as they were.
    m_refusal = m_source.closeDatabase(m_rows[row].access);
    if (m_refusal != 0) return CloseOutcome::Refused;
    // The row is not erased here but in OnDBNotify on kNotifyClosing. That may already have
    // happened during the close, so m_rows[row] is not read after it.
    noteSave();
    return CloseOutcome::Closed;
}

StartOutcome CDlgDBControllerModel::startSelected() {
    m_refusal = 0;
    const int row = selected();
    if (row < 0) return StartOutcome::NoSelection;
    // Asked before the engine is told to start. m_refusal stays 0 here, so the form needs a
    // message of its own for this outcome.
    if (m_source.viewControlLocked()) return StartOutcome::ViewLocked;
    m_refusal = m_source.startPolling(m_rows[row].access);
    return m_refusal == 0 ? StartOutcome::Started : StartOutcome::Refused;
}

DWORD CDlgDBControllerModel::stopSelected() {
    m_refusal = 0;
    const int row = selected();
    if (row >= 0) m_refusal = m_source.stopPolling(m_rows[row].access);
    return m_refusal;
}

DWORD CDlgDBControllerModel::propertySelected() {
    m_refusal = 0;
    const int row = selected();
    if (row >= 0) m_refusal = m_source.editSettings(m_rows[row].access);
    return m_refusal;
}

GeneralPage generalPage(const SDBInfo& info) {
    GeneralPage page;
    if (info.recordCount == 0) {
        page.firstTime = page.lastTime = statusText(kTextNotSaved);
    } else {
        page.firstTime = timeToText(static_cast<int32_t>(info.oldestTime));
        page.lastTime = timeToText(static_cast<int32_t>(info.newestTime));
    }
    page.sampleCount = std::to_string(info.recordCount);
    page.scanTime = std::to_string(info.scanTime);
    page.overrunCount = std::to_string(info.overrunCount);
    // Tested before the conversion, because kNone as an int32_t is -1, for which timeToText gives
    // an empty text.
    page.nextSchedule = info.nextTime == kNone ? statusText(kTextNoSchedule)
                                               : timeToText(static_cast<int32_t>(info.nextTime));
    return page;
}

std::array<std::string, 3> accessRow(const AccessWindow& window) {
    return {std::to_string(window.handle), window.isWindow ? window.title : "* * * *",
            statusText(window.alive ? kTextNormal : kTextAbnormal)};
}

BoxSize warningBoxSize(const std::string& text, const TextMetrics& metrics) {
    int widest = 0;
    int feeds = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (metrics.width) widest = std::max(widest, metrics.width(line));
        if (end == std::string::npos) break;
        ++feeds;
        start = end + 1;
    }
    // Two lines, the wider one 80 pixels, with a line height of 16 give a width of 80 + 30 = 110
    // and a height of 16 * (1 + 1) + 20 = 52. An empty text still counts as one line, and a
    // trailing newline adds an empty line to the height.
    return BoxSize{widest + 30, metrics.lineHeight * (feeds + 1) + 20};
}

}  // namespace dbengine_qt
