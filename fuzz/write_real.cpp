// write_real against the exact decimal value of the double: its first 12
// significant digits cut from a 61-digit rendering, then the rounding rule
// applied to them here on their own. Input: 8 bytes of the value, one byte of
// decimals (more than 11 count as 11), one byte of field width.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/core.hpp"
#include "scripted_host.hpp"

#include <console/console>

namespace {

// The fixed-point text of `value` with `decimals` decimals.
std::string expected_text(double value, int decimals) {
  const int d = std::min(decimals, 11);
  std::string digits(12, '0');
  int e = 0;
  if (value != 0.0) {
    char rendering[128];
    std::snprintf(rendering, sizeof rendering, "%.60e", std::fabs(value));
    const std::string r = rendering;
    digits = r.substr(0, 1) + r.substr(2, 11);  // "d.ddd...e+XX": cut after 12 digits
    e = std::atoi(r.c_str() + r.find('e') + 1);
  }
  // Keep k digits, rounding half up on the next one, carrying to the left.
  int k = d + e + 1;
  std::string kept;
  if (k >= 0) {
    k = std::min(k, 11);
    kept = digits.substr(0, static_cast<std::size_t>(k));
    if (digits[static_cast<std::size_t>(k)] >= '5') {
      int i = k - 1;
      for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i) {
        kept[static_cast<std::size_t>(i)] = '0';
      }
      if (i >= 0) {
        ++kept[static_cast<std::size_t>(i)];
      } else {
        kept = "1";
        ++e;
      }
    }
  }
  // The digit at the place that is `p` places below the first digit.
  const auto place = [&](int p) {
    return p >= 0 && p < static_cast<int>(kept.size()) ? kept[static_cast<std::size_t>(p)] : '0';
  };
  std::string text = value < 0 ? "-" : "";
  if (e < 0) {
    text += '0';
  } else {
    for (int p = 0; p <= e; ++p)
      text += place(p);
  }
  if (d > 0) {
    text += '.';
    for (int j = 0; j < d; ++j)
      text += place(e + 1 + j);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size != 10) {
    return 0;
  }
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  const int decimals = data[8] % 16;
  const int width = static_cast<std::int8_t>(data[9]);
  scripted::begin(std::string());
  auto& out = console::detail::run.out;
  console::write_real(value, width, decimals);
  const std::string written =
      scripted::recorded().out +
      std::string(reinterpret_cast<const char*>(out.buffer.data()), out.count);
  if (!std::isfinite(value) || std::fabs(value) >= 1e50) {
    // No real of the console comes near these; their whole text must stay
    // within the longest a double has.
    if (written.size() >
        console::detail::longest_real_text + static_cast<std::size_t>(std::max(width, 0)))
      std::abort();
    return 0;
  }
  std::string expected = expected_text(value, decimals);
  if (width > 0 && static_cast<std::size_t>(width) > expected.size()) {
    expected.insert(0, static_cast<std::size_t>(width) - expected.size(), ' ');
  }
  if (written != expected) {
    std::fprintf(stderr, "write_real(%.17g, %d, %d): wrote \"%s\", expected \"%s\"\n", value, width,
                 decimals, written.c_str(), expected.c_str());
    std::abort();
  }
  return 0;
}
