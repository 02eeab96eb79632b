// What the Windows host makes of the system's errors.
#ifndef CONSOLE_HOST_WINDOWS_HPP
#define CONSOLE_HOST_WINDOWS_HPP

#include <string_view>

#include "host.hpp"

namespace console::host {

// What Win32 error `e` (GetLastError) means to the library:
//   ERROR_HANDLE_DISK_FULL 39, ERROR_DISK_FULL 112: disk full
//   ERROR_ACCESS_DENIED 5: access denied
//   ERROR_FILE_NOT_FOUND 2, ERROR_PATH_NOT_FOUND 3: not found
//   ERROR_TOO_MANY_OPEN_FILES 4: too many open files
//   ERROR_INVALID_HANDLE 6: bad handle
//   ERROR_NOT_READY 21, ERROR_CRC 23, ERROR_WRITE_FAULT 29,
//   ERROR_READ_FAULT 30, ERROR_GEN_FAILURE 31: device failure
//   any other e: e itself (ERROR_BROKEN_PIPE 109, ERROR_NO_DATA 232, ...)
failure failure_of(unsigned long e);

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
