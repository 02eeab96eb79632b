// The main routines of the programs of one variant, callable in-process over
// the scripted host.
#ifndef TESTS_FAULTS_UNDER_TEST_HPP
#define TESTS_FAULTS_UNDER_TEST_HPP

#include <string_view>
#include <vector>

struct program_under_test {
  std::string_view name;
  int (*main)();
};

// The programs of the variant this binary links, in the order they are listed
// in the build.
const std::vector<program_under_test>& programs_under_test();

#endif
