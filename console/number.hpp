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

// Room for the longest fixed-point text of a double: a sign, 309 digits
// before the point (and one for a carry), the point and 11 decimals.
inline constexpr std::size_t longest_real_text = 1 + 310 + 1 + 11;

// Fixed-point text of `value` with `decimals` digits (11 at most) after the
// point, made from its first 12 significant digits, laid out from its last
// character back from `end`, at most longest_real_text characters; returns
// where it starts.
//   3.14159, 2 -> "3.14"    99.999, 2 -> "100.00"    -0.004, 2 -> "-0.00"
char* lay_out_real(double value, std::int32_t decimals, char* end);

// The same text in `text`, its first 64 characters when it is longer;
// returns its length.
std::size_t format_real(double value, std::int32_t decimals, std::array<char, 64>& text);

}  // namespace console::detail

#endif
