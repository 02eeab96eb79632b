// The library's only door to the operating system. The real programs link
// host_posix.cpp; the tests link a scripted host that plays a console, a file
// or a failing device.
//
// A request never fails because a stream is not ready: a read or write that
// would have to wait (a stream left in non-blocking mode included) waits until
// the stream is ready and then goes on, so "would block" is never an error. A
// wait ends early only for the keyboard interruption, and without a window: an
// interruption that arrives before or during a request's wait makes the request
// come back at once with `interrupted` set.
#ifndef CONSOLE_HOST_HPP
#define CONSOLE_HOST_HPP

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console::host {

enum class channel : std::uint8_t { input = 0, output = 1, error = 2 };

// The outcome of one block request. `error` is the run-time error number of a
// refused request (0 when none); `count` is how many bytes moved before it.
struct transfer {
  std::size_t count = 0;
  std::uint16_t error = 0;
  bool interrupted = false;  // an interruption not yet acknowledged is pending
  bool broken_pipe = false;  // the request failed because the other end has gone
};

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

// One request to write `count` bytes. Waits until the stream takes some.
transfer write(channel c, const std::uint8_t* from, std::size_t count);

// Whether a keyboard interruption has arrived and not yet been acknowledged.
bool interrupt_requested();

// Marks every interruption that has arrived so far as acted on: from now on
// interrupt_requested() and `interrupted` speak only of later ones, and a
// request waits again until the stream is ready or a further one arrives.
void acknowledge_interrupt();

[[noreturn]] void exit(int code);

// The address at which the program's image starts, so that a place in the
// code can be given as an offset that is the same on every run.
std::uintptr_t image_base();

// The name the program was started under, without its directory.
std::string_view program_name();

}  // namespace console::host

#endif
