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

// Goes on writing the buffer out after a request that came back as `t`. A
// short write to a file means the device is full; on a terminal the rest goes
// out in a further request. After an interruption the unwritten rest stays in
// the buffer, unless `through_interrupts` asks to go on (as far as
// go_on_after_interruption allows).
drain_result drain_after(host::transfer t, bool through_interrupts) {
  output_state& out = run.out;
  drain_result r{0, false, false};
  std::size_t done = 0;
  for (;;) {
    done += std::min(t.count, out.count() - done);
    if (t.error != 0) {
      r.error = t.error;
      done = out.count();
    } else if (t.interrupted) {
      r.interrupted = true;
      if (!through_interrupts) {
        break;
      }
      if (!go_on_after_interruption()) {
        r.abandoned = true;
        break;
      }
    } else if (done < out.count() && (!out.console || t.count == 0)) {
      r.error = 101;
      done = out.count();
    }
    if (done >= out.count()) {
      break;
    }
    t = host::write(host::channel::output, output_state::buffer.data() + done, out.count() - done);
  }
  if (done < out.count()) {
    std::memmove(output_state::buffer.data(), output_state::buffer.data() + done,
                 out.count() - done);
  }
  out.set_count(out.count() - done);
  return r;
}

// Writes the buffer out.
drain_result drain(bool through_interrupts) {
  output_state& out = run.out;
  if (out.count() == 0) {
    return {0, false, false};
  }
  return drain_after(host::write(host::channel::output, output_state::buffer.data(), out.count()),
                     through_interrupts);
}

// What a write-out that stopped short or failed sets off while a write
// operation goes on: the error becomes pending, and an interruption the
// variant catches ends the run.
void act_on(const drain_result& r) {
  if (r.error != 0) {
    set_pending(r.error);
  }
  if (r.interrupted && active_policy.catch_interrupt) {
    stop_interrupted();
  }
}

// Copies n bytes, n at most move_size, by a few moves of fixed size (which
// overlap where n is not their sum): cheaper than a call for the texts of one
// write.
inline void copy_short(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(to, from, 2);
    to[n - 1] = from[n - 1];
  } else if (n == 1) {
    to[0] = from[0];
  }
}

// Appends bytes, writing the buffer out each time it fills, until all are in
// or an error is pending. Any text and any state of the buffer.
[[gnu::noinline]] void put_filling(const std::uint8_t* bytes, std::size_t count) {
  output_state& out = run.out;
  while (count > 0 && run.pending == 0) {
    const std::size_t k = std::min(count, block_size - out.count());
    std::memcpy(output_state::buffer.data() + out.count(), bytes, k);
    out.set_count(out.count() + k);
    bytes += k;
    count -= k;
    if (out.count() == block_size) {
      flush_output();
    }
  }
}

// A short write filled the buffer: its `added` bytes are in (those past the
// block in the room behind it) and the count holds them. The block goes out,
// and what lay past it moves to the front by one fixed move. A write-out that
// stops short or fails goes on the general way, and the bytes past the block
// are then appended from where they lie (behind the block, which no append
// reaches) if no error is pending. Beside that general way, which could take
// every write-out: in rowsort's 100 x 100 run (bench/instructions) a prompt
// statement takes 63 instructions with this and 68 without, a write
// statement 89 and 94.
[[gnu::noinline]] void write_out_filled(std::size_t added) {
  output_state& out = run.out;
  if (added == 0) {
    return;  // the buffer was left full by an interrupted write-out: nothing to add
  }
  const std::size_t rest = out.count() - block_size;
  out.set_count(block_size);
  const host::transfer t =
      host::write(host::channel::output, output_state::buffer.data(), block_size);
  if (t.count == block_size && t.error == 0 && !t.interrupted) [[likely]] {
    std::memcpy(output_state::buffer.data(), output_state::buffer.data() + block_size, move_size);
    out.set_count(rest);
    return;
  }
  act_on(drain_after(t, false));
  put_filling(output_state::buffer.data() + block_size, rest);
}

// Appends a short text by fixed moves (it may reach into the room behind the
// block) and writes the buffer out when it fills; any other by put_filling.
// Called only while no error is pending, by the writes whose one look found
// the buffer filling or the word raised. Beside put_filling, which could take
// every text: a prompt statement takes 63 instructions with this and 69
// without, a write statement 89 and 95 (318 and 211 with the writes' common
// way by put_filling too).
[[gnu::always_inline]] inline void put(const std::uint8_t* bytes, std::size_t count) {
  output_state& out = run.out;
  if (count <= move_size) [[likely]] {
    // The count is stored before the bytes, which the compiler must otherwise
    // assume may change it.
    const std::size_t at = out.count();
    out.set_count(at + count);
    copy_short(output_state::buffer.data() + at, bytes, count);
    if (at + count >= block_size) [[unlikely]] {
      write_out_filled(count);
    }
  } else {
    put_filling(bytes, count);
  }
}

