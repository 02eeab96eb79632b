// The host on a POSIX system: the only file of the library that calls the
// operating system.
#include "host_posix.hpp"
#include "host.hpp"

#include <cerrno>
#include <csignal>
#include <unistd.h>

// The start of the program's image, placed by the linker.
extern "C" const char __ehdr_start[];  // NOLINT(bugprone-reserved-identifier)

namespace console::host {
namespace {

volatile std::sig_atomic_t interrupt_flag = 0;
bool catching = false;

extern "C" void on_interrupt(int /*signal*/) { interrupt_flag = 1; }

int descriptor(channel c) { return static_cast<int>(c); }

// The flag is only ever set by the handler, which is installed only while
// the interruption is caught.
bool interrupted() { return interrupt_flag != 0; }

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
  interrupt_flag = 0;
  catching = false;
  if (!catch_interrupt) {
    return;
  }
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a waiting read comes back at once
  if (sigaction(SIGINT, &action, &previous) == 0) {
    catching = true;
    if (previous.sa_handler == SIG_IGN) {
      // Started with the interruption ignored (in the background): keep it so.
      sigaction(SIGINT, &previous, nullptr);
      catching = false;
    }
  }
}

bool is_console(channel c) { return isatty(descriptor(c)) == 1; }

transfer read(std::uint8_t* into, std::size_t capacity) {
  for (;;) {
    if (interrupted()) {
      return {.count = 0, .error = 0, .interrupted = true, .broken_pipe = false};
    }
    const ssize_t n = ::read(descriptor(channel::input), into, capacity);
    if (n >= 0) {
      return {.count = static_cast<std::size_t>(n),
              .error = 0,
              .interrupted = false,
              .broken_pipe = false};
    }
    if (errno != EINTR) {
      return {.count = 0,
              .error = error_number(errno),
              .interrupted = false,
              .broken_pipe = errno == EPIPE};
    }
  }
}

transfer write(channel c, const std::uint8_t* from, std::size_t count) {
  for (;;) {
    const ssize_t n = ::write(descriptor(c), from, count);
    if (n >= 0) {
      return {.count = static_cast<std::size_t>(n),
              .error = 0,
              .interrupted = interrupted(),
              .broken_pipe = false};
    }
    if (errno != EINTR) {
      return {.count = 0,
              .error = error_number(errno),
              .interrupted = false,
              .broken_pipe = errno == EPIPE};
    }
    if (interrupted()) {
      return {.count = 0, .error = 0, .interrupted = true, .broken_pipe = false};
    }
  }
}

bool interrupt_requested() { return interrupted(); }

void exit(int code) { ::_exit(code); }

std::uintptr_t image_base() { return reinterpret_cast<std::uintptr_t>(&__ehdr_start[0]); }

std::string_view program_name() { return program_invocation_short_name; }

}  // namespace console::host
