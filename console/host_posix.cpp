// The host on a POSIX system: the only file of the library that calls the
// operating system.
#include "host_posix.hpp"
#include "host.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#if defined(CONSOLE_POSIX_PORTABLE)
// Where places count from: a function of the library's own, which lies in
// the program's image as the whole static library does, and which a
// report's reader finds by its name (`nm`).
extern "C" [[gnu::used, gnu::noinline]] void console_place_origin() {}
#else
// The start of the program's image, placed by the linker.
extern "C" const char __ehdr_start[];  // NOLINT(bugprone-reserved-identifier)
#endif

namespace console::host {
namespace {

// Set by the handler when an interruption arrives, cleared when it is
// acknowledged; one that arrives during the acknowledgement itself counts as
// the same press.
volatile std::sig_atomic_t interrupt_flag = 0;
bool catching = false;

// Set while a request is on its way. An interruption that arrives then
// starts a tick of a millisecond, which ends a request that waits in the
// system (it comes back with EINTR, or with what it moved), so that one which
// arrived just before the request began does not leave it waiting; the
// request stops the tick when it returns. The tick's handler does nothing.
volatile std::sig_atomic_t on_request = 0;
volatile std::sig_atomic_t ticking = 0;

extern "C" void on_tick(int /*signal*/) {}

void set_tick(long microseconds) {
  const timeval every{.tv_sec = 0, .tv_usec = microseconds};
  const itimerval tick{.it_interval = every, .it_value = every};
  setitimer(ITIMER_REAL, &tick, nullptr);
}

// How requests go to one standard stream, settled at its first request. Where
// the interruption is caught, no request may sleep in the system: one that
// landed just before it would not end the sleep. So a request is made only
// once the stream is found ready, or on a description of our own in
// non-blocking mode, where "not ready" comes back at once. All waiting is done
// in wait_for, which the interruption ends without a window; the tick ends a
// request that waits all the same.
enum class way : std::uint8_t {
  plain,       // files, and every stream where nothing is caught
  look_first,  // a look that does not wait, then the request
  own,         // a pipe's own description, in non-blocking mode
};

struct stream_access {
  bool settled = false;
  int fd = -1;              // where requests go
  bool can_wait = false;    // pipes, terminals, sockets; not files
  struct stat identity {};  // what fstat said of it when it was settled
  way how = way::plain;
  bool terminal = false;
  std::uint32_t requests = 0;
  long pause_ms = 0;  // the last pause after a wait that failed
};

// A look costs a call in each request, about as dear as the request itself;
// a description of our own costs one open of /proc, once. A pipe that has
// carried this many requests moves to one of its own, so that a run whose
// input is one block (a typed line, every worked example) never opens it.
constexpr std::uint32_t requests_before_own_description = 2;

// The longest pause after a failed wait.
constexpr long longest_pause_ms = 100;

std::array<stream_access, 3> streams{};

extern "C" void on_interrupt(int /*signal*/) {
  const int saved = errno;
  interrupt_flag = 1;
  raise_attention();
  if (on_request != 0 && ticking == 0) {
    struct sigaction tick {};
    tick.sa_handler = on_tick;
    sigemptyset(&tick.sa_mask);
    tick.sa_flags = 0;  // no restart: the request comes back
    if (sigaction(SIGALRM, &tick, nullptr) == 0) {
      ticking = 1;
      set_tick(1000);
    }
  }
  errno = saved;
}

// One call of the system's wait for `fd`, ready for reading or for writing:
// 1 ready, 0 not within `timeout` (none: no limit), -1 failed. While it waits
// the signal mask is `mask` (none: as it is).
int select_one(int fd, bool for_writing, const timespec* timeout, const sigset_t* mask) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  return ::pselect(fd + 1, for_writing ? nullptr : &set, for_writing ? &set : nullptr, nullptr,
                   timeout, mask);
}

// Whether a request made now comes back at once: a look that does not wait
// finds the stream ready. An interruption that ends the look counts as "not
// ready", so that the caller's wait acts on it. When the look itself fails the
// request is made, and may then wait in the system: that is the most a stream
// the system cannot watch allows.
bool ready_now(const stream_access& a, bool for_writing) {
  const timespec now{};
  const int r = select_one(a.fd, for_writing, &now, nullptr);
  return r > 0 || (r < 0 && errno != EINTR);
}

// A pause that grows with each wait that fails in a row, up to
// longest_pause_ms: a wait that cannot be made never spins. An interruption
// ends the pause at once, or comes to light at its end.
void pause_after_failed_wait(stream_access& a) {
  a.pause_ms = a.pause_ms == 0 ? 1 : std::min(2 * a.pause_ms, longest_pause_ms);
  const timespec pause{.tv_sec = 0, .tv_nsec = a.pause_ms * 1'000'000};
  ::nanosleep(&pause, nullptr);
}

// What a request does next, after a look at the stream or a wait for it.
enum class next : std::uint8_t {
  request,      // make it now (after a wait the system could not make, too)
  look_again,   // the stream is ready, or the wait was cut short otherwise
  interrupted,  // an interruption that is caught arrived
};

// The set of the interruption alone.
sigset_t interruption() {
  sigset_t s{};
  sigemptyset(&s);
  sigaddset(&s, SIGINT);
  return s;
}

// Sleeps until the stream is ready or an interruption that is caught
// arrives, in one call: the interruption is blocked from the look at the flag
// until that call, which lets it in, so that one arriving in between ends the
// call at once.
next wait_for(stream_access& a, bool for_writing) {
  const sigset_t interrupt = interruption();
  sigset_t before{};
  if (catching) {
    sigprocmask(SIG_BLOCK, &interrupt, &before);
  }
  if (catching && interrupt_requested()) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return next::interrupted;
  }
  const int r = select_one(a.fd, for_writing, nullptr, catching ? &before : nullptr);
  const int e = errno;
  if (catching) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  const bool failed = r < 0 && e != EINTR;
  if (failed) {
    pause_after_failed_wait(a);  // too few descriptors allowed, no memory: a pause
  } else {
    a.pause_ms = 0;
  }
  if (catching && interrupt_requested()) {
    return next::interrupted;
  }
  return failed ? next::request : next::look_again;
}

