// Exact integer arithmetic for reals, read and written: a double as m * 2^e,
// 128-bit products, and one unsigned integer wide enough for any double times
// the powers of ten a real's digits need. Built from 32- and 64-bit pieces
// alone, so that every target computes them alike, those whose compiler has
// no 128-bit type (32-bit GCC) included.
#ifndef CONSOLE_EXACT_HPP
#define CONSOLE_EXACT_HPP

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace console::detail {

// A finite non-negative double as m * 2^e exactly, m of at most 53 bits.
//   1.0 -> {2^52, -52}    smallest subnormal -> {1, -1074}    0 -> {0, -1074}
struct binary_value {
  std::uint64_t m;
  int e;
};

inline binary_value binary_parts(double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto stored_exponent = static_cast<int>((bits >> 52U) & 0x7FFU);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52U) - 1U);
  if (stored_exponent == 0) {
    return {fraction, -1074};  // subnormal: no implicit leading bit
  }
  return {fraction | (std::uint64_t{1} << 52U), stored_exponent - 1075};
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

struct uint128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  friend constexpr bool operator==(const uint128&, const uint128&) = default;
};

// The whole product a * b, from four 32 x 32 -> 64-bit products.
//   2^64 - 1, 2^64 - 1 -> {0xFFFFFFFFFFFFFFFE, 1}
constexpr uint128 multiply(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t low_half = 0xFFFF'FFFFU;
  const std::uint64_t a0 = a & low_half;
  const std::uint64_t a1 = a >> 32U;
  const std::uint64_t b0 = b & low_half;
  const std::uint64_t b1 = b >> 32U;
  const std::uint64_t p00 = a0 * b0;
  const std::uint64_t p01 = a0 * b1;
  const std::uint64_t p10 = a1 * b0;
  // The bits 32 to 95 of the sum of the middle products and what carries in
  // from the lowest; below 3 * 2^32, so it cannot overflow.
  const std::uint64_t middle = (p00 >> 32U) + (p01 & low_half) + (p10 & low_half);
  return {a1 * b1 + (p01 >> 32U) + (p10 >> 32U) + (middle >> 32U),
          (middle << 32U) | (p00 & low_half)};
}

// The low 128 bits of v * factor (the whole product where it fits).
constexpr uint128 multiply(uint128 v, std::uint64_t factor) {
  uint128 product = multiply(v.low, factor);
  product.high += v.high * factor;
  return product;
}

// v * 10^n, n at most 24, in two factors of 64 bits, the bits above 128
// dropped.
constexpr uint128 times_power_of_ten(uint128 v, unsigned n) {
  const unsigned first = std::min(n, 12U);
  return multiply(multiply(v, small_powers_of_ten[first]), small_powers_of_ten[n - first]);
}

// v * 2^n, n below 128, the bits above 128 dropped.
constexpr uint128 shift_left(uint128 v, unsigned n) {
  if (n == 0) {
    return v;
  }
  if (n >= 64U) {
    return {v.low << (n - 64U), 0};
  }
  return {(v.high << n) | (v.low >> (64U - n)), v.low << n};
}

// floor(v / 2^n), n below 128.
constexpr uint128 shift_right(uint128 v, unsigned n) {
  if (n == 0) {
    return v;
  }
  if (n >= 64U) {
    return {0, v.high >> (n - 64U)};
  }
  return {v.high >> n, (v.low >> n) | (v.high << (64U - n))};
}

// floor(v / divisor), divisor not 0, by long division in 32-bit digits: each
// step divides a number below divisor * 2^32, which fits 64 bits.
//   10^38, 10^9 -> 10^29
constexpr uint128 divide(uint128 v, std::uint32_t divisor) {
  const std::array<std::uint64_t, 4> digits{v.high >> 32U, v.high & 0xFFFF'FFFFU, v.low >> 32U,
                                            v.low & 0xFFFF'FFFFU};
  std::array<std::uint64_t, 4> quotient{};
  std::uint64_t rest = 0;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    const std::uint64_t part = (rest << 32U) | digits[k];
    quotient[k] = part / divisor;
    rest = part % divisor;
  }
  return {(quotient[0] << 32U) | quotient[1], (quotient[2] << 32U) | quotient[3]};
}

