// The archive groups of a device table's drawing settings and column set.
#include "unitchart/draw_setting_params.h"

#include "chartkit/code_text_table.h"
#include "chartkit/system_error_codes.h"

namespace unitchart {
namespace {

// A signed 32-bit member through the archive's DWORD field. Loading keeps the storage's address
// until the group ends, so the member itself is registered (signed and unsigned may alias).
DWORD intField(chartkit::CPermancence* a, const char* key, int32_t* value, int32_t def) {
    return a->DWordField(key, reinterpret_cast<DWORD*>(value), static_cast<DWORD>(def));
}

// One "nDataIndex" group: the five fields of a column.
DWORD columnGroup(chartkit::CPermancence* a, const char* key, SUnitScopeColumn& c) {
    chartkit::SPermancenceGroup group;
    DWORD r = a->BeginGroup(&group, 1, key);
    if (r == 0) r = a->DWordField("pPropID", &c.propertyId, 0);
    if (r == 0) r = intField(a, "qStartPos", &c.start, 0);
    if (r == 0) r = intField(a, "rDispWidth", &c.width, 0);
    if (r == 0) r = a->CharField("sIsDisp", &c.visible, 0);
    if (r == 0) r = a->StringField("tTitle", &c.title, "");
    // The group is closed even after a failed field, and the first error is the one returned;
    // EndGroup's own result counts only when the fields succeeded.
    const DWORD end = a->EndGroup();
    return r != 0 ? r : end;
}

}  // namespace

SDrawSettingParams::SDrawSettingParams() : SDrawSettingParams(chartkit::IsJapaneseUser()) {}

// For a Japanese user the members keep their initial values; only the face and size differ by
// language.
SDrawSettingParams::SDrawSettingParams(bool japaneseUser) {
    if (!japaneseUser) {
        faceName = kEnglishFace;
        faceSize = kEnglishFaceSize;
    }
}

// The same field list serves saving and loading, so both directions stay in step. The first
// failure skips the remaining fields but not EndGroup. The key strings identify the stored values,
// so a renamed key no longer matches settings saved earlier.
DWORD SDrawSettingParams::OnPermancence(chartkit::CPermancence* a, const char* key,
                                        bool alreadyOpen) {
    chartkit::SPermancenceGroup group;
    DWORD r = a->BeginGroup(&group, alreadyOpen ? 1 : 0, key);
    if (r == 0) r = intField(a, "6LineMode", &lineMode, kLineSolid);
    if (r == 0) r = a->DWordField("7LineColor", &lineColor, 0);
    if (r == 0) r = intField(a, "8LineWidth", &lineWidth, 1);
    if (r == 0) r = a->DWordField("9TitleTextColor", &titleTextColor, 0);
    if (r == 0) r = a->DWordField("aTitleBackColor", &titleBackColor, 0xFFFFFF);
    // Colours are COLORREF values with blue in the high byte: this is dark blue, and the bar
    // defaults below are blue for normal and red for alarm.
    if (r == 0) r = a->DWordField("bDataTextColor", &dataTextColor, 0x800000);
    if (r == 0) r = a->DWordField("cDataBackColor", &dataBackColor, 0xFFFFFF);
    if (r == 0) r = intField(a, "dTextSizeX", &textSizeX, 0);
    if (r == 0) r = intField(a, "eTextSizeY", &textSizeY, 0);
    if (r == 0) r = intField(a, "fLinePerPage", &linePerPage, 0);
    if (r == 0) r = intField(a, "gLineFeedSize", &lineFeedSize, 3);
    if (r == 0) r = a->DWordField("hNormalColor", &normalColor, 0xFF0000);
    if (r == 0) r = a->DWordField("iAlarmColor", &alarmColor, 0x0000FF);
    // The archive's font default is the Japanese one for every user.
    if (r == 0) r = a->StringField("jName", &faceName, kJapaneseFace);
    if (r == 0) r = intField(a, "kSize", &faceSize, kJapaneseFaceSize);
    if (r == 0) r = a->ByteField("lItalic", &italic, 0);
    if (r == 0) r = a->ByteField("mBold", &bold, 0);
    if (r == 0) r = intField(a, "uNowDispLineNo", &nowDispLineNo, 0);
    if (r == 0) r = intField(a, "vDlgPoint.x", &dlgPointX, 5);
    if (r == 0) r = intField(a, "wDlgPoint.y", &dlgPointY, 5);
    const DWORD end = a->EndGroup();
    return r != 0 ? r : end;
}

DWORD CUnitScopeData::OnPermancence(chartkit::CPermancence* a, const char* key, bool alreadyOpen) {
    chartkit::SPermancenceGroup group;
    // The vector is the truth when saving; count is refreshed so that the stored number agrees
    // with the column groups written after it.
    if (a->IsSaving()) count = static_cast<DWORD>(columns.size());
    DWORD r = a->BeginGroup(&group, alreadyOpen ? 1 : 0, key);
    if (r == 0) r = a->DWordField("oIndex", &count, 1);
    if (a->IsSaving()) {
        for (size_t i = 0; i < columns.size() && r == 0; ++i) {
            // Every column is written under the same key, so only the order of the groups keeps
            // the order of the columns.
            r = columnGroup(a, "nDataIndex", columns[i]);
        }
    } else if (r == 0) {
        // When loading, this object is registered for the key, and OnLoadClass then takes the
        // column groups.
        r = a->ClassField("nDataIndex", this);
    }
    const DWORD end = a->EndGroup();
    return r != 0 ? r : end;
}

// Appends one column per call, after those already in the set, and does not touch count.
DWORD CUnitScopeData::OnLoadClass(chartkit::CPermancence* a, const char* key) {
    // The null test comes first because building a std::string from a null pointer is undefined.
    if (key == nullptr || std::string(key) != "nDataIndex") {
        return chartkit::kErrorUnsupportedParameter;
    }
    SUnitScopeColumn c;
    const DWORD r = columnGroup(a, key, c);
    // Moving the local column is possible only now: its members were registered as load targets,
    // and columnGroup has closed the group before returning. A column that failed to load is
    // dropped.
    if (r == 0) columns.push_back(std::move(c));
    return r;
}

}  // namespace unitchart