// A stream that looks first is looked at before each request, and waited for
// when it is not ready; a wait that failed lets the request be made.
next look_before_request(stream_access& a, bool for_writing) {
  if (interrupt_requested()) {
    return next::interrupted;
  }
  if (a.how != way::look_first || ready_now(a, for_writing)) {
    return next::request;
  }
  return wait_for(a, for_writing);
}

#if !defined(CONSOLE_POSIX_PORTABLE)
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

// Moves a pipe to a second, non-blocking description of its own, opened
// through /proc: its mode is ours alone, and the description it shares with
// whoever started us is left as it is. Used only when it is the very pipe the
// stream is open on: where /proc is no such file system (a stray /proc in a
// chroot or a container), the path may lead to another file, which is then
// closed at once, unused.
void to_own_description(stream_access& a, channel c) {
  std::array<char, 32> path{};
  std::snprintf(path.data(), path.size(), "/proc/self/fd/%d", a.fd);
  const int access = c == channel::input ? O_RDONLY : O_WRONLY;
  const int own = above_standard(::open(path.data(), access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (own < 0) {
    return;
  }
  struct stat mine {};
  if (own >= FD_SETSIZE || ::fstat(own, &mine) != 0 || mine.st_dev != a.identity.st_dev ||
      mine.st_ino != a.identity.st_ino) {
    ::close(own);
    return;
  }
  a.fd = own;
  a.how = way::own;
}
#endif

void settle(stream_access& a, channel c) {
  a.settled = true;
  a.fd = static_cast<int>(c);
  struct stat& s = a.identity;
  if (::fstat(a.fd, &s) != 0) {
    return;  // not open: the request itself reports it
  }
  // Other character devices than terminals count as files.
  a.terminal = S_ISCHR(s.st_mode) && isatty(a.fd) == 1;
  a.can_wait = S_ISFIFO(s.st_mode) || S_ISSOCK(s.st_mode) || a.terminal;
  if (a.can_wait && catching) {
    a.how = way::look_first;
  }
}

stream_access& access_to(channel c) {
  stream_access& a = streams[static_cast<std::size_t>(c)];
  if (!a.settled) [[unlikely]] {
    settle(a, c);
  }
  return a;
}

// Counts the requests that looked first, moving a busy pipe to a description
// of its own. POSIX alone offers no safe way to open a pipe anew: there the
// stream keeps looking first.
void count_request(stream_access& a, channel c) {
#if defined(CONSOLE_POSIX_PORTABLE)
  static_cast<void>(a);
  static_cast<void>(c);
#else
  if (a.how == way::look_first && S_ISFIFO(a.identity.st_mode) &&
      ++a.requests == requests_before_own_description) {
    to_own_description(a, c);
  }
#endif
}

// A request to channel `c`, made by `call` once the stream's way allows, and
// made again after "would block" once the stream is ready. (A stream left
// non-blocking by whoever started us would block too, not only our own
// description.) After a write an interruption that has arrived is passed on.
template <typename Call>
transfer request_on(stream_access& a, channel c, Call call) {
  const bool for_writing = c != channel::input;
  for (;;) {
    const next step = look_before_request(a, for_writing);
    if (step == next::interrupted) {
      return moved(0, true);
    }
    if (step == next::look_again) {
      continue;
    }
    const ssize_t n = call();
    if (n >= 0) {
      count_request(a, c);
      return moved(static_cast<std::size_t>(n), for_writing && interrupt_requested());
    }
    const int e = errno;
    if (e == EAGAIN || e == EWOULDBLOCK) {
      if (wait_for(a, for_writing) == next::interrupted) {
        return moved(0, true);
      }
    } else if (e != EINTR) {
      return {.count = 0, .error = failure_of(e), .interrupted = false, .broken_pipe = e == EPIPE};
    }
  }
}

// The request with the tick at hand (see on_request): a stream found ready
// may still make it wait in the system, when a second reader takes the bytes
// first or a second writer fills the pipe.
template <typename Call>
transfer request(stream_access& a, channel c, Call call) {
  on_request = 1;
  const transfer t = request_on(a, c, call);
  on_request = 0;
  if (ticking != 0) {
    set_tick(0);
    ticking = 0;
  }
  return t;
}

#if defined(CONSOLE_POSIX_PORTABLE)
// The name the program was started under, as the C library hands argv to
// the initialisers of the image where it does (glibc, macOS, the BSDs; the
// build checks it). The initialiser's address is put in their table itself,
// so that no merging of initialisers calls it without its arguments.
std::string_view started_as;
#if defined(CONSOLE_INITIALISER_SECTION)
void note_name(int argc, char** argv, char** /*environment*/) {
  if (argc > 0 && argv != nullptr && argv[0] != nullptr) {
    started_as = argv[0];
  }
}
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
[[gnu::used, gnu::section(CONSOLE_INITIALISER_SECTION)]] void (*name_noter)(int, char**,
                                                                            char**) = &note_name;
#endif
#endif

}  // namespace

failure failure_of(int e) {
  switch (e) {
    case ENOSPC:
    case EFBIG: return {.what = meaning::disk_full};
    case EACCES:
    case EPERM: return {.what = meaning::access_denied};
    case ENOENT: return {.what = meaning::not_found};
    case EMFILE:
    case ENFILE: return {.what = meaning::too_many_open_files};
    case EBADF: return {.what = meaning::bad_handle};
    case EIO: return {.what = meaning::device_failure};
    default: return {.what = meaning::other, .number = static_cast<std::uint32_t>(e)};
  }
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
  // Started with the interruption ignored (a background job of a shell
  // without job control): it stays ignored at every moment of the run, so the
  // handler is never installed.
  struct sigaction previous {};
  if (sigaction(SIGINT, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a request the system makes wait comes back at once
  catching = sigaction(SIGINT, &action, nullptr) == 0;
}

bool is_console(channel c) { return access_to(c).terminal; }

transfer read(std::uint8_t* into, std::size_t capacity) {
  stream_access& a = access_to(channel::input);
  return request(a, channel::input, [&] { return ::read(a.fd, into, capacity); });
}

bool input_ready() {
  const stream_access& a = access_to(channel::input);
  const timespec now{};
  return !a.can_wait || select_one(a.fd, false, &now, nullptr) > 0;
}

bool can_wait(channel c) { return access_to(c).can_wait; }

transfer write(channel c, const std::uint8_t* from, std::size_t count) {
  stream_access& a = access_to(c);
  return request(a, c, [&] { return ::write(a.fd, from, count); });
}

// The flag is only ever set by the handler, which is installed only while
// the interruption is caught: without it nothing is ever pending.
bool interrupt_requested() { return interrupt_flag != 0; }

void acknowledge_interrupt() { interrupt_flag = 0; }

void exit(int code) { ::_exit(code); }

#if defined(CONSOLE_POSIX_PORTABLE)
std::uintptr_t image_base() { return reinterpret_cast<std::uintptr_t>(&console_place_origin); }
#else
std::uintptr_t image_base() { return reinterpret_cast<std::uintptr_t>(&__ehdr_start[0]); }
#endif

// The name the program was started under, argv[0] without its directory;
// where it gives none, the name of the program's own file, or nothing.
std::string_view program_name() {
#if defined(CONSOLE_POSIX_PORTABLE)
  return started_as.substr(started_as.find_last_of('/') + 1);
#else
  const std::string_view name = program_invocation_short_name;
  if (!name.empty()) {
    return name;
  }
  static std::array<char, 4096> path{};
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) == path.size()) {
    return {};
  }
  const std::string_view whole(path.data(), static_cast<std::size_t>(n));
  return whole.substr(whole.find_last_of('/') + 1);
#endif
}

}  // namespace console::host
