// Reading standard input: blanks and line ends, tokens and their limit, the
// end mark, lines of text, skipping lines, block requests and their failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/core.hpp"
#include "console/policy.hpp"
#include "scripted_host.hpp"

#include <console/console>

namespace {

bool sixteen_bit() { return console::detail::active_policy.bits == 16; }

std::string text(std::int32_t maximum = 255) {
  return std::string(console::read_text(maximum).view());
}

TEST(NumberReads, SkipBlanksAndLineEndsButLeaveTheLineEndAfterTheNumber) {
  scripted::begin("  42\r\n");
  EXPECT_EQ(console::read_integer(), 42);
  EXPECT_EQ(text(), "");  // the CR LF is still there
  console::skip_line();
  EXPECT_EQ(console::read_integer(), 0);
  EXPECT_EQ(console::pending_error(), 0U);

  scripted::begin("\r\n\r\n7\r\n");
  EXPECT_EQ(console::read_integer(), 7);

  scripted::begin("\t\x01\x1f 9");  // every control character is a blank
  EXPECT_EQ(console::read_integer(), 9);
}

TEST(NumberReads, TwoNumbersOnOneLineOrOnTwo) {
  for (const char* input : {"5 6\r\n", "5\r\n6\r\n", "5\n6\n", "5\t6"}) {
    scripted::begin(input);
    EXPECT_EQ(console::read_integer(), 5) << input;
    EXPECT_EQ(console::read_integer(), 6) << input;
  }
}

TEST(NumberReads, TokenStopsAt32CharactersAndTheRestIsTheNextToken) {
  scripted::begin(std::string(33, '0') + "7\r\n");
  EXPECT_EQ(console::read_integer(), 0);
  EXPECT_EQ(console::pending_error(), 0U);
  EXPECT_EQ(console::read_integer(), 7);

  // A 32-character token followed by a letter: the letter is a token of its own.
  scripted::begin(std::string(31, '0') + "1x");
  EXPECT_EQ(console::read_integer(), 1);
  EXPECT_EQ(console::pending_error(), 0U);
  EXPECT_EQ(console::read_integer(), 0);
  EXPECT_EQ(console::pending_error(), 106U);
}

TEST(NumberReads, TokenAtItsLimitDoesNotAskForTheNextBlock) {
  // The 32nd character of the token is the last byte of the first block.
  scripted::begin(std::string(96, ' ') + std::string(32, '0') + "7");
  EXPECT_EQ(console::read_integer(), 0);
  EXPECT_EQ(scripted::recorded().reads(), 1U);
  EXPECT_EQ(console::read_integer(), 7);
}

TEST(NumberReads, TokensAndBlanksSplitAcrossBlocksReadAsInOne) {
  // Every position of the block boundary, from inside the leading blanks to
  // past the last token.
  for (std::size_t pad = 110; pad <= 128; ++pad) {
    scripted::begin(std::string(pad, ' ') + "123 -4567\r\n\n\r\n89\r\nrest");
    EXPECT_EQ(console::read_integer(), 123) << pad;
    EXPECT_EQ(console::read_integer(), -4567) << pad;
    EXPECT_EQ(console::read_integer(), 89) << pad;
    EXPECT_EQ(text(), "") << pad;  // the line end after 89 is still there
    console::skip_line();
    EXPECT_EQ(text(), "rest") << pad;
    EXPECT_EQ(console::pending_error(), 0U) << pad;
  }
}

TEST(EndOfInput, NumbersReadAsZeroWithoutErrorAndEveryLaterReadFindsTheEnd) {
  scripted::begin("");
  EXPECT_EQ(console::read_integer(), 0);
  EXPECT_EQ(console::read_integer(), 0);
  EXPECT_EQ(text(), "");
  console::skip_line();
  EXPECT_EQ(console::pending_error(), 0U);
  // The end is asked for once; every later read knows it.
  EXPECT_EQ(scripted::recorded().reads(), 1U);
}

TEST(EndOfInput, EndMarkStopsEveryReadAndIsNeverConsumed) {
  scripted::begin(
      "12\x1A"
      "34\r\n");
  EXPECT_EQ(console::read_integer(), 12);
  EXPECT_EQ(console::read_integer(), 0);
  console::skip_line();
  EXPECT_EQ(text(), "");
  EXPECT_EQ(console::read_integer(), 0);
  EXPECT_EQ(console::pending_error(), 0U);

  scripted::begin(
      "ab\x1A"
      "cd");
  EXPECT_EQ(text(), "ab");
  EXPECT_EQ(text(), "");
}

TEST(EndOfInput, PartialLineAtTheEndIsReadAsItStands) {
  scripted::begin("abc");
  EXPECT_EQ(text(), "abc");
  scripted::begin("12");
  EXPECT_EQ(console::read_integer(), 12);
}

TEST(ReadText, CopiesUpToTheLineEndWithoutSkippingOrConsumingIt) {
  scripted::begin("two words\r\nnext\r\n");
  EXPECT_EQ(text(), "two words");
  EXPECT_EQ(text(), "");  // the line end stays
  console::skip_line();
  EXPECT_EQ(text(), "next");

  scripted::begin(" \t lead\r\n");
  EXPECT_EQ(text(), " \t lead");

  scripted::begin("\r\n");
  EXPECT_EQ(text(), "");

  scripted::begin("5 rest of it\r\n");
  EXPECT_EQ(console::read_integer(), 5);
  EXPECT_EQ(text(), " rest of it");
}

TEST(ReadText, StopsAtItsMaximumAndLeavesTheRest) {
  const std::string line(300, 'q');
  scripted::begin(line + "\r\n");
  EXPECT_EQ(text(), line.substr(0, 255));
  EXPECT_EQ(text(), line.substr(0, 45));
  EXPECT_EQ(text(), "");

  scripted::begin("abcdef\r\n");
  EXPECT_EQ(text(3), "abc");
  EXPECT_EQ(text(3), "def");
}

TEST(ReadText, MaximumBeyondAShortStringCountsAs255AndNoneCopiesNothing) {
  const std::string line(300, 'q');
  struct {
    std::int32_t maximum;
    std::size_t copied;
  } const cases[] = {{255, 255}, {256, 255}, {511, 255}, {2147483647, 255},
                     {1, 1},     {0, 0},     {-1, 0},    {-2147483647 - 1, 0}};
  for (const auto& c : cases) {
    scripted::begin(line + "\r\n");
    const std::string found = text(c.maximum);
    EXPECT_EQ(found.size(), c.copied) << "maximum " << c.maximum;
    EXPECT_EQ(text(), line.substr(0, std::min<std::size_t>(255, 300 - c.copied)))
        << "after maximum " << c.maximum << " the rest stays unread";
    EXPECT_EQ(console::pending_error(), 0U) << "maximum " << c.maximum;
  }
}

TEST(ReadText, KeepsEveryByteValue) {
  std::string line;
  for (int c = 0x80; c <= 0xFF; ++c) {
    line.push_back(static_cast<char>(c));
  }
  line += "\x01\x1b";
  scripted::begin(line + "\r\n");
  EXPECT_EQ(text(), line);
}

TEST(SkipLine, ConsumesThroughTheLineEnd) {
  scripted::begin("5\r\n6\r\n");
  EXPECT_EQ(console::read_integer(), 5);
  console::skip_line();
  EXPECT_EQ(text(), "6");

  // A CR without LF ends the line; what follows stays.
  scripted::begin("a\rb\r\n");
  console::skip_line();
  EXPECT_EQ(text(), "b");

  // An empty line is a line.
  scripted::begin("a\r\n\r\nb");
  console::skip_line();
  console::skip_line();
  EXPECT_EQ(text(), "b");
}

TEST(HostLineEnds, LoneLineFeedIsAWholeLineEnd) {
  scripted::begin("ab\ncd\n");
  EXPECT_EQ(text(), "ab");
  EXPECT_EQ(text(), "");
  console::skip_line();
  EXPECT_EQ(text(), "cd");

  scripted::begin("a\n\nb");
  console::skip_line();
  EXPECT_EQ(text(), "");
  console::skip_line();
  EXPECT_EQ(text(), "b");

  // CR LF stays one line end, not two.
  scripted::begin("a\r\nb");
  console::skip_line();
  EXPECT_EQ(text(), "b");

  // A CR at the end of input still takes the LF that may follow it, but a
  // LF after CR LF is a line end of its own.
  scripted::begin("a\r\n\nb");
  console::skip_line();
  console::skip_line();
  EXPECT_EQ(text(), "b");
}

TEST(HostLineEnds, LineEndSplitAcrossTwoBlocks) {
  // CR is the last byte of the first block and LF the first of the second.
  scripted::begin(std::string(127, 'a') + "\r\nb");
  EXPECT_EQ(text(), std::string(127, 'a'));
  console::skip_line();
  EXPECT_EQ(text(), "b");

  // A lone LF at the start of the second block.
  scripted::begin(std::string(128, 'a') + "\nb");
  EXPECT_EQ(text(), std::string(128, 'a'));
  console::skip_line();
  EXPECT_EQ(text(), "b");
}

// Input that arrives in pieces: a pause is where the writer stops for a while
// with the stream open, so nothing is ready there.
TEST(HostLineEnds, CrWithNothingMoreReadyEndsTheLineAndALateLfBelongsToIt) {
  struct pause_case {
    const char* name;
    std::string input;
    std::vector<std::size_t> pauses;
    std::function<std::string()> reads;  // what the reads after the first line give
    std::string expected;
  };
  const auto skip_then_text = [] {
    console::skip_line();
    return text();
  };
  const pause_case cases[] = {
      {"a late LF is not a character of the next line",
       "abc\r\ndef\r\n",
       {4},
       skip_then_text,
       "def"},
      {"a late LF is not a line of its own",
       "abc\r\n\r\nxyz",
       {4},
       [] {
         console::skip_line();
         console::skip_line();
         return text();
       },
       "xyz"},
      {"a late CR is a line end of its own",
       "abc\r\r\nxyz",
       {4},
       [] {
         console::skip_line();
         const std::string empty = text();
         console::skip_line();
         return empty + "|" + text();
       },
       "|xyz"},
      {"a second late LF is a line end of its own",
       "abc\r\n\nxyz",
       {4, 5},
       [] {
         console::skip_line();
         const std::string empty = text();
         console::skip_line();
         return empty + "|" + text();
       },
       "|xyz"},
      {"a number after a late LF",
       "abc\r\n7\r\n",
       {4},
       [] {
         console::skip_line();
         return std::to_string(console::read_integer());
       },
       "7"},
  };
  for (const pause_case& c : cases) {
    scripted::setup s;
    s.input = c.input;
    s.pauses = c.pauses;
    scripted::begin(s);
    EXPECT_EQ(text(), "abc") << c.name;
    console::skip_line();
    // The line ended on its CR alone: nothing more was requested for it.
    const auto& events = scripted::recorded().events;
    ASSERT_FALSE(events.empty()) << c.name;
    EXPECT_EQ(events.back().kind, '?') << c.name;
    EXPECT_EQ(events.back().bytes, "0") << c.name;
    EXPECT_EQ(scripted::recorded().reads(), 1U) << c.name;
    scripted::begin(s);
    EXPECT_EQ(text(), "abc") << c.name;
    EXPECT_EQ(c.reads(), c.expected) << c.name << ": input " << testing::PrintToString(c.input);
    EXPECT_EQ(console::pending_error(), 0U) << c.name;
  }
}

TEST(HostLineEnds, CrWithMoreAtHandStillTakesItsLf) {
  // The LF is ready (a file, or a writer that sent it along): read as always,
  // the CR LF split across two blocks included.
  for (const std::size_t pad : {std::size_t{3}, std::size_t{127}}) {
    scripted::setup s;
    s.input = std::string(pad, 'a') + "\r\nb";
    s.pauses = {pad + 2};  // a pause after the LF changes nothing
    scripted::begin(s);
    EXPECT_EQ(text(), std::string(pad, 'a'));
    console::skip_line();
    EXPECT_EQ(text(), "b") << "CR at " << pad;
  }
}

TEST(Blocks, AtMost128BytesPerRequest) {
  scripted::begin(std::string(300, 'z') + "\r\n");
  while (console::read_text(255).length() != 0) {
  }
  console::skip_line();
  EXPECT_EQ(scripted::recorded().reads(), 3U);  // 128 + 128 + 46
  EXPECT_EQ(console::read_integer(), 0);
  const auto& events = scripted::recorded().events;
  ASSERT_EQ(scripted::recorded().reads(), 4U);  // and then the end
  for (const auto& e : events) {
    EXPECT_EQ(e.capacity, 128U);
  }
  EXPECT_EQ(events[0].bytes.size(), 128U);
  EXPECT_EQ(events[2].bytes.size(), 46U);
}

TEST(Blocks, ConsoleDeliversOneLinePerRequestAndIsAskedOnlyWhenNeeded) {
  scripted::setup s;
  s.in = scripted::input_kind::console;
  s.input = "5 6\r\nhello\r\nworld\r\n";
  scripted::begin(s);
  EXPECT_EQ(console::read_integer(), 5);
  EXPECT_EQ(console::read_integer(), 6);
  EXPECT_EQ(scripted::recorded().reads(), 1U);
  console::skip_line();  // the rest of the line is in the buffer
  EXPECT_EQ(scripted::recorded().reads(), 1U);
  console::skip_line();  // nothing left: waits for a line and drops it
  EXPECT_EQ(scripted::recorded().reads(), 2U);
  EXPECT_EQ(text(), "world");
  EXPECT_EQ(scripted::recorded().reads(), 3U);
}

TEST(PendingError, LaterReadsOfTheStatementDoNothing) {
  scripted::begin("x 5 rest\r\nmore\r\n");
  EXPECT_EQ(console::read_integer(), 0);
  EXPECT_EQ(console::pending_error(), 106U);
  const std::size_t position = console::detail::run.in.position;
  EXPECT_EQ(console::read_integer(), 0);
  EXPECT_EQ(console::read_real(), 0.0);
  EXPECT_EQ(text(), "");
  console::skip_line();
  EXPECT_EQ(console::detail::run.in.position, position);
  EXPECT_EQ(console::pending_error(), 106U);
  EXPECT_EQ(scripted::run([] { console::end_statement(console::input); }), sixteen_bit() ? 106 : 1);
}

TEST(RefusedRequests, ErrorNumberIsPendingAndTheReadActsAsAtTheEnd) {
  scripted::setup s;
  s.input = "12\r\n";
  s.read_faults = {{.request = 0, .error = 5}};
  scripted::begin(s);
  EXPECT_EQ(console::read_integer(), 0);
  EXPECT_EQ(console::pending_error(), 5U);
  EXPECT_EQ(scripted::run([] { console::end_statement(console::input); }), sixteen_bit() ? 5 : 1);
  if (!sixteen_bit()) {
    EXPECT_NE(scripted::recorded().err.find("\r\nFile access denied.\r\n"), std::string::npos);
  }

  // A failure in the middle of a token is the statement's first failure,
  // though the token would not have been a number either.
  s.input = std::string(127, ' ') + "1x";
  s.read_faults = {{.request = 1, .error = 6}};
  scripted::begin(s);
  EXPECT_EQ(console::read_integer(), 0);
  EXPECT_EQ(console::pending_error(), 6U);
}

TEST(RefusedRequests, BrokenPipeIsTheEndOfInputIn32BitOnly) {
  scripted::setup s;
  s.input = "12\r\n";
  s.read_faults = {{.request = 0, .error = 32, .broken_pipe = true}};
  scripted::begin(s);
  EXPECT_EQ(console::read_integer(), 0);
  EXPECT_EQ(console::pending_error(), sixteen_bit() ? 32U : 0U);
}

}  // namespace
