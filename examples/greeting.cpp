// greeting: asks for a name and an age, then greets the person and tells the
// age in ten years. A malformed age stops the run with the report of the
// variant the program links.
#include <cstdint>

#include <console/console>

namespace {
console::short_string name;
std::int16_t age;
}  // namespace

int main() {
  console::write_text("What is your name?", 0);
  console::write_line_end();
  console::end_statement(console::output);

  // The rest of the line, blanks included; skip_line then takes its line end,
  // so that the next read starts on the next line.
  name = console::read_text(255);
  console::skip_line();
  console::end_statement(console::input);

  console::write_text("How old are you, ", 0);
  console::write_text(name.view(), 0);
  console::write_char('?', 0);
  console::write_line_end();
  console::end_statement(console::output);

  // A token that is not a number stops the run here, at this end_statement:
  // the report's place is the point just after this call.
  age = static_cast<std::int16_t>(console::read_integer());
  console::skip_line();
  console::end_statement(console::input);

  console::write_text("Hello, ", 0);
  console::write_text(name.view(), 0);
  console::write_text("! In ten years you will be ", 0);
  console::write_integer(static_cast<std::int16_t>(age + 10), 0);
  console::write_char('.', 0);
  console::write_line_end();
  console::end_statement(console::output);

  console::finish();
}
