// One CSV export run: the time range found on the exporter's own time bar, the records counted
// across the data files, the header rows and one row per record, written under a temporary name
// beside the target and renamed over it when the run succeeds.
#include "chartkit/db_exporter.h"

#include "chartkit/chart_kit.h"
#include "chartkit/common_helpers.h"
#include "chartkit/strings.h"

#include "toleasy/toleasy.h"

#include "platform/message_box.h"
#include "platform/text_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chartkit {
namespace {

// Runs a CSV export as a fixed sequence: open the database, find the end and then the start
// position, collect fields, count records, open the output, write rows and finish. Each step
// leaves its result in members that the next ones read, so the order in Run matters. A step
// returns 0 to go on; another value ends the run and becomes its result. Rows gather in a buffer
// that is flushed to a temporary file, and Release undoes whatever was set up. Progress goes
// through an interface whose window version owns a dialog with counter, bar and cancel state.
constexpr WORD kTypeString = 12;
constexpr size_t kFlushSize = 64 * 1024;
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kNoValue = "####";

std::string text(platform::UINT id) {
    return chartkitStrings().text(id);
}

void TopmostBox(const std::string& message, platform::UINT buttons = platform::MB_OK) {
    platform::MessageBox(0, message, "", buttons | platform::MB_TOPMOST);
}

// Header and rows both take their width from here, so they stay aligned. A string field fills one
// column whatever its device count, and a count of 0 still gives one column.
DWORD ColumnsOf(const CGDBField& field) {
    if (field.GetPropertyDeviceDataType() == kTypeString) return 1;
    return std::max<DWORD>(1, field.GetDeviceCount());
}

std::string RecordTimeText(int32_t time) {
    const std::time_t t = time;
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
    return buffer;
}

// Joins the cells without a leading comma: three cells of #### give ####,####,####. A count of 0
// gives an empty string.
std::string Repeated(const char* cell, DWORD count) {
    std::string line;
    for (DWORD i = 0; i < count; ++i) {
        if (i != 0) line += ",";
        line += cell;
    }
    return line;
}

}  // namespace

// An unknown status yields no bit, so CollectFields drops such a field under any condition mask.
DWORD ExportConditionBit(DWORD status) {
    switch (status) {
        case 0: return kExportValid;
        case 1: return kExportKeyword;
        case 2: return kExportInvalid;
        case 3: return kExportOther;
        default: return 0;
    }
}

CDBExporter::CDBExporter(const SExportRequest& request, CGDBTable& table, IExportCalls& calls,
                         IExportProgress& progress)
    : m_request(request),
      m_fileName(request.fileName.substr(0, kExportNameMax)),
      m_table(table),
      m_calls(calls),
      m_progress(progress) {}

CDBExporter::~CDBExporter() {
    Release();
}

// The user has already seen the error text when this returns, so the result is kExportStopped and
// not a message id.
DWORD CDBExporter::OuterError(int32_t code) {
    TopmostBox(text(kMsgExportError) + m_calls.ErrorText(code));
    return kExportStopped;
}

