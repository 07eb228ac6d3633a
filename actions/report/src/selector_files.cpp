// CSelector's node file areas: the fetch of a node file into a temporary file, CSV areas (one
// record a line through the block writer) and picture areas (a capture scaled into a slot).
#include "report/selector.h"

#include "report/csv_file_access.h"
#include "report/error_model.h"
#include "report/excel_calls.h"
#include "report/node_reader.h"
#include "report/range_set.h"
#include "report/routines.h"
#include "sheet_cells.h"

#include "actions/common/expand_year.h"

#include "automation/safe_array.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

namespace report {

using automation::FAILED;

using automation::DispatchPtr;
using automation::Variant;

namespace {

constexpr int32_t kErrPathAccess = 75;  // "Path/File access error"

// How a node file is chosen (FileNumberApoint).
enum FileNumberMode : int32_t {
    // Picks the source of the picture or data: for a picture area this mode captures the screen,
    // for the other kinds it reads the backup data.
    kFileBackupOrCapture = 0,
    kFileNewest = 1,
    kFileNumberFromDevice = 2,
    kFileFixedNumber = 3,
};

// The office keeps positions in 1/100 mm: a picture placed at a point position reads back within
// this many points of it.
constexpr double kPositionTolerance = 72.0 / 2540.0;

// Marked noreturn so that the switch default and the else branches that call it need no fallback
// value after the call.
[[noreturn]] void notSupported() {
    throw ReportError(kDataTypeNotSupported, "Designated data type is not supported.");
}

// Deletes the fetched file; the failure as an error (none when it is gone).
std::optional<ReportError> removeFetched(const std::string& path) {
    std::error_code ec;
    // With an error code, remove reports a file that is already gone as plain false and sets no
    // error, so a missing file counts as deleted. The failure is returned and not thrown because
    // the callers must first raise any earlier error of their own.
    std::filesystem::remove(path, ec);
    if (ec) return ReportError(kErrPathAccess, "Path/File access error");
    return std::nullopt;
}

double pointsOf(const DispatchPtr& object, const char* name) {
    double value = 0;
    if (FAILED(xl::get(object, name).toDouble(&value)))
        throw ReportError(kErrTypeMismatch, RunTimeErrorText(kErrTypeMismatch));
    return value;
}

}  // namespace

// Has the fetch service write the node's data into a temporary file and returns its path. The
// caller owns that file from then on: GoEreaCSV and GoEreaJPEG both delete it through
// removeFetched. The file mode chooses the service call, and the data type is passed along where
// the call takes one.
std::string CSelector::GetKXDatas() {
    INodeFileFetch& fetch = *requireObject(m_services.fetch);
    const std::string node = NodeName();
    const int32_t kind = m_lWriteDataType;
    char path[kFetchPathBuffer] = {};
    int32_t result = 0;
    switch (m_lFileNumberApoint) {
    case kFileBackupOrCapture:
        result = kind == kWritePicture ? fetch.CaptureScreen(node, path)
                                       : fetch.ReadBackupData(node, kind, path);
        break;
    case kFileNewest: result = fetch.ReadFinalFile(node, kind, path); break;
    case kFileNumberFromDevice: {
        std::string readNode = node;
        // The file number is not fixed in the area but read from one device of the node at the
        // time of the run. The name goes in as a separate copy, so the later ReadFile still gets
        // the node name as it was.
        const Variant values = requireObject(m_services.reader)
            ->ReadDevice(readNode, m_strDeviceName, 1, static_cast<uint16_t>(m_iDeviceType));
        const Variant& v = values.deref();
        // The reader may answer with an array or with a single value. The first element is taken
        // at the array's own lower bound, since an automation array may start at 1 as well as at
        // 0.
        const Variant first = v.isArray() ? *v.asArray()->at(v.asArray()->lowerBound(0)) : v;
        int32_t number = 0;
        if (FAILED(first.toI4(&number)))
            throw ReportError(kErrTypeMismatch, RunTimeErrorText(kErrTypeMismatch));
        result = fetch.ReadFile(node, kind, path, number);
        break;
    }
    case kFileFixedNumber: result = fetch.ReadFile(node, kind, path, m_lFileNumber); break;
    default: notSupported();
    }
    // Forces an end into the fixed buffer, so a path that fills it completely still ends inside
    // it. The error check comes next, so the path is returned only for a zero result.
    path[kFetchPathBuffer - 1] = '\0';
    if (result != 0) ThrowRaised(result);
    return std::string(path, strnlen(path, kFetchPathBuffer));
}

// ---- CSV areas -----------------------------------------------------------------------------------

void CSelector::GoEreaCSV(DispatchPtr& sheet) {
    // The fetch stands before the try blocks: if it throws, there is no range set, open reader or
    // returned path to clean up yet.
    const std::string path = GetKXDatas();
    m_objRangeSet = std::make_unique<CRangeSet>();
    m_objRangeSet->Init(m_lRight, m_lBottom, m_lWritePattern);
    CCSVFileAccess reader;
    std::optional<ReportError> error;
    try {
        WriteCsvFile(sheet, reader, path);
    } catch (const ReportError& e) {
        // The error is kept and not passed on at once, because the flush, the release of the
        // reader and the deletion of the file below must still run.
        error = e;
    }
    // What was set before a failure still goes into the sheet.
    try {
        m_objRangeSet->Flash(sheet);
    } catch (const ReportError& e) {
        // A failing flush replaces an error kept from the writing, so the caller sees the later of
        // the two.
        error = e;
    }
    m_objRangeSet.reset();
    // The reader lets go of the file before the file is deleted.
    reader.DestoryObject();
    std::optional<ReportError> removed = removeFetched(path);
    // An error from writing or flushing goes before a failed deletion, which is reported only when
    // everything else worked.
    if (error) throw *error;
    if (removed) throw *removed;
}

void CSelector::WriteCsvFile(DispatchPtr& sheet, CCSVFileAccess& reader, const std::string& path) {
    if (m_lWriteMethod == kMethodOverwrite) {
        // m_lARSLast counts the lines already used in the area. Overwrite starts again at 0, while
        // append continues from the count the last call left, so the member must survive between
        // calls.
        m_lARSLast = 0;
        ClearCell(sheet);
    } else if (m_lWriteMethod != kMethodAppend) {
        notSupported();
    }
    int32_t capacity = 0, dx = 0, dy = 0;
    if (m_lWritePattern == kPatternToRight) {
        // Capacity counts lines, not cells. When fields run to the right, each line takes one row,
        // so an area from row 3 to row 12 holds 10 lines; when they run down, each line takes one
        // column.
        capacity = m_lBottom - m_lTop + 1;
        dx = 1;
    } else if (m_lWritePattern == kPatternToBottom) {
        capacity = m_lRight - m_lLeft + 1;
        dy = 1;
    } else {
        notSupported();
    }
    // Header lines and the first field by the node file's kind.
    int16_t header = 0;
    // Only the default kinds can drop a field: without item names the first field of each line is
    // left out. The count is passed by value, so every line starts with the full skip again.
    int32_t skip = 0;
    switch (m_lWriteDataType) {
    case 4: header = 1; break;
    case 7:
    case 8:
    case 9: header = 3; break;
    default: skip = m_bItemNameUse ? 0 : 1; break;
    }
    reader.OpenCSVFile(path, header);
    // The area must hold the header lines and at least one record. With 3 header lines it needs 4
    // lines, even when item names are off. This also guarantees that a record still fits below the
    // headers on a fresh sheet.
    if (capacity < header + 1) throw ReportError(kAreaTooSmall, "Action Area Size is too small.");

    // Turns the line count into a start cell. With fields to the right, top row 5 and 2 lines
    // used, the next line starts at the left column in row 7.
    auto lineStart = [&](int32_t& x, int32_t& y) {
        x = m_lWritePattern == kPatternToRight ? m_lLeft : m_lLeft + m_lARSLast;
        y = m_lWritePattern == kPatternToRight ? m_lTop + m_lARSLast : m_lTop;
    };
    bool cut = false;
    std::string line;
    while (reader.ReadLine(line)) {
        int32_t x = 0, y = 0;
        lineStart(x, y);
        if (x > m_lRight || y > m_lBottom) {
            if (m_lWriteMethod == kMethodOverwrite) {
                // WriteCsvFields may already have logged the cut for a line that was too long, so
                // one run logs it once at most.
                if (!cut) logCut();
                break;
            }
            // Waiting values belong to the old sheet and must be written before the switch. The
            // sheet parameter is a reference, so the final flush in GoEreaCSV and the caller both
            // continue with the new copy.
            m_objRangeSet->Flash(sheet);
            sheet = book().Cmd_CopySheet(m_strTemplateSheet);
            m_lARSLast = 0;
            x = m_lLeft;
            y = m_lTop;
        }
        // Header lines go only at the start of an area, so they come again on each copied sheet
        // but not when an append continues below earlier lines.
        if (m_lARSLast == 0 && m_bItemNameUse) {
            reader.StartHeadLine();
            while (m_lARSLast < header && reader.NextHeadLine()) {
                WriteCsvFields(sheet, reader, x, y, dx, dy, skip, cut);
                ++m_lARSLast;
                lineStart(x, y);
            }
        }
        // The record was read before the headers. Headers and records give out their fields
        // through the same reader, so the record is put back as its buffer only now.
        reader.SetBuffer(line);
        WriteCsvFields(sheet, reader, x, y, dx, dy, skip, cut);
        ++m_lARSLast;
    }
}

void CSelector::WriteCsvFields(const DispatchPtr& sheet, CCSVFileAccess& reader, int32_t x,
                               int32_t y, int32_t dx, int32_t dy, int32_t skip, bool& cut) {
    while (reader.IsNextData()) {
        // Exactly one of dx and dy is 1, so only one of the two limits can be crossed along a
        // line. Fields past the edge are dropped, and the shared cut flag keeps further long lines
        // from logging again.
        if (x > m_lRight || y > m_lBottom) {
            if (!cut) {
                logCut();
                cut = true;
            }
            return;
        }
        const std::string field = reader.GetNextData();
        if (skip > 0) {
            // A skipped field does not move the position, so the field after it lands in the first
            // cell of the line.
            --skip;
            continue;
        }
        m_objRangeSet->SetValue(sheet, x, y, actions::ExpandYear(field));
        x += dx;
        y += dy;
    }
}

// ---- Picture areas -------------------------------------------------------------------------------

void CSelector::GoEreaJPEG(DispatchPtr& sheet) {
    const std::string path = GetKXDatas();
    std::optional<ReportError> error;
    try {
        if (m_lWriteMethod == kMethodOverwrite) {
            m_lARSLast = 0;
            // Overwrite treats the whole area as one slot and stores that in the member, so the
            // slot count below becomes 1.
            m_iJpegNumber = 1;
        } else if (m_lWriteMethod != kMethodAppend) {
            notSupported();
        }
        // A slot count below 1 would divide the area by nothing.
        const int32_t slots = std::max<int32_t>(1, m_iJpegNumber);
        // All slots are taken, so the picture goes into slot 0 of a new copy of the template
        // sheet, which the caller receives through the reference.
        if (m_lARSLast >= slots) {
            sheet = book().Cmd_CopySheet(m_strTemplateSheet);
            m_lARSLast = 0;
        }
        const DispatchPtr first = cellOf(sheet, m_lTop, m_lLeft);
        const DispatchPtr last = cellOf(sheet, m_lBottom, m_lRight);
        const double l = pointsOf(first, "Left"), t = pointsOf(first, "Top");
        // The far edges come from the last cell's position plus its size, so the box covers that
        // cell completely.
        const double r = pointsOf(last, "Left") + pointsOf(last, "Width");
        const double b = pointsOf(last, "Top") + pointsOf(last, "Height");
        const double n = m_lARSLast;
        double slotLeft = l, slotTop = t, width = r - l, height = b - t;
        if (m_lWritePattern == kPatternToRight) {
            // The gaps between slots come off before the division. An area 320 wide with 3 slots
            // and a space of 10 gives (320 - 20) / 3 = 100 per slot, and slot 2 starts 220 from
            // the left edge.
            width = (r - l - (slots - 1) * double(m_lColumnSpace)) / slots;
            slotLeft = l + (width + m_lColumnSpace) * n;
        } else if (m_lWritePattern == kPatternToBottom) {
            height = (b - t - (slots - 1) * double(m_lRawSpace)) / slots;
            slotTop = t + (height + m_lRawSpace) * n;
        } else {
            notSupported();
        }
        InsertPicture(sheet, slotLeft, slotTop, width, height, path);
    } catch (const ReportError& e) {
        error = e;
    }
    // The fetched file goes in every outcome.
    std::optional<ReportError> removed = removeFetched(path);
    if (error) throw *error;
    if (removed) throw *removed;
    // Reached only when both the insertion and the deletion worked, so after an error the next
    // call uses the same slot number again.
    if (m_lWriteMethod == kMethodAppend) ++m_lARSLast;
}

// Scales the size in place to the largest one that fits the box with its proportions kept; small
// pictures grow as well. A 400 x 300 picture in a 200 x 100 box first becomes 200 x 150, which is
// too high, and ends as about 133 x 100.
void CSelector::FitPictureSize(double boxWidth, double boxHeight, double size[2]) {
    const double w0 = size[0], h0 = size[1];
    // Written as negated comparisons so that a size that is not a number is refused along with
    // zero and negative ones, before it is used as a divisor.
    if (!(w0 > 0) || !(h0 > 0))
        throw ReportError(kImagePasteFailed, "Unable to paste image.");
    if (boxWidth >= boxHeight) {
        const double ratio = h0 / w0;
        size[0] = boxWidth;
        size[1] = ratio * boxWidth;
        if (boxHeight < size[1]) {
            size[0] = boxHeight / ratio;
            size[1] = boxHeight;
        }
    } else {
        const double ratio = w0 / h0;
        size[0] = ratio * boxHeight;
        size[1] = boxHeight;
        if (boxWidth < size[0]) {
            size[1] = boxWidth / ratio;
            size[0] = boxWidth;
        }
    }
}

void CSelector::InsertPicture(const DispatchPtr& sheet, double left, double top, double width,
                              double height, const std::string& path) {
    try {
        // The picture a former run placed in this slot is replaced, not stacked.
        const DispatchPtr pictures = xl::getObject(sheet, "Pictures");
        int32_t count = 0;
        if (FAILED(xl::get(pictures, "Count").toI4(&count)))
            throw ReportError(kErrTypeMismatch, RunTimeErrorText(kErrTypeMismatch));
        // Counts down because a deletion moves the later pictures to lower numbers; counting up
        // would pass over the one after each deleted picture.
        for (int32_t i = count; i >= 1; --i) {
            const DispatchPtr picture = xl::getObject(pictures, "Item", {Variant(i)});
            if (std::fabs(pointsOf(picture, "Top") - top) <= kPositionTolerance &&
                std::fabs(pointsOf(picture, "Left") - left) <= kPositionTolerance)
                xl::call(picture, "Delete");
        }
        std::string file = path;
        CutAtNul(file);
        xl::call(xl::getObject(sheet, "Range", {Variant("A1")}), "Select");
        const DispatchPtr picture = xl::objectOf(xl::call(pictures, "Insert", {Variant(file)}));
        // The size is read right after the insertion, before anything is set, since it gives the
        // proportions that FitPictureSize keeps.
        double size[2] = {pointsOf(picture, "Width"), pointsOf(picture, "Height")};
        FitPictureSize(width, height, size);
        xl::put(picture, "Top", Variant(top));
        xl::put(picture, "Left", Variant(left));
        xl::put(picture, "Width", Variant(size[0]));
        xl::put(picture, "Height", Variant(size[1]));
    } catch (const ReportError&) {
        // Every report error in this block, whether from the old pictures or the new one, reaches
        // the caller as the same paste failure.
        throw ReportError(kImagePasteFailed, "Unable to paste image.");
    }
}

}  // namespace report
