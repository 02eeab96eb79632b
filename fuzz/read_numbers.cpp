// read_integer and read_real over arbitrary bytes. The first byte picks how
// the input arrives and which read each operation is; the rest is standard
// input. Each read must take exactly the token the plain model takes, give the
// model's verdict on it, leave every later read of the statement at 0 without
// consuming anything once it has failed, and a valid integer must come back
// the same through write_integer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model.hpp"

#include <console/console>

namespace {

[[noreturn]] void fail(const char* what, const std::string& token) {
  std::fprintf(stderr, "%s: token \"%s\"\n", what, token.c_str());
  std::abort();
}

void check(bool holds, const char* what, const std::string& token = {}) {
  if (!holds) {
    fail(what, token);
  }
}

bool sixteen_bit() { return console::detail::active_policy.bits == 16; }

// The text write_integer gives for `value`, taken from the output buffer.
std::string written(std::int32_t value) {
  auto& out = console::detail::run.out;
  out.count = 0;
  console::write_integer(value, 0);
  std::string text(reinterpret_cast<const char*>(out.buffer.data()),
                   out.count);
  out.count = 0;
  return text;
}

void check_integer(const std::string& token, std::int32_t value, bool failed) {
  const auto expected = model::integer_value(token, console::detail::active_policy.hex_x_prefixes);
  check(expected.has_value() != failed,
        failed ? "valid integer rejected" : "invalid integer accepted", token);
  if (!expected) {
    return;
  }
  check(*expected == value, "integer value", token);
  const std::string text = written(value);
  check(text == std::to_string(value), "write_integer text", token);
  check(model::integer_value(text, false) == value, "write_integer does not read back", token);
}

// The exponent of a real token as a number, when it is one in the variant's
// syntax; `limit` caps its magnitude.
std::optional<long> real_exponent(const model::real_shape& r, long limit) {
  if (!r.has_exponent) {
    return 0;
  }
  if (sixteen_bit()) {
    const auto v = model::integer_value(r.exponent, false);
    if (!v)
      return std::nullopt;
    return std::clamp<long>(*v, -limit, limit);
  }
  std::size_t i = 0;
  bool negative = false;
  if (i < r.exponent.size() && (r.exponent[i] == '+' || r.exponent[i] == '-')) {
    negative = r.exponent[i++] == '-';
  }
  if (i == r.exponent.size())
    return std::nullopt;
  long v = 0;
  for (; i < r.exponent.size(); ++i) {
    if (!model::is_digit(r.exponent[i]))
      return std::nullopt;
    v = std::min(v * 10 + (r.exponent[i] - '0'), limit);
  }
  return negative ? -v : v;
}

void check_real(const std::string& token, double value, bool failed) {
  const auto shape = model::shape_of_real(token);
  if (sixteen_bit()) {
    // The 32-bit value lives in the extended type and is never kept, so only
    // the 16-bit one must fit a double.
    check(failed || std::isfinite(value), "real not finite", token);
    const bool mantissa = shape && !shape->mantissa.empty();
    const auto e = mantissa ? real_exponent(*shape, 1000) : std::nullopt;
    const bool syntax = mantissa && e && *e >= -63 && *e <= 63;
    if (!syntax) {
      check(failed, "16-bit real accepted against its syntax", token);
      return;
    }
    const long scale = *e - static_cast<long>(model::digits_after_point(shape->mantissa));
    const std::size_t digits = model::significant_digits(shape->mantissa);
    if (failed) {
      // Refusals of well-formed tokens are for range alone.
      check(scale < -74 || scale > 38 || digits >= 39 || static_cast<long>(digits) + scale > 38,
            "16-bit real in range rejected", token);
      return;
    }
    check(std::fabs(value) <= 1.8e38, "16-bit real beyond the largest real", token);
    const std::string decimal =
        (shape->negative ? "-" : "") + shape->mantissa + "e" + std::to_string(*e);
    const double exact = std::strtod(decimal.c_str(), nullptr);
    if (std::fabs(exact) > 1e-30 && std::fabs(exact) < 1e37) {
      check(std::fabs(value - exact) <= 1e-9 * std::fabs(exact), "16-bit real value", token);
    }
    if (std::fabs(exact) < 1e-40) {
      check(value == 0.0, "16-bit real below the smallest real is not 0", token);
    }
    return;
  }
  const bool sign_only = shape && shape->mantissa.empty() && !shape->has_exponent;
  const auto e = shape && !sign_only ? real_exponent(*shape, 100000) : std::nullopt;
  if (!e) {
    check(failed, "32-bit real accepted against its syntax", token);
    return;
  }
  if (std::labs(*e) <= 4800) {
    check(!failed, "32-bit real rejected", token);
  }
}

void run_reads(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return;
  }
  scripted::setup s;
  s.in = (data[0] & 1U) != 0 ? scripted::input_kind::console : scripted::input_kind::file;
  const unsigned pattern = data[1];
  s.input.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  scripted::begin(s);
  const std::string_view input = s.input;

  std::size_t position = 0;
  bool failed = false;
  for (unsigned op = 0; op < 3 * s.input.size() + 4; ++op) {
    const bool real = ((pattern >> (op % 8)) & 1U) != 0;
    const std::size_t limit = real ? 64 : 32;
    if (failed) {
      const double v = real ? console::read_real() : console::read_integer();
      check(v == 0.0, "a read after a failed one gave a value");
      check(model::consumed() == position, "a read after a failed one consumed input");
      continue;
    }
    const model::token_read expected = model::take_token(input, position, limit);
    std::int32_t integer = 0;
    double value = 0;
    if (real) {
      value = console::read_real();
    } else {
      integer = console::read_integer();
    }
    failed = console::pending_error() != 0;
    check(model::consumed() == expected.position, "token taken past its limit or its blank",
          expected.token);
    position = expected.position;
    if (expected.token.empty()) {
      check(!failed && integer == 0 && value == 0.0, "end of input is not 0 without error");
      if (model::at_end(input, position)) {
        break;
      }
      continue;
    }
    check(!failed || console::pending_error() == 106, "a bad token is not error 106",
          expected.token);
    check(!failed || (integer == 0 && value == 0.0), "a failed read gave a value", expected.token);
    if (real) {
      check_real(expected.token, value, failed);
    } else {
      check_integer(expected.token, integer, failed);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run_reads(data, size);
  return 0;
}
