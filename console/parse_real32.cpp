// The real syntax of number tokens, 32-bit variant.
#include "number.hpp"
#include "real_digits.hpp"

namespace console::detail {

using namespace real_digits;

real_result parse_real32(std::span<const std::uint8_t> token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  if (i == token.size()) {
    return {0.0, parse_error::not_a_number};
  }
  mantissa m;
  static_cast<void>(scan_mantissa(token, i, m));
  long exponent = 0;
  if (i < token.size() && (token[i] == 'E' || token[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
      exponent_negative = token[i] == '-';
      ++i;
    }
    if (i == token.size()) {
      return {0.0, parse_error::not_a_number};
    }
    // Far beyond every limit already; saturate rather than overflow.
    constexpr long saturated = 1000000;
    while (i < token.size() && is_digit(token[i])) {
      exponent = std::min(saturated, exponent * 10 + (token[i++] - '0'));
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
  const long scale = exponent - m.after_point;
  const long position = static_cast<long>(m.count) + scale;
  if (position > extended_position ||
      (position == extended_position &&
       compare({m.digits.data(), m.count}, extended_position, extended_digits, extended_position) > 0)) {
    return {0.0, parse_error::out_of_range};
  }
  const double value = value_of(m, scale);
  return {negative ? -value : value, parse_error::none};
}

}  // namespace console::detail
