// Writing reals: the fixed-point text from the first 12 significant digits,
// the rounding rule, the field width, checked on a table and against the
// exact decimal expansion of many random doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "console/number.hpp"
#include "console/policy.hpp"
#include "scripted_host.hpp"

#include <console/console>

namespace {

// What write_real writes, on a file, followed by finish.
std::string written(double value, std::int32_t width, std::int32_t decimals) {
  scripted::begin("");
  EXPECT_EQ(scripted::run([&] {
              console::write_real(value, width, decimals);
              console::finish();
            }),
            0);
  return scripted::recorded().out;
}

struct real_case {
  double value;
  std::int32_t width;
  std::int32_t decimals;
  const char* text;
};

constexpr real_case cases[] = {
    {3.14159, 6, 2, "  3.14"},
    {-2.5, 6, 2, " -2.50"},
    {0.125, 6, 2, "  0.13"},  // half rounds away from zero
    {99.999, 6, 2, "100.00"},
    {0, 6, 2, "  0.00"},
    {123456.789, 6, 2, "123456.79"},              // wider than the field, never cut
    {-0.004, 6, 2, " -0.00"},                     // the sign stays
    {123456789012.345, 6, 2, "123456789010.00"},  // 11 significant digits at most
    {2.5, 0, 0, "3"},
    {-2.5, 0, 0, "-3"},
    {0.5, 0, 0, "1"},
    {0.49, 0, 0, "0"},
    {-0.49, 0, 0, "-0"},
    {7.126, 6, 2, "  7.13"},
    {-3.338, 6, 2, " -3.34"},
    {1234.5, 6, 2, "1234.50"},
    {0.005, 6, 2, "  0.01"},  // k = 0: the carry leaves a single 1
    {-0.005, 6, 2, " -0.01"},
    {0.0049, 6, 2, "  0.00"},
    {0.0001, 6, 2, "  0.00"},  // k below 0: no digit remains
    {9.995, 0, 2, "9.99"},     // 9.99499999999999921840299066388979554176330566
    {2.675, 0, 2, "2.67"},     // 2.67499999999999982236431605997495353221893310546875
    {1.005, 0, 2, "1.00"},     // 1.00499999999999989341858963598497211933135986328125
    {99999999999.95, 0, 2, "100000000000.00"},
    {0.1, 0, 12, "0.10000000000"},  // more than 11 decimals count as 11
    {1.0 / 3, 0, 11, "0.33333333333"},
    {2.0 / 3, 0, 11, "0.66666666667"},
    {1e-12, 0, 11, "0.00000000000"},
    {6e-12, 0, 11, "0.00000000001"},
    {0.000123456789012345, 0, 11, "0.00012345679"},
    {1.7e38, 0, 2, "170000000000000000000000000000000000000.00"},
    {-1.7e38, 0, 11, "-170000000000000000000000000000000000000.00000000000"},
    {1e-39, 0, 11, "0.00000000000"},
    {-1e-300, 0, 2, "-0.00"},
    {42, 10, 0, "        42"},
    {42, -5, 1, "42.0"},
    {100, 0, 0, "100"},
    {-0.0, 6, 2, "  0.00"},             // no sign for negative zero
    {-1e-5, 0, 3, "-0.000"},            // below 2^-11: nothing shows, the sign stays
    {5e-5, 0, 4, "0.0001"},             // 5.00000000000000023960868e-05
    {0.00048828125, 0, 4, "0.0005"},    // 2^-11 exactly
    {0.0005, 0, 3, "0.001"},            // 5.00000000000000010408341e-04
    {0.9995, 0, 3, "1.000"},            // 0.99950000000000005507: the carry into the whole part
    {999999999.5, 0, 0, "1000000000"},  // the largest rounded units, 10^9
    {99999999.995, 17, 1, "      100000000.0"},
};

TEST(WriteReal, Table) {
  for (const real_case& c : cases) {
    EXPECT_EQ(written(c.value, c.width, c.decimals), c.text)
        << "value " << c.value << " width " << c.width << " decimals " << c.decimals;
  }
}

TEST(WriteReal, LargestRealInFull) {
  const double largest = std::ldexp(1.0, 127) - std::ldexp(1.0, 87);
  EXPECT_EQ(written(-largest, 0, 11), "-170141183460000000000000000000000000000.00000000000");
}

std::string zeros(std::size_t n) { return std::string(n, '0'); }

// Every finite double is written in full, however long its text: 11
// significant digits, then zeros up to the point and the decimals.
TEST(WriteReal, TheWholeTextOfEveryFiniteDouble) {
  const double most = std::numeric_limits<double>::max();  // 1.7976931348623157e308
  const double least = std::numeric_limits<double>::denorm_min();
  const std::string most_text = "17976931349" + zeros(298);
  struct long_case {
    double value;
    std::int32_t width;
    std::int32_t decimals;
    std::string text;
  };
  const long_case long_cases[] = {
      {1e300, 0, 3, "1" + zeros(300) + ".000"},
      {-1e300, 0, 11, "-1" + zeros(300) + "." + zeros(11)},
      {most, 0, 0, most_text},
      {most, 0, 11, most_text + "." + zeros(11)},
      {-most, 0, 11, "-" + most_text + "." + zeros(11)},  // the longest text, 322 characters
      {-most, 322, 11, "-" + most_text + "." + zeros(11)},
      {-most, 323, 11, " -" + most_text + "." + zeros(11)},
      {-most, 400, 11, std::string(78, ' ') + "-" + most_text + "." + zeros(11)},
      {-most, std::numeric_limits<std::int32_t>::min(), 11, "-" + most_text + "." + zeros(11)},
      {-most, 0, std::numeric_limits<std::int32_t>::max(), "-" + most_text + "." + zeros(11)},
      {-most, 0, std::numeric_limits<std::int32_t>::min(), "-" + most_text},
      {-most, 0, -1, "-" + most_text},
      {least, 0, 11, "0.00000000000"},
      {-least, 0, 11, "-0.00000000000"},
      {-least, 0, 0, "-0"},
      {least, 20, std::numeric_limits<std::int32_t>::max(), "       0.00000000000"},
      {1e17, 0, 0, "100000000000000000"},  // 11 digits, then zeros alone
      {123456789012345678.0, 20, 1, "123456789010000000.0"},
  };
  for (const long_case& c : long_cases) {
    EXPECT_EQ(written(c.value, c.width, c.decimals), c.text)
        << "value " << c.value << " width " << c.width << " decimals " << c.decimals;
  }
  // The longest text fills the whole room the library keeps for one.
  std::array<char, console::detail::longest_real_text> text{};
  const char* const start = console::detail::lay_out_real(-most, 11, text.data() + text.size());
  EXPECT_EQ(start, text.data());
  EXPECT_EQ(std::string(text.data(), text.size()), "-" + most_text + "." + zeros(11));
}

// No real holds these, but a double can: each is written as what it is, in
// its field like any other text.
TEST(WriteReal, InfinitiesAndNaN) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(written(inf, 0, 2), "Inf");
  EXPECT_EQ(written(-inf, 0, 2), "-Inf");
  EXPECT_EQ(written(nan, 0, 2), "NaN");
  EXPECT_EQ(written(-nan, 0, 2), "NaN");  // no sign: a NaN has no magnitude to sign
  EXPECT_EQ(written(inf, 6, 11), "   Inf");
  EXPECT_EQ(written(-inf, 6, 0), "  -Inf");
  EXPECT_EQ(written(nan, 4, 2), " NaN");
}

