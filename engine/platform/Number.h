#pragma once
// Parsing floating-point numbers from text, the same way on every platform.
//
// `FromChars` reads a float or a double with the contract of std::from_chars in its general format
// (no leading space, no '+', no hex; "inf" and "nan" accepted; correctly rounded), independent of
// the C locale. Some C++ libraries (the web build's among them) have std::from_chars for integers
// only, so every floating-point parse in the engine goes through here; integers stay on the
// standard one.

#include <charconv>

namespace vorn {

/// Parses the longest number at the start of [first, last). On success `value` holds it and `ptr`
/// points past it; on `invalid_argument` (no number there) `ptr` is `first`; on
/// `result_out_of_range` (too large for the type) `ptr` is past the number. `value` is changed only
/// on success.
std::from_chars_result FromChars(const char* first, const char* last, float& value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);

} // namespace vorn
