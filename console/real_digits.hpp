// What both real syntaxes share: the digits of a mantissa, exact comparison
// with a limit, and the correctly rounded value.
#ifndef CONSOLE_REAL_DIGITS_HPP
#define CONSOLE_REAL_DIGITS_HPP

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "nearest_double.hpp"

namespace console::detail::real_digits {

// The limits of the 16-bit real as exact decimal digits d1 d2 ... meaning
// 0.d1d2... x 10^position: the largest, 2^127 * (1 - 2^-40), and the smallest
// non-zero magnitude, 2^-128.
inline constexpr std::string_view largest_digits = "170141183460314489226776631181521715200";
inline constexpr int largest_position = 39;
inline constexpr std::string_view smallest_digits =
    "293873587705571876992184134305561419454666389193021880377187926569604314863681793212890625";
inline constexpr int smallest_position = -38;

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

// The bytes scan_plain looks at: a sign, 16 after it, and the one after those.
inline constexpr std::size_t plain_window = 18;

// Eight bytes as one number, the first byte the lowest, on any machine
// (compilers make one load of it, byte-reversed where the machine wants).
inline std::uint64_t word_at(const std::uint8_t* p) {
  return std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8U | std::uint64_t{p[2]} << 16U |
         std::uint64_t{p[3]} << 24U | std::uint64_t{p[4]} << 32U | std::uint64_t{p[5]} << 40U |
         std::uint64_t{p[6]} << 48U | std::uint64_t{p[7]} << 56U;
}

inline constexpr std::uint64_t every_byte = 0x0101010101010101U;  // 1 in each byte

// 0x80 in each byte that is no digit, 0 in each digit, of a word of bytes
// less 0x30 (each byte's own, taken by an exclusive or): a digit is then 0 to
// 9, and adding 0x76 to the low seven bits carries into the top one from 10
// up, never into the next byte.
inline std::uint64_t others_in(std::uint64_t values) {
  return (((values & (0x7FU * every_byte)) + 0x76U * every_byte) | values) & (0x80U * every_byte);
}

// The top bits of a word's bytes side by side: bit k for byte k.
inline std::uint32_t top_bits(std::uint64_t tops) {
  return static_cast<std::uint32_t>(((tops >> 7U) * 0x0102040810204080U) >> 56U);
}

// For each n of 0 to 17, 0xFF in the bytes of the 16 places (two words,
// places 0 to 7 in the first) that lie below place n.
struct places {
  std::uint64_t low;
  std::uint64_t high;
};
inline constexpr std::array<places, 18> places_below = [] {
  std::array<places, 18> b{};
  for (std::size_t n = 0; n < b.size(); ++n) {
    for (std::size_t k = 0; k < 16 && k < n; ++k) {
      (k < 8 ? b[n].low : b[n].high) |= std::uint64_t{0xFF} << (8 * (k % 8));
    }
  }
  return b;
}();

// The value of a word's eight digit values (0 to 9 each), the first byte the
// highest digit: pairs, then fours, then the eight, one multiplication each.
inline std::uint64_t eight_digits(std::uint64_t values) {
  values = (values * (10U * 256U + 1U)) >> 8U;
  values = ((values & 0x00FF00FF00FF00FFU) * (100U * 65536U + 1U)) >> 16U;
  return ((values & 0x0000FFFF0000FFFFU) * (10000ULL * 4294967296ULL + 1U)) >> 32U;
}

// Scans a plain real from `p` up to the first byte that cannot continue one;
// whether a token ends there is the caller's to judge. The plain_window bytes
// from `p` on must be readable; what they hold past the real does not matter.
// The 16 bytes after the sign are taken as two words at once: which are
// digits, where the point and the end lie, and the digits' value, with no
// branch on how many digits there are (such branches, unforeseeable from one
// real to the next, cost more than the arithmetic).
//   "-12.50" -> -12.5    "5." -> 5    ".5" -> 0.5    "-0" -> 0    "." -> 0
//   "1E5" stops at "E" with 1    "-", "1234567890123456" are no plain real
inline plain_real scan_plain(const std::uint8_t* p) {
  constexpr std::size_t most_plain_bytes = 15;
  static_assert(most_plain_bytes < std::size(exact_powers_of_ten));
  const bool negative = *p == '-';
  const std::uint8_t* const s = p + ((negative || *p == '+') ? 1 : 0);
  // The digit values of the 16 bytes (a digit byte less 0x30 is its low
  // half, so no byte borrows from the next).
  const std::uint64_t values_low = word_at(s) ^ (0x30U * every_byte);
  const std::uint64_t values_high = word_at(s + 8) ^ (0x30U * every_byte);
  // A bit for each byte that is no digit and one past the 16, so that a first
  // is always found; a bit past that one, so that a second is too.
  const std::uint32_t others =
      top_bits(others_in(values_low)) | top_bits(others_in(values_high)) << 8U | 1U << 16U;
  const auto point = static_cast<std::size_t>(std::countr_zero(others));
  const auto after_point =
      static_cast<std::size_t>(std::countr_zero((others & (others - 1U)) | 1U << 17U));
  const std::size_t end = s[point] == '.' ? after_point : point;
  if (end - 1 >= most_plain_bytes) {  // nothing after the sign, or too long
    return {s + end, false, 0.0};
  }
  // The digit values of the whole part, moved one place on into the point's,
  // and of the decimals: all the digits in places 1 to 15 in their
  // order, place 0 clear ("12.5" -> 0 1 2 5 0 ...). Read as one number of 16
  // places, they are the real's digits times 10^(15 - point), below 10^15: an
  // exact double, which one division (by an exact power) turns into the
  // correctly rounded value.
  const places whole = places_below[point];
  const places decimals{places_below[end].low & ~places_below[point + 1].low,
                        places_below[end].high & ~places_below[point + 1].high};
  const std::uint64_t placed_low = ((values_low & whole.low) << 8U) | (values_low & decimals.low);
  const std::uint64_t placed_high = ((values_high & whole.high) << 8U) |
                                    ((values_low & whole.low) >> 56U) |
                                    (values_high & decimals.high);
  const std::uint64_t digits = eight_digits(placed_low) * 100000000U + eight_digits(placed_high);
  const std::size_t scale = most_plain_bytes - point;
  double value = static_cast<double>(digits) / exact_powers_of_ten[scale];
  if constexpr (wider_double_arithmetic) {
    value = nearest_of_estimate(value, digits, -static_cast<long>(scale));
  }
  return {s + end, true, negative ? 0.0 - value : value};  // "-0" is 0
}

// The correctly rounded double of digits x 10^scale.
inline double value_of(const mantissa& m, long scale) {
  if (m.count == 0) {
    return 0.0;
  }
  // Up to 15 digits and 10^22 are both exact doubles, so one multiplication
  // or division by the power of ten is the correctly rounded value: the way
  // of the reals that are not plain, with an exponent or a sign and 15
  // digits, in front of the wide integer's.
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
  return nearest_double({m.digits.data(), m.count}, scale);
}

}  // namespace console::detail::real_digits

#endif
