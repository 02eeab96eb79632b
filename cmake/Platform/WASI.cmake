# The system WASI for CMake: programs are WebAssembly modules, NAME.wasm,
# statically linked, with no shared libraries.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
