// What tells the 16-bit variant of the library from the 32-bit one. Each
// variant defines `active_policy` in a file of its own; a program picks its
// variant by the library target it links.
#ifndef CONSOLE_POLICY_HPP
#define CONSOLE_POLICY_HPP

#include <cstdint>
#include <span>

#include "number.hpp"

namespace console::detail {

struct policy {
  std::uint8_t bits;                 // 16 or 32
  std::uint32_t pending_error_mask;  // pending_error is 16 bits wide in the 16-bit variant
  bool hex_x_prefixes;               // "x", "X", "0x", "0X" besides "$"
  bool end_mark_at_stream_end;       // a 0x1A is placed into the buffer when the stream ends
  bool broken_pipe_is_end;           // a read that fails with a broken pipe is the end of input
  bool catch_interrupt;              // the keyboard interruption ends the run with 255
  real_result (*parse_real)(std::span<const std::uint8_t> token);
  // Writes the report for `code` at `place` and ends the run; never returns.
  // (A pointer cannot carry [[noreturn]]: run_error says it for its call.)
  void (*stop)(std::uint32_t code, std::uintptr_t place);
};

extern const policy active_policy;

}  // namespace console::detail

#endif
