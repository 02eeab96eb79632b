// rowsort as a user would write it with iostreams.
#include <iomanip>
#include <iostream>
#include <string>

namespace {
// Indices run from 1 to 100; row and column 0 stay unused.
double a[101][101];
}

int main() {
  std::cout << "BBeDuTe N u M:\r\n";
  int n = 0;
  int m = 0;
  std::cin >> n >> m;
  // Larger sizes are cut to 100 so that the indices stay inside the array.
  if (n > 100) n = 100;
  if (m > 100) m = 100;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= m; ++j) {
      std::cout << "a[" << i << "," << j << "]= ";
      std::cin >> a[i][j];
    }
  }
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= m; ++j) {
      int k = j;
      for (int c = j + 1; c <= m; ++c) {
        // The strict comparison keeps the first of equal minima; k stays j when nothing smaller
        // follows, and the swap then changes nothing.
        if (a[i][c] < a[i][k]) k = c;
      }
      const double temp = a[i][j];
      a[i][j] = a[i][k];
      a[i][k] = temp;
    }
  }
  std::cout << std::fixed << std::setprecision(2);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= m; ++j) {
      std::cout << std::setw(6) << a[i][j] << ' ';
    }
    std::cout << "\r\n";
  }
  std::string rest;
  // Takes what is left of the last number's line; the second getline waits for another line.
  std::getline(std::cin, rest);
  std::getline(std::cin, rest);
}
