// Fixed-point text of reals from their first 12 significant digits.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string_view>

#include "exact.hpp"
#include "number.hpp"

namespace console::detail {
namespace {

constexpr int significant = 12;
constexpr int most_decimals = 11;                       // more count as this many
constexpr int most_shown = 11;                          // digits; the places beyond them are zeros
constexpr std::uint64_t high_bound = 1000000000000ULL;  // 10^12
static_assert(longest_real_text == 1 + 309 + 1 + most_decimals);

// 10^(9-d): below it a value with d decimals has at most 9 digits before the
// point, so that its units, rounded, are at most 10^9 and fit 32 bits, and no
// more places than shown digits.
constexpr std::array<double, most_decimals + 1> plain_real_bounds{1e9, 1e8, 1e7, 1e6, 1e5,  1e4,
                                                                  1e3, 1e2, 1e1, 1e0, 1e-1, 1e-2};

// Lays out the last `places` decimal digits of v back from p, two at a time,
// and leaves in v what lies before them.
template <typename Unsigned>
char* lay_out_places(Unsigned& v, int places, char* p) {
  for (; places >= 2; places -= 2, v /= 100U) {
    p = lay_out_pair(p, v);
  }
  if (places == 1) {
    *--p = static_cast<char>('0' + v % 10U);
    v /= 10U;
  }
  return p;
}

// floor(m * 2^e / 10^s) in 128 bits, where that is enough (fits_narrow):
// m * 10^-s fits for s >= -22, a shift right by less than 128 bits is exact,
// and a shift left keeps m * 2^e below 2^128 when the magnitude is below
// 2^128: every magnitude from 10^-11 up to 2^128 takes this way.
bool fits_narrow(int e, int s, int top_bit) { return s >= -22 && e > -128 && top_bit < 128; }

std::uint64_t scaled_narrow(std::uint64_t m, int e, int s) {
  uint128 v{0, m};
  if (s < 0) {  // -s is at most 22
    v = times_power_of_ten(v, static_cast<unsigned>(-s));
  }
  v = e >= 0 ? shift_left(v, static_cast<unsigned>(e)) : shift_right(v, static_cast<unsigned>(-e));
  // 10^s in factors below 2^32; each floor of a quotient leaves the floor of
  // the whole quotient.
  for (; s >= 9; s -= 9) {
    v = divide(v, 1000000000U);
  }
  if (s > 0) {
    v = divide(v, static_cast<std::uint32_t>(small_powers_of_ten[static_cast<std::size_t>(s)]));
  }
  return v.low;
}

// floor(m * 2^e / 10^s) for any double's m and e, by the wide integer (12 to
// 14 digits here, below 2^64).
std::uint64_t scaled_wide(std::uint64_t m, int e, int s) {
  big numerator(m);
  big denominator(1);
  numerator.shift_left(static_cast<std::size_t>(std::max(e, 0)));
  numerator.multiply_by_power_of_ten(std::max(-s, 0));
  denominator.shift_left(static_cast<std::size_t>(std::max(-e, 0)));
  denominator.multiply_by_power_of_ten(std::max(s, 0));
  return numerator.divide(denominator);
}

// The first 12 significant digits of a positive finite magnitude, cut (not
// rounded) after the twelfth, from its exact binary value, and the power of
// ten of the first.
struct leading_digits {
  std::uint64_t digits;
  int exponent;
};

leading_digits first_digits(double magnitude) {
  const auto [m, e] = binary_parts(magnitude);
  // 2^top_bit <= magnitude < 2^(top_bit+1). The estimate of floor(log10
  // magnitude) is never above it and at most two below (1233/4096 lies just
  // below log10 2 and 1234/4096 just above), so that
  // floor(magnitude / 10^(exponent - 11)) has 12 to 14 digits.
  const int top_bit = e + 63 - std::countl_zero(m);
  int exponent = top_bit >= 0 ? (top_bit * 1233) >> 12 : -((-top_bit * 1234 + 4095) >> 12);
  const int s = exponent - (significant - 1);
  std::uint64_t t = fits_narrow(e, s, top_bit) ? scaled_narrow(m, e, s) : scaled_wide(m, e, s);
  for (; t >= high_bound; t /= 10U) {  // the floor of a floor's tenth is the tenth's floor
    ++exponent;
  }
  return {t, exponent};
}

// The text of units / 10^d followed by `zeros` zeros, a "-" before it when
// `negative`, laid out back from p: from the last place the decimals (the
// zeros first), the point, the integer part (its zeros first), at least one
// digit. The units are 32 bits wide where they fit (a division by 100 is then
// cheaper), 64 otherwise.
template <typename Unsigned>
char* lay_out_units(Unsigned units, int zeros, int d, bool negative, char* p) {
  int left = d;
  for (; zeros > 0 && left > 0; --zeros, --left) {
    *--p = '0';
  }
  p = lay_out_places(units, left, p);
  if (d > 0) {
    *--p = '.';
  }
  for (; zeros > 0; --zeros) {
    *--p = '0';
  }
  return lay_out_whole(units, negative, p);
}

// The values with more places than shown digits, those below 2^-11 with more
// than 3 decimals, and those no real holds: the general way. (Out of line:
// their work stays out of the common plain reals' way, wherever a build
// inlines.)
[[gnu::noinline]] char* lay_out_wide_real(double value, int d, char* end) {
  if (!std::isfinite(value)) {
    // No real of the console holds these; say what the value is.
    const std::string_view name = std::isnan(value) ? "NaN" : "Inf";
    char* p = std::copy_backward(name.begin(), name.end(), end);
    if (!std::isnan(value) && value < 0) {
      *--p = '-';
    }
    return p;
  }
  // The first `kept` digits, rounded half away from zero on the digit after
  // them, then as many zeros as the places beyond the 11 shown digits take.
  const leading_digits lead = first_digits(std::fabs(value));
  const int places = d + lead.exponent + 1;  // digits from the first one to the last shown
  const int kept = std::min(places, most_shown);
  std::uint64_t units = 0;
  if (kept >= 0) {
    const std::uint64_t head =
        lead.digits / small_powers_of_ten[static_cast<std::size_t>(significant - 1 - kept)];
    units = (head + 5U) / 10U;  // half away from zero on the last digit
  }
  const int zeros = std::max(places - std::max(kept, 0), 0);
  return lay_out_units(units, zeros, d, value < 0, end);
}

// The text of a plain real (below plain_real_bounds[d]) with d decimals, at
// most 14 characters (a sign, 10 digits and the point, or a sign, "0." and 11
// decimals): its value rounded half away from zero on its d-th decimal, from
// its exact whole part and 64-bit fraction.
char* lay_out_plain_real(double value, int d, char* end) {
  const auto [m, e] = binary_parts(std::fabs(value));
  std::uint64_t whole = 0;
  std::uint64_t fraction = 0;
  if (e >= -63) [[likely]] {  // from 2^-11 up: the whole part and fraction are exact
    const auto shift = static_cast<unsigned>(-e);  // 23 to 63 here
    whole = m >> shift;
    fraction = m << (64U - shift);
  } else if (d > 3 && value != 0) {
    return lay_out_wide_real(value, d, end);
  }
  // (Below 2^-11 with at most 3 decimals: "0.000" and shorter, and "-0.000"
  // below 0 but not for -0.)
  // Its units of the d-th decimal, rounded half away from zero: whole * 10^d
  // + floor(fraction * 10^d + 1/2), at most 10^9.
  const std::uint64_t scale = small_powers_of_ten[static_cast<std::size_t>(d)];
  const uint128 product = multiply(fraction, scale);
  const auto units =
      static_cast<std::uint32_t>(whole * scale + product.high + (product.low >> 63U));
  return lay_out_units(units, 0, d, value < 0, end);
}

}  // namespace

char* lay_out_real(double value, std::int32_t decimals, char* end) {
  const int d = std::clamp(decimals, 0, most_decimals);
  // (Infinities and NaN are below no bound.)
  return std::fabs(value) < plain_real_bounds[static_cast<std::size_t>(d)]
             ? lay_out_plain_real(value, d, end)
             : lay_out_wide_real(value, d, end);
}

}  // namespace console::detail
