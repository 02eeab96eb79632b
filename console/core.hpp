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

// The longest token a read takes (a real's); its bytes that the end of the
// buffered input cuts are kept in front of the next block.
inline constexpr std::size_t longest_token = 64;

struct input_state {
  // The kept start of a token, then a block as the system gives it.
  std::array<std::uint8_t, longest_token + block_size> block{};
  std::size_t position = 0;  // the next byte to consume
  std::size_t length = 0;    // the bytes buffered
  bool ended = false;        // the stream has reported its end
  bool after_cr = false;     // the last byte consumed was a CR
  bool lone_lf_cr = false;   // the CR that stands for a lone LF has been consumed
  // A CR ended a line with nothing after it at hand and nothing more ready:
  // an LF at the start of the next block is the rest of that line end.
  bool lf_may_follow = false;
};

struct output_state {
  std::array<std::uint8_t, block_size> buffer{};
  std::size_t count = 0;
  bool console = false;   // fixed when the run starts
  bool can_wait = false;  // a pipe or a terminal, which takes the rest of a write later
};

struct run_state {
  input_state in;
  output_state out;
  std::uint32_t pending = 0;
  bool ending = false;              // the final write-out has begun
  bool ending_interrupted = false;  // an interruption has been acted on by ending
};

extern run_state run;

// Raised when an operation or a statement end must look closer: an error is
// pending, a keyboard interruption has arrived (the host raises it through
// host::raise_attention), or standard output is a terminal, written out at
// every statement end. Only start() lowers it. So the common way of every
// operation is one look at one flag.
extern std::atomic<bool> attention;
static_assert(std::atomic<bool>::is_always_lock_free, "raised from a signal handler");

inline bool at_ease() { return !attention.load(std::memory_order_relaxed); }

// Makes the streams ready and fixes the console flag. Runs before main; the
// tests run it again to start a fresh run over a freshly scripted host.
void start();

// Records the first failure of the statement.
void set_pending(std::uint32_t code);

// The run-time error number of a refused request.
std::uint16_t run_time_error(host::failure f);

// Acts on a keyboard interruption that arrived since the last console
// operation (only where the variant catches it).
void poll_interrupt();

// Whether an operation may go on: acts on a keyboard interruption that has
// arrived, and then tells whether no error is pending.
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

}  // namespace console::detail

#endif
