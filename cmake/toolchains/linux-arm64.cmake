# Linux on arm64 (Debian's g++-aarch64-linux-gnu), run under qemu-aarch64-static:
#   cmake --workflow --preset linux-arm64
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(console_triplet aarch64-linux-gnu)
set(console_qemu aarch64)
set(console_debian_architecture arm64)
set(console_multiarch aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
