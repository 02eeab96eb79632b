// divisors as a user would write it with iostreams.
#include <iostream>

int main() {
  std::cout << "Bbedite chiclo\r\n";
  int n = 0;
  std::cin >> n;
  const int last = n & 255;
  for (int i = 1; i <= last; ++i) {
    if (n % i == 0) std::cout << i << ' ';
  }
  double x = 0;
  std::cin >> x;
}
