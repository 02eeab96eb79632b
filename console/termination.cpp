// Closing statements and ending runs.
#include "core.hpp"
#include "host.hpp"
#include "policy.hpp"

#include <console/console>

// The place in a report is the point just after the call that closed the
// statement, so these functions must stay real calls.
[[gnu::noinline]] void console::end_statement(stream s) {
  using namespace detail;
  const void* const after_call = __builtin_extract_return_addr(__builtin_return_address(0));
  poll_interrupt();
  if (s == stream::output && run.out.console && run.pending == 0) {
    flush_output();
  }
  if (run.pending != 0) {
    active_policy.stop(run.pending, place_of(after_call));
  }
}

[[gnu::noinline]] void console::run_error(std::uint32_t code) {
  using namespace detail;
  active_policy.stop(code, place_of(__builtin_extract_return_addr(__builtin_return_address(0))));
  __builtin_unreachable();
}

[[gnu::noinline]] void console::finish() {
  using namespace detail;
  const std::uintptr_t place = place_of(__builtin_extract_return_addr(__builtin_return_address(0)));
  poll_interrupt();
  if (run.pending != 0) {
    active_policy.stop(run.pending, place);
  }
  const close_result r = close_output();
  if (r.error != 0) {
    // The last output was lost: that is a failed run, not a success.
    active_policy.stop(r.error, place);
  }
  host::exit(r.interrupted && active_policy.catch_interrupt ? 255 : 0);
}
