# The system WASI for CMake: programs are WebAssembly modules, NAME.wasm,
# statically linked, with no shared libraries. Read as the toolchain's rules
# override, after CMake's own platform file: CMake 3.25 has none for WASI, and
# from 3.27 on CMake's own one (which names no suffix) is read in place of any
# Platform/WASI.cmake of the project.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
