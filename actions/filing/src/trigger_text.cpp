// The trigger's text (see trigger_text.h).
#include "actions/filing/trigger_text.h"

#include "automation/safe_array.h"

namespace actions::filing {

// Turns the trigger's value, taken through deref, into text. An array gives the text of its first
// element, found at its own lower bound, and an empty array gives empty text.
std::string triggerText(const automation::Variant& data) {
    const automation::Variant& value = data.deref();
    std::string text;
    if (value.isArray()) {
        const automation::SafeArray* array = value.asArray();
        if (array->size() > 0) {
            const automation::Variant* first = array->at(array->lowerBound(0));
            if (first != nullptr) first->toText(&text);
        }
        return text;
    }
    value.toText(&text);
    return text;
}

}  // namespace actions::filing
