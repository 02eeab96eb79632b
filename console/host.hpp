// The library's only door to the operating system. The real programs link
// host_posix.cpp; the tests link a scripted host that plays a console, a file
// or a failing device.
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
  bool interrupted = false;  // the keyboard interruption arrived during the request
  bool broken_pipe = false;  // the request failed because the other end has gone
};

// Makes the streams ready; installs the keyboard-interruption handler when asked.
void open(bool catch_interrupt);

// Whether the channel is a terminal. Other character devices count as files.
bool is_console(channel c);

// One request for at most `capacity` bytes; a count of 0 without an error is
// the end of the stream.
transfer read(std::uint8_t* into, std::size_t capacity);

// One request to write `count` bytes.
transfer write(channel c, const std::uint8_t* from, std::size_t count);

// Whether the keyboard interruption has arrived and not yet been acted on.
bool interrupt_requested();

[[noreturn]] void exit(int code);

// The address at which the program's image starts, so that a place in the
// code can be given as an offset that is the same on every run.
std::uintptr_t image_base();

// The name the program was started under, without its directory.
std::string_view program_name();

}  // namespace console::host

#endif
