# What ctest does after every run of the tests (through CTestCustom.cmake in
# the build folder, written when this file is included at configure time):
#  - it says why each skipped test was skipped, which ctest itself does not
#    (it names the test alone): one line per test, with the reason the test
#    printed, a driver's "e2e: skipped TEST: REASON" lines or GoogleTest's
#    message between "Skipped" and "[  SKIPPED ]";
#  - where the tests ran under Wine (CONSOLE_WINE_PREFIX), it stops the Wine
#    server of the tests' prefix, and with it the prefix's services, which
#    would otherwise outlive the run.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(wine "")
  if(CONSOLE_WINE_PREFIX)
    set(wine " \\\"-DWINEPREFIX=${CONSOLE_WINE_PREFIX}\\\"")
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake "set(CTEST_CUSTOM_POST_TEST \"\\\"${CMAKE_COMMAND}\\\" \\\"-DLOG=${CMAKE_BINARY_DIR}/Testing/Temporary/LastTest.log\\\"${wine} -P \\\"${CMAKE_CURRENT_LIST_FILE}\\\"\")\n")
  return()
endif()

cmake_minimum_required(VERSION 3.25)
if(WINEPREFIX)
  set(ENV{WINEPREFIX} "${WINEPREFIX}")
  execute_process(COMMAND wineserver -k OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND wineserver -w OUTPUT_QUIET ERROR_QUIET)
endif()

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
