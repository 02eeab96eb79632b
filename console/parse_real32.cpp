// The real syntax of number tokens, 32-bit variant. Only whether a token is
// accepted matters to the programs; its value is the nearest double.
#include "number.hpp"
#include "real_digits.hpp"

namespace console::detail {

using namespace real_digits;

namespace {

// The largest 80-bit extended value, (2^64 - 1) * 2^16320, is
// 0.1189731495... x 10^4933; these are its first 64 digits. A token holds at
// most 64 digits, so comparing with them decides exactly whether it lies
// beyond the limit: a token equal to them is still below it, since the
// further digits of the limit are not all zero.
constexpr int extended_position = 4933;
constexpr std::string_view extended_limit_digits =
    "1189731495357231765021263853030970205169063322294624200440323733";
static_assert(extended_limit_digits.size() == most_digits);

}  // namespace

real_result parse_real32(std::span<const std::uint8_t> token) {
  if (token.size() > most_digits) {
    return {0.0, parse_error::not_a_number};  // longer than any token
  }
  std::size_t i = 0;
  const bool negative = take_sign(token, i);
  if (i == token.size()) {
    return {0.0, parse_error::not_a_number};  // nothing after the sign
  }
  // Unlike the 16-bit syntax the mantissa may be empty: "E5", "." and "-."
  // are 0.
  mantissa m;
  static_cast<void>(scan_mantissa(token, i, m));
  long exponent = 0;
  if (i < token.size() && (token[i] == 'E' || token[i] == 'e')) {
    ++i;
    const bool exponent_negative = take_sign(token, i);
    // Decimal digits only, at least one; far beyond every limit the exponent
    // saturates rather than overflows.
    constexpr long saturated = 1000000;
    const std::size_t first_digit = i;
    while (i < token.size() && is_digit(token[i])) {
      exponent = std::min(saturated, exponent * 10 + (token[i++] - '0'));
    }
    if (i == first_digit) {
      return {0.0, parse_error::not_a_number};
    }
    if (exponent_negative) {
      exponent = -exponent;
    }
  }
  if (i < token.size()) {
    return {0.0, parse_error::not_a_number};
  }
  if (m.count == 0) {
    return {0.0, parse_error::none};
  }
  // The value is 0.digits x 10^position.
  const long scale = exponent - m.after_point;
  const long position = static_cast<long>(m.count) + scale;
  if (position > extended_position ||
      (position == extended_position && compare({m.digits.data(), m.count}, extended_position,
                                                extended_limit_digits, extended_position) > 0)) {
    return {0.0, parse_error::out_of_range};
  }
  const double value = value_of(m, scale);
  return {negative && value != 0 ? -value : value, parse_error::none};
}

}  // namespace console::detail
