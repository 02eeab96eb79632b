// A host for the tests: it plays standard input as a file (blocks of the size
// asked for) or as a terminal (one line per request), records every request,
// and fails, shortens or interrupts the requests it is told to. Input may
// pause: at a pause nothing is ready yet, which input_ready() tells, and the
// next read request stops there too, as a writer that is slow to send would.
#ifndef TESTS_SCRIPTED_HOST_HPP
#define TESTS_SCRIPTED_HOST_HPP

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace scripted {

// Thrown by the host's exit so that a run ends without leaving the process.
struct exited {
  int code;
};

enum class input_kind { file, console };

// What the n-th read request (counted from 0) does instead of delivering.
struct read_fault {
  std::size_t request;
  std::uint16_t error = 0;
  bool broken_pipe = false;
  bool interrupt = false;  // the keyboard interruption arrives while it waits
};

// What the n-th write request to standard output (counted from 0) does.
struct write_fault {
  std::size_t request;
  std::size_t accept = 0;  // bytes taken before the fault
  std::uint16_t error = 0;
  bool interrupt = false;
};

struct setup {
  std::string input;
  input_kind in = input_kind::file;
  // Offsets into `input` at which the writer pauses: a read request delivers
  // no byte beyond a pause, and while the input stands at one, nothing is
  // ready (a request would have to wait for what follows).
  std::vector<std::size_t> pauses;
  bool output_console = false;
  // Standard output is a pipe left in non-blocking mode: a request that finds
  // too little room takes part and says so, and the rest has to go later.
  bool output_pipe = false;
  std::vector<read_fault> read_faults;
  std::vector<write_fault> write_faults;
  bool interrupt_pending = false;  // an interruption arrived before the run's first operation
  std::string program_name = "divisors";
};

// One request as the host saw it, in order: a read ("<" and what it delivered),
// a write (">" for standard output, "!" for standard error, and the bytes), or
// a question whether input is ready ("?", and "1" or "0").
struct event {
  char kind;
  std::string bytes;
  std::size_t capacity = 0;  // of a read request: how many bytes it asked for
};

struct record {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  std::vector<event> events;
  [[nodiscard]] std::size_t reads() const;
  [[nodiscard]] std::vector<std::size_t> write_sizes() const;  // of standard output requests
};

// Scripts the host and starts a fresh run of the console library over it.
void begin(const setup& s);

// Scripts the host for input alone: file input, output to a file.
void begin(const std::string& input);

const record& recorded();

// Lets the keyboard interruption arrive now.
void interrupt();

// Runs `body` and returns the exit code the run ended with, or nothing when
// `body` returned without ending the run.
std::optional<int> run(const std::function<void()>& body);

}  // namespace scripted

#endif
