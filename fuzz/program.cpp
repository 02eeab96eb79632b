// One program as a whole on arbitrary standard input. The first byte picks
// whether a read request is refused and which; the rest is the input. The run
// must end through finish or a report, with exit code 0, the malformed-number
// error or the refused request's error, and the same bytes whether input and
// output are files or a terminal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "console/policy.hpp"
#include "scripted_host.hpp"
#include "under_test.hpp"

namespace {

struct outcome {
  int code;
  std::string out;
  std::string err;
};

[[noreturn]] void fail(const char* what, const outcome& o) {
  std::fprintf(stderr, "%s: exit %d\nout: %s\nerr: %s\n", what, o.code, o.out.c_str(),
               o.err.c_str());
  std::abort();
}

outcome run(const program_under_test& p, const scripted::setup& s) {
  scripted::begin(s);
  const std::optional<int> code = scripted::run([&] { p.main(); });
  outcome o{code.value_or(-1), scripted::recorded().out, scripted::recorded().err};
  if (!code) {
    fail("the main routine returned without ending the run", o);
  }
  return o;
}

// Takes the report off the end of the output and checks its shape. Besides
// the malformed number and the refused request, rowsort stops with 201 on
// sizes beyond its matrix.
void check_report(outcome& o, int error, bool sizes_checked) {
  const bool sixteen = console::detail::active_policy.bits == 16;
  if (o.code == 0) {
    if (!o.err.empty())
      fail("a normal end wrote to standard error", o);
    return;
  }
  if (sixteen) {
    static const std::regex report("Runtime error ([0-9]{3}) at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$");
    std::smatch m;
    if (!std::regex_search(o.out, m, report))
      fail("no report at the end of the output", o);
    if (std::stoi(m[1].str()) != o.code)
      fail("the report names another error", o);
    o.out.erase(static_cast<std::size_t>(m.position(0)));
    if (o.out.find("Runtime error") != std::string::npos)
      fail("two reports", o);
    if (o.code != 106 && o.code != error && !(sizes_checked && o.code == 201))
      fail("exit code", o);
  } else {
    if (o.code != 1)
      fail("exit code", o);
    static const std::regex report(
        "Exception EInOutError in module [a-z]+ at [0-9A-F]{8}\\.\r\n"
        "(Invalid numeric input|File access denied)\\.\r\n\r\n");
    if (!std::regex_match(o.err, report))
      fail("the report", o);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const program_under_test& p = programs_under_test().front();
  scripted::setup s;
  s.program_name = std::string(p.name);
  s.input.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  constexpr std::uint16_t refused = 5;
  if ((data[0] & 0x80U) != 0) {
    s.read_faults = {{.request = data[0] & 0x0FU, .error = refused}};
  }
  outcome as_files = run(p, s);
  s.in = scripted::input_kind::console;
  s.output_console = true;
  outcome at_terminal = run(p, s);
  const bool sizes_checked = p.name == "rowsort";
  check_report(as_files, refused, sizes_checked);
  check_report(at_terminal, refused, sizes_checked);
  // The request numbers differ between the two kinds of input, so a refused
  // request may come at another point; without one the runs are the same.
  if (s.read_faults.empty() &&
      (as_files.code != at_terminal.code || as_files.out != at_terminal.out ||
       as_files.err != at_terminal.err)) {
    fail("a file and a terminal give different runs", at_terminal);
  }
  return 0;
}
