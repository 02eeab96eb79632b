# Linux on armhf (Debian's g++-arm-linux-gnueabihf), run under qemu-arm-static:
#   cmake --workflow --preset linux-armhf
set(CMAKE_SYSTEM_PROCESSOR arm)
set(console_triplet arm-linux-gnueabihf)
set(console_qemu arm)
set(console_debian_architecture armhf)
set(console_multiarch arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
