// A program that returns from main without calling finish, as a new user of
// the library might write it. What it does is named by its one argument:
//   write   writes a text without a line end, closes the statement, returns 0
//   status  writes a text, closes the statement, returns 3
//   open    reads a number in a statement it never closes, returns 0
#include <cstring>

#include <console/console>

int main(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "write";
  if (std::strcmp(what, "open") == 0) {
    static_cast<void>(console::read_integer());
    return 0;
  }
  console::write_text(std::strcmp(what, "status") == 0 ? "three" : "no finish", 0);
  console::end_statement(console::output);
  return std::strcmp(what, "status") == 0 ? 3 : 0;
}
