// Every block request of a normal run, made to fail one at a time: the run
// must end with that request's error number, keep all output written before
// the failure, and write nothing after its report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "console/policy.hpp"
#include "examples.hpp"
#include "scripted_host.hpp"
#include "under_test.hpp"

namespace {

bool sixteen_bit() { return console::detail::active_policy.bits == 16; }

struct outcome {
  std::optional<int> code;
  scripted::record rec;
};

outcome run_program(const program_under_test& p, const scripted::setup& s) {
  scripted::setup named = s;
  named.program_name = std::string(p.name);
  scripted::begin(named);
  outcome o;
  o.code = scripted::run([&] { p.main(); });
  o.rec = scripted::recorded();
  return o;
}

const program_under_test* find(const std::string& name) {
  for (const program_under_test& p : programs_under_test()) {
    if (p.name == name) {
      return &p;
    }
  }
  return nullptr;
}

// The examples of the programs this variant builds.
std::vector<std::pair<const program_under_test*, std::string>> examples() {
  std::vector<std::pair<const program_under_test*, std::string>> found;
  for (const worked_example& e : worked_examples()) {
    if (const program_under_test* p = find(e.program)) {
      found.emplace_back(p, e.input);
    }
  }
  return found;
}

std::string message_of(int code) {
  switch (code) {
    case 2: return "File not found.";
    case 4: return "Too many open files.";
    case 5: return "File access denied.";
    case 101: return "Disk full.";
    case 106: return "Invalid numeric input.";
    default: return "I/O error " + std::to_string(code) + ".";
  }
}

// Standard output written by the requests before the n-th event of kind
// `kind` (all of them when there are fewer).
std::string written_before(const scripted::record& r, char kind, std::size_t n) {
  std::string out;
  std::size_t seen = 0;
  for (const scripted::event& e : r.events) {
    if (e.kind == kind && seen++ == n) {
      break;
    }
    if (e.kind == '>') {
      out += e.bytes;
    }
  }
  return out;
}

// The run ended with the report for `code`, after exactly `kept` on standard
// output, and the report was the last thing the run did.
void expect_stopped_with(const outcome& o, int code, const std::string& kept,
                         const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(o.code.has_value()) << "the run did not end";
  ASSERT_FALSE(o.rec.events.empty());
  const scripted::event& last = o.rec.events.back();
  if (sixteen_bit()) {
    EXPECT_EQ(*o.code, code);
    char head[32];
    std::snprintf(head, sizeof head, "Runtime error %03d at ", code);
    static const std::regex tail("[0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
    const std::string expected_head = kept + head;
    ASSERT_GE(o.rec.out.size(), expected_head.size()) << o.rec.out;
    EXPECT_EQ(o.rec.out.substr(0, expected_head.size()), expected_head);
    EXPECT_TRUE(std::regex_match(o.rec.out.substr(expected_head.size()), tail)) << o.rec.out;
    EXPECT_EQ(last.kind, '>');
    EXPECT_EQ(last.bytes.rfind("Runtime error ", 0), 0U)
        << "something followed the report: " << last.bytes;
    EXPECT_TRUE(o.rec.err.empty());
  } else {
    EXPECT_EQ(*o.code, 1);
    EXPECT_EQ(o.rec.out, kept);
    static const std::regex first("Exception EInOutError in module [a-z]+ at [0-9A-F]{8}\\.\r\n");
    const std::size_t end_of_first = o.rec.err.find("\r\n") + 2;
    ASSERT_NE(end_of_first, std::string::npos + 2) << o.rec.err;
    EXPECT_TRUE(std::regex_match(o.rec.err.substr(0, end_of_first), first)) << o.rec.err;
    EXPECT_EQ(o.rec.err.substr(end_of_first), message_of(code) + "\r\n\r\n");
    EXPECT_EQ(last.kind, '!') << "something followed the report";
  }
}

// Refusals with a message of their own, an error number kept as it is, and a
// device failure.
constexpr std::uint16_t read_errors[] = {5, 6, 21, 162};
constexpr std::uint16_t write_errors[] = {5, 6, 101, 162};

const scripted::input_kind input_kinds[] = {scripted::input_kind::file,
                                            scripted::input_kind::console};

std::string describe(const program_under_test& p, const std::string& input,
                     const scripted::setup& s, const char* fault, std::size_t request) {
  std::string text = std::string(p.name) + " on \"" + input + "\", input ";
  text += s.in == scripted::input_kind::file ? "file" : "terminal";
  text += s.output_console ? ", output terminal, " : ", output file, ";
  return text + fault + " request " + std::to_string(request);
}

// Every program of this variant has a worked example to sweep: one without,
// or a table that reached the build empty, would pass the sweeps untested.
TEST(BlockFaults, EveryProgramHasAWorkedExample) {
  ASSERT_FALSE(programs_under_test().empty());
  for (const program_under_test& p : programs_under_test()) {
    const auto& examples = worked_examples();
    EXPECT_TRUE(std::any_of(examples.begin(), examples.end(),
                            [&](const worked_example& e) { return e.program == p.name; }))
        << p.name << " has no worked dialogue in tests/dialogues.json";
  }
}

// A refused read behaves as the end of input and stops the run at the end of
// its statement; everything written before that statement is kept.
TEST(BlockFaults, EveryReadRequestRefused) {
  for (const auto& [p, input] : examples()) {
    for (const scripted::input_kind kind : input_kinds) {
      scripted::setup s;
      s.input = input;
      s.in = kind;
      s.output_console = true;  // every statement's output is a request of its own
      const outcome normal = run_program(*p, s);
      ASSERT_EQ(normal.code, 0) << p->name << " on " << input;
      for (std::size_t r = 0; r < normal.rec.reads(); ++r) {
        const std::string kept = written_before(normal.rec, '<', r);
        for (const std::uint16_t error : read_errors) {
          for (const bool output_console : {false, true}) {
            scripted::setup f = s;
            f.output_console = output_console;
            f.read_faults = {{.request = r, .error = error}};
            expect_stopped_with(
                run_program(*p, f), error, kept,
                describe(*p, input, f, ("read refused with " + std::to_string(error)).c_str(), r));
          }
        }
      }
    }
  }
}

// A refused write loses only its own bytes: what earlier requests wrote stays,
// and the report comes next.
TEST(BlockFaults, EveryWriteRequestRefused) {
  for (const auto& [p, input] : examples()) {
    for (const bool output_console : {false, true}) {
      scripted::setup s;
      s.input = input;
      s.output_console = output_console;
      const outcome normal = run_program(*p, s);
      ASSERT_EQ(normal.code, 0) << p->name << " on " << input;
      const std::vector<std::size_t> sizes = normal.rec.write_sizes();
      for (std::size_t w = 0; w < sizes.size(); ++w) {
        const std::string kept = written_before(normal.rec, '>', w);
        for (const std::uint16_t error : write_errors) {
          scripted::setup f = s;
          f.write_faults = {{.request = w, .error = error}};
          expect_stopped_with(
              run_program(*p, f), error, kept,
              describe(*p, input, f, ("write refused with " + std::to_string(error)).c_str(), w));
        }
      }
    }
  }
}

// A file that takes fewer bytes than asked is a full disk: the bytes it took
// stay, the rest is lost, and the run stops with error 101.
TEST(BlockFaults, ShortWriteToAFileIsDiskFull) {
  for (const auto& [p, input] : examples()) {
    scripted::setup s;
    s.input = input;
    const outcome normal = run_program(*p, s);
    ASSERT_EQ(normal.code, 0);
    const std::vector<std::size_t> sizes = normal.rec.write_sizes();
    for (std::size_t w = 0; w < sizes.size(); ++w) {
      const std::string bytes =
          written_before(normal.rec, '>', w + 1).substr(written_before(normal.rec, '>', w).size());
      for (const std::size_t accept : {std::size_t{0}, sizes[w] / 2, sizes[w] - 1}) {
        scripted::setup f = s;
        f.write_faults = {{.request = w, .accept = accept}};
        expect_stopped_with(
            run_program(*p, f), 101, written_before(normal.rec, '>', w) + bytes.substr(0, accept),
            describe(*p, input, f, ("write short by " + std::to_string(sizes[w] - accept)).c_str(),
                     w));
      }
    }
  }
}

// A terminal that takes part of a request is no error: the rest goes out in a
// further request and the run ends as it would have.
TEST(BlockFaults, ShortWriteToATerminalWritesTheRest) {
  for (const auto& [p, input] : examples()) {
    scripted::setup s;
    s.input = input;
    s.output_console = true;
    const outcome normal = run_program(*p, s);
    ASSERT_EQ(normal.code, 0);
    const std::vector<std::size_t> sizes = normal.rec.write_sizes();
    for (std::size_t w = 0; w < sizes.size(); ++w) {
      if (sizes[w] < 2) {
        continue;
      }
      scripted::setup f = s;
      f.write_faults = {{.request = w, .accept = sizes[w] / 2}};
      const outcome o = run_program(*p, f);
      EXPECT_EQ(o.code, 0) << describe(*p, input, f, "write short", w);
      EXPECT_EQ(o.rec.out, normal.rec.out) << describe(*p, input, f, "write short", w);
      EXPECT_EQ(o.rec.err, normal.rec.err);
    }
  }
}

// The 32-bit variant takes a broken pipe on standard input for its end: the
// run goes on as at the end of input.
#ifdef FAULTS_THIRTY_TWO_BIT
TEST(BlockFaults, BrokenInputPipeIsTheEndInTheThirtyTwoBitVariant) {
  for (const auto& [p, input] : examples()) {
    scripted::setup s;
    s.input = "";
    const outcome at_end = run_program(*p, s);
    s.input = input;
    s.read_faults = {{.request = 0, .error = 32, .broken_pipe = true}};
    const outcome broken = run_program(*p, s);
    EXPECT_EQ(broken.code, at_end.code) << p->name;
    EXPECT_EQ(broken.rec.out, at_end.rec.out) << p->name;
  }
}
#endif

}  // namespace
