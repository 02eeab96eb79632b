// Sequences of read_text, skip_line and read_integer over arbitrary bytes.
// The first byte picks how the input arrives, the next ones the operations
// (as many as the second byte says); the rest is standard input. After every
// operation the text and the read position must be those of the plain model,
// and once a read has failed nothing more may be consumed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model.hpp"

#include <console/console>

namespace {

void check(bool holds, const char* what, std::size_t op) {
  if (!holds) {
    std::fprintf(stderr, "%s at operation %zu\n", what, op);
    std::abort();
  }
}

void run_sequence(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return;
  }
  const std::size_t ops = std::min<std::size_t>(data[1] % 32U, size - 2);
  scripted::setup s;
  s.in = (data[0] & 1U) != 0 ? scripted::input_kind::console : scripted::input_kind::file;
  s.input.assign(reinterpret_cast<const char*>(data + 2 + ops), size - 2 - ops);
  scripted::begin(s);
  const std::string_view input = s.input;

  std::size_t position = 0;
  bool failed = false;
  for (std::size_t k = 0; k < ops; ++k) {
    const std::uint8_t op = data[2 + k];
    if (op < 0x80) {
      const auto maximum = static_cast<std::uint8_t>(1U + op % 255U);
      const console::short_string text = console::read_text(maximum);
      if (failed) {
        check(text.length() == 0, "read_text after a failed read gave text", k);
      } else {
        const model::text_read expected = model::read_text(input, position, maximum);
        check(text.view() == expected.text, "read_text text", k);
        position = expected.position;
      }
    } else if (op < 0xC0) {
      console::skip_line();
      if (!failed) {
        position = model::skip_line(input, position);
      }
    } else {
      const std::int32_t v = console::read_integer();
      if (failed) {
        check(v == 0, "read_integer after a failed read gave a value", k);
      } else {
        const model::token_read expected = model::take_token(input, position, 32);
        position = expected.position;
        const auto value =
            model::integer_value(expected.token, console::detail::active_policy.hex_x_prefixes);
        failed = !expected.token.empty() && !value;
        check(failed == (console::pending_error() == 106), "read_integer verdict", k);
        check(v == (failed || expected.token.empty() ? 0 : *value), "read_integer value", k);
      }
    }
    check(model::consumed() == position, "read position", k);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run_sequence(data, size);
  return 0;
}
