// CSelector: one action area of a template sheet. The area's control says what it receives
// (device values, a clock, the node name, a node's CSV file, a screen capture, the command's
// parameter), from which node, in which direction and in which layout; GoErea writes one record
// into the current output copy of the template sheet below or beside the previous one and keeps
// its writing state in its area row of the Action Report sheet.
#pragma once

#include "report/area_book.h"
#include "report/out_book_parts.h"

#include "automation/dispatch_ptr.h"
#include "automation/variant.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace report {

class CCSVFileAccess;
class CRangeSet;

inline constexpr int32_t kDataTypeNotSupported = 9849;  // "Designated data type is not supported."
inline constexpr int32_t kImagePasteFailed = 9853;      // "Unable to paste image."
inline constexpr int32_t kAreaTooSmall = 9856;          // "Action Area Size is too small."
inline constexpr uint32_t kAreaCutMessage = 828;        // the area was too small: data cut (level 32)

// What an area receives (WriteDataType).
enum WriteDataType : int32_t {
    kWriteDevice = 0,
    kWritePcTime = 1,
    kWriteNodeTime = 2,
    kWriteNodeName = 3,
    kWriteCsvFirst = 4,  // 4 to 10: the node's CSV file of that kind
    kWriteCsvLast = 10,
    kWritePicture = 11,
    kWriteParameter = 12,
};
inline constexpr int32_t kPatternToRight = 0;
inline constexpr int32_t kPatternToBottom = 1;
inline constexpr int32_t kMethodOverwrite = 0;
inline constexpr int32_t kMethodAppend = 1;

class CSelector : public ISelector {
public:
    explicit CSelector(const AreaServices& services);
    ~CSelector() override;

    // Reads the area's properties from the control of `oleFormat` (the shape's OLEFormat) and
    // keeps the rectangle. A property that cannot be read ends Init with its error; the fields
    // read before it keep their values.
    void Init(const automation::DispatchPtr& oleFormat, const std::string& templateSheet,
              int32_t left, int32_t top, int32_t right, int32_t bottom);
    void GoErea(const std::string& parameter) override;
    // The area starts afresh: ARSLast 0, the cells cleared when cell clear is set.
    void RefrashEreaInfo(const automation::DispatchPtr& outSheet);
    void ClearCell(const automation::DispatchPtr& outSheet);
    void Reset() { m_lARSNo = 0; }
    void DeleteObject() {}

    const std::string& OrgTemplateSheetName() const { return m_strTemplateSheet; }
    int32_t GroupInOrder() const { return m_lGroupInOrder; }
    const std::string& GroupName() const { return m_strGroupName; }
    int32_t ARSNo() const { return m_lARSNo; }
    void ARSNo(int32_t value) { m_lARSNo = value; }
    int32_t ARSLast() const { return m_lARSLast; }
    void ARSLast(int32_t value) { m_lARSLast = value; }
    // The area's node, else the node of the latest command text.
    std::string NodeName() const;

    int32_t WriteDataTypeValue() const { return m_lWriteDataType; }
    int32_t Left() const { return m_lLeft; }
    int32_t Top() const { return m_lTop; }
    int32_t Right() const { return m_lRight; }
    int32_t Bottom() const { return m_lBottom; }

    // The picture's size fitted into a box keeping its aspect ratio: `size` holds the picture's
    // width and height on entry and the fitted ones on return.
    static void FitPictureSize(double boxWidth, double boxHeight, double size[2]);

private:
    // ---- Values (kinds 0 to 3 and 12) ----
    void runWriter(automation::DispatchPtr& sheet, const std::string& parameter);
    void GoEreaDevice(automation::DispatchPtr& sheet);
    void GoEreaPCTime(automation::DispatchPtr& sheet);
    void GoEreaKXTime(automation::DispatchPtr& sheet);
    void GoEreaNodeName(automation::DispatchPtr& sheet);
    void GoEreaString(automation::DispatchPtr& sheet, const std::string& parameter);
    void WriteValues(automation::DispatchPtr& sheet, const automation::Variant& values,
                     bool stampsAllowed, const std::string& numberFormat);
    void GetRecordStart(automation::DispatchPtr& sheet, int32_t& x, int32_t& y);
    void NextCell(int32_t& x, int32_t& y) const;
    bool CanWriteBlock() const;
    // Writes the area row (made when the area has none) as one block; `updates` is column 3 as
    // read before, when it was.
    void UpdateAreaRow(const std::string& sheetName, std::optional<int32_t> updates);
    std::vector<automation::Variant> readAreaRow();
    void logCut() const;

    // ---- Node files (kinds 4 to 11) ----
    std::string GetKXDatas();
    void GoEreaCSV(automation::DispatchPtr& sheet);
    void GoEreaJPEG(automation::DispatchPtr& sheet);
    void WriteCsvFile(automation::DispatchPtr& sheet, CCSVFileAccess& reader,
                      const std::string& path);
    void WriteCsvFields(const automation::DispatchPtr& sheet, CCSVFileAccess& reader, int32_t x,
                        int32_t y, int32_t dx, int32_t dy, int32_t skip, bool& cut);
    void InsertPicture(const automation::DispatchPtr& sheet, double left, double top,
                       double width, double height, const std::string& path);
    IAreaBook& book() const;

    AreaServices m_services;
    std::string m_strTemplateSheet;
    bool m_bCellClear = false;
    int32_t m_lRawSpace = 0;
    int32_t m_lColumnSpace = 0;
    int32_t m_lFileNumberApoint = 0;
    bool m_bEndTimeStamp = false;
    bool m_bHeaderTimeStamp = false;
    int32_t m_lDeviceNumber = 0;
    int16_t m_iDeviceType = 0;
    std::string m_strDeviceName;
    std::string m_strNodeName;
    int32_t m_lWriteDataType = 0;
    int32_t m_lLeft = 0;
    int32_t m_lTop = 0;
    int32_t m_lRight = 0;
    int32_t m_lBottom = 0;
    int32_t m_lWritePattern = 0;
    int32_t m_lWriteMethod = 0;
    int32_t m_lGroupInOrder = 0;
    std::string m_strGroupName;
    int16_t m_iJpegNumber = 0;
    int32_t m_lFileNumber = 0;
    bool m_bItemNameUse = false;
    std::unique_ptr<CRangeSet> m_objRangeSet;
    int32_t m_lARSNo = 0;
    int32_t m_lARSLast = 0;
};

}  // namespace report
