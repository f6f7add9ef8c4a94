// The restriction text with which the program asks for a month's items:
// "[Start] <= <A AND [End] >= <B " with automation dates A and B, the items
// that start at or before A and end at or after B. The program formats it
// and the store reads it, both here, so that the two always agree.
#pragma once

#include <string>
#include <string_view>

namespace pim {

// The text for the items that start at or before `startAtMost` and end at or
// after `endAtLeast`, each written with two decimals.
std::wstring restrictionText(double startAtMost, double endAtLeast);

// The two dates of such a text; false for any other text.
bool readRestriction(std::wstring_view text, double& startAtMost, double& endAtLeast);

}  // namespace pim
