// A report names the source line of the call that closed the failing
// statement, where the program's code has no return address to take: the
// same on every run and in every build, and read off the report without the
// module (0000:000F is line 15).
#include "core.hpp"
#include "places.hpp"

void console::end_statement(stream s, call_site site) {
  // Most statements end here, as where places are code addresses.
  if (detail::at_ease()) [[likely]] {
    return;
  }
  detail::end_statement_slowly(s, site);
}

void console::run_error(std::uint32_t code, call_site site) { detail::stop_at(code, site); }

void console::finish(call_site site) { detail::finish_at(site); }
