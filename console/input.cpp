// Reading standard input: blocks, characters, tokens, lines.
#include <algorithm>
#include <cstring>

#include "core.hpp"
#include "host.hpp"
#include "number.hpp"
#include "policy.hpp"
#include "real_digits.hpp"

#include <console/console>

namespace console::detail {
namespace {

constexpr int end_of_input = -1;
constexpr std::size_t integer_token_limit = 32;
constexpr std::size_t real_token_limit = 64;

// Requests the next block. False when none came: the end of the stream, or a
// refused request, which is recorded and then read as the end. The first
// `kept` bytes of the buffer stay before the new block (the start of a token
// that runs on into it), unconsumed, unless the request is refused.
bool refill(std::size_t kept = 0) {
  input_state& in = run.in;
  for (;;) {
    if (in.ended) {
      return false;
    }
    const host::transfer t = host::read(input_state::block.data() + kept, block_size);
    const std::size_t count = std::min(t.count, block_size);
    in.set_position(0);
    in.length = kept + count;
    input_state::block[in.length] = after_input;
    if (t.interrupted && active_policy.catch_interrupt) {
      stop_interrupted();
    }
    if (t.error != 0 && !(t.broken_pipe && active_policy.broken_pipe_is_end)) {
      set_pending(t.error);
      in.length = 0;
      input_state::block[0] = after_input;
      return false;
    }
    if (in.lf_may_follow && count > 0) {
      in.lf_may_follow = false;
      // (No bytes are kept then: the buffer ended with that CR.)
      if (kept == 0 && input_state::block[0] == lf) {
        // The LF of a line end whose CR came alone: part of that line end.
        in.set_position(1);
        in.after_cr = false;
        if (in.length == 1) {
          continue;  // the block was that LF alone
        }
        return true;
      }
    }
    if (count > 0) {
      return true;
    }
    if (active_policy.end_mark_at_stream_end) {
      input_state::block[kept] = end_mark;
      input_state::block[kept + 1] = after_input;
      in.length = kept + 1;
      return true;
    }
    in.ended = true;
    return false;
  }
}

// The next character, not consumed, or end_of_input. A LF that does not
// follow a CR shows first as a CR, then as itself.
int peek() {
  input_state& in = run.in;
  if (in.position() == in.length && !refill()) {
    return end_of_input;
  }
  const std::uint8_t c = input_state::block[in.position()];
  if (c == end_mark) {
    return end_of_input;
  }
  if (c == lf && !in.after_cr && !in.lone_lf_cr) {
    return cr;
  }
  return c;
}

// Consumes the character that peek has just shown.
void consume() {
  input_state& in = run.in;
  const std::uint8_t c = input_state::block[in.position()];
  if (c == lf && !in.after_cr && !in.lone_lf_cr) {
    in.lone_lf_cr = true;
    return;
  }
  in.lone_lf_cr = false;
  in.after_cr = c == cr;
  ++in.next;
}

bool is_blank(int c) { return c <= blank; }

// Whether the next character needs another block from a stream that has not
// ended.
bool in_buffer_used_up() { return run.in.position() == run.in.length && !run.in.ended; }

struct token {
  std::array<std::uint8_t, real_token_limit> chars{};
  std::size_t length = 0;
  [[nodiscard]] std::span<const std::uint8_t> view() const { return {chars.data(), length}; }
};

// Skips blanks and takes at most `limit` non-blank characters as the token.
// False at the end of input before a token. Works on the bytes in the buffer
// directly and goes through peek only when the buffer is used up, which gives
// the same result as peeking and consuming one character at a time: a run of
// blanks leaves only "was its last byte a CR" behind, and a token is made of
// bytes above blank, none of which peek treats specially. A token that lies
// wholly in the buffer is taken from there; one that runs on into the next
// block is gathered in `t`.
bool take_token(std::size_t limit, token& t, std::span<const std::uint8_t>& chars) {
  input_state& in = run.in;
  const std::uint8_t* const bytes = input_state::block.data();
  for (;;) {
    std::size_t p = in.position();
    while (p < in.length && bytes[p] <= blank && bytes[p] != end_mark) {
      ++p;
    }
    if (p != in.position()) {
      in.after_cr = bytes[p - 1] == cr;
      in.lone_lf_cr = false;
      in.set_position(p);
    }
    if (p < in.length) {
      break;  // a non-blank or the end mark
    }
    const int c = peek();  // the next block
    if (c == end_of_input) {
      return false;
    }
    if (!is_blank(c)) {
      break;
    }
  }
  // Here the buffer holds the token's first character, or the end mark.
  if (bytes[in.position()] == end_mark) {
    return false;
  }
  for (;;) {
    std::size_t p = in.position();
    const std::size_t end = p + std::min(in.length - p, limit - t.length);
    while (p < end && bytes[p] > blank) {
      ++p;
    }
    // At the limit the next character is left alone, and no block is
    // requested for it.
    const bool complete = t.length + (p - in.position()) == limit || p < in.length;
    if (complete && t.length == 0) {
      chars = {bytes + in.position(), p - in.position()};
    } else if (p != in.position()) {
      std::memcpy(t.chars.data() + t.length, bytes + in.position(), p - in.position());
      t.length += p - in.position();
      chars = t.view();
    }
    if (p != in.position()) {
      in.after_cr = false;
      in.lone_lf_cr = false;
      in.set_position(p);
    }
    if (complete) {
      break;
    }
    const int c = peek();
    if (c == end_of_input || is_blank(c)) {
      break;
    }
  }
  return run.pending == 0;
}

// The plain real that ends at `end`, taken.
double taken(const real_digits::plain_real& r) {
  input_state& in = run.in;
  in.next = r.end;
  in.after_cr = false;
  in.lone_lf_cr = false;
  return r.value;
}

// Moves a token that the end of the buffered input cuts, from `token` on, to
// the front of the buffer and reads the next block after it; false when no
// block came, with the kept bytes left for the full way.
bool keep_and_refill(const std::uint8_t* token) {
  input_state& in = run.in;
  std::uint8_t* const bytes = input_state::block.data();
  // Skipping the blanks before it leaves only "was the last a CR" behind.
  if (token != bytes + in.position()) {
    in.after_cr = token[-1] == cr;
    in.lone_lf_cr = false;
  }
  const auto kept = static_cast<std::size_t>(bytes + in.length - token);
  // One move of fixed size (at most most_kept are kept), by way of a copy, as
  // the two places may overlap.
  std::array<std::uint8_t, most_kept> moved{};
  std::memcpy(moved.data(), token, most_kept);
  std::memcpy(bytes, moved.data(), most_kept);
  return refill(kept);
}

// Whether the scan of a token from `token` ended at the end of the buffered
// input with what it took so far a plain real that may go on in the next
// block, and short enough to be kept for it.
bool cut_plain_real(const std::uint8_t* token, const std::uint8_t* end) {
  const input_state& in = run.in;
  return end == input_state::block.data() + in.length && !in.ended &&
         end - token <= std::ptrdiff_t{most_kept};
}

// A plain real (see scan_plain) that ends in the buffer, taken with one look
// at each byte: the mark after the buffered input, which is no blank, stops
// the blanks and the digits. Blanks that run on to that mark are consumed and
// the next block is read, as the full way does. A plain real that stops at
// that mark may go on in the next block: it is kept for it. Anything else
// leaves the input where the full way, which reads it alike, takes it up.
bool take_plain_real(double& value) {
  input_state& in = run.in;
  std::uint8_t* const bytes = input_state::block.data();
  for (;;) {
    const std::uint8_t* p = bytes + in.position();
    for (; *p <= blank; ++p) {
      if (*p == end_mark) {
        return false;
      }
    }
    const real_digits::plain_real r = real_digits::scan_plain(p);
    if (*r.end <= blank) {
      value = taken(r);
      return true;
    }
    const bool blanks_to_the_end = p == bytes + in.length && !in.ended;
    if (!blanks_to_the_end && !cut_plain_real(p, r.end)) {
      return false;
    }
    if (!keep_and_refill(p)) {
      return false;  // the full way finds the kept bytes or the error
    }
  }
}

// The rest of read_real, after its common way: a plain real after one blank
// or none, in the buffer, has not been found at `token`, the scan ending at
// `end`.
[[gnu::noinline]] double read_real_slowly(const std::uint8_t* first, const std::uint8_t* end) {
  // When no block comes after a cut plain real, the full way finds its kept
  // bytes, or the error.
  const bool no_block = cut_plain_real(first, end) && !keep_and_refill(first);
  if (double value = 0; !no_block && take_plain_real(value)) {
    return value;
  }
  if (run.pending != 0) {
    return 0;  // the next block was refused
  }
  token t;
  std::span<const std::uint8_t> chars;
  if (!take_token(real_token_limit, t, chars)) {
    return 0;
  }
  const real_result r = active_policy.parse_real(chars);
  if (r.error != parse_error::none) {
    set_pending(106);
    return 0;
  }
  return r.value;
}

}  // namespace
}  // namespace console::detail

