// The worked examples of every program: a normal run of each, on which the
// fault sweeps make one request at a time fail.
#ifndef TESTS_FAULTS_EXAMPLES_HPP
#define TESTS_FAULTS_EXAMPLES_HPP

#include <string>
#include <vector>

struct worked_example {
  std::string program;
  std::string input;
};

inline const std::vector<worked_example>& worked_examples() {
  static const std::vector<worked_example> examples = {
      {"rowsort", "2 3\r\n5\r\n1\r\n3\r\n2.5\r\n-1\r\n2.5\r\n\r\n"},
      {"rowsort", "1 4\r\n7.126 1234.5 -3.338 0\r\n\r\n"},
      {"divisors", "12\r\n0\r\n"},
      {"divisors", "260\r\n"},
      {"zigzag", "\r\n"},
      {"primediv", "12\r\n5\r\n"},
      {"primediv", "13\r\n0\r\n"},
      {"primediv", "-32768\r\n0\r\n"},
      {"spiral", "\r\n"},
      {"primecheck", "91\r\n"},
      {"primecheck", "97\r\n"},
      {"firstlast", "banana\r\n"},
      {"firstlast", "aardvark\r\n"},
  };
  return examples;
}

#endif
