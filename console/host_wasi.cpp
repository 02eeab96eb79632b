// The host on WASI (WebAssembly under Node, a browser page or any WASI
// runner): the only file of the library that calls the system there. The
// standard streams are descriptors 0, 1 and 2, read and written with fd_read
// and fd_write, byte for byte.
//
// WASI has no signals. The runner delivers the keyboard interruption by
// answering the request that waits (or the next one) with EINTR: where the
// variant catches it that is the interruption, never an error; where it does
// not, the run ends as an uncaught interruption ends a process, with 130.
#include "host.hpp"

#include <wasi/api.h>

#include <array>
#include <cstdint>

namespace console::host {
namespace {

bool catching = false;
bool interruption_pending = false;  // arrived and not yet acknowledged

// How a standard stream behaves, asked once: whether requests to it can wait
// (pipes, terminals, sockets) and whether it is a terminal.
struct stream_kind {
  bool known = false;
  bool can_wait = false;
  bool terminal = false;
};
std::array<stream_kind, 3> kinds{};

__wasi_fd_t descriptor(channel c) { return static_cast<__wasi_fd_t>(c); }

const stream_kind& kind_of(channel c) {
  stream_kind& k = kinds[static_cast<std::size_t>(c)];
  if (!k.known) {
    k.known = true;
    __wasi_fdstat_t s{};
    if (__wasi_fd_fdstat_get(descriptor(c), &s) == __WASI_ERRNO_SUCCESS) {
      // A terminal is a character device that cannot seek, as isatty asks;
      // other character devices (/dev/null) count as files.
      constexpr __wasi_rights_t seeking = __WASI_RIGHTS_FD_SEEK | __WASI_RIGHTS_FD_TELL;
      k.terminal =
          s.fs_filetype == __WASI_FILETYPE_CHARACTER_DEVICE && (s.fs_rights_base & seeking) == 0;
      k.can_wait = k.terminal || s.fs_filetype == __WASI_FILETYPE_SOCKET_STREAM ||
                   s.fs_filetype == __WASI_FILETYPE_UNKNOWN;  // a pipe is "unknown" to WASI
    }
  }
  return k;
}

// The POSIX number (as Linux gives it) of each WASI error number below
// NOTCAPABLE, for the errors that have no meaning of their own.
constexpr std::array<std::uint8_t, 76> posix_numbers{
    0,   7,   13,  98,  99,  97,  11,  114, 9,   74,   // SUCCESS 2BIG ACCES ... BADF BADMSG
    16,  125, 10,  103, 111, 104, 35,  89,  33,  122,  // BUSY CANCELED ... DOM DQUOT
    17,  14,  27,  113, 43,  84,  115, 4,   22,  5,    // EXIST FAULT FBIG ... INTR INVAL IO
    106, 21,  40,  24,  31,  90,  72,  36,  100, 102,  // ISCONN ISDIR LOOP MFILE ... NETDOWN
    101, 23,  105, 19,  2,   8,   37,  67,  12,  42,   // NETUNREACH NFILE ... NOENT ... NOMSG
    92,  28,  38,  107, 20,  39,  131, 88,  95,  25,   // NOPROTOOPT NOSPC ... NOTTY
    6,   75,  130, 1,   32,  71,  93,  91,  34,  30,   // NXIO OVERFLOW OWNERDEAD PERM PIPE ...
    29,  3,   116, 110, 26,  18,                       // SPIPE SRCH STALE ... XDEV
};

failure failure_of(__wasi_errno_t e) {
  switch (e) {
    case __WASI_ERRNO_NOSPC:
    case __WASI_ERRNO_FBIG: return {.what = meaning::disk_full};
    case __WASI_ERRNO_ACCES:
    case __WASI_ERRNO_PERM:
    case __WASI_ERRNO_NOTCAPABLE: return {.what = meaning::access_denied};  // a right not granted
    case __WASI_ERRNO_NOENT: return {.what = meaning::not_found};
    case __WASI_ERRNO_MFILE:
    case __WASI_ERRNO_NFILE: return {.what = meaning::too_many_open_files};
    case __WASI_ERRNO_BADF: return {.what = meaning::bad_handle};
    case __WASI_ERRNO_IO: return {.what = meaning::device_failure};
    default: break;
  }
  if (e < posix_numbers.size()) {
    return {.what = meaning::other, .number = posix_numbers[e]};
  }
  return {.what = meaning::device_failure};
}

// An interruption has answered a request.
void arrive() {
  if (!catching) {
    __wasi_proc_exit(130);
  }
  interruption_pending = true;
  raise_attention();
}

struct readiness {
  bool interrupted;
  bool ready;
};

// Waits in poll_oneoff until `fd` is ready for `event`, or with a timeout of
// 0 (not `wait`), only asks. A poll that fails counts as ready: the request
// then reports whatever is wrong with the stream.
readiness poll_for(__wasi_fd_t fd, __wasi_eventtype_t event, bool wait) {
  std::array<__wasi_subscription_t, 2> in{};
  in[0].userdata = 0;
  in[0].u.tag = event;
  if (event == __WASI_EVENTTYPE_FD_READ) {
    in[0].u.u.fd_read.file_descriptor = fd;
  } else {
    in[0].u.u.fd_write.file_descriptor = fd;
  }
  in[1].userdata = 1;
  in[1].u.tag = __WASI_EVENTTYPE_CLOCK;
  in[1].u.u.clock = {.id = __WASI_CLOCKID_MONOTONIC, .timeout = 0, .precision = 0, .flags = 0};
  std::array<__wasi_event_t, 2> out{};
  __wasi_size_t events = 0;
  const __wasi_errno_t e = __wasi_poll_oneoff(in.data(), out.data(), wait ? 1 : 2, &events);
  if (e == __WASI_ERRNO_INTR) {
    return {.interrupted = true, .ready = false};
  }
  if (e != __WASI_ERRNO_SUCCESS) {
    return {.interrupted = false, .ready = true};
  }
  for (__wasi_size_t k = 0; k < events; ++k) {
    if (out.at(k).userdata == 0) {
      return {.interrupted = false, .ready = true};
    }
  }
  return {.interrupted = false, .ready = false};
}

// A request to channel `c`, made by `call`, until it moves bytes or is
// refused, or an interruption is pending. A stream left non-blocking answers
// "would block": the wait is then here.
template <typename Call>
transfer request(channel c, __wasi_eventtype_t event, Call call) {
  for (;;) {
    if (interruption_pending) {
      return moved(0, true);
    }
    __wasi_size_t n = 0;
    const __wasi_errno_t e = call(n);
    if (e == __WASI_ERRNO_SUCCESS) {
      return moved(n, false);
    }
    if (e == __WASI_ERRNO_INTR) {
      arrive();
    } else if (e == __WASI_ERRNO_AGAIN) {
      if (poll_for(descriptor(c), event, true).interrupted) {
        arrive();
      }
    } else {
      return {.count = 0,
              .error = failure_of(e),
              .interrupted = false,
              .broken_pipe = e == __WASI_ERRNO_PIPE};
    }
  }
}

}  // namespace

void open(bool catch_interrupt) {
  catching = catch_interrupt;
  interruption_pending = false;
  kinds = {};
}

bool is_console(channel c) { return kind_of(c).terminal; }

// (The system writes through `into`, by the vector it is handed in.)
// NOLINTNEXTLINE(readability-non-const-parameter)
transfer read(std::uint8_t* into, std::size_t capacity) {
  const __wasi_iovec_t v{.buf = into, .buf_len = capacity};
  return request(channel::input, __WASI_EVENTTYPE_FD_READ, [&](__wasi_size_t& n) {
    return __wasi_fd_read(descriptor(channel::input), &v, 1, &n);
  });
}

bool input_ready() {
  return !kind_of(channel::input).can_wait ||
         poll_for(descriptor(channel::input), __WASI_EVENTTYPE_FD_READ, false).ready;
}

bool can_wait(channel c) { return kind_of(c).can_wait; }

transfer write(channel c, const std::uint8_t* from, std::size_t count) {
  const __wasi_ciovec_t v{.buf = from, .buf_len = count};
  return request(c, __WASI_EVENTTYPE_FD_WRITE,
                 [&](__wasi_size_t& n) { return __wasi_fd_write(descriptor(c), &v, 1, &n); });
}

bool interrupt_requested() { return interruption_pending; }

void acknowledge_interrupt() { interruption_pending = false; }

void exit(int code) { __wasi_proc_exit(static_cast<__wasi_exitcode_t>(code)); }

std::string_view program_name() {
  // The programs take no arguments: argv[0] and whatever else the runner
  // passes fit here, or the name stays empty.
  static std::array<std::uint8_t, 1024> text{};
  static std::array<std::uint8_t*, 64> argv{};
  static std::string_view name;
  static bool asked = false;
  if (!asked) {
    asked = true;
    __wasi_size_t count = 0;
    __wasi_size_t size = 0;
    if (__wasi_args_sizes_get(&count, &size) == __WASI_ERRNO_SUCCESS && count > 0 &&
        count <= argv.size() && size <= text.size() &&
        __wasi_args_get(argv.data(), text.data()) == __WASI_ERRNO_SUCCESS) {
      name = reinterpret_cast<const char*>(argv[0]);
      const std::size_t slash = name.find_last_of('/');
      if (slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
      }
    }
  }
  return name;
}

}  // namespace console::host
