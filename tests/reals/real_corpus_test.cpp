// Accuracy of the 16-bit real syntax on the float-parsing corpus: every line
// holds a decimal string and its correctly rounded binary forms. Whatever the
// syntax accepts within the range of the 16-bit real must be within one unit
// in the last place of the correctly rounded double; below the smallest real
// it must read as 0.
//
// The corpus folder is the program's first argument (its data/*.txt files).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "console/number.hpp"

namespace {

std::filesystem::path corpus;

struct tally {
  std::size_t lines = 0;
  std::size_t not_a_number = 0;
  std::size_t out_of_range = 0;
  std::size_t below_smallest = 0;  // accepted and read as 0
  std::size_t checked = 0;         // accepted, within range, compared
  std::size_t exact = 0;
};

double from_bits(const std::string& hex) {
  const std::uint64_t bits = std::stoull(hex, nullptr, 16);
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// What the limits of the syntax make of a corpus string (all of them are
// decimal: digits, a point, an exponent): whether its exponent, its scale or
// its count of significant digits puts it out of range, whatever its value.
struct shape {
  bool decimal = false;  // sign, digits, optional point and digits, optional decimal exponent
  bool beyond_limits = false;
  std::size_t significant = 0;
};

shape shape_of(const std::string& text) {
  shape s;
  std::size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
  std::size_t significant_start = std::string::npos;
  long after_point = 0;
  bool point = false;
  std::size_t digits = 0;
  for (; i < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[i])) != 0 || text[i] == '.');
       ++i) {
    if (text[i] == '.') {
      if (point) {
        return s;
      }
      point = true;
      continue;
    }
    ++digits;
    after_point += point ? 1 : 0;
    if (text[i] != '0' && significant_start == std::string::npos) {
      significant_start = digits;
    }
  }
  s.significant = significant_start == std::string::npos ? 0 : digits - significant_start + 1;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    const std::string e = text.substr(i + 1);
    const std::size_t sign = !e.empty() && (e[0] == '+' || e[0] == '-') ? 1 : 0;
    if (e.size() == sign || e.find_first_not_of("0123456789", sign) != std::string::npos) {
      return s;
    }
    const std::size_t first = std::min(e.find_first_not_of('0', sign), e.size());
    const bool long_exponent = e.size() - first > 6;  // leading zeros do not count
    exponent = long_exponent ? (e[0] == '-' ? -1000000 : 1000000) : std::stol(e);
    i = text.size();
  }
  if (i != text.size() || digits + (point ? 1U : 0U) == 0) {
    return s;
  }
  s.decimal = true;
  const long scale = exponent - after_point;
  s.beyond_limits = exponent < -63 || exponent > 63 || scale < -74 || scale > 38;
  return s;
}

// Distance in units in the last place between two finite doubles of one sign.
std::uint64_t ulps(double a, double b) {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::memcpy(&x, &a, sizeof a);
  std::memcpy(&y, &b, sizeof b);
  return x > y ? static_cast<std::uint64_t>(x - y) : static_cast<std::uint64_t>(y - x);
}

TEST(RealCorpus, AcceptedValuesWithinOneUlpOfTheCorrectlyRoundedDouble) {
  if (corpus.empty() || !std::filesystem::is_directory(corpus / "data")) {
    GTEST_SKIP() << "no float-parsing corpus at \"" << corpus.string()
                 << "\": it is the folder parse-number-fxx/ of the shared test data, which lies"
                    " in ../shared/data/ beside the source tree (configure with"
                    " -DCONSOLE_SHARED_DATA=DIR to name another place)";
  }
  const double largest = std::ldexp(1.0, 127) - std::ldexp(1.0, 87);
  const double smallest = std::ldexp(1.0, -128);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(corpus / "data")) {
    if (entry.path().extension() == ".txt") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  tally t;
  std::size_t failures = 0;
  for (const auto& file : files) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      // "HHHH HHHHHHHH HHHHHHHHHHHHHHHH string": f16, f32 and f64 bits.
      ASSERT_GT(line.size(), 31U) << file << ": " << line;
      ++t.lines;
      const double expected = from_bits(line.substr(14, 16));
      const std::string text = line.substr(31);
      const auto r = console::detail::parse_real16(
          {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
      const shape s = shape_of(text);
      const double magnitude = std::fabs(expected);
      if (r.error == console::detail::parse_error::not_a_number) {
        ++t.not_a_number;
        EXPECT_FALSE(s.decimal) << file.filename() << ": " << text << " refused as not a number";
        continue;
      }
      EXPECT_TRUE(s.decimal) << file.filename() << ": " << text << " taken for a number";
      if (r.error == console::detail::parse_error::out_of_range) {
        ++t.out_of_range;
        // The value, the exponent, the scale or the digit-by-digit value (39
        // or more significant digits) must be what puts it out of range.
        if (!(s.beyond_limits || s.significant >= 39 || magnitude > largest) && failures++ < 20) {
          ADD_FAILURE() << file.filename() << ": " << text << " refused as out of range";
        }
        continue;
      }
      if ((s.beyond_limits || s.significant >= 40) && failures++ < 20) {
        ADD_FAILURE() << file.filename() << ": " << text
                      << " accepted beyond the limits of the syntax";
      }
      if (magnitude < smallest || (magnitude == smallest && r.value == 0)) {
        ++t.below_smallest;
        if (r.value != 0 && failures++ < 20) {
          ADD_FAILURE() << file.filename() << ": " << text
                        << " is below the smallest real, read as " << r.value;
        }
        continue;
      }
      ASSERT_LE(magnitude, largest) << text << " accepted beyond the largest real";
      ++t.checked;
      const bool same_sign = std::signbit(r.value) == std::signbit(expected);
      const std::uint64_t distance = same_sign ? ulps(r.value, expected) : UINT64_MAX;
      t.exact += distance == 0 ? 1U : 0U;
      if (distance > 1 && failures++ < 20) {
        ADD_FAILURE() << std::hexfloat << file.filename() << ": " << text << " read as " << r.value
                      << ", correctly rounded " << expected;
      }
    }
  }
  EXPECT_GT(t.checked, 0U);
  const double share =
      t.checked == 0 ? 0 : 100.0 * static_cast<double>(t.exact) / static_cast<double>(t.checked);
  std::cout << "corpus lines " << t.lines << ": checked " << t.checked << ", exact " << t.exact
            << " (" << share << "%), read as 0 below the smallest real " << t.below_smallest
            << ", out of range " << t.out_of_range << ", not a number " << t.not_a_number << "\n";
  RecordProperty("checked", static_cast<int>(t.checked));
  RecordProperty("exact", static_cast<int>(t.exact));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1) {
    corpus = argv[1];
  }
  return RUN_ALL_TESTS();
}
