// Throughput of the library's number reading and writing through the scripted
// host, beside the standard conversions a program could use instead, on the
// same tokens. Items are tokens.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "console/number.hpp"
#include "scripted_host.hpp"
#include <console/console>

namespace {

constexpr std::size_t tokens_per_run = 4096;

// A fixed pseudo-random sequence, so that every run sees the same tokens.
struct sequence {
  std::uint32_t state = 2463534242U;
  std::uint32_t next() {
    state ^= state << 13U;
    state ^= state >> 17U;
    state ^= state << 5U;
    return state;
  }
};

// Integers as the programs get them: mostly short, some up to five digits,
// a tenth negative.
std::vector<std::string> integer_tokens() {
  sequence s;
  std::vector<std::string> t;
  for (std::size_t k = 0; k < tokens_per_run; ++k) {
    const std::uint32_t r = s.next();
    const std::uint32_t magnitude = r % 10 < 6 ? r % 1000 : r % 100000;
    t.push_back((r % 10 == 9 ? "-" : "") + std::to_string(magnitude));
  }
  return t;
}

// Reals as a matrix is typed: up to four integer digits and up to three
// decimals, some negative, some whole numbers, a few with an exponent.
std::vector<std::string> real_tokens() {
  sequence s;
  std::vector<std::string> t;
  for (std::size_t k = 0; k < tokens_per_run; ++k) {
    const std::uint32_t r = s.next();
    std::string text = r % 7 == 0 ? "-" : "";
    text += std::to_string(r % 10000 / (1U + r % 4 * 10));
    const std::uint32_t decimals = (r >> 8U) % 4;
    if (decimals > 0) {
      text += '.';
      for (std::uint32_t d = 0; d < decimals; ++d) {
        text += static_cast<char>('0' + (r >> (12U + 4 * d)) % 10);
      }
    }
    if (r % 50 == 1) {
      text += "e" + std::to_string(static_cast<int>((r >> 20U) % 7) - 3);
    }
    t.push_back(text);
  }
  return t;
}

// The tokens as one console input: blanks between them, a line end after
// every tenth.
std::string as_input(const std::vector<std::string>& tokens) {
  std::string text;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    text += tokens[k];
    text += k % 10 == 9 ? "\r\n" : " ";
  }
  return text;
}

std::vector<std::int32_t> integer_values() {
  std::vector<std::int32_t> v;
  for (const std::string& t : integer_tokens()) {
    v.push_back(static_cast<std::int32_t>(std::strtol(t.c_str(), nullptr, 10)));
  }
  return v;
}

std::vector<double> real_values() {
  std::vector<double> v;
  for (const std::string& t : real_tokens()) {
    v.push_back(std::strtod(t.c_str(), nullptr));
  }
  return v;
}

void count_tokens(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tokens_per_run));
}

// The library reading every token of `tokens` from one scripted input.
template <typename Read>
void console_reads(benchmark::State& state, const std::vector<std::string>& tokens, Read read) {
  const std::string input = as_input(tokens);
  for (auto _ : state) {
    scripted::begin(input);
    for (std::size_t k = 0; k < tokens_per_run; ++k) {
      benchmark::DoNotOptimize(read());
    }
  }
  count_tokens(state);
}

// The library writing every value to a scripted file.
template <typename Value, typename Write>
void console_writes(benchmark::State& state, const std::vector<Value>& values, Write write) {
  for (auto _ : state) {
    scripted::begin(std::string{});
    for (const Value v : values) {
      write(v);
    }
  }
  count_tokens(state);
}

// A conversion applied to every element of `items`, its result kept.
template <typename Item, typename Convert>
void each(benchmark::State& state, const std::vector<Item>& items, Convert convert) {
  for (auto _ : state) {
    for (const Item& item : items) {
      benchmark::DoNotOptimize(convert(item));
      benchmark::ClobberMemory();
    }
  }
  count_tokens(state);
}

