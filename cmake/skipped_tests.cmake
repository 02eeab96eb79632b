# Why each skipped test was skipped, said after every ctest run: ctest
# itself names a skipped test without its reason, which the test printed.
#
# Included at configure time, it has ctest run this file after the tests
# (through CTestCustom.cmake in the build folder). Run so, it reads the log
# of the run and prints one line per skipped test, with the reason the test
# gave: a driver's "e2e: skipped TEST: REASON" lines, or GoogleTest's message
# between "Skipped" and "[  SKIPPED ]".
if(NOT CMAKE_SCRIPT_MODE_FILE)
  file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake "set(CTEST_CUSTOM_POST_TEST \"\\\"${CMAKE_COMMAND}\\\" \\\"-DLOG=${CMAKE_BINARY_DIR}/Testing/Temporary/LastTest.log\\\" -P \\\"${CMAKE_CURRENT_LIST_FILE}\\\"\")\n")
  return()
endif()

cmake_minimum_required(VERSION 3.25)
# (While the commands after the tests run, ctest still writes the log under
# a name of its own.)
if(EXISTS "${LOG}.tmp")
  file(READ "${LOG}.tmp" rest)
elseif(EXISTS "${LOG}")
  file(READ "${LOG}" rest)
else()
  return()
endif()
# One test a block, from its "N/M Testing: NAME" line to the next one's.
set(said "")
while(TRUE)
  string(FIND "${rest}" " Testing: " at)
  if(at EQUAL -1)
    break()
  endif()
  math(EXPR at "${at} + 10")
  string(SUBSTRING "${rest}" ${at} -1 rest)
  string(FIND "${rest}" " Testing: " next)
  string(SUBSTRING "${rest}" 0 ${next} block)
  if(NOT block MATCHES "\nSkip regular expression found in output")
    continue()
  endif()
  string(REGEX MATCH "^[^\n]*" name "${block}")
  set(reason "")
  string(REGEX MATCHALL "e2e: skipped [^ \n]+: [^\n]*" lines "${block}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^e2e: skipped [^ \n]+: " "" line "${line}")
    list(APPEND reason "${line}")
  endforeach()
  if(block MATCHES ": Skipped\n(.*)\n\\[  SKIPPED \\]")
    string(REGEX REPLACE "\n\\[  SKIPPED \\].*" "" message "${CMAKE_MATCH_1}")
    string(REPLACE "\n" " " message "${message}")
    list(APPEND reason "${message}")
  endif()
  if(NOT reason)
    set(reason "(the test gave no reason)")
  endif()
  list(JOIN reason "; " reason)
  string(APPEND said "  ${name}: ${reason}\n")
endwhile()
if(said)
  message("Skipped, and why:\n${said}")
endif()
