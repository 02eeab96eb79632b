// The value of a real token is the double nearest to it, whether it is read by
// the short route (few digits, a small power of ten) or the long one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <string>

#include "console/number.hpp"
#include "console/policy.hpp"

namespace {

TEST(RealValues, TokensReadAsTheNearestDouble) {
  const char* const tokens[] = {
      "0.1",
      "-2.5",
      "7.126",
      "1234.5",
      "4.35",
      "2.675",
      "0.000001",
      "3e-5",
      "123456789012345",      // 15 digits
      "1234567890123456",     // 16 digits
      "9007199254740993",     // 2^53 + 1, halfway between two doubles
      "123456789012345e-22",  // the smallest power of ten of the short route
      "123456789012345e-23",  // one past it
      "1e22",
      "1e23",
      "8.5e21",
      "0.30000000000000004",
      "1.00000000000000011102230246251565",
  };
  for (const char* t : tokens) {
    const std::string token(t);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(token.data()),
                                              token.size());
    const console::detail::real_result r = console::detail::active_policy.parse_real(bytes);
    EXPECT_EQ(r.error, console::detail::parse_error::none) << token;
    EXPECT_EQ(r.value, std::strtod(token.c_str(), nullptr)) << token;
  }
}

}  // namespace
