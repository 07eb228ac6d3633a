// The property dialog's model.
#include "rangeselect/property_dialog_model.h"

#include "rangeselect/texts.h"

#include <algorithm>

namespace outside::rangeselect {

// Holds the dialog's working copy of the values between opening and OK. The two static lists
// decide which properties are edited, and the constructor fills one map entry for each from the
// PropertySet. The setters change only those entries, validate checks the group name, and apply
// writes back the values that differ. The caller must run validate before apply, which itself
// checks nothing.
const std::vector<IntegerField>& PropertyDialogModel::integerFields() {
    static const std::vector<IntegerField> fields = {
        {kGroupInOrder, FieldStyle::Number, 1, 32767, kTextGroupInOrder},
        {"WriteDataType", FieldStyle::Choice, 0, 12, kTextWriteDataType},
        {"DeviceType", FieldStyle::Choice, 1, 12, kTextDeviceType},
        {"DeviceNumber", FieldStyle::Number, 1, 1020, kTextDeviceNumber},
        {"WritePattern", FieldStyle::Choice, 0, 1, kTextWritePattern},
        {"WriteMethod", FieldStyle::Choice, 0, 1, kTextWriteMethod},
        {"RawSpace", FieldStyle::Number, 0, 1000, kTextRawSpace},
        {"ColumnSpace", FieldStyle::Number, 0, 1000, kTextColumnSpace},
        {"FileNumberApoint", FieldStyle::Number, 0, 2, kTextFileNumberApoint},
        {"FileNumber", FieldStyle::Number, 0, 99999, kTextFileNumber},
        {"JpegNumber", FieldStyle::Number, 1, 10, kTextJpegNumber},
        {"ColorIndex", FieldStyle::Number, 0, 56, kTextColorIndex},
        {"HeaderTimeStamp", FieldStyle::Check, 0, 1, kTextHeaderTimeStamp},
        {"EndTimeStamp", FieldStyle::Check, 0, 1, kTextEndTimeStamp},
        {"CellClear", FieldStyle::Check, 0, 1, kTextCellClear},
        {"ItemNameUse", FieldStyle::Check, 0, 1, kTextItemNameUse},
    };
    return fields;
}

const std::vector<std::pair<const char*, uint32_t>>& PropertyDialogModel::textFields() {
    static const std::vector<std::pair<const char*, uint32_t>> fields = {
        {"GroupName", kTextGroupName},
        {"NodeName", kTextNodeName},
        {"DeviceName", kTextDeviceName},
    };
    return fields;
}

namespace {
// Compares names exactly, and gives null for a property that is not an integer field.
const IntegerField* integerField(const std::string& property) {
    for (const IntegerField& f : PropertyDialogModel::integerFields())
        if (property == f.property) return &f;
    return nullptr;
}
}  // namespace

PropertyDialogModel::PropertyDialogModel(const PropertySet& values) {
    for (const auto& [name, label] : textFields()) {
        // The pointer is used unchecked, so each name in the two lists must also be in
        // propertyTable().
        const PropertyInfo& info = *findProperty(name);
        m_texts[name] = values.text(info).value_or(info.initial);
    }
    for (const IntegerField& field : integerFields()) {
        const PropertyInfo& info = *findProperty(field.property);
        // The argument of value_or is computed even when the stored value is good, so the initial
        // text of each listed integer property has to be a number; std::stoi throws otherwise.
        const int32_t value = values.integer(info).value_or(std::stoi(info.initial));
        // A stored value outside the dialog's range is shown as it is; the dialog keeps it unless
        // the user changes it.
        m_integers[field.property] = value;
    }
}

std::string PropertyDialogModel::text(const std::string& property) const {
    auto it = m_texts.find(property);
    return it == m_texts.end() ? std::string() : it->second;
}

void PropertyDialogModel::setText(const std::string& property, const std::string& value) {
    // Unknown names are ignored. This keeps the map to the names of textFields(), which apply
    // looks up without a check.
    if (m_texts.count(property)) m_texts[property] = value;
}

int32_t PropertyDialogModel::integer(const std::string& property) const {
    auto it = m_integers.find(property);
    return it == m_integers.end() ? 0 : it->second;
}

void PropertyDialogModel::setInteger(const std::string& property, int32_t value) {
    const IntegerField* field = integerField(property);
    if (field == nullptr) return;
    // For DeviceNumber, 5000 becomes 1020 and 0 becomes 1.
    m_integers[property] = std::clamp(value, field->minimum, field->maximum);
}

uint32_t PropertyDialogModel::validate() const {
    const std::string& group = m_texts.at("GroupName");
    // Must come before the "#" test: in a blank name both searches there would find nothing and
    // compare equal, giving the wrong message.
    if (group.find_first_not_of(' ') == std::string::npos) return kTextGroupNameMissing;
    // Command texts are split at "," and items beginning with "#" are commands.
    if (group.find(',') != std::string::npos || group.find_first_not_of(' ') == group.find('#'))
        return kTextGroupNameBadCharacter;
    return 0;
}

// Leaves equal values alone, so the result tells the caller whether a store is needed.
bool PropertyDialogModel::apply(PropertySet& values) const {
    bool changed = false;
    for (const auto& [name, value] : m_texts) {
        const PropertyInfo& info = *findProperty(name);
        // A damaged value compares unequal to any text, so applying replaces it, at least with the
        // initial value. A missing line whose initial value was kept stays missing.
        if (values.text(info) != value) {
            values.set(info, value);
            changed = true;
        }
    }
    for (const auto& [name, value] : m_integers) {
        const PropertyInfo& info = *findProperty(name);
        // Compared as numbers, so a stored "007" equals 7 and its line is not rewritten.
        if (values.integer(info) != value) {
            values.setInteger(info, value);
            changed = true;
        }
    }
    return changed;
}

}  // namespace outside::rangeselect
