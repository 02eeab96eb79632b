// The 32-bit variant: "x", "X", "0x", "0X" as hexadecimal prefixes besides
// "$", the exception report on standard error with exit code 1, a 0x1A placed
// into the buffer at the end of the stream, a broken pipe read as the end of
// input, and the keyboard interruption left to the system.
#include "core.hpp"
#include "host.hpp"
#include "policy.hpp"
#include "report.hpp"

namespace console::detail {
namespace {

[[noreturn]] void stop32(std::uint32_t code, std::uintptr_t place) {
  run.pending = 0;
  static_cast<void>(close_output());  // the interruption is the system's here
  report_text text{};
  const std::size_t length = format_report(32, code, place, host::program_name(), text);
  static_cast<void>(write_report(host::channel::error, text.data(), length));
  host::exit(1);
}

}  // namespace

extern const policy active_policy{
    .bits = 32,
    .pending_error_mask = 0xFFFFFFFFU,
    .hex_x_prefixes = true,
    .end_mark_at_stream_end = true,
    .broken_pipe_is_end = true,
    .catch_interrupt = false,
    .parse_real = &parse_real32,
    .stop = &stop32,
};

}  // namespace console::detail
