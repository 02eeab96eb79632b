#include "scripted_host.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/core.hpp"
#include "console/host.hpp"

namespace scripted {
namespace {

struct state {
  setup script;
  std::size_t input_position = 0;
  std::size_t read_requests = 0;
  std::size_t write_requests = 0;
  int interrupts_arrived = 0;
  int interrupts_acknowledged = 0;
  bool catching = false;
  record rec;
};

state& current() {
  static state s;
  return s;
}

}  // namespace

std::size_t record::reads() const {
  return static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(), [](const event& e) { return e.kind == '<'; }));
}

std::vector<std::size_t> record::write_sizes() const {
  std::vector<std::size_t> sizes;
  for (const event& e : events) {
    if (e.kind == '>') {
      sizes.push_back(e.bytes.size());
    }
  }
  return sizes;
}

void begin(const setup& s) {
  // The library ends a run that is left open when the process exits; here a
  // run belongs to the test that made it, and none is ended by the test
  // program's own exit. (Registered after the library's end, so run before it.)
  static const bool leave_runs_alone =
      (std::atexit([] { console::detail::run.ending = true; }), true);
  static_cast<void>(leave_runs_alone);
  current() = state{};
  current().script = s;
  current().interrupts_arrived = s.interrupt_pending ? 1 : 0;
  console::detail::start();
}

void begin(const std::string& input) {
  setup s;
  s.input = input;
  begin(s);
}

const record& recorded() { return current().rec; }

namespace {
// One more keyboard interruption arrives; while it is caught, the library's
// word is raised, as the real handler does.
void arrive(state& s) {
  ++s.interrupts_arrived;
  if (s.catching) {
    console::host::raise_attention();
  }
}
}  // namespace

void interrupt() { arrive(current()); }

std::optional<int> run(const std::function<void()>& body) {
  try {
    body();
  } catch (const exited& e) {
    return e.code;
  }
  return std::nullopt;
}

}  // namespace scripted

namespace console::host {

using scripted::current;

namespace {

bool interrupt_pending() {
  const auto& s = current();
  return s.catching && s.interrupts_arrived != s.interrupts_acknowledged;
}

// Where a read request that starts at the input's position stops: at the
// first pause beyond it (one it stands at is what it waits out), or the end.
std::size_t request_stop() {
  const auto& s = current();
  std::size_t stop = s.script.input.size();
  for (const std::size_t p : s.script.pauses) {
    if (p > s.input_position && p < stop) {
      stop = p;
    }
  }
  return stop;
}

// The system error a fault scripted by its run-time error number stands for.
failure failure_of(std::uint16_t number) {
  switch (number) {
    case 0: return {};
    case 101: return {.what = meaning::disk_full};
    case 5: return {.what = meaning::access_denied};
    case 2: return {.what = meaning::not_found};
    case 4: return {.what = meaning::too_many_open_files};
    case 6: return {.what = meaning::bad_handle};
    case 162: return {.what = meaning::device_failure};
    default: return {.what = meaning::other, .number = number};
  }
}

}  // namespace

void open(bool catch_interrupt) {
  auto& s = current();
  s.catching = catch_interrupt;
  if (interrupt_pending()) {
    raise_attention();  // it arrived before the run began
  }
}

bool is_console(channel c) { return c == channel::output && current().script.output_console; }

transfer read(std::uint8_t* into, std::size_t capacity) {
  auto& s = current();
  const std::size_t request = s.read_requests++;
  for (const auto& f : s.script.read_faults) {
    if (f.request == request) {
      s.rec.events.push_back({'<', {}, capacity});
      if (f.interrupt) {
        scripted::arrive(s);
        return {.count = 0, .error = {}, .interrupted = s.catching, .broken_pipe = false};
      }
      return {.count = 0,
              .error = failure_of(f.error),
              .interrupted = false,
              .broken_pipe = f.broken_pipe};
    }
  }
  if (interrupt_pending()) {
    s.rec.events.push_back({'<', {}, capacity});
    return {.count = 0, .error = {}, .interrupted = true, .broken_pipe = false};
  }
  const std::string& in = s.script.input;
  std::size_t n = std::min(capacity, request_stop() - s.input_position);
  if (s.script.in == scripted::input_kind::console) {
    const std::size_t line_end = in.find('\n', s.input_position);
    if (line_end != std::string::npos) {
      n = std::min(n, line_end + 1 - s.input_position);
    }
  }
  std::memcpy(into, in.data() + s.input_position, n);
  s.rec.events.push_back({'<', in.substr(s.input_position, n), capacity});
  s.input_position += n;
  return {.count = n, .error = {}, .interrupted = false, .broken_pipe = false};
}

bool input_ready() {
  auto& s = current();
  const bool ready = std::find(s.script.pauses.begin(), s.script.pauses.end(), s.input_position) ==
                     s.script.pauses.end();
  s.rec.events.push_back({'?', ready ? "1" : "0", 0});
  return ready;
}

bool can_wait(channel c) {
  const auto& s = current().script;
  switch (c) {
    case channel::input: return s.in == scripted::input_kind::console;
    case channel::output: return s.output_console || s.output_pipe;
    case channel::error: return false;
  }
  return false;
}

transfer write(channel c, const std::uint8_t* from, std::size_t count) {
  auto& s = current();
  const char* text = reinterpret_cast<const char*>(from);
  if (c == channel::error) {
    s.rec.err.append(text, count);
    s.rec.events.push_back({'!', std::string(text, count), 0});
    return {.count = count, .error = {}, .interrupted = false, .broken_pipe = false};
  }
  const std::size_t request = s.write_requests++;
  if (interrupt_pending()) {
    s.rec.events.push_back({'>', {}, 0});
    return {.count = 0, .error = {}, .interrupted = true, .broken_pipe = false};
  }
  std::size_t accepted = count;
  transfer t{};
  for (const auto& f : s.script.write_faults) {
    if (f.request == request) {
      // A refused request writes nothing; a short one writes what it accepts.
      t.error = failure_of(f.error);
      accepted = t.error.refused() ? 0 : std::min(count, f.accept);
      if (f.interrupt) {
        scripted::arrive(s);
        t.interrupted = s.catching;
      }
    }
  }
  s.rec.out.append(text, accepted);
  s.rec.events.push_back({'>', std::string(text, accepted), 0});
  t.count = accepted;
  return t;
}

bool interrupt_requested() { return interrupt_pending(); }

void acknowledge_interrupt() { current().interrupts_acknowledged = current().interrupts_arrived; }

void exit(int code) { throw scripted::exited{code}; }

std::uintptr_t image_base() { return 0; }

std::string_view program_name() { return current().script.program_name; }

}  // namespace console::host
