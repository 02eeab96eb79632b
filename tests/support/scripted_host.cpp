#include "scripted_host.hpp"

#include <algorithm>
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
  bool interrupt_flag = false;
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
  current() = state{};
  current().script = s;
  current().interrupt_flag = s.interrupt_pending;
  console::detail::start();
}

void begin(const std::string& input) {
  setup s;
  s.input = input;
  begin(s);
}

const record& recorded() { return current().rec; }

void interrupt() { current().interrupt_flag = true; }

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

void open(bool catch_interrupt) { current().catching = catch_interrupt; }

bool is_console(channel c) { return c == channel::output && current().script.output_console; }

transfer read(std::uint8_t* into, std::size_t capacity) {
  auto& s = current();
  const std::size_t request = s.read_requests++;
  for (const auto& f : s.script.read_faults) {
    if (f.request == request) {
      s.rec.events.push_back({'<', {}, capacity});
      if (f.interrupt) {
        s.interrupt_flag = true;
        return {.count = 0, .error = 0, .interrupted = s.catching, .broken_pipe = false};
      }
      return {.count = 0, .error = f.error, .interrupted = false, .broken_pipe = f.broken_pipe};
    }
  }
  const std::string& in = s.script.input;
  std::size_t n = std::min(capacity, in.size() - s.input_position);
  if (s.script.in == scripted::input_kind::console) {
    const std::size_t line_end = in.find('\n', s.input_position);
    if (line_end != std::string::npos) {
      n = std::min(n, line_end + 1 - s.input_position);
    }
  }
  std::memcpy(into, in.data() + s.input_position, n);
  s.rec.events.push_back({'<', in.substr(s.input_position, n), capacity});
  s.input_position += n;
  return {.count = n, .error = 0, .interrupted = false, .broken_pipe = false};
}

transfer write(channel c, const std::uint8_t* from, std::size_t count) {
  auto& s = current();
  const char* text = reinterpret_cast<const char*>(from);
  if (c == channel::error) {
    s.rec.err.append(text, count);
    s.rec.events.push_back({'!', std::string(text, count), 0});
    return {.count = count, .error = 0, .interrupted = false, .broken_pipe = false};
  }
  const std::size_t request = s.write_requests++;
  std::size_t accepted = count;
  transfer t{};
  for (const auto& f : s.script.write_faults) {
    if (f.request == request) {
      // A refused request writes nothing; a short one writes what it accepts.
      t.error = f.error;
      accepted = t.error != 0 ? 0 : std::min(count, f.accept);
      if (f.interrupt) {
        s.interrupt_flag = true;
        t.interrupted = s.catching;
      }
    }
  }
  s.rec.out.append(text, accepted);
  s.rec.events.push_back({'>', std::string(text, accepted), 0});
  t.count = accepted;
  return t;
}

bool interrupt_requested() { return current().catching && current().interrupt_flag; }

void exit(int code) { throw scripted::exited{code}; }

std::uintptr_t image_base() { return 0; }

std::string_view program_name() { return current().script.program_name; }

}  // namespace console::host
