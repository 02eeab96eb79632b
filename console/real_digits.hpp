// What both real syntaxes share: the digits of a mantissa, exact comparison
// with a limit, and the correctly rounded value.
#ifndef CONSOLE_REAL_DIGITS_HPP
#define CONSOLE_REAL_DIGITS_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "nearest_double.hpp"
#include "number.hpp"

namespace console::detail::real_digits {

// The limits of the 16-bit real as exact decimal digits d1 d2 ... meaning
// 0.d1d2... x 10^position: the largest, 2^127 * (1 - 2^-40), and the smallest
// non-zero magnitude, 2^-128.
inline constexpr std::string_view largest_digits = "170141183460314489226776631181521715200";
inline constexpr int largest_position = 39;
inline constexpr std::string_view smallest_digits =
    "293873587705571876992184134305561419454666389193021880377187926569604314863681793212890625";
inline constexpr int smallest_position = -38;

// The largest 80-bit extended value, to 21 digits: 1.18973149535723176502e4932.
inline constexpr std::string_view extended_digits = "118973149535723176502";
inline constexpr int extended_position = 4933;

inline constexpr std::size_t most_digits = 64;  // a token holds at most 64 characters

// A mantissa: its significant digits (leading zeros dropped) and how many
// digits stood after the point.
struct mantissa {
  std::array<char, most_digits> digits{};
  std::size_t count = 0;
  int after_point = 0;
};

inline bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Reads digits, optionally "." and digits, from position i. Returns how many
// digits were seen and whether a point was. A significant digit beyond the
// 64 a mantissa holds (only a span longer than any token has one) is left
// unread, with `full` set: the caller finds it where the mantissa should end.
struct mantissa_scan {
  std::size_t digits_seen = 0;
  bool point = false;
  bool full = false;
};

inline mantissa_scan scan_mantissa(std::span<const std::uint8_t> token, std::size_t& i,
                                   mantissa& m) {
  mantissa_scan s;
  const auto take = [&](std::uint8_t c) {
    if (m.count > 0 || c != '0') {
      if (m.count == m.digits.size()) {
        s.full = true;
        return false;
      }
      m.digits[m.count++] = static_cast<char>(c);
    }
    ++s.digits_seen;
    return true;
  };
  while (i < token.size() && is_digit(token[i]) && take(token[i])) {
    ++i;
  }
  if (!s.full && i < token.size() && token[i] == '.') {
    s.point = true;
    ++i;
    while (i < token.size() && is_digit(token[i]) && take(token[i])) {
      ++i;
      ++m.after_point;
    }
  }
  return s;
}

// Compares 0.digits x 10^position with 0.limit x 10^limit_position, the digits
// without leading zeros and the first of `digits` not 0. Returns <0, 0, >0.
inline int compare(std::string_view digits, int position, std::string_view limit,
                   int limit_position) {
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

// The powers of ten that are exact doubles: 10^0 to 10^22.
inline constexpr std::array<double, 23> exact_powers_of_ten{
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Most typed reals are plain: a sign, then at most 15 bytes of digits and a
// point, with no exponent. Their digits and the power of ten are exact
// doubles, so one division is the correctly rounded value, and such a value
// lies well within the range of either variant's real. Both syntaxes read
// them alike. (A real with more digits, leading zeros too, is not plain; the
// full syntax reads it alike.)
struct plain_real {
  const std::uint8_t* stop;  // the first byte not taken
  bool found;                // the bytes up to `stop` are a plain real
  double value;
};

// Scans a plain real from `p` up to the first byte that cannot continue one,
// at most up to `end`; whether a token ends there is the caller's to judge.
//   "-12.50" -> -12.5    "5." -> 5    ".5" -> 0.5    "-0" -> 0    "." -> 0
//   "1E5" stops at "E" with 1    "-", "1234567890123456" are no plain real
inline plain_real scan_plain(const std::uint8_t* p, const std::uint8_t* end) {
  constexpr std::ptrdiff_t most_plain_bytes = 15;
  static_assert(most_plain_bytes < std::ssize(exact_powers_of_ten));
  const bool negative = p < end && *p == '-';
  if (p < end && (negative || *p == '+')) {
    ++p;
  }
  const std::uint8_t* const first = p;
  std::uint64_t digits = 0;  // below 10^15 for a plain real; past 19 digits it wraps
  for (; p < end && is_digit(*p); ++p) {
    digits = digits * 10U + (*p - unsigned{'0'});
  }
  std::size_t decimals = 0;
  if (p < end && *p == '.') {
    const std::uint8_t* const point = ++p;
    for (; p < end && is_digit(*p); ++p) {
      digits = digits * 10U + (*p - unsigned{'0'});
    }
    decimals = static_cast<std::size_t>(p - point);
  }
  if (p == first || p - first > most_plain_bytes) {
    return {p, false, 0.0};
  }
  double value = static_cast<double>(digits) / exact_powers_of_ten[decimals];
  if constexpr (wider_double_arithmetic) {
    value = nearest_of_estimate(value, digits, -static_cast<long>(decimals));
  }
  return {p, true, negative ? 0.0 - value : value};  // "-0" is 0
}

// The correctly rounded double of digits x 10^scale.
inline double value_of(const mantissa& m, long scale) {
  if (m.count == 0) {
    return 0.0;
  }
  // Up to 15 digits and 10^22 are both exact doubles, so one multiplication
  // or division by the power of ten is the correctly rounded value; this is
  // how most typed reals are read.
  if (m.count <= 15 && scale >= -22 && scale <= 22) {
    std::uint64_t digits = 0;
    for (std::size_t k = 0; k < m.count; ++k) {
      digits = digits * 10 + static_cast<std::uint64_t>(m.digits[k] - '0');
    }
    const auto exact = static_cast<double>(digits);
    const double value = scale < 0 ? exact / exact_powers_of_ten[static_cast<std::size_t>(-scale)]
                                   : exact * exact_powers_of_ten[static_cast<std::size_t>(scale)];
    if constexpr (wider_double_arithmetic) {
      return nearest_of_estimate(value, digits, scale);
    }
    return value;
  }
  // Beyond the double's range (infinity, or 0) only the 32-bit variant gets,
  // whose value no program keeps.
  return nearest_double({m.digits.data(), m.count}, scale);
}

}  // namespace console::detail::real_digits

#endif
