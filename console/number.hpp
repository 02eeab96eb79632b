// Conversions between tokens and numbers, free of I/O: no allocation, no
// exceptions, no locale. A parser tells "not a number" from "out of range";
// the console reports both as error 106.
#ifndef CONSOLE_NUMBER_HPP
#define CONSOLE_NUMBER_HPP

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "uint128.hpp"

namespace console::detail {

enum class parse_error : std::uint8_t { none, not_a_number, out_of_range };

struct integer_result {
  std::int32_t value;
  parse_error error;
};

struct real_result {
  double value;
  parse_error error;
};

// Optional sign, then decimal digits, or "$" and hexadecimal digits (with
// `hex_x_prefixes` also "x", "X", "0x", "0X"). Decimal values must lie in
// -2147483648..2147483647; hexadecimal digits must fit in 32 bits and give the
// two's-complement pattern ("$FFFFFFFF" -> -1), negated by a leading "-".
//   "+5" -> 5    "-$10" -> -16    "007" -> 7    "2147483648" -> out_of_range
//   "12a", "1.5", "--1", "+", "$" -> not_a_number
integer_result parse_integer(std::span<const std::uint8_t> token, bool hex_x_prefixes);

// The 16-bit syntax: sign, mantissa "d", "d.", "d.d", ".d" or ".", optional
// exponent "E"/"e" and an integer in the full integer syntax within -63..63.
// Scale = exponent - digits after the point must lie in -74..38; the digits
// as an integer and the scaled value must not exceed 2^127 * (1 - 2^-40);
// magnitudes below 2^-128 read as 0. The value is the correctly rounded double.
//   "5." -> 5    "." -> 0    "1E$A" -> 1e10    "1E-60" -> 0
//   "E5", "1,5", "-" -> not_a_number    "1E64", "0E39", "2E38" -> out_of_range
real_result parse_real16(std::span<const std::uint8_t> token);

// The 32-bit syntax: sign, digits, optionally "." and digits, optionally
// "E"/"e", a sign and at least one decimal digit; the mantissa may be empty.
// Values beyond the 80-bit extended range (about 1.19e4932) are out_of_range.
//   "E5" -> 0    "." -> 0    "-." -> 0    "1e400" -> accepted
//   "1e", "-", "abc" -> not_a_number
real_result parse_real32(std::span<const std::uint8_t> token);

// The two decimal digits of every number below 100: "00", "01", ... "99".
inline constexpr std::array<char, 200> digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t k = 0; k < 100; ++k) {
    pairs[2 * k] = static_cast<char>('0' + k / 10);
    pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
  }
  return pairs;
}();

// Decimal digits of `value`, a "-" before a negative one, laid out from the
// last digit back from `end`, two at a time; returns where they start, at
// most 11 characters before `end`.
//   0 -> "0"    -2147483648 -> "-2147483648"
inline char* format_integer(std::int32_t value, char* end) {
  // Work on the magnitude as unsigned so that -2147483648 needs no care.
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    magnitude = 0U - magnitude;
  }
  char* p = end;
  for (; magnitude >= 100U; magnitude /= 100U) {
    p -= 2;
    std::memcpy(p, &digit_pairs[2U * std::size_t{magnitude % 100U}], 2);
  }
  if (magnitude >= 10U) {
    p -= 2;
    std::memcpy(p, &digit_pairs[2U * std::size_t{magnitude}], 2);
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
  if (value < 0) {
    *--p = '-';
  }
  return p;
}

// Room for the longest fixed-point text of a finite double, that of -DBL_MAX
// with 11 decimals: a sign, 309 digits before the point, the point and 11
// decimals. No double rounds up to a 310th digit: the largest begins with
// 17976931348..., far from 99999999999.
inline constexpr std::size_t longest_real_text = 1 + 309 + 1 + 11;

// The most decimals a real's text shows; more count as this many.
inline constexpr int most_decimals = 11;

// The bits of a double without its sign, moved up by one: for finite values
// and infinities they grow with the magnitude, and every NaN lies above them.
inline std::uint64_t magnitude_bits(double value) {
  return std::bit_cast<std::uint64_t>(value) << 1U;
}

// 10^(9-d), as magnitude_bits: below it a value has at most 9 digits up to its
// d-th decimal, so that its units, rounded, are at most 10^9 and fit 32 bits.
inline constexpr std::array<std::uint64_t, most_decimals + 1> plain_real_bounds = [] {
  constexpr std::array<double, most_decimals + 1> bounds{1e9, 1e8, 1e7, 1e6, 1e5,  1e4,
                                                         1e3, 1e2, 1e1, 1e0, 1e-1, 1e-2};
  std::array<std::uint64_t, most_decimals + 1> b{};
  for (std::size_t k = 0; k < b.size(); ++k) {
    b[k] = std::bit_cast<std::uint64_t>(bounds[k]) << 1U;
  }
  return b;
}();

// Whether a real with `d` decimals (0 to 11) is a plain one, whose text
// lay_out_plain_real lays out: its magnitude is below 10^(9-d), so it has no
// more places than shown digits. NaN is not.
inline bool is_plain_real(double value, int d) {
  return magnitude_bits(value) < plain_real_bounds[static_cast<std::size_t>(d)];
}