// Returns from the middle of the run leave the server, the time bar and a hidden host as they are;
// Release, called by the destructor, puts them back.
DWORD CDBExporter::Run() {
    if (m_fileName.empty()) return kMsgExportNoName;
    // An end of 0 means the end of the data, which is not known before OpenDatabase, so it is not
    // compared here.
    if (m_request.end != 0 && m_request.end < m_request.start) return kMsgExportBadRange;
    if (DWORD r = OpenDatabase()) return r;
    if (DWORD r = FindEnd()) return r;
    if (DWORD r = FindStart()) return r;
    // FindStart marks an empty range by a start file past the end file. Within one file the
    // indexes can cross: if both times fall between records 5 and 6, the end stays at 5 and the
    // start moves on to 6.
    if (m_startFile > m_endFile || (m_startFile == m_endFile && m_startIndex > m_endIndex))
        return kMsgExportNoData;
    if (DWORD r = CollectFields()) return r;
    if (DWORD r = CountRecords()) return r;
    if (DWORD r = OpenOutput()) return r;

    m_progress.ShowHost(false);
    // Remembered so that Release shows the host again on every way out from here on.
    m_hostHidden = true;
    m_progress.Start(m_count);
    m_progress.SetStatus(kStatusExportHeader);
    if (m_request.header) WriteHeader();
    // The searches set the time bar to look back over the whole span; the records are read with a
    // value of 1.
    m_calls.BackwardConfirmation(m_timeBar, 1);
    m_progress.SetStatus(kStatusExportData);
    if (!m_calls.PrepareExtraction(m_table, m_server)) {
        DiscardOutput();
        return kMsgExportCreateFailed;
    }
    // Set only after the preparation worked, so Release ends an extraction only if one was begun.
    m_extracting = true;

    DWORD done = 0;
    for (uint32_t file = m_startFile; file <= m_endFile; ++file) {
        // Only the first file starts past index 0 and only the last one stops at m_endIndex. From
        // file 2, index 5 to file 4, index 3, the run takes file 2 from 5 on, all of file 3 and
        // records 0 to 3 of file 4.
        uint32_t first = file == m_startFile ? m_startIndex : 0;
        uint32_t last = 0;
        if (file == m_endFile) {
            last = m_endIndex;
        } else {
            uint32_t records = 0;
            if (int32_t r = m_calls.GetMaxIndex(m_timeBar, file, &records)) {
                // The temporary file is removed before OuterError opens its box, so it does not
                // lie in the folder while the box waits.
                DiscardOutput();
                return OuterError(r);
            }
            // Without this skip, records - 1 would wrap to the largest 32-bit number and the inner
            // loop would run over indexes that do not exist.
            if (records == 0) continue;
            last = records - 1;
        }
        for (uint32_t index = first; index <= last; ++index) {
            // Asked before each record. The dialog's SetProgress pumps waiting messages, which
            // lets a click on cancel be seen on the next turn.
            if (m_progress.IsCancelled()) {
                DiscardOutput();
                return kMsgExportCanceled;
            }
            if (int32_t r = m_calls.SetPositionIndex(m_timeBar, file, index)) {
                DiscardOutput();
                return OuterError(r);
            }
            // Shows the records finished so far, so the full count appears only with the call
            // after the loops.
            m_progress.SetProgress(done);
            if (DWORD r = WriteRecord()) {
                DiscardOutput();
                return r;
            }
            ++done;
        }
    }
    // The loop reports before each write, so the last record is counted here.
    m_progress.SetProgress(done);
    return FinishOutput();
}

DWORD CDBExporter::OpenDatabase() {
    m_server = m_calls.CreateServer();
    uint32_t opened = 0;
    const int32_t created =
        m_calls.CreateTimeBar(&m_timeBar, &opened, m_request.databasePath.c_str(), m_request.owner);
    // Two results are checked: the return value of the call and the code it stores in opened.
    // Either one stops the run.
    if (created != 0) return OuterError(created);
    if (opened != 0) return OuterError(static_cast<int32_t>(opened));
    if (int32_t r = m_calls.Link(m_server, m_timeBar)) return OuterError(r);
    // Set only after a successful link, so that Release does not unlink a pair that was never
    // linked.
    m_linked = true;
    int32_t first = 0;
    int32_t last = 0;
    if (int32_t r = m_calls.GetRange(m_timeBar, &first, &last)) return OuterError(r);
    // A start or end of 0 is replaced by the matching end of the stored data. The later searches
    // rely on both being filled in.
    if (m_request.start == 0) m_request.start = first;
    if (m_request.end == 0) m_request.end = last;
    if (m_request.start < first || m_request.end > last) return kMsgExportBadRange;
    // The span is the look-back distance of both searches and is kept at 1 or more, also when
    // first and last are the same time.
    m_span = std::max(1, last - first);
    return 0;
}

// Must run before FindStart, which searches forward no further than m_endFile. With the look-back
// over the span, an end time between two records settles on the earlier one.
DWORD CDBExporter::FindEnd() {
    m_calls.BackwardConfirmation(m_timeBar, m_span);
    const int32_t r = m_calls.SetPositionTime(m_timeBar, m_request.end);
    if (r == kEasyTimeOutsideData) return kMsgExportBadRange;
    if (r != 0) return OuterError(r);
    if (m_calls.GetPositionIndex(m_timeBar, &m_endFile, &m_endIndex) != 0) return kMsgExportBadRange;
    return 0;
}

