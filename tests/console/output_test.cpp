// Writing standard output: fields, the 128-byte buffer, when it is written out
// on a terminal and on a file, short and refused writes, and the keyboard
// interruption.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/policy.hpp"
#include "scripted_host.hpp"

#include <console/console>

namespace {

// Writes items through the console library and checks both the bytes that reach the scripted host
// and how they were split into requests. Output collects in a 128-byte block that goes out when it
// fills, when a statement ends on a terminal, or when the run finishes. Tests set up faults or
// interruptions, call scripted::begin, run a body through scripted::run and compare the exit code
// and the record; begin must come first, as it replaces the state left by the previous run. A
// failed write stays pending until the statement ends, and an interruption ends the run with 255
// in the 16-bit variant but is left to the system in the 32-bit one.
bool sixteen_bit() { return console::detail::active_policy.bits == 16; }

// Runs `body` then finish on a file and returns what reached standard output.
std::string written(const std::function<void()>& body) {
  scripted::begin("");
  // The exit code is checked here as well, so a body that leaves an error pending or ends the run
  // early fails even when its text is right.
  EXPECT_EQ(scripted::run([&] {
              body();
              console::finish();
            }),
            0);
  return scripted::recorded().out;
}

// Both ends are consoles: a read request gets one line, and output goes out when its statement
// ends. Tests change the returned setup, for example to add faults, before they pass it to begin.
scripted::setup to_console(std::string input = "") {
  scripted::setup s;
  s.input = std::move(input);
  s.in = scripted::input_kind::console;
  s.output_console = true;
  return s;
}

TEST(Fields, ItemsAreRightAlignedAndNeverCut) {
  struct field_case {
    std::function<void()> write;
    const char* expected;
  };
  // A width of zero or below means no padding. INT32_MIN is among the widths because it has no
  // positive counterpart in 32 bits, so code that negated a width would overflow on it.
  const field_case cases[] = {
      {[] { console::write_integer(5, 4); }, "   5"},
      {[] { console::write_integer(-12, 4); }, " -12"},
      {[] { console::write_integer(12345, 4); }, "12345"},
      {[] { console::write_integer(0, 0); }, "0"},
      {[] { console::write_integer(INT32_MIN, 0); }, "-2147483648"},
      {[] { console::write_integer(INT32_MAX, 12); }, "  2147483647"},
      {[] { console::write_integer(7, -3); }, "7"},
      {[] { console::write_char(',', 0); }, ","},
      {[] { console::write_char('x', 3); }, "  x"},
      {[] { console::write_char(' ', 0); }, " "},
      {[] { console::write_text("abc", 5); }, "  abc"},
      {[] { console::write_text("", 3); }, "   "},
      {[] { console::write_text("abc", 0); }, "abc"},
      {[] { console::write_text("abc", -1); }, "abc"},
      {[] { console::write_text("abc", INT32_MIN); }, "abc"},
      {[] { console::write_line_end(); }, "\r\n"},
  };
  for (const field_case& c : cases) {
    EXPECT_EQ(written(c.write), c.expected);
  }
}

TEST(Fields, WideFieldsCrossTheBufferWhole) {
  // 998 blanks and two digits make 1000 bytes, seven full blocks and 104 bytes more, so the
  // padding itself has to cross block ends.
  const std::string out = written([] { console::write_integer(42, 1000); });
  EXPECT_EQ(out, std::string(998, ' ') + "42");
}

// Integers below 1000 come from a table and others are laid out; a field of
// up to 16 goes in by one move and a wider one by the general way. Every value
// at those edges, in every width at its edges, against the rule.
TEST(Fields, IntegersAtTheEdgesOfTheirWays) {
  const std::int32_t values[] = {0,    1,    9,     10,      99,        100,      999,
                                 1000, 9999, 10000, -1,      -9,        -10,      -99,
                                 -100, -999, -1000, 1234567, INT32_MAX, INT32_MIN};
  // These widths lie on both sides of 16, where the way of padding changes, and around 11, the
  // length of "-2147483648".
  const std::int32_t widths[] = {-1, 0, 1, 2, 3, 4, 5, 11, 12, 13, 15, 16, 17, 40};
  for (const std::int32_t v : values) {
    for (const std::int32_t w : widths) {
      std::string expected = std::to_string(v);
      // The sign is tested before the cast: -1 as a size_t would be huge and would ask for an
      // enormous padding.
      if (w > 0 && static_cast<std::size_t>(w) > expected.size()) {
        expected.insert(0, static_cast<std::size_t>(w) - expected.size(), ' ');
      }
      EXPECT_EQ(written([&] { console::write_integer(v, w); }), expected)
          << "value " << v << " width " << w;
    }
  }
}

TEST(Buffer, FileOutputGoesOutOnlyWhenTheBufferFillsAndAtTheEnd) {
  scripted::begin("1\r\n2\r\n");
  EXPECT_EQ(scripted::run([] {
              // Two blocks of 128 go out while this text is being written and 44 bytes stay
              // behind. With "tail" and the line end they make the 50 bytes that finish writes.
              console::write_text(std::string(300, 'a'), 0);
              console::end_statement(console::output);
              static_cast<void>(console::read_integer());  // reading writes nothing out
              console::end_statement(console::input);
              console::write_text("tail", 0);
              console::write_line_end();
              console::end_statement(console::output);
              console::finish();
            }),
            0);
  EXPECT_EQ(scripted::recorded().write_sizes(), (std::vector<std::size_t>{128, 128, 50}));
  EXPECT_EQ(scripted::recorded().out, std::string(300, 'a') + "tail\r\n");
}

TEST(Buffer, TerminalGetsEveryStatementWhenItEnds) {
  scripted::begin(to_console("7\r\n"));
  EXPECT_EQ(scripted::run([] {
              console::write_text("N=", 0);
              // The prompt and the number share a statement, so they reach the terminal as one
              // request, "N=3".
              console::write_integer(3, 0);
              console::end_statement(console::output);
              static_cast<void>(console::read_integer());
              console::end_statement(console::input);
              console::write_text("line", 0);
              console::write_line_end();
              console::end_statement(console::output);  // nothing left: no empty request
              // No end_statement follows this item, so it is finish that sends the "9".
              console::write_integer(9, 0);
              console::finish();
            }),
            0);
  const auto& events = scripted::recorded().events;
  // Three writes and one read. An empty request at the second end_statement would show up as a
  // fifth event, and the assertion also guards the indexing below.
  ASSERT_EQ(events.size(), 4U);
  // The prompt is on the screen before the read waits.
  EXPECT_EQ(events[0].kind, '>');
  EXPECT_EQ(events[0].bytes, "N=3");
  EXPECT_EQ(events[1].kind, '<');
  EXPECT_EQ(events[2].bytes, "line\r\n");
  EXPECT_EQ(events[3].bytes, "9");
}

TEST(Buffer, TerminalAndFileGetTheSameBytes) {
  const auto body = [] {
    console::write_text("a", 3);
    console::end_statement(console::output);
    console::write_line_end();
    console::write_integer(-5, 0);
    console::end_statement(console::output);
    console::finish();
  };
  scripted::begin(to_console());
  EXPECT_EQ(scripted::run(body), 0);
  // The text is copied because the next begin starts a new record. The terminal run sends "  a"
  // and "\r\n-5" as its statements end, the file run sends the same bytes from finish.
  const std::string on_console = scripted::recorded().out;
  scripted::begin("");
  EXPECT_EQ(scripted::run(body), 0);
  EXPECT_EQ(scripted::recorded().out, on_console);
  EXPECT_EQ(on_console, "  a\r\n-5");
}

// A short item that fills the buffer goes in whole (its part past the block
// behind it), the block goes out and that part moves to the front. Every item
// kind, started at every place from 16 before the block's end to its end.
TEST(Buffer, AnItemThatFillsTheBufferCrossesItAtEveryPlace) {
  struct item_case {
    const char* name;
    std::function<void()> write;
    std::string text;
  };
  // The texts run from one character to seventeen, so they fall on both sides of the 16-byte edge,
  // and padded items and reals cross the block end as well as plain text.
  const item_case items[] = {
      {"char", [] { console::write_char('x', 0); }, "x"},
      {"char in a field", [] { console::write_char('x', 3); }, "  x"},
      {"two characters", [] { console::write_text("ab", 0); }, "ab"},
      {"three characters", [] { console::write_text("a[ ", 0); }, "a[ "},
      {"seven characters", [] { console::write_text("abcdefg", 0); }, "abcdefg"},
      {"sixteen characters", [] { console::write_text("0123456789abcdef", 0); },
       "0123456789abcdef"},
      {"seventeen characters", [] { console::write_text("0123456789abcdefg", 0); },
       "0123456789abcdefg"},
      {"a text in a field", [] { console::write_text("ab", 5); }, "   ab"},
      {"a line end", [] { console::write_line_end(); }, "\r\n"},
      {"a small integer", [] { console::write_integer(427, 0); }, "427"},
      {"a small integer in a field", [] { console::write_integer(7, 12); }, "           7"},
      {"a large integer", [] { console::write_integer(-2147483647, 0); }, "-2147483647"},
      {"a large integer in a field", [] { console::write_integer(123456, 16); },
       "          123456"},
      {"a real", [] { console::write_real(-1234.565, 6, 2); }, "-1234.57"},
      {"a real in a field", [] { console::write_real(3.5, 16, 1); }, "             3.5"},
      {"a long real", [] { console::write_real(-0.5, 0, 11); }, "-0.50000000000"},
  };
  for (const item_case& item : items) {
    // At 112 an item of 16 characters ends exactly with the block; at 120 its first 8 close the
    // block and the other 8 move to the front; at 128 the lead has filled the block by itself.
    for (std::size_t before = 112; before <= 128; ++before) {
      const std::string lead(before, 'a');
      scripted::begin("");
      EXPECT_EQ(scripted::run([&] {
                  console::write_text(lead, 0);
                  item.write();
                  console::write_text("tail", 0);
                  console::finish();
                }),
                0);
      const std::string all = lead + item.text + "tail";
      std::vector<std::size_t> sizes;
      // Works out the expected requests: full blocks, then the remainder. A lead of 120, an item
      // of 16 and "tail" make 140 bytes, so 128 and 12. Subtracting the smaller of the two keeps
      // the unsigned count from wrapping below zero.
      for (std::size_t left = all.size(); left > 0; left -= std::min(left, std::size_t{128})) {
        sizes.push_back(std::min(left, std::size_t{128}));
      }
      EXPECT_EQ(scripted::recorded().out, all) << item.name << " after " << before;
      EXPECT_EQ(scripted::recorded().write_sizes(), sizes) << item.name << " after " << before;
    }
  }
}

// The write-out that a filling item starts stops short, fails or is
// interrupted: the rest of the block and of the item go as for any write-out.
TEST(Buffer, AWriteOutThatAnItemStartsMayStopShort) {
  struct fill_case {
    const char* name;
    scripted::write_fault fault;
    bool console;
    std::string out16;  // what reached standard output before any report
    std::string out32;
    int code16;
    int code32;
    std::vector<std::size_t> sizes32;  // of the 32-bit run
  };
  const std::string lead(120, 'a');
  const std::string item = "0123456789abcdef";  // fills the buffer after 8 bytes
  const std::string all = lead + item + "tail";
  // The lead and 8 bytes of the item fill the block. When a terminal takes 100 of it, the next
  // request carries the other 28, and the 8 moved bytes and "tail" make the last 12. A file that
  // takes 100 counts as full, so nothing follows. A refused request is recorded with size 0. In
  // the interrupted case the 16-bit run completes the block but drops the 8 bytes that were moved
  // to the front.
  const fill_case cases[] = {
      {"a terminal takes part: the rest follows",
       {.request = 0, .accept = 100},
       true,
       all,
       all,
       0,
       0,
       {100, 28, 12}},
      {"a file takes part: the device is full",
       {.request = 0, .accept = 100},
       false,
       lead.substr(0, 100),
       lead.substr(0, 100),
       101,
       1,
       {100}},
      {"refused: nothing goes out", {.request = 0, .error = 5}, false, "", "", 5, 1, {0}},
      {"interrupted after part: the block's rest goes out, the run ends",
       {.request = 0, .accept = 100, .interrupt = true},
       true,
       lead + item.substr(0, 8),
       all,
       255,
       0,
       {100, 28, 12}},
  };
  for (const fill_case& c : cases) {
    scripted::setup s;
    s.output_console = c.console;
    s.write_faults = {c.fault};
    scripted::begin(s);
    const auto code = scripted::run([&] {
      console::write_text(lead, 0);
      console::write_text(item, 0);
      console::write_text("tail", 0);
      // Ending a statement acts on a pending error whichever stream it names, so the runs with a
      // full or refusing device stop here and do not reach finish.
      console::end_statement(console::input);
      console::finish();
    });
    const std::string& out = scripted::recorded().out;
    if (sixteen_bit()) {
      EXPECT_EQ(code, c.code16) << c.name;
      EXPECT_EQ(out.substr(0, c.out16.size()), c.out16) << c.name;
      // Codes other than 0 and 255 come with a 16-bit report, which lands on standard output right
      // behind the bytes that got through. Its place varies, so the comparison stops after the
      // fixed words.
      if (c.code16 != 0 && c.code16 != 255) {
        EXPECT_EQ(out.substr(c.out16.size(), 14), "Runtime error ") << c.name;
      } else {
        // Without a report nothing may follow the expected bytes; the prefix check above would not
        // notice any extra output.
        EXPECT_EQ(out.size(), c.out16.size()) << c.name;
      }
    } else {
      EXPECT_EQ(code, c.code32) << c.name;
      // The 32-bit report goes to standard error, so standard output can be compared whole.
      EXPECT_EQ(out, c.out32) << c.name;
      EXPECT_EQ(scripted::recorded().write_sizes(), c.sizes32) << c.name;
    }
  }
}

TEST(WriteFailures, ShortWriteToAFileIsAFullDevice) {
  scripted::setup s;
  s.write_faults = {{.request = 0, .accept = 100}};
  scripted::begin(s);
  const auto code = scripted::run([] {
    // The block fills after 128 characters and its write-out takes 100, so the error is already
    // pending when this call returns. The other 28 bytes and the 72 characters still to come are
    // dropped.
    console::write_text(std::string(200, 'a'), 0);
    EXPECT_EQ(console::pending_error(), 101U);
    console::write_integer(5, 10);  // writes nothing, not even its blanks
    console::end_statement(console::output);
    // Reached only if end_statement returns in spite of the pending error.
    ADD_FAILURE() << "the statement did not stop the run";
  });
  EXPECT_EQ(code, sixteen_bit() ? 101 : 1);
  const std::string& out = scripted::recorded().out;
  // Asserted because substr(100) throws on a shorter string, which would hide the real difference.
  ASSERT_GE(out.size(), 100U);
  EXPECT_EQ(out.substr(0, 100), std::string(100, 'a'));
  if (sixteen_bit()) {
    EXPECT_EQ(out.substr(100, 18), "Runtime error 101 ");
  } else {
    EXPECT_EQ(out.size(), 100U);
    EXPECT_NE(scripted::recorded().err.find("\r\nDisk full.\r\n\r\n"), std::string::npos);
  }
}

// A pipe that cannot wait (left in non-blocking mode by whoever started us)
// takes what it has room for and says so with a short count: the rest goes
// out once it has room, and the run ends well, never with a full device.
TEST(WriteFailures, ShortWriteToAPipeThatCannotWaitGoesOnWithTheRest) {
  scripted::setup s;
  s.output_pipe = true;
  s.write_faults = {{.request = 0, .accept = 100}, {.request = 1, .accept = 20}};
  scripted::begin(s);
  const std::string text(200, 'a');
  EXPECT_EQ(scripted::run([&] {
              console::write_text(text, 0);
              console::end_statement(console::output);
              EXPECT_EQ(console::pending_error(), 0U);
              console::finish();
            }),
            0);
  EXPECT_EQ(scripted::recorded().out, text);
  EXPECT_EQ(scripted::recorded().write_sizes(), (std::vector<std::size_t>{100, 20, 8, 72}));
  EXPECT_EQ(scripted::recorded().err, "");
}

TEST(WriteFailures, ShortWriteToATerminalGoesOnWithTheRest) {
  scripted::setup s = to_console();
  // The terminal takes "he", and the next request carries the remaining "llo". The recorded sizes
  // 2 and 3 are the bytes taken, not the bytes offered.
  s.write_faults = {{.request = 0, .accept = 2}};
  scripted::begin(s);
  EXPECT_EQ(scripted::run([] {
              console::write_text("hello", 0);
              console::end_statement(console::output);
              EXPECT_EQ(console::pending_error(), 0U);
              console::finish();
            }),
            0);
  EXPECT_EQ(scripted::recorded().write_sizes(), (std::vector<std::size_t>{2, 3}));
  EXPECT_EQ(scripted::recorded().out, "hello");
}

TEST(WriteFailures, RefusedWriteStopsTheStatementWithItsNumber) {
  scripted::setup s = to_console();
  // Request 0 carries "first" and succeeds; request 1 carries "second" and is refused. The end of
  // that statement stops the run, so "third" must not appear.
  s.write_faults = {{.request = 1, .error = 5}};
  scripted::begin(s);
  const auto code = scripted::run([] {
    console::write_text("first", 0);
    console::end_statement(console::output);
    console::write_text("second", 0);
    console::end_statement(console::output);
    console::write_text("third", 0);
    console::end_statement(console::output);
    console::finish();
  });
  EXPECT_EQ(code, sixteen_bit() ? 5 : 1);
  const std::string& out = scripted::recorded().out;
  EXPECT_EQ(out.substr(0, 5), "first");
  EXPECT_EQ(out.find("third"), std::string::npos);
  if (sixteen_bit()) {
    // The report comes straight after "first", since the refused text is not sent again. It shows
    // the code as 005 while the exit code is plain 5.
    EXPECT_EQ(out.substr(5, 18), "Runtime error 005 ");
  } else {
    EXPECT_EQ(out, "first");
    EXPECT_NE(scripted::recorded().err.find("\r\nFile access denied.\r\n"), std::string::npos);
  }
}

TEST(Interruption, WhileWaitingEndsWithPendingOutputAnd255) {
  scripted::setup s;
  s.input = "5\r\n";
  s.read_faults = {{.request = 0, .interrupt = true}};
  scripted::begin(s);
  const auto code = scripted::run([] {
    console::write_text("pending", 0);
    console::end_statement(console::output);
    // In the 16-bit variant the run ends before n is written, though the buffered "pending" still
    // goes out. In the 32-bit variant the read gives 0 without an error and the program carries
    // on.
    const std::int32_t n = console::read_integer();
    console::end_statement(console::input);
    console::write_integer(n, 0);
    console::finish();
  });
  if (sixteen_bit()) {
    EXPECT_EQ(code, 255);
    EXPECT_EQ(scripted::recorded().out, "pending");
  } else {
    // Left to the system: a request that comes back empty is the end.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(scripted::recorded().out, "pending0");
  }
  EXPECT_EQ(scripted::recorded().err, "");
}

TEST(Interruption, DuringComputationActsAtTheNextConsoleOperation) {
  scripted::setup s;
  // The interruption is already waiting when the first operation starts, so the 16-bit run ends
  // before "x" gets into the buffer, and its output is empty.
  s.interrupt_pending = true;
  scripted::begin(s);
  const auto code = scripted::run([] {
    console::write_text("x", 0);
    console::finish();
  });
  EXPECT_EQ(code, sixteen_bit() ? 255 : 0);
  EXPECT_EQ(scripted::recorded().out, sixteen_bit() ? "" : "x");
}

// An interruption that arrives after the run has begun, between two console
// operations, is acted on by the next one, whatever it is: it reads or writes
// nothing more and the run ends with 255, the output before it written out.
TEST(Interruption, ArrivingBetweenOperationsStopsTheNextOne) {
  struct operation_case {
    const char* name;
    std::function<void()> operation;
  };
  const std::vector<operation_case> cases = {
      {"write_text", [] { console::write_text("x", 0); }},
      {"write_char", [] { console::write_char('x', 3); }},
      {"write_integer", [] { console::write_integer(42, 0); }},
      {"write_real", [] { console::write_real(2.5, 6, 2); }},
      {"write_line_end", [] { console::write_line_end(); }},
      {"end_statement(output)", [] { console::end_statement(console::output); }},
      {"end_statement(input)", [] { console::end_statement(console::input); }},
      {"read_integer", [] { static_cast<void>(console::read_integer()); }},
      {"read_real", [] { static_cast<void>(console::read_real()); }},
      {"read_text", [] { static_cast<void>(console::read_text(255)); }},
      {"skip_line", [] { console::skip_line(); }},
  };
  for (const operation_case& c : cases) {
    // The input has something for the reads to take, so a count of zero requests shows that the
    // 16-bit variant looked for the interruption before it turned to the host.
    scripted::begin("7 8.5 line\r\nmore\r\n");
    const auto code = scripted::run([&] {
      console::write_text("before", 0);
      console::end_statement(console::output);  // a file: the text stays in the buffer
      scripted::interrupt();
      c.operation();
      // In the 16-bit variant this must not run. The whole output is compared with "before", so
      // neither this text nor anything from the operation may slip in.
      console::write_text("after", 0);
      console::end_statement(console::output);
      console::finish();
    });
    if (sixteen_bit()) {
      EXPECT_EQ(code, 255) << c.name;
      EXPECT_EQ(scripted::recorded().out, "before") << c.name;
      EXPECT_EQ(scripted::recorded().reads(), 0U) << c.name << ": no input is requested";
    } else {
      EXPECT_EQ(code, 0) << c.name << ": the interruption is left to the system";
      // What follows "before" differs from one operation to the next, so only the shared start is
      // checked.
      EXPECT_EQ(scripted::recorded().out.substr(0, 6), "before") << c.name;
    }
  }
}

TEST(Interruption, WhileWritingWritesTheRestAndEnds) {
  scripted::setup s = to_console();
  // The terminal takes "abc" and the interruption arrives during that request. The 16-bit variant
  // still sends "def" to complete the statement and then ends, so "more" is not written.
  s.write_faults = {{.request = 0, .accept = 3, .interrupt = true}};
  scripted::begin(s);
  const auto code = scripted::run([] {
    console::write_text("abcdef", 0);
    console::end_statement(console::output);
    console::write_text("more", 0);
    console::end_statement(console::output);
    console::finish();
  });
  if (sixteen_bit()) {
    EXPECT_EQ(code, 255);
    EXPECT_EQ(scripted::recorded().out, "abcdef");
  } else {
    EXPECT_EQ(code, 0);
    EXPECT_EQ(scripted::recorded().out, "abcdefmore");
  }
}

// The final write-out waits for a reader that does not read: the first
// interruption is acted on by going on with it, a further one abandons it and
// the run ends with 255 at once. Each fault below is an interruption that
// arrives while its request waits, after the request took `accept` bytes.
TEST(Interruption, SecondOneAbandonsTheFinalWriteOut) {
  struct ending_case {
    const char* name;
    std::vector<scripted::write_fault> faults;
    std::function<void()> body;
    std::string out16;  // all that reached standard output, 16-bit variant
    int code16;
    bool console;
  };
  // On a terminal the first write-out happens at end_statement, so an interruption there must keep
  // "more" from being written at all.
  const auto statement_then_finish = [] {
    console::write_text("abcdef", 0);
    console::end_statement(console::output);
    console::write_text("more", 0);
    console::finish();
  };
  const auto write_then_finish = [] {
    console::write_text("abcdef", 0);
    console::finish();
  };
  // The buffered text has to go out before the report, so the requests that carry it are numbered
  // ahead of the report's own.
  const auto write_then_error = [] {
    console::write_text("abcdef", 0);
    console::run_error(106);
  };
  // Without a fault a request takes what it is offered. With two faults, request 0 takes "ab",
  // request 1 is offered "cdef" and takes "c", and the second interruption drops the rest, leaving
  // "abc". When the second comes at request 2, the text is already out and the report is cut after
  // "Runti"; the code is then 255 in place of 106. A single interruption leaves both the report
  // and its code 106 in force.
  const ending_case cases[] = {
      {"first while a statement is written out: its rest still goes out",
       {{.request = 0, .accept = 2, .interrupt = true}},
       statement_then_finish,
       "abcdef",
       255,
       true},
      {"second while that rest goes out: abandoned",
       {{.request = 0, .accept = 2, .interrupt = true},
        {.request = 1, .accept = 1, .interrupt = true}},
       statement_then_finish,
       "abc",
       255,
       true},
      {"first and second during finish's write-out",
       {{.request = 0, .accept = 2, .interrupt = true},
        {.request = 1, .accept = 1, .interrupt = true}},
       write_then_finish,
       "abc",
       255,
       false},
      {"one before a report: the report follows",
       {{.request = 0, .accept = 2, .interrupt = true}},
       write_then_error,
       "abcdefRuntime error 106 at ",
       106,
       false},
      {"a second during the report: the report is abandoned",
       {{.request = 0, .accept = 2, .interrupt = true},
        {.request = 2, .accept = 5, .interrupt = true}},
       write_then_error,
       "abcdefRunti",
       255,
       false},
      {"both before a report: no report",
       {{.request = 0, .accept = 2, .interrupt = true},
        {.request = 1, .accept = 1, .interrupt = true}},
       write_then_error,
       "abc",
       255,
       false},
  };

  for (const ending_case& c : cases) {
    scripted::setup s;
    s.output_console = c.console;
    s.write_faults = c.faults;
    scripted::begin(s);
    const auto code = scripted::run(c.body);
    const std::string& out = scripted::recorded().out;
    if (sixteen_bit()) {
      EXPECT_EQ(code, c.code16) << c.name;
      // A completed report goes on with a place that varies, so only its start is compared. The
      // other endings are compared whole, which catches bytes written after the run should have
      // been abandoned.
      if (c.code16 == 106) {
        EXPECT_EQ(out.substr(0, c.out16.size()), c.out16) << c.name;
      } else {
        EXPECT_EQ(out, c.out16) << c.name;
      }
    } else {
      // The interruption is left to the system: a short write is only that.
      EXPECT_NE(code, 255) << c.name;
    }
  }
}

}  // namespace