// Appends `length` bytes that lie in `Move` readable bytes from `from`, by
// one move of `Move` bytes (at most move_size).
template <std::size_t Move>
inline void put_moved(const void* from, std::size_t length) {
  static_assert(Move <= move_size);
  output_state& out = run.out;
  const std::size_t at = out.count();
  out.set_count(at + length);
  std::memcpy(output_state::buffer.data() + at, from, Move);
  if (at + length >= block_size) [[unlikely]] {
    write_out_filled(length);
  }
}

// Every write first acts on an interruption, then does nothing while an
// error is pending.
inline bool may_write() { return may_go_on(); }

// The rest of a write whose one look found the word raised or the buffer
// filling: the look closer, then the append.
[[gnu::noinline]] void put_slowly(const std::uint8_t* bytes, std::size_t count) {
  if (may_write()) {
    put(bytes, count);
  }
}

[[gnu::noinline]] void put_byte_slowly(std::uint8_t byte) {
  if (may_write()) {
    put(&byte, 1);
  }
}

template <std::size_t Move>
[[gnu::noinline]] void put_moved_slowly(const void* from, std::size_t length) {
  if (may_write()) {
    put_moved<Move>(from, length);
  }
}

// A write of a short text (at most move_size bytes): by its common way, one
// look and the moves, when the word is lowered and the buffer does not fill
// by it; else the general way. Empty texts take the general way, which acts
// on an interruption.
[[gnu::always_inline]] inline void write_short(const std::uint8_t* bytes, std::size_t count) {
  output_state& out = run.out;
  std::uint8_t* const at = out.next;
  if (count != 0 && count <= move_size && fits_at_ease(at + count)) [[likely]] {
    out.next = at + count;
    copy_short(at, bytes, count);
  } else {
    put_slowly(bytes, count);
  }
}

[[gnu::always_inline]] inline void write_byte(std::uint8_t byte) {
  output_state& out = run.out;
  std::uint8_t* const at = out.next;
  if (fits_at_ease(at + 1)) [[likely]] {
    out.next = at + 1;
    *at = byte;
  } else {
    put_byte_slowly(byte);
  }
}

// A write of `length` bytes (at least 1) that lie in `Move` readable bytes
// from `from`, by one move, as write_short.
template <std::size_t Move>
[[gnu::always_inline]] inline void write_moved(const void* from, std::size_t length) {
  output_state& out = run.out;
  std::uint8_t* const at = out.next;
  if (fits_at_ease(at + length)) [[likely]] {
    out.next = at + length;
    std::memcpy(at, from, Move);
  } else {
    put_moved_slowly<Move>(from, length);
  }
}

inline constexpr std::array<std::uint8_t, 2> line_end{cr, lf};

