// Decimal text of integers.
#include "number.hpp"

namespace console::detail {

std::size_t format_integer(std::int32_t value, std::array<char, 32>& text) {
  // Work on the magnitude as unsigned so that -2147483648 needs no care.
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    magnitude = 0U - magnitude;
  }
  std::size_t length = 1;  // the digits, written from the last one back
  for (std::uint32_t bound = 10U; length < 10 && magnitude >= bound; bound *= 10U) {
    ++length;
  }
  if (value < 0) {
    text[0] = '-';
    ++length;
  }
  std::size_t k = length;
  for (; magnitude >= 100U; magnitude /= 100U) {
    const std::size_t pair = 2U * std::size_t{magnitude % 100U};
    text[--k] = digit_pairs[pair + 1];
    text[--k] = digit_pairs[pair];
  }
  if (magnitude >= 10U) {
    const std::size_t pair = 2U * std::size_t{magnitude};
    text[--k] = digit_pairs[pair + 1];
    text[--k] = digit_pairs[pair];
  } else {
    text[--k] = static_cast<char>('0' + magnitude);
  }
  return length;
}

}  // namespace console::detail
