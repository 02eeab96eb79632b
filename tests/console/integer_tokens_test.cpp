// Integer tokens of both variants: the syntax, the range, and what a read
// of such a token leaves in pending_error and in the input.
#include <gtest/gtest.h>

#include <string>

#include "console/number.hpp"
#include "console/policy.hpp"
#include "scripted_host.hpp"

#include <console/console>

namespace {

using console::detail::parse_error;

// Checks one table of integer tokens at two levels: parse_integer on the raw bytes, then
// read_integer on scripted input. The parser tells a malformed token from one that is out of
// range, while a read turns both into the value 0 with error 106 pending. A row holds a result for
// each variant, and expected() picks the one for the active policy. The last test narrows read
// values to 16 bits instead.
struct expectation {
  std::int32_t value;
  parse_error error;
};

struct token_case {
  const char* token;
  expectation in16;
  expectation in32;
};

constexpr parse_error ok = parse_error::none;
constexpr parse_error nan_ = parse_error::not_a_number;
constexpr parse_error range = parse_error::out_of_range;

// Decimal tokens must fit a signed 32-bit value, while hexadecimal ones may fill all 32 bits, so
// $FFFFFFFF is -1. Leading zeros do not count towards the range, but $100000000 needs a 33rd bit.
// A bad character outweighs overflow: 99999999999a is not a number. The x prefixes are accepted in
// the 32-bit column alone.
constexpr token_case cases[] = {
    {"0", {0, ok}, {0, ok}},
    {"+5", {5, ok}, {5, ok}},
    {"-0", {0, ok}, {0, ok}},
    {"007", {7, ok}, {7, ok}},
    {"-12", {-12, ok}, {-12, ok}},
    {"2147483647", {2147483647, ok}, {2147483647, ok}},
    {"-2147483648", {INT32_MIN, ok}, {INT32_MIN, ok}},
    {"2147483648", {0, range}, {0, range}},
    {"-2147483649", {0, range}, {0, range}},
    {"00000000000000000000002147483647", {2147483647, ok}, {2147483647, ok}},
    {"99999999999", {0, range}, {0, range}},
    {"$1F", {31, ok}, {31, ok}},
    {"$1f", {31, ok}, {31, ok}},
    {"-$10", {-16, ok}, {-16, ok}},
    {"+$10", {16, ok}, {16, ok}},
    {"$FFFFFFFF", {-1, ok}, {-1, ok}},
    {"$80000000", {INT32_MIN, ok}, {INT32_MIN, ok}},
    {"-$80000000", {INT32_MIN, ok}, {INT32_MIN, ok}},
    {"$7FFFFFFF", {INT32_MAX, ok}, {INT32_MAX, ok}},
    {"$000000000FFFFFFFF", {-1, ok}, {-1, ok}},
    {"$100000000", {0, range}, {0, range}},
    {"$", {0, nan_}, {0, nan_}},
    {"-$", {0, nan_}, {0, nan_}},
    {"$G", {0, nan_}, {0, nan_}},
    {"0x1F", {0, nan_}, {31, ok}},
    {"0X1F", {0, nan_}, {31, ok}},
    {"x1F", {0, nan_}, {31, ok}},
    {"X1f", {0, nan_}, {31, ok}},
    {"-0x10", {0, nan_}, {-16, ok}},
    {"0x", {0, nan_}, {0, nan_}},
    {"x", {0, nan_}, {0, nan_}},
    {"0xFFFFFFFF", {0, nan_}, {-1, ok}},
    {"0x100000000", {0, nan_}, {0, range}},
    {"$0x1", {0, nan_}, {0, nan_}},
    {"12a", {0, nan_}, {0, nan_}},
    {"12abc", {0, nan_}, {0, nan_}},
    {"1.5", {0, nan_}, {0, nan_}},
    {"1,5", {0, nan_}, {0, nan_}},
    {"--1", {0, nan_}, {0, nan_}},
    {"+-1", {0, nan_}, {0, nan_}},
    {"+", {0, nan_}, {0, nan_}},
    {"-", {0, nan_}, {0, nan_}},
    {"1e3", {0, nan_}, {0, nan_}},
    {"99999999999a", {0, nan_}, {0, nan_}},
    {"\xD0\x9F", {0, nan_}, {0, nan_}},
};

expectation expected(const token_case& c) {
  return console::detail::active_policy.bits == 16 ? c.in16 : c.in32;
}

// The span points into the string without copying, so the string must outlive it. Bytes are viewed
// as unsigned, which keeps 0xD0 from turning negative.
std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(IntegerTokens, ParseTellsNotANumberFromOutOfRange) {
  for (const token_case& c : cases) {
    const std::string token = c.token;
    const auto r =
        console::detail::parse_integer(bytes(token), console::detail::active_policy.hex_x_prefixes);
    const expectation e = expected(c);
    EXPECT_EQ(r.error, e.error) << "token " << token;
    // The value is compared in the failing rows too: a token that is refused must give 0 and not
    // the digits gathered so far.
    EXPECT_EQ(r.value, e.value) << "token " << token;
  }
}

TEST(IntegerTokens, ReadGivesTheValueOr106) {
  for (const token_case& c : cases) {
    // A pending error makes later reads do nothing, so without a fresh begin the first bad token
    // would spoil the rows after it.
    scripted::begin(std::string(c.token) + "\r\n");
    const expectation e = expected(c);
    EXPECT_EQ(console::read_integer(), e.value) << "token " << c.token;
    EXPECT_EQ(console::pending_error(), e.error == ok ? 0U : 106U) << "token " << c.token;
  }
}

TEST(IntegerTokens, SixteenBitProgramsKeepTheLow16Bits) {
  struct narrowing {
    const char* typed;
    std::int16_t kept;
  };
  constexpr narrowing table[] = {
      {"40000", -25536}, {"65536", 0},      {"70000", 4464},
      {"-40000", 25536}, {"32768", -32768}, {"65537", 1},
  };
  for (const narrowing& n : table) {
    scripted::begin(n.typed);
    // The read gives the full 32-bit value and the cast drops the upper half: 40000 - 65536 =
    // -25536, and 70000 - 65536 = 4464.
    EXPECT_EQ(static_cast<std::int16_t>(console::read_integer()), n.kept) << n.typed;
  }
}

}  // namespace
