// rowsort: reads the sizes N and M and an N x M matrix of reals, prints the
// matrix with every row sorted ascending, then waits for one more line.
#include <algorithm>
#include <array>
#include <cstdint>

#include <console/console>

namespace {

constexpr std::int16_t most = 100;  // rows and columns of the matrix

// a[i][j] is the element in row i, column j; row and column 0 are not used.
std::array<std::array<double, most + 1>, most + 1> a;
std::int16_t N;
std::int16_t M;
std::int16_t i;
std::int16_t j;
std::int16_t k;
double temp;

double& at(std::int16_t row, std::int16_t column) {
  return a[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// The smaller of x and y, x when they are equal. (std::min returns a
// reference, and the compiler made a branch of one of its minima here.)
double lesser(double x, double y) { return y < x ? y : x; }

// Columns that min_index compares at once.
constexpr std::int16_t group = 8;

// The smallest of a[r][c] to a[r][c + 7], each pair compared apart from the
// others.
double least_of_group(std::int16_t r, std::int16_t c) {
  const double* x = &at(r, c);
  return lesser(lesser(lesser(x[0], x[1]), lesser(x[2], x[3])),
                lesser(lesser(x[4], x[5]), lesser(x[6], x[7])));
}

// The column of the leftmost smallest element among a[r][f] to a[r][M]; f
// itself when f is M or greater. Comparing one element after another, each
// comparison waits for the one before it; so a long row is taken eight columns
// at a time (the last eight overlapping those before when the count does not
// divide by eight): the first group whose smallest is below every element
// before it holds the leftmost smallest, and that group gives its column.
// Every element is a finite real, so "equal" finds the same column as
// "not smaller", a -0 and a 0 included.
std::int16_t min_index(std::int16_t r, std::int16_t f) {
  std::int16_t best = f;
  const std::int16_t last = M;
  if (f >= last) {
    return best;
  }
  // a[r][best], kept at hand rather than looked up at every comparison.
  double smallest = at(r, best);
  if (last - f < group) {
    for (auto c = static_cast<std::int16_t>(f + 1);; ++c) {
      if (at(r, c) < smallest) [[unlikely]] {
        best = c;
        smallest = at(r, c);
      }
      if (c == last) {
        break;
      }
    }
    return best;
  }
  const auto final_group = static_cast<std::int16_t>(last - (group - 1));
  for (auto c = static_cast<std::int16_t>(f + 1);; c = static_cast<std::int16_t>(c + group)) {
    c = std::min(c, final_group);
    const double least = least_of_group(r, c);
    const bool lower = least < smallest;
    best = lower ? c : best;
    smallest = lower ? least : smallest;
    if (c == final_group) {
      break;
    }
  }
  if (best == f) {
    return best;
  }
  auto column = static_cast<std::int16_t>(best + (group - 1));
  for (auto c = static_cast<std::int16_t>(best + (group - 2)); c >= best; --c) {
    column = at(r, c) == smallest ? c : column;
  }
  return column;
}

}  // namespace

int main() {
  console::write_text("BBeDuTe N u M:", 0);
  console::write_line_end();
  console::end_statement(console::output);

  N = static_cast<std::int16_t>(console::read_integer());
  M = static_cast<std::int16_t>(console::read_integer());
  console::end_statement(console::input);
  // Sizes beyond the matrix would read and write outside it: range check error.
  if (N > most || M > most) {
    console::run_error(201);
  }

  // Below, N and M lie in -32768..100; each loop takes its end once and
  // skips its body when the end is below 1.
  const std::int16_t rows = N;
  if (rows >= 1) {
    for (i = 1;; ++i) {
      const std::int16_t columns = M;
      if (columns >= 1) {
        for (j = 1;; ++j) {
          console::write_text("a[", 0);
          console::write_integer(i, 0);
          console::write_char(',', 0);
          console::write_integer(j, 0);
          console::write_text("]= ", 0);
          console::end_statement(console::output);

          at(i, j) = console::read_real();
          console::end_statement(console::input);
          if (j == columns) {
            break;
          }
        }
      }
      if (i == rows) {
        break;
      }
    }
  }

  if (rows >= 1) {
    for (i = 1;; ++i) {
      const std::int16_t columns = M;
      if (columns >= 1) {
        for (j = 1;; ++j) {
          temp = at(i, j);
          k = min_index(i, j);
          at(i, j) = at(i, k);
          at(i, k) = temp;
          if (j == columns) {
            break;
          }
        }
      }
      if (i == rows) {
        break;
      }
    }
  }

  if (rows >= 1) {
    for (i = 1;; ++i) {
      const std::int16_t columns = M;
      if (columns >= 1) {
        for (j = 1;; ++j) {
          console::write_real(at(i, j), 6, 2);
          console::write_char(' ', 0);
          console::end_statement(console::output);
          if (j == columns) {
            break;
          }
        }
      }
      console::write_line_end();
      console::end_statement(console::output);
      if (i == rows) {
        break;
      }
    }
  }

  console::skip_line();
  console::end_statement(console::input);
  console::skip_line();
  console::end_statement(console::input);

  console::finish();
}
