// Fixed-point text of reals from their first 12 significant digits.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#include "number.hpp"

namespace console::detail {
namespace {

constexpr int significant = 12;
constexpr int most_shown = 11;
constexpr std::uint64_t low_bound = 100000000000ULL;  // 10^11
constexpr std::uint64_t high_bound = 10 * low_bound;  // 10^12
static_assert(longest_real_text == 1 + 309 + 1 + most_decimals);

// An unsigned integer of up to 1280 bits, enough for the exact value of any
// double times the powers of ten needed here.
class big {
public:
  explicit big(std::uint64_t v) {
    limbs_[0] = static_cast<std::uint32_t>(v);
    limbs_[1] = static_cast<std::uint32_t>(v >> 32U);
    used_ = 2;
  }
  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < used_; ++k) {
      const std::uint64_t p = static_cast<std::uint64_t>(limbs_[k]) * factor + carry;
      limbs_[k] = static_cast<std::uint32_t>(p);
      carry = p >> 32U;
    }
    if (carry != 0) {
      limbs_[used_++] = static_cast<std::uint32_t>(carry);
    }
  }
  void divide(std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (std::size_t k = used_; k-- > 0;) {
      const std::uint64_t d = (rest << 32U) | limbs_[k];
      limbs_[k] = static_cast<std::uint32_t>(d / divisor);
      rest = d % divisor;
    }
    trim();
  }
  void shift_left(unsigned bits) {
    const std::size_t whole = bits / 32U;
    const unsigned part = bits % 32U;
    if (whole > 0) {
      std::copy_backward(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(used_),
                         limbs_.begin() + static_cast<std::ptrdiff_t>(used_ + whole));
      std::fill_n(limbs_.begin(), whole, 0U);
      used_ += whole;
    }
    if (part > 0) {
      std::uint32_t carry = 0;
      for (std::size_t k = whole; k < used_; ++k) {
        const std::uint32_t v = limbs_[k];
        limbs_[k] = (v << part) | carry;
        carry = v >> (32U - part);
      }
      if (carry != 0) {
        limbs_[used_++] = carry;
      }
    }
  }
  void shift_right(unsigned bits) {
    const std::size_t whole = bits / 32U;
    const unsigned part = bits % 32U;
    if (whole >= used_) {
      used_ = 0;
      return;
    }
    std::copy(limbs_.begin() + static_cast<std::ptrdiff_t>(whole),
              limbs_.begin() + static_cast<std::ptrdiff_t>(used_), limbs_.begin());
    used_ -= whole;
    if (part > 0) {
      for (std::size_t k = 0; k < used_; ++k) {
        const std::uint32_t next = k + 1 < used_ ? limbs_[k + 1] : 0U;
        limbs_[k] = (limbs_[k] >> part) | (next << (32U - part));
      }
    }
    trim();
  }
  // The value, or UINT64_MAX when it does not fit in 64 bits.
  [[nodiscard]] std::uint64_t value() const {
    if (used_ > 2) {
      return UINT64_MAX;
    }
    const std::uint64_t low = used_ > 0 ? limbs_[0] : 0U;
    const std::uint64_t high = used_ > 1 ? limbs_[1] : 0U;
    return (high << 32U) | low;
  }

private:
  void trim() {
    while (used_ > 0 && limbs_[used_ - 1] == 0) {
      --used_;
    }
  }
  std::array<std::uint32_t, 40> limbs_{};
  std::size_t used_ = 0;
};

void multiply_by_power_of_ten(big& b, int power) {
  for (; power >= 9; power -= 9) {
    b.multiply(1000000000U);
  }
  for (; power > 0; --power) {
    b.multiply(10U);
  }
}

void divide_by_power_of_ten(big& b, int power) {
  for (; power >= 9; power -= 9) {
    b.divide(1000000000U);
  }
  for (; power > 0; --power) {
    b.divide(10U);
  }
}

// floor(m * 2^e / 10^s) for a positive m of at most 53 bits, exactly.
std::uint64_t scaled(std::uint64_t m, int e, int s) {
  big b(m);
  if (s < 0) {
    multiply_by_power_of_ten(b, -s);
  }
  if (e > 0) {
    b.shift_left(static_cast<unsigned>(e));
  } else {
    b.shift_right(static_cast<unsigned>(-e));
  }
  if (s > 0) {
    divide_by_power_of_ten(b, s);
  }
  return b.value();
}

struct leading_digits {
  std::uint64_t digits;  // exactly 12 decimal digits
  int exponent;          // the power of ten of the first digit
};

// A finite non-negative double as m * 2^e exactly, m of at most 53 bits.
struct binary_value {
  std::uint64_t m;
  int e;
};

binary_value binary_parts(double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto stored_exponent = static_cast<int>(bits >> 52U);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52U) - 1U);
  if (stored_exponent == 0) {
    return {fraction, -1074};  // subnormal: no implicit leading bit
  }
  return {fraction | (std::uint64_t{1} << 52U), stored_exponent - 1075};
}

// floor(m * 2^e / 10^s) in 128 bits, where that is enough: m * 10^-s fits
// for s >= -22, a shift right by less than 128 bits is exact, and a shift left
// keeps m * 2^e below 2^128 when the magnitude is below 2^128.
bool fits_narrow(int e, int s, int top_bit) { return s >= -22 && e > -128 && top_bit < 128; }

