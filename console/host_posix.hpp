// What the POSIX host makes of the system's errors.
#ifndef CONSOLE_HOST_POSIX_HPP
#define CONSOLE_HOST_POSIX_HPP

#include "host.hpp"

namespace console::host {

// What system error `e` means to the library:
//   ENOSPC, EFBIG: disk full    EACCES, EPERM: access denied
//   ENOENT: not found           EMFILE, ENFILE: too many open files
//   EBADF: bad handle           EIO: device failure
//   any other e: e itself
failure failure_of(int e);

}  // namespace console::host

#endif
