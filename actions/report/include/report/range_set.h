// CRangeSet: the cell block writer of CSV areas. Values are collected in a work block (a rectangle
// held in memory, at most 101 records of the area) and the block goes into the worksheet with one
// range assignment when a value falls outside it or when the area's run ends.
#pragma once

#include "automation/dispatch_ptr.h"
#include "automation/variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace report {

// Records one work block holds at most (rows under pattern 0, columns under pattern 1).
inline constexpr int32_t kRangeSetRecords = 101;

class CRangeSet {
public:
    // The area's last column and row and its write pattern (0 records down, 1 across).
    void Init(int32_t right, int32_t bottom, int32_t writePattern);
    // Sets the text of cell (x, y): opens a block at that cell when none is open, and writes the
    // open block first when the cell lies outside it. Cells are set left to right and downwards
    // from the block's first cell.
    void SetValue(const automation::DispatchPtr& sheet, int32_t x, int32_t y,
                  const std::string& value);
    // Writes the rectangle from the block's first cell to the furthest column and the furthest row
    // set in it (cells not set inside it become empty); nothing when no value was set.
    void Flash(const automation::DispatchPtr& sheet);

private:
    void open(int32_t x, int32_t y);

    int32_t m_lRight = 0;
    int32_t m_lBottom = 0;
    int32_t m_lWritePattern = 0;
    int32_t m_lBlockX = 0;  // 0: no block is open
    int32_t m_lBlockY = 0;
    int32_t m_lLastX = 0;   // the furthest column and row set; 0 while none
    int32_t m_lLastY = 0;
    int32_t m_lWidth = 0;   // columns - 1 and rows - 1 of the block
    int32_t m_lHeight = 0;
    std::vector<std::string> m_cells;  // (height + 1) x (width + 1), row by row
    std::vector<bool> m_set;
};

}  // namespace report