// 10^k for k in 0..12, all within 64 bits.
inline constexpr std::array<std::uint64_t, 13> small_powers_of_ten = [] {
  std::array<std::uint64_t, 13> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) {
    p[k] = p[k - 1] * 10U;
  }
  return p;
}();

// Lays out the two decimal digits of v % 100 before p.
template <typename Unsigned>
inline char* lay_out_pair(char* p, Unsigned v) {
  p -= 2;
  std::memcpy(p, &digit_pairs[2U * static_cast<std::size_t>(v % 100U)], 2);
  return p;
}

// Lays out the last `places` decimal digits of v back from p, two at a time,
// and leaves in v what lies before them.
template <typename Unsigned>
inline char* lay_out_places(Unsigned& v, int places, char* p) {
  for (; places >= 2; places -= 2, v /= 100U) {
    p = lay_out_pair(p, v);
  }
  if (places == 1) {
    *--p = static_cast<char>('0' + v % 10U);
    v /= 10U;
  }
  return p;
}

// Lays out the whole part `units`, at least one digit, and a "-" before it
// when `negative`, back from p.
template <typename Unsigned>
inline char* lay_out_whole(Unsigned units, bool negative, char* p) {
  if (units >= 100U) [[likely]] {  // else a division instruction here
    const Unsigned high = units / 100U;
    p = lay_out_pair(p, units - 100U * high);
    for (units = high; units >= 100U; units /= 100U) {
      p = lay_out_pair(p, units);
    }
  }
  if (units >= 10U) {
    p = lay_out_pair(p, units);
  } else {
    *--p = static_cast<char>('0' + units);
  }
  if (negative) {
    *--p = '-';
  }
  return p;
}

// The text of units / 10^d followed by `zeros` zeros, a "-" before it when
// `negative`, laid out back from p: from the last place the decimals (the
// zeros first), the point, the integer part (its zeros first), at least one
// digit. The units are 32 bits wide where they fit (a division by 100 is then
// cheaper), 64 otherwise.
template <typename Unsigned>
inline char* lay_out_units(Unsigned units, int zeros, int d, bool negative, char* p) {
  int left = d;
  int zero_places = zeros;
  for (; zero_places > 0 && left > 0; --zero_places, --left) {
    *--p = '0';
  }
  p = lay_out_places(units, left, p);
  if (d > 0) {
    *--p = '.';
  }
  for (; zero_places > 0; --zero_places) {
    *--p = '0';
  }
  return lay_out_whole(units, negative, p);
}

// The text of a plain real below 2^-11 with d decimals, 4 or more, laid out
// back from `end`.
char* lay_out_small_real(double value, int d, char* end);

// The text of a plain real (is_plain_real) with d decimals, laid out back
// from `end`, at most 14 characters (a sign, 10 digits and the point, or a
// sign, "0." and 11 decimals); returns where it
// starts. No more places than shown digits: its text is its value rounded
// half away from zero on its d-th decimal.
//   3.14159, 2 -> "3.14"    99.999, 2 -> "100.00"    -0.004, 2 -> "-0.00"
inline char* lay_out_plain_real(double value, int d, char* end) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto stored_exponent = static_cast<int>(magnitude_bits(value) >> 53U);
  // From 2^-11 up the magnitude is m * 2^-shift with shift at most 63: its
  // whole part and its fraction (in 64 bits after the point) are exact.
  std::uint64_t whole = 0;
  std::uint64_t fraction = 0;
  bool negative = false;
  if (stored_exponent >= 1023 - 11) [[likely]] {
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52U) - 1U)) | (std::uint64_t{1} << 52U);
    const auto shift = static_cast<unsigned>(1075 - stored_exponent);  // 23 to 63 here
    whole = m >> shift;
    fraction = m << (64U - shift);
    negative = (bits >> 63U) != 0;
  } else if (d > 3) {
    return lay_out_small_real(value, d, end);
  } else {
    // Below 2^-11 with at most 3 decimals: "0.000" and shorter, from 0 and 0;
    // "-0.000" below 0 but not for -0.
    negative = value < 0;
  }
  // The decimals, rounded half away from zero: floor(fraction * 10^d + 1/2).
  const std::uint64_t scale = small_powers_of_ten[static_cast<std::size_t>(d)];
  const uint128 product = multiply(fraction, scale);
  std::uint64_t decimals = product.high + (product.low >> 63U);
  if (decimals == scale) {  // rounded up into the whole part
    decimals = 0;
    ++whole;
  }
  char* p = lay_out_places(decimals, d, end);
  if (d > 0) {
    *--p = '.';
  }
  return lay_out_whole(static_cast<std::uint32_t>(whole), negative, p);  // at most 10^9
}

// The text of any other value (no plain real) with d decimals, laid out
// back from `end`, at most longest_real_text characters.
char* lay_out_wide_real(double value, int d, char* end);

// Fixed-point text of `value` with `decimals` digits (11 at most) after the
// point, made from its first 12 significant digits, laid out from its last
// character back from `end`, at most longest_real_text characters; returns
// where it starts.
//   3.14159, 2 -> "3.14"    99.999, 2 -> "100.00"    -0.004, 2 -> "-0.00"
char* lay_out_real(double value, std::int32_t decimals, char* end);

// The same text, whole, in `text`; returns its length.
std::size_t format_real(double value, std::int32_t decimals,
                        std::array<char, longest_real_text>& text);

}  // namespace console::detail

#endif
