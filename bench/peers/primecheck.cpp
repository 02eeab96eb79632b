// primecheck as a user would write it with iostreams.
#include <cstdint>
#include <iostream>

int main() {
  int x = 0;
  std::cin >> x;
  const auto n = static_cast<std::int16_t>(x);
  const auto last = static_cast<std::int16_t>(n - 1);
  for (int d = 2; d <= last; ++d) {
    if (n % d == 0) {
      std::cout << "Ne Prostoe!";
      return 0;
    }
  }
  std::cout << "Prostoe!";
}
