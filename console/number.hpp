// Conversions between tokens and numbers, free of I/O: no allocation, no
// exceptions, no locale. A parser tells "not a number" from "out of range";
// the console reports both as error 106.
#ifndef CONSOLE_NUMBER_HPP
#define CONSOLE_NUMBER_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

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

// Takes the "+" or "-" at token[i], where there is one: whether it was "-".
inline bool take_sign(std::span<const std::uint8_t> token, std::size_t& i) {
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    return token[i++] == '-';
  }
  return false;
}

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

// Lays out the two decimal digits of v % 100 before p.
template <typename Unsigned>
inline char* lay_out_pair(char* p, Unsigned v) {
  p -= 2;
  std::memcpy(p, &digit_pairs[2U * static_cast<std::size_t>(v % 100U)], 2);
  return p;
}

// Lays out the decimal digits of `units`, at least one, and a "-" before them
// when `negative`, back from p, two at a time; returns where they start.
//   0 -> "0"    2147483648, negative -> "-2147483648"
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

// Room for the longest fixed-point text of a finite double, that of -DBL_MAX
// with 11 decimals: a sign, 309 digits before the point, the point and 11
// decimals. No double rounds up to a 310th digit: the largest begins with
// 17976931348..., far from 99999999999.
inline constexpr std::size_t longest_real_text = 1 + 309 + 1 + 11;

// Fixed-point text of `value` with `decimals` digits (11 at most) after the
// point, made from its first 12 significant digits, rounded half away from
// zero, laid out from its last character back from `end`, at most
// longest_real_text characters; returns where it starts.
//   3.14159, 2 -> "3.14"    99.999, 2 -> "100.00"    -0.004, 2 -> "-0.00"
//   1e300, 0 -> "1" and 300 zeros    infinity -> "Inf"    NaN -> "NaN"
char* lay_out_real(double value, std::int32_t decimals, char* end);

}  // namespace console::detail

#endif
