// divisors: reads a number, writes those of the candidates 1 to its low 8 bits
// that divide it, then waits for one more number token.
#include <array>
#include <cmath>
#include <cstdint>

#include <console/console>

namespace {
std::int32_t n;
std::uint8_t i;
std::uint8_t count;
// Room for every candidate, so that however many of them divide n, each one
// is kept and listed. Indexed from 1; element 0 is unused.
std::array<std::int32_t, 256> divs;
double x;
}  // namespace

int main() {
  count = 0;

  console::write_text("Bbedite chiclo", 0);
  console::write_line_end();
  console::end_statement(console::output);

  n = console::read_integer();
  console::end_statement(console::input);

  // The candidates stop at the low 8 bits of n in two's complement: -12 tests
  // 1 to 244, and 0 or any multiple of 256 tests none. The test itself uses
  // the whole of n.
  const auto last = static_cast<std::uint8_t>(n);
  if (last >= 1) {
    for (i = 1;; ++i) {
      x = static_cast<double>(n) / static_cast<double>(i);
      if (x - std::trunc(x) == 0) {
        ++count;
        divs[count] = i;
      }
      if (i == last) {
        break;
      }
    }
  }

  // One statement per divisor, so that a terminal shows each as it is written.
  // No line end follows the list.
  if (count >= 1) {
    for (i = 1;; ++i) {
      console::write_integer(divs[i], 0);
      console::write_char(' ', 0);
      console::end_statement(console::output);
      if (i == count) {
        break;
      }
    }
  }

  static_cast<void>(console::read_real());
  console::end_statement(console::input);

  console::finish();
}
