// A report names the point just after the call that closed the failing
// statement, as an offset into the program's image: the same on every run,
// and addr2line (one byte back) gives the statement's line. The call site
// the program hands over goes unused here.
#include "core.hpp"
#include "host.hpp"
#include "places.hpp"

namespace {

// The place of a return address: its offset from the host's image base,
// without the bits that say how the code there runs rather than where it is
// (bit 0 in Thumb code, which the build names).
std::uintptr_t place_of(const void* return_address) {
  constexpr std::uintptr_t mode_bits = CONSOLE_RETURN_ADDRESS_MODE_BITS;
  return (reinterpret_cast<std::uintptr_t>(return_address) & ~mode_bits) -
         console::host::image_base();
}

}  // namespace

// The place is the return address of these functions, so they must stay
// real calls.
[[gnu::noinline]] void console::end_statement(stream s, call_site /*site*/) {
  using namespace detail;
  // Most statements end here: no interruption to act on, nothing pending,
  // and output not to a terminal, where the buffer is written out at a
  // statement's end.
  if (at_ease()) [[likely]] {
    return;
  }
  end_statement_slowly(s, place_of(__builtin_extract_return_addr(__builtin_return_address(0))));
}

[[gnu::noinline]] void console::run_error(std::uint32_t code, call_site /*site*/) {
  using namespace detail;
  stop_at(code, place_of(__builtin_extract_return_addr(__builtin_return_address(0))));
}

[[gnu::noinline]] void console::finish(call_site /*site*/) {
  using namespace detail;
  finish_at(place_of(__builtin_extract_return_addr(__builtin_return_address(0))));
}
