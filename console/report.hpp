// The fatal reports of both variants.
#ifndef CONSOLE_REPORT_HPP
#define CONSOLE_REPORT_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host.hpp"

namespace console::detail {

using report_text = std::array<char, 512>;

// Builds the report of run-time error `code` at `place`; returns its length.
//   16, 106, 0x00001A2B, _          -> "Runtime error 106 at 0000:1A2B.\r\n"
//   16, 5, ...                       -> "Runtime error 005 at ..."
//   32, 106, 0x00001A2B, "divisors" -> "Exception EInOutError in module divisors at 00001A2B.\r\n"
//                                      "Invalid numeric input.\r\n\r\n"
//   32, 42, ...                      -> second line "I/O error 42.\r\n"
// A module name too long for the text is cut so that the report still ends
// with its message.
std::size_t format_report(std::uint8_t bits, std::uint32_t code, std::uintptr_t place,
                          std::string_view module, report_text& text);

// Writes the whole text to a channel, going on after short writes and the
// first interruption of the run's end; failures are ignored, since the run is
// ending anyway. False when a further interruption abandoned it.
bool write_report(host::channel c, const char* text, std::size_t length);

}  // namespace console::detail

#endif
