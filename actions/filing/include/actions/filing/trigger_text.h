// The file number a node wrote to a filing action's device, as the text both filing actions keep:
// element 0 of the written array, or the value itself.
#pragma once

#include "automation/variant.h"

#include <string>

namespace actions::filing {

std::string triggerText(const automation::Variant& data);

}  // namespace actions::filing
