// The monitor's grid: which device each cell shows and its text, the status line, scrolling, and
// the double-click that opens Input Data on a cell.
#include "watchpane/watch_pane.h"

#include "watchpane/input_data_dlg.h"
#include "watchpane/watch_pane_texts.h"

#include "watch_pane_modal.h"

#include "tolapi/error_texts.h"
#include "tolapi/wyr_ctrl.h"

#include "platform/message_box.h"
#include "platform/text_format.h"

#include <algorithm>
#include <cstring>

namespace watchpane {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;

namespace {
// Works out what the monitor shows, from cell texts, line labels and column heads to the status
// line and scroll range, and which cell a mouse position means. BuildGrid, called while painting,
// stores the grid's lines, cells per line and cell width; scrolling and hit testing count with
// these, so they follow the picture built last. Positions are device offsets from the first
// device; a string cell covers StringByteSize() of them, other cells one. A double-click goes
// through GetDbcOffset to Input Data, and CellOfOffset does the reverse to place that dialog.
constexpr DWORD kNoWriteRight = 9369;

// Counts bytes, and a text as wide as the cell or wider comes back uncut.
std::string rightAligned(const std::string& text, int width) {
    if (static_cast<int>(text.size()) >= width) return text;
    return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

// Bytes of the UTF-8 character a lead byte starts (1 for anything else).
int utf8Length(BYTE lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    // C0, C1 and bytes from F5 up cannot start a UTF-8 character and count as one byte, as a stray
    // continuation byte does.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    return 1;
}

bool isContinuation(BYTE b) {
    return (b & 0xC0) == 0x80;
}
}  // namespace

BYTE CWatchPane::Status(int offset) const {
    // An offset outside the table counts as not read, so its cell shows asterisks instead of a
    // value.
    return offset >= 0 && offset < static_cast<int>(kStatusBytes) ? m_status[offset] : BYTE{kStatusNotRead};
}

uint16_t CWatchPane::WordValue(int offset) const {
    uint16_t v = 0;
    // The offset counts 16-bit slots, and a slot that does not lie wholly inside the buffer gives
    // 0. Copying the bytes needs no alignment.
    if (offset >= 0 && (offset + 1) * 2 <= static_cast<int>(kValueBytes))
        std::memcpy(&v, m_values.data() + offset * 2, 2);
    return v;
}

uint32_t CWatchPane::DoubleWordValue(int offset) const {
    uint32_t v = 0;
    // The same buffer in wider slots: offset 3 is bytes 12 to 15 here but 6 and 7 in WordValue, so
    // m_values must be filled with the slot size of the shown kind.
    if (offset >= 0 && (offset + 1) * 4 <= static_cast<int>(kValueBytes))
        std::memcpy(&v, m_values.data() + offset * 4, 4);
    return v;
}

double CWatchPane::DoubleValue(int offset) const {
    double v = 0;
    if (offset >= 0 && (offset + 1) * 8 <= static_cast<int>(kValueBytes))
        std::memcpy(&v, m_values.data() + offset * 8, 8);
    return v;
}

BYTE CWatchPane::ByteValue(int offset) const {
    return offset >= 0 && offset < static_cast<int>(kValueBytes) ? m_values[offset] : 0;
}

std::string CWatchPane::CellText(int offset, int width) const {
    const WORD kind = m_shownKind;
    const BYTE status = Status(offset);
    if (kind == tolapi::AppKindString) {
        const int byteSize = std::max(1, width);
        if (status == kStatusNotRead) return "****";
        if (status == kStatusError) return watchpaneText(IDS_READ_ERROR);
        // A character is drawn whole in the cell where it starts; the rest of one begun in the
        // cell before is skipped.
        std::string text;
        int i = offset;
        while (i < offset + byteSize && i < m_maxDevices && isContinuation(ByteValue(i))) ++i;
        // With 4-byte cells, a two-byte character at offsets 3 and 4 is drawn whole by the first
        // cell; the cell at 4 skips its second byte and starts at 5. The text ends at the first
        // byte whose status is not kStatusString.
        while (i < offset + byteSize && i < m_maxDevices && Status(i) == kStatusString) {
            const int length = utf8Length(ByteValue(i));
            // One byte is taken in any case, so the loop moves on even when a lead byte lacks its
            // continuation bytes.
            int taken = 1;
            while (taken < length && i + taken < m_maxDevices && Status(i + taken) == kStatusString &&
                   isContinuation(ByteValue(i + taken)))
                ++taken;
            for (int k = 0; k < taken; ++k) text += static_cast<char>(ByteValue(i + k));
            i += taken;
        }
        return text;
    }
    if (status == kStatusNotRead) return NotReadText(width);
    if (status == kStatusError) return rightAligned(watchpaneText(IDS_READ_ERROR), width);
    std::string text;
    switch (KindToRadios(kind).size) {
        case kSizeBit:
            text = watchpaneText(WordValue(offset) != 0 ? IDS_ON : IDS_OFF);
            break;
        case kSize16:
            text = FormatWord(kind, WordValue(offset));
            break;
        case kSize32:
            text = FormatDoubleWord(kind, DoubleWordValue(offset));
            break;
        case kSizeFloat: {
            float f = 0;
            const uint32_t raw = DoubleWordValue(offset);
            // The four bytes are the float's own bits, so they are copied and not converted as a
            // number.
            std::memcpy(&f, &raw, 4);
            text = FormatReal(f, m_integerPlaces, m_decimalPlacesPlusOne);
            break;
        }
        case kSizeDouble:
            text = FormatReal(DoubleValue(offset), m_integerPlaces, m_decimalPlacesPlusOne);
            break;
        default:
            break;
    }
    return rightAligned(text, width);
}

// Returns an empty string when no name can be made; BuildGrid adds that too, so labels stay
// matched to their lines.
std::string CWatchPane::LineLabel(int deviceOffset) {
    std::string name;
    if (m_cmdLine == nullptr || m_parseError != 0) return {};
    // A string line starts at a character offset; its name is that of the device holding it.
    if (m_cmdLine->MakeNextDeviceName(name, deviceOffset, 1) != 0) return {};
    return name + ": ";
}

int CWatchPane::devicesPerLine() const {
    const int byteSize = StringByteSize();
    // Stays at 1 or more even while the grid has no cells, because scrolling divides by it.
    return std::max(1, m_gridCells) * (byteSize != 0 ? byteSize : 1);
}

GridPicture CWatchPane::BuildGrid(int lines, int charColumns) {
    GridPicture picture;
    picture.headerText = m_cmdText + " ";
    const int byteSize = StringByteSize();
    const int width = CellWidth(m_shownKind, m_integerPlaces, m_decimalPlacesPlusOne, byteSize);
    picture.cellWidth = width;
    picture.lines = std::max(0, lines);
    picture.cellsPerLine = width > 0 ? CellsPerLine(charColumns, width) : 0;
    m_gridLines = picture.lines;
    m_gridCells = picture.cellsPerLine;
    m_gridCellWidth = width;
    if (width <= 0) {
        // Without a cell width the range in view is empty, and CellOfOffset finds nothing.
        m_visibleEnd = m_firstVisible;
        return picture;
    }
    const int unit = byteSize != 0 ? byteSize : 1;
    const int perLine = devicesPerLine();
    m_visibleEnd = std::min(m_firstVisible + std::max(0, lines - 1) * perLine, m_maxDevices);
    for (int c = 0; c < picture.cellsPerLine; ++c) {
        if (byteSize != 0 && c % 2 != 0) continue;  // "+00" is wider than a text cell
        // The head is the hexadecimal distance from the line's first device. Cells stand width + 1
        // characters apart, which leaves a blank column: with 4-byte string cells, c = 2 gives
        // "+08" at character column 10.
        picture.columnHeads.push_back(platform::formatText("+%02X", {c * unit}));
        picture.columnHeadAt.push_back(c * (width + 1));
    }
    for (int line = 1; line < lines; ++line) {
        const int first = m_firstVisible + (line - 1) * perLine;
        if (first >= m_maxDevices) break;
        picture.labels.push_back(LineLabel(first));
        for (int c = 0; c < picture.cellsPerLine; ++c) {
            const int offset = first + c * unit;
            if (offset >= m_maxDevices) break;
            picture.cells.push_back({line, c * (width + 1), width, CellText(offset, width)});
        }
    }
    return picture;
}

std::string CWatchPane::StatusText() const {
    // An error code takes the place of the cycle time for as long as it is not 0.
    if (m_lastError != 0) {
        const std::string error =
            tolapi::LoadErrorMessage(static_cast<tolapi::SystemErrorCode>(m_lastError));
        return platform::formatText(watchpaneText(IDS_ERROR_FORMAT), {error});
    }
    return platform::formatText(watchpaneText(IDS_POLLING_FORMAT), {m_lastCycleTime});
}

void CWatchPane::clampFirstVisible() {
    const int perLine = devicesPerLine();
    // The last start that still fills the grid: 100 devices, 10 a line and 5 device lines give 50.
    // It is 0 when all devices fit.
    const int last = std::max(0, m_maxDevices - std::max(0, m_gridLines - 1) * perLine);
    m_firstVisible = std::clamp(m_firstVisible, 0, last);
}

void CWatchPane::OnVScroll(int code, int thumbLine) {
    const int perLine = devicesPerLine();
    const int page = std::max(0, m_gridLines - 1) * perLine;
    const int before = m_firstVisible;
    switch (code) {
        case kLineUp:
            m_firstVisible -= perLine;
            break;
        case kLineDown:
            m_firstVisible += perLine;
            break;
        case kPageUp:
            m_firstVisible -= page;
            break;
        case kPageDown:
            m_firstVisible += page;
            break;
        case kThumb:
            m_firstVisible = thumbLine * perLine;
            break;
        case kTop:
            m_firstVisible = 0;
            break;
        case kBottom:
            // This can be negative when the devices fill less than a page; the clamp below makes
            // it 0.
            m_firstVisible = m_maxDevices - page;
            break;
        default:
            return;
    }
    clampFirstVisible();
    // At either end the clamp may undo the step, and then nothing is repainted.
    if (m_firstVisible != before && m_site != nullptr) m_site->Invalidate();
}

int CWatchPane::ScrollRange() const {
    const int perLine = devicesPerLine();
    // Rounds up, so a last line that is partly filled counts: 95 devices at 10 a line need (95 +
    // 9) / 10 = 10 lines, and with 5 device lines in view the range is 5.
    const int needed = (m_maxDevices + perLine - 1) / perLine;
    return std::max(0, needed - std::max(0, m_gridLines - 1));
}

// Counted in lines, the same unit as the thumb position that OnVScroll multiplies by devices per
// line.
int CWatchPane::ScrollPosition() const {
    return m_firstVisible / devicesPerLine();
}

// Returns the cell's number in the view counted from 1, so that 0 can mean no cell: the heading
// line, the blank column between cells, or a place past the last device.
int CWatchPane::GetDbcOffset(int line, int charColumn) const {
    if (m_gridCellWidth <= 0 || line < 1 || line >= m_gridLines || charColumn < 0) return 0;
    const int pitch = m_gridCellWidth + 1;
    const int column = charColumn / pitch;
    if (column >= m_gridCells || charColumn % pitch >= m_gridCellWidth) return 0;
    const int cell = (line - 1) * m_gridCells + column + 1;
    const int unit = std::max(1, StringByteSize());
    if (m_firstVisible + (cell - 1) * unit >= m_maxDevices) return 0;
    return cell;
}

bool CWatchPane::CellOfOffset(int offset, int& line, int& charColumn) const {
    const int unit = std::max(1, StringByteSize());
    if (m_gridCells <= 0 || offset < m_firstVisible || offset >= m_visibleEnd) return false;
    const int cell = (offset - m_firstVisible) / unit;
    line = cell / m_gridCells + 1;
    charColumn = (cell % m_gridCells) * (m_gridCellWidth + 1);
    return line < m_gridLines;
}

void CWatchPane::OnLButtonDblClk(int line, int charColumn) {
    const int cell = GetDbcOffset(line, charColumn);
    if (cell == 0 || m_site == nullptr || m_parseError != 0 || m_closing) return;
    const int byteSize = StringByteSize();
    const int unit = byteSize != 0 ? byteSize : 1;
    // Counts cells from the first device, not from the first visible one, so w * unit is the
    // device offset. With 4-byte cells, 40 as first visible offset and cell 3, w is 10 + 3 - 1 =
    // 12 and the offset 48.
    int w = m_firstVisible / unit + cell - 1;
    // With a controller symbol, input is open to the first cell alone; the loop below keeps to the
    // same rule.
    if (m_symbolType == SYMBOL_CONTROLLER && w != 0) return;
    // Writing plant devices needs the write right, whatever right opened the monitor.
    if (m_wyrCtrl == nullptr || m_wyrCtrl->CheckAccessRight(tolapi::kRightWrite) == 0) {
        const std::string text =
            tolapi::LoadErrorMessage(static_cast<tolapi::SystemErrorCode>(kNoWriteRight));
        platform::MessageBox(0, text.c_str(), watchpaneText(IDD_WATCHPANE).c_str(),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return;
    }
    std::string node;
    m_cmdLine->GetNodeName(node);
    CInputDataDlg dialog(node, m_shownKind, GetDeviceWriter());
    // One dialog model serves the whole run and gets a new device name each time. OK goes on to
    // the cell that NextInputOffset gives; another result or the end of the devices stops the run.
    while (w * unit < m_maxDevices && (m_symbolType != SYMBOL_CONTROLLER || w == 0)) {
        std::string name;
        if (m_cmdLine->MakeNextDeviceName(name, w * unit, 1) != 0) break;
        dialog.SetDevice(name);
        int cellLine = 0;
        int cellColumn = 0;
        // The run can move past the lines in view, and then the form needs another place to open.
        const bool shown = CellOfOffset(w * unit, cellLine, cellColumn);
        dialog.SetCellPlace(shown, cellLine, cellColumn);
        int result = platform::IDCANCEL;
        // On a false result the function leaves at once and uses nothing more of the monitor.
        if (!runModal([&] { return m_site->RunInputData(dialog); }, result)) return;
        if (result != platform::IDOK) break;
        w = NextInputOffset(w, m_shownKind, unit, dialog.ConvertedCount(), dialog.AddressHold());
    }
}

}  // namespace watchpane
