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

// Writes the buffer out. A short write to a file means the device is full;
// on a stream that can wait (a terminal, a pipe, one left in non-blocking
// mode too) the rest goes out in a further request. After an interruption
// the unwritten rest stays in the buffer, unless `through_interrupts` asks to
// go on (as far as go_on_after_interruption allows).
close_result drain(bool through_interrupts) {
  output_state& out = run.out;
  close_result r{0, false, false};
  std::size_t done = 0;
  while (done < out.count) {
    const host::transfer t =
        host::write(host::channel::output, out.buffer.data() + done, out.count - done);
    done += std::min(t.count, out.count - done);
    if (t.error.refused()) {
      r.error = run_time_error(t.error);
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
    } else if (done < out.count && (!out.can_wait || t.count == 0)) {
      r.error = 101;
      done = out.count;
    }
  }
  if (done < out.count) {
    std::memmove(out.buffer.data(), out.buffer.data() + done, out.count - done);
  }
  out.count -= done;
  return r;
}

// The longest field a write puts by its common way: most texts written are
// that short.
inline constexpr std::size_t most_short = 16;

// Copies n bytes, n at most most_short, by a few moves of a fixed size (which
// overlap where n is not their sum), with no call.
inline void copy_short(std::uint8_t* to, const void* from, std::size_t n) {
  const auto* const f = static_cast<const std::uint8_t*>(from);
  if (n < 4) {
    if (n > 0) {  // 0, n / 2 and n - 1 are all of 1 to 3 places
      to[0] = f[0];
      to[n / 2] = f[n / 2];
      to[n - 1] = f[n - 1];
    }
  } else if (n <= 8) {
    std::memcpy(to, f, 4);
    std::memcpy(to + n - 4, f + n - 4, 4);
  } else {
    std::memcpy(to, f, 8);
    std::memcpy(to + n - 8, f + n - 8, 8);
  }
}

constexpr std::array<std::uint8_t, block_size> blanks = [] {
  std::array<std::uint8_t, block_size> b{};
  b.fill(blank);
  return b;
}();

// Appends bytes, writing the buffer out each time it fills, until all are in
// or an error is pending. Any text and any state of the buffer.
void append(const std::uint8_t* bytes, std::size_t count) {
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

void append_blanks(std::size_t count) {
  while (count > 0 && run.pending == 0) {
    const std::size_t k = std::min(count, blanks.size());
    append(blanks.data(), k);
    count -= k;
  }
}

// The blanks that put a text of `length` bytes in a field of `width`: as many
// as the width exceeds the length, none for 0 and negative widths.
inline std::size_t blanks_before(std::size_t length, std::int32_t width) {
  return width > 0 && static_cast<std::size_t>(width) > length
             ? static_cast<std::size_t>(width) - length
             : 0;
}

// A write's general way: the look closer, then the field-width rule: blanks
// before the text, never a cut. Any text, any width, any state of the buffer.
[[gnu::noinline]] void write_field(const char* text, std::size_t length, std::int32_t width) {
  if (!may_go_on()) {
    return;
  }
  append_blanks(blanks_before(length, width));
  if (run.pending == 0 && length > 0) {  // else writing the blanks out failed
    append(reinterpret_cast<const std::uint8_t*>(text), length);
  }
}

// A write's common way, in front of its general way: nothing to look closer
// at, and a short field with room for it in the buffer. Then the field is put
// in and the write is done; else nothing is touched and the general way
// takes it.
inline bool put_at_ease(const char* text, std::size_t length, std::int32_t width) {
  output_state& out = run.out;
  const std::size_t pad = blanks_before(length, width);
  const std::size_t field = pad + length;
  if (!at_ease() || field > most_short || out.count + field >= block_size) {
    return false;
  }
  std::uint8_t* const to = out.buffer.data() + out.count;
  if (pad > 0) {
    copy_short(to, blanks.data(), pad);
  }
  copy_short(to + pad, text, length);
  out.count += field;
  return true;
}

// A write: its common way, else its general way.
inline void write(const char* text, std::size_t length, std::int32_t width) {
  if (!put_at_ease(text, length, width)) {
    write_field(text, length, width);
  }
}

inline constexpr std::array<std::uint8_t, 2> line_end{cr, lf};

}  // namespace

// While a write operation goes on, a write-out that failed makes its error
// pending, and an interruption the variant catches ends the run.
void flush_output() {
  const close_result r = drain(false);
  if (r.error != 0) {
    set_pending(r.error);
  }
  if (r.interrupted && active_policy.catch_interrupt) {
    stop_interrupted();
  }
}

close_result close_output() {
  run.ending = true;
  return drain(true);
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
  detail::write(text.data(), text.size(), width);
}

void console::write_char(char c, std::int32_t width) { detail::write(&c, 1, width); }

void console::write_integer(std::int32_t value, std::int32_t width) {
  std::array<char, 11> text;  // filled back from its end
  char* const end = text.data() + text.size();
  // The magnitude as unsigned, so that -2147483648 needs no care.
  const auto bits = static_cast<std::uint32_t>(value);
  const char* const start = detail::lay_out_whole(value < 0 ? 0U - bits : bits, value < 0, end);
  detail::write(start, static_cast<std::size_t>(end - start), width);
}

void console::write_real(double value, std::int32_t width, std::int32_t decimals) {
  using namespace detail;
  std::array<char, longest_real_text> text;  // filled back from its end
  char* const end = text.data() + text.size();
  const char* const start = lay_out_real(value, decimals, end);
  write(start, static_cast<std::size_t>(end - start), width);
}

void console::write_line_end() {
  using namespace detail;
  if (!put_at_ease(reinterpret_cast<const char*>(line_end.data()), line_end.size(), 0) &&
      may_go_on()) {
    append(line_end.data(), line_end.size());
    if (run.out.console) {
      flush_output();
    }
  }
}
