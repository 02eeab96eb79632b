// zigzag: fills a 9 x 9 square with 1 to 81 along its diagonals, from the
// top-left corner up and from the bottom-right corner down at once, prints it
// and waits for one line.
#include <cstdint>

#include <console/console>

namespace {
constexpr std::int16_t side = 9;
constexpr std::int16_t cells = side * side;      // 81
constexpr std::int16_t mirror_sum = cells + 1;   // 82: a value plus its mirror cell's value
constexpr std::int16_t mirror_index = side + 1;  // 10: an index plus its mirrored index
constexpr std::int32_t field_width = 4;

bool up_right;
std::int16_t col;
std::int16_t row;
std::int16_t step;
// square[col][row]: col is the position within a printed line, row the line;
// both run from 1, index 0 is never used.
std::int16_t square[side + 1][side + 1];
}  // namespace

int main() {
  up_right = true;
  col = 1;
  row = 1;

  // The integer part of the real quotient 81 / 2, plus one: 41 passes, the
  // last of which reaches the centre from both ends.
  const auto passes = static_cast<std::int16_t>(static_cast<std::int16_t>(cells / 2.0) + 1);
  for (step = 1; step <= passes; ++step) {
    square[col][row] = step;
    square[mirror_index - col][mirror_index - row] = static_cast<std::int16_t>(mirror_sum - step);
    if (up_right) {
      ++col;
      --row;
    } else {
      --col;
      ++row;
    }
    // Leaving through the top turns the path down and to the left; leaving
    // through the left turns it up and to the right. Only one index falls in
    // a step, so at most one of these applies.
    if (row == 0) {
      row = 1;
      up_right = !up_right;
    }
    if (col == 0) {
      col = 1;
      up_right = !up_right;
    }
  }

  console::write_line_end();
  console::end_statement(console::output);
  for (row = 1; row <= side; ++row) {
    for (col = 1; col <= side; ++col) {
      console::write_integer(square[col][row], field_width);
      console::end_statement(console::output);
    }
    console::write_line_end();
    console::end_statement(console::output);
  }

  console::skip_line();
  console::end_statement(console::input);

  console::finish();
}
