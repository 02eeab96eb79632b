# What the four Linux cross builds share: Debian's cross compilers for the
# triplet `console_triplet`, the target's libraries and headers from
# /usr/<triplet>, and what was built run under qemu-user with that root
# (qemu-user-static; nothing here relies on binfmt_misc). The file that
# includes this one sets the triplet, the processor, the qemu name, and the
# target's Debian architecture and multiarch folder, which the packages carry.
set(CMAKE_SYSTEM_NAME Linux)

# Debian's cross compiler, which brings the target's binutils and C library.
find_program(CONSOLE_CROSS_CXX ${console_triplet}-g++)
if(NOT CONSOLE_CROSS_CXX)
  message(FATAL_ERROR " To cross-build for ${console_debian_architecture}, install: apt-get install g++-${console_triplet}")
endif()
set(CMAKE_C_COMPILER ${console_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${console_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${console_multiarch})
set(CONSOLE_DEBIAN_ARCHITECTURE ${console_debian_architecture} CACHE STRING
  "The Debian architecture of the packages")
set(CMAKE_FIND_ROOT_PATH /usr/${console_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The target's own binutils, for the tests that read a report's place.
set(CONSOLE_TARGET_TOOL_PREFIX ${console_triplet}- CACHE STRING
  "Prefix of the target's binutils (addr2line, objdump)")

find_program(CONSOLE_QEMU NAMES qemu-${console_qemu}-static qemu-${console_qemu})
if(CONSOLE_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CONSOLE_QEMU} -L /usr/${console_triplet})
endif()
