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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// them alike.
struct plain_real {
  // Where the scan stopped, the first byte not taken; no_plain_real when the
  // bytes up to there are no plain real.
  const std::uint8_t* end;
  double value;
};

// What a scan that finds no plain real points at: a byte that is no blank, so
// that a look at the byte after a scanned real tells both that it is one and
// that a blank ends it.
inline constexpr std::uint8_t no_plain_real = 0xFF;

// A byte less '0': above 9 for any byte that is no digit.
inline unsigned digit_at(const std::uint8_t* at) { return unsigned{*at} - unsigned{'0'}; }

// Takes the digits from `p` on into `digits`, `d` being the value of the
// first (above 9 when it is none); returns where they stop, `d` then the
// value of that byte. Two a turn: one pointer step for both.
inline const std::uint8_t* take_digits(const std::uint8_t* p, unsigned& d, std::uint64_t& digits) {
  while (d <= 9U) {
    digits = digits * 10U + d;
    d = digit_at(p + 1);
    if (d > 9U) {
      return p + 1;
    }
    digits = digits * 10U + d;
    p += 2;
    d = digit_at(p);
  }
  return p;
}

// The rest of a plain real without its sign that begins at `first` with a
// digit or a point: `digits` are those before `p`, `d` the value of the
// byte at `p`.
inline plain_real scan_rest(const std::uint8_t* first, const std::uint8_t* p, unsigned d,
                            std::uint64_t digits) {
  // At most 15 bytes, the point included: the digits' value is below 10^15
  // and at most 14 stand after the point. (A real with more digits, leading
  // zeros too, takes the full way, which reads it alike.) The point alone is
  // 0 in both syntaxes.
  constexpr std::ptrdiff_t most_plain_bytes = 15;
  static_assert(most_plain_bytes < std::ssize(exact_powers_of_ten));
  // Past 19 digits the value wraps, but such a real is not plain anyway.
  p = take_digits(p, d, digits);
  // The decimals and the point, 1 when there is none: the power of ten is
  // then found with no subtraction of its own.
  std::size_t point_and_decimals = 1;
  if (d == unsigned{'.'} - unsigned{'0'}) {
    const std::uint8_t* const point = p;
    d = digit_at(point + 1);
    p = take_digits(point + 1, d, digits);
    point_and_decimals = static_cast<std::size_t>(p - point);
  }
  if (p - first > most_plain_bytes) {
    return {&no_plain_real, 0.0};
  }
  // Below 10^15 the digits are an exact double, signed or not.
  const double value = static_cast<double>(static_cast<std::int64_t>(digits)) /
                       exact_powers_of_ten[point_and_decimals - 1];
  if constexpr (wider_double_arithmetic) {
    return {p, nearest_of_estimate(value, digits, 1 - static_cast<long>(point_and_decimals))};
  }
  return {p, value};
}

// scan_plain a byte at a time, where no vector scan is built.
inline plain_real scan_plain_bytewise(const std::uint8_t* first) {
  const unsigned d = digit_at(first);
  if (d <= 9U) [[likely]] {  // most reals begin with a digit: only the others look for a sign
    return scan_rest(first, first + 1, digit_at(first + 1), d);
  }
  if (*first == '.') {
    return scan_rest(first, first, d, 0);
  }
  const std::uint8_t* const after_sign = first + 1;
  const unsigned d1 = digit_at(after_sign);
  if ((*first != '-' && *first != '+') || (d1 > 9U && *after_sign != '.')) {
    return {&no_plain_real, 0.0};
  }
  plain_real r = scan_rest(after_sign, after_sign, d1, 0);
  if (*first == '-') {
    r.value = 0.0 - r.value;  // "-0" is 0
  }
  return r;
}

#if defined(__SSE2__)
// The masks of the vector scan, as a window of 16 into 16 set bytes and 16
// clear ones: from set_then_clear + 16 - n, the first n lanes are set.
inline constexpr std::array<std::uint8_t, 32> set_then_clear = [] {
  std::array<std::uint8_t, 32> m{};
  for (std::size_t k = 0; k < 16; ++k) {
    m[k] = 0xFF;
  }
  return m;
}();

// 10^(15 - point) for the point at each of the 16 places.
inline constexpr std::array<double, 16> point_scales = [] {
  std::array<double, 16> p{};
  for (std::size_t k = 0; k < p.size(); ++k) {
    p[k] = exact_powers_of_ten[15 - k];
  }
  return p;
}();