std::uint64_t scaled_narrow(std::uint64_t m, int e, int s) {
  uint128 v{0, m};
  if (s < 0) {  // 10^-s in two factors of 64 bits: -s is at most 22
    const int first = std::min(-s, 12);
    v = multiply(multiply(m, small_powers_of_ten[static_cast<std::size_t>(first)]),
                 small_powers_of_ten[static_cast<std::size_t>(-s - first)]);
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

// The first 12 significant digits of a positive finite magnitude, cut (not
// rounded) after the twelfth, from its exact binary value.
leading_digits first_digits(double magnitude) {
  const auto [m, e] = binary_parts(magnitude);
  // magnitude = m * 2^e exactly, and 2^top_bit <= magnitude < 2^(top_bit+1).
  // The estimate of floor(log10 magnitude) is never above it and at most two
  // below: 1233/4096 lies just below log10 2 and 1234/4096 just above.
  const int top_bit = e + 63 - std::countl_zero(m);
  int exponent = top_bit >= 0 ? (top_bit * 1233) >> 12 : -((-top_bit * 1234 + 4095) >> 12);
  const int s = exponent - (significant - 1);
  std::uint64_t t = 0;
  if (fits_narrow(e, s, top_bit)) {
    t = scaled_narrow(m, e, s);  // 12 digits, or one or two more
    while (t >= high_bound) {
      ++exponent;
      t /= 10U;
    }
  } else {
    t = scaled(m, e, s);
    while (t >= high_bound) {
      ++exponent;
      t = scaled(m, e, exponent - (significant - 1));
    }
    while (t < low_bound) {
      --exponent;
      t = scaled(m, e, exponent - (significant - 1));
    }
  }
  return {t, exponent};
}

// v / 10^k for k in 0..12, each a division by a constant (a multiplication).
std::uint64_t cut_digits(std::uint64_t v, int k) {
  switch (k) {
    case 0: return v;
    case 1: return v / 10U;
    case 2: return v / 100U;
    case 3: return v / 1000U;
    case 4: return v / 10000U;
    case 5: return v / 100000U;
    case 6: return v / 1000000U;
    case 7: return v / 10000000U;
    case 8: return v / 100000000U;
    case 9: return v / 1000000000U;
    case 10: return v / 10000000000U;
    case 11: return v / 100000000000U;
    default: return v / 1000000000000U;
  }
}

// floor(magnitude * 10^k) for a finite magnitude below 10^11 and k in 1..12,
// exactly: magnitude = m * 2^e with e < 0, and m * 10^k stays below 2^93.
std::uint64_t floor_scaled_up(double magnitude, int k) {
  const auto [m, e] = binary_parts(magnitude);
  const int shift = -e;
  if (shift >= 128) {
    return 0;  // below 2^-75: nothing reaches the twelfth decimal
  }
  // 10^12 fits 64 bits: one 64 x 64 -> 128-bit product.
  const uint128 scaled = multiply(m, small_powers_of_ten[static_cast<std::size_t>(k)]);
  return shift_right(scaled, static_cast<unsigned>(shift)).low;
}

}  // namespace

// (Out of line, as lay_out_wide_real: the rare values' work stays out of the
// common plain reals' way, wherever a build inlines.)
[[gnu::noinline]] char* lay_out_small_real(double value, int d, char* end) {
  // The first d + 1 digits are floor(magnitude * 10^(d+1)), whatever the
  // power of ten of the first.
  const std::uint64_t head = floor_scaled_up(std::fabs(value), d + 1);
  const auto units = static_cast<std::uint32_t>((head + 5U) / 10U);  // half away from zero
  return lay_out_units(units, 0, d, value < 0, end);
}

// The values with more places than shown digits, and those no real holds.
[[gnu::noinline]] char* lay_out_wide_real(double value, int d, char* end) {
  if (!std::isfinite(value)) {
    // No real of the console holds these; say what the value is.
    const std::string_view name = std::isnan(value) ? "NaN" : "Inf";
    char* const p = end - name.size();
    std::copy(name.begin(), name.end(), p);
    if (!std::isnan(value) && value < 0) {
      *(p - 1) = '-';
      return p - 1;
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
    const std::uint64_t head = cut_digits(lead.digits, significant - 1 - kept);  // kept + 1 digits
    units = (head + 5U) / 10U;  // half away from zero on the last digit
  }
  const int zeros = std::max(places - std::max(kept, 0), 0);
  return lay_out_units(units, zeros, d, value < 0, end);
}

char* lay_out_real(double value, std::int32_t decimals, char* end) {
  const int d = std::clamp(decimals, 0, most_decimals);
  return is_plain_real(value, d) ? lay_out_plain_real(value, d, end)
                                 : lay_out_wide_real(value, d, end);
}

std::size_t format_real(double value, std::int32_t decimals,
                        std::array<char, longest_real_text>& text) {
  std::array<char, longest_real_text> whole;  // filled from its end
  const char* const start = lay_out_real(value, decimals, whole.data() + whole.size());
  const auto length = static_cast<std::size_t>(whole.data() + whole.size() - start);
  std::copy_n(start, length, text.data());
  return length;
}

}  // namespace console::detail
