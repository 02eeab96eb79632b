// Decimal text of integers.
#include "number.hpp"

namespace console::detail {

std::size_t format_integer(std::int32_t value, std::array<char, 32>& text) {
  // Work on the magnitude as unsigned so that -2147483648 needs no care.
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    magnitude = 0U - magnitude;
  }
  std::array<char, 10> reversed{};
  std::size_t digits = 0;
  do {
    reversed[digits++] = static_cast<char>('0' + magnitude % 10U);
    magnitude /= 10U;
  } while (magnitude != 0);
  std::size_t length = 0;
  if (value < 0) {
    text[length++] = '-';
  }
  while (digits > 0) {
    text[length++] = reversed[--digits];
  }
  return length;
}

}  // namespace console::detail
