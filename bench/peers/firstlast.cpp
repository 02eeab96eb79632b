// firstlast as a user would write it with iostreams.
#include <iostream>
#include <string>

int main() {
  std::cout << "Vvedite slovo\r\n";
  std::string s;
  std::getline(std::cin, s);
  // getline leaves the CR of a CR LF line end in s; kept, it would be counted as the last letter.
  if (!s.empty() && s.back() == '\r') s.pop_back();
  if (s.size() > 255) s.resize(255);
  int first_count = 0;
  int last_count = 0;
  for (const char c : s) {
    // With equal first and last bytes both counts rise together: "abca" gives 2 and 2.
    if (c == s.front()) ++first_count;
    if (c == s.back()) ++last_count;
  }
  if (first_count > last_count) {
    std::cout << "1 bukva chashe\r\n";
  } else if (first_count == last_count) {
    std::cout << "Porovnu\r\n";
  } else {
    std::cout << "poslednyaya  chashe\r\n";
  }
}
