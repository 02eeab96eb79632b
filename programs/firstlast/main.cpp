// firstlast: reads a word and says whether its first or its last letter
// occurs more often in it, or that both occur equally often.
#include <cstdint>

#include <console/console>

namespace {
console::short_string s;
std::uint8_t i;
std::uint8_t first_count;
std::uint8_t last_count;
}  // namespace

int main() {
  console::write_text("Vvedite slovo", 0);
  console::write_line_end();
  console::end_statement(console::output);

  // The line end and anything past the 255th character stay unread.
  s = console::read_text(255);
  console::end_statement(console::input);

  first_count = 0;
  last_count = 0;
  // The length may be 255, the largest value i holds: the loop stops on
  // reaching it rather than by passing it.
  const std::uint8_t length = s.length();
  if (length >= 1) {
    for (i = 1;; ++i) {
      if (s[i] == s[1]) {
        ++first_count;
      }
      if (s[length] == s[i]) {
        ++last_count;
      }
      if (i == length) {
        break;
      }
    }
  }

  if (first_count > last_count) {
    console::write_text("1 bukva chashe", 0);
    console::write_line_end();
    console::end_statement(console::output);
  }
  if (first_count == last_count) {
    console::write_text("Porovnu", 0);
    console::write_line_end();
    console::end_statement(console::output);
  }
  if (first_count < last_count) {
    console::write_text("poslednyaya  chashe", 0);
    console::write_line_end();
    console::end_statement(console::output);
  }

  console::finish();
}
