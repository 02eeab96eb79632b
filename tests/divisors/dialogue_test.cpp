// The divisors dialogue over the scripted host: which bytes go out in which
// request, and in what order with the reads.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scripted_host.hpp"

int divisors_main();

namespace {

const std::string prompt = "Bbedite chiclo\r\n";

std::vector<scripted::event> run_divisors(const scripted::setup& s, int expected_code) {
  scripted::begin(s);
  EXPECT_EQ(scripted::run([] { divisors_main(); }), expected_code);
  return scripted::recorded().events;
}

std::string show(const std::vector<scripted::event>& events) {
  std::string text;
  for (const scripted::event& e : events) {
    text += e.kind;
    text += '[' + e.bytes + "] ";
  }
  return text;
}

// At a terminal the prompt is on the screen before the program waits for the
// number, and each divisor with its blank is shown as soon as it is written,
// before the final wait.
TEST(Dialogue, AtATerminalEachStatementIsShownAtOnce) {
  scripted::setup s;
  s.input = "12\r\n0\r\n";
  s.in = scripted::input_kind::console;
  s.output_console = true;
  const std::vector<scripted::event> expected = {
      {'>', prompt}, {'<', "12\r\n"}, {'>', "1 "},  {'>', "2 "},    {'>', "3 "},
      {'>', "4 "},   {'>', "6 "},     {'>', "12 "}, {'<', "0\r\n"},
  };
  const auto events = run_divisors(s, 0);
  EXPECT_EQ(show(events), show(expected));
}

// An empty line does not satisfy the final read: it goes on to the next line.
TEST(Dialogue, AtATerminalTheFinalReadWaitsPastEmptyLines) {
  scripted::setup s;
  s.input = "1\r\n\r\n\r\n7\r\n";
  s.in = scripted::input_kind::console;
  s.output_console = true;
  const std::vector<scripted::event> expected = {
      {'>', prompt}, {'<', "1\r\n"}, {'>', "1 "}, {'<', "\r\n"}, {'<', "\r\n"}, {'<', "7\r\n"},
  };
  const auto events = run_divisors(s, 0);
  EXPECT_EQ(show(events), show(expected));
}

// To a file the output waits in the buffer; a bad final token still writes the
// whole list out before the report goes to standard error.
TEST(Dialogue, TheListIsWrittenOutBeforeTheReport) {
  scripted::setup s;
  s.input = "12\r\nq\r\n";
  const auto events = run_divisors(s, 1);
  std::vector<scripted::event> writes;
  for (const scripted::event& e : events) {
    if (e.kind != '<') {
      writes.push_back(e);
    }
  }
  ASSERT_EQ(writes.size(), 2U) << show(events);
  EXPECT_EQ(show({writes[0]}), show({{'>', prompt + "1 2 3 4 6 12 "}}));
  EXPECT_EQ(writes[1].kind, '!');
  EXPECT_TRUE(writes[1].bytes.starts_with("Exception EInOutError in module divisors at "))
      << writes[1].bytes;
  EXPECT_TRUE(writes[1].bytes.ends_with(".\r\nInvalid numeric input.\r\n\r\n")) << writes[1].bytes;
}

// A malformed first number stops the run before anything but the prompt.
TEST(Dialogue, AMalformedNumberStopsAfterThePrompt) {
  scripted::setup s;
  s.input = "12a\r\n";
  s.in = scripted::input_kind::console;
  s.output_console = true;
  const auto events = run_divisors(s, 1);
  ASSERT_EQ(events.size(), 3U) << show(events);
  EXPECT_EQ(show({events[0], events[1]}), show({{'>', prompt}, {'<', "12a\r\n"}}));
  EXPECT_EQ(events[2].kind, '!');
}

}  // namespace
