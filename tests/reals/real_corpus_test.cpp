// Accuracy of the 16-bit real syntax on the float-parsing corpus: every line
// holds a decimal string and its correctly rounded binary forms. Whatever the
// syntax accepts within the range of the 16-bit real must be within one unit
// in the last place of the correctly rounded double; below the smallest real
// it must read as 0.
//
// The corpus folder is the program's first argument (its data/*.txt files).
#include <gtest/gtest.h>

#include <algorithm>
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
                 << "\" (give its folder as the first argument)";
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
      if (r.error == console::detail::parse_error::not_a_number) {
        ++t.not_a_number;
        continue;
      }
      if (r.error == console::detail::parse_error::out_of_range) {
        ++t.out_of_range;
        continue;
      }
      const double magnitude = std::fabs(expected);
      if (magnitude < smallest || (magnitude == smallest && r.value == 0)) {
        ++t.below_smallest;
        if (r.value != 0 && failures++ < 20) {
          ADD_FAILURE() << file.filename() << ": " << text << " is below the smallest real, read as "
                        << r.value;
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
  const double share = t.checked == 0 ? 0 : 100.0 * static_cast<double>(t.exact) / static_cast<double>(t.checked);
  std::cout << "corpus lines " << t.lines << ": checked " << t.checked << ", exact " << t.exact << " ("
            << share << "%), read as 0 below the smallest real " << t.below_smallest << ", out of range "
            << t.out_of_range << ", not a number " << t.not_a_number << "\n";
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
