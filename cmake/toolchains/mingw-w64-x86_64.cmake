# Cross-building for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64,
# the compilers of the posix thread model, whose standard library has
# std::mutex, which GoogleTest needs),
# running what was built under Wine (wine64):
#   cmake --workflow --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)
# MinGW's binutils: objcopy splits a program's debugging information off for
# the .zip (package_windows.cmake); the tests read the programs with the others.
set(CONSOLE_BINUTILS_PREFIX ${mingw_prefix}-)
set(CONSOLE_OBJCOPY ${CONSOLE_BINUTILS_PREFIX}objcopy)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
# Its binutils, for the tests that read a report's place.
set(CONSOLE_TARGET_TOOL_PREFIX ${mingw_prefix}- CACHE STRING
  "Prefix of the target's binutils (addr2line, objdump)")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program, test programs included, is one static image that imports
# only KERNEL32 and msvcrt, so Wine needs no MinGW run-time DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine runs what was built (test discovery, the tests, the benchmarks),
# headless, in a prefix of its own in the build tree.
# (ctest stops the prefix's Wine server after the tests: cmake/after_tests.cmake.)
find_program(CONSOLE_WINE NAMES wine wine64)
if(CONSOLE_WINE)
  set(CONSOLE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env CONSOLE_WINE=${CONSOLE_WINE}
    ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh ${CONSOLE_WINE_PREFIX})
endif()
