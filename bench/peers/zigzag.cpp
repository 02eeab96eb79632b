// zigzag as a user would write it with iostreams.
#include <iomanip>
#include <iostream>
#include <string>

namespace {
int square[10][10];
}

int main() {
  bool up_right = true;
  int col = 1;
  int row = 1;
  for (int step = 1; step <= 41; ++step) {
    square[col][row] = step;
    // The mirrored cell through the centre gets the complement to 82, so 41 steps fill all 81
    // cells; step 41 meets itself at [5][5].
    square[10 - col][10 - row] = 82 - step;
    if (up_right) {
      ++col;
      --row;
    } else {
      --col;
      ++row;
    }
    // Leaving the top edge keeps the new column and turns back: after [1][1] comes [2][1], then
    // [1][2].
    if (row == 0) {
      row = 1;
      up_right = !up_right;
    }
    if (col == 0) {
      col = 1;
      up_right = !up_right;
    }
  }
  std::cout << "\r\n";
  for (row = 1; row <= 9; ++row) {
    for (col = 1; col <= 9; ++col) std::cout << std::setw(4) << square[col][row];
    std::cout << "\r\n";
  }
  std::string line;
  std::getline(std::cin, line);
}
