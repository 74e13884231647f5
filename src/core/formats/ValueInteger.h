// The integer of an element's value, as the management files use numbers.
#pragma once

#include <string_view>

namespace orvo {

// Reads a decimal number from the start of `value`: leading white space (space, tab, LF, VT,
// FF, CR) is skipped, an optional "+" or "-" is taken, then digits up to the first non-digit.
// A value without leading digits gives 0. A number beyond the range of int is clamped to
// INT_MIN or INT_MAX.
int IntegerOfValue(std::string_view value) noexcept;

}  // namespace orvo