inline __m128i first_lanes(std::size_t n) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(set_then_clear.data() + 16 - n));
}

// The place of the lowest set bit of x, which is not 0: the bit scan itself,
// where the compilers widen the count of trailing zeros from 32 bits again
// (41,000 instructions of rowsort's 100 x 100 run).
inline std::size_t lowest_set_bit(std::size_t x) {
  std::size_t place = 0;
  asm("bsf %1, %0" : "=r"(place) : "rm"(x) : "cc");
  return place;
}

// scan_plain on the 16 bytes after the sign at once: which are digits, where
// the point and the end lie, and the digits' value, all in a vector
// register (SSE2, which every x86-64 processor has). In rowsort's 100 x 100
// run (bench/instructions) a read statement takes 100 instructions so and
// 123 a byte at a time, 0.27 M of 6.58 M.
inline plain_real scan_plain_16(const std::uint8_t* first) {
  const bool signed_real = *first == '-' || *first == '+';
  const std::uint8_t* const s = first + (signed_real ? 1 : 0);
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  // A bit for each byte that is no digit, and all from the 17th on, so that a
  // first and a second are always found (no count of zeros looks at 0).
  const std::size_t others = ~static_cast<std::size_t>(_mm_movemask_epi8(digit));
  const std::size_t point = lowest_set_bit(others);
  const std::size_t after_point = lowest_set_bit(others & (others - 1));
  const std::size_t end = s[point] == '.' ? after_point : point;
  // Nothing after the sign, or more than 15 bytes, the point included: no
  // plain real.
  if (end - 1 >= 15) {
    return {&no_plain_real, 0.0};
  }
  // The bytes from the end on cleared; the digits before the point then move
  // one lane on, into the point's, so that all the digits lie in lanes 1 to
  // 15 in their order, lane 0 clear: "12.5" -> 0 1 2 5 0 ... The digits so
  // read as one number of 16 places are their value times
  // 10^(16 - 1 - digits), and below 10^15: an exact double, which one
  // division by 10^(15 - point) (exact too) turns into the correctly rounded
  // value.
  const __m128i taken = _mm_and_si128(values, first_lanes(end));
  const __m128i whole_part = first_lanes(point + 1);
  const __m128i placed = _mm_or_si128(_mm_and_si128(_mm_slli_si128(taken, 1), whole_part),
                                      _mm_andnot_si128(whole_part, taken));
  // The digits into numbers of four, one a 32-bit lane: the even lanes' by
  // 1000 and 10 and the odd lanes' by 100 and 1, each pair of 16-bit lanes
  // summed. The first lanes are the high digits.
  const __m128i fours = _mm_add_epi32(
      _mm_madd_epi16(_mm_and_si128(placed, _mm_set1_epi16(0xFF)),
                     _mm_set1_epi32(0x000A'03E8)),                              // 1000, 10
      _mm_madd_epi16(_mm_srli_epi16(placed, 8), _mm_set1_epi32(0x0001'0064)));  // 100, 1
  // Then eight a 32-bit lane, and the two eights as doubles, whose sum is
  // exact: the first below 10^8 times 10^8 (5^8 times 2^8), the sum below
  // 10^15.
  const __m128i eights =
      _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x0001'2710));  // 10000, 1
  const __m128d halves = _mm_cvtepi32_pd(eights);
  const double digits =
      _mm_cvtsd_f64(halves) * 1e8 + _mm_cvtsd_f64(_mm_unpackhi_pd(halves, halves));
  const double value = digits / point_scales[point];
  return {s + end, *first == '-' ? 0.0 - value : value};  // "-0" is 0
}
#endif

// Scans a plain real from `first` on, up to the first byte that cannot
// continue one; whether the token ends there is the caller's to judge. The
// bytes must run on to one that is no digit, sign or point (a blank, or a
// mark after them), so that no end is looked for at each byte, and the 18
// from `first` on must be readable, whatever they hold past the real. A real
// that is not plain (too many digits, an exponent) takes the full way.
//   "-12.50" -> -12.5    "5." -> 5    ".5" -> 0.5    "-0" -> 0
//   "." -> 0    "1E5" stops at "E"    "-", " 5" and "1234567890123456" are no plain real
inline plain_real scan_plain(const std::uint8_t* first) {
#if defined(__SSE2__)
  return scan_plain_16(first);
#else
  return scan_plain_bytewise(first);
#endif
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
