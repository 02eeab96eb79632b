// primediv as a user would write it with iostreams.
#include <cstdint>
#include <iostream>
#include <string>

int main() {
  int x = 0;
  std::cin >> x;
  const auto n = static_cast<std::int16_t>(x);
  // For -32768 this wraps to 32767, so the loop runs; other values below 3 skip it and print as
  // prime.
  const auto last = static_cast<std::int16_t>(n - 1);
  bool prime = true;
  // Divisors come in rising order: 12 prints 2 3 4 6.
  for (int d = 2; d <= last; ++d) {
    if (n % d == 0) {
      prime = false;
      std::cout << d << ' ';
    }
  }
  std::cout << (prime ? "Choslo prostoe!" : " - deliteli chisla. Chislo ne prostoe!");
  std::cin >> x;
  std::string rest;
  std::getline(std::cin, rest);
}
