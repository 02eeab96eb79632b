// The integer syntax of number tokens.
#include "number.hpp"

namespace console::detail {
namespace {

// Reads a whole token as a signed 32-bit integer: sign, optional hex prefix, then digits up to the
// token's end. Syntax is settled before range, so "99999999999z" is not_a_number rather than
// out_of_range, and the digit count is bounded before the 64-bit sum is built, which therefore
// cannot overflow.
int digit_value(std::uint8_t c, bool hex) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (hex && c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (hex && c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

bool is_x(std::uint8_t c) { return c == 'x' || c == 'X'; }

}  // namespace

integer_result parse_integer(std::span<const std::uint8_t> token, bool hex_x_prefixes) {
  std::size_t i = 0;
  const std::size_t n = token.size();
  const bool negative = take_sign(token, i);
  bool hex = false;
  if (i < n && token[i] == '$') {
    hex = true;
    ++i;
  } else if (hex_x_prefixes && i < n && is_x(token[i])) {
    hex = true;
    ++i;
  } else if (hex_x_prefixes && i + 1 < n && token[i] == '0' && is_x(token[i + 1])) {
    hex = true;
    i += 2;
  }
  // Also catches a sign or prefix with no digits after it, such as "$".
  if (i == n) {
    return {0, parse_error::not_a_number};
  }
  // Every character must be a digit before the range matters.
  for (std::size_t j = i; j < n; ++j) {
    if (digit_value(token[j], hex) < 0) {
      return {0, parse_error::not_a_number};
    }
  }
  // Stops at the last character, so "000" still leaves one digit.
  while (i + 1 < n && token[i] == '0') {
    ++i;  // leading zeros do not count
  }
  const unsigned base = hex ? 16U : 10U;
  const std::size_t most_digits = hex ? 8U : 10U;
  if (n - i > most_digits) {
    return {0, parse_error::out_of_range};
  }
  std::uint64_t magnitude = 0;
  for (; i < n; ++i) {
    magnitude = magnitude * base + static_cast<unsigned>(digit_value(token[i], hex));
  }
  if (hex) {
    // The digits are a 32-bit two's-complement pattern.
    auto bits = static_cast<std::uint32_t>(magnitude);
    // Unsigned negation wraps: "-$FFFFFFFF" gives 1, and "-$80000000" stays -2147483648.
    if (negative) {
      bits = 0U - bits;
    }
    return {static_cast<std::int32_t>(bits), parse_error::none};
  }
  const std::uint64_t limit = negative ? 2147483648U : 2147483647U;
  if (magnitude > limit) {
    return {0, parse_error::out_of_range};
  }
  // For -2147483648 the low 32 bits of the wrapped difference are 0x80000000, reached without
  // signed overflow.
  const auto bits = static_cast<std::uint32_t>(negative ? 0U - magnitude : magnitude);
  return {static_cast<std::int32_t>(bits), parse_error::none};
}

}  // namespace console::detail
