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
constexpr std::size_t real_token_limit = longest_token;

// Requests the next block. The bytes from `keep_from` to the end of the
// buffered input (the start of a token that runs on into the next block) are
// first moved to the front, unconsumed, and the block is read after them.
// False when no block came: the end of the stream, or a refused request, which
// is recorded and then read as the end.
bool refill(std::size_t keep_from) {
  input_state& in = run.in;
  const std::size_t kept = in.length - keep_from;
  std::memmove(in.block.data(), in.block.data() + keep_from, kept);
  in.position = 0;
  in.length = kept;
  for (;;) {
    if (in.ended) {
      return false;
    }
    const host::transfer t = host::read(in.block.data() + kept, block_size);
    const std::size_t count = std::min(t.count, block_size);
    in.position = 0;
    in.length = kept + count;
    if (t.interrupted && active_policy.catch_interrupt) {
      stop_interrupted();
    }
    if (t.error.refused() && !(t.broken_pipe && active_policy.broken_pipe_is_end)) {
      set_pending(run_time_error(t.error));
      in.length = kept;
      return false;
    }
    if (in.lf_may_follow && count > 0) {
      in.lf_may_follow = false;
      // (No bytes are kept then: the buffer ended with that CR.)
      if (kept == 0 && in.block[0] == lf) {
        // The LF of a line end whose CR came alone: part of that line end.
        in.position = 1;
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
      in.block[kept] = end_mark;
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
  if (in.position == in.length && !refill(in.length)) {
    return end_of_input;
  }
  const std::uint8_t c = in.block[in.position];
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
  const std::uint8_t c = in.block[in.position];
  if (c == lf && !in.after_cr && !in.lone_lf_cr) {
    in.lone_lf_cr = true;
    return;
  }
  in.lone_lf_cr = false;
  in.after_cr = c == cr;
  ++in.position;
}

// The first byte from `p` on that is no blank, or the end of the buffered
// input. Read operations skip control characters and the blank before a
// token, but not the end mark.
inline std::size_t past_blanks(std::size_t p) {
  const input_state& in = run.in;
  const std::uint8_t* const bytes = in.block.data();
  const std::size_t length = in.length;
  while (p < length && bytes[p] <= blank && bytes[p] != end_mark) {
    ++p;
  }
  return p;
}

// What skip_blanks leaves behind after the blanks before `p`: only "was the
// last of them a CR".
inline void skipped_to(std::size_t p) {
  input_state& in = run.in;
  if (p != in.position) {
    in.after_cr = in.block[p - 1] == cr;
    in.lone_lf_cr = false;
    in.position = p;
  }
}

// Skips blanks up to a byte that is none. False at the end of input before
// one, or when a request is refused. Works on the bytes in the buffer
// directly, which gives the same result as peeking and consuming one
// character at a time: a run of blanks leaves only "was its last byte a CR"
// behind.
inline bool skip_blanks() {
  input_state& in = run.in;
  std::size_t p = past_blanks(in.position);
  while (p == in.length) {
    skipped_to(p);
    if (!refill(in.length)) {
      return false;
    }
    p = past_blanks(in.position);
  }
  skipped_to(p);
  return in.block[p] != end_mark;
}

// Consumes the bytes up to `p`, in the buffer, none of them a CR.
void consume_to(std::size_t p) {
  input_state& in = run.in;
  in.after_cr = false;
  in.lone_lf_cr = false;
  in.position = p;
}

// Skips blanks and takes at most `limit` non-blank characters as the token.
// False at the end of input before a token, or when a request is refused.
// A token is made of bytes above blank, none of which peek treats specially.
// A token that the end of the buffered input cuts is kept in front of the
// next block, so that it always lies whole in the buffer.
bool take_token(std::size_t limit, std::span<const std::uint8_t>& token) {
  input_state& in = run.in;
  const std::uint8_t* const bytes = in.block.data();
  if (!skip_blanks()) {
    return false;
  }
  std::size_t first = in.position;
  std::size_t p = first;
  for (;;) {
    const std::size_t end = std::min(in.length, first + limit);
    while (p < end && bytes[p] > blank) {
      ++p;
    }
    // At the limit the next character is left alone, and no block is
    // requested for it.
    if (p < in.length || p - first == limit) {
      break;
    }
    const std::size_t taken = p - first;
    const bool more = refill(first);
    first = 0;
    p = taken;
    if (!more) {
      break;
    }
  }
  token = {bytes + first, p - first};
  consume_to(p);
  return run.pending == 0;
}

}  // namespace
}  // namespace console::detail

std::int32_t console::read_integer() {
  using namespace detail;
  std::span<const std::uint8_t> token;
  if (!may_go_on() || !take_token(integer_token_limit, token)) {
    return 0;
  }
  const integer_result r = parse_integer(token, active_policy.hex_x_prefixes);
  if (r.error != parse_error::none) {
    set_pending(106);
    return 0;
  }
  return r.value;
}

double console::read_real() {
  using namespace detail;
  if (!may_go_on() || !skip_blanks()) {
    return 0;
  }
  // Most typed reals are plain, and both syntaxes read them alike: such a
  // real is read straight from the buffer, in one pass. (The scan looks at a
  // few bytes past the buffered input, which lie in the block and do not
  // change what it finds before them.)
  input_state& in = run.in;
  while (in.position + real_digits::plain_window <= in.block.size()) {
    const std::uint8_t* const buffered = in.block.data() + in.length;
    const real_digits::plain_real plain = real_digits::scan_plain(in.block.data() + in.position);
    if (plain.stop < buffered) {
      if (plain.found && *plain.stop <= blank) {
        consume_to(static_cast<std::size_t>(plain.stop - in.block.data()));
        return plain.value;
      }
      break;  // no plain real: the variant's syntax takes the token
    }
    // The end of the buffered input cut the scan (at most 17 bytes after the
    // token's start): the start is kept in front of the next block, as a
    // token's is, and the scan goes again.
    if (!refill(in.position)) {
      if (run.pending != 0) {
        return 0;  // the request was refused
      }
      break;  // the end of the stream: the token is what was kept
    }
  }
  std::span<const std::uint8_t> token;
  if (!take_token(real_token_limit, token)) {
    return 0;
  }
  const real_result r = active_policy.parse_real(token);
  if (r.error != parse_error::none) {
    set_pending(106);
    return 0;
  }
  return r.value;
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
  // The line's characters, straight from the buffer: a byte up to the line
  // end is no CR, LF or end mark, but for an LF just after a CR, which is a
  // character of its own.
  input_state& in = run.in;
  for (;;) {
    std::size_t p = in.position;
    if (p < in.length && in.block[p] == lf && (in.after_cr || in.lone_lf_cr)) {
      ++p;
    }
    while (p < in.length && in.block[p] != cr && in.block[p] != lf && in.block[p] != end_mark) {
      ++p;
    }
    if (p != in.position) {
      consume_to(p);
    }
    if (p < in.length || !refill(in.length)) {
      break;
    }
  }
  // Then the line end: a CR, or a lone LF that shows as one.
  if (peek() == end_of_input) {
    return;
  }
  consume();
  // A CR that is the last byte at hand, with nothing more ready, ends the
  // line alone: a terminal in raw mode sends only CR for Enter, and waiting
  // for the byte after it would hang there. An LF that comes later is still
  // part of this line end.
  if (in.position == in.length && !in.ended && !host::input_ready()) {
    in.lf_may_follow = true;
    return;
  }
  if (peek() == lf) {
    consume();
  }
}
