// The real syntax of number tokens, 16-bit variant.
#include <array>

#include "number.hpp"
#include "real_digits.hpp"

namespace console::detail {

using namespace real_digits;

namespace {

// Most typed reals are a sign, up to 15 significant digits and at most 22
// after the point, with no exponent: their digits and the power of ten are
// exact doubles, so one division is the correctly rounded value, and such a
// value lies well within the real's range. Any other token takes the full way.
bool read_plain(std::span<const std::uint8_t> token, double& value) {
  constexpr std::uint64_t most_plain_digits = 1000000000000000ULL;  // below 10^15: 15 digits
  constexpr std::size_t most_plain_decimals = 22;
  constexpr std::size_t most_exact_digits = 19;  // any 19 digits fit 64 bits
  const std::size_t n = token.size();
  std::size_t i = 0;
  const bool negative = n > 0 && token[0] == '-';
  if (n > 0 && (token[0] == '-' || token[0] == '+')) {
    ++i;
  }
  std::uint64_t digits = 0;
  // The digits from position i on, into `digits`; where they end.
  const auto take_digits = [&](std::size_t from) {
    for (; from < n; ++from) {
      const unsigned d = token[from] - unsigned{'0'};  // above 9 for any other byte
      if (d > 9U) {
        break;
      }
      digits = digits * 10U + d;
    }
    return from;
  };
  const std::size_t integer_start = i;
  i = take_digits(i);
  const std::size_t integer_digits = i - integer_start;
  std::size_t decimals = 0;
  if (i < n && token[i] == '.') {
    const std::size_t fraction_start = i + 1;
    i = take_digits(fraction_start);
    decimals = i - fraction_start;
  }
  const std::size_t seen = integer_digits + decimals;
  if (i != n || seen == 0 || seen > most_exact_digits || digits >= most_plain_digits ||
      decimals > most_plain_decimals) {
    return false;
  }
  static constexpr std::array<double, most_plain_decimals + 1> powers{
      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const double magnitude = static_cast<double>(digits) / powers[decimals];
  value = negative && digits != 0 ? -magnitude : magnitude;
  return true;
}

}  // namespace

real_result parse_real16(std::span<const std::uint8_t> token) {
  if (double value = 0; read_plain(token, value)) {
    return {value, parse_error::none};
  }
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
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
  if (m.count == 0) {
    return {0.0, parse_error::none};
  }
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
