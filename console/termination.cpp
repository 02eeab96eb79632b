// Closing statements and ending runs.
#include "core.hpp"
#include "host.hpp"
#include "policy.hpp"

#include <console/console>

namespace console::detail {
namespace {

// The rest of end_statement, for the statements that write out or stop.
[[gnu::noinline]] void end_statement_slowly(stream s, const void* after_call) {
  poll_interrupt();
  if (s == stream::output && run.out.console && run.pending == 0) {
    flush_output();
  }
  if (run.pending != 0) {
    active_policy.stop(run.pending, place_of(after_call));
  }
}

}  // namespace
}  // namespace console::detail

// The place in a report is the point just after the call that closed the
// statement, so these functions must stay real calls.
[[gnu::noinline]] void console::end_statement(stream s) {
  using namespace detail;
  // Most statements end here: no interruption to act on, nothing pending,
  // and output not to a terminal, where the buffer is written out at a
  // statement's end.
  if (at_ease()) [[likely]] {
    return;
  }
  end_statement_slowly(s, __builtin_extract_return_addr(__builtin_return_address(0)));
}

[[gnu::noinline]] void console::run_error(std::uint32_t code) {
  using namespace detail;
  active_policy.stop(code, place_of(__builtin_extract_return_addr(__builtin_return_address(0))));
  __builtin_unreachable();
}

namespace console::detail {
namespace {

// The end of a run that finish makes: stops with the report of a pending error
// or of lost output, else gives the exit code.
int close_run(std::uintptr_t place) {
  poll_interrupt();
  if (run.pending != 0) {
    active_policy.stop(run.pending, place);
  }
  const close_result r = close_output();
  if (r.error != 0 && !r.abandoned) {
    // The last output was lost: that is a failed run, not a success.
    active_policy.stop(r.error, place);
  }
  return r.interrupted && active_policy.catch_interrupt ? 255 : 0;
}

}  // namespace

void end_unfinished_run() {
  if (run.ending) {
    return;
  }
  // No statement of the program is the place of this end: it is given as 0.
  const int code = close_run(0);
  if (code != 0) {
    host::exit(code);
  }
}

}  // namespace console::detail

[[gnu::noinline]] void console::finish() {
  using namespace detail;
  host::exit(close_run(place_of(__builtin_extract_return_addr(__builtin_return_address(0)))));
}
