/*
 * Builds the text of a fatal error report in a fixed buffer and sends it to a channel.
 * format_report picks one of two layouts by bits and appends the pieces through text_builder,
 * which tracks the length so far. The text gets no terminating zero, so the returned length must
 * go along with it to write_report.
 */
#include "report.hpp"

#include "core.hpp"
#include "number.hpp"

#include <algorithm>
#include <cstring>

namespace console::detail {
namespace {

class text_builder {
public:
  explicit text_builder(report_text& text) : text_(text) {}
  void add(std::string_view s) {
    // length_ never exceeds the buffer size, so the subtraction cannot wrap; what does not fit is
    // dropped silently.
    const std::size_t k = std::min(s.size(), text_.size() - length_);
    std::memcpy(text_.data() + length_, s.data(), k);
    length_ += k;
  }
  void add_hex(std::uint32_t value, int digits) {
    static constexpr std::string_view hex_digits = "0123456789ABCDEF";
    // Highest digit first: 0x1A2B with 4 digits takes shifts 12, 8, 4, 0; higher bits of value are
    // left out.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
      add(hex_digits.substr((value >> static_cast<unsigned>(shift)) & 0xFU, 1));
    }
  }
  void add_decimal(std::uint32_t value, std::size_t at_least) {
    // Ten digits hold the largest value, 4294967295.
    std::array<char, 10> digits{};
    char* const end = digits.data() + digits.size();
    const std::string_view text(lay_out_whole(value, false, end), end);
    // Code 5 with at_least 3 gets two zeros and becomes "005"; longer numbers stay whole.
    for (std::size_t i = text.size(); i < at_least; ++i) {
      add("0");
    }
    add(text);
  }
  [[nodiscard]] std::size_t length() const { return length_; }

private:
  report_text& text_;
  std::size_t length_ = 0;
};

std::string_view message_of(std::uint32_t code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return {};
  }
}

}  // namespace

std::size_t format_report(std::uint8_t bits, std::uint32_t code, std::uintptr_t place,
                          std::string_view module, report_text& text) {
  text_builder b(text);
  const auto offset = static_cast<std::uint32_t>(place);
  if (bits == 16) {
    b.add("Runtime error ");
    b.add_decimal(code, 3);
    b.add(" at ");
    b.add_hex(offset >> 16U, 4);
    b.add(":");
    b.add_hex(offset & 0xFFFFU, 4);
    b.add(".\r\n");
    return b.length();
  }
  // Room for everything but the module name, so that a long name is cut
  // rather than the message.
  constexpr std::size_t room_for_the_rest = 128;
  // Keeps at most 512 - 128 = 384 characters; the rest needs at most 75.
  module = module.substr(0, text.size() - room_for_the_rest);
  b.add("Exception EInOutError in module ");
  b.add(module);
  b.add(" at ");
  b.add_hex(offset, 8);
  b.add(".\r\n");
  const std::string_view message = message_of(code);
  if (message.empty()) {
    b.add("I/O error ");
    b.add_decimal(code, 1);
  } else {
    b.add(message);
  }
  b.add(".\r\n\r\n");
  return b.length();
}

bool write_report(host::channel c, const char* text, std::size_t length) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  while (length > 0) {
    const host::transfer t = host::write(c, bytes, length);
    // Capping the count keeps length from wrapping below zero.
    const std::size_t k = std::min(t.count, length);
    bytes += k;
    length -= k;
    if (t.interrupted && !go_on_after_interruption()) {
      return false;
    }
    // Without an interruption, a write that takes nothing ends the loop, which could otherwise
    // spin forever.
    if (t.error.refused() || (k == 0 && !t.interrupted)) {
      return true;
    }
  }
  return true;
}

}  // namespace console::detail