std::span<const std::uint8_t> bytes_of(const std::string& t) {
  return {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()};
}

// --- reading integers -------------------------------------------------------

void read_integer(benchmark::State& state) {
  console_reads(state, integer_tokens(), [] { return console::read_integer(); });
}
BENCHMARK(read_integer);

void strtol_(benchmark::State& state) {
  each(state, integer_tokens(), [](const std::string& t) { return std::strtol(t.c_str(), nullptr, 10); });
}
BENCHMARK(strtol_)->Name("strtol");

void from_chars_integer(benchmark::State& state) {
  each(state, integer_tokens(), [](const std::string& t) {
    std::int32_t v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
  });
}
BENCHMARK(from_chars_integer)->Name("from_chars<int32_t>");

// --- reading reals ----------------------------------------------------------

void read_real(benchmark::State& state) {
  console_reads(state, real_tokens(), [] { return console::read_real(); });
}
BENCHMARK(read_real);

// The conversion of read_real alone, without taking the token from a stream.
void parse_real(benchmark::State& state) {
  each(state, real_tokens(), [](const std::string& t) {
#if CONSOLE_BITS == 16
    return console::detail::parse_real16(bytes_of(t)).value;
#else
    return console::detail::parse_real32(bytes_of(t)).value;
#endif
  });
}
BENCHMARK(parse_real)->Name(CONSOLE_BITS == 16 ? "parse_real16" : "parse_real32");

void strtod_(benchmark::State& state) {
  each(state, real_tokens(), [](const std::string& t) { return std::strtod(t.c_str(), nullptr); });
}
BENCHMARK(strtod_)->Name("strtod");

void from_chars_real(benchmark::State& state) {
  each(state, real_tokens(), [](const std::string& t) {
    double v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
  });
}
BENCHMARK(from_chars_real)->Name("from_chars<double>");

// --- writing integers -------------------------------------------------------

void write_integer(benchmark::State& state) {
  console_writes(state, integer_values(), [](std::int32_t v) { console::write_integer(v, 0); });
}
BENCHMARK(write_integer);

void to_chars_integer(benchmark::State& state) {
  std::array<char, 32> text{};
  each(state, integer_values(),
       [&](std::int32_t v) { return std::to_chars(text.data(), text.data() + text.size(), v).ptr; });
}
BENCHMARK(to_chars_integer)->Name("to_chars<int32_t>");

void snprintf_integer(benchmark::State& state) {
  std::array<char, 32> text{};
  each(state, integer_values(), [&](std::int32_t v) { return std::snprintf(text.data(), text.size(), "%d", v); });
}
BENCHMARK(snprintf_integer)->Name("snprintf(\"%d\")");

// --- writing reals ----------------------------------------------------------

// As rowsort writes its elements: width 6, 2 decimals.
void write_real(benchmark::State& state) {
  console_writes(state, real_values(), [](double v) { console::write_real(v, 6, 2); });
}
BENCHMARK(write_real);

// The conversion of write_real alone, without the field and the buffer.
void lay_out_real(benchmark::State& state) {
  std::array<char, console::detail::longest_real_text> text{};
  char* const end = text.data() + text.size();
  each(state, real_values(), [&](double v) { return console::detail::lay_out_real(v, 2, end); });
}
BENCHMARK(lay_out_real);

void snprintf_real(benchmark::State& state) {
  std::array<char, 64> text{};
  each(state, real_values(), [&](double v) { return std::snprintf(text.data(), text.size(), "%.2f", v); });
}
BENCHMARK(snprintf_real)->Name("snprintf(\"%.2f\")");

void to_chars_real(benchmark::State& state) {
  std::array<char, 64> text{};
  each(state, real_values(), [&](double v) {
    return std::to_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed, 2).ptr;
  });
}
BENCHMARK(to_chars_real)->Name("to_chars(fixed, 2)");

}  // namespace

BENCHMARK_MAIN();
