// The nearest double of a decimal number where one multiplication by an
// exact power of ten cannot give it: long digit strings, ties, the largest
// double and beyond, the smallest normal and the subnormal range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "console/nearest_double.hpp"

namespace {

using console::detail::nearest_double;

constexpr double infinity = std::numeric_limits<double>::infinity();

struct nearest_case {
  std::string digits;
  long scale;
  double expected;
};

TEST(NearestDouble, HardCasesRoundToNearestTiesToEven) {
  const std::string one_past_tie = "9007199254740993" + std::string(47, '0') + "1";
  const nearest_case cases[] = {
      {"1", 23, 0x1.52d02c7e14af6p+76},  // 1e23: between two doubles, not the rounded product
      {"9007199254740993", 0, 0x1p+53},  // 2^53 + 1: a tie, to the even 2^53
      {"9007199254740995", 0, 0x1.0000000000002p+53},  // a tie, to the even one above
      {one_past_tie, -48, 0x1.0000000000001p+53},      // the 64th digit breaks the tie
      {"45035996273704965", -1, 0x1p+52},              // ties with half a unit
      {"45035996273704975", -1, 0x1.0000000000002p+52},
      {"123456789012345678901234567890", -10, 0x1.56a95319d63e1p+63},
      {std::string(64, '1'), -64, 0x1.c71c71c71c71cp-4},
      {std::string(64, '9'), 244, 0x1.1ccf385ebc8a0p+1023},
      {"17976931348623157", 292, 0x1.fffffffffffffp+1023},  // the largest double
      {"17976931348623158", 292, 0x1.fffffffffffffp+1023},
      {"17976931348623159", 292, infinity},  // past the largest's half unit
      {"1", 309, infinity},
      {"22250738585072014", -324, 0x1p-1022},  // the smallest normal
      {"22250738585072011", -324, 0x0.fffffffffffffp-1022},
      {"2222222222222222222222222222222222222222", -360, 0x0.00000000001c2p-1022},
      {"49406564584124654", -340, 0x0.0000000000001p-1022},  // the smallest subnormal
      {"3", -324, 0x0.0000000000001p-1022},
      {"247032822920623273", -341, 0x0.0000000000001p-1022},  // just above half of it
      {"247032822920623272", -341, 0.0},                      // just below
      {"7", -400, 0.0},
      {"5", -1, 0.5},
  };
  for (const nearest_case& c : cases) {
    const double found = nearest_double(c.digits, c.scale);
    EXPECT_EQ(found, c.expected) << c.digits << "e" << c.scale << ": expected " << std::hexfloat
                                 << c.expected << ", found " << found;
  }
}

// An estimate one double off either way, as arithmetic rounded twice gives
// it, is mended on the integers alone, ties going to the even double.
TEST(NearestDouble, EstimatesOneDoubleOffAreMended) {
  struct estimate_case {
    std::uint64_t digits;
    long scale;
    double nearest;
  };
  const estimate_case cases[] = {
      {731670929229715, -12, 0x1.6dd5e1024dc73p+9},
      {84175960598631, -14, 0x1.aefb1d759c2f3p-1},
      {732069310253404, 16, 0x1.7199bd9e95693p+102},
      {1801439850948199, 1, 0x1.0000000000002p+54},  // a tie, to the even double above
      {1801439850948201, 1, 0x1.0000000000006p+54},  // a tie, to the even double below
      {1, -22, 1e-22},
      {5, -1, 0.5},  // a power of two: the double below it lies closer than the one above
      {999999999999999, 22, 999999999999999e22},
  };
  for (const estimate_case& c : cases) {
    for (const double estimate :
         {std::nextafter(c.nearest, 0.0), c.nearest, std::nextafter(c.nearest, infinity)}) {
      const double found = console::detail::nearest_of_estimate(estimate, c.digits, c.scale);
      EXPECT_EQ(found, c.nearest) << c.digits << "e" << c.scale << " from " << std::hexfloat
                                  << estimate << ": expected " << c.nearest << ", found " << found;
      EXPECT_EQ(console::detail::nearest_of_estimate(-estimate, c.digits, c.scale), -c.nearest);
    }
  }
}

// Every double from 1 to 2^53 with a short decimal form is read back as
// itself, however its digits are padded or scaled.
TEST(NearestDouble, ShortDecimalsOfDoublesReadBackExactly) {
  for (std::uint64_t k = 1; k < 4000; k += 7) {
    const std::uint64_t n = k * 2654435761U % 9007199254740991U;
    const std::string digits = std::to_string(n);
    EXPECT_EQ(nearest_double(digits, 0), static_cast<double>(n)) << digits;
    EXPECT_EQ(nearest_double(digits + std::string(40, '0'), -40), static_cast<double>(n))
        << digits << " padded";
  }
}

}  // namespace
