// rowsort: reads the sizes N and M and an N x M matrix of reals, prints the
// matrix with every row sorted ascending, then waits for one more line.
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

// The column of the leftmost smallest element among a[r][f] to a[r][M]; f
// itself when f is M or greater.
std::int16_t min_index(std::int16_t r, std::int16_t f) {
  std::int16_t best = f;
  const std::int16_t last = M;
  if (f < last) {
    for (auto c = static_cast<std::int16_t>(f + 1);; ++c) {
      if (at(r, c) < at(r, best)) {
        best = c;
      }
      if (c == last) {
        break;
      }
    }
  }
  return best;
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
  const std::int16_t prompted_rows = N;
  if (prompted_rows >= 1) {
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
      if (i == prompted_rows) {
        break;
      }
    }
  }

  const std::int16_t sorted_rows = N;
  if (sorted_rows >= 1) {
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
      if (i == sorted_rows) {
        break;
      }
    }
  }

  const std::int16_t printed_rows = N;
  if (printed_rows >= 1) {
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
      if (i == printed_rows) {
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
