// The property dialog's data and checks, without any window: every property of the control but the
// two cell ranges, loaded from the control's values, checked, and written back on OK.
#pragma once

#include "rangeselect/export.h"
#include "rangeselect/properties.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace outside::rangeselect {

// How the dialog edits an integer property: a choice list, a check box or a number box.
enum class FieldStyle { Choice, Check, Number };

struct IntegerField {
    const char* property;
    FieldStyle style;
    int32_t minimum;
    int32_t maximum;
    uint32_t label;  // string id
};

class CORVANE_RANGESELECT_EXPORT PropertyDialogModel {
public:
    // Values that cannot be read (a damaged line) start at their initial value.
    explicit PropertyDialogModel(const PropertySet& values);

    // The integer properties the dialog edits, in the dialog's order, and the text properties.
    static const std::vector<IntegerField>& integerFields();
    static const std::vector<std::pair<const char*, uint32_t>>& textFields();

    std::string text(const std::string& property) const;
    void setText(const std::string& property, const std::string& value);
    int32_t integer(const std::string& property) const;
    // Kept within the field's range.
    void setInteger(const std::string& property, int32_t value);

    // 0 when the values can be taken, else the string id of what is wrong.
    uint32_t validate() const;
    // Writes every edited property into `values` (the cell ranges untouched); true when a value
    // changed.
    bool apply(PropertySet& values) const;

private:
    std::map<std::string, std::string> m_texts;
    std::map<std::string, int32_t> m_integers;
};

}  // namespace outside::rangeselect
