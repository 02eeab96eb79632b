// The exact arithmetic that reals are read and written by, computed alike on
// every target: the carries between the 32-bit pieces of a 128-bit product,
// the shifts across the middle, the long division's remainders, the wide
// integer's quotients, and a double's m * 2^e.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>

#include "console/exact.hpp"

namespace console::detail {
// Shown as its two halves, found by the checks' messages.
std::ostream& operator<<(std::ostream& out, const uint128& v);
std::ostream& operator<<(std::ostream& out, const uint128& v) {
  return out << std::hex << "{0x" << v.high << ", 0x" << v.low << "}" << std::dec;
}
}  // namespace console::detail

namespace {

using console::detail::big;
using console::detail::uint128;

// A 128-bit value as the wide integer.
big wide(uint128 v) {
  big b(v.high);
  b.shift_left(32);
  b.multiply_add(1, static_cast<std::uint32_t>(v.low >> 32U));
  b.shift_left(32);
  b.multiply_add(1, static_cast<std::uint32_t>(v.low));
  return b;
}

TEST(Uint128, ProductsCarryBetweenTheirPieces) {
  struct product_case {
    std::uint64_t a;
    std::uint64_t b;
    uint128 expected;
  };
  constexpr product_case cases[] = {
      {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, {0xFFFFFFFFFFFFFFFE, 0x0000000000000001}},
      {0xFFFFFFFF, 0xFFFFFFFF, {0x0000000000000000, 0xFFFFFFFE00000001}},
      // 53 bits times 10^12, as a double's digits are scaled
      {0x1FFFFFFFFFFFFF, 1000000000000, {0x000000001D1A94A1, 0xFFFFFF172B5AF000}},
      {0x8000000000000000, 2, {0x0000000000000001, 0x0000000000000000}},
      {0xFFFFFFFF00000001, 0x00000001FFFFFFFF, {0x00000001FFFFFFFD, 0x00000002FFFFFFFF}},
      {12345678901234567, 0, {0, 0}},
  };
  for (const product_case& c : cases) {
    EXPECT_EQ(console::detail::multiply(c.a, c.b), c.expected) << std::hex << c.a << " * " << c.b;
  }
  // 10^19 * 10^19, and the low 128 bits of a product that does not fit.
  constexpr uint128 ten_to_19{0, 0x8AC7230489E80000};
  const uint128 ten_to_38 = console::detail::multiply(ten_to_19, 10000000000000000000U);
  EXPECT_EQ(ten_to_38, (uint128{0x4B3B4CA85A86C47A, 0x098A224000000000}));
  EXPECT_EQ(console::detail::multiply(ten_to_38, 3),
            (uint128{0xE1B1E5F90F944D6E, 0x1C9E66C000000000}));
}

TEST(Uint128, ShiftsCrossTheMiddle) {
  struct shift_case {
    unsigned n;
    uint128 left;
    uint128 right;
  };
  constexpr uint128 value{0x0123456789ABCDEF, 0xFEDCBA9876543211};
  constexpr shift_case cases[] = {
      {0, {0x0123456789ABCDEF, 0xFEDCBA9876543211}, {0x0123456789ABCDEF, 0xFEDCBA9876543211}},
      {1, {0x02468ACF13579BDF, 0xFDB97530ECA86422}, {0x0091A2B3C4D5E6F7, 0xFF6E5D4C3B2A1908}},
      {31, {0xC4D5E6F7FF6E5D4C, 0x3B2A190880000000}, {0x0000000002468ACF, 0x13579BDFFDB97530}},
      {63, {0xFF6E5D4C3B2A1908, 0x8000000000000000}, {0x0000000000000000, 0x02468ACF13579BDF}},
      {64, {0xFEDCBA9876543211, 0x0000000000000000}, {0x0000000000000000, 0x0123456789ABCDEF}},
      {65, {0xFDB97530ECA86422, 0x0000000000000000}, {0x0000000000000000, 0x0091A2B3C4D5E6F7}},
      {100, {0x6543211000000000, 0x0000000000000000}, {0x0000000000000000, 0x0000000000123456}},
      {127, {0x8000000000000000, 0x0000000000000000}, {0x0000000000000000, 0x0000000000000000}},
  };
  for (const shift_case& c : cases) {
    EXPECT_EQ(console::detail::shift_left(value, c.n), c.left) << "<< " << c.n;
    EXPECT_EQ(console::detail::shift_right(value, c.n), c.right) << ">> " << c.n;
  }
}

TEST(Uint128, QuotientsCarryTheirRemainders) {
  struct quotient_case {
    uint128 value;
    std::uint32_t divisor;
    uint128 expected;
  };
  constexpr uint128 all_set{0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF};
  constexpr quotient_case cases[] = {
      {{0x4B3B4CA85A86C47A, 0x098A224000000000},
       1000000000,
       {0x00000001431E0FAE, 0x6D7217CAA0000000}},
      {all_set, 3, {0x5555555555555555, 0x5555555555555555}},
      {all_set, 0xFFFFFFFF, {0x0000000100000001, 0x0000000100000001}},
      {all_set, 1, all_set},
      {{0, 99}, 100, {0, 0}},
  };
  for (const quotient_case& c : cases) {
    EXPECT_EQ(console::detail::divide(c.value, c.divisor), c.expected)
        << c.value << " / " << c.divisor;
  }
}

// Quotients below 2^64 of numbers of many limbs, as the first digits of a
// written real and the bits of a read one are taken, and what remains.
TEST(Big, QuotientsAndTheirRemainders) {
  struct quotient_case {
    uint128 value;
    int power;  // the divisor is 10^power
    std::uint64_t quotient;
    std::size_t rest_bits;  // the bit length of the remainder
  };
  constexpr uint128 all_set{0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF};
  constexpr quotient_case cases[] = {
      // 10^38 / 10^19: exact, the quotient's top bit set
      {{0x4B3B4CA85A86C47A, 0x098A224000000000}, 19, 10000000000000000000U, 0},
      // (2^128 - 1) / 10^20 = 3402823669209384634, remainder 63374607431768211455
      {all_set, 20, 3402823669209384634U, 66},
      {{0, 99}, 2, 0, 7},
      {{0, 100}, 2, 1, 0},
  };
  for (const quotient_case& c : cases) {
    big v = wide(c.value);
    big divisor(1);
    divisor.multiply_by_power_of_ten(c.power);
    EXPECT_EQ(v.divide(divisor), c.quotient) << c.value << " / 10^" << c.power;
    EXPECT_EQ(v.bit_length(), c.rest_bits) << c.value << " % 10^" << c.power;
  }
  // 10^330 / 10^320 across 35 limbs, and a quotient of 2^64 - 1 from 10^300.
  big huge(1);
  huge.multiply_by_power_of_ten(330);
  big divisor(1);
  divisor.multiply_by_power_of_ten(320);
  EXPECT_EQ(huge.divide(divisor), 10000000000U);
  EXPECT_EQ(huge.bit_length(), std::size_t{0});
  big most(0xFFFFFFFFFFFFFFFF);
  most.multiply_by_power_of_ten(300);
  big ten_to_300(1);
  ten_to_300.multiply_by_power_of_ten(300);
  EXPECT_EQ(most.divide(ten_to_300), 0xFFFFFFFFFFFFFFFF);
}

// A double's m * 2^e: normal, subnormal, zero and the largest.
TEST(BinaryParts, NormalSubnormalZeroAndTheLargest) {
  struct parts_case {
    double value;
    std::uint64_t m;
    int e;
  };
  const parts_case cases[] = {
      {1.0, std::uint64_t{1} << 52U, -52},
      {0.75, std::uint64_t{3} << 51U, -53},
      {std::numeric_limits<double>::denorm_min(), 1, -1074},
      {std::numeric_limits<double>::min(), std::uint64_t{1} << 52U, -1074},
      {0.0, 0, -1074},
      {std::numeric_limits<double>::max(), (std::uint64_t{1} << 53U) - 1U, 971},
  };
  for (const parts_case& c : cases) {
    const auto [m, e] = console::detail::binary_parts(c.value);
    EXPECT_EQ(m, c.m) << c.value;
    EXPECT_EQ(e, c.e) << c.value;
    EXPECT_EQ(std::ldexp(static_cast<double>(m), e), c.value);
  }
}

}  // namespace
