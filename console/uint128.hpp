// Unsigned integers of 128 bits, for the exact products and quotients of a
// double's digits. Built from 64-bit halves and 32-bit pieces alone, so that
// every target computes them alike, those whose compiler has no 128-bit type
// (32-bit GCC) included.
#ifndef CONSOLE_UINT128_HPP
#define CONSOLE_UINT128_HPP

#include <array>
#include <cstddef>
#include <cstdint>

namespace console::detail {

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

}  // namespace console::detail

#endif
