// The real syntax of number tokens, in both variants.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "number.hpp"

namespace console::detail {
namespace {

// The limits of the 16-bit real as exact decimal digits d1 d2 ... meaning
// 0.d1d2... x 10^position: the largest, 2^127 * (1 - 2^-40), and the smallest
// non-zero magnitude, 2^-128.
constexpr std::string_view largest_digits = "170141183460314489226776631181521715200";
constexpr int largest_position = 39;
constexpr std::string_view smallest_digits =
    "293873587705571876992184134305561419454666389193021880377187926569604314863681793212890625";
constexpr int smallest_position = -38;

// The largest 80-bit extended value, to 21 digits: 1.18973149535723176502e4932.
constexpr std::string_view extended_digits = "118973149535723176502";
constexpr int extended_position = 4933;

constexpr std::size_t most_digits = 64;  // a token holds at most 64 characters

// A mantissa: its significant digits (leading zeros dropped) and how many
// digits stood after the point.
struct mantissa {
  std::array<char, most_digits> digits{};
  std::size_t count = 0;
  int after_point = 0;
};

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Reads digits, optionally "." and digits, from position i. Returns how many
// digits were seen and whether a point was.
struct mantissa_scan {
  std::size_t digits_seen = 0;
  bool point = false;
};

mantissa_scan scan_mantissa(std::span<const std::uint8_t> token, std::size_t& i, mantissa& m) {
  mantissa_scan s;
  const auto take = [&](std::uint8_t c) {
    ++s.digits_seen;
    if (m.count > 0 || c != '0') {
      m.digits[m.count++] = static_cast<char>(c);
    }
  };
  while (i < token.size() && is_digit(token[i])) {
    take(token[i++]);
  }
  if (i < token.size() && token[i] == '.') {
    s.point = true;
    ++i;
    while (i < token.size() && is_digit(token[i])) {
      take(token[i++]);
      ++m.after_point;
    }
  }
  return s;
}

// Compares 0.digits x 10^position with 0.limit x 10^limit_position, the digits
// without leading zeros and the first of `digits` not 0. Returns <0, 0, >0.
int compare(std::string_view digits, int position, std::string_view limit, int limit_position) {
  if (position != limit_position) {
    return position < limit_position ? -1 : 1;
  }
  const std::size_t n = std::max(digits.size(), limit.size());
  for (std::size_t k = 0; k < n; ++k) {
    const char a = k < digits.size() ? digits[k] : '0';
    const char b = k < limit.size() ? limit[k] : '0';
    if (a != b) {
      return a < b ? -1 : 1;
    }
  }
  return 0;
}

// The correctly rounded double of digits x 10^scale.
double value_of(const mantissa& m, long scale) {
  if (m.count == 0) {
    return 0.0;
  }
  std::array<char, most_digits + 16> text{};
  std::copy_n(m.digits.data(), m.count, text.data());
  char* end = text.data() + m.count;
  *end++ = 'e';
  end = std::to_chars(end, text.data() + text.size(), scale).ptr;
  double value = 0.0;
  const auto r = std::from_chars(text.data(), end, value);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the double's range; only the 32-bit variant gets here, whose
    // value no program keeps.
    return scale > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return value;
}

}  // namespace

real_result parse_real16(std::span<const std::uint8_t> token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  mantissa m;
  const mantissa_scan s = scan_mantissa(token, i, m);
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
  if (m.count > 0 && compare(digits, static_cast<int>(m.count), largest_digits, largest_position) > 0) {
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
