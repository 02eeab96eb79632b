// The host on Windows: the only file of the library that calls the operating
// system there. Standard input and output are the standard handles, read and
// written with ReadFile and WriteFile, byte for byte.
#include "host.hpp"
#include "host_windows.hpp"

#include <windows.h>

#include <atomic>
#include <cstdlib>

// The start of the program's image, placed by the linker.
extern "C" IMAGE_DOS_HEADER __ImageBase;  // NOLINT(bugprone-reserved-identifier)

namespace console::host {
namespace {

std::atomic<bool> interrupt_flag{false};
// Set once the run has seen the interruption, so that the handler stops
// releasing the main thread's requests.
std::atomic<bool> interrupt_seen{false};
HANDLE main_thread = nullptr;

HANDLE handle_of(channel c) {
  switch (c) {
    case channel::input: return GetStdHandle(STD_INPUT_HANDLE);
    case channel::output: return GetStdHandle(STD_OUTPUT_HANDLE);
    case channel::error: return GetStdHandle(STD_ERROR_HANDLE);
  }
  return INVALID_HANDLE_VALUE;
}

// Ctrl-C and Ctrl-Break arrive on a thread of their own. A console read that
// waits for a line is released with CancelSynchronousIo; as the main thread
// may be on its way into a request when the first release finds none, the
// release is repeated until the run has seen the interruption (the process
// ends soon after that).
BOOL WINAPI on_control(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    return FALSE;  // closing the console, logging off: the system's default
  }
  interrupt_flag = true;
  while (!interrupt_seen) {
    CancelSynchronousIo(main_thread);
    Sleep(10);
  }
  return TRUE;
}

bool interrupted() {
  if (interrupt_flag) {
    interrupt_seen = true;
    return true;
  }
  return false;
}

DWORD request_size(std::size_t count) {
  constexpr std::size_t most = 1U << 30U;
  return static_cast<DWORD>(count < most ? count : most);
}

constexpr transfer moved(std::size_t count, bool was_interrupted) {
  return {.count = count, .error = 0, .interrupted = was_interrupted, .broken_pipe = false};
}

constexpr transfer interruption() {
  return {.count = 0, .error = 0, .interrupted = true, .broken_pipe = false};
}

}  // namespace

std::uint16_t error_number(unsigned long e) {
  switch (e) {
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return 101;
    case ERROR_ACCESS_DENIED: return 5;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return 2;
    case ERROR_TOO_MANY_OPEN_FILES: return 4;
    case ERROR_INVALID_HANDLE: return 6;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE: return 162;
    default: break;
  }
  // Other errors keep their own number where it has no message of its own,
  // so that the 32-bit report reads "I/O error N"; the rest are a device
  // failure.
  constexpr std::uint16_t device_failure = 162;
  if (e > 6 && e <= 255 && e != 100 && e != 101 && e != 106) {
    return static_cast<std::uint16_t>(e);
  }
  return device_failure;
}

std::string_view module_name(std::string_view argv0) {
  const std::size_t slash = argv0.find_last_of("\\/:");
  if (slash != std::string_view::npos) {
    argv0.remove_prefix(slash + 1);
  }
  constexpr std::string_view suffix = ".exe";
  if (argv0.size() > suffix.size()) {
    const std::string_view tail = argv0.substr(argv0.size() - suffix.size());
    bool same = true;
    for (std::size_t k = 0; k < suffix.size(); ++k) {
      const char c = tail[k];
      same = same && (c == suffix[k] || c == suffix[k] - ('a' - 'A'));
    }
    if (same) {
      argv0.remove_suffix(suffix.size());
    }
  }
  return argv0;
}

void open(bool catch_interrupt) {
  interrupt_flag = false;
  interrupt_seen = false;
  if (!catch_interrupt) {
    return;
  }
  if (main_thread == nullptr &&
      DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread,
                      0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
    main_thread = nullptr;
  }
  SetConsoleCtrlHandler(on_control, TRUE);
}

// A console is a handle with a console mode; the NUL device, files and pipes
// have none.
bool is_console(channel c) {
  DWORD mode = 0;
  return GetConsoleMode(handle_of(c), &mode) != 0;
}

transfer read(std::uint8_t* into, std::size_t capacity) {
  if (interrupted()) {
    return interruption();
  }
  DWORD n = 0;
  if (ReadFile(handle_of(channel::input), into, request_size(capacity), &n, nullptr) != 0) {
    // A console read that Ctrl-C cut short comes back with nothing.
    if (n == 0 && interrupted()) {
      return interruption();
    }
    return moved(n, false);
  }
  const DWORD e = GetLastError();
  if (e == ERROR_OPERATION_ABORTED || interrupted()) {
    return interruption();
  }
  // The writer of a pipe has closed its end: that is where the pipe's data
  // ends, as a read of no bytes is for a file.
  if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) {
    return moved(0, false);
  }
  return {.count = 0, .error = error_number(e), .interrupted = false, .broken_pipe = false};
}

transfer write(channel c, const std::uint8_t* from, std::size_t count) {
  DWORD n = 0;
  if (WriteFile(handle_of(c), from, request_size(count), &n, nullptr) != 0) {
    return moved(n, interrupted());
  }
  const DWORD e = GetLastError();
  if (e == ERROR_OPERATION_ABORTED) {
    return moved(n, true);
  }
  return {.count = 0,
          .error = error_number(e),
          .interrupted = false,
          .broken_pipe = e == ERROR_BROKEN_PIPE || e == ERROR_NO_DATA};
}

bool interrupt_requested() { return interrupted(); }

void exit(int code) { ExitProcess(static_cast<UINT>(code)); }

std::uintptr_t image_base() { return reinterpret_cast<std::uintptr_t>(&__ImageBase); }

std::string_view program_name() {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  return __argc > 0 && __argv[0] != nullptr ? module_name(__argv[0]) : std::string_view{};
}

}  // namespace console::host