DWORD CDBExporter::FindStart() {
    m_calls.BackwardConfirmation(m_timeBar, m_span);
    const int32_t r = m_calls.SetPositionTime(m_timeBar, m_request.start);
    if (r == kEasyTimeOutsideData) return kMsgExportBadRange;
    if (r != 0) return OuterError(r);
    if (m_calls.GetPositionIndex(m_timeBar, &m_startFile, &m_startIndex) != 0)
        return kMsgExportBadRange;
    if (m_span == 1) return 0;
    // Looking back over the span finds the record at the start or the last one before it; a
    // record before the start gives way to the next one (the next file's first after a file's
    // last record).
    int32_t found = 0;
    if (m_calls.GetPositionTime(m_timeBar, &found) == 0 && found >= m_request.start) return 0;
    uint32_t records = 0;
    if (int32_t e = m_calls.GetMaxIndex(m_timeBar, m_startFile, &records)) return OuterError(e);
    // Compared as a count: index 8 of 10 records moves to 9, while index 9 was the last one and
    // the search goes on in the next file.
    if (m_startIndex + 1 < records) {
        ++m_startIndex;
        return 0;
    }
    for (uint32_t file = m_startFile + 1; file <= m_endFile; ++file) {
        if (m_calls.GetMaxIndex(m_timeBar, file, &records) != 0) break;
        // Empty files are passed over, so the start lands on a file that has a record 0.
        if (records == 0) continue;
        m_startFile = file;
        m_startIndex = 0;
        return 0;
    }
    // Nothing after the record before the start: the range holds no record.
    m_startFile = m_endFile + 1;
    m_startIndex = 0;
    return 0;
}

// Keeps plain pointers into the table and the total width, so the table must not lose fields
// during the run.
DWORD CDBExporter::CollectFields() {
    m_fields.clear();
    m_columns = 0;
    for (DWORD i = 0; i < m_table.GetFieldCount(); ++i) {
        CGDBField* field = m_table.GetField(i);
        if (field == nullptr || field->GetFieldType() != kFieldTypeItem) continue;
        // The request's condition is a bit mask; a field is taken when the bit of its status is
        // set in it.
        if ((ExportConditionBit(field->GetPropertyStatus()) & m_request.condition) == 0) continue;
        m_fields.push_back(field);
        m_columns += ColumnsOf(*field);
    }
    return m_fields.empty() ? kMsgExportNoData : 0;
}

DWORD CDBExporter::CountRecords() {
    uint64_t count = 0;
    if (m_startFile == m_endFile) {
        // Both ends are included: indexes 4 to 9 are 6 records. Run has already made sure that the
        // start is not past the end.
        count = uint64_t(m_endIndex) - m_startIndex + 1;
    } else {
        for (uint32_t file = m_startFile; file <= m_endFile; ++file) {
            uint32_t records = 0;
            if (int32_t r = m_calls.GetMaxIndex(m_timeBar, file, &records)) return OuterError(r);
            count += records;
            // Cuts the last file back to the records up to m_endIndex. With 10 records and an end
            // index of 3, it takes off 10 - 1 - 3 = 6 and leaves 4.
            if (file == m_endFile) count -= uint64_t(records) - 1 - std::min(m_endIndex, records - 1);
        }
        // Takes off the records before the start in the first file. For files of 8, 10 and 10
        // records, from index 5 of the first to index 3 of the last, the count is 8 + 10 + 4 - 5 =
        // 17. The minimum keeps the unsigned count from wrapping below 0.
        count -= std::min<uint64_t>(count, m_startIndex);
    }
    // The progress takes 32 bits, so a larger count is held at the maximum. It only feeds the
    // display; the loops in Run go by file and index.
    m_count = static_cast<DWORD>(std::min<uint64_t>(count, 0xFFFFFFFFu));
    return 0;
}

