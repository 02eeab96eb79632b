// spiral as a user would write it with iostreams.
#include <iomanip>
#include <iostream>
#include <string>

namespace {
int square[3][3];
}

int main() {
  int top = 0;
  int bottom = 2;
  int left = 0;
  int right = 2;
  int value = 1;
  while (top <= bottom && left <= right) {
    for (int c = left; c <= right; ++c) square[top][c] = value++;
    // Each edge moves inward before the next side starts, so a corner is written once: 3 lands in
    // [0][2] and 4 in [1][2].
    ++top;
    for (int r = top; r <= bottom; ++r) square[r][right] = value++;
    --right;
    // ++top may have passed bottom; without the test a single remaining row would be written again
    // backwards.
    for (int c = right; c >= left && top <= bottom; --c) square[bottom][c] = value++;
    --bottom;
    for (int r = bottom; r >= top && left <= right; --r) square[r][left] = value++;
    ++left;
  }
  for (int r = 0; r < 3; ++r) {
    std::cout << "\r\n";
    for (int c = 0; c < 3; ++c) std::cout << std::setw(4) << square[r][c];
  }
  std::string line;
  std::getline(std::cin, line);
}
