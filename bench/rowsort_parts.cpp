// rowsort's run with each kind of its steps switched on by a word of the
// command line, so that bench/instructions can count what each kind costs:
//
//   rowsort_parts [prompt] [read] [sort] [write]
//
// With all four words it makes the statements rowsort makes, in its order;
// with none only the first line, the sizes, the two skip_line and finish.
// A step switched off is left out whole: without "read" the matrix stays 0.
// The globals, min_index and the statements are rowsort's, copied: the
// program itself takes no words. bench/instructions prints the sum of the
// kinds beside rowsort's own count, so that a copy gone astray shows.
#include <array>
#include <cstdint>
#include <string_view>

#include <console/console>

namespace {

constexpr std::int16_t most = 100;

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

// As in rowsort.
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

struct parts {
  bool prompt = false;
  bool read = false;
  bool sort = false;
  bool write = false;
};

// Runs body(i, j) for every element, row by row.
template <typename Body>
void each_element(Body body) {
  const std::int16_t rows = N;
  if (rows < 1) {
    return;
  }
  for (i = 1;; ++i) {
    const std::int16_t columns = M;
    if (columns >= 1) {
      for (j = 1;; ++j) {
        body();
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

}  // namespace

int main(int argc, char** argv) {
  parts on;
  for (int n = 1; n < argc; ++n) {
    const std::string_view word = argv[n];
    on.prompt = on.prompt || word == "prompt";
    on.read = on.read || word == "read";
    on.sort = on.sort || word == "sort";
    on.write = on.write || word == "write";
  }

  console::write_text("BBeDuTe N u M:", 0);
  console::write_line_end();
  console::end_statement(console::output);

  N = static_cast<std::int16_t>(console::read_integer());
  M = static_cast<std::int16_t>(console::read_integer());
  console::end_statement(console::input);
  if (N > most || M > most) {
    console::run_error(201);
  }

  if (on.prompt || on.read) {
    each_element([&] {
      if (on.prompt) {
        console::write_text("a[", 0);
        console::write_integer(i, 0);
        console::write_char(',', 0);
        console::write_integer(j, 0);
        console::write_text("]= ", 0);
        console::end_statement(console::output);
      }
      if (on.read) {
        at(i, j) = console::read_real();
        console::end_statement(console::input);
      }
    });
  }

  if (on.sort) {
    each_element([] {
      temp = at(i, j);
      k = min_index(i, j);
      at(i, j) = at(i, k);
      at(i, k) = temp;
    });
  }

  if (on.write && N >= 1) {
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
      if (i == N) {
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
