// primediv: reads a number, writes its divisors between 2 and n - 1 and
// whether it is prime, then waits for one more number.
#include <cstdint>

#include <console/console>

namespace {
std::int16_t n;
std::int16_t d;
bool is_prime;
}  // namespace

int main() {
  n = static_cast<std::int16_t>(console::read_integer());
  console::end_statement(console::input);

  is_prime = true;

  // n - 1 wraps in 16 bits: for n = -32768 the divisors run up to 32767.
  const auto last = static_cast<std::int16_t>(n - 1);
  if (last >= 2) {
    for (d = 2;; ++d) {
      if (n % d == 0) {
        is_prime = false;
        console::write_integer(d, 0);
        console::write_char(' ', 0);
        console::end_statement(console::output);
      }
      if (d == last) {
        break;
      }
    }
  }

  if (is_prime) {
    console::write_text("Choslo prostoe!", 0);
  } else {
    console::write_text(" - deliteli chisla. Chislo ne prostoe!", 0);
  }
  console::end_statement(console::output);

  static_cast<void>(console::read_integer());
  console::skip_line();
  console::end_statement(console::input);

  console::finish();
}
