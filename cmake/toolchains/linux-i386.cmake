# Linux on i386 (Debian's g++-i686-linux-gnu), run under qemu-i386-static:
#   cmake --workflow --preset linux-i386
set(CMAKE_SYSTEM_PROCESSOR i686)
set(console_triplet i686-linux-gnu)
set(console_qemu i386)
set(console_debian_architecture i386)
set(console_multiarch i386-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
