# Linux on s390x (Debian's g++-s390x-linux-gnu), run under qemu-s390x-static:
#   cmake --workflow --preset linux-s390x
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(console_triplet s390x-linux-gnu)
set(console_qemu s390x)
set(console_debian_architecture s390x)
set(console_multiarch s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