DWORD CDBExporter::OpenOutput() {
    namespace fs = std::filesystem;
    // Goes round again only when another file was chosen, so a new name passes the same existence,
    // access and overwrite tests.
    for (;;) {
        struct stat st {};
        if (::stat(m_fileName.c_str(), &st) == 0) {
            // Writable means it opens for writing (a folder of that name does not).
            const int probe = ::open(m_fileName.c_str(), O_WRONLY | O_CLOEXEC);
            // The probe opens without truncating, so the existing file keeps its contents whatever
            // the user answers.
            if (probe >= 0) ::close(probe);
            if (probe >= 0) {
                if (platform::MessageBox(0, text(kMsgExportOverwrite), "",
                                         platform::MB_YESNO | platform::MB_TOPMOST) != platform::IDYES)
                    return kExportStopped;
            } else {
                const std::string question =
                    platform::formatText(text(kMsgExportAccessFailed), {platform::TextArg(m_fileName)});
                if (platform::MessageBox(0, question, "", platform::MB_YESNO | platform::MB_TOPMOST) !=
                    platform::IDYES)
                    return kExportStopped;
                std::string chosen = m_fileName;
                if (!m_progress.ChooseFile(chosen)) return kExportStopped;
                // Cut to the same length as the name given to the constructor.
                m_fileName = chosen.substr(0, kExportNameMax);
                continue;
            }
        }
        break;
    }
    // The run writes beside the target; only a finished run takes the target's name.
    const fs::path target(m_fileName);
    fs::path folder = target.parent_path();
    // A bare name such as out.csv has no parent, so its pattern becomes ./.out.csv.XXXXXX. The
    // temporary file must share the target's folder, because rename cannot move a file to another
    // file system.
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp replaces the X characters in place, so afterwards pattern holds the real name that
    // is kept for the rename or the removal.
    m_output = ::mkstemp(pattern.data());
    if (m_output < 0) {
        TopmostBox(text(kMsgExportCreateFailed));
        return kExportStopped;
    }
    m_tempName = pattern;
    m_buffer.clear();
    m_writeFailed = false;
    return 0;
}

// Collects lines and writes them out once the buffer reaches 64 KiB. It returns nothing: a failure
// stays in m_writeFailed, which WriteRecord and FinishOutput test, so an error while writing the
// header surfaces there too.
void CDBExporter::writeLine(const std::string& line) {
    m_buffer += line;
    m_buffer += kLineEnd;
    if (m_buffer.size() < kFlushSize || m_output < 0) return;
    size_t at = 0;
    while (at < m_buffer.size()) {
        const ssize_t n = ::write(m_output, m_buffer.data() + at, m_buffer.size() - at);
        // A signal can interrupt the call before anything was written; the same part is then tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_writeFailed = true;
            break;
        }
        // A write may take only part of the data, so the loop goes on from the first byte not yet
        // written.
        at += static_cast<size_t>(n);
    }
    m_buffer.clear();
}

// Each table row is a label followed by m_columns cells. A field with 3 columns repeats its node
// and type three times but gives its item name once, followed by two empty cells.
void CDBExporter::WriteHeader() {
    std::string nodes = text(kStrHeaderNode);
    std::string devices = text(kStrHeaderDevice);
    std::string types = text(kStrHeaderDeviceType);
    std::string items = text(kStrHeaderItemName);
    for (const CGDBField* field : m_fields) {
        const DWORD columns = ColumnsOf(*field);
        const std::string node = field->GetPropertyNodeName();
        const std::string device = field->GetPropertyDeviceName();
        const std::string type = field->GetPropertyDeviceDataTypeString();
        for (DWORD c = 0; c < columns; ++c) {
            nodes += "," + node;
            types += "," + type;
            items += "," + (c == 0 ? field->GetPropertyItemName() : std::string());
        }
        devices += "," + device;
        if (field->GetPropertyDeviceDataType() == kTypeString) continue;
        // The first device is already in the row; the names of the others are derived from it by
        // offset, 1 to columns - 1.
        for (DWORD k = 1; k < columns; ++k) {
            std::string name;
            m_calls.AddDevName(node.c_str(), device.c_str(), name, static_cast<int32_t>(k),
                               field->GetPropertyDeviceDataType());
            devices += "," + name;
        }
    }
    writeLine(nodes);
    writeLine(devices);
    writeLine(types);
    writeLine(items);
    std::string count = text(kStrHeaderDeviceCount) + "," + std::to_string(m_columns);
    // The count fills the first cell, so one comma fewer is needed: 3 columns give the label, then
    // ,3,, and the row has its three cells.
    for (DWORD c = 1; c < m_columns; ++c) count += ",";
    writeLine(count);
    writeLine("");
    std::string polling = text(kStrHeaderPollingTime);
    for (DWORD c = 0; c < m_columns; ++c) polling += ",";
    writeLine(polling);
}

