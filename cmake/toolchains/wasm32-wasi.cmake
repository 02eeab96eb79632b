# Building the programs as WebAssembly modules over WASI with Debian's clang,
# whichever version is installed (the default one: 14 on Debian 12, 19 on
# Debian 13), with the linker, archiver and libraries of that same version
# (clang lld llvm wasi-libc libc++-dev-wasm32 libclang-rt-dev-wasm32): each
# program becomes bin/NAME.wasm, which web/run-wasi.mjs runs under Node and
# the page in build-web/site/ runs in a browser.
#   cmake --workflow --preset web
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/../wasi-rules.cmake)
set(CMAKE_SYSTEM_VERSION 1)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(triple wasm32-wasi)
include(${CMAKE_CURRENT_LIST_DIR}/../wasm-tools.cmake)
set(CMAKE_C_COMPILER ${CONSOLE_WASM_CLANG})
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER ${CONSOLE_WASM_CLANGXX})
set(CMAKE_CXX_COMPILER_TARGET ${triple})
set(CMAKE_AR ${CONSOLE_WASM_AR} CACHE FILEPATH "The archiver of the WebAssembly clang's LLVM" FORCE)
set(CMAKE_RANLIB ${CONSOLE_WASM_RANLIB} CACHE FILEPATH "The ranlib of the WebAssembly clang's LLVM" FORCE)
# No sysroot: Debian's clang finds wasi-libc and the wasm32 libc++ for this
# target by itself, where --sysroot=/usr would also put the native libc++
# (libc++-dev, which the clang-libcxx build installs) in the include path.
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
