// The ends of a run: finish, run_error, the reports of both variants and the
// place they name.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "console/core.hpp"
#include "console/policy.hpp"
#include "console/report.hpp"
#include "scripted_host.hpp"

#include <console/console>

namespace {

// Runs short console programs on a scripted host and checks how they end: the exit code, the bytes
// on standard output and standard error, and the wording of the report. A test calls
// scripted::begin with an input or a setup, passes a body to scripted::run, which gives the exit
// code or nothing when the body comes back without ending the run, and then looks at
// scripted::recorded(). Console state is shared between tests, so begin has to come before the
// body. Expected values follow this predicate: the 16-bit variant reports on standard output and
// exits with the error number, the 32-bit one reports on standard error and exits with 1.
bool sixteen_bit() { return console::detail::active_policy.bits == 16; }

// format_report fills the caller's buffer and returns a length, and the string is built from that
// length, so nothing here relies on a terminator.
std::string report(std::uint8_t bits, std::uint32_t code, std::uintptr_t place,
                   std::string_view module) {
  console::detail::report_text text{};
  const std::size_t n = console::detail::format_report(bits, code, place, module, text);
  return {text.data(), n};
}

TEST(Reports, SixteenBitFormat) {
  struct report_case {
    std::uint32_t code;
    std::uintptr_t place;
    const char* expected;
  };
  // The place is shown as its high and low 16 bits, so 0x0001000F becomes 0001:000F. The code is
  // padded to three digits, as in 005.
  constexpr report_case cases[] = {
      {106, 0x00001A2B, "Runtime error 106 at 0000:1A2B.\r\n"},
      {5, 0x0001000F, "Runtime error 005 at 0001:000F.\r\n"},
      {201, 0xFFFFFFFF, "Runtime error 201 at FFFF:FFFF.\r\n"},
      {1, 0, "Runtime error 001 at 0000:0000.\r\n"},
  };
  for (const report_case& c : cases) {
    EXPECT_EQ(report(16, c.code, c.place, "ignored"), c.expected);
  }
}

TEST(Reports, ThirtyTwoBitFormatAndMessages) {
  struct report_case {
    std::uint32_t code;
    const char* message;
  };
  // Codes with a text of their own come first; the others fall back to "I/O error" and the number
  // without padding. 4294967295 is the largest code the type holds and must not come out as
  // negative.
  constexpr report_case cases[] = {
      {2, "File not found."},
      {3, "Invalid filename."},
      {4, "Too many open files."},
      {5, "File access denied."},
      {100, "Read beyond end of file."},
      {101, "Disk full."},
      {106, "Invalid numeric input."},
      {6, "I/O error 6."},
      {42, "I/O error 42."},
      {162, "I/O error 162."},
      {4294967295U, "I/O error 4294967295."},
  };
  for (const report_case& c : cases) {
    EXPECT_EQ(report(32, c.code, 0x00001A2B, "divisors"),
              std::string("Exception EInOutError in module divisors at 00001A2B.\r\n") + c.message +
                  "\r\n\r\n");
  }
}

TEST(Reports, LongModuleNameIsCutButTheMessageStays) {
  // A name this long cannot be kept whole. The place and the message come after the name, so
  // finding both shows that the cut was made inside the name and not at the end of the report.
  const std::string name(2000, 'n');
  const std::string r = report(32, 106, 1, name);
  EXPECT_EQ(r.substr(0, 32), "Exception EInOutError in module ");
  EXPECT_NE(r.find(" at 00000001.\r\nInvalid numeric input.\r\n\r\n"), std::string::npos);
}

TEST(Finish, WritesPendingOutputAndEndsWithZero) {
  scripted::begin("");
  EXPECT_EQ(scripted::run([] {
              console::write_text("no line end", 0);
              // Output is a file here, so ending the statement leaves the text in the buffer and
              // finish is what writes it out.
              console::end_statement(console::output);
              console::finish();
            }),
            0);
  EXPECT_EQ(scripted::recorded().out, "no line end");
  EXPECT_EQ(scripted::recorded().err, "");
}

TEST(Finish, LostFinalOutputIsAnErrorNotSuccess) {
  scripted::setup s;
  // Requests count from 0. The four bytes of "lost" do not fill the buffer, so the first write
  // request, the one that fails, is made by finish.
  s.write_faults = {{.request = 0, .error = 101}};
  s.program_name = "prog";
  scripted::begin(s);
  const auto code = scripted::run([] {
    console::write_text("lost", 0);
    console::end_statement(console::output);
    console::finish();
  });
  EXPECT_EQ(code, sixteen_bit() ? 101 : 1);
  if (sixteen_bit()) {
    // The report tries standard output again after the lost bytes.
    EXPECT_EQ(scripted::recorded().out.substr(0, 18), "Runtime error 101 ");
  } else {
    EXPECT_EQ(scripted::recorded().err.substr(0, 37), "Exception EInOutError in module prog ");
    EXPECT_NE(scripted::recorded().err.find("Disk full."), std::string::npos);
  }
}

// A program that returns from main without calling finish: the library ends
// the run when the process exits, as finish would have.
TEST(UnfinishedRun, EndsAsFinishDoes) {
  struct unfinished_case {
    const char* name;
    std::vector<scripted::write_fault> faults;
    std::string input;
    std::function<void()> body;
    std::optional<int> code16, code32;  // nothing: the exit status stays main's
    std::string out16, err32;  // standard output; the start of standard error's second line
  };
  const auto writes = [] {
    console::write_text("no finish", 0);
    console::end_statement(console::output);
  };
  // A run ended this way has no closing call of the program to name, so the reports expected here
  // give a place of zero in the format of each variant.
  const unfinished_case cases[] = {
      {"pending output is written out",
       {},
       "",
       writes,
       std::nullopt,
       std::nullopt,
       "no finish",
       ""},
      {"lost output is a failure",
       {{.request = 0, .error = 101}},
       "",
       writes,
       101,
       1,
       "Runtime error 101 at 0000:0000.\r\n",
       "Disk full."},
      {"an error of a statement left open is reported",
       {},
       "x",
       [] { static_cast<void>(console::read_integer()); },
       106,
       1,
       "Runtime error 106 at 0000:0000.\r\n",
       "Invalid numeric input."},
  };
  for (const unfinished_case& c : cases) {
    scripted::setup s;
    s.input = c.input;
    s.write_faults = c.faults;
    scripted::begin(s);
    // The body runs outside scripted::run because it has to come back as main would; ending the
    // run is left to end_unfinished_run on the next line.
    c.body();
    const auto code = scripted::run(console::detail::end_unfinished_run);
    EXPECT_EQ(code, sixteen_bit() ? c.code16 : c.code32) << c.name;
    // Without an expected message the 32-bit run must leave the plain text on standard output. The
    // 16-bit variant is compared here in each case, since its reports go to the same stream.
    if (sixteen_bit() || c.err32.empty()) {
      EXPECT_EQ(scripted::recorded().out, sixteen_bit() ? c.out16 : std::string("no finish"))
          << c.name;
    } else {
      EXPECT_NE(scripted::recorded().err.find(" at 00000000.\r\n" + c.err32), std::string::npos)
          << c.name << ": " << scripted::recorded().err;
    }
    // Ended once: the exit of the process finds nothing more to do.
    const std::size_t events = scripted::recorded().events.size();
    static_cast<void>(scripted::run(console::detail::end_unfinished_run));
    EXPECT_EQ(scripted::recorded().events.size(), events) << c.name;
  }
}

TEST(UnfinishedRun, ARunThatEndedIsNotEndedAgain) {
  scripted::begin("");
  EXPECT_EQ(scripted::run([] {
              console::write_text("once", 0);
              console::finish();
            }),
            0);
  // finish has already marked the run as ended, so this call returns and no exit code comes back.
  // The single recorded event is the write made by finish.
  EXPECT_EQ(scripted::run(console::detail::end_unfinished_run), std::nullopt);
  EXPECT_EQ(scripted::recorded().out, "once");
  EXPECT_EQ(scripted::recorded().events.size(), 1U);
}

TEST(RunError, ReportFollowsEverythingWritten) {
  scripted::setup s;
  s.program_name = "divisors";
  scripted::begin(s);
  const auto code = scripted::run([] {
    console::write_text("abc", 0);
    console::end_statement(console::output);
    console::run_error(106);
  });
  if (sixteen_bit()) {
    EXPECT_EQ(code, 106);
    // The place depends on where the call landed in the built program, so the pattern fixes its
    // shape and not its digits.
    EXPECT_TRUE(
        std::regex_match(scripted::recorded().out,
                         std::regex("abcRuntime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
        << scripted::recorded().out;
    EXPECT_EQ(scripted::recorded().err, "");
  } else {
    EXPECT_EQ(code, 1);
    EXPECT_EQ(scripted::recorded().out, "abc");
    EXPECT_TRUE(std::regex_match(scripted::recorded().err,
                                 std::regex("Exception EInOutError in module divisors at "
                                            "[0-9A-F]{8}\\.\r\nInvalid numeric input\\.\r\n\r\n")))
        << scripted::recorded().err;
    // Standard output was written out before the report.
    const auto& events = scripted::recorded().events;
    // One write to standard output, then one to standard error. The count is asserted first
    // because the next lines index the events.
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0].kind, '>');
    EXPECT_EQ(events[1].kind, '!');
  }
}

TEST(RunError, FailureToWriteOutDoesNotChangeTheCode) {
  scripted::setup s;
  s.write_faults = {{.request = 0, .error = 5}};
  scripted::begin(s);
  const auto code = scripted::run([] {
    console::write_text("abc", 0);
    console::run_error(106);
  });
  // Only the 16-bit code can tell 106 from the 5 of the failed write-out; the 32-bit variant exits
  // with 1 for either.
  EXPECT_EQ(code, sixteen_bit() ? 106 : 1);
}

[[gnu::noinline]] void first_site() { console::end_statement(console::input); }
// Both functions stay out of line so that the two closing calls remain separate places in the
// program. With a read error pending, the first end_statement ends the run and the second is not
// reached.
[[gnu::noinline]] void second_site() {
  console::end_statement(console::input);
  console::end_statement(console::output);
}

// The place of the report of a failed read statement closed at one of two
// call sites.
std::string place_of_failed_statement(bool second) {
  // "x" is no number, so the read leaves 106 pending, and the end_statement in the chosen function
  // turns it into a report that names a place.
  scripted::begin("x");
  static_cast<void>(console::read_integer());
  static_cast<void>(scripted::run(second ? second_site : first_site));
  // Joining both streams lets one search serve both variants. The match keeps iterators into this
  // string, so it has to be a named object that outlives m.
  const std::string all = scripted::recorded().out + scripted::recorded().err;
  std::smatch m;
  EXPECT_TRUE(std::regex_search(all, m, std::regex(" at ([0-9A-F:]+)\\.")));
  return m.str(1);
}

TEST(Place, SameCheckSamePlaceOtherCheckOtherPlace) {
  // The same site is run twice to show that the place does not vary between runs; otherwise the
  // difference from the second site would prove nothing.
  const std::string first = place_of_failed_statement(false);
  EXPECT_EQ(place_of_failed_statement(false), first);
  EXPECT_NE(place_of_failed_statement(true), first);
}

}  // namespace
