# What configuring needs beyond CMake itself, each thing with the Debian
# package that brings it. A fresh machine lacking one of them should hear, in
# one line, which package to install, not meet a backtrace of the first
# find_package or compiler test that fails. The top-level CMakeLists.txt says
# that line; these functions only find what is missing.
#
# The packages named here are those of .ci/packages.d/ (the README's
# apt-get lines), so that the message and the README agree.

# Appends `package` to the list `out` when none of the programs `names` is found.
# The result is cached in `var`, where later find_program calls find it.
macro(console_need_program out var package)
  find_program(${var} NAMES ${ARGN})
  if(NOT ${var})
    list(APPEND ${out} ${package})
  endif()
endmacro()

# Before project(): the build tool of the generator and a C++ compiler. CMake's
# own messages for these name no package.
function(console_missing_to_build out)
  set(missing "")
  if(NOT CMAKE_MAKE_PROGRAM)
    if(CMAKE_GENERATOR MATCHES "^Ninja")
      console_need_program(missing console_ninja ninja-build ninja-build ninja)
    elseif(CMAKE_GENERATOR STREQUAL "Unix Makefiles")
      console_need_program(missing console_make make gmake make)
    endif()
  endif()
  if(NOT DEFINED CMAKE_CXX_COMPILER AND NOT DEFINED ENV{CXX})
    console_need_program(missing console_cxx g++ c++ g++ clang++)
  elseif(CMAKE_CXX_COMPILER MATCHES "^clang")
    console_need_program(missing console_clangxx clang ${CMAKE_CXX_COMPILER})
    # libc++ as the standard library (the clang-libcxx preset): that of the
    # clang found, in its LLVM's folder (/usr/lib/llvm-N).
    if(console_clangxx AND CMAKE_CXX_FLAGS MATCHES "-stdlib=libc\\+\\+")
      file(REAL_PATH ${console_clangxx} clang_path)
      get_filename_component(llvm_root ${clang_path} DIRECTORY)
      get_filename_component(llvm_root ${llvm_root} DIRECTORY)
      if(NOT EXISTS ${llvm_root}/include/c++/v1/vector)
        list(APPEND missing libc++-dev)
      endif()
      if(NOT EXISTS ${llvm_root}/lib/libc++abi.so)
        list(APPEND missing libc++abi-dev)
      endif()
    endif()
  endif()
  set(${out} ${missing} PARENT_SCOPE)
endfunction()

# After project(), when the tests are on: everything the test command uses.
function(console_missing_to_test out)
  set(missing "")
  # The WebAssembly build runs its programs under Node, the page in Chromium
  # (playwright-core and the terminal come from npm: web/package-lock.json).
  if(CMAKE_SYSTEM_NAME STREQUAL "WASI")
    find_package(Python3 QUIET COMPONENTS Interpreter)
    if(NOT Python3_Interpreter_FOUND)
      list(APPEND missing python3)
    endif()
    console_need_program(missing CONSOLE_NODE nodejs node)
    console_need_program(missing CONSOLE_CHROMIUM chromium chromium)
    set(${out} ${missing} PARENT_SCOPE)
    return()
  endif()
  # A cross build runs its programs under an emulator: Wine for Windows,
  # qemu-user for another Linux machine.
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    if(WIN32)
      list(APPEND missing wine wine64)
    else()
      list(APPEND missing qemu-user-static)
    endif()
  endif()
  # The library tests (unless GoogleTest is built from its sources) and the
  # micro-benchmarks (unless they are left out).
  if(CONSOLE_GTEST_SOURCE AND NOT EXISTS ${CONSOLE_GTEST_SOURCE}/CMakeLists.txt)
    list(APPEND missing googletest)
  endif()
  if(NOT CONSOLE_GTEST_SOURCE)
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
      list(APPEND missing libgtest-dev)
    endif()
  endif()
  if(NOT CMAKE_CROSSCOMPILING AND (NOT DEFINED CONSOLE_MICRO_BENCH OR CONSOLE_MICRO_BENCH))
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
      list(APPEND missing libbenchmark-dev)
    endif()
  endif()
  # The fuzz build's libFuzzer, in the run-time folder of the clang in use.
  if(CONSOLE_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir
      OUTPUT_VARIABLE resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(GLOB fuzzer_runtime "${resource_dir}/lib/*/libclang_rt.fuzzer*.a")
    if(NOT fuzzer_runtime)
      list(APPEND missing libclang-rt-dev)
    endif()
  endif()
  # The end-to-end drivers, the manual page check, the consumer test.
  find_package(Python3 QUIET COMPONENTS Interpreter)
  if(NOT Python3_Interpreter_FOUND)
    list(APPEND missing python3)
  endif()
  # A cross build runs its programs under an emulator and none of the tools
  # below: the benchmarks, the manual pages, the install and memory checks are
  # left out there.
  if(CMAKE_CROSSCOMPILING)
    set(${out} ${missing} PARENT_SCOPE)
    return()
  endif()
  # The floors of bench/run: a C program linked statically.
  console_need_program(missing console_cc gcc gcc cc)
  find_file(CONSOLE_STATIC_LIBC libc.a PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib NO_DEFAULT_PATH)
  if(NOT CONSOLE_STATIC_LIBC)
    list(APPEND missing libc6-dev)
  endif()
  console_need_program(missing CONSOLE_ADDR2LINE binutils addr2line)
  console_need_program(missing CONSOLE_GROFF groff-base groff)
  console_need_program(missing CONSOLE_PKG_CONFIG pkgconf pkg-config pkgconf)
  console_need_program(missing CONSOLE_VALGRIND valgrind valgrind)
  # The tests of a hostile system hold a program under strace.
  console_need_program(missing CONSOLE_STRACE strace strace)
  console_need_program(missing CONSOLE_TIME time time)
  console_need_program(missing CONSOLE_SETARCH util-linux setarch)
  # The library is also compiled with clang, which the fuzz build uses.
  console_need_program(missing CLANGXX clang clang++)
  set(${out} ${missing} PARENT_SCOPE)
endfunction()

# The one line that stops configuring: "<what>, install: apt-get install ..."
# and a hint after it. It begins with a blank, which keeps CMake from folding
# it over several lines.
function(console_missing_message out missing what hint)
  list(REMOVE_DUPLICATES missing)
  list(JOIN missing " " packages)
  set(${out} " ${what}, install: apt-get install ${packages}${hint}" PARENT_SCOPE)
endfunction()
