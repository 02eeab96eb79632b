// Fixed-point text of reals from their first 12 significant digits.
#include <algorithm>
#include <cmath>

#include "number.hpp"

namespace console::detail {
namespace {

constexpr int significant = 12;
constexpr int most_decimals = 11;
constexpr int most_shown = 11;
constexpr std::uint64_t low_bound = 100000000000ULL;  // 10^11
constexpr std::uint64_t high_bound = 10 * low_bound;  // 10^12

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
  std::array<char, significant> digits;
  int exponent;  // the power of ten of the first digit
};

// The first 12 significant digits of a positive finite magnitude, cut (not
// rounded) after the twelfth, from its exact binary value.
leading_digits first_digits(double magnitude) {
  int binary_exponent = 0;
  const double fraction = std::frexp(magnitude, &binary_exponent);
  const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int e = binary_exponent - 53;
  int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  std::uint64_t t = scaled(m, e, exponent - (significant - 1));
  // log10 may be one off near a power of ten.
  while (t >= high_bound) {
    ++exponent;
    t = scaled(m, e, exponent - (significant - 1));
  }
  while (t < low_bound) {
    --exponent;
    t = scaled(m, e, exponent - (significant - 1));
  }
  leading_digits r{{}, exponent};
  for (int k = significant - 1; k >= 0; --k) {
    r.digits[static_cast<std::size_t>(k)] = static_cast<char>('0' + t % 10U);
    t /= 10U;
  }
  return r;
}

class text_builder {
public:
  explicit text_builder(std::array<char, 64>& text) : text_(text) {}
  void add(char c) {
    if (length_ < text_.size()) {
      text_[length_++] = c;
    }
  }
  [[nodiscard]] std::size_t length() const { return length_; }

private:
  std::array<char, 64>& text_;
  std::size_t length_ = 0;
};

}  // namespace

std::size_t format_real(double value, std::int32_t decimals, std::array<char, 64>& text) {
  text_builder out(text);
  if (!std::isfinite(value)) {
    // No real of the console holds these; say what the value is.
    if (std::isnan(value)) {
      for (const char c : {'N', 'a', 'N'}) {
        out.add(c);
      }
    } else {
      if (value < 0) {
        out.add('-');
      }
      for (const char c : {'I', 'n', 'f'}) {
        out.add(c);
      }
    }
    return out.length();
  }
  const int d = std::clamp(decimals, 0, most_decimals);
  leading_digits lead{{'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'}, 0};
  if (value != 0.0) {
    lead = first_digits(std::fabs(value));
  }
  int exponent = lead.exponent;
  int kept = d + exponent + 1;
  if (kept < 0) {
    kept = 0;  // nothing of the value reaches the shown places
  } else {
    kept = std::min(kept, most_shown);
    if (lead.digits[static_cast<std::size_t>(kept)] >= '5') {
      int k = kept - 1;
      while (k >= 0 && lead.digits[static_cast<std::size_t>(k)] == '9') {
        lead.digits[static_cast<std::size_t>(k)] = '0';
        --k;
      }
      if (k >= 0) {
        ++lead.digits[static_cast<std::size_t>(k)];
      } else {
        lead.digits[0] = '1';
        kept = 1;
        ++exponent;
      }
    }
  }
  // The digit at power-of-ten place `index` counted from the first digit.
  const auto digit_at = [&](int index) {
    return index >= 0 && index < kept ? lead.digits[static_cast<std::size_t>(index)] : '0';
  };
  if (value < 0) {
    out.add('-');
  }
  if (exponent < 0) {
    out.add('0');
  } else {
    for (int p = 0; p <= exponent; ++p) {
      out.add(digit_at(p));
    }
  }
  if (d > 0) {
    out.add('.');
    for (int j = 0; j < d; ++j) {
      out.add(digit_at(exponent + 1 + j));
    }
  }
  return out.length();
}

}  // namespace console::detail
