// Closing statements and ending runs. The functions of the public header
// that take a place are in places_code.cpp or places_source.cpp.
#include "core.hpp"
#include "host.hpp"
#include "places.hpp"
#include "policy.hpp"

#include <console/console>

namespace console::detail {

[[gnu::noinline]] void end_statement_slowly(stream s, std::uintptr_t place) {
  poll_interrupt();
  if (s == stream::output && run.out.console && run.pending == 0) {
    flush_output();
  }
  if (run.pending != 0) {
    active_policy.stop(run.pending, place);
  }
}

void stop_at(std::uint32_t code, std::uintptr_t place) {
  active_policy.stop(code, place);
  __builtin_unreachable();
}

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

void finish_at(std::uintptr_t place) { host::exit(close_run(place)); }

}  // namespace console::detail
