// The host on a POSIX system: the only file of the library that calls the
// operating system.
#include "host_posix.hpp"
#include "host.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// The start of the program's image, placed by the linker.
extern "C" const char __ehdr_start[];  // NOLINT(bugprone-reserved-identifier)

namespace console::host {
namespace {

// Interruptions that have arrived (counted by the handler, its only writer)
// and those acted on; one is pending while the two differ.
volatile std::sig_atomic_t arrived = 0;
std::sig_atomic_t acknowledged = 0;
bool catching = false;

// The handler writes a byte here so that a wait in poll wakes up, whether the
// interruption came before the wait began or during it: no window in which
// it could be missed. -1 when there is none.
int wake_read = -1;
volatile std::sig_atomic_t wake_write = -1;

// Per channel: whether a request can wait (pipes, terminals, sockets), as
// against a file, whose requests always come back at once.
std::array<bool, 3> can_wait{};

// Without a wake-up pipe a wait looks at the flag this often (milliseconds).
constexpr int flag_look_interval = 50;

extern "C" void on_interrupt(int /*signal*/) {
  const int saved = errno;
  arrived = arrived + 1;
  if (wake_write >= 0) {
    const char byte = 0;
    static_cast<void>(::write(wake_write, &byte, 1));
  }
  errno = saved;
}

int descriptor(channel c) { return static_cast<int>(c); }

// The flag is only ever set by the handler, which is installed only while
// the interruption is caught.
bool pending() { return arrived != acknowledged; }

void drain_wake_pipe() {
  std::array<char, 64> bytes{};
  while (::read(wake_read, bytes.data(), bytes.size()) > 0) {
  }
}

// Opens the wake-up pipe above the standard descriptors (one of them may be
// closed, and must stay closed) and with both ends non-blocking.
void open_wake_pipe() {
  std::array<int, 2> ends{};
  if (::pipe(ends.data()) != 0) {
    return;
  }
  std::array<int, 2> moved{-1, -1};
  for (std::size_t i = 0; i < 2; ++i) {
    moved[i] = ::fcntl(ends[i], F_DUPFD_CLOEXEC, 3);
    ::close(ends[i]);
  }
  if (moved[0] < 0 || moved[1] < 0 || ::fcntl(moved[0], F_SETFL, O_NONBLOCK) != 0 ||
      ::fcntl(moved[1], F_SETFL, O_NONBLOCK) != 0) {
    for (const int fd : moved) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
    return;
  }
  wake_read = moved[0];
  wake_write = moved[1];
}

// Waits until `fd` is ready for `events`. False when an interruption that is
// caught ends the wait. A failure of the wait itself lets the request go on,
// which then reports what is wrong with the stream.
bool wait_for(int fd, short events) {
  for (;;) {
    if (catching && pending()) {
      return false;
    }
    std::array<pollfd, 2> watch{{{fd, events, 0}, {wake_read, POLLIN, 0}}};
    const bool woken = catching && wake_read >= 0;
    const nfds_t count = woken ? 2 : 1;
    const int timeout = catching && !woken ? flag_look_interval : -1;
    const int r = ::poll(watch.data(), count, timeout);
    if (r < 0 && errno != EINTR) {
      return true;
    }
    if (woken && watch[1].revents != 0) {
      drain_wake_pipe();
    }
    if (catching && pending()) {
      return false;
    }
    if (r > 0 && watch[0].revents != 0) {
      return true;
    }
  }
}

bool would_block(int e) { return e == EAGAIN || e == EWOULDBLOCK; }

transfer interrupted_transfer() {
  return {.count = 0, .error = 0, .interrupted = true, .broken_pipe = false};
}

transfer refused(int e) {
  return {.count = 0, .error = error_number(e), .interrupted = false, .broken_pipe = e == EPIPE};
}

}  // namespace

std::uint16_t error_number(int e) {
  switch (e) {
    case ENOSPC:
    case EFBIG: return 101;
    case EACCES:
    case EPERM: return 5;
    case ENOENT: return 2;
    case EMFILE:
    case ENFILE: return 4;
    case EBADF: return 6;
    default: break;
  }
  // Other errors keep their own number where it has no message of its own,
  // so that the 32-bit report reads "I/O error N"; the rest, EIO among them,
  // are a device failure.
  constexpr int device_failure = 162;
  if (e > 6 && e <= 255 && e != 100 && e != 101 && e != 106) {
    return static_cast<std::uint16_t>(e);
  }
  return device_failure;
}

void open(bool catch_interrupt) {
  arrived = 0;
  acknowledged = 0;
  catching = false;
  for (std::size_t fd = 0; fd < can_wait.size(); ++fd) {
    struct stat s {};
    can_wait[fd] = ::fstat(static_cast<int>(fd), &s) == 0 && !S_ISREG(s.st_mode) && !S_ISBLK(s.st_mode);
  }
  // Beyond the file size limit a write is refused with EFBIG, a full device,
  // instead of the signal ending the process and losing the report.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
  if (!catch_interrupt) {
    return;
  }
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a waiting request comes back at once
  if (sigaction(SIGINT, &action, &previous) == 0) {
    catching = true;
    if (previous.sa_handler == SIG_IGN) {
      // Started with the interruption ignored (in the background): keep it so.
      sigaction(SIGINT, &previous, nullptr);
      catching = false;
    }
  }
  if (catching && wake_read < 0) {
    open_wake_pipe();
  }
}

bool is_console(channel c) { return isatty(descriptor(c)) == 1; }

transfer read(std::uint8_t* into, std::size_t capacity) {
  const int fd = descriptor(channel::input);
  // Where a request can wait, the wait happens in poll, which the
  // interruption ends; the read itself then finds input at hand.
  bool wait_first = catching && can_wait[0];
  for (;;) {
    if (catching && pending()) {
      return interrupted_transfer();
    }
    if (wait_first && !wait_for(fd, POLLIN)) {
      return interrupted_transfer();
    }
    const ssize_t n = ::read(fd, into, capacity);
    if (n >= 0) {
      return {.count = static_cast<std::size_t>(n),
              .error = 0,
              .interrupted = false,
              .broken_pipe = false};
    }
    if (would_block(errno)) {
      wait_first = true;  // left non-blocking by whoever started us
    } else if (errno != EINTR) {
      return refused(errno);
    }
  }
}

bool input_ready() {
  if (!can_wait[0]) {
    return true;
  }
  pollfd watch{descriptor(channel::input), POLLIN, 0};
  return ::poll(&watch, 1, 0) != 0;
}

transfer write(channel c, const std::uint8_t* from, std::size_t count) {
  const int fd = descriptor(c);
  bool wait_first = catching && can_wait[static_cast<std::size_t>(c)];
  for (;;) {
    if (catching && pending()) {
      return interrupted_transfer();
    }
    if (wait_first && !wait_for(fd, POLLOUT)) {
      return interrupted_transfer();
    }
    const ssize_t n = ::write(fd, from, count);
    if (n >= 0) {
      return {.count = static_cast<std::size_t>(n),
              .error = 0,
              .interrupted = catching && pending(),
              .broken_pipe = false};
    }
    if (would_block(errno)) {
      wait_first = true;
    } else if (errno != EINTR) {
      return refused(errno);
    }
  }
}

bool interrupt_requested() { return pending(); }

void acknowledge_interrupt() { acknowledged = arrived; }

void exit(int code) { ::_exit(code); }

std::uintptr_t image_base() { return reinterpret_cast<std::uintptr_t>(&__ehdr_start[0]); }

std::string_view program_name() { return program_invocation_short_name; }

}  // namespace console::host