// Works on the record that Run has just positioned the time bar on. A record or field that cannot
// be read becomes #### cells and the run goes on; only a failed write ends it.
DWORD CDBExporter::WriteRecord() {
    int32_t time = 0;
    m_calls.GetPositionTime(m_timeBar, &time);
    std::string line = RecordTimeText(time);
    if (m_calls.ReadRecord() != 0) {
        // Fills the full width, so the row keeps its columns although no field was read.
        line += "," + Repeated(kNoValue, m_columns);
        writeLine(line);
        return m_writeFailed ? kMsgExportCreateFailed : 0;
    }
    for (const CGDBField* field : m_fields) {
        std::string value;
        line += ",";
        if (m_calls.FieldText(*field, value) != 0) {
            line += Repeated(kNoValue, ColumnsOf(*field));
            continue;
        }
        if (field->GetPropertyDeviceDataType() != kTypeString) {
            // Added as it comes, without quoting, so a field with several devices must bring the
            // commas between its values itself.
            line += value;
            continue;
        }
        // Leaves room for every character to be doubled plus ten more: a 5-character value gets 20
        // bytes.
        std::string safe(value.size() * 2 + 10, '\0');
        if (SetCSVWord(value.c_str(), safe.data(), static_cast<uint32_t>(safe.size())) == 0) {
            // The buffer is longer than the result, so the text is taken only up to its first zero
            // byte.
            line += safe.c_str();
        } else {
            line += kNoValue;
        }
    }
    writeLine(line);
    return m_writeFailed ? kMsgExportCreateFailed : 0;
}

// The target's name is touched only by the rename at the end; when an earlier step fails, the old
// file is still in place.
DWORD CDBExporter::FinishOutput() {
    namespace fs = std::filesystem;
    if (m_output < 0) return kMsgExportCreateFailed;
    // The rest of the buffer: writeLine flushes at its size, so force it with an empty target.
    size_t at = 0;
    while (!m_writeFailed && at < m_buffer.size()) {
        const ssize_t n = ::write(m_output, m_buffer.data() + at, m_buffer.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) m_writeFailed = true;
        else at += static_cast<size_t>(n);
    }
    m_buffer.clear();
    // A replaced file keeps its permissions; a new one gets the user's default.
    struct stat st {};
    mode_t mode = 0;
    if (::stat(m_fileName.c_str(), &st) == 0) {
        // mkstemp creates its file for the owner alone, so without this mode the finished export
        // would be closed to others who could read the old file.
        mode = st.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // the new file mode 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The data is forced to disk before the rename, so the target's name does not come to stand
    // for contents that are not yet stored.
    const bool written = !m_writeFailed && ::fchmod(m_output, mode) == 0 && ::fsync(m_output) == 0;
    // Closed in a statement of its own, so the descriptor is released even when the step before
    // failed. A failed close counts as a failed export.
    const bool closed = ::close(m_output) == 0;
    m_output = -1;
    if (!written || !closed || ::rename(m_tempName.c_str(), m_fileName.c_str()) != 0) {
        ::unlink(m_tempName.c_str());
        m_tempName.clear();
        TopmostBox(text(kMsgExportCreateFailed));
        return kExportStopped;
    }
    // The file now has the target's name, so DiscardOutput must find no temporary name to remove
    // when Release calls it.
    m_tempName.clear();
    return kExportDone;
}

// Can be called repeatedly and after FinishOutput, because the descriptor and the name are reset
// once they are dealt with.
void CDBExporter::DiscardOutput() {
    if (m_output >= 0) ::close(m_output);
    m_output = -1;
    if (!m_tempName.empty()) ::unlink(m_tempName.c_str());
    m_tempName.clear();
    m_buffer.clear();
}

// Resets each handle and flag after undoing it, so a second call does not free them again. The
// pair is unlinked while both the server and the time bar still exist.
void CDBExporter::Release() {
    DiscardOutput();
    if (m_linked) m_calls.Unlink(m_server, m_timeBar);
    m_linked = false;
    if (m_server != 0) m_calls.DeleteServer(m_server);
    m_server = 0;
    if (m_timeBar != 0) m_calls.DestroyTimeBar(m_timeBar);
    m_timeBar = 0;
    if (m_extracting) m_calls.EndExtraction();
    m_extracting = false;
    // The progress ends before the host is shown again.
    m_progress.End();
    if (m_hostHidden) m_progress.ShowHost(true);
    m_hostHidden = false;
}

// ---- progress dialog

CDlgExportProgress::CDlgExportProgress(DWORD total) : m_total(total) {
    // Filled before the form is made from this object, so the form can show a counter from the
    // start.
    m_counter = CounterText(0, total);
    m_view = MakeExportProgressForm(*this);
}

CDlgExportProgress::~CDlgExportProgress() = default;

// The percentage is rounded down, so 999 of 1000 shows 99 %. A total of 0 shows 0 % and avoids the
// division.
std::string CDlgExportProgress::CounterText(DWORD done, DWORD total) {
    // In 64 bits: done x 100 overflows 32 bits above 42.9 million records.
    const uint64_t percent = total == 0 ? 0 : uint64_t(done) * 100 / total;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%10u / %u : %3u %%", static_cast<unsigned>(done),
                  static_cast<unsigned>(total), static_cast<unsigned>(percent));
    return buffer;
}

