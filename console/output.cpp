// Writing standard output: the 128-byte buffer, fields, line ends, statements.
#include <algorithm>
#include <cstring>

#include "core.hpp"
#include "host.hpp"
#include "number.hpp"
#include "policy.hpp"

#include <console/console>

namespace console::detail {
namespace {

struct drain_result {
  std::uint32_t error;
  bool interrupted;
  bool abandoned;
};

// Writes the buffer out. A short write to a file means the device is full; on
// a terminal the rest goes out in a further request. After an interruption the
// unwritten rest stays in the buffer, unless `through_interrupts` asks to go on
// (as far as go_on_after_interruption allows).
drain_result drain(bool through_interrupts) {
  output_state& out = run.out;
  drain_result r{0, false, false};
  std::size_t done = 0;
  while (done < out.count) {
    const host::transfer t =
        host::write(host::channel::output, out.buffer.data() + done, out.count - done);
    done += std::min(t.count, out.count - done);
    if (t.error != 0) {
      r.error = t.error;
      done = out.count;
    } else if (t.interrupted) {
      r.interrupted = true;
      if (!through_interrupts) {
        break;
      }
      if (!go_on_after_interruption()) {
        r.abandoned = true;
        break;
      }
    } else if (done < out.count && (!out.console || t.count == 0)) {
      r.error = 101;
      done = out.count;
    }
  }
  std::memmove(out.buffer.data(), out.buffer.data() + done, out.count - done);
  out.count -= done;
  return r;
}

// Copies n bytes; a short copy is a few moves of fixed size (which overlap
// where n is not their sum), cheaper than a call for the texts of one write.
inline void copy_bytes(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// Appends bytes when the buffer has to be written out on the way.
[[gnu::noinline]] void put_filling(const std::uint8_t* bytes, std::size_t count) {
  output_state& out = run.out;
  while (count > 0 && run.pending == 0) {
    const std::size_t k = std::min(count, block_size - out.count);
    std::memcpy(out.buffer.data() + out.count, bytes, k);
    out.count += k;
    bytes += k;
    count -= k;
    if (out.count == block_size) {
      flush_output();
    }
  }
}

// Appends bytes, writing the buffer out each time it fills. Stops as soon as
// an error is pending.
inline void put(const std::uint8_t* bytes, std::size_t count) {
  output_state& out = run.out;
  if (count < block_size - out.count && run.pending == 0) {
    // Most texts are short and leave room in the buffer: a plain copy.
    copy_bytes(out.buffer.data() + out.count, bytes, count);
    out.count += count;
  } else {
    put_filling(bytes, count);
  }
}

void put_blanks(std::size_t count) {
  static constexpr std::array<std::uint8_t, block_size> blanks = [] {
    std::array<std::uint8_t, block_size> b{};
    b.fill(blank);
    return b;
  }();
  while (count > 0 && run.pending == 0) {
    const std::size_t k = std::min(count, blanks.size());
    put(blanks.data(), k);
    count -= k;
  }
}

// The field-width rule: blanks before the text when the width exceeds its
// length, never a cut.
inline void put_field(const char* text, std::size_t length, std::int32_t width) {
  if (width > 0 && static_cast<std::size_t>(width) > length) {
    put_blanks(static_cast<std::size_t>(width) - length);
  }
  put(reinterpret_cast<const std::uint8_t*>(text), length);
}

// Every write first acts on an interruption, then does nothing while an
// error is pending.
bool may_write() {
  poll_interrupt();
  return run.pending == 0;
}

}  // namespace

void flush_output() {
  if (run.out.count == 0) {
    return;
  }
  const drain_result r = drain(false);
  if (r.error != 0) {
    set_pending(r.error);
  }
  if (r.interrupted && active_policy.catch_interrupt) {
    stop_interrupted();
  }
}

close_result close_output() {
  run.ending = true;
  const drain_result r = drain(true);
  return {r.error, r.interrupted, r.abandoned};
}

bool go_on_after_interruption() {
  if (run.ending_interrupted) {
    return false;
  }
  run.ending_interrupted = true;
  host::acknowledge_interrupt();
  return true;
}

}  // namespace console::detail

void console::write_text(std::string_view text, std::int32_t width) {
  if (detail::may_write()) {
    detail::put_field(text.data(), text.size(), width);
  }
}

void console::write_char(char c, std::int32_t width) {
  if (detail::may_write()) {
    detail::put_field(&c, 1, width);
  }
}

void console::write_integer(std::int32_t value, std::int32_t width) {
  if (detail::may_write()) {
    std::array<char, 32> text;  // filled by the formatting
    const std::size_t length = detail::format_integer(value, text);
    detail::put_field(text.data(), length, width);
  }
}

void console::write_real(double value, std::int32_t width, std::int32_t decimals) {
  if (detail::may_write()) {
    std::array<char, 64> text;  // filled by the formatting
    const std::size_t length = detail::format_real(value, decimals, text);
    detail::put_field(text.data(), length, width);
  }
}

void console::write_line_end() {
  if (detail::may_write()) {
    static constexpr std::array<std::uint8_t, 2> line_end{detail::cr, detail::lf};
    detail::put(line_end.data(), line_end.size());
    if (detail::run.out.console) {
      detail::flush_output();
    }
  }
}
