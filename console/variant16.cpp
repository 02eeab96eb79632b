// The 16-bit variant: "$" hexadecimal only, the runtime-error report on
// standard output with the error number as exit code, and the keyboard
// interruption ending the run with 255.
#include "core.hpp"
#include "host.hpp"
#include "policy.hpp"
#include "report.hpp"

namespace console::detail {
namespace {

[[noreturn]] void stop16(std::uint32_t code, std::uintptr_t place) {
  // Everything the program wrote comes out before the report; a failure to
  // write it does not change the exit code. A second interruption while that
  // waits for a reader that does not read ends the run at once with 255.
  if (close_output().abandoned) {
    host::exit(255);
  }
  report_text text{};
  const std::size_t length = format_report(16, code, place, {}, text);
  host::exit(write_report(host::channel::output, text.data(), length) ? static_cast<int>(code)
                                                                      : 255);
}

}  // namespace

extern const policy active_policy{
    .bits = 16,
    .pending_error_mask = 0xFFFFU,
    .hex_x_prefixes = false,
    .end_mark_at_stream_end = false,
    .broken_pipe_is_end = false,
    .catch_interrupt = true,
    .parse_real = &parse_real16,
    .stop = &stop16,
};

}  // namespace console::detail
