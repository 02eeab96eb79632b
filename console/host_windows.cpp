// The host on Windows: the only file of the library that calls the operating
// system there. Standard input and output are the standard handles, read and
// written with ReadFile and WriteFile, byte for byte.
#include "host_windows.hpp"
#include "host.hpp"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>

// The start of the program's image, placed by the linker.
extern "C" IMAGE_DOS_HEADER __ImageBase;  // NOLINT(bugprone-reserved-identifier)

namespace console::host {
namespace {

// Keyboard interruptions: how many have arrived, how many the run has
// acknowledged, and up to which one it has seen that one is pending (so that
// the handler stops releasing its requests).
std::atomic<unsigned> arrived{0};
std::atomic<unsigned> acknowledged{0};
std::atomic<unsigned> seen{0};
HANDLE main_thread = nullptr;

HANDLE handle_of(channel c) {
  constexpr std::array<DWORD, 3> standard{STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  return GetStdHandle(standard.at(static_cast<std::size_t>(c)));
}

BOOL WINAPI on_control(DWORD event) { return deliver_control_event(event) ? TRUE : FALSE; }

// A plain load of two counters, and the note that the run has seen it.
bool interrupted() {
  const unsigned n = arrived.load();
  if (n == acknowledged.load()) {
    return false;
  }
  seen.store(n);
  return true;
}

DWORD request_size(std::size_t count) {
  constexpr std::size_t most = 1U << 30U;
  return static_cast<DWORD>(count < most ? count : most);
}

transfer refused(DWORD e, bool broken_pipe) {
  return {.count = 0, .error = failure_of(e), .interrupted = false, .broken_pipe = broken_pipe};
}

bool is_pipe(HANDLE h) { return GetFileType(h) == FILE_TYPE_PIPE; }

bool console_handle(HANDLE h) {
  DWORD mode = 0;
  return GetConsoleMode(h, &mode) != 0;
}

// How long, in steps of 10 ms, a console read of nothing waits for the
// interruption that may have cut it short, before it counts as the end.
constexpr int interrupt_grace_steps = 25;

// A pipe left in non-blocking mode (PIPE_NOWAIT) answers at once when it is
// not ready; the request then waits here, a millisecond at a time, and looks
// for an interruption between two tries.
void wait_a_moment() { Sleep(1); }

}  // namespace

failure failure_of(unsigned long e) {
  switch (e) {
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return {.what = meaning::disk_full};
    case ERROR_ACCESS_DENIED: return {.what = meaning::access_denied};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return {.what = meaning::not_found};
    case ERROR_TOO_MANY_OPEN_FILES: return {.what = meaning::too_many_open_files};
    case ERROR_INVALID_HANDLE: return {.what = meaning::bad_handle};
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE: return {.what = meaning::device_failure};
    default: return {.what = meaning::other, .number = static_cast<std::uint32_t>(e)};
  }
}

std::string_view module_name(std::string_view argv0) {
  const std::size_t slash = argv0.find_last_of("\\/:");
  if (slash != std::string_view::npos) {
    argv0.remove_prefix(slash + 1);
  }
  constexpr std::string_view suffix = ".exe";
  const auto in_any_case = [](char s, char c) { return c == s || c == s - ('a' - 'A'); };
  if (argv0.size() > suffix.size() &&
      std::equal(suffix.begin(), suffix.end(), argv0.end() - suffix.size(), in_any_case)) {
    argv0.remove_suffix(suffix.size());
  }
  return argv0;
}

// Ctrl-C and Ctrl-Break arrive on a thread of their own. A request that
// waits is released with CancelSynchronousIo; as the main thread may be on
// its way into a request when a release finds none, the release is repeated
// until the run has seen this interruption (the process ends soon after, or
// goes on to its final write-out).
bool deliver_control_event(unsigned long event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    return false;  // closing the console, logging off: the system's default
  }
  const unsigned n = arrived.fetch_add(1) + 1;
  raise_attention();
  while (seen.load() < n && acknowledged.load() < n) {
    if (main_thread != nullptr) {
      CancelSynchronousIo(main_thread);
    }
    Sleep(10);
  }
  return true;
}

void open(bool catch_interrupt) {
  arrived = 0;
  acknowledged = 0;
  seen = 0;
  if (!catch_interrupt) {
    return;
  }
  if (main_thread == nullptr &&
      DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0,
                      FALSE, DUPLICATE_SAME_ACCESS) == 0) {
    main_thread = nullptr;
  }
  SetConsoleCtrlHandler(on_control, TRUE);
}

