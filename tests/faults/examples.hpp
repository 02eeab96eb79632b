// The worked examples of every program: a normal run of each, on which the
// fault sweeps make one request at a time fail. They are the inputs of the
// worked dialogues in tests/dialogues.json, which the build writes out as the
// entries below.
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
#include "worked_examples.inc"
  };
  return examples;
}

#endif