// Below the large limit the bar counts records directly, and a count past the total stays at the
// end: 12 of 10 gives 10.
DWORD CDlgExportProgress::BarPosition(DWORD done, DWORD total) {
    // A total of 2^31 or more runs the bar over 0 .. 0x7FFFFFFF, scaled for every count so
    // the bar never runs back.
    if (total < kLargeTotal) return std::min(done, total);
    return static_cast<DWORD>(uint64_t(done) * kBarMax / total);
}

// Position and text are both set before the refresh, so the form shows them from the same count.
// The message pump keeps the dialog responsive while the export loop holds the thread.
void CDlgExportProgress::SetProgress(DWORD done) {
    m_barPos = BarPosition(done, m_total);
    m_counter = CounterText(done, m_total);
    if (m_view) m_view->Refresh();
    PumpWaitingMessages();
}

void CDlgExportProgress::SetStatus(platform::UINT id) {
    m_status = text(id);
    if (m_view) m_view->Refresh();
}

// ---- the progress as the user sees it

CExportProgressWindow::CExportProgressWindow(std::function<void(bool)> showHost)
    : m_showHost(std::move(showHost)) {}

CExportProgressWindow::~CExportProgressWindow() = default;

// Each run gets a new dialog, so a cancel from an earlier run does not carry over. Status and
// progress calls made before this or after End do nothing.
void CExportProgressWindow::Start(DWORD total) {
    m_dialog = std::make_unique<CDlgExportProgress>(total);
    if (m_started) m_started(*m_dialog);
}

void CExportProgressWindow::SetStatus(platform::UINT id) {
    if (m_dialog) m_dialog->SetStatus(id);
}

void CExportProgressWindow::SetProgress(DWORD done) {
    if (m_dialog) m_dialog->SetProgress(done);
}

bool CExportProgressWindow::IsCancelled() const {
    // Without a dialog there is nothing to cancel, so the answer is false.
    return m_dialog && m_dialog->IsCancelled();
}

void CExportProgressWindow::End() {
    m_dialog.reset();
}

void CExportProgressWindow::ShowHost(bool show) {
    if (m_showHost) m_showHost(show);
}

// The name serves both ways: it is split into folder and file name as the dialog's proposal, and
// the dialog gets it to hand back the choice.
bool CExportProgressWindow::ChooseFile(std::string& name) {
    SFileDialogRequest request;
    request.filter = text(kFilterExportCsv);
    request.defaultExtension = "csv";
    const std::filesystem::path path(name);
    request.folder = path.parent_path().string();
    request.fileName = path.filename().string();
    return ShowSaveFileDialog(request, name);
}

}  // namespace chartkit
