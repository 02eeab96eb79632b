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

// The build names the bits of a return address that say how the code there
// runs rather than where it is (bit 0 in Thumb code); the place leaves them out.
std::uintptr_t place_of(const void* return_address) {
  constexpr std::uintptr_t mode_bits = CONSOLE_RETURN_ADDRESS_MODE_BITS;
  return (reinterpret_cast<std::uintptr_t>(return_address) & ~mode_bits) - host::image_base();
}

}  // namespace console::detail

void console::host::raise_attention() { detail::attention.store(true, std::memory_order_relaxed); }

std::uint32_t console::pending_error() { return detail::run.pending; }