std::int32_t console::read_integer() {
  using namespace detail;
  if (!may_go_on()) {
    return 0;
  }
  token t;
  std::span<const std::uint8_t> chars;
  if (!take_token(integer_token_limit, t, chars)) {
    return 0;
  }
  const integer_result r = parse_integer(chars, active_policy.hex_x_prefixes);
  if (r.error != parse_error::none) {
    set_pending(106);
    return 0;
  }
  return r.value;
}

// The common way is a plain real after one blank or none that ends in the
// buffer: it is taken here, where the program's statement can hold it
// without a call; the rest (more blanks, a real cut by the block's end, any
// other token) is read_real_slowly's.
// Worth its lines beside the full way: rowsort's 100 x 100 run
// (bench/instructions) takes 100 instructions a read statement with the
// plain real and 488 without, 3.9 M of the run's 6.58 M; of those, keeping a
// cut plain real for the next block (one token in fourteen) saves 37 a
// statement, 0.38 M, and this common way before the general one in
// take_plain_real 20 (120 without it), 0.19 M.
double console::read_real() {
  using namespace detail;
  if (!may_go_on()) {
    return 0;
  }
  const std::uint8_t* p = run.in.next;
  if (*p == blank) {
    ++p;
  }
  const real_digits::plain_real r = real_digits::scan_plain(p);
  if (*r.end <= blank) [[likely]] {
    return taken(r);
  }
  return read_real_slowly(p, r.end);
}

console::short_string console::read_text(std::int32_t maximum) {
  using namespace detail;
  short_string s;
  poll_interrupt();
  if (run.pending != 0) {
    return s;
  }
  // A short string holds 255 characters: a larger maximum counts as 255, and
  // one of 0 or below copies nothing.
  const std::int32_t most = std::clamp(maximum, 0, 255);
  while (s.length() < most) {
    const int c = peek();
    if (c == end_of_input || c == cr) {
      break;
    }
    s.push_back(static_cast<std::uint8_t>(c));
    consume();
  }
  return s;
}

void console::skip_line() {
  using namespace detail;
  poll_interrupt();
  if (run.pending != 0) {
    return;
  }
  for (;;) {
    const int c = peek();
    if (c == end_of_input) {
      return;
    }
    consume();
    if (c == cr) {
      break;
    }
  }
  // A CR that is the last byte at hand, with nothing more ready, ends the
  // line alone: a terminal in raw mode sends only CR for Enter, and waiting
  // for the byte after it would hang there. An LF that comes later is still
  // part of this line end.
  if (in_buffer_used_up() && !host::input_ready()) {
    run.in.lf_may_follow = true;
    return;
  }
  if (peek() == lf) {
    consume();
  }
}
