// The real syntax of number tokens, 16-bit variant.
#include "number.hpp"
#include "real_digits.hpp"

namespace console::detail {

using namespace real_digits;

// Splits the token into sign, digits and exponent, then checks the range in stages before any
// double is made: the digits as a whole number, the power of ten, and last the two combined. The
// limits are compared as decimal digits, so rounding cannot sway them.
real_result parse_real16(std::span<const std::uint8_t> token) {
  std::size_t i = 0;
  const bool negative = take_sign(token, i);
  mantissa m;
  const mantissa_scan s = scan_mantissa(token, i, m);
  if (s.full) {
    return {0.0, parse_error::out_of_range};  // more digits than any real has
  }
  if (s.digits_seen == 0 && !s.point) {
    return {0.0, parse_error::not_a_number};
  }
  std::int32_t exponent = 0;
  if (i < token.size() && (token[i] == 'E' || token[i] == 'e')) {
    // The exponent follows the integer syntax, so "1E$10" is 1E16; a bare "1E" hands over an empty
    // token and fails.
    const integer_result e = parse_integer(token.subspan(i + 1), false);
    if (e.error != parse_error::none) {
      return {0.0, e.error};
    }
    if (e.value < -63 || e.value > 63) {
      return {0.0, parse_error::out_of_range};
    }
    exponent = e.value;
  } else if (i < token.size()) {
    return {0.0, parse_error::not_a_number};
  }
  const std::string_view digits(m.digits.data(), m.count);
  // The value built digit by digit must itself be a real.
  if (m.count > 0 &&
      compare(digits, static_cast<int>(m.count), largest_digits, largest_position) > 0) {
    return {0.0, parse_error::out_of_range};
  }
  const int scale = exponent - m.after_point;
  if (scale < -74 || scale > 38) {
    return {0.0, parse_error::out_of_range};
  }
  // Zero returns only after the scale check, so "0E39" is out of range; "-0" loses its sign here.
  if (m.count == 0) {
    return {0.0, parse_error::none};
  }
  // "12.5E3" has digits 125 and scale 2, hence position 5: 0.125 x 10^5.
  const int position = static_cast<int>(m.count) + scale;
  if (compare(digits, position, largest_digits, largest_position) > 0) {
    return {0.0, parse_error::out_of_range};
  }
  if (compare(digits, position, smallest_digits, smallest_position) < 0) {
    return {0.0, parse_error::none};  // too small for a real: 0
  }
  const double value = value_of(m, scale);
  return {negative ? -value : value, parse_error::none};
}

}  // namespace console::detail
