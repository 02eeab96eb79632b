// The run's state, its start, and the keyboard interruption.
#include "core.hpp"
#include "host.hpp"
#include "policy.hpp"

#include <cstdlib>

#include <console/console>

namespace console::detail {

run_state run;
std::atomic<bool> attention{true};  // until the run starts

void start() {
  run = run_state{};
  attention.store(false, std::memory_order_relaxed);
  host::open(active_policy.catch_interrupt);
  run.out.console = host::is_console(host::channel::output);
  run.out.can_wait = host::can_wait(host::channel::output);
  if (run.out.console) {
    // Every output statement is written out at its end.
    attention.store(true, std::memory_order_relaxed);
  }
}

namespace {
// Standard input and output are ready before the program's first statement,
// and a run that main leaves open is ended when the process exits.
[[maybe_unused]] const bool started = (start(), std::atexit(&end_unfinished_run), true);
}  // namespace

void set_pending(std::uint32_t code) {
  if (run.pending == 0) {
    run.pending = code & active_policy.pending_error_mask;
    attention.store(true, std::memory_order_relaxed);
  }
}

void poll_interrupt() {
  if (active_policy.catch_interrupt && host::interrupt_requested()) {
    stop_interrupted();
  }
}

void stop_interrupted() {
  // This interruption is acted on by ending: a further one abandons the end.
  static_cast<void>(go_on_after_interruption());
  static_cast<void>(close_output());
  host::exit(255);
}

std::uint16_t run_time_error(host::failure f) {
  switch (f.what) {
    case host::meaning::none: return 0;
    case host::meaning::disk_full: return 101;
    case host::meaning::access_denied: return 5;
    case host::meaning::not_found: return 2;
    case host::meaning::too_many_open_files: return 4;
    case host::meaning::bad_handle: return 6;
    case host::meaning::device_failure: break;
    case host::meaning::other:
      // Other errors keep their own number where it has no message of its
      // own, so that the 32-bit report reads "I/O error N"; the numbers that
      // mean something else here are a device failure.
      if (f.number > 6 && f.number <= 255 && f.number != 100 && f.number != 101 &&
          f.number != 106) {
        return static_cast<std::uint16_t>(f.number);
      }
      break;
  }
  return 162;
}

}  // namespace console::detail

void console::host::raise_attention() { detail::attention.store(true, std::memory_order_relaxed); }

std::uint32_t console::pending_error() { return detail::run.pending; }
