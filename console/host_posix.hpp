// What the POSIX host makes of the system's errors.
#ifndef CONSOLE_HOST_POSIX_HPP
#define CONSOLE_HOST_POSIX_HPP

#include <cstdint>

namespace console::host {

// The run-time error number of a refused request with system error `e`.
//   ENOSPC, EFBIG -> 101    EACCES, EPERM -> 5    ENOENT -> 2
//   EMFILE, ENFILE -> 4     EBADF -> 6
//   EIO, and numbers that mean something else here (below 7, 100, 101, 106,
//   above 255) -> 162, a device failure
//   any other e -> e, which the 32-bit report shows as "I/O error e"
std::uint16_t error_number(int e);

}  // namespace console::host

#endif
