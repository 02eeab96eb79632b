// spiral: fills a 3 x 3 square with 1 to 9 clockwise from the top-left corner
// inwards, ring by ring, prints it and waits for one line.
#include <cstdint>

#include <console/console>

namespace {
constexpr std::int16_t side = 3;
constexpr std::int16_t fill_end = side * side + 1;  // 10: one past the last value
constexpr std::int32_t field_width = 4;

// square[x][y]: x is the position within a printed line, y the line; both run
// from 1, index 0 is never used.
std::int16_t square[side + 1][side + 1];
std::int16_t pos;
std::int16_t top_done;
std::int16_t bottom_done;
std::int16_t next_value;
}  // namespace

int main() {
  top_done = 0;
  bottom_done = 0;
  next_value = 1;

  // One pass a ring. The condition is looked at only before a pass; each loop
  // takes its bounds once, and one whose start lies beyond its end stores
  // nothing, which is how the centre's pass ends after its top line.
  while (next_value < fill_end) {
    {  // top line, left to right
      const auto from = static_cast<std::int16_t>(top_done + 1);
      const auto to = static_cast<std::int16_t>(side - bottom_done);
      for (pos = from; pos <= to; ++pos) {
        square[pos][top_done + 1] = next_value;
        ++next_value;
      }
    }
    ++top_done;
    {  // right column, top to bottom
      const auto from = static_cast<std::int16_t>(top_done + 1);
      const auto to = static_cast<std::int16_t>(side - bottom_done);
      for (pos = from; pos <= to; ++pos) {
        square[side - bottom_done][pos] = next_value;
        ++next_value;
      }
    }
    {  // bottom line, right to left
      const auto from = static_cast<std::int16_t>(side - top_done);
      const auto to = static_cast<std::int16_t>(bottom_done + 1);
      for (pos = from; pos >= to; --pos) {
        square[pos][side - bottom_done] = next_value;
        ++next_value;
      }
    }
    ++bottom_done;
    {  // left column, bottom to top
      const auto from = static_cast<std::int16_t>(side - bottom_done);
      const auto to = static_cast<std::int16_t>(top_done + 1);
      for (pos = from; pos >= to; --pos) {
        square[bottom_done][pos] = next_value;
        ++next_value;
      }
    }
  }

  // Each line end comes before its line's values, so the square starts with
  // an empty line and its last line stays open, the cursor after the 5.
  for (pos = 1; pos <= side; ++pos) {
    console::write_line_end();
    console::end_statement(console::output);
    for (top_done = 1; top_done <= side; ++top_done) {
      console::write_integer(square[top_done][pos], field_width);
      console::end_statement(console::output);
    }
  }

  console::skip_line();
  console::end_statement(console::input);

  console::finish();
}
