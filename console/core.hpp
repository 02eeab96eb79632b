// The state of one run, shared by the reading, writing and ending sides.
#ifndef CONSOLE_CORE_HPP
#define CONSOLE_CORE_HPP

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host.hpp"
#include "policy.hpp"

namespace console::detail {

inline constexpr std::size_t block_size = 128;
inline constexpr std::uint8_t end_mark = 0x1A;
inline constexpr std::uint8_t cr = 0x0D;
inline constexpr std::uint8_t lf = 0x0A;
inline constexpr std::uint8_t blank = 0x20;

// The most bytes of a token kept in the buffer before the next block: a plain
// real (a sign, 15 digits, a point) that runs on into it.
inline constexpr std::size_t most_kept = 32;

// The byte after the buffered input: no blank, digit, sign or point, so that
// blanks and a number's digits are scanned with no look at the buffer's end
// (the mark stops both) and a number that stops there is known by one look
// not to have ended at a blank. It is never read as input: that lies below
// `length`.
inline constexpr std::uint8_t after_input = 0xFF;

struct input_state {
  // The byte after the buffered input is always after_input. The kept bytes
  // of a token are moved to the front by one move of most_kept bytes, which
  // may read that many past the buffered input. An object apart from the rest
  // of the run, as the output buffer (start() marks it empty).
  static inline std::array<std::uint8_t, most_kept + block_size + most_kept> block{after_input};
  // The next byte to consume: kept as its place, not its index, so that a
  // read takes it with no address of the block at hand (48,000 instructions
  // of rowsort's 100 x 100 run, when it was made).
  const std::uint8_t* next = block.data();
  std::size_t length = 0;
  bool ended = false;       // the stream has reported its end
  bool after_cr = false;    // the last byte consumed was a CR
  bool lone_lf_cr = false;  // the CR that stands for a lone LF has been consumed
  // A CR ended a line with nothing after it at hand and nothing more ready:
  // an LF at the start of the next block is the rest of that line end.
  bool lf_may_follow = false;

  [[nodiscard]] std::size_t position() const {
    return static_cast<std::size_t>(next - block.data());
  }
  void set_position(std::size_t p) { next = block.data() + p; }
};

// Bytes of the output buffer past its 128, never written out: a short text is
// put into the buffer by moves of this fixed size, which may reach past it.
inline constexpr std::size_t move_size = 16;

struct output_state {
  // An object apart from the rest of the run, which start() assigns afresh:
  // the place of the next byte keeps pointing into it. Aligned to 256, so
  // that the low 32 bits of an address in it or just past it grow with the
  // address (see fits_at_ease).
  alignas(256) static inline std::array<std::uint8_t, block_size + move_size> buffer{};
  // Where the next byte goes: the writes' common way keeps the place, not the
  // count, so that it stores bytes with no address of the buffer at hand
  // (53,000 instructions of rowsort's 100 x 100 run, when it was made).
  std::uint8_t* next = buffer.data();
  bool console = false;  // fixed when the run starts

  [[nodiscard]] std::size_t count() const { return static_cast<std::size_t>(next - buffer.data()); }
  void set_count(std::size_t n) { next = buffer.data() + n; }
};

struct run_state {
  input_state in;
  output_state out;
  std::uint32_t pending = 0;
  bool ending = false;              // the final write-out has begun
  bool ending_interrupted = false;  // an interruption has been acted on by ending
};

extern run_state run;

// Raised when operations and statement ends cannot take their common way: an
// error is pending, the host has seen a keyboard interruption arrive, or
// standard output is a terminal (written out at every statement end). Only
// start() lowers it. One word, so that the common way of every operation and
// statement end costs one look.
//
// Raised, it holds 1 (what the host stores); lowered, the low 32 bits of the
// address just past the output buffer's block (lowered_attention()), which
// are never 1. So a write's one look at it is also its look at the buffer's
// room: the place where its bytes would end, compared with the word (in
// rowsort's 100 x 100 run, bench/instructions, that is 0.22 M instructions
// fewer of 6.58 M: a prompt statement takes 63 against 80, a write statement
// 89 against 94).
extern std::atomic<std::uint32_t> attention;
inline constexpr std::uint32_t raised = 1;

// Whether the common way holds: no error pending, no interruption, output
// not to a terminal. Every operation and statement end asks it. On x86 it is
// one compare of the word in memory, where the compilers make the relaxed load
// a load and a test: in rowsort's 100 x 100 run (bench/instructions) that is
// 0.11 M instructions fewer of 6.58 M. The compare reads the word as the
// relaxed load does, in one aligned 4-byte read; being volatile, it is made
// at each look, never merged with another or moved out of a loop.
inline bool at_ease() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  bool lowered = false;
  asm volatile("cmpl %2, %1" : "=@ccne"(lowered) : "m"(attention), "i"(raised));
  return lowered;
#else
  return attention.load(std::memory_order_relaxed) != raised;
#endif
}

// Whether a write whose bytes end before `reach` (past at least one byte)
// may take its common way: the common way holds and the buffer does not fill.
// One compare, as at_ease, of the low 32 bits of `reach` with the word.
inline std::uint32_t low_bits(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(at));
}

// The word lowered: the low bits of the end of the output buffer's block.
inline std::uint32_t lowered_attention() {
  return low_bits(output_state::buffer.data() + block_size);
}

inline bool fits_at_ease(const std::uint8_t* reach) {
  const std::uint32_t r = low_bits(reach);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  bool below = false;
  asm volatile("cmpl %1, %2" : "=@ccb"(below) : "m"(attention), "r"(r));
  return below;
#else
  return r < attention.load(std::memory_order_relaxed);
#endif
}

// Makes the streams ready and fixes the console flag. Runs before main; the
// tests run it again to start a fresh run over a freshly scripted host.
void start();

// Records the first failure of the statement.
void set_pending(std::uint32_t code);

// Acts on a keyboard interruption that arrived since the last console
// operation (only where the variant catches it).
void poll_interrupt();

// Whether an operation may go on: acts on a keyboard interruption that has
// arrived, and then tells whether no error is pending. The one word that
// either raises is looked at first, which is all that nearly every operation
// needs.
inline bool may_go_on() {
  if (at_ease()) [[likely]] {
    return true;
  }
  poll_interrupt();
  return run.pending == 0;
}

// Ends the run as `finish` does, but with exit code 255 and no report.
[[noreturn]] void stop_interrupted();

// Writes out the output buffer, recording a failure in pending_error.
void flush_output();

struct close_result {
  std::uint32_t error;  // 0 when all pending output was written
  bool interrupted;
  bool abandoned;  // a further interruption ended the write-out before its end
};

// Writes out all pending output at the end of a run. The first interruption is
// acted on by going on (pending output included); a further one, while the
// write-out waits for a reader that does not read, abandons it.
close_result close_output();

// Called for an interruption that arrives during the final write-out: true
// when the write-out goes on (the first one), false when it is abandoned.
bool go_on_after_interruption();

// Ends a run that is still open when the process exits (main returned without
// calling finish) as finish does; returns when that end is a success, leaving
// the exit status to main.
void end_unfinished_run();

// The place of a return address as an offset into the program's image.
std::uintptr_t place_of(const void* return_address);

}  // namespace console::detail

#endif
