// The date helper the writers of sheet values apply to every value: a date "yy/mm/dd" gains its
// century.
#pragma once

#include <string>

namespace actions {

// "yy/mm/dd" (8 characters, "/" at 3 and 6, digits at 1, 2, 5 and 8, "0" or "1" at 4, "0" to "3"
// at 7) becomes "19yy/mm/dd" when the first digit is 3 or more, else "20yy/mm/dd". Any other text
// is returned unchanged.
std::string ExpandYear(const std::string& text);

}  // namespace actions
