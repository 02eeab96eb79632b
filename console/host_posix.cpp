// The host on a POSIX system: the only file of the library that calls the
// operating system.
#include "host_posix.hpp"
#include "host.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

// The start of the program's image, placed by the linker.
extern "C" const char __ehdr_start[];  // NOLINT(bugprone-reserved-identifier)

namespace console::host {
namespace {

// Set by the handler when an interruption arrives, cleared when it is
// acknowledged; one that arrives during the acknowledgement itself counts as
// the same press.
volatile std::sig_atomic_t interrupt_flag = 0;
bool catching = false;

// The handler writes a byte here so that a wait in poll wakes up, whether the
// interruption came before the wait began or during it: no window in which it
// could be missed. Made at the first wait; -1 until then.
int wake_read = -1;
volatile std::sig_atomic_t wake_write = -1;

// Without a wake-up pipe a wait looks at the flag this often (milliseconds).
constexpr int flag_look_interval = 50;

// How requests go to one standard stream, settled at its first request. A
// request that could sleep in the system could miss an interruption that
// lands just before it, so where the interruption is caught no request
// sleeps: it is made so that it cannot wait (RWF_NOWAIT; a socket with
// MSG_DONTWAIT; where the system takes neither, a pipe through a description
// of our own in non-blocking mode), or it is made only once poll has found the
// stream ready. All waiting is then done in poll, which the interruption ends.
enum class way : std::uint8_t {
  plain,       // read and write: files, and every stream where nothing is caught
  no_wait,     // preadv2 and pwritev2 with RWF_NOWAIT
  socket,      // recv and send with MSG_DONTWAIT
  poll_first,  // poll, then read or write
};

struct stream_access {
  bool settled = false;
  int fd = -1;            // where requests go
  bool can_wait = false;  // pipes, terminals, sockets; not files
  bool fifo = false;
  way how = way::plain;
  int terminal = -1;  // whether it is a terminal, once asked (-1: not yet)
  std::uint32_t no_wait_requests = 0;
};

// RWF_NOWAIT costs a little in each request, a description of our own once
// (opening /proc is dear the first time): a pipe that has carried this many
// requests moves to one of its own.
constexpr std::uint32_t requests_before_own_description = 64;

std::array<stream_access, 3> streams{};

extern "C" void on_interrupt(int /*signal*/) {
  const int saved = errno;
  interrupt_flag = 1;
  raise_attention();
  if (wake_write >= 0) {
    const char byte = 0;
    static_cast<void>(::write(wake_write, &byte, 1));
  }
  errno = saved;
}

int descriptor(channel c) { return static_cast<int>(c); }

bool terminal(channel c) {
  stream_access& a = streams[static_cast<std::size_t>(c)];
  if (a.terminal < 0) {
    a.terminal = isatty(descriptor(c)) == 1 ? 1 : 0;
  }
  return a.terminal == 1;
}

// The flag is only ever set by the handler, which is installed only while
// the interruption is caught: without it nothing is ever pending.
bool pending() { return interrupt_flag != 0; }

// A descriptor of our own is kept above the standard ones, one of which may be
// closed and must stay so. Closes `fd` when it cannot be moved.
int above_standard(int fd) {
  if (fd < 0 || fd > 2) {
    return fd;
  }
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

void open_wake_pipe() {
  std::array<int, 2> ends{};
  if (::pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
    return;
  }
  ends[0] = above_standard(ends[0]);
  ends[1] = above_standard(ends[1]);
  if (ends[0] < 0 || ends[1] < 0) {
    for (const int fd : ends) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
    return;
  }
  wake_read = ends[0];
  wake_write = ends[1];
}

void drain_wake_pipe() {
  std::array<char, 64> bytes{};
  while (::read(wake_read, bytes.data(), bytes.size()) > 0) {
  }
}

// Waits until `fd` is ready for `events`. False when an interruption that is
// caught ends the wait. A failure of the wait itself lets the request go on,
// which then reports what is wrong with the stream.
bool wait_for(int fd, short events) {
  if (catching && wake_read < 0) {
    open_wake_pipe();  // before the flag is looked at, so no arrival is missed
  }
  const bool woken = catching && wake_read >= 0;
  for (;;) {
    if (catching && pending()) {
      return false;
    }
    std::array<pollfd, 2> watch{{{fd, events, 0}, {wake_read, POLLIN, 0}}};
    const int r = ::poll(watch.data(), woken ? 2 : 1, catching && !woken ? flag_look_interval : -1);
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

// A second, non-blocking description of the pipe or FIFO open as `fd`, or -1
// (no /proc, or no right to open it again). Its mode is ours alone: the
// description `fd` shares with whoever started us is left as it is. The path
// leads to the very pipe `fd` is open on, whatever its name.
int nonblocking_description(int fd, int access) {
  std::array<char, 32> path{};
  std::snprintf(path.data(), path.size(), "/proc/self/fd/%d", fd);
  return above_standard(::open(path.data(), access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
}

[[gnu::noinline]] void settle(stream_access& a, channel c) {
  a.settled = true;
  a.fd = descriptor(c);
  struct stat s {};
  if (::fstat(a.fd, &s) != 0) {
    return;  // not open: the request itself reports it
  }
  // Other character devices than terminals count as files, as in is_console.
  a.fifo = S_ISFIFO(s.st_mode);
  a.can_wait = a.fifo || S_ISSOCK(s.st_mode) || (S_ISCHR(s.st_mode) && terminal(c));
  if (a.can_wait && catching) {
    a.how = S_ISSOCK(s.st_mode) ? way::socket : way::no_wait;
  }
}

// A pipe opened again in non-blocking mode where /proc allows it. False when
// it cannot be.
bool to_own_description(stream_access& a, channel c) {
  const int own =
      a.fifo ? nonblocking_description(a.fd, c == channel::input ? O_RDONLY : O_WRONLY) : -1;
  if (own < 0) {
    return false;
  }
  a.fd = own;
  a.how = way::plain;
  return true;
}

// The stream does not take RWF_NOWAIT (an older system, a terminal): a pipe
// of our own, or each request waits in poll first.
void without_no_wait(stream_access& a, channel c) {
  if (!to_own_description(a, c)) {
    a.how = way::poll_first;
  }
}

// Counts the requests made with RWF_NOWAIT, moving a busy pipe to a
// description of its own.
void count_no_wait_request(stream_access& a, channel c) {
  if (++a.no_wait_requests == requests_before_own_description && a.fifo) {
    static_cast<void>(to_own_description(a, c));
  }
}

bool no_wait_refused(const stream_access& a, int e) {
  return a.how == way::no_wait && (e == EOPNOTSUPP || e == EINVAL || e == ENOSYS);
}

// A request as the stream's way asks; the plain way, that of files, first.
ssize_t take(stream_access& a, channel c, std::uint8_t* into, std::size_t capacity) {
  if (a.how == way::no_wait) [[unlikely]] {
    count_no_wait_request(a, c);  // which may move a pipe to the plain way
  }
  if (a.how == way::plain || a.how == way::poll_first) [[likely]] {
    return ::read(a.fd, into, capacity);
  }
  if (a.how == way::socket) {
    return ::recv(a.fd, into, capacity, MSG_DONTWAIT);
  }
  const iovec v{into, capacity};
  return ::preadv2(a.fd, &v, 1, -1, RWF_NOWAIT);
}

ssize_t put(stream_access& a, channel c, const std::uint8_t* from, std::size_t count) {
  if (a.how == way::no_wait) [[unlikely]] {
    count_no_wait_request(a, c);
  }
  if (a.how == way::plain || a.how == way::poll_first) [[likely]] {
    return ::write(a.fd, from, count);
  }
  if (a.how == way::socket) {
    return ::send(a.fd, from, count, MSG_DONTWAIT);
  }
  // The system reads the bytes; it never writes through the pointer.
  const iovec v{const_cast<std::uint8_t*>(from),
                count};  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  return ::pwritev2(a.fd, &v, 1, -1, RWF_NOWAIT);
}

stream_access& access_to(channel c) {
  stream_access& a = streams[static_cast<std::size_t>(c)];
  if (!a.settled) [[unlikely]] {
    settle(a, c);
  }
  return a;
}

bool would_block(int e) { return e == EAGAIN || e == EWOULDBLOCK; }

transfer interrupted_after(std::size_t count) {
  return {.count = count, .error = 0, .interrupted = true, .broken_pipe = false};
}

transfer refused_after(std::size_t count, int e) {
  return {
      .count = count, .error = error_number(e), .interrupted = false, .broken_pipe = e == EPIPE};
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
  interrupt_flag = 0;
  catching = false;
  streams = {};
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
}

bool is_console(channel c) { return terminal(c); }

namespace {

// What a request made before a loop below has answered: nothing yet when it
// was not made.
struct answer {
  ssize_t count;
  int error;  // errno when the count is negative
};
constexpr answer no_request{-2, 0};

// The request loop of read, from `first` on.
[[gnu::noinline]] transfer read_on(stream_access& a, std::uint8_t* into, std::size_t capacity,
                                   answer first) {
  for (answer r = first;; r = no_request) {
    if (r.count == no_request.count) {
      if (pending()) {
        return interrupted_after(0);
      }
      if (a.how == way::poll_first && !wait_for(a.fd, POLLIN)) {
        return interrupted_after(0);
      }
      r.count = take(a, channel::input, into, capacity);
      r.error = errno;
    }
    if (r.count >= 0) {
      return {.count = static_cast<std::size_t>(r.count),
              .error = 0,
              .interrupted = false,
              .broken_pipe = false};
    }
    if (would_block(r.error)) {
      // Nothing yet (asked not to wait, or on a stream left non-blocking by
      // whoever started us): wait for it.
      if (a.how != way::poll_first && !wait_for(a.fd, POLLIN)) {
        return interrupted_after(0);
      }
    } else if (no_wait_refused(a, r.error)) {
      without_no_wait(a, channel::input);
    } else if (r.error != EINTR) {
      return refused_after(0, r.error);
    }
  }
}

// The request loop of write, from `first` on.
[[gnu::noinline]] transfer write_on(stream_access& a, channel c, const std::uint8_t* from,
                                    std::size_t count, answer first) {
  std::size_t done = 0;
  for (answer r = first;; r = no_request) {
    if (r.count == no_request.count) {
      if (pending()) {
        return interrupted_after(done);
      }
      if (a.how == way::poll_first && !wait_for(a.fd, POLLOUT)) {
        return interrupted_after(done);
      }
      r.count = put(a, c, from + done, count - done);
      r.error = errno;
    }
    if (r.count >= 0) {
      done += static_cast<std::size_t>(r.count);
      // A stream that took part of it takes the rest once it has room; on a
      // file a short write is the device's answer.
      if (done == count || r.count == 0 || !a.can_wait) {
        return {.count = done, .error = 0, .interrupted = pending(), .broken_pipe = false};
      }
    } else if (would_block(r.error)) {
      if (a.how != way::poll_first && !wait_for(a.fd, POLLOUT)) {
        return interrupted_after(done);
      }
    } else if (no_wait_refused(a, r.error)) {
      without_no_wait(a, c);
    } else if (r.error != EINTR) {
      return refused_after(done, r.error);
    }
  }
}

}  // namespace

// Most requests go to a file, or to a stream where nothing is caught, with no
// interruption pending: they are made at once, and only an answer other than
// all bytes moved goes through the loop. In rowsort's 100 x 100 run
// (bench/instructions) this saves 59,000 instructions in its 2,200 requests.
transfer read(std::uint8_t* into, std::size_t capacity) {
  stream_access& a = access_to(channel::input);
  if (a.how == way::plain && !pending()) [[likely]] {
    const ssize_t n = ::read(a.fd, into, capacity);
    if (n >= 0) [[likely]] {
      return {.count = static_cast<std::size_t>(n),
              .error = 0,
              .interrupted = false,
              .broken_pipe = false};
    }
    return read_on(a, into, capacity, {n, errno});
  }
  return read_on(a, into, capacity, no_request);
}

bool input_ready() {
  const stream_access& a = access_to(channel::input);
  if (!a.can_wait) {
    return true;
  }
  pollfd watch{a.fd, POLLIN, 0};
  return ::poll(&watch, 1, 0) != 0;
}

transfer write(channel c, const std::uint8_t* from, std::size_t count) {
  stream_access& a = access_to(c);
  if (a.how == way::plain && !pending()) [[likely]] {
    const ssize_t n = ::write(a.fd, from, count);
    if (n == static_cast<ssize_t>(count)) [[likely]] {
      return {.count = count, .error = 0, .interrupted = pending(), .broken_pipe = false};
    }
    return write_on(a, c, from, count, {n, errno});
  }
  return write_on(a, c, from, count, no_request);
}

bool interrupt_requested() { return pending(); }

void acknowledge_interrupt() { interrupt_flag = 0; }

void exit(int code) { ::_exit(code); }

std::uintptr_t image_base() { return reinterpret_cast<std::uintptr_t>(&__ehdr_start[0]); }

std::string_view program_name() { return program_invocation_short_name; }

}  // namespace console::host
