# Building the programs as WebAssembly modules over WASI with Debian's clang
# (clang, wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32,
# libclang-rt-14-dev-wasm32): each program becomes bin/NAME.wasm, which
# web/run-wasi.mjs runs under Node and the page in build-web/site/ runs in a
# browser.
#   cmake --workflow --preset web
set(CMAKE_SYSTEM_NAME WASI)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/..)  # Platform/WASI.cmake
set(CMAKE_SYSTEM_VERSION 1)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(triple wasm32-wasi)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${triple})
# No sysroot: Debian's clang finds wasi-libc and the wasm32 libc++ for this
# target by itself, where --sysroot=/usr would also put the native libc++
# (libc++-14-dev, which the clang-libcxx build installs) in the include path.
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No exceptions to unwind: the library throws none, and the runtime's
# support for them would be most of a module's size. Byte moves and fills are
# the bulk-memory instructions, which every runner that can wait for input
# has (Node, browsers with JSPI or Atomics.wait), not libc's loops: 3 KB less
# in each module.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -mbulk-memory")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