// write_line_end's general way; on a terminal, where the word is raised for
// the whole run, it writes the buffer out.
[[gnu::noinline]] void write_line_end_slowly() {
  if (may_write()) {
    put(line_end.data(), line_end.size());
    if (run.out.console) {
      flush_output();
    }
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

// The field-width rule: blanks before the text when the width exceeds its
// length, never a cut. Any text, any width.
[[gnu::noinline]] void put_field(const char* text, std::size_t length, std::int32_t width) {
  if (const std::size_t pad = blanks_before(length, width); pad > 0) {
    put_blanks(pad);
    if (run.pending != 0) {
      return;  // writing the blanks out failed
    }
  }
  put(reinterpret_cast<const std::uint8_t*>(text), length);
}

// A number's text is laid out back from the middle of its area, blanks before
// it when its field has any, so that the 16 bytes from its field's start may
// be read whatever its length and moved into the buffer at once.
struct number_area {
  std::array<char, 2 * move_size> bytes;
  [[nodiscard]] char* end() { return bytes.data() + move_size; }
  void blank_before_end() { std::memcpy(bytes.data(), blanks.data(), move_size); }
};

// Puts the text from `start` to the area's end in a field of `width`: by one
// move when the field takes at most 16 bytes, else by put_field.
inline void put_number(number_area& area, const char* start, std::int32_t width) {
  const auto length = static_cast<std::size_t>(area.end() - start);
  const std::size_t field = length + blanks_before(length, width);
  if (field <= move_size) [[likely]] {
    put_moved<move_size>(area.end() - field, field);
  } else {
    put_field(start, length, width);
  }
}

// The integers that take no table: their text laid out, then the field.
[[gnu::noinline]] void write_integer_laid_out(std::int32_t value, std::int32_t width) {
  number_area area;  // filled back from its end by the formatting
  if (width > 1) {
    area.blank_before_end();
  }
  put_number(area, format_integer(value, area.end()), width);
}

// The reals that are no plain ones, and those in fields wider than 16: their
// text laid out in an area for the longest, then the field by the general way.
[[gnu::noinline]] void write_real_laid_out(double value, std::int32_t width, int d) {
  std::array<char, longest_real_text> area;
  char* const end = area.data() + area.size();
  const char* const start = lay_out_real(value, d, end);
  put_field(start, static_cast<std::size_t>(end - start), width);
}

// The general ways of the writes that put a field, as the slow ways of the
// short writes: the look closer, then the field.
[[gnu::noinline]] void put_field_slowly(const char* text, std::size_t length, std::int32_t width) {
  if (may_write()) {
    put_field(text, length, width);
  }
}

[[gnu::noinline]] void write_integer_slowly(std::int32_t value, std::int32_t width) {
  if (may_write()) {
    write_integer_laid_out(value, width);
  }
}

[[gnu::noinline]] void write_real_slowly(double value, std::int32_t width, int d) {
  if (may_write()) {
    write_real_laid_out(value, width, d);
  }
}

}  // namespace

void flush_output() {
  if (run.out.count() == 0) {
    return;
  }
  act_on(drain(false));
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

// The write operations are inlined where the programs call them (with
// link-time optimisation), so that a constant width and number of decimals
// fold their field rule and their layout away: a prompt statement takes 63
// instructions so and 109 without (GCC inlines none of its five writes), a
// write statement 89 and 100.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // "might not be inlinable": only where called

[[gnu::always_inline]] void console::write_text(std::string_view text, std::int32_t width) {
  using namespace detail;
  if (width <= 1 || text.size() >= static_cast<std::size_t>(width)) {
    write_short(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  } else {
    put_field_slowly(text.data(), text.size(), width);
  }
}

[[gnu::always_inline]] void console::write_char(char c, std::int32_t width) {
  using namespace detail;
  if (width <= 1) {
    write_byte(static_cast<std::uint8_t>(c));
  } else {
    put_field_slowly(&c, 1, width);
  }
}

[[gnu::always_inline]] void console::write_integer(std::int32_t value, std::int32_t width) {
  using namespace detail;
  const auto small = static_cast<std::uint32_t>(value);
  // Beside write_integer_laid_out, which could take every integer: a prompt
  // statement takes 63 instructions with this and 132 without.
  output_state& out = run.out;
  std::uint8_t* const at = out.next;
  if (small < small_integers && width <= 1 && fits_at_ease(at + small_integer_texts[small].length))
      [[likely]] {
    const small_integer_text& text = small_integer_texts[small];
    out.next = at + text.length;
    std::memcpy(at, &text, sizeof text);
  } else {
    write_integer_slowly(value, width);
  }
}

[[gnu::always_inline]] void console::write_real(double value, std::int32_t width,
                                                std::int32_t decimals) {
  using namespace detail;
  const int d = std::clamp(decimals, 0, most_decimals);
  if (is_plain_real(value, d) && width <= static_cast<std::int32_t>(move_size)) [[likely]] {
    number_area area;
    if (width > 1) {
      area.blank_before_end();
    }
    // Beside write_real_laid_out, which could take every real: a write
    // statement takes 89 instructions with this and 198 without. At most 14
    // characters in a field of at most 16: one move.
    const char* const start = lay_out_plain_real(value, d, area.end());
    const char* const field = width > 0 ? std::min<const char*>(start, area.end() - width) : start;
    write_moved<move_size>(field, static_cast<std::size_t>(area.end() - field));
  } else {
    write_real_slowly(value, width, d);
  }
}

[[gnu::always_inline]] void console::write_line_end() {
  using namespace detail;
  output_state& out = run.out;
  std::uint8_t* const at = out.next;
  if (fits_at_ease(at + line_end.size())) [[likely]] {
    out.next = at + line_end.size();
    std::memcpy(at, line_end.data(), line_end.size());
  } else {
    write_line_end_slowly();
  }
}

#pragma GCC diagnostic pop
