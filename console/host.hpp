// The library's only door to the operating system: one host file per system
// defines these functions (host_posix.cpp, host_windows.cpp, host_wasi.cpp,
// chosen by the build); the tests link a scripted host that plays a console,
// a file, a pipe or a failing device. A host carries only what differs
// between systems; the policy (error numbers, going on after a short write,
// what an interruption does) is the core's.
//
// Writing a host for a further system:
//   1. read and write each move bytes once and say what the system said: the
//      count moved, a refused request's error as a `failure`, whether the
//      other end has gone, whether an interruption is pending.
//   2. "Would block" is never an error: a request that would have to wait (a
//      stream left in non-blocking mode too) waits until the stream gives or
//      takes some bytes. A write may take part: where can_wait says the
//      stream takes the rest later, the core asks again.
//   3. An interruption that arrives at any moment of a request (before it,
//      between a look at the stream and the request, during its wait) makes
//      it come back at once with `interrupted`: no check followed by a
//      request that can block.
//   4. A `failure` carries a `meaning` where the error has one, else the
//      number as POSIX numbers the error; a table only where the system
//      numbers them otherwise. The core turns it into a run-time error.
//   5. image_base (where places are code addresses, places_code.cpp) gives
//      what a place counts from; program_name the name the program was
//      started under, without its directory.
#ifndef CONSOLE_HOST_HPP
#define CONSOLE_HOST_HPP

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console::host {

enum class channel : std::uint8_t { input = 0, output = 1, error = 2 };

// What a refused request's system error means to the library.
enum class meaning : std::uint8_t {
  none,  // not refused
  disk_full,
  access_denied,
  not_found,
  too_many_open_files,
  bad_handle,
  device_failure,
  other,  // `number` says which
};

struct failure {
  meaning what = meaning::none;
  std::uint32_t number = 0;  // of an `other` error: the system's own number
  [[nodiscard]] constexpr bool refused() const { return what != meaning::none; }
};

// The outcome of one block request: `count` is how many bytes moved, before
// the refusal that `error` describes, if any.
struct transfer {
  std::size_t count = 0;
  failure error{};
  bool interrupted = false;  // an interruption not yet acknowledged is pending
  bool broken_pipe = false;  // the request failed because the other end has gone
};

// A request that moved `count` bytes, with an interruption pending or not.
constexpr transfer moved(std::size_t count, bool interrupted) {
  return {.count = count, .error = {}, .interrupted = interrupted, .broken_pipe = false};
}

// Makes the streams ready; installs the keyboard-interruption handler when
// asked, unless the interruption was ignored when the process started (then it
// stays ignored for the whole run). A write beyond the system's file size limit
// is refused (as a full device), never the end of the process. While the
// interruption is caught, each one that arrives also calls raise_attention.
void open(bool catch_interrupt);

// Given by the library, called by the host: the next console operation looks
// closer (for an interruption that has arrived). One store of a lock-free
// flag, so that a signal handler may call it.
void raise_attention();

// Whether the channel is a terminal. Other character devices count as files.
bool is_console(channel c);

// One request for at most `capacity` bytes; a count of 0 without an error is
// the end of the stream. Waits until input is ready.
transfer read(std::uint8_t* into, std::size_t capacity);

// Whether a read request made now would come back at once, with bytes, the
// end of the stream or an error, rather than wait for input. Always true on a
// file; false when the system cannot tell. Asks the system without waiting and
// consumes nothing.
bool input_ready();

// Whether requests on the channel can wait (a pipe, a terminal, a socket),
// so that a write that took part leaves the rest for a further request; on a
// file or other device a short write is the device's answer: it is full.
bool can_wait(channel c);

// One request to write `count` bytes. Waits until the stream takes some; may
// take part.
transfer write(channel c, const std::uint8_t* from, std::size_t count);

// Whether a keyboard interruption has arrived and not yet been acknowledged.
bool interrupt_requested();

// Marks every interruption that has arrived so far as acted on: from now on
// interrupt_requested() and `interrupted` speak only of later ones, and a
// request waits again until the stream is ready or a further one arrives.
void acknowledge_interrupt();

[[noreturn]] void exit(int code);

// Where places are code addresses: the address that a place in the code is
// given as an offset from, so that it is the same on every run (the start of
// the program's image, or a symbol in it).
std::uintptr_t image_base();

// The name the program was started under, without its directory.
std::string_view program_name();

}  // namespace console::host

#endif
