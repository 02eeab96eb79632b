// The double nearest to a decimal number, exact for every number a token can
// hold, with no help from the standard library's text conversions (not every
// standard library converts text to double: libc++ 14 has no from_chars for
// it) and no allocation.
#ifndef CONSOLE_NEAREST_DOUBLE_HPP
#define CONSOLE_NEAREST_DOUBLE_HPP

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "exact.hpp"

namespace console::detail {

// The double nearest to digits x 10^scale, ties to even; `digits` are at most
// 64 decimal digits, the first not 0. Beyond the largest double it is
// infinity, below half the smallest it is 0.
//   "1", 23 -> 1e23 (0x1.52d02c7e14af6p+76)    "9007199254740993", 0 -> 2^53
//   "17976931348623159", 292 -> infinity        "247032822920623272", -341 -> 0
inline double nearest_double(std::string_view digits, long scale) {
  // The number lies in [10^(position - 1), 10^position).
  const long position = static_cast<long>(digits.size()) + scale;
  if (position > 309) {
    return std::numeric_limits<double>::infinity();  // at least 10^309
  }
  if (position < -323) {
    return 0.0;  // below 10^-324, less than half of 2^-1074
  }
  // The number is numerator / denominator.
  big numerator(0);
  for (const char c : digits) {
    numerator.multiply_add(10U, static_cast<std::uint32_t>(c - '0'));
  }
  big denominator(1);
  if (scale >= 0) {
    numerator.multiply_by_power_of_ten(scale);
  } else {
    denominator.multiply_by_power_of_ten(-scale);
  }
  // Scaled by 2^shift so that the quotient has 63 or 64 bits: more than the
  // 53 of a double, its rounding bit and a few to spare.
  constexpr long quotient_bits = 63;
  const long shift = quotient_bits - (static_cast<long>(numerator.bit_length()) -
                                      static_cast<long>(denominator.bit_length()));
  if (shift >= 0) {
    numerator.shift_left(static_cast<std::size_t>(shift));
  } else {
    denominator.shift_left(static_cast<std::size_t>(-shift));
  }
  const std::uint64_t quotient = numerator.divide(denominator);
  const bool inexact = numerator.bit_length() != 0;  // the remainder
  // The number is quotient x 2^-shift; its lowest kept bit weighs 2^-1074
  // in the subnormal range, else it is the 53rd bit from the top.
  const long top = static_cast<long>(std::bit_width(quotient)) - 1;
  const long dropped = std::max(top - 52, shift - 1074);
  if (dropped > 64) {
    return 0.0;  // below 2^-1075, half the smallest double (10^-324 comes here)
  }
  std::uint64_t kept = dropped >= 64 ? 0 : quotient >> static_cast<unsigned>(dropped);
  if (dropped > 0) {
    const std::uint64_t half = std::uint64_t{1} << static_cast<unsigned>(dropped - 1);
    const std::uint64_t rest = quotient & ((half << 1U) - 1U);
    if (rest > half || (rest == half && (inexact || (kept & 1U) != 0))) {
      ++kept;  // a 54-bit result is 2^53 here, exact all the same
    }
  }
  return std::ldexp(static_cast<double>(kept), static_cast<int>(dropped - shift));
}

// Whether the arithmetic of doubles is carried out in a wider format (x87's
// 64-bit mantissa): one division or multiplication of two exact doubles is
// then rounded twice, first to the wide format and then to a double, and
// lands on the wrong side of a tie now and then (731.670929229715 read as
// 0x1.6dd5e1024dc74p+9, where the nearest double ends in ...c73).
inline constexpr bool wider_double_arithmetic = FLT_EVAL_METHOD != 0;

// digits x 10^scale compared with the point midway between the positive
// normal double x and the next one above it (equal: a tie). Exact in
// 128 bits for digits below 2^53 and scale within -22..22: both sides are
// then close to each other and below 2^128.
inline std::strong_ordering compare_with_half_above(std::uint64_t digits, long scale, double x) {
  const auto [m, e] = binary_parts(x);
  uint128 value{0, digits};
  uint128 midpoint{0, 2 * m + 1};  // times 2^(e - 1)
  uint128& scaled = scale >= 0 ? value : midpoint;
  scaled = times_power_of_ten(scaled, static_cast<unsigned>(scale >= 0 ? scale : -scale));
  if (e >= 1) {
    midpoint = shift_left(midpoint, static_cast<unsigned>(e - 1));
  } else {
    value = shift_left(value, static_cast<unsigned>(1 - e));
  }
  return value.high != midpoint.high ? value.high <=> midpoint.high : value.low <=> midpoint.low;
}

// The double nearest to digits x 10^scale (ties to even), given `estimate`,
// a double next to it or equal to it: digits below 2^53, scale within
// -22..22, so that the value is a normal double. Decided on the integers
// alone, whatever the arithmetic of doubles did to the estimate.
//   estimate 0x1.6dd5e1024dc74p+9 of 731670929229715, -12 -> 0x1.6dd5e1024dc73p+9
inline double nearest_of_estimate(double estimate, std::uint64_t digits, long scale) {
  if (digits == 0) {
    return 0.0;
  }
  auto bits = std::bit_cast<std::uint64_t>(std::fabs(estimate));
  const bool odd = (bits & 1U) != 0;
  const auto above = compare_with_half_above(digits, scale, std::bit_cast<double>(bits));
  if (std::is_gt(above) || (std::is_eq(above) && odd)) {
    ++bits;  // past the midpoint above, or on it and the double above is even
  } else {
    const auto below = compare_with_half_above(digits, scale, std::bit_cast<double>(bits - 1));
    if (std::is_lt(below) || (std::is_eq(below) && odd)) {
      --bits;
    }
  }
  const auto nearest_value = std::bit_cast<double>(bits);
  return estimate < 0 ? -nearest_value : nearest_value;
}

}  // namespace console::detail

#endif
