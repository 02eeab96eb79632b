// What the console reads from a byte stream, written out plainly and apart
// from the library, for the fuzz targets to hold the library against: where
// each operation leaves the read position, which integer a token is, and which
// tokens have the shape of a real.
#ifndef FUZZ_MODEL_HPP
#define FUZZ_MODEL_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/core.hpp"
#include "console/policy.hpp"
#include "scripted_host.hpp"

namespace model {

constexpr unsigned char end_mark = 0x1A;
constexpr unsigned char cr = 0x0D;
constexpr unsigned char lf = 0x0A;

inline unsigned char at(std::string_view s, std::size_t p) {
  return static_cast<unsigned char>(s[p]);
}

// Whether the input is at its end at position p.
inline bool at_end(std::string_view s, std::size_t p) {
  return p >= s.size() || at(s, p) == end_mark;
}

// A LF that does not directly follow a CR is a line end of its own.
inline bool lone_lf(std::string_view s, std::size_t p) {
  return at(s, p) == lf && !(p > 0 && at(s, p - 1) == cr);
}

inline bool line_end(std::string_view s, std::size_t p) { return at(s, p) == cr || lone_lf(s, p); }

struct token_read {
  std::size_t position;  // after the read
  std::string token;     // empty at the end of input
};

// Skips blanks and takes at most `limit` non-blank characters.
inline token_read take_token(std::string_view s, std::size_t p, std::size_t limit) {
  while (!at_end(s, p) && at(s, p) <= 0x20) {
    ++p;
  }
  token_read r{p, {}};
  while (r.token.size() < limit && !at_end(s, r.position) && at(s, r.position) > 0x20) {
    r.token += s[r.position++];
  }
  return r;
}

struct text_read {
  std::size_t position;
  std::string text;
};

inline text_read read_text(std::string_view s, std::size_t p, std::size_t maximum) {
  text_read r{p, {}};
  while (r.text.size() < maximum && !at_end(s, r.position) && !line_end(s, r.position)) {
    r.text += s[r.position++];
  }
  return r;
}

inline std::size_t skip_line(std::string_view s, std::size_t p) {
  while (!at_end(s, p)) {
    const bool lone = lone_lf(s, p);
    const bool ends = at(s, p) == cr || lone;
    ++p;
    if (ends) {
      if (!lone && p < s.size() && at(s, p) == lf) {
        ++p;
      }
      break;
    }
  }
  return p;
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline int hex_value(char c) {
  if (is_digit(c))
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The value of an integer token, or nothing when it is not one.
inline std::optional<std::int32_t> integer_value(std::string_view t, bool x_prefixes) {
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < t.size() && t[i] == '$') {
    hex = true;
    ++i;
  } else if (x_prefixes && i < t.size() && (t[i] == 'x' || t[i] == 'X')) {
    hex = true;
    ++i;
  } else if (x_prefixes && i + 1 < t.size() && t[i] == '0' &&
             (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == t.size()) {
    return std::nullopt;
  }
  if (hex) {
    std::uint64_t v = 0;
    for (; i < t.size(); ++i) {
      const int h = hex_value(t[i]);
      if (h < 0)
        return std::nullopt;
      v = v * 16 + static_cast<std::uint64_t>(h);
      if (v > 0xFFFFFFFFULL)
        return std::nullopt;
    }
    const auto bits = static_cast<std::uint32_t>(v);
    return static_cast<std::int32_t>(negative ? 0U - bits : bits);
  }
  std::int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (!is_digit(t[i]))
      return std::nullopt;
    v = v * 10 + (t[i] - '0');
    if (v > 2147483648LL)
      return std::nullopt;
  }
  if (negative)
    v = -v;
  if (v > 2147483647LL)
    return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// The parts of a token that has the shape of a real: an optional sign,
// digits with an optional point, an optional exponent.
struct real_shape {
  std::string mantissa;  // digits and point, sign left off
  bool negative = false;
  bool has_exponent = false;
  std::string exponent;  // the text after E
};

inline std::optional<real_shape> shape_of_real(std::string_view t) {
  real_shape r;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    r.negative = t[i] == '-';
    ++i;
  }
  bool point = false;
  while (i < t.size() && (is_digit(t[i]) || (t[i] == '.' && !point))) {
    point = point || t[i] == '.';
    r.mantissa += t[i++];
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    r.has_exponent = true;
    r.exponent = std::string(t.substr(i + 1));
    return r;
  }
  if (i != t.size()) {
    return std::nullopt;
  }
  return r;
}

inline std::size_t significant_digits(std::string_view mantissa) {
  std::size_t n = 0;
  bool leading = true;
  for (const char c : mantissa) {
    if (c == '.')
      continue;
    if (leading && c == '0')
      continue;
    leading = false;
    ++n;
  }
  return n;
}

inline std::size_t digits_after_point(std::string_view mantissa) {
  const std::size_t p = mantissa.find('.');
  return p == std::string_view::npos ? 0 : mantissa.size() - p - 1;
}

// Bytes of standard input the library has consumed so far: those the host
// delivered less those still waiting in its buffer. The 32-bit variant's end
// mark at the end of the stream is its own, not a delivered byte.
inline std::size_t consumed() {
  const auto& in = console::detail::run.in;
  std::size_t delivered = 0;
  const scripted::event* last_read = nullptr;
  for (const scripted::event& e : scripted::recorded().events) {
    if (e.kind == '<') {
      delivered += e.bytes.size();
      last_read = &e;
    }
  }
  if (console::detail::active_policy.end_mark_at_stream_end && last_read != nullptr &&
      last_read->bytes.empty() && in.position < in.length &&
      in.block[in.length - 1] == end_mark) {
    return delivered - (in.length - 1 - in.position);  // the bytes before the mark wait
  }
  return delivered - (in.length - in.position);
}

}  // namespace model

#endif