// A console is a handle with a console mode; the NUL device, files and pipes
// have none.
bool is_console(channel c) { return console_handle(handle_of(c)); }

transfer read(std::uint8_t* into, std::size_t capacity) {
  const HANDLE h = handle_of(channel::input);
  for (;;) {
    if (interrupted()) {
      return moved(0, true);
    }
    DWORD n = 0;
    if (ReadFile(h, into, request_size(capacity), &n, nullptr) != 0) {
      if (n == 0 && console_handle(h)) {
        // A console read that Ctrl-C or Ctrl-Break cut short comes back with
        // nothing, and the handler's thread may start only after it.
        for (int k = 0; k < interrupt_grace_steps && !interrupted(); ++k) {
          Sleep(10);
        }
      }
      return moved(n, n == 0 && interrupted());
    }
    const DWORD e = GetLastError();
    if (e == ERROR_OPERATION_ABORTED || interrupted()) {
      // Released by the handler; after an interruption already acknowledged
      // the request waits again.
      continue;
    }
    // The writer of a pipe has closed its end: that is where the pipe's data
    // ends, as a read of no bytes is for a file.
    if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) {
      return moved(0, false);
    }
    if (e == ERROR_NO_DATA && is_pipe(h)) {
      wait_a_moment();  // an empty pipe in non-blocking mode
      continue;
    }
    return refused(e, false);
  }
}

bool input_ready() {
  const HANDLE h = handle_of(channel::input);
  if (GetFileType(h) != FILE_TYPE_PIPE) {
    // A file or the NUL device never waits; a console delivers a typed line
    // whole, so the rest of a line whose CR ended a block is there at once.
    return true;
  }
  DWORD available = 0;
  if (PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) == 0) {
    return true;  // the writer has gone, or the pipe failed: a read says which
  }
  return available > 0;
}

// A pipe, in non-blocking mode (PIPE_NOWAIT) too, takes the rest of a write
// later, and so does a console.
bool can_wait(channel c) {
  const HANDLE h = handle_of(c);
  return is_pipe(h) || console_handle(h);
}

// A pipe in non-blocking mode with too little room takes part and says so
// with TRUE: the short count goes to the core, which asks again for the rest.
transfer write(channel c, const std::uint8_t* from, std::size_t count) {
  const HANDLE h = handle_of(c);
  for (;;) {
    DWORD n = 0;
    if (WriteFile(h, from, request_size(count), &n, nullptr) != 0) {
      if (n == 0 && count > 0 && is_pipe(h) && !interrupted()) {
        wait_a_moment();  // a full pipe in non-blocking mode
        continue;
      }
      return moved(n, interrupted());
    }
    const DWORD e = GetLastError();
    if (interrupted()) {
      return moved(n, true);
    }
    if (e == ERROR_OPERATION_ABORTED) {
      if (n > 0) {
        return moved(n, false);
      }
      continue;  // released after an interruption already acknowledged: wait again
    }
    return refused(e,
                   e == ERROR_BROKEN_PIPE || e == ERROR_NO_DATA || e == ERROR_PIPE_NOT_CONNECTED);
  }
}

bool interrupt_requested() { return interrupted(); }

void acknowledge_interrupt() {
  const unsigned n = arrived.load();
  seen.store(n);
  acknowledged.store(n);
}

void exit(int code) { ExitProcess(static_cast<UINT>(code)); }

std::uintptr_t image_base() { return reinterpret_cast<std::uintptr_t>(&__ImageBase); }

std::string_view program_name() {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  const std::string_view name =
      __argc > 0 && __argv[0] != nullptr ? module_name(__argv[0]) : std::string_view{};
  if (!name.empty()) {
    return name;
  }
  // Started under no name, or one that ends in a separator: the program's
  // own file names it.
  static std::array<char, MAX_PATH> own{};
  const DWORD n = GetModuleFileNameA(nullptr, own.data(), static_cast<DWORD>(own.size()));
  return n > 0 && n < own.size() ? module_name({own.data(), n}) : std::string_view{};
}

}  // namespace console::host
