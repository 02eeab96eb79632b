// primecheck: reads a number and says whether it is prime, stopping at its
// smallest divisor.
#include <cstdint>

#include <console/console>

namespace {
std::int16_t n;
std::int16_t d;
}  // namespace

int main() {
  // The rest of the line stays unread: nothing reads after the number.
  n = static_cast<std::int16_t>(console::read_integer());
  console::end_statement(console::input);

  // n - 1 wraps in 16 bits: for n = -32768 the candidates run up to 32767.
  const auto last = static_cast<std::int16_t>(n - 1);
  if (last >= 2) {
    for (d = 2;; ++d) {
      if (n % d == 0) {
        console::write_text("Ne Prostoe!", 0);
        console::end_statement(console::output);
        goto verdict_written;
      }
      if (d == last) {
        break;
      }
    }
  }

  console::write_text("Prostoe!", 0);
  console::end_statement(console::output);

verdict_written:
  console::finish();
}
