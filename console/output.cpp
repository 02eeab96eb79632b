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
  if (done < out.count) {
    std::memmove(out.buffer.data(), out.buffer.data() + done, out.count - done);
  }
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
    copy_bytes(out.buffer.data() + out.count, bytes, k);
    out.count += k;
    bytes += k;
    count -= k;
    if (out.count == block_size) {
      flush_output();
    }
  }
}

// Appends bytes, writing the buffer out each time it fills; called only while
// no error is pending, and stops as soon as one is.
inline void put(const std::uint8_t* bytes, std::size_t count) {
  output_state& out = run.out;
  if (out.count + count < block_size) {  // no text is long enough for the sum to wrap
    // Most texts are short and leave room in the buffer: a plain copy.
    copy_bytes(out.buffer.data() + out.count, bytes, count);
    out.count += count;
  } else {
    put_filling(bytes, count);
  }
}

constexpr std::array<std::uint8_t, block_size> blanks = [] {
  std::array<std::uint8_t, block_size> b{};
  b.fill(blank);
  return b;
}();

[[gnu::noinline]] void put_blanks(std::size_t count) {
  while (count > 0 && run.pending == 0) {
    const std::size_t k = std::min(count, blanks.size());
    put_filling(blanks.data(), k);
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

// Makes room for a field of `pad` blanks and then `length` bytes when both
// fit in the buffer without filling it and the blanks take one move; puts the
// blanks and returns where the text goes, or nullptr (then put_field does it
// all). Called only while no error is pending. The numbers' way: their texts
// are laid out in areas from which 16 bytes may be read. Beside put_field,
// which could take every field: in rowsort's 100 x 100 run
// (bench/instructions) a prompt statement takes 148 instructions with this and
// 194 without, a write statement 140 and 148.
inline std::uint8_t* field_room(std::size_t pad, std::size_t length) {
  output_state& out = run.out;
  if (pad > move_size || out.count + pad + length >= block_size) {
    return nullptr;
  }
  std::uint8_t* const to = out.buffer.data() + out.count;
  if (pad > 0) {
    std::memcpy(to, blanks.data(), move_size);
  }
  out.count += pad + length;
  return to + pad;
}

// The field-width rule: blanks before the text when the width exceeds its
// length, never a cut.
inline void put_field(const char* text, std::size_t length, std::int32_t width) {
  if (const std::size_t pad = blanks_before(length, width); pad > 0) {
    put_blanks(pad);
    if (run.pending != 0) {
      return;  // writing the blanks out failed
    }
  }
  put(reinterpret_cast<const std::uint8_t*>(text), length);
}

// Every write first acts on an interruption, then does nothing while an
// error is pending.
inline bool may_write() { return may_go_on(); }

// A number's text is laid out back from the middle of its area, so that the
// 16 bytes from its start may be read whatever its length.
struct number_area {
  std::array<char, 2 * move_size> bytes;
  [[nodiscard]] char* end() { return bytes.data() + move_size; }
};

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
  using namespace detail;
  if (may_write()) {
    number_area area;  // filled back from its end by the formatting
    const char* const start = format_integer(value, area.end());
    const auto length = static_cast<std::size_t>(area.end() - start);
    if (std::uint8_t* const to = field_room(blanks_before(length, width), length)) {
      std::memcpy(to, start, move_size);  // at most 11 characters
    } else {
      put_field(start, length, width);
    }
  }
}

void console::write_real(double value, std::int32_t width, std::int32_t decimals) {
  using namespace detail;
  if (may_write()) {
    // Laid out back from the end of the text's room, with 16 bytes after it.
    std::array<char, longest_real_text + move_size> area;
    char* const end = area.data() + longest_real_text;
    const char* const start = lay_out_real(value, decimals, end);
    // Only a value no 16-bit real holds has a text longer than 64 characters:
    // its first 64 are written.
    const auto length = std::min(static_cast<std::size_t>(end - start), std::size_t{64});
    std::uint8_t* const to = field_room(blanks_before(length, width), length);
    if (to != nullptr && length <= move_size) {
      std::memcpy(to, start, move_size);
    } else if (to != nullptr) {
      std::memcpy(to, start, length);
    } else {
      put_field(start, length, width);
    }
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