// An unsigned integer of up to 1536 bits, little-endian in 32-bit limbs: room
// for the numerator and denominator of any token of 64 digits (a power of ten
// up to 10^387 on one side) and of any double scaled to its first 12 digits,
// each shifted by 64 bits more.
class big {
public:
  static constexpr std::size_t limbs = 48;

  explicit big(std::uint64_t v) {
    limb_[0] = static_cast<std::uint32_t>(v);
    limb_[1] = static_cast<std::uint32_t>(v >> 32U);
  }

  void multiply_add(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::size_t k = 0; k < used_; ++k) {
      const std::uint64_t t = std::uint64_t{limb_[k]} * factor + carry;
      limb_[k] = static_cast<std::uint32_t>(t);
      carry = t >> 32U;
    }
    if (carry != 0 && used_ < limbs) {
      limb_[used_++] = static_cast<std::uint32_t>(carry);
    }
  }

  void multiply_by_power_of_ten(long n) {
    for (; n >= 9; n -= 9) {
      multiply_add(1000000000U, 0);
    }
    multiply_add(static_cast<std::uint32_t>(small_powers_of_ten[static_cast<std::size_t>(n)]), 0);
  }

  void shift_left(std::size_t bits) {
    const std::size_t whole = bits / 32U;
    const auto part = static_cast<unsigned>(bits % 32U);
    if (whole > 0) {
      std::copy_backward(limb_.begin(), limb_.begin() + static_cast<std::ptrdiff_t>(used_),
                         limb_.begin() + static_cast<std::ptrdiff_t>(used_ + whole));
      std::fill_n(limb_.begin(), whole, 0U);
      used_ += whole;
    }
    if (part > 0) {
      std::uint32_t carry = 0;
      for (std::size_t k = whole; k < used_; ++k) {
        const std::uint32_t next = limb_[k] >> (32U - part);
        limb_[k] = (limb_[k] << part) | carry;
        carry = next;
      }
      if (carry != 0) {
        limb_[used_++] = carry;
      }
    }
  }

  [[nodiscard]] std::size_t bit_length() const {
    std::size_t n = used_;
    while (n > 0 && limb_[n - 1] == 0) {
      --n;
    }
    if (n == 0) {
      return 0;
    }
    return (n - 1) * 32U + static_cast<std::size_t>(std::bit_width(limb_[n - 1]));
  }

  // floor(*this / d) where that is below 2^64, by long division in bits; the
  // remainder is left in *this.
  //   10^30 / 10^12 -> 10^18, remainder 0    (2^70 + 5) / 2^7 -> 2^63, remainder 5
  std::uint64_t divide(const big& d) {
    std::uint64_t quotient = 0;
    for (std::size_t bit = 64; bit-- > 0;) {
      big shifted = d;
      shifted.shift_left(bit);
      if (compare(shifted) >= 0) {
        subtract(shifted);
        quotient |= std::uint64_t{1} << bit;
      }
    }
    return quotient;
  }

private:
  [[nodiscard]] std::uint32_t limb(std::size_t k) const { return k < used_ ? limb_[k] : 0U; }

  [[nodiscard]] int compare(const big& other) const {
    for (std::size_t k = std::max(used_, other.used_); k-- > 0;) {
      if (limb(k) != other.limb(k)) {
        return limb(k) < other.limb(k) ? -1 : 1;
      }
    }
    return 0;
  }

  // *this - d, d not larger.
  void subtract(const big& d) {
    std::int64_t borrow = 0;
    for (std::size_t k = 0; k < used_; ++k) {
      const std::int64_t t = std::int64_t{limb_[k]} - d.limb(k) - borrow;
      borrow = t < 0 ? 1 : 0;
      limb_[k] = static_cast<std::uint32_t>(t + (borrow << 32U));
    }
  }

  std::array<std::uint32_t, limbs> limb_{};
  std::size_t used_ = 2;
};

}  // namespace console::detail

#endif
