// A report's place, found one of two ways, chosen with the host: the point
// just after the call in the program's image (places_code.cpp, where code has
// return addresses), or the call's line in the source
// (places_source.cpp, WebAssembly). Each file defines end_statement,
// run_error and finish over the functions below, which termination.cpp
// defines.
#ifndef CONSOLE_PLACES_HPP
#define CONSOLE_PLACES_HPP

#include <cstdint>

#include <console/console>

namespace console::detail {

// The rest of end_statement, for the statements that write out or stop.
void end_statement_slowly(stream s, std::uintptr_t place);

// Ends the run with the report for `code` at `place`.
[[noreturn]] void stop_at(std::uint32_t code, std::uintptr_t place);

// Ends the run as finish does, naming `place` in a report.
[[noreturn]] void finish_at(std::uintptr_t place);

}  // namespace console::detail

#endif