TEST(WriteReal, NothingAtAllWhileAnErrorIsPending) {
  scripted::begin("x\r\n");
  EXPECT_EQ(scripted::run([] {
              static_cast<void>(console::read_integer());
              console::write_real(3.5, 10, 2);
              console::end_statement(console::output);
            }),
            console::detail::active_policy.bits == 16 ? 106 : 1);
  EXPECT_EQ(scripted::recorded().out.find("3.50"), std::string::npos);
  EXPECT_EQ(scripted::recorded().out.find("      "), std::string::npos);
}

// The text by the rule, from glibc's exact decimal expansion of the double
// (a double has at most 767 significant digits, so nothing is rounded away):
// the first 12 significant digits, cut, are rounded half up at the place of
// the last shown digit, the d-th decimal but never below the 11th significant
// digit; the rounded number is then written with d decimals.
std::string oracle(double value, int width, int decimals) {
  const int d = std::min(decimals, 11);
  static std::array<char, 1000> expansion;
  std::snprintf(expansion.data(), expansion.size(), "%.780e", std::fabs(value));
  std::uint64_t first12 = 0;  // the first 12 significant digits as an integer
  for (const int p : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
    first12 =
        first12 * 10 + static_cast<std::uint64_t>(expansion[static_cast<std::size_t>(p)] - '0');
  }
  const int e = value == 0 ? 0 : std::atoi(std::strchr(expansion.data(), 'e') + 1);
  const int place = std::max(-d, e - 10);  // power of ten of the last shown digit
  const int cut = place - (e - 11);        // digits of first12 below that place, 1 or more
  std::uint64_t rounded = 0;
  if (cut <= 12) {
    std::uint64_t unit = 1;
    for (int n = 0; n < cut; ++n) {
      unit *= 10;
    }
    rounded = (first12 + unit / 2) / unit;
  }
  // rounded * 10^place, in units of 10^-d.
  std::string units =
      std::to_string(rounded) + std::string(static_cast<std::size_t>(place + d), '0');
  units.erase(0, std::min(units.find_first_not_of('0'), units.size()));
  if (units.size() < static_cast<std::size_t>(d) + 1) {
    units.insert(0, static_cast<std::size_t>(d) + 1 - units.size(), '0');
  }
  std::string text = value < 0 ? "-" : "";
  text += units.substr(0, units.size() - static_cast<std::size_t>(d));
  if (d > 0) {
    text += "." + units.substr(units.size() - static_cast<std::size_t>(d));
  }
  if (width > 0 && static_cast<std::size_t>(width) > text.size()) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

TEST(WriteReal, OracleAgreesWithTheTable) {
  for (const real_case& c : cases) {
    if (std::fabs(c.value) < 1e40) {
      EXPECT_EQ(oracle(c.value, c.width, c.decimals), c.text) << "value " << c.value;
    }
  }
}

// Where the number of digits changes and where the digits are taken by a
// narrower or a wider exact sum: powers of ten and of two and the doubles
// next to them, from well below 10^-11 to 2^128.
TEST(WriteReal, PowersOfTenAndTwoAndTheirNeighboursAgreeWithTheExactExpansion) {
  std::vector<double> values;
  const auto with_neighbours = [&](double v) {
    values.push_back(v);
    values.push_back(std::nextafter(v, 0.0));
    values.push_back(std::nextafter(v, HUGE_VAL));
  };
  for (int k = -16; k <= 38; ++k) {
    with_neighbours(std::strtod(("1e" + std::to_string(k)).c_str(), nullptr));
    with_neighbours(std::strtod(("9.999999999995e" + std::to_string(k)).c_str(), nullptr));
  }
  for (int k = -60; k <= 128; ++k) {
    with_neighbours(std::ldexp(1.0, k));
  }
  for (const double v : values) {
    for (const int d : {0, 2, 3, 4, 11}) {
      EXPECT_EQ(written(v, 0, d), oracle(v, 0, d)) << std::hexfloat << v << " decimals " << d;
      EXPECT_EQ(written(-v, 0, d), oracle(-v, 0, d)) << std::hexfloat << -v << " decimals " << d;
    }
  }
}

// Random doubles in three shapes, with random widths and decimals.
TEST(WriteReal, RandomDoublesAgreeWithTheExactExpansion) {
  std::mt19937_64 random(20261222);
  const double largest = std::ldexp(1.0, 127) - std::ldexp(1.0, 87);
  std::uniform_int_distribution<int> decimals(0, 13);
  std::uniform_int_distribution<int> width(-2, 70);
  std::uniform_int_distribution<int> binary_exponent(-128, 126);
  std::uniform_int_distribution<int> digit_count(1, 14);
  std::uniform_int_distribution<int> decimal_exponent(-16, 14);
  int failures = 0;
  int checked = 0;
  for (int n = 0; n < 150000 && failures < 20; ++n) {
    double value = 0;
    switch (n % 3) {
      case 0: {  // spread over the exponent range of the 16-bit real
        const double fraction = 1.0 + std::ldexp(static_cast<double>(random() >> 12U), -52);
        value = std::ldexp(fraction, binary_exponent(random));
        break;
      }
      case 1: {  // any double the 16-bit real can hold, subnormals included
        std::uint64_t bits = random();
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value) || std::fabs(value) > largest) {
          value = std::ldexp(value, -900);
        }
        break;
      }
      default: {  // short decimals, which often lie near a rounding boundary
        std::string digits;
        for (int k = digit_count(random); k > 0; --k) {
          digits += static_cast<char>('0' + random() % 10);
        }
        digits += "e" + std::to_string(decimal_exponent(random));
        value = std::strtod(digits.c_str(), nullptr);
        break;
      }
    }
    if ((random() & 1U) != 0) {
      value = -value;
    }
    if (!std::isfinite(value) || std::fabs(value) > largest) {
      continue;
    }
    const int w = width(random);
    const int d = decimals(random);
    const std::string expected = oracle(value, w, d);
    const std::string found = written(value, w, d);
    ++checked;
    if (found != expected) {
      ++failures;
      ADD_FAILURE() << std::hexfloat << value << std::defaultfloat << " (" << value << ") width "
                    << w << " decimals " << d << ": expected \"" << expected << "\", found \""
                    << found << "\"";
    }
  }
  EXPECT_GT(checked, 140000);
}

// Doubles of every exponent, the subnormals and the largest included, where
// the texts run to hundreds of characters.
TEST(WriteReal, DoublesOfTheWholeRangeAgreeWithTheExactExpansion) {
  std::vector<double> values = {std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min()};
  for (int k = -324; k <= 308; ++k) {
    for (const char* digits : {"1e", "9.999999999995e"}) {
      values.push_back(std::strtod((digits + std::to_string(k)).c_str(), nullptr));
    }
  }
  std::mt19937_64 random(20261225);
  for (int n = 0; n < 4000; ++n) {
    std::uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
  }
  // (9.999999999995e308 and a random NaN or infinity have no decimal expansion.)
  std::erase_if(values, [](double v) { return !std::isfinite(v); });
  int failures = 0;
  for (const double v : values) {
    for (const int d : {0, 2, 11}) {
      const std::string expected = oracle(v, 0, d);
      const std::string found = written(v, 0, d);
      if (found != expected && ++failures <= 20) {
        ADD_FAILURE() << std::hexfloat << v << " decimals " << d << ": expected \"" << expected
                      << "\", found \"" << found << "\"";
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
