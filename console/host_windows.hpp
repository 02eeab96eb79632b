// What the Windows host makes of the system's errors.
#ifndef CONSOLE_HOST_WINDOWS_HPP
#define CONSOLE_HOST_WINDOWS_HPP

#include <cstdint>
#include <string_view>

namespace console::host {

// The run-time error number of a refused request with Win32 error `e`
// (GetLastError), by the rules of the POSIX table:
//   ERROR_HANDLE_DISK_FULL 39, ERROR_DISK_FULL 112 -> 101
//   ERROR_ACCESS_DENIED 5 -> 5
//   ERROR_FILE_NOT_FOUND 2, ERROR_PATH_NOT_FOUND 3 -> 2
//   ERROR_TOO_MANY_OPEN_FILES 4 -> 4     ERROR_INVALID_HANDLE 6 -> 6
//   the device faults (ERROR_NOT_READY 21, ERROR_CRC 23, ERROR_WRITE_FAULT 29,
//   ERROR_READ_FAULT 30, ERROR_GEN_FAILURE 31), and numbers that mean
//   something else here (below 7, 100, 101, 106, above 255) -> 162
//   any other e -> e (ERROR_BROKEN_PIPE 109, ERROR_NO_DATA 232, ...)
std::uint16_t error_number(unsigned long e);

// The module name of a run started as `argv0`: without its directory (after
// the last "\", "/" or ":") and without a final ".exe" in any case.
//   "C:\bin\divisors.exe" -> "divisors"    "divisors.EXE" -> "divisors"
//   "./divisors" -> "divisors"             "a.exe.exe" -> "a.exe"
std::string_view module_name(std::string_view argv0);

// What the handler of Ctrl-C and Ctrl-Break does with the system's `event`;
// false for the events it leaves to the system (closing the console). The
// tests deliver events through it as the system would.
bool deliver_control_event(unsigned long event);

}  // namespace console::host

#endif
