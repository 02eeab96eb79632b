# The WebAssembly build's tools, found where Debian puts them: the clang on
# PATH leads to its LLVM's own folder (/usr/lib/llvm-N/bin), where lld's
# wasm-ld and llvm's llvm-ar of the same version are, and its libraries for
# wasm32-wasi. Whatever is missing stops configuring in one line that names
# the Debian package to install, not a linker error at the first program.
# Sets CONSOLE_WASM_CLANG, CONSOLE_WASM_CLANGXX, CONSOLE_WASM_AR and
# CONSOLE_WASM_RANLIB. Read by the toolchain file (each time CMake reads it).
include_guard(GLOBAL)

set(missing "")
find_program(CONSOLE_WASM_CLANG NAMES clang)
if(NOT CONSOLE_WASM_CLANG)
  message(FATAL_ERROR " To build the WebAssembly programs, install: apt-get install clang")
endif()
file(REAL_PATH ${CONSOLE_WASM_CLANG} clang_path)
get_filename_component(llvm_bin ${clang_path} DIRECTORY)
get_filename_component(llvm_root ${llvm_bin} DIRECTORY)
# The version for the names of the versioned packages: llvm-N of /usr/lib/llvm-N.
if(llvm_root MATCHES "llvm-([0-9]+)$")
  set(llvm_version -${CMAKE_MATCH_1})
else()
  set(llvm_version "")
endif()

get_filename_component(clang_dir ${CONSOLE_WASM_CLANG} DIRECTORY)
find_program(CONSOLE_WASM_CLANGXX NAMES clang++ HINTS ${clang_dir} NO_DEFAULT_PATH)
if(NOT CONSOLE_WASM_CLANGXX)
  message(FATAL_ERROR " To build the WebAssembly programs, install: apt-get install clang")
endif()
# clang looks for wasm-ld beside itself first, then on PATH.
find_program(CONSOLE_WASM_LD NAMES wasm-ld HINTS ${llvm_bin} NO_DEFAULT_PATH)
find_program(CONSOLE_WASM_LD NAMES wasm-ld)
if(NOT CONSOLE_WASM_LD)
  list(APPEND missing lld)
endif()
find_program(CONSOLE_WASM_AR NAMES llvm-ar HINTS ${llvm_bin} NO_DEFAULT_PATH)
find_program(CONSOLE_WASM_AR NAMES llvm-ar)
find_program(CONSOLE_WASM_RANLIB NAMES llvm-ranlib HINTS ${llvm_bin} NO_DEFAULT_PATH)
find_program(CONSOLE_WASM_RANLIB NAMES llvm-ranlib)
if(NOT CONSOLE_WASM_AR OR NOT CONSOLE_WASM_RANLIB)
  list(APPEND missing llvm)
endif()

# The C library, then the C++ library, its ABI library and the compiler's
# run-time of this clang's version.
if(NOT EXISTS /usr/lib/wasm32-wasi/libc.a)
  list(APPEND missing wasi-libc)
endif()
if(NOT EXISTS ${llvm_root}/lib/wasm32-wasi/libc++.a)
  list(APPEND missing libc++${llvm_version}-dev-wasm32)
endif()
if(NOT EXISTS ${llvm_root}/lib/wasm32-wasi/libc++abi.a)
  list(APPEND missing libc++abi${llvm_version}-dev-wasm32)
endif()
file(GLOB builtins ${llvm_root}/lib/clang/*/lib/wasi/libclang_rt.builtins-wasm32.a
                   ${llvm_root}/lib/clang/*/lib/wasm32*/libclang_rt.builtins*.a)
if(NOT builtins)
  list(APPEND missing libclang-rt${llvm_version}-dev-wasm32)
endif()

if(missing)
  list(JOIN missing " " packages)
  message(FATAL_ERROR " To build the WebAssembly programs with ${clang_path}, install: apt-get install ${packages}")
endif()
