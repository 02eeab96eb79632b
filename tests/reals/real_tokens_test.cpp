// Real tokens of both variants: the syntax, the limits of the 16-bit real, the
// 64-character token, and what a read of such a token leaves behind.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/number.hpp"
#include "console/policy.hpp"
#include "console/real_digits.hpp"
#include "scripted_host.hpp"

#include <console/console>

namespace {

using console::detail::parse_error;

bool sixteen_bit() { return console::detail::active_policy.bits == 16; }

struct expectation {
  double value;
  parse_error error;
  bool any_value = false;  // accepted, but the value is no one's concern
};

struct token_case {
  std::string token;
  expectation in16;
  expectation in32;
};

constexpr parse_error ok = parse_error::none;
constexpr parse_error nan_ = parse_error::not_a_number;
constexpr parse_error range = parse_error::out_of_range;
constexpr expectation not_a_number{0, nan_};
constexpr expectation out_of_range{0, range};
constexpr expectation accepted{0, ok, true};

// 2^127 * (1 - 2^-40), the largest 16-bit real, and 2^-128, the smallest
// non-zero one, both exact doubles.
const double largest = std::ldexp(1.0, 127) - std::ldexp(1.0, 87);
const double smallest = std::ldexp(1.0, -128);

std::string zeros(std::size_t n) { return std::string(n, '0'); }

const token_case cases[] = {
    // The forms of a mantissa.
    {"5", {5, ok}, {5, ok}},
    {"5.", {5, ok}, {5, ok}},
    {".5", {0.5, ok}, {0.5, ok}},
    {".", {0, ok}, {0, ok}},
    {"-.", {0, ok}, {0, ok}},
    {"-2.5", {-2.5, ok}, {-2.5, ok}},
    {"+2.5", {2.5, ok}, {2.5, ok}},
    {"007.250", {7.25, ok}, {7.25, ok}},
    {"0.1", {0.1, ok}, {0.1, ok}},
    {"7.126", {7.126, ok}, {7.126, ok}},
    {"-3.338", {-3.338, ok}, {-3.338, ok}},
    // One division or product of exact doubles, rounded twice where doubles
    // are computed wider (x87), lands on the far side of the nearest double.
    {"731.670929229715", {0x1.6dd5e1024dc73p+9, ok}, {0x1.6dd5e1024dc73p+9, ok}},
    {"0.84175960598631", {0x1.aefb1d759c2f3p-1, ok}, {0x1.aefb1d759c2f3p-1, ok}},
    {"-6306.52254255455", {-0x1.8a285c5594e8fp+12, ok}, {-0x1.8a285c5594e8fp+12, ok}},
    {"95297879.6740456", {0x1.6b8855eb23903p+26, ok}, {0x1.6b8855eb23903p+26, ok}},
    {"732069310253404E16", {0x1.7199bd9e95693p+102, ok}, {0x1.7199bd9e95693p+102, ok}},
    {"579073637850005E20", {0x1.64e1b5f8e03f5p+115, ok}, {0x1.64e1b5f8e03f5p+115, ok}},
    // Exponents: the full integer syntax in the 16-bit variant, decimal in the 32-bit one.
    {"1e3", {1000, ok}, {1000, ok}},
    {"1E+3", {1000, ok}, {1000, ok}},
    {"2.5e-1", {0.25, ok}, {0.25, ok}},
    {"1E$A", {1e10, ok}, not_a_number},
    {"1E-$A", {1e-10, ok}, not_a_number},
    {"1E$FFFFFFFF", {0.1, ok}, not_a_number},
    {"1E0x1", not_a_number, not_a_number},
    {"1E63", out_of_range, {1e63, ok}},
    {"1E64", out_of_range, {1e64, ok}},
    {"1E-63", {0, ok}, {1e-63, ok}},
    {"1E-64", out_of_range, {1e-64, ok}},
    {"1E2147483648", out_of_range, out_of_range},
    // The 32-bit variant accepts the extended range; beyond a double a value
    // is an infinity, below the smallest double it is 0.
    {"1e400", out_of_range, {HUGE_VAL, ok}},
    {"-1e400", out_of_range, {-HUGE_VAL, ok}},
    {"1e-400", out_of_range, {0, ok}},
    {"-1e-400", out_of_range, {0, ok}},
    {"1.18973149535723176502E4932", out_of_range, {HUGE_VAL, ok}},
    {"1.18973149535723176503E4932", out_of_range, out_of_range},
    {"1e5000", out_of_range, out_of_range},
    // The largest real and the scale.
    {"1.7E38", {1.7e38, ok}, {1.7e38, ok}},
    {"-1.7E38", {-1.7e38, ok}, {-1.7e38, ok}},
    {"2E38", out_of_range, {2e38, ok}},
    {"10E37", {1e38, ok}, {1e38, ok}},
    {"20E37", out_of_range, {2e38, ok}},
    {"1E38", {1e38, ok}, {1e38, ok}},
    {"0.1E39", {1e38, ok}, {1e38, ok}},
    {"0E38", {0, ok}, {0, ok}},
    {"0E39", out_of_range, {0, ok}},
    {"170141183460314489226776631181521715200", {largest, ok}, {largest, ok}},
    {"-170141183460314489226776631181521715200", {-largest, ok}, {-largest, ok}},
    {"170141183460314489226776631181521715201", out_of_range, accepted},
    {"1.70141183460314489226776631181521715201E38", out_of_range, accepted},
    // The value built digit by digit must be a real as well, trailing zeros
    // included; leading zeros do not count.
    {"170141183460314489226776631181521715200.0", out_of_range, {largest, ok}},
    {"1." + zeros(40), out_of_range, {1, ok}},
    {"1234567890123456789012345678901234567890", out_of_range, accepted},
    {"0.1234567890123456789012345678901234567890", out_of_range, accepted},
    {"0.12345678901234567890123456789012345678",
     {0.12345678901234567890123456789012345678, ok},
     accepted},
    {"0000000000000000000000000000000000000000001.5", {1.5, ok}, {1.5, ok}},
    {"0." + zeros(40) + "1E38", {1e-3, ok}, {1e-3, ok}},
    // The smallest real; below it a value is 0, and the scale stays within -74..38.
    {"1E-60", {0, ok}, {1e-60, ok}},
    {"-1E-60", {0, ok}, {-1e-60, ok}},
    {"2.9E-39", {0, ok}, {2.9e-39, ok}},
    {"3E-39", {3e-39, ok}, {3e-39, ok}},
    {"0.293873587705571876992184134305561419E-38", {0, ok}, accepted},
    {"0.29387358770557187699218413430556142E-38", {smallest, ok}, accepted},
    {"1E-36", {1e-36, ok}, {1e-36, ok}},
    {"100E-40", {1e-38, ok}, {1e-38, ok}},
    {"0." + zeros(37) + "1E-36", {0, ok}, {1e-74, ok}},
    {"0." + zeros(38) + "1E-36", out_of_range, {1e-75, ok}},
    {"0." + zeros(11) + "E-63", {0, ok}, {0, ok}},
    {"0." + zeros(12) + "E-63", out_of_range, {0, ok}},
    // Not numbers.
    {"E5", not_a_number, {0, ok}},
    {"-E5", not_a_number, {0, ok}},
    {".E5", {0, ok}, {0, ok}},
    {"e", not_a_number, not_a_number},
    {"1e", not_a_number, not_a_number},
    {"1E-", not_a_number, not_a_number},
    {"1E+", not_a_number, not_a_number},
    {"1E$", not_a_number, not_a_number},
    {"1E--1", not_a_number, not_a_number},
    {"1E5x", not_a_number, not_a_number},
    {"1E5.0", not_a_number, not_a_number},
    {"1,5", not_a_number, not_a_number},
    {"1..5", not_a_number, not_a_number},
    {"1.5.", not_a_number, not_a_number},
    {"-", not_a_number, not_a_number},
    {"+", not_a_number, not_a_number},
    {"--1", not_a_number, not_a_number},
    {"abc", not_a_number, not_a_number},
    {"$10", not_a_number, not_a_number},
    {"0x10", not_a_number, not_a_number},
    {"inf", not_a_number, not_a_number},
    {"nan", not_a_number, not_a_number},
    {"1.5x", not_a_number, not_a_number},
};

const expectation& expected(const token_case& c) { return sixteen_bit() ? c.in16 : c.in32; }

std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(RealTokens, ParseTellsNotANumberFromOutOfRange) {
  for (const token_case& c : cases) {
    const auto r = console::detail::active_policy.parse_real(bytes(c.token));
    const expectation& e = expected(c);
    EXPECT_EQ(r.error, e.error) << "token " << c.token;
    if (!e.any_value) {
      EXPECT_EQ(r.value, e.value) << "token " << c.token;
    }
  }
}

TEST(RealTokens, ReadGivesTheValueOr106) {
  for (const token_case& c : cases) {
    ASSERT_LE(c.token.size(), 64U) << "not a token: " << c.token;
    scripted::begin(c.token + "\r\n");
    const expectation& e = expected(c);
    const double value = console::read_real();
    EXPECT_EQ(console::pending_error(), e.error == ok ? 0U : 106U) << "token " << c.token;
    if (e.error != ok || !e.any_value) {
      EXPECT_EQ(value, e.value) << "token " << c.token;
    }
  }
}

TEST(RealTokens, ZeroIsNeverNegative) {
  for (const char* token : {"-0", "-0.0", "-.", "-0E5", "-1E-60"}) {
    const auto r = console::detail::parse_real16(bytes(token));
    EXPECT_EQ(r.error, ok) << token;
    EXPECT_FALSE(std::signbit(r.value)) << token;
  }
}

TEST(RealTokens, SpansLongerThanATokenAreHandledWhole) {
  // The parsers take any span; a mantissa of more significant digits than a
  // token can hold is no real of the 16-bit variant.
  const std::string many = "1" + zeros(99);
  EXPECT_EQ(console::detail::parse_real16(bytes(many)).error, range);
  EXPECT_EQ(console::detail::parse_real16(bytes("0." + many)).error, range);
  const std::string tiny = "0." + zeros(70) + "1E63";
  const auto small = console::detail::parse_real16(bytes(tiny));  // scale -8
  EXPECT_EQ(small.error, ok);
  EXPECT_EQ(small.value, 1e-8);
}

TEST(RealReads, TokenStopsAt64CharactersAndTheRestIsTheNextToken) {
  // 61 leading zeros and 1.5: exactly 64 characters, then a further 7.
  scripted::begin(zeros(61) + "1.57\r\n");
  EXPECT_EQ(console::read_real(), 1.5);
  EXPECT_EQ(console::pending_error(), 0U);
  EXPECT_EQ(console::read_real(), 7);
  EXPECT_EQ(console::pending_error(), 0U);

  // 64 significant digits: too many for the 16-bit real, fine for the 32-bit one.
  scripted::begin("1" + zeros(63) + "5");
  const double first = console::read_real();
  EXPECT_EQ(console::pending_error(), sixteen_bit() ? 106U : 0U);
  if (sixteen_bit()) {
    EXPECT_EQ(first, 0);
    EXPECT_EQ(console::read_real(), 0);  // the statement's later reads do nothing
  } else {
    EXPECT_EQ(console::read_real(), 5);
  }
}

TEST(RealReads, RealAndIntegerOnOneLine) {
  scripted::begin("2.5 7\r\nnext");
  EXPECT_EQ(console::read_real(), 2.5);
  EXPECT_EQ(console::read_integer(), 7);
  EXPECT_EQ(console::pending_error(), 0U);
  console::skip_line();
  EXPECT_EQ(std::string(console::read_text(255).view()), "next");

  // The integer syntax takes no point: the second token is a real's.
  scripted::begin("7 2.5\r\n");
  EXPECT_EQ(console::read_real(), 7);
  EXPECT_EQ(console::read_integer(), 0);
  EXPECT_EQ(console::pending_error(), 106U);
}

TEST(RealReads, BlanksAndLineEndsBeforeTheTokenAndTheEndOfInput) {
  scripted::begin("\r\n\r\n\t 1.25\r\n-3");
  EXPECT_EQ(console::read_real(), 1.25);
  EXPECT_EQ(console::read_real(), -3);
  EXPECT_EQ(console::read_real(), 0);  // end of input: 0, no error
  EXPECT_EQ(console::pending_error(), 0U);

  scripted::begin(
      "2.5\x1A"
      "7");
  EXPECT_EQ(console::read_real(), 2.5);
  EXPECT_EQ(console::read_real(), 0);
  EXPECT_EQ(console::pending_error(), 0U);
}

// Plain reals and others, with every position of the block boundary from
// inside the blanks before the first to past the last: each reads as if the
// input had come in one piece, and what follows is left where it was.
TEST(RealReads, RealsAndBlanksSplitAcrossBlocksReadAsInOne) {
  for (std::size_t pad = 100; pad <= 128; ++pad) {
    scripted::begin(std::string(pad, ' ') +
                    "-12.50 7 1.5E2\r\n\n 0.000001 -0 12345678901234567\r\nrest");
    EXPECT_EQ(console::read_real(), -12.5) << pad;
    EXPECT_EQ(console::read_real(), 7) << pad;
    EXPECT_EQ(console::read_real(), 150) << pad;
    EXPECT_EQ(console::read_real(), 1e-6) << pad;
    const double zero = console::read_real();
    EXPECT_EQ(zero, 0) << pad;
    EXPECT_FALSE(std::signbit(zero)) << pad;
    EXPECT_EQ(console::read_real(), 12345678901234567.0) << pad;
    EXPECT_EQ(console::pending_error(), 0U) << pad;
    console::skip_line();
    EXPECT_EQ(std::string(console::read_text(255).view()), "rest") << pad;
  }
}

// Plain reals at the edges of the way that takes them straight from the
// buffer (the point alone, a sign, 15 bytes), tokens just beyond them, and
// bytes that end them or not, after each kind of separator and with a
// block's end at every place from the blanks before the token to past what
// follows it: each reads as its bare conversion reads it, and what follows is
// left where it was.
TEST(RealReads, PlainRealsAtTheirEdgesReadAsTheirConversionWhereverABlockEnds) {
  const std::string tokens[] = {
      // The point alone, signs, zeros, the input's reals.
      ".",
      "-.",
      "+.",
      ".5",
      "5.",
      "-0",
      "-0.0",
      "+7",
      "0",
      "9999.999999",
      "-9999.999999",
      // 15 bytes and 16, 15 digits and 16, many leading zeros.
      "1234567890.1234",
      "-1234567890.1234",
      "1234567890.12345",
      "123456789012345",
      "1234567890123456",
      ".12345678901234",
      ".123456789012345",
      "00000000000000000001.5",
      // Bytes after a plain real that make the token another, or none.
      "2.5e1",
      "2.5x",
      "2.5\xFF",
      "1.5.5",
      "-.e1",
      // No plain real from its first byte.
      "-",
      "+",
      "--1",
      "-+1",
      "E5",
      "x5",
  };
  const std::string separators[] = {" ", "  ", "\t", "\r\n", "\n", "\r\n\r\n "};
  const std::string afters[] = {" 9\r\n", "\x1A 9"};
  for (const std::string& token : tokens) {
    const auto conversion = console::detail::active_policy.parse_real(bytes(token));
    for (const std::string& separator : separators) {
      for (const std::string& after : afters) {
        for (std::size_t blanks = 112; blanks <= 128; ++blanks) {
          std::string input = "7" + std::string(blanks, ' ');
          input.append(separator).append(token).append(after);
          const std::string where = "token \"" + token + "\", blanks " + std::to_string(blanks) +
                                    ", separator " + std::to_string(separator.size()) + ", after " +
                                    std::to_string(after.size());
          scripted::begin(input);
          ASSERT_EQ(console::read_real(), 7) << where;
          const double value = console::read_real();
          if (conversion.error != ok) {
            EXPECT_EQ(console::pending_error(), 106U) << where;
            EXPECT_EQ(value, 0) << where;
            continue;
          }
          EXPECT_EQ(console::pending_error(), 0U) << where;
          EXPECT_EQ(value, conversion.value) << where;
          EXPECT_EQ(std::signbit(value), std::signbit(conversion.value)) << where;
          EXPECT_EQ(std::string(console::read_text(255).view()), after[0] == ' ' ? " 9" : "")
              << where;
        }
      }
    }
  }
}

// A plain real whose first bytes end a block (after a token read from that
// block) and whose rest comes in the next request, or does not come: the
// value is that of the whole token, a refused request is the statement's
// failure and the last one asked for, and every request asks for a block of
// 128 bytes.
TEST(RealReads, PlainRealCutByTheBlockEndAndWhatTheNextRequestBrings) {
  struct cut_case {
    std::string input;
    std::vector<scripted::read_fault> faults;
    double value;  // when no error is pending
    std::uint32_t error16;
    std::uint32_t error32;
    std::size_t requests;  // made by the two reads
  };
  const std::string pad = "7" + std::string(123, ' ');
  const cut_case cuts[] = {
      {pad + "-1.2" + "5 7", {}, -1.25, 0, 0, 2},
      {pad + "-1.2", {}, -1.2, 0, 0, 2},  // the stream ends with the block
      {pad + "1.25", {}, 1.25, 0, 0, 2},
      {pad + "99.5" + "e1 7", {}, 995, 0, 0, 2},
      {pad + "-1.2" + "5x 7", {}, 0, 106, 106, 2},
      {pad + "-1.2" + "5 7", {{.request = 1, .error = 6}}, 0, 6, 6, 2},
      {pad + "-1.2" + "5 7", {{.request = 1, .error = 32, .broken_pipe = true}}, -1.2, 32, 0, 2},
      // Cut after its sign, after its point, at its 15 bytes.
      {pad + "   -" + "1.25 7", {}, -1.25, 0, 0, 2},
      {pad + "  1." + "25 7", {}, 1.25, 0, 0, 2},
      {"7" + std::string(120, ' ') + "1234567" + "890.1234 7", {}, 1234567890.1234, 0, 0, 2},
      // Blanks that run on to the block's end, and what the next request brings.
      {pad + "    " + "2.5 7", {}, 2.5, 0, 0, 2},
      {pad + "   \r" + "\n2.5 7", {}, 2.5, 0, 0, 2},
      {pad + "    " + "2.5 7", {{.request = 1, .error = 6}}, 0, 6, 6, 2},
      {pad + "    ", {}, 0, 0, 0, 2},
  };
  for (const cut_case& c : cuts) {
    scripted::setup s;
    s.input = c.input;
    s.read_faults = c.faults;
    scripted::begin(s);
    EXPECT_EQ(console::read_real(), 7) << c.input;
    const std::uint32_t error = sixteen_bit() ? c.error16 : c.error32;
    EXPECT_EQ(console::read_real(), error == 0 ? c.value : 0) << c.input;
    EXPECT_EQ(console::pending_error(), error) << c.input;
    EXPECT_EQ(scripted::recorded().reads(), c.requests) << c.input;
    for (const scripted::event& e : scripted::recorded().events) {
      EXPECT_EQ(e.capacity, 128U) << c.input;
    }
  }
}

// A plain real is scanned with the bytes after it in the block, and past the
// buffered input those are what an earlier, longer block left there: here a
// block of two bytes, "1.", lies over digits, and the real is still 1.5, with
// its end from the next request.
TEST(RealReads, BytesLeftPastTheBufferedInputChangeNothing) {
  std::string first;
  for (int k = 0; k < 16; ++k) {
    first += "9999999 ";  // a whole block
  }
  scripted::setup s;
  s.input = first + "1." + "5 7\r\n";
  s.pauses = {first.size(), first.size() + 2};
  scripted::begin(s);
  for (int k = 0; k < 16; ++k) {
    ASSERT_EQ(console::read_real(), 9999999) << k;
  }
  EXPECT_EQ(console::read_real(), 1.5);
  EXPECT_EQ(console::read_real(), 7);
  EXPECT_EQ(console::pending_error(), 0U);
  const std::vector<std::string> reads = [] {
    std::vector<std::string> r;
    for (const scripted::event& e : scripted::recorded().events) {
      if (e.kind == '<') {
        r.push_back(e.bytes);
      }
    }
    return r;
  }();
  EXPECT_EQ(reads, (std::vector<std::string>{first, "1.", "5 7\r\n"}));
}

// A token that begins as a plain real but goes on is read as a whole: an
// exponent makes it another real, any other byte makes it no number at all.
TEST(RealReads, TokenThatGoesOnAfterAPlainRealIsReadWhole) {
  scripted::begin("2.5e1 3.25 2.5x 9\r\n");
  EXPECT_EQ(console::read_real(), 25);
  EXPECT_EQ(console::read_real(), 3.25);
  EXPECT_EQ(console::read_real(), 0);
  EXPECT_EQ(console::pending_error(), 106U);
  EXPECT_EQ(console::read_real(), 0);  // the statement's later reads do nothing

  scripted::begin("1.5.5 9\r\n");
  EXPECT_EQ(console::read_real(), 0);
  EXPECT_EQ(console::pending_error(), 106U);
}

TEST(RealReads, BadTokenStopsTheStatementWith106) {
  scripted::begin("1,5 2\r\n");
  EXPECT_EQ(console::read_real(), 0);
  EXPECT_EQ(console::read_real(), 0);  // nothing more is consumed
  EXPECT_EQ(scripted::run([] { console::end_statement(console::input); }), sixteen_bit() ? 106 : 1);
}

// The plain way in front of the full syntax must give exactly what the full
// syntax of either variant gives, and take nothing that is no plain real:
// signs, digit runs from none to 17 on both sides of the point, a second
// point or another byte among them.
TEST(PlainReals, AgreeWithTheFullSyntax) {
  namespace rd = console::detail::real_digits;
  std::mt19937 draw(20261224);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(draw() % n); };
  const std::string signs[] = {"", "", "-", "+", "--", "-+"};
  const char others[] = {'.', 'e', 'E', '-', 'x', ',', '$'};
  for (int round = 0; round < 200000; ++round) {
    std::string text = signs[pick(std::size(signs))];
    const std::size_t whole = pick(18);
    for (std::size_t k = 0; k < whole; ++k) {
      text += static_cast<char>('0' + pick(10));
    }
    if (pick(4) != 0) {
      text += '.';
      const std::size_t places = pick(18);
      for (std::size_t k = 0; k < places; ++k) {
        text += static_cast<char>('0' + pick(10));
      }
    }
    if (pick(8) == 0 && !text.empty()) {
      text.insert(pick(text.size() + 1), 1, others[pick(std::size(others))]);
    }
    const std::span<const std::uint8_t> token(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    // The scan looks past the token: there lies a byte that ends a token,
    // then any bytes at all, which must change nothing.
    std::array<std::uint8_t, 64> window{};
    std::copy(text.begin(), text.end(), window.begin());
    constexpr std::array<std::uint8_t, 6> token_ends{' ', '\r', '\n', '\t', 0x1A, 0};
    window[text.size()] = token_ends[pick(token_ends.size())];
    for (std::size_t k = text.size() + 1; k < window.size(); ++k) {
      window[k] = static_cast<std::uint8_t>(pick(2) == 0 ? '0' + pick(10) : pick(256));
    }
    const rd::plain_real scanned = rd::scan_plain(window.data());
    const bool found = scanned.found && scanned.stop == window.data() + text.size();
    const std::string_view body =
        std::string_view(text).substr(!text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0);
    const bool is_plain = !body.empty() && body.size() <= 15 &&
                          body.find_first_not_of("0123456789.") == std::string_view::npos &&
                          body.find('.') == body.rfind('.');
    ASSERT_EQ(found, is_plain) << "token \"" << text << "\"";
    if (!found) {
      continue;
    }
    for (const auto parse : {&console::detail::parse_real16, &console::detail::parse_real32}) {
      const console::detail::real_result full = parse(token);
      ASSERT_EQ(full.error, console::detail::parse_error::none) << "token \"" << text << "\"";
      ASSERT_EQ(std::bit_cast<std::uint64_t>(scanned.value),
                std::bit_cast<std::uint64_t>(full.value))
          << "token \"" << text << "\": " << scanned.value << " against " << full.value;
    }
  }
}

}  // namespace
