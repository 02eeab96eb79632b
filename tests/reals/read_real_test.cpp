// Which number tokens the 32-bit read_real accepts, and how a statement
// reads them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <console/console>

#include "scripted_host.hpp"

namespace {

struct read_outcome {
  double value;
  std::uint32_t error;
};

read_outcome read_real_from(std::string_view input) {
  scripted::begin(std::string(input));
  const double value = console::read_real();
  return {value, console::pending_error()};
}

struct token_case {
  std::string_view token;
  std::uint32_t error;  // 0 accepted, 106 rejected
};

// The first 59 digits of the largest 80-bit extended value,
// 1.18973149535723176502126385303097...e4932, and the same plus one in the
// last place; with "e4874" each is a token of 64 characters whose value lies
// just below and just above the limit.
constexpr std::string_view just_below_limit =
    "11897314953572317650212638530309702051690633222946242004403e4874";
constexpr std::string_view just_above_limit =
    "11897314953572317650212638530309702051690633222946242004404e4874";

TEST(RealSyntax, TokensAcceptedAndRejected) {
  const token_case cases[] = {
      // An empty mantissa is 0.
      {"E5", 0},
      {"e-5", 0},
      {".", 0},
      {"-.", 0},
      {"+.", 0},
      {"+E5", 0},
      {".e5", 0},
      // The usual forms.
      {"5.", 0},
      {".5", 0},
      {"-2.5", 0},
      {"1e3", 0},
      {"1E+3", 0},
      {"1e-3", 0},
      {"007", 0},
      {"0.0", 0},
      // No range of its own below the extended type's: far beyond the
      // 16-bit and the double limits.
      {"1e400", 0},
      {"1E64", 0},
      {"0E39", 0},
      {"1e4932", 0},
      {"-1e4932", 0},
      {"123456789012345678901234567890123456789012345678901234567890", 0},
      {"1e-400", 0},
      {"1e-99999", 0},
      {"1e-99999999999999999999", 0},
      {"0e99999999999999999999", 0},
      // Near the largest extended value, digits beyond its first 21 included.
      {"1.18973149535723176502e4932", 0},
      {"1.18973149535723176502126385303e4932", 0},
      {".0001e4936", 0},
      {"10000e4928", 0},
      {just_below_limit, 0},
      // Beyond it.
      {just_above_limit, 106},
      {"1.18973149535723176502126385304e4932", 106},
      {"-1.18973149535723176502126385304e4932", 106},
      {"1.2e4932", 106},
      {"12000e4928", 106},
      {"1e4933", 106},
      {"1e99999999999999999999", 106},
      // Nothing after the sign.
      {"-", 106},
      {"+", 106},
      // An exponent without digits.
      {"1e", 106},
      {"1E", 106},
      {"E", 106},
      {"1e+", 106},
      {"1e-", 106},
      {"e+", 106},
      {".e", 106},
      // The exponent is decimal only.
      {"1E$A", 106},
      {"1e0x1", 106},
      // Any other character.
      {"abc", 106},
      {"1,5", 106},
      {"1.2.3", 106},
      {"1e5.5", 106},
      {"1ee5", 106},
      {"--1", 106},
      {"+-1", 106},
      {"12a", 106},
      {"$5", 106},
      {"0x1F", 106},
      {"inf", 106},
      {"nan", 106},
      {"1e5x", 106},
      {"5-", 106},
  };
  for (const token_case& c : cases) {
    const read_outcome r = read_real_from(std::string(c.token) + "\r\n");
    EXPECT_EQ(r.error, c.error) << "token: " << c.token;
    if (r.error != 0) {
      EXPECT_EQ(r.value, 0.0) << "token: " << c.token;
    }
  }
}

TEST(RealSyntax, ValuesOfShortTokens) {
  const struct {
    std::string_view token;
    double value;
  } cases[] = {
      {"E5", 0.0},    {".", 0.0},      {"-.", 0.0},      {"5.", 5.0},    {".5", 0.5},
      {"-2.5", -2.5}, {"1e3", 1000.0}, {"1E+3", 1000.0}, {"25e-1", 2.5},
  };
  for (const auto& c : cases) {
    const read_outcome r = read_real_from(std::string(c.token) + "\r\n");
    EXPECT_EQ(r.error, 0U) << "token: " << c.token;
    EXPECT_EQ(r.value, c.value) << "token: " << c.token;
  }
}

TEST(RealSyntax, EndOfInputBeforeATokenIsZeroWithoutError) {
  for (const std::string_view input : {std::string_view(""), std::string_view(" \r\n\r\n\t"),
                                       std::string_view("\x1a"
                                                        "5\r\n")}) {
    const read_outcome r = read_real_from(input);
    EXPECT_EQ(r.value, 0.0) << "input: " << input;
    EXPECT_EQ(r.error, 0U) << "input: " << input;
  }
}

TEST(RealSyntax, TheBlankAfterARealEndsItsToken) {
  scripted::begin("2.5 7\r\n");
  EXPECT_EQ(console::read_real(), 2.5);
  EXPECT_EQ(console::read_integer(), 7);
  EXPECT_EQ(console::pending_error(), 0U);
}

TEST(RealSyntax, ARejectedTokenStopsTheRunWithTheReport) {
  scripted::begin("1e\r\n");
  const std::optional<int> code = scripted::run([] {
    static_cast<void>(console::read_real());
    console::end_statement(console::input);
  });
  EXPECT_EQ(code, 1);
  const std::string& err = scripted::recorded().err;
  EXPECT_TRUE(err.starts_with("Exception EInOutError in module divisors at ")) << err;
  EXPECT_TRUE(err.ends_with(".\r\nInvalid numeric input.\r\n\r\n")) << err;
}

}  // namespace
